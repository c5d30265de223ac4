/*
 * Builds the shared application state, picking its settings file and data folder from the
 * arguments, the stored settings or per-user defaults, and maps a module kind to its
 * initialisation bytes. The settings store is built before the data folder is chosen, because one
 * fallback reads it.
 */
#include "common/AppState.h"

#include <QDir>
#include <QStandardPaths>

namespace tw {

const QStringList& InitBytes::forModule(EcuKind module) const {
    switch (module) {
    case EcuKind::Trans: return TransInitBytes;
    case EcuKind::Hicas: return HicasInitBytes;
    case EcuKind::AC: return ACInitBytes;
    case EcuKind::Airbag: return AirbagInitBytes;
    // Both engine kinds leave the switch and share the engine set returned below.
    case EcuKind::Engine:
    case EcuKind::Engine2: break;
    }
    return EngineInitBytes;
}

AppState::AppState(const QString& settingsPath, const QString& dataFolder, QObject* parent)
    : QObject(parent),
      settings_(std::make_unique<SettingsStore>(settingsPath.isEmpty() ? SettingsStore::DefaultPath()
                                                                         : settingsPath)) {
    QString folder = dataFolder;
    // An empty argument falls back to the stored folder, then to the platform's app-data location,
    // then to a folder under home.
    if (folder.isEmpty()) folder = settings_->ReadSetting(QStringLiteral("Settings"), QStringLiteral("Data Folder"), QString());
    if (folder.isEmpty()) folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (folder.isEmpty()) folder = QDir::homePath() + QStringLiteral("/.local/share/tarnwell-consult");
    dataFolder_ = QDir(folder).absolutePath();
}

AppState::~AppState() = default;

QString AppState::dataPath(const QString& subFolder) const {
    const QString p = dataFolder_ + QLatin1Char('/') + subFolder;
    QDir().mkpath(p);
    return p;
}

QString AppState::devicePathForPort(int port) const {
    // For example, port 3 reads key "COM3" and defaults to /dev/ttyUSB2.
    return settings_->ReadSetting(QStringLiteral("Ports"), QStringLiteral("COM%1").arg(port),
                                  QStringLiteral("/dev/ttyUSB%1").arg(port - 1));
}

}  // namespace tw
