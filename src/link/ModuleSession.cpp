#include "link/ModuleSession.h"

#include <QFile>
#include <QtEndian>
#include <cmath>
#include <numbers>
#include <utility>

#include "common/NumberFormat.h"
#include "common/TimerHelpers.h"
#include "common/UserFiles.h"
#include "link/FrameAssembler.h"
#include "link/StreamRequests.h"

namespace tw {

// ---- Threshold monitoring ------------------------------------------------------

namespace {
constexpr int kChannelFields[MonChannelCount] = {Eng::Coolant, Eng::Intake, Eng::RPMpos,
                                                 Eng::Speed,   Eng::TPS,    Eng::VBatt};
const char* const kChannelNames[MonChannelCount] = {"COOLANT TEMP",  "INTAKE TEMP", "RPM",
                                                    "VEHICLE SPEED", "TPS VOLTS",   "BATTERY VOLTS"};
// Rotation positions 1..6 -> channel.
constexpr int kRotation[6] = {MonCoolant, MonIntake, MonBattery, MonTps, MonRpm, MonSpeed};
}  // namespace

int MonitorChannelField(int channel) {
    return (channel >= 0 && channel < MonChannelCount) ? kChannelFields[channel] : -1;
}

QString MonitorChannelName(int channel) {
    return (channel >= 0 && channel < MonChannelCount) ? QString::fromLatin1(kChannelNames[channel]) : QString();
}

bool MonitorCheck(MonitorSetup& setup, EngineValues& engine) {
    // Every watched field is painted white and each alarming one red; the
    // colours are worked out first so a tick that changes nothing touches
    // nothing (no repaint ten times a second).
    quint32 colour[MonChannelCount];
    for (quint32& c : colour) c = kColourWhite;
    bool any = false;
    for (int c = 0; c < MonChannelCount; ++c) {
        MonitorChannel& ch = setup.Channels[std::size_t(c)];
        const QString& text = engine.text(kChannelFields[c]);
        if (text == QLatin1String("N/A") || !ch.Selected) {
            ch.Alarm = false;
            continue;
        }
        const double value = engine.number(kChannelFields[c]);
        double threshold = 0;
        if (!ParseDisplayNumber(ch.Threshold, threshold)) {
            ch.Alarm = false;  // no number to compare with: the channel is not armed
            continue;
        }
        bool alarms;
        if (ch.Mode == 1) alarms = value >= threshold;
        else if (ch.Mode == 2) alarms = value <= threshold;
        else continue;
        if (alarms) {
            colour[c] = kColourRed;
            ch.Alarm = true;
            any = true;
        } else {
            ch.Alarm = false;
        }
    }
    ValueSet::Batch batch(engine);
    for (int c = 0; c < MonChannelCount; ++c) engine.setColour(kChannelFields[c], colour[c]);
    return any;
}

QString NextAlarmName(const MonitorSetup& setup, int& pos) {
    for (int step = 0; step < 7; ++step) {
        pos = (pos >= 6 || pos < 0) ? 1 : pos + 1;
        const MonitorChannel& ch = setup.Channels[std::size_t(kRotation[pos - 1])];
        if (ch.Selected && ch.Alarm) return MonitorChannelName(kRotation[pos - 1]);
    }
    return QStringLiteral("MONITORING ON");
}

void ClearMonitorSetup(MonitorSetup& setup) {
    setup.MonitorOn = false;
    for (auto& ch : setup.Channels) {
        ch.Selected = false;
        ch.Mode = 0;
    }
    for (auto& ch : setup.Channels) ch.Threshold = QStringLiteral("0");
    for (auto& ch : setup.Channels) ch.Alarm = false;
}

// ---- Module menu layout ------------------------------------------------------------

ModuleMenuLayout MenuLayoutFor(std::optional<EcuKind> module) {
    const QString plain = QStringLiteral("&DATA PARAMETERS");
    if (!module) return {QStringLiteral("MENU - N/A"), plain, false, false, false, false};
    switch (*module) {
    case EcuKind::Engine:
        return {QStringLiteral("MENU - ENGINE"), QStringLiteral("&DATA PARAMETERS - ACTIVE TESTS"), true, true, true, true};
    case EcuKind::Trans: return {QStringLiteral("MENU - TRANSMISSION"), plain, true, true, false, false};
    case EcuKind::Hicas: return {QStringLiteral("MENU - HICAS"), plain, true, false, false, false};
    case EcuKind::AC: return {QStringLiteral("MENU - A/C"), plain, true, false, false, false};
    case EcuKind::Engine2:
        return {QStringLiteral("MENU - ENGINE EXTENDED"), QStringLiteral("&DATA PARAMETERS RAW"), true, false, true, true};
    case EcuKind::Airbag: return {QStringLiteral("MENU - AIRBAG"), plain, false, false, false, true};
    }
    return {QStringLiteral("MENU - N/A"), plain, false, false, false, false};
}

// ---- Alert sound -----------------------------------------------------------------

QString AlertSoundPath(const AppState& state) {
    return state.dataFolder() + QStringLiteral("/Sound/MonitorAlert.wav");
}

QByteArray AlertToneWav() {
    // Two short beeps (880 Hz, then 1175 Hz), 22.05 kHz mono 16-bit, about
    // 0.4 s in all so one alarm period plays it whole.
    constexpr int rate = 22050;
    struct Tone { double freq; double seconds; };
    const Tone tones[] = {{880.0, 0.16}, {0.0, 0.05}, {1175.0, 0.18}};
    QByteArray pcm;
    for (const Tone& t : tones) {
        const int count = int(t.seconds * rate);
        const int fade = rate / 200;  // 5 ms ramps, no clicks
        for (int i = 0; i < count; ++i) {
            double s = 0;
            if (t.freq > 0) {
                double env = 1.0;
                if (i < fade) env = double(i) / fade;
                else if (i > count - fade) env = double(count - i) / fade;
                s = 0.45 * env * std::sin(2.0 * std::numbers::pi * t.freq * i / rate);
            }
            const qint16 v = qint16(std::lround(s * 32767.0));
            char b[2];
            qToLittleEndian(v, b);
            pcm.append(b, 2);
        }
    }
    QByteArray wav;
    auto u32 = [&wav](quint32 v) { char b[4]; qToLittleEndian(v, b); wav.append(b, 4); };
    auto u16 = [&wav](quint16 v) { char b[2]; qToLittleEndian(v, b); wav.append(b, 2); };
    wav.append("RIFF", 4);
    u32(quint32(36 + pcm.size()));
    wav.append("WAVE", 4);
    wav.append("fmt ", 4);
    u32(16);
    u16(1);                 // PCM
    u16(1);                 // mono
    u32(rate);
    u32(rate * 2);          // byte rate
    u16(2);                 // block align
    u16(16);                // bits per sample
    wav.append("data", 4);
    u32(quint32(pcm.size()));
    wav.append(pcm);
    return wav;
}

bool EnsureAlertSound(const QString& path) {
    return SaveFileIfMissing(QStringLiteral("sound"), path, [] { return AlertToneWav(); }, nullptr);
}

// ---- The session ---------------------------------------------------------------------

ModuleSession::ModuleSession(AppState& state, QObject* parent)
    : QObject(parent),
      NissanComAuto([&state](int port) { return state.devicePathForPort(port); }),
      NissanComCodes([&state](int port) { return state.devicePathForPort(port); }),
      NissanMscommROM([&state](int port) { return state.devicePathForPort(port); }),
      state_(state) {
    NissanComAuto.setObjectName(QStringLiteral("NissanComAuto"));
    NissanComCodes.setObjectName(QStringLiteral("NissanComCodes"));
    NissanMscommROM.setObjectName(QStringLiteral("NissanMscommROM"));
    TimeOutEngine.setObjectName(QStringLiteral("TimeOutEngine"));
    WatchDogTimerRom.setObjectName(QStringLiteral("WatchDogTimerRom"));
    TimerMonitor.setObjectName(QStringLiteral("TimerMonitor"));
    TimeMonitorMessage.setObjectName(QStringLiteral("TimeMonitorMessage"));

    TimeOutEngine.setInterval(1000);
    WatchDogTimerRom.setInterval(4000);
    // The watchdogs end a connection or a read: never before their time is
    // up (a coarse timer may fire up to 5 % early).
    TimeOutEngine.setTimerType(Qt::PreciseTimer);
    WatchDogTimerRom.setTimerType(Qt::PreciseTimer);
    TimerMonitor.setInterval(100);
    TimeMonitorMessage.setInterval(600);

    connect(&TimeOutEngine, &QTimer::timeout, this, [this] {
        TimeOutEngine.stop();
        ending_ = true;  // the connection ends with this
        silenced_ = true;
        emit noDataTimeout();
    });
    connect(&WatchDogTimerRom, &QTimer::timeout, this, [this] {
        WatchDogTimerRom.stop();
        emit romWatchdogExpired();
    });
    connect(&TimerMonitor, &QTimer::timeout, this, &ModuleSession::onMonitorTick);
    connect(&TimeMonitorMessage, &QTimer::timeout, this, &ModuleSession::onAlarm);

    // A lost port ends the connection; connected before anyone else hears
    // of it, so every window that closes on it knows.
    connect(this, &ModuleSession::linkLost, this, [this] { ending_ = true; });
    connect(&NissanComAuto, &SerialLink::OnComm, this, &ModuleSession::onStreamComm);
    connect(&NissanComAuto, &SerialLink::streamRequested, this, &ModuleSession::onStreamRequested);
    connect(&NissanComCodes, &SerialLink::OnComm, this, &ModuleSession::onCodesComm);
    for (SerialLink* port : {&NissanComAuto, &NissanComCodes, &NissanMscommROM})
        connect(port, &SerialLink::portLost, this, &ModuleSession::linkLost);
}

ModuleSession::~ModuleSession() {
    StopTimers();
    CloseConnectionPorts();
}

int ModuleSession::portNumber() const {
    bool ok = false;
    const int n = state_.Settings.ComPortText.trimmed().toInt(&ok);
    return ok ? n : 0;
}

void ModuleSession::closeStreamPort() {
    if (!NissanComAuto.PortOpen()) return;
    ending_ = true;
    emit streamPortClosing();
    NissanComAuto.close();
}

bool ModuleSession::OpenStreamPort() {
    held_ = false;
    closeStreamPort();
    ending_ = false;
    silenced_ = false;
    NissanComAuto.setCommPort(portNumber());
    if (!NissanComAuto.PortOpen() && !NissanComAuto.open()) return false;
    NissanComAuto.setInputLen(0);
    NissanComAuto.setRThreshold(1);
    return true;
}

void ModuleSession::BeginStream() {
    state_.Rx.Frame.resize(0);
    state_.Rx.FrameLength = 0;
    RequestStream(state_, NissanComAuto);
}

bool ModuleSession::StopStream() {
    held_ = false;
    if (!NissanComAuto.PortOpen()) return false;
    // the windows that command the ECU have their last word first, and it
    // leaves the stream stopped
    ending_ = true;
    emit streamPortClosing();
    if (!NissanComAuto.PortOpen()) return false;
    NissanComAuto.Output(0x30);
    NissanComAuto.EmptyInput();
    NissanComAuto.close();
    return true;
}

void ModuleSession::OpenCodesPort() {
    if (NissanComCodes.PortOpen()) NissanComCodes.close();
    NissanComCodes.setCommPort(portNumber());
    if (!NissanComCodes.PortOpen()) NissanComCodes.open();
    NissanComCodes.EmptyInput();
}

void ModuleSession::OpenRomPort() {
    if (NissanMscommROM.PortOpen()) NissanMscommROM.close();
    NissanMscommROM.setCommPort(portNumber());
    if (!NissanMscommROM.PortOpen()) NissanMscommROM.open();
    NissanMscommROM.EmptyInput();
}

void ModuleSession::CloseConnectionPorts() {
    held_ = false;
    ending_ = true;
    // the windows that command the ECU have their last word before any port
    // closes
    if (NissanComAuto.PortOpen()) emit streamPortClosing();
    // The connection given up on a silent stream: an ECU that wakes again
    // must find its stream stopped, not stream into a port nobody reads.
    if (silenced_ && NissanComAuto.PortOpen()) NissanComAuto.Output(0x30);
    if (NissanMscommROM.PortOpen()) NissanMscommROM.close();
    if (NissanComAuto.PortOpen()) NissanComAuto.close();
    if (NissanComCodes.PortOpen()) NissanComCodes.close();
}

void ModuleSession::StopTimers() {
    TimeOutEngine.stop();
    WatchDogTimerRom.stop();
    TimerMonitor.stop();
    TimeMonitorMessage.stop();
}

void ModuleSession::StopMonitorTimers() {
    TimeMonitorMessage.stop();
    TimerMonitor.stop();
}

void ModuleSession::ApplyTimeOut() {
    // An interval that would make the timer fire continuously is refused;
    // the timer keeps its previous interval.
    if (ValidTimerInterval(state_.Settings.TimeOutMs)) TimeOutEngine.setInterval(state_.Settings.TimeOutMs);
}

void ModuleSession::StartWatchdog() {
    if (state_.LinkUp && !held_) EnableIfIdle(TimeOutEngine);
}

void ModuleSession::SuspendWatchdog() { TimeOutEngine.stop(); }

void ModuleSession::RestartWatchdog() {
    if (state_.LinkUp) RestartTimer(TimeOutEngine);
}

void ModuleSession::Restream() {
    state_.Rx.Frame.resize(0);
    RequestStream(state_, NissanComAuto);
}

bool ModuleSession::HoldStream() {
    if (held_ || !NissanComAuto.PortOpen()) return false;
    held_ = true;
    TimeOutEngine.stop();
    NissanComAuto.setRThreshold(0);
    NissanComAuto.Output(0x30);
    NissanComAuto.EmptyInput();
    ResetRx(state_.Rx);
    return true;
}

void ModuleSession::ResumeStream() {
    if (!held_) return;
    held_ = false;
    if (!NissanComAuto.PortOpen()) return;
    // What came behind the stop byte (the rest of a frame, its echo) goes.
    NissanComAuto.EmptyInput();
    BeginStream();
    StartWatchdog();
}

void ModuleSession::StopAndRestream() {
    if (NissanComAuto.PortOpen()) {
        NissanComAuto.Output(0x30);
        NissanComAuto.Pause(30);
        NissanComAuto.EmptyInput();
    }
    RequestStream(state_, NissanComAuto);
}

void ModuleSession::onFrame(const QByteArray& frame) {
    RestartTimer(TimeOutEngine);
    lastFrame_ = frame;
}

void ModuleSession::onStreamRequested(bool answered) {
    // The watchdog measures the ECU's silence, not the program's own
    // sending: a request the ECU answered (the stream request after an
    // active-test command, the balance test, the simulated drive, the custom
    // data list, ...) is as good as a frame, and the time-out runs anew from
    // the moment it is out. A request nobody answered leaves the count
    // running from the last sign of life; a watchdog that is not counting
    // (not yet started, held, suspended, expired) stays as it is.
    if (!answered || held_ || ending_ || !state_.LinkUp) return;
    if (TimeOutEngine.isActive()) RestartTimer(TimeOutEngine);
}

void ModuleSession::onStreamComm(int commEvent) {
    if (commEvent != 2) return;
    if (held_) {
        NissanComAuto.EmptyInput();
        return;
    }
    StreamReceiveEvent(state_, NissanComAuto, [this] {
        const EcuKind kind = state_.CurrentModule;
        ProcessStreamFrame(state_, this, &NissanComAuto);
        if (lastFrame_.isNull()) return;
        const QByteArray frame = std::exchange(lastFrame_, QByteArray());
        emit frameDecoded(kind, frame);
    });
}

void ModuleSession::onCodesComm(int commEvent) {
    if (commEvent != 2) return;
    CodeReceiveEvent(state_, NissanComCodes, [this](int command, const QByteArray& reply) {
        if (!state_.LinkUp) return;
        emit codeReplyReady(command, reply, RouteCodeReply(state_.CurrentModule, command, fourDigit_));
    });
}

void ModuleSession::onMonitorTick() {
    if (!state_.LinkUp) {
        TimerMonitor.stop();
        emit monitorLinkDown();
        return;
    }
    if (MonitorCheck(state_.Monitor, state_.Engine)) EnableIfIdle(TimeMonitorMessage);
}

void ModuleSession::onAlarm() {
    TimeMonitorMessage.stop();
    emit alarmSound();
    emit alarmText(NextAlarmName(state_.Monitor, AlarmNamePos));
}

}  // namespace tw
