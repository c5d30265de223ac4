#pragma once
// The one application state object: everything the screens and the link
// share for the whole run. Passed by reference; each test builds its own.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <array>
#include <memory>

#include "common/EcuKind.h"
#include "common/SettingsStore.h"
#include "params/EngineValues.h"
#include "params/OtherValues.h"

namespace tw {

inline constexpr int kRegisterCount = 72;  // registers 00..47 hex

struct RegisterFlags {
    std::array<bool, kRegisterCount> RegisterValid{};      // answered the scan
    std::array<bool, kRegisterCount> RegisterSelected{};   // chosen for streaming
    std::array<bool, kRegisterCount> RegisterRequested{};  // carried by every frame
};

// Receive state of the frame assembler.
struct RxState {
    QString RxByteHex;  // the connection screen's last reply as hex text
    QByteArray Frame;   // data bytes of the frame being collected; the whole frame once complete
    int FrameBytesCollected = 0;
    bool SawFrameStart = false;
    bool InFrame = false;
    int FrameLength = 0;
    int ExpectedFrameLength = 0;
    // Stream frames handed to a decoder since the program started; never
    // reset (ResetRx leaves it), so a reader can tell a frame that came after
    // a moment of its own from the values shown before it.
    quint64 FramesDecoded = 0;
};


// Section "Settings" as loaded at start-up.
struct AppSettings {
    QString TempUnit;   // "C" / "F"
    QString SpeedUnit;  // "KPH" / "MPH"
    qint32 TimeOutMs = 0;
    qint16 RefreshDelayMs = 0;
    QString ComPortText;
    bool DisplayWarningOn = false;
    bool ConnectionLogOn = false;
    bool UseCodeDatabase = false;
    std::array<QString, 4> CodeDbName;  // ENGINE, TRANS, AC, HICAS
    std::array<QString, 4> CodeDbPath;
    bool ConfirmClear = false;
    QString GaugeFill;
    bool CustomGaugeColor = false;
    QString GaugeDrawMode;
    QString BarBG1, BarBG2, BarFG1, BarFG2, BarForeColor, BarBlend, BarBorder, BarFade, BarFadeStyle;
    bool BarCustomShow = false;
    QString BarFrameBack, BarFrameFore;
};

// Three initialisation bytes per ECU kind as two-hex-digit texts; empty when
// the stored texts failed the six-character rule.
struct InitBytes {
    QStringList EngineInitBytes, TransInitBytes, HicasInitBytes, ACInitBytes, AirbagInitBytes;
    // The set of an ECU kind (ENGINE2 uses the engine bytes).
    const QStringList& forModule(EcuKind module) const;
};

struct MonitorChannel {
    bool Selected = false;
    int Mode = 1;  // 1 = alarm at or above, 2 = at or below
    QString Threshold;
    bool Alarm = false;
};

// Channels in the order coolant, intake, RPM, speed, TPS, battery.
struct MonitorSetup {
    bool MonitorOn = false;
    std::array<MonitorChannel, 6> Channels;
};

struct LogState {
    bool SequenceRecording = false;
    bool RandomRecording = false;
    int RandomRecordNo = 0;
    int LogFrameCount = 0;
    bool LogPlaybackMode = false;
    bool CsvCancel = false;
};

class AppState : public QObject {
    Q_OBJECT
public:
    // settingsPath: the INI file of the settings store; dataFolder: the
    // program's data folder ("Log", "TWsystem", ... below it). Empty
    // arguments take the per-user defaults.
    explicit AppState(const QString& settingsPath = {}, const QString& dataFolder = {},
                      QObject* parent = nullptr);
    ~AppState() override;

    SettingsStore& settings() { return *settings_; }

    // The data folder; the setting "Data Folder" in section "Settings"
    // overrides the default. Sub-folders are created on demand.
    QString dataFolder() const { return dataFolder_; }
    QString dataPath(const QString& subFolder) const;  // created when missing

    // Device path of COM port n: section "Ports", key "COMn", default
    // /dev/ttyUSB<n-1>.
    QString devicePathForPort(int port) const;

    EcuKind CurrentModule = EcuKind::Engine;  // set by the connection screen and the log viewer
    bool LinkUp = false;
    bool ConnectBusy = false;
    RegisterFlags Registers;
    RxState Rx;
    AppSettings Settings;
    InitBytes Init;
    int ByteDelay = 20;
    MonitorSetup Monitor;
    LogState Log;
    int RequestRegister = 0;
    QString RawDisplayBase = QStringLiteral("DECIMAL");

    EngineValues Engine;
    TransValues Trans;
    HicasValues Hicas;
    ACValues AC;
    Engine2Values Engine2;

private:
    std::unique_ptr<SettingsStore> settings_;
    QString dataFolder_;
};

}  // namespace tw
