#include "common/SettingsStore.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <cerrno>
#include <cmath>
#include <limits>

#include "common/UserFiles.h"

namespace tw {

SettingsStore::SettingsStore(const QString& iniPath) : path_(iniPath) {
    if (fileUsable()) settings_ = std::make_unique<QSettings>(iniPath, QSettings::IniFormat);
}

bool SettingsStore::fileUsable() {
    if (!unusable_.isEmpty()) return false;
    // The store reads and rewrites the file by its name, and takes a lock
    // file beside it; a name that exists as anything but a regular file (a
    // link to one is fine) is never handed to it. A missing file is made
    // (through a link to nothing, as every save is), in its folder: a folder
    // that is no folder ("Not a directory") cannot hold it. The lock is
    // taken by a blocking open and waited on while anything holds its name:
    // it must be a regular file or nothing at all (a link to nothing is
    // something that never goes).
    const QString lock = path_ + QStringLiteral(".lock");
    const QFileInfo folder(QFileInfo(path_).absolutePath());
    QString why;
    if ((folder.exists() || folder.isSymLink()) && !folder.isDir())
        unusable_ = qt_error_string(ENOTDIR);
    else if (!CheckUserFile(path_, FileRule::FileOrNew, &why))
        unusable_ = why;
    else if (!CheckUserFile(lock, FileRule::FileOrNothing, &why))
        unusable_ = QStringLiteral("%1: %2").arg(QFileInfo(lock).fileName(), why);
    if (unusable_.isEmpty()) return true;
    if (settings_) {
        // What was read stays for the session. The store holds no write of
        // its own (each write is synced at once), so letting it go touches
        // no file.
        for (const QString& k : settings_->allKeys()) session_.insert(k, settings_->value(k).toString());
        settings_.reset();
    }
    return false;
}

QString SettingsStore::sessionKey(const QString& section, const QString& key) const {
    const QString full = section + QLatin1Char('/') + key;
    for (auto it = session_.cbegin(); it != session_.cend(); ++it)
        if (it.key().compare(full, Qt::CaseInsensitive) == 0) return it.key();
    return full;
}

SettingsStore::~SettingsStore() = default;

QString SettingsStore::DefaultPath() {
    QString dir = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    if (dir.isEmpty()) dir = QDir::homePath() + QStringLiteral("/.config/tarnwell-consult");
    return dir + QStringLiteral("/settings.ini");
}

QString SettingsStore::resolveGroup(const QString& section) const {
    for (const QString& g : settings_->childGroups())
        if (g.compare(section, Qt::CaseInsensitive) == 0) return g;
    return section;
}

QString SettingsStore::resolveKey(const QString& group, const QString& key) const {
    settings_->beginGroup(group);
    const QStringList keys = settings_->childKeys();
    settings_->endGroup();
    for (const QString& k : keys)
        if (k.compare(key, Qt::CaseInsensitive) == 0) return k;
    return key;
}

QString SettingsStore::ReadSetting(const QString& section, const QString& key, const QString& defaultValue) const {
    if (!settings_) return session_.value(sessionKey(section, key), defaultValue);
    const QString group = resolveGroup(section);
    const QString k = resolveKey(group, key);
    const QVariant v = settings_->value(group + QLatin1Char('/') + k);
    if (!v.isValid()) return defaultValue;
    return v.toString();
}

QString SettingsStore::ReadSetting(const QString& section, const QString& key, qint64 defaultValue) const {
    return ReadSetting(section, key, QString::number(defaultValue));
}

QString SettingsStore::ReadSetting(const QString& section, const QString& key, bool defaultValue) const {
    return ReadSetting(section, key, BoolSettingText(defaultValue));
}

bool SettingsStore::WriteSetting(const QString& section, const QString& key, const QString& value, QString* error) {
    if (!fileUsable()) {
        session_.insert(sessionKey(section, key), value);
        if (error) *error = QStringLiteral("Cannot write the settings file %1: %2").arg(path_, unusable_);
        return false;
    }
    const QFileInfo fi(path_);
    if (!QDir().mkpath(fi.absolutePath())) {
        if (error) *error = QStringLiteral("Cannot create the settings folder %1").arg(fi.absolutePath());
        return false;
    }
    const QString group = resolveGroup(section);
    const QString k = resolveKey(group, key);
    const QString full = group + QLatin1Char('/') + k;
    settings_->setValue(full, value);
    settings_->sync();
    if (settings_->status() == QSettings::NoError) return true;
    // A QSettings object keeps the first error it met for its whole life: a
    // file that loaded with errors (a line without "=", a cut line, stray
    // bytes), or one write that failed, would mark every later write failed
    // although the file was written. A fresh object on the file tells how
    // this write went: it loads what the write left (a file rewritten whole
    // from what was read of the old one) and retries a write still pending.
    settings_ = std::make_unique<QSettings>(path_, QSettings::IniFormat);
    if (settings_->status() == QSettings::NoError && settings_->value(full).toString() == value) return true;
    if (error) *error = QStringLiteral("Cannot write the settings file %1").arg(path_);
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
