#pragma once
// The core of the module menu: for the whole of one connection it owns the
// three serial ports (stream, self-diagnosis, ROM), the no-data and ROM
// watchdogs and the monitor-check and alarm timers. The menu window (and
// the data screens) drive it; it holds no widgets.
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <optional>

#include "common/AppState.h"
#include "common/NumberFormat.h"
#include "link/FrameDispatch.h"
#include "link/SerialLink.h"

namespace tw {

// ---- Threshold monitoring over the engine fields ---------------------------

// Channel order of MonitorSetup::Channels.
enum MonitorChannelIndex : int { MonCoolant, MonIntake, MonRpm, MonSpeed, MonTps, MonBattery, MonChannelCount };

// The engine value field a channel watches.
int MonitorChannelField(int channel);
// The alarm name shown in status panel 5 ("COOLANT TEMP", ...).
QString MonitorChannelName(int channel);

// One tick of the monitor check (link up): paints the six watched fields
// white, then for each channel in the order coolant, intake, RPM, speed,
// TPS, battery compares the number the field shows with the threshold and
// paints an alarming field red and sets its alarm flag. A field "N/A" or an
// unselected channel clears the flag. A threshold that is not a number
// (typed with "," or ".") arms nothing for that channel (flag cleared, field
// stays white); a mode other than 1 or 2 leaves the flag as it was.
// Returns true when at least one channel alarms.
bool MonitorCheck(MonitorSetup& setup, EngineValues& engine);

// The alarm's name rotation over the positions 1 coolant, 2 intake,
// 3 battery, 4 TPS, 5 RPM, 6 speed: advances `pos` at most 7 times and
// returns the name of the first selected channel whose alarm flag is set,
// or "MONITORING ON" when none is.
QString NextAlarmName(const MonitorSetup& setup, int& pos);

// Clears the monitoring set-up as monitoring-off does: MonitorOn false,
// every channel unselected with mode 0, threshold "0" and no alarm.
void ClearMonitorSetup(MonitorSetup& setup);

// ---- Alert sound -------------------------------------------------------------

// Path of "\Sound\MonitorAlert.wav" in the data folder.
QString AlertSoundPath(const AppState& state);
// Writes the alert tone (a short two-tone beep, 16-bit PCM WAV) when the
// file is missing (SaveFileIfMissing). False when it is missing and cannot
// be written: the alarm then goes on without its sound (it fires every
// 600 ms, and nothing is said).
bool EnsureAlertSound(const QString& path);
// The bytes of the alert tone as a WAV file.
QByteArray AlertToneWav();

// ---- Module menu layout --------------------------------------------------------

// The module menu's caption and buttons for an ECU kind, fixed when the menu
// loads. MAIN MENU and EXIT are always enabled.
struct ModuleMenuLayout {
    QString caption;      // "MENU - ENGINE"
    QString dataCaption;  // "&DATA PARAMETERS - ACTIVE TESTS"
    bool data = false;    // the data button
    bool viewLog = false;
    bool rom = false;
    bool codes = false;   // SELF DIAGNOSTIC
};
// No kind (a kind text that names none) gives "MENU - N/A" with only MAIN
// MENU and EXIT.
ModuleMenuLayout MenuLayoutFor(std::optional<EcuKind> module);

// ---- The session -------------------------------------------------------------

// The core's door to a connection: the screens drive it through its methods
// and hear from it through its signals.
class ModuleSession : public QObject, private FrameListener {
    Q_OBJECT
public:
    explicit ModuleSession(AppState& state, QObject* parent = nullptr);
    ~ModuleSession() override;

    AppState& state() { return state_; }

    // The connection's ports; each takes its number from ComPortText when a
    // button opens it.
    SerialLink NissanComAuto;     // stream port
    SerialLink NissanComCodes;    // self-diagnosis port
    SerialLink NissanMscommROM;   // ROM reader port (polled)

    QTimer TimeOutEngine;         // no-data watchdog (interval set by the data screens)
    QTimer WatchDogTimerRom;      // ROM watchdog, 4000 ms
    QTimer TimerMonitor;          // monitor check, 100 ms
    QTimer TimeMonitorMessage;    // alarm, 600 ms
    int AlarmNamePos = 0;         // last position of the alarm-name rotation

    // The numeric value of ComPortText (0 when it is not a number).
    int portNumber() const;

    // The stream port for a data screen: closed when open, numbered from
    // ComPortText, opened, every waiting byte per read, receive events on.
    // Returns false when it cannot be opened (NissanComAuto.errorString()).
    bool OpenStreamPort();
    // Clears the frame state and sends the stream request of CurrentModule.
    void BeginStream();
    // If the stream port is open: streamPortClosing, then the stop byte 30,
    // its input emptied, closed. Returns true when a stop byte was sent.
    bool StopStream();

    // Self-diagnosis and ROM ports: closed when open, numbered, opened and
    // emptied; every failure is ignored (the screen opens anyway).
    void OpenCodesPort();
    void OpenRomPort();

    // Closes every open port in the order ROM, stream, self-diagnosis
    // (streamPortClosing first when the stream port is open; after the
    // no-data watchdog expired, then the stop byte 30 on the stream port).
    void CloseConnectionPorts();
    // Stops the four timers.
    void StopTimers();
    // Stops the monitor check and the alarm (the engine screen's close: the
    // monitoring ends with it).
    void StopMonitorTimers();

    // Sets TimeOutEngine's interval to TimeOutMs (data screens at load).
    void ApplyTimeOut();

    // The no-data watchdog: started if it is not running (a data screen that
    // watches from its load), stopped (a data screen closing, a file dialog
    // of the recorder, a display while it opens), or restarted so that a full
    // time-out runs from now (a display once it is open). Every frame
    // restarts it, and so does every stream request the ECU answered while
    // it counts (the program's own sending is no silence of the ECU). Without
    // a link it is not started, and it stays off while the stream is held.
    void StartWatchdog();
    void SuspendWatchdog();
    void RestartWatchdog();

    // The stream is ending: from the moment the connection begins to end
    // (the no-data watchdog expired, one of the ports was lost, the module
    // menu closes, the ports close) or the stream port begins to close,
    // until the stream port is opened again. A window that commands the ECU
    // on the stream port and closes meanwhile leaves the stream stopped: its
    // last byte is the stop byte 30, never a stream request.
    bool streamEnding() const { return ending_; }
    // The connection is about to end (the module menu closing, before the
    // windows that go with it close).
    void MarkStreamEnding() { ending_ = true; }

    // The stream request of CurrentModule again, on the open stream port.
    void Restream();
    // A log played on the screen of a running stream: the stream is stopped
    // (stop byte 30, receive events off, input emptied) and the no-data
    // watchdog with it, so nothing live reaches the value set and the
    // watchdog does not take the silence for a lost link. False (nothing
    // done) when no stream port is open or the stream is already held.
    bool HoldStream();
    // The held stream again: input emptied, the stream request of
    // CurrentModule (which puts back the registers the frames carry) and
    // the watchdog. Only the hold is dropped when the stream port has closed
    // meanwhile.
    void ResumeStream();
    bool streamHeld() const { return held_; }
    // The custom data list's OK: when the stream port is open the stop byte
    // 30, 30 ms, its input emptied; then the stream request again.
    void StopAndRestream();
    // (Active-test commands go out through SendActiveTest of
    // diag/ActiveTestCommand.h, in the pacing form of their test.)

    // The state of "CONVERT TO 4 DIGIT CODE" (0 unchecked, 1 checked, 2
    // grey) the self-diagnosis screen pushes; routes replies to stored and
    // current codes.
    void setFourDigitCodes(int checkState) { fourDigit_ = checkState; }
    int fourDigitCodes() const { return fourDigit_; }

signals:
    // A stream frame was decoded into the value set of `kind`; `bytes` are
    // its data bytes as they came.
    void frameDecoded(tw::EcuKind kind, const QByteArray& bytes);
    // While recording: a frame for the sequence log (ENGINE, TRANS) or the
    // random log (ENGINE; record number state.Log.RandomRecordNo at the
    // signal), and the recorder's frame count after each write.
    void sequenceLogFrame(const QString& frameHex);
    void randomLogFrame(const QString& frameHex);
    void logFrameCount(int frameCount);
    // A complete self-diagnosis reply: the command it answers, its bytes and
    // the decoder it goes to (link up only).
    void codeReplyReady(int command, const QByteArray& reply, tw::CodeReply route);
    // One of the connection's ports went away (adaptor unplugged).
    void linkLost(const QString& error);
    // The stream port is about to close (the stream stopped, the connection
    // ending, the session going): it is still open and takes bytes. The
    // windows that command the ECU on it close now, undoing what they left
    // in force. Raised again for each close; a listener may close the port
    // itself.
    void streamPortClosing();

    // TimeOutEngine expired; the timer is already disabled.
    void noDataTimeout();
    // WatchDogTimerRom expired; the timer is already disabled.
    void romWatchdogExpired();
    // The monitor check found the link down (TimerMonitor is stopped): the
    // monitoring centre must close.
    void monitorLinkDown();
    // The alarm fired: play the alert sound, then show `panel5` in status
    // panel 5.
    void alarmSound();
    void alarmText(const QString& panel5);

private:
    // Raises streamPortClosing, then closes the stream port (when open).
    void closeStreamPort();
    void onStreamComm(int commEvent);
    // A stream request went out on the stream port (SerialLink::
    // streamRequested).
    void onStreamRequested(bool answered);
    void onCodesComm(int commEvent);
    void onMonitorTick();
    void onAlarm();

    // FrameListener: the dispatcher's calls become the signals above.
    void onFrame(const QByteArray& frame) override;
    void onSequenceLog(const QString& frameHex) override { emit sequenceLogFrame(frameHex); }
    void onRandomLog(const QString& frameHex) override { emit randomLogFrame(frameHex); }
    void onLogFrameCount(int frameCount) override { emit logFrameCount(frameCount); }

    AppState& state_;
    QByteArray lastFrame_;  // the frame being dispatched, for frameDecoded
    int fourDigit_ = 0;
    bool held_ = false;  // HoldStream until ResumeStream or the port closes
    bool ending_ = false;  // streamEnding()
    bool silenced_ = false;  // the no-data watchdog expired on this stream port
};

}  // namespace tw
