#pragma once
// The per-user settings store: text values addressed by section and key.
// Section and key names are matched without regard to letter case: the first
// spelling ever written is kept, and any later spelling reaches that value.
//
// The file is the INI text Qt's settings class has always written
// (common/IniText.h), opened by the store itself: read once, whole and
// bounded, when the store is made; each save takes the lock, reads the
// file again (another program may have written it), puts in what this
// session wrote and has not saved yet, and saves the file whole (a file of
// its own renamed over the name: the old file stays whole until the new one
// is complete). The lock ("<name>.lock", FileLock) is held only for that
// read-and-save, and waited on for at most two seconds (not at all once a
// quit signal has come: EndLockWaits).
//
// The keys of one action of the user go in one save, with one wait at most:
// in one WriteSettings, or, where several writers take part in the action
// (CONNECT: the port, then the connection screen's close its delays), in
// the one save of a SaveTogether; the program's end (its main window's close
// and the store's last save) is one action too (SaveAtTheEnd). Writes a save
// could not take stay in the store (read back for the session), one a key
// (the last value), and go with the next save; the store's end (the
// program's) gives them a last save, with the same bounded wait.
#include <QList>
#include <QString>

#include "common/IniText.h"

namespace tw {

class SettingsStore {
public:
    // Store in an INI file at `iniPath`.
    explicit SettingsStore(const QString& iniPath);
    // The last save of the writes not saved yet (see above).
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    // The default per-user store location.
    static QString DefaultPath();

    QString ReadSetting(const QString& section, const QString& key, const QString& defaultValue) const;
    QString ReadSetting(const QString& section, const QString& key, const char* defaultValue) const {
        return ReadSetting(section, key, QString::fromUtf8(defaultValue));
    }
    QString ReadSetting(const QString& section, const QString& key, qint64 defaultValue) const;
    QString ReadSetting(const QString& section, const QString& key, int defaultValue) const {
        return ReadSetting(section, key, qint64(defaultValue));
    }
    QString ReadSetting(const QString& section, const QString& key, bool defaultValue) const;

    struct Write {
        QString section, key, value;
    };
    // Stores the texts, in one save; returns false (with `error` set:
    // "Cannot write the settings file <path>: <cause>") when the file cannot
    // be written. The values are read back for the rest of the session all
    // the same, and saved with the next save that succeeds.
    bool WriteSettings(const QList<Write>& writes, QString* error = nullptr);
    // One key on its own.
    bool WriteSetting(const QString& section, const QString& key, const QString& value, QString* error = nullptr) {
        return WriteSettings({Write{section, key, value}}, error);
    }

    // While one lives (they nest), what is written is kept (and read back)
    // and saved in one save as the outermost one goes: the keys of one action
    // of the user that several writers put in. A write meanwhile returns
    // true: its writer, inside such an action, says no failure.
    class SaveTogether {
    public:
        explicit SaveTogether(SettingsStore& store);
        ~SaveTogether();
        SaveTogether(const SaveTogether&) = delete;
        SaveTogether& operator=(const SaveTogether&) = delete;

    private:
        SettingsStore& store_;
    };

    // The program's end has begun (its main window's close): what is written
    // from here on is kept for the store's last save, so the end saves once,
    // with one wait at most.
    void SaveAtTheEnd() { atTheEnd_ = true; }

    QString path() const { return path_; }
    // The writes the file does not hold yet (a save could not take them),
    // in order.
    const QList<Write>& unsavedWrites() const { return unsaved_; }

    // Why the settings file cannot be used, or empty when it can: the name
    // stands for something other than a regular file (a folder, a named
    // pipe, a device, or a link to one), which would take or give settings
    // as if it were one, or keep the program waiting in its open; its folder
    // is no folder; its lock file ("<name>.lock") is anything but a
    // regular file or nothing (a link to nothing included); or it cannot be
    // read (no permission, larger than any settings file: "File too large"),
    // where a save would put the few keys of this session in place of all
    // it holds. Such a file is never written or replaced (nor opened, where
    // it is no regular file): the store starts with no value (every reader
    // takes its default), keeps what is written to it for this session
    // only, and every write says it was not saved.
    QString unusable() const { return unusable_; }

private:
    // Checks the file (and its lock) before the store touches it; on a name
    // that is no regular file the store keeps its values for the session.
    bool fileUsable();
    // The file's sections into `out` (none when nothing has the name); false
    // with the cause when it cannot be read.
    bool readFile(IniSections& out, QString* cause) const;
    // Saves the writes not saved yet; false with the cause.
    bool save(QString* cause);
    // Puts `w` among the writes not saved yet, in place of an earlier one of
    // the same key (whose spelling it takes: the first one written).
    void keepUnsaved(const Write& w);

    QString path_;
    QString unusable_;
    IniSections values_;    // the file as last read, with this session's writes
    QList<Write> unsaved_;  // writes the file does not hold yet, in order
    int together_ = 0;      // SaveTogether objects alive
    bool heldBack_ = false; // a write waits for the end of a SaveTogether
    bool atTheEnd_ = false;
};

// Value-kind conversions of stored texts. Each returns false and leaves
// `out` unchanged when the text does not convert.
bool SettingToInt32(const QString& text, qint32& out);
bool SettingToInt16(const QString& text, qint16& out);
// "True"/"False" in any case, or a number (0 = false).
bool SettingToBool(const QString& text, bool& out);
QString BoolSettingText(bool value);

}  // namespace tw
