#pragma once
// The per-user settings store: text values addressed by section and key.
// Section and key names are matched without regard to letter case: the first
// spelling ever written is kept, and any later spelling reaches that value.
#include <QMap>
#include <QString>
#include <memory>

class QSettings;

namespace tw {

class SettingsStore {
public:
    // Store in an INI file at `iniPath`.
    explicit SettingsStore(const QString& iniPath);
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

    // Stores the text; returns false (with `error` set) when the store cannot
    // be written.
    bool WriteSetting(const QString& section, const QString& key, const QString& value, QString* error = nullptr);

    QString path() const { return path_; }

    // Why the settings file cannot be used, or empty when it can: the name
    // stands for something other than a regular file (a folder, a named
    // pipe, a device, or a link to one), which would take or give settings
    // as if it were one, or keep the program waiting in its open; its folder
    // is no folder; or its lock file ("<name>.lock") is anything but a
    // regular file or nothing (a link to nothing included), on which the
    // lock would wait for good. Such a name is never opened, written or
    // replaced: the store starts with no
    // value (every reader takes its default), keeps what is written to it
    // for this session only, and every write says it was not saved.
    QString unusable() const { return unusable_; }

private:
    QString resolveGroup(const QString& section) const;
    QString resolveKey(const QString& group, const QString& key) const;
    // Checks the file (and its lock) before the store touches it; on a name
    // that is no regular file the store keeps its values for the session.
    bool fileUsable();
    QString sessionKey(const QString& section, const QString& key) const;

    QString path_;
    QString unusable_;
    std::unique_ptr<QSettings> settings_;   // null once the file is unusable
    QMap<QString, QString> session_;        // "section/key": the values of this session
};

// Value-kind conversions of stored texts. Each returns false and leaves
// `out` unchanged when the text does not convert.
bool SettingToInt32(const QString& text, qint32& out);
bool SettingToInt16(const QString& text, qint16& out);
// "True"/"False" in any case, or a number (0 = false).
bool SettingToBool(const QString& text, bool& out);
QString BoolSettingText(bool value);

}  // namespace tw
