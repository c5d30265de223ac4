/*
 * Builds the log playback controller and drives a LogPlayer from its buttons and sliders. The
 * constructor lays out PLAY/STOP/PAUSE, REPEAT, the delay and timeline sliders and three status
 * panels. It wires the controls to player setters and the player's signals back to the widgets,
 * then disables the data screen and main window and sets the starting state. PLAY opens and
 * classifies a log, holds the live stream, enters the playing state and starts the player. PAUSE
 * toggles the pause and allows seeking on random logs only. STOP, the player's ended signal and
 * the close return to the stopped state and release the stream.
 */
#include "logs/ui/LogPlayWindow.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QToolTip>
#include <QVBoxLayout>

#include "common/ui/InputHold.h"
#include "common/ui/WindowOwner.h"
#include "logs/ui/ControllerParts.h"
#include "shell/StartupSettings.h"
#include "common/ui/Prompter.h"

namespace tw {

namespace {
const QString kLogFilter = QStringLiteral("Log Data (*.log);;All files (*.*)");
const QString kLogTitle = QStringLiteral("LOG DATA");
const QString kUnknown = QStringLiteral("Unknown Data Type");
const QString kNoEngineLogs = QStringLiteral("Cannot View Engine Logs, Log In To Engine Module or Go To Main Menu.");
const QString kNoTransLogs =
    QStringLiteral("Cannot View Transmission Logs, Log In To Transmission Module or Go To Main Menu.");
const QString kPause = QStringLiteral("PA&USE");
const QString kUnpause = QStringLiteral("UNPA&USE");
}  // namespace

LogPlayWindow::LogPlayWindow(AppState& state, Prompter& prompter, LogFamily family, QWidget* dataScreen,
                             QWidget* mainWindow, std::function<void()> closeDataScreens, QWidget* parent)
    : QWidget(parent, kOwnedWindowWithMinimise),
      state_(state),
      prompter_(prompter),
      family_(family),
      dataScreen_(dataScreen),
      mainWindow_(mainWindow),
      closeDataScreens_(std::move(closeDataScreens)),
      player_(state) {
    QVBoxLayout* outer = nullptr;
    QFrame* frame = BeginLogController(this, QStringLiteral("frmLogPlay"), &outer);
    auto* grid = new QGridLayout(frame);
    grid->setContentsMargins(10, 10, 10, 10);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(6);

    // All three controller buttons share one 110x36 size.
    auto makeButton = [&](const char* name, const QString& caption, const QString& tip) {
        return ControllerButton(frame, name, caption, tip, QSize(110, 36));
    };
    playBtn_ = makeButton("cmdPlayLog", QStringLiteral("&PLAY"), QStringLiteral("PLAY"));
    stopBtn_ = makeButton("cmdStopLog", QStringLiteral("S&TOP"), QStringLiteral("STOP"));
    pauseBtn_ = makeButton("cmdPause", kPause, QStringLiteral("PAUSE"));
    repeat_ = new QCheckBox(QStringLiteral("REPEAT"), frame);
    repeat_->setObjectName(QStringLiteral("chkRepeatPlay"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(playBtn_);
    buttons->addWidget(stopBtn_);
    buttons->addWidget(pauseBtn_);
    buttons->addSpacing(6);
    buttons->addWidget(repeat_);
    grid->addLayout(buttons, 0, 0, 1, 2);

    auto* label1 = new QLabel(QStringLiteral("FRAME DELAY (mS)"), frame);
    sldSpeed_ = new QSlider(Qt::Horizontal, frame);
    sldSpeed_->setObjectName(QStringLiteral("sldSpeed"));
    // The delay runs from 0 to 250 ms; a page step moves 10 ms, and a tick every 25 gives 11
    // marks.
    sldSpeed_->setRange(0, 250);
    sldSpeed_->setSingleStep(1);
    sldSpeed_->setPageStep(10);
    sldSpeed_->setTickPosition(QSlider::TicksBelow);
    sldSpeed_->setTickInterval(25);
    sldSpeed_->setToolTip(QStringLiteral("DELAY IN MILLISECONDS"));
    lblSpeed_ = new QLabel(QStringLiteral("N/A"), frame);
    lblSpeed_->setObjectName(QStringLiteral("lblSpeed"));
    lblSpeed_->setMinimumWidth(50);
    lblSpeed_->setAlignment(Qt::AlignCenter);
    lblSpeed_->setFrameShape(QFrame::Panel);
    lblSpeed_->setFrameShadow(QFrame::Sunken);
    grid->addWidget(label1, 1, 0, 1, 2);
    grid->addWidget(sldSpeed_, 2, 0);
    grid->addWidget(lblSpeed_, 2, 1);

    auto* label2 = new QLabel(QStringLiteral("FRAME TIMELINE"), frame);
    sldTimeline_ = new QSlider(Qt::Horizontal, frame);
    sldTimeline_->setObjectName(QStringLiteral("sldTimeline"));
    // Stays 0..0 until the player's timelineRange signal sets the real range.
    sldTimeline_->setRange(0, 0);
    sldTimeline_->setToolTip(QStringLiteral("CLICK PAUSE TO CHANGE VALUE"));
    lblTimeLine_ = new QLabel(QStringLiteral("N/A"), frame);
    lblTimeLine_->setObjectName(QStringLiteral("lblTimeLine"));
    lblTimeLine_->setMinimumWidth(50);
    lblTimeLine_->setAlignment(Qt::AlignCenter);
    lblTimeLine_->setFrameShape(QFrame::Panel);
    lblTimeLine_->setFrameShadow(QFrame::Sunken);
    grid->addWidget(label2, 3, 0, 1, 2);
    grid->addWidget(sldTimeline_, 4, 0);
    grid->addWidget(lblTimeLine_, 4, 1);
    outer->addWidget(frame);

    AddControllerStatusBar(this, outer, {170, 120, 90}, panels_);

    // Buttons and controls.
    connect(playBtn_, &QPushButton::clicked, this, &LogPlayWindow::cmdPlayLog_Click);
    connect(stopBtn_, &QPushButton::clicked, this, &LogPlayWindow::cmdStopLog_Click);
    connect(pauseBtn_, &QPushButton::clicked, this, &LogPlayWindow::cmdPause_Click);
    connect(repeat_, &QCheckBox::toggled, this, [this](bool on) { player_.setRepeat(on); });
    // While dragging, the tooltip is replaced by the current number; valueChanged below passes the
    // delay to the player.
    connect(sldSpeed_, &QSlider::sliderMoved, this, [this](int v) {
        sldSpeed_->setToolTip(QString::number(v));
        lblSpeed_->setText(QString::number(v));
    });
    connect(sldSpeed_, &QSlider::valueChanged, this, [this](int v) {
        lblSpeed_->setText(QString::number(v));
        player_.setFrameDelay(v);
    });
    // Slider positions are 0-based, so one is added; the qint64 cast keeps v+1 from overflowing at
    // int's maximum.
    connect(sldTimeline_, &QSlider::sliderMoved, this,
            [this](int v) { panels_[1]->setText(QStringLiteral("FRAME:  ") + QString::number(qint64(v) + 1)); });
    connect(sldTimeline_, &QSlider::valueChanged, this, [this](int v) {
        // Outside a pause, value changes come from the player's own timelinePosition updates, so
        // only changes made while paused are passed to seek.
        if (player_.paused()) player_.seek(v);
        panels_[1]->setText(QStringLiteral("FRAME:  ") + QString::number(qint64(v) + 1));
    });

    // The player.
    connect(&player_, &LogPlayer::frameNumber, this,
            [this](qint64 n) { panels_[1]->setText(QStringLiteral("FRAME:  ") + QString::number(n)); });
    connect(&player_, &LogPlayer::timelineRange, this, [this](qint64 max) {
        // QSlider holds an int, so a larger frame count is capped at int's maximum; e.g.
        // 3,000,000,000 becomes 2,147,483,647.
        sldTimeline_->setRange(0, int(std::min<qint64>(max, std::numeric_limits<int>::max())));
        sldTimeline_->setValue(0);
        lblTimeLine_->setText(player_.frameTotalText());
    });
    connect(&player_, &LogPlayer::timelinePosition, this, [this](qint64 index) {
        sldTimeline_->setValue(int(std::min<qint64>(index, std::numeric_limits<int>::max())));
    });
    // The end of playback takes the same path as pressing STOP.
    connect(&player_, &LogPlayer::ended, this, &LogPlayWindow::cmdStopLog_Click);
    connect(&player_, &LogPlayer::repeatFoundUnknown, this, [this] { info(kUnknown); });
    connect(&player_, &LogPlayer::failed, this, [this](const QString& description) {
        prompter_.message(this, {description, QString::fromLatin1(kAppTitle), Prompter::Icon::Exclamation});
    });

    CloseOnEscape(this);

    // Load.
    if (dataScreen_) HoldInput(dataScreen_, true, this);
    if (mainWindow_) HoldInput(mainWindow_, true, this);
    // setValue(50) triggers the valueChanged handler, which sets the label and the delay; the next
    // two lines set the same values directly.
    sldSpeed_->setValue(50);
    lblSpeed_->setText(QStringLiteral("50"));
    player_.setFrameDelay(50);
    sldTimeline_->setEnabled(false);
    stopBtn_->setEnabled(false);
    pauseBtn_->setEnabled(false);
    FixAndCentre(this);
}

LogPlayWindow::~LogPlayWindow() = default;

QString LogPlayWindow::speedText() const { return lblSpeed_->text(); }
QString LogPlayWindow::timelineText() const { return lblTimeLine_->text(); }
// Indexes from 1; e.g. panel(1) is the status panel, and any index outside 1..3 gives an empty
// string.
QString LogPlayWindow::panel(int i) const { return (i >= 1 && i <= 3) ? panels_[i - 1]->text() : QString(); }

void LogPlayWindow::info(const QString& text) {
    prompter_.message(this, {text, QString::fromLatin1(kAppTitle), Prompter::Icon::Information});
}

void LogPlayWindow::holdStream(bool hold) {
    // Without a setStreamHold callback, nothing happens.
    if (holdStream_) holdStream_(hold);
}

void LogPlayWindow::enterPlaying(const QString& path, const QString& kindText) {
    state_.Log.LogPlaybackMode = true;
    playBtn_->setEnabled(false);
    stopBtn_->setEnabled(true);
    pauseBtn_->setEnabled(true);
    pauseBtn_->setText(kPause);
    panels_[0]->setText(QStringLiteral("STATUS:  PLAYING..."));
    panels_[2]->setText(kindText);
    setWindowTitle(QStringLiteral("Log Controller - ") + QFileInfo(path).fileName());
    // The timeline is enabled only while a random log is paused.
    sldTimeline_->setEnabled(false);
}

void LogPlayWindow::cmdPlayLog_Click() {
    const QString path = prompter_.openFileName(this, kLogTitle, state_.dataPath(QStringLiteral("Log")), kLogFilter);
    // Any playback stops before the path is checked, so a dismissed dialog leaves the player
    // stopped.
    player_.stop();
    if (path.isEmpty()) return;
    // Every result except Ok shows a box and returns before the stream is held or any button
    // changes.
    switch (player_.open(path, family_)) {
    case LogPlayer::OpenResult::Unknown:
        info(kUnknown);
        return;
    case LogPlayer::OpenResult::WrongKindEngine:
        info(kNoEngineLogs);
        return;
    case LogPlayer::OpenResult::WrongKindTrans:
        info(kNoTransLogs);
        return;
    case LogPlayer::OpenResult::Failed:
        prompter_.message(this, {player_.error(), QString::fromLatin1(kAppTitle), Prompter::Icon::Exclamation});
        return;
    case LogPlayer::OpenResult::Ok:
        break;
    }
    // The current REPEAT box and slider value are handed to the player after a successful open and
    // before start.
    player_.setRepeat(repeat_->isChecked());
    player_.setFrameDelay(sldSpeed_->value());
    // From here to STOP (or the close) the screen shows the log only.
    holdStream(true);
    if (player_.kind() == LogPlayer::Kind::Sequence) {
        enterPlaying(path, QStringLiteral("SEQUENCE"));
        // Sequence logs keep the timeline at 0 and "N/A"; only random ones get a range and
        // seeking.
        lblTimeLine_->setText(QStringLiteral("N/A"));
        sldTimeline_->setValue(0);
        playLogKind_ = QStringLiteral("SEQUENCE");
    } else {
        enterPlaying(path, QStringLiteral("RANDOM"));
        playLogKind_ = QStringLiteral("RANDOM");
        // Without a recorded count, the total is the number of frame records found; e.g. 1200
        // gives "Playing the 1200 frame records found."
        if (!player_.countFromRecord()) {
            info(QStringLiteral("The frame count of this log is missing or damaged (the recording may not have "
                                "been stopped). Playing the %1 frame records found.")
                     .arg(player_.frameTotal()));
        }
    }
    player_.start();
}

// Also called through the player's ended signal; it clears LogPlaybackMode and releases the
// stream.
void LogPlayWindow::cmdStopLog_Click() {
    player_.stop();
    panels_[0]->setText(QStringLiteral("STATUS:  STOP"));
    state_.Log.LogPlaybackMode = false;
    stopBtn_->setEnabled(false);
    playBtn_->setEnabled(true);
    pauseBtn_->setEnabled(false);
    pauseBtn_->setText(kPause);
    sldTimeline_->setEnabled(false);
    holdStream(false);
}

// Pausing also disables STOP, so playback must be resumed before it can be stopped; resuming
// disables the timeline again.
void LogPlayWindow::cmdPause_Click() {
    if (player_.paused()) {
        panels_[0]->setText(QStringLiteral("STATUS:  PLAYING..."));
        pauseBtn_->setText(kPause);
        playBtn_->setEnabled(false);
        stopBtn_->setEnabled(true);
        sldTimeline_->setEnabled(false);
        player_.setPaused(false);
    } else {
        panels_[0]->setText(QStringLiteral("STATUS:  PAUSED..."));
        pauseBtn_->setText(kUnpause);
        playBtn_->setEnabled(false);
        stopBtn_->setEnabled(false);
        player_.setPaused(true);
        // playLogKind_ is set by cmdPlayLog_Click, so seeking is allowed only while a random log
        // is paused.
        sldTimeline_->setEnabled(playLogKind_ == QLatin1String("RANDOM"));
    }
}

// Runs on every close and never refuses it: playback stops, held windows are released before the
// data screens close, and the stream is released last.
void LogPlayWindow::closeEvent(QCloseEvent* event) {
    player_.stop();
    state_.Log.LogPlaybackMode = false;
    if (dataScreen_) HoldInput(dataScreen_, false, this);
    if (mainWindow_) HoldInput(mainWindow_, false, this);
    if (closeDataScreens_) closeDataScreens_();
    // A screen that closed took its stream with it; one that stays gets it
    // back.
    holdStream(false);
    event->accept();
}

}  // namespace tw
