#include "logs/ui/RecorderWindow.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>

#include "common/ui/InputHold.h"
#include "logs/ui/ControllerParts.h"
#include "shell/StartupSettings.h"
#include "common/ui/Prompter.h"

namespace tw {

namespace {
const QString kLogFilter = QStringLiteral("Log Data (*.log);;All files (*.*)");
const QString kLogTitle = QStringLiteral("LOG DATA");
const QString kLinkLost = QStringLiteral("Connection Lost.  No Log Was Recorded.");
}  // namespace

RecorderWindow::RecorderWindow(AppState& state, Prompter& prompter, LogRecorder& recorder, LogFamily family,
                               QWidget* dataScreen, QWidget* mainWindow,
                               std::function<void(bool)> setWatchdogEnabled, QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      state_(state),
      prompter_(prompter),
      recorder_(recorder),
      family_(family),
      dataScreen_(dataScreen),
      mainWindow_(mainWindow),
      setWatchdog_(std::move(setWatchdogEnabled)) {
    QVBoxLayout* outer = nullptr;
    QFrame* frame = BeginLogController(this, QStringLiteral("frmRecorder"), &outer);
    auto* buttons = new QHBoxLayout(frame);
    buttons->setContentsMargins(10, 10, 10, 10);
    buttons->setSpacing(8);
    auto makeButton = [&](const char* name, const QString& caption, const QString& tip) {
        QPushButton* b = ControllerButton(frame, name, caption, tip, QSize(150, 40));
        b->setEnabled(false);
        buttons->addWidget(b);
        return b;
    };
    seqBtn_ = makeButton("cmdRecordLog", QStringLiteral("&RECORD SEQUENCE"), QStringLiteral("RECORD SEQUENCE TYPE"));
    rndBtn_ = makeButton("cmdRecordLogRandom", QStringLiteral("RECORD  RAN&DOM"), QStringLiteral("RECORD RANDOM TYPE"));
    stopBtn_ = makeButton("cmdStopLog", QStringLiteral("S&TOP"), QStringLiteral("STOP"));
    outer->addWidget(frame);

    AddControllerStatusBar(this, outer, {190, 130, 100}, panels_);

    connect(seqBtn_, &QPushButton::clicked, this, &RecorderWindow::cmdRecordLog_Click);
    connect(rndBtn_, &QPushButton::clicked, this, &RecorderWindow::cmdRecordLogRandom_Click);
    connect(stopBtn_, &QPushButton::clicked, this, &RecorderWindow::cmdStopLog_Click);
    connect(&recorder_, &LogRecorder::frameCountChanged, this, &RecorderWindow::showCount);
    // Shown after the frame hand-over has returned, never inside it. A
    // failed write has stopped the recording: the window shows it stopped,
    // as after STOP, before the box is shown.
    connect(
        &recorder_, &LogRecorder::writeFailed, this,
        [this](const QString& description) {
            if (!recorder_.recording() && stopBtn_->isEnabled()) cmdStopLog_Click();
            sayFailure(description);
        },
        Qt::QueuedConnection);
    CloseOnEscape(this);

    // Load.
    if (family_ == LogFamily::Engine) rndBtn_->setEnabled(true);
    if (dataScreen_) HoldInput(dataScreen_, true, this);
    if (mainWindow_) HoldInput(mainWindow_, true, this);
    if (state_.LinkUp) {
        stopBtn_->setEnabled(false);
        seqBtn_->setEnabled(true);
    }
    FixAndCentre(this);
}

RecorderWindow::~RecorderWindow() = default;

QString RecorderWindow::panel(int i) const { return (i >= 1 && i <= 3) ? panels_[i - 1]->text() : QString(); }

void RecorderWindow::watchdog(bool on) {
    if (setWatchdog_) setWatchdog_(on);
}

// The watchdog stays off while the save dialog is open and while the chosen
// log is created (its opening waits on the disk, which can take longer than
// the time-out on a busy or slow disk); it runs again, counting anew, once the
// click has been dealt with.
QString RecorderWindow::chooseFile() {
    watchdog(false);
    return prompter_.saveFileName(this, kLogTitle, state_.dataPath(QStringLiteral("Log")), kLogFilter);
}

// A log that could not be made or written, at START or mid-recording: the
// one box, OK only and no icon.
void RecorderWindow::sayFailure(const QString& description) {
    prompter_.message(this, {description, QString::fromLatin1(kAppTitle), Prompter::Icon::None});
}

bool RecorderWindow::linkStillThere() {
    if (state_.LinkUp && (!portUsable_ || portUsable_())) return true;
    prompter_.message(this, {kLinkLost, QString::fromLatin1(kAppTitle), Prompter::Icon::Exclamation});
    return false;
}

void RecorderWindow::started(const QString& path, const QString& kindText) {
    panels_[2]->setText(kindText);
    panels_[1]->setText(QStringLiteral("FRAME:"));
    panels_[0]->setText(QStringLiteral("STATUS:  RECORDING..."));
    setWindowTitle(QStringLiteral("Log Controller - ") + QFileInfo(path).fileName());
    seqBtn_->setEnabled(false);
    rndBtn_->setEnabled(false);
    stopBtn_->setEnabled(true);
}

void RecorderWindow::cmdRecordLog_Click() {
    const auto watchdogBack = qScopeGuard([this] { watchdog(true); });
    const QString path = chooseFile();
    // Closed while the dialog was open (the connection ended): nothing starts.
    if (path.isEmpty() || closed_) return;
    // No file for a link that went while the dialog was open.
    if (!linkStillThere()) return;
    QString error;
    if (!recorder_.startSequence(path, family_, &error)) {
        sayFailure(error);
        return;
    }
    started(path, QStringLiteral("SEQUENCE"));
}

void RecorderWindow::cmdRecordLogRandom_Click() {
    if (family_ != LogFamily::Engine) return;
    const auto watchdogBack = qScopeGuard([this] { watchdog(true); });
    const QString path = chooseFile();
    // Closed while the dialog was open (the connection ended): nothing starts.
    if (path.isEmpty() || closed_) return;
    // No file for a link that went while the dialog was open.
    if (!linkStillThere()) return;
    QString error;
    if (!recorder_.startRandom(path, today(), &error)) {
        sayFailure(error);
        return;
    }
    started(path, QStringLiteral("RANDOM"));
}

void RecorderWindow::cmdStopLog_Click() {
    recorder_.stop();
    panels_[2]->clear();
    panels_[0]->setText(QStringLiteral("STATUS:  STOP"));
    stopBtn_->setEnabled(false);
    seqBtn_->setEnabled(true);
    rndBtn_->setEnabled(family_ == LogFamily::Engine);
    watchdog(true);
}

void RecorderWindow::stopAndClose() {
    cmdStopLog_Click();
    close();
}

void RecorderWindow::showCount(qint64 frames) {
    panels_[1]->setText(QStringLiteral("FRAME:  ") + QString::number(frames));
}

void RecorderWindow::closeEvent(QCloseEvent* event) {
    if (recorder_.recording()) {
        event->ignore();
        return;
    }
    if (dataScreen_) HoldInput(dataScreen_, false, this);
    if (mainWindow_) HoldInput(mainWindow_, false, this);
    closed_ = true;
    event->accept();
}

}  // namespace tw
