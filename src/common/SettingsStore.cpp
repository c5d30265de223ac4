#include "common/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <cerrno>
#include <cmath>
#include <limits>

#include "common/FileLock.h"
#include "common/UserFiles.h"

namespace tw {

namespace {
// Far beyond any settings file the program writes (a few kilobytes).
constexpr qint64 kMaxSettingsBytes = 1 << 20;
// How long a write waits for another program's write of the file.
constexpr int kLockWaitMs = 2000;
}  // namespace

SettingsStore::SettingsStore(const QString& iniPath) : path_(iniPath) {
    if (!fileUsable()) return;
    QString cause;
    if (!readFile(values_, &cause)) unusable_ = cause;
}

bool SettingsStore::fileUsable() {
    if (!unusable_.isEmpty()) return false;
    // The file is read and saved over by its name, and its lock taken on a
    // file beside it; a name that exists as anything but a regular file (a
    // link to one is fine) is left alone. A missing file is made (through a
    // link to nothing, as every save is), in its folder: a folder that is no
    // folder ("Not a directory") cannot hold it. The lock file must be a
    // regular file or nothing at all (a link to nothing would be made a file
    // somewhere else).
    const QString lock = path_ + QStringLiteral(".lock");
    const QFileInfo folder(QFileInfo(path_).absolutePath());
    QString why;
    if ((folder.exists() || folder.isSymLink()) && !folder.isDir())
        unusable_ = qt_error_string(ENOTDIR);
    else if (!CheckUserFile(path_, FileRule::FileOrNew, &why))
        unusable_ = why;
    else if (!CheckUserFile(lock, FileRule::FileOrNothing, &why))
        unusable_ = QStringLiteral("%1: %2").arg(QFileInfo(lock).fileName(), why);
    // what was read stays for the session
    return unusable_.isEmpty();
}

bool SettingsStore::readFile(IniSections& out, QString* cause) const {
    out.clear();
    QFile file;
    QString why;
    if (!OpenUserFileForReading(file, path_, &why)) {
        // nothing there yet (nor where a link points): no value
        if (why == qt_error_string(ENOENT) && !QFileInfo::exists(path_)) return true;
        if (cause) *cause = why;
        return false;
    }
    const QByteArray bytes = file.read(kMaxSettingsBytes + 1);
    if (file.error() != QFileDevice::NoError) {
        if (cause) *cause = file.errorString();
        return false;
    }
    if (bytes.size() > kMaxSettingsBytes) {
        if (cause) *cause = qt_error_string(EFBIG);
        return false;
    }
    out = ParseIniText(bytes);
    return true;
}

bool SettingsStore::save(QString* cause) {
    // a folder that cannot be made is said by the lock's open, in the system's words
    QDir().mkpath(QFileInfo(path_).absolutePath());
    FileLock lock;
    QString why;
    switch (lock.lock(path_ + QStringLiteral(".lock"), kLockWaitMs, &why)) {
    case FileLock::Outcome::Held: break;
    case FileLock::Outcome::Busy:
        if (cause) *cause = QStringLiteral("Its lock %1.lock is held by another program").arg(QFileInfo(path_).fileName());
        return false;
    case FileLock::Outcome::Failed:
        if (cause) *cause = QStringLiteral("%1.lock: %2").arg(QFileInfo(path_).fileName(), why);
        return false;
    }
    IniSections current;
    if (!readFile(current, cause)) return false;
    for (const Write& w : unsaved_) {
        const IniAddress a = ResolveIniAddress(current, w.section, w.key);
        current[a.section][a.key] = IniValue{IniValue::Kind::Text, w.value, {}};
    }
    if (!SaveWholeFile(path_, IniTextOf(current), cause)) return false;
    unsaved_.clear();
    values_ = current;
    return true;
}

SettingsStore::~SettingsStore() {
    // the last try (the end's one save), bounded as every save is (and at
    // once after a quit signal)
    if (!unsaved_.isEmpty() && fileUsable()) save(nullptr);
}

SettingsStore::SaveTogether::SaveTogether(SettingsStore& store) : store_(store) { ++store_.together_; }

SettingsStore::SaveTogether::~SaveTogether() {
    if (--store_.together_ > 0 || !store_.heldBack_) return;
    store_.heldBack_ = false;
    // a failure is passed over: the writes stay for the next save
    if (!store_.atTheEnd_ && !store_.unsaved_.isEmpty() && store_.fileUsable()) store_.save(nullptr);
}

void SettingsStore::keepUnsaved(const Write& w) {
    // the names as they reach the file, compared without regard to case
    const IniAddress at = ResolveIniAddress({}, w.section, w.key);
    Write kept = w;
    for (qsizetype i = 0; i < unsaved_.size(); ++i) {
        const IniAddress earlier = ResolveIniAddress({}, unsaved_[i].section, unsaved_[i].key);
        if (earlier.section.compare(at.section, Qt::CaseInsensitive) != 0 ||
            earlier.key.compare(at.key, Qt::CaseInsensitive) != 0)
            continue;
        kept.section = unsaved_[i].section;
        kept.key = unsaved_[i].key;
        unsaved_.removeAt(i);
        break;  // one a key
    }
    unsaved_.append(kept);
}

QString SettingsStore::DefaultPath() {
    QString dir = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    if (dir.isEmpty()) dir = QDir::homePath() + QStringLiteral("/.config/tarnwell-consult");
    return dir + QStringLiteral("/settings.ini");
}

QString SettingsStore::ReadSetting(const QString& section, const QString& key, const QString& defaultValue) const {
    return IniTextAt(values_, ResolveIniAddress(values_, section, key)).value_or(defaultValue);
}

QString SettingsStore::ReadSetting(const QString& section, const QString& key, qint64 defaultValue) const {
    return ReadSetting(section, key, QString::number(defaultValue));
}

QString SettingsStore::ReadSetting(const QString& section, const QString& key, bool defaultValue) const {
    return ReadSetting(section, key, BoolSettingText(defaultValue));
}

bool SettingsStore::WriteSettings(const QList<Write>& writes, QString* error) {
    // read back for the session whatever becomes of the file
    for (const Write& w : writes) {
        const IniAddress a = ResolveIniAddress(values_, w.section, w.key);
        values_[a.section][a.key] = IniValue{IniValue::Kind::Text, w.value, {}};
    }
    QString cause;
    if (!fileUsable()) {
        cause = unusable_;
    } else {
        for (const Write& w : writes) keepUnsaved(w);
        // saved with the rest of the action
        if (together_ > 0 || atTheEnd_) {
            if (together_ > 0) heldBack_ = true;
            return true;
        }
        if (save(&cause)) return true;
    }
    if (error) *error = QStringLiteral("Cannot write the settings file %1: %2").arg(path_, cause);
    return false;
}

namespace {
bool toInt64(const QString& text, qint64& v) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return false;
    bool ok = false;
    v = t.toLongLong(&ok);
    if (ok) return true;
    // a number with a fraction rounds, as the old store did ("12.6" -> 13)
    // "nan" and "inf" parse as numbers but have no whole value.
    const double d = t.toDouble(&ok);
    if (!ok || !std::isfinite(d) || d > 9.2e18 || d < -9.2e18) return false;
    v = qint64(std::nearbyint(d));
    return true;
}
}  // namespace

bool SettingToInt32(const QString& text, qint32& out) {
    qint64 v = 0;
    if (!toInt64(text, v)) return false;
    if (v < std::numeric_limits<qint32>::min() || v > std::numeric_limits<qint32>::max()) return false;
    out = qint32(v);
    return true;
}

bool SettingToInt16(const QString& text, qint16& out) {
    qint64 v = 0;
    if (!toInt64(text, v)) return false;
    if (v < std::numeric_limits<qint16>::min() || v > std::numeric_limits<qint16>::max()) return false;
    out = qint16(v);
    return true;
}

bool SettingToBool(const QString& text, bool& out) {
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) { out = true; return true; }
    if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) { out = false; return true; }
    qint64 v = 0;
    if (toInt64(t, v)) { out = v != 0; return true; }
    return false;
}

QString BoolSettingText(bool value) { return value ? QStringLiteral("True") : QStringLiteral("False"); }

}  // namespace tw
