/*
 * Builds the monitoring setup window: one block per monitored channel with a tick box, a high or
 * low option and a threshold box, plus APPLY, OFF and CLOSE buttons. On opening it loads the
 * stored setup from state_.Monitor and stops the session's monitor timers for as long as it is
 * open. It filters keys in the threshold boxes so only accepted characters arrive. APPLY passes a
 * snapshot of all channels to ApplyMonitorCentre and closes only on success; OFF clears the setup.
 * On closing, the channels' engine value colours go back to white, and MonitorOn decides whether
 * the monitor timer is restarted or stopped.
 */
#include "displays/ui/MonitorCentreWindow.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include "common/TimerHelpers.h"
#include "common/ui/Fonts.h"
#include "link/ModuleSession.h"
#include "shell/StartupSettings.h"
#include "common/ui/Prompter.h"
#include "params/ui/ScreenParts.h"

namespace tw {

namespace {
const char* const kObjectStem[MonChannelCount] = {"Coolant", "Intake", "Rpm", "Speed", "Tps", "Battery"};

// Layout in pixels: a 760 x 580 content area and a 350 x 150 block per channel, tick box strip
// included.
constexpr int kContentW = 760, kContentH = 580;
constexpr int kBlockW = 350, kBlockH = 150;
}  // namespace

MonitorCentreWindow::MonitorCentreWindow(AppState& state, ModuleSession* session, Prompter& prompter,
                                         QWidget* overScreen, QWidget* parent)
    : DisplayBase(state, parent), session_(session), prompter_(prompter) {
    setObjectName(QStringLiteral("frmMonitorCenter"));
    setWindowTitle(QStringLiteral("MONITORING CENTER"));
    setAutoFillBackground(true);
    // Only a window without a parent becomes a top-level window with a title bar and a fixed size.
    if (!parent) setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint);
    build();

    // Loading steps: no evaluation and no alarm while the window is open.
    if (session_) {
        session_->TimerMonitor.stop();
        session_->TimeMonitorMessage.stop();
    }
    // Told once the opener has connected the signal.
    QTimer::singleShot(0, this, [this] {
        // Skips the status if the window was closed before the deferred call ran.
        if (isClosed()) return;
        emit statusPanel5(state_.Monitor.MonitorOn ? QStringLiteral("MONITORING ON")
                                                   : QStringLiteral("MONITORING OFF"));
    });
    cover(overScreen);
    // The area asked of the parent is 40 pixels larger than the content in each direction.
    coverParent(QSize(kContentW + 40, kContentH + 40));
    centre(content_);
    showCaption();
    // restore runs after build because it sets the controls that build creates.
    restore();
    watchLink([this] { close(); });  // a lost link closes the window
    // Frame captions depend on the temperature and speed settings, so they use the settings
    // current at opening.
    for (int c = 0; c < MonChannelCount; ++c)
        ch_[std::size_t(c)].frame->setTitle(
            MonitorFrameCaption(c, state_.Settings.TempUnit, state_.Settings.SpeedUnit));
}

void MonitorCentreWindow::build() {
    content_ = new QFrame(this);
    content_->setObjectName(QStringLiteral("Frame1"));
    content_->setFrameShape(QFrame::NoFrame);
    content_->resize(kContentW, kContentH);

    // Left column RPM, speed, TPS; right column coolant, intake, battery.
    const int column[MonChannelCount] = {1, 1, 0, 0, 0, 1};
    const int slot[MonChannelCount] = {0, 1, 0, 1, 2, 2};
    for (int c = 0; c < MonChannelCount; ++c) {
        Channel& ch = ch_[std::size_t(c)];
        const QString stem = QString::fromLatin1(kObjectStem[c]);
        // Example: channel 5 (battery), in column 1 and slot 2, lands at x 390, y 350. The lowest
        // blocks end at y 500, above the buttons at y 530.
        const int x = 20 + column[c] * (kBlockW + 20);
        const int y = 10 + slot[c] * (kBlockH + 20);

        ch.check = new QCheckBox(QStringLiteral("SELECT"), content_);
        ch.check->setObjectName(QStringLiteral("chk") + stem);
        ch.check->setFont(PointFont(FontRole::Sans, 9, true));
        ch.check->setGeometry(x + 6, y, 120, 22);

        ch.frame = new QGroupBox(content_);
        ch.frame->setObjectName(QStringLiteral("Frame") + stem);
        ch.frame->setFont(PointFont(FontRole::Sans, 9, true));
        // The frame starts 24 pixels down, under the tick box, and takes the rest of the block
        // height.
        ch.frame->setGeometry(x, y + 24, kBlockW, kBlockH - 24);

        ch.high = new QRadioButton(MonitorOptionCaption(c, 1), ch.frame);
        ch.high->setObjectName(QStringLiteral("opt") + stem + QStringLiteral("High"));
        ch.low = new QRadioButton(MonitorOptionCaption(c, 2), ch.frame);
        ch.low->setObjectName(QStringLiteral("opt") + stem + QStringLiteral("Low"));
        for (QRadioButton* o : {ch.high, ch.low}) o->setFont(PointFont(FontRole::Sans, 8.5, true));
        ch.high->setGeometry(12, 30, 190, 24);
        ch.low->setGeometry(12, 66, 190, 24);
        auto* group = new QButtonGroup(ch.frame);
        // The button ids 1 and 2 match the mode numbers read by restore and written by inputs.
        group->addButton(ch.high, 1);
        group->addButton(ch.low, 2);

        ch.box = new QLineEdit(QStringLiteral("0"), ch.frame);
        ch.box->setObjectName(QStringLiteral("txt") + stem + QStringLiteral("Value"));
        ch.box->setFont(PointFont(FontRole::Sans, 20, true));
        ch.box->setAlignment(Qt::AlignCenter);
        // The length limit comes from MonitorThresholdMaxLength for each channel.
        ch.box->setMaxLength(MonitorThresholdMaxLength(c));
        ch.box->setGeometry(210, 30, 125, 60);
        // Typed keys only: no paste menu, no drops, no input-method text.
        ch.box->setContextMenuPolicy(Qt::NoContextMenu);
        ch.box->setAcceptDrops(false);
        ch.box->setAttribute(Qt::WA_InputMethodEnabled, false);
        // eventFilter sees every event of the box before the line edit does.
        ch.box->installEventFilter(this);

        connect(ch.check, &QCheckBox::clicked, this, [this, c] { checkClicked(c); });
        // Option clicks go straight to the shared monitor state, not only to the controls.
        connect(ch.high, &QRadioButton::clicked, this, [this, c] { MonitorOptionClicked(state_.Monitor, c, 1); });
        connect(ch.low, &QRadioButton::clicked, this, [this, c] { MonitorOptionClicked(state_.Monitor, c, 2); });
    }

    const int by = kContentH - 50;
    auto button = [this, by](const char* name, const char* text, int x) {
        auto* b = new QPushButton(QString::fromLatin1(text), content_);
        b->setObjectName(QString::fromLatin1(name));
        b->setFont(PointFont(FontRole::Sans, 10, true));
        b->setGeometry(x, by, 160, 40);
        return b;
    };
    apply_ = button("cmdMonitorOn", "&APPLY", 90);
    off_ = button("cmdMonitorOFF", "&OFF", 300);
    close_ = button("cmdClose", "&CLOSE", 510);
    connect(apply_, &QPushButton::clicked, this, &MonitorCentreWindow::apply);
    connect(off_, &QPushButton::clicked, this, &MonitorCentreWindow::monitoringOff);
    connect(close_, &QPushButton::clicked, this, &QWidget::close);
    closeOnEscShortcut();
}

void MonitorCentreWindow::restore() {
    // Channels are restored in this fixed order, not by index.
    static constexpr int kOrder[MonChannelCount] = {MonRpm, MonSpeed, MonTps, MonBattery, MonCoolant, MonIntake};
    for (int c : kOrder) {
        const MonitorChannel& m = state_.Monitor.Channels[std::size_t(c)];
        Channel& ch = ch_[std::size_t(c)];
        if (m.Selected) {
            // A mode other than 1 or 2 leaves both options clear.
            if (m.Mode == 1) ch.high->setChecked(true);
            else if (m.Mode == 2) ch.low->setChecked(true);
            ch.box->setText(m.Threshold);
            ch.check->setChecked(true);
            // When the box is ticked, checkClicked only enables the channel's controls and leaves
            // the state untouched.
            checkClicked(c);
        } else {
            // Unselected channels keep build's defaults (unticked, no option, threshold "0") with
            // their controls disabled.
            setChannelEnabled(c, false);
        }
    }
}

void MonitorCentreWindow::setChannelEnabled(int c, bool on) {
    Channel& ch = ch_[std::size_t(c)];
    ch.high->setEnabled(on);
    ch.low->setEnabled(on);
    ch.box->setEnabled(on);
}

void MonitorCentreWindow::checkClicked(int c) {
    if (ch_[std::size_t(c)].check->isChecked()) {
        setChannelEnabled(c, true);
    } else {
        // Unticking updates state_.Monitor at once, even if the window is then closed without
        // APPLY.
        MonitorUntick(state_.Monitor, c);
        setChannelEnabled(c, false);  // selection and text stay on screen
    }
}

MonitorInputs MonitorCentreWindow::inputs() const {
    MonitorInputs in;
    for (int c = 0; c < MonChannelCount; ++c) {
        const Channel& ch = ch_[std::size_t(c)];
        MonitorChannelInput& i = in[std::size_t(c)];
        i.ticked = ch.check->isChecked();
        // Option 1 is high, 2 is low, and 0 means neither is chosen.
        i.option = ch.high->isChecked() ? 1 : (ch.low->isChecked() ? 2 : 0);
        i.text = ch.box->text();
    }
    return in;
}

void MonitorCentreWindow::apply() {
    // On failure the window stays open with the user's entries for correction.
    if (!ApplyMonitorCentre(state_.Monitor, inputs())) {
        prompter_.message(this, {MonitorCentreFailureText(), QString::fromLatin1(kAppTitle), Prompter::Icon::Exclamation});
        return;
    }
    emit statusPanel5(QStringLiteral("MONITORING ON"));
    close();
}

void MonitorCentreWindow::monitoringOff() {
    // MonitorOn is cleared before close, so closing() stops the monitor timer instead of
    // restarting it.
    state_.Monitor.MonitorOn = false;
    ClearMonitorSetup(state_.Monitor);
    emit statusPanel5(QStringLiteral("MONITORING OFF"));
    close();
}

int MonitorCentreWindow::channelOfBox(QObject* o) const {
    for (int c = 0; c < MonChannelCount; ++c)
        if (ch_[std::size_t(c)].box == o) return c;
    // Returns -1 for any object that is not a threshold box, which sends it on to DisplayBase.
    return -1;
}

bool MonitorCentreWindow::eventFilter(QObject* watched, QEvent* event) {
    const int c = channelOfBox(watched);
    if (c < 0) return DisplayBase::eventFilter(watched, event);
    auto* box = ch_[std::size_t(c)].box;
    if (event->type() == QEvent::FocusIn) {
        // Deferred to the event loop so the select-all runs after the line edit has handled the
        // focus change itself.
        QTimer::singleShot(0, box, [box] { box->selectAll(); });
    } else if (event->type() == QEvent::ShortcutOverride) {
        // Paste and other editing shortcuts would bring in keys the filter
        // never saw.
        auto* k = static_cast<QKeyEvent*>(event);
        if (k->matches(QKeySequence::Paste) || k->matches(QKeySequence::Redo) || k->matches(QKeySequence::Undo)) {
            // Accepting the override keeps the key from acting as a shortcut and delivers it as a
            // KeyPress, where it meets the checks below.
            k->accept();
            return true;
        }
    } else if (event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        if (k->key() == Qt::Key_Escape) {
            close();
            return true;
        }
        // Paste is always dropped; Backspace is always let through.
        if (k->matches(QKeySequence::Paste)) return true;
        if (k->key() == Qt::Key_Backspace) return false;
        const QString t = k->text();
        if (t.isEmpty()) return false;  // cursor keys, Delete, Home ...
        // A single character passes only if MonitorKeyAccepted allows it for this channel; text
        // longer than one character is dropped.
        if (t.size() == 1 && MonitorKeyAccepted(c, t.at(0))) return false;
        return true;  // every other key is dropped
    }
    return DisplayBase::eventFilter(watched, event);
}

void MonitorCentreWindow::closing() {
    {
        // All six colour resets happen under one Batch, which ends at the closing brace before the
        // timer is touched.
        ValueSet::Batch batch(state_.Engine);
        for (int c = 0; c < MonChannelCount; ++c) state_.Engine.setColour(MonitorChannelField(c), kColourWhite);
    }
    if (session_) {
        // With monitoring on, the timer is resumed through EnableIfIdle; otherwise it is stopped.
        if (state_.Monitor.MonitorOn) EnableIfIdle(session_->TimerMonitor);
        else session_->TimerMonitor.stop();
    }
}

}  // namespace tw
