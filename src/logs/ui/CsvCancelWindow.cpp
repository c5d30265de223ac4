/*
 * Runs a log-to-CSV conversion in timed batches behind a small CANCEL window, and provides the
 * entry function that picks a log and checks it and its CSV target before creating that window.
 * The constructor disables the main window, raises LinkUp after saving the old value, and starts
 * the exporter. It then either repeats stepConversion on a timer or posts one deferred call when
 * start already ended. Each step advances the exporter until the result leaves More, then emits
 * finished, closes the window and reports a failure. unload runs at most once, from closeEvent or
 * the destructor, cancelling any pending work and putting the flag and the main window back.
 */
#include "logs/ui/CsvCancelWindow.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QFont>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/ui/Fonts.h"
#include "common/AppState.h"
#include "common/UserFiles.h"
#include "common/ui/InputHold.h"
#include "common/ui/Prompter.h"
#include "common/ui/WindowOwner.h"

namespace tw {

namespace {
const QString kProgramTitle = QStringLiteral("OBD TARN WELL NISSAN");
const QString kLogFilter = QStringLiteral("Log Data (*.log);;All files (*.*)");
}  // namespace

CsvCancelWindow::CsvCancelWindow(AppState& state, Prompter& prompter, QWidget* mainWindow, const QString& logPath,
                                 const QString& csvPath, LogFamily family, QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      state_(state),
      prompter_(prompter),
      mainWindow_(mainWindow) {
    setObjectName(QStringLiteral("frmCancelExcel"));
    setWindowTitle(QStringLiteral("CONVERTING..."));
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 12, 24, 12);
    cmdCancel_ = new QPushButton(QStringLiteral("&CANCEL"), this);
    cmdCancel_->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel_->setFont(PointFont(FontRole::Serif, 15.75));
    cmdCancel_->setMinimumSize(150, 44);
    layout->addWidget(cmdCancel_);
    setFixedSize(211, 75);
    FixInPlace(this);
    connect(cmdCancel_, &QPushButton::clicked, this, &CsvCancelWindow::cmdCancel_Click);

    // Loading the window disables the main window; the conversion holds the
    // link flag up while it runs and puts back what was there before.
    if (mainWindow_) HoldInput(mainWindow_, true, this);
    linkUpBefore_ = state_.LinkUp;
    state_.LinkUp = true;

    // The conversion cuts frames by the log's own flags (the exporter keeps
    // them); the registers of a stream that may be running stay as they are.
    result_ = exporter_.start(logPath, csvPath, family, CsvUnits::Of(state_));
    // A zero interval fires each time the event loop is idle, so the CANCEL button is still
    // handled between batches of kFramesPerStep frames.
    stepTimer_.setInterval(0);
    connect(&stepTimer_, &QTimer::timeout, this, &CsvCancelWindow::stepConversion);
    // When start already ended, the single deferred call lets the code that just built the window
    // connect to finished before it is emitted, and lets the failure box appear.
    if (result_ == CsvExporter::Result::More) stepTimer_.start();
    else QTimer::singleShot(0, this, &CsvCancelWindow::stepConversion);  // the failure path
}

// Covers destruction without a closeEvent; after a close, unloaded_ makes this call do nothing.
CsvCancelWindow::~CsvCancelWindow() { unload(); }

// Centres on the main window; e.g. main centre (500,400) and a 211x75 window give top-left
// (500-105, 400-37) = (395,363).
void CsvCancelWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (mainWindow_) {
        const QRect r = mainWindow_->geometry();
        move(r.center() - QPoint(width() / 2, height() / 2));
    }
}

void CsvCancelWindow::stepConversion() {
    // The exporter gets the address of CsvCancel, so a cancel set by cmdCancel_Click is seen at
    // its next check.
    if (result_ == CsvExporter::Result::More) result_ = exporter_.step(kFramesPerStep, &state_.Log.CsvCancel);
    if (result_ == CsvExporter::Result::More) return;
    stepTimer_.stop();
    // Everything needed afterwards is copied to locals, because a finished handler or the close
    // (WA_DeleteOnClose) may destroy this window; self turns null if that happens.
    const CsvExporter::Result result = result_;
    const QString error = exporter_.error();
    Prompter& prompter = prompter_;
    const QPointer<QWidget> mainWindow = mainWindow_;
    QPointer<CsvCancelWindow> self(this);
    emit finished(result);
    // Closing runs unload, which re-enables the main window before the error box is shown over it.
    if (self) close();
    if (result == CsvExporter::Result::Failed)
        prompter.message(mainWindow, {error, QStringLiteral("Export Log Error"), Prompter::Icon::Critical});
}

// The flag is set before close so that unload's last step stops at once.
void CsvCancelWindow::cmdCancel_Click() {
    state_.Log.CsvCancel = true;
    close();
}

void CsvCancelWindow::closeEvent(QCloseEvent* event) {
    unload();
    QWidget::closeEvent(event);
}

void CsvCancelWindow::unload() {
    // closeEvent and then the destructor both call here; only the first call acts.
    if (unloaded_) return;
    unloaded_ = true;
    stepTimer_.stop();
    // Set even after a normal end, so the one-frame step below stops before writing another frame
    // line.
    state_.Log.CsvCancel = true;
    // A conversion still running stops before its next frame line; the rows
    // finished so far are kept.
    if (exporter_.active()) {
        result_ = exporter_.step(1, &state_.Log.CsvCancel);
    }
    state_.LinkUp = linkUpBefore_;
    if (mainWindow_) {
        HoldInput(mainWindow_, false, this);
        ActivateNow(mainWindow_);
        mainWindow_->setFocus();
    }
}

// The cancel flag is cleared first, because the previous window's unload left it true.
CsvCancelWindow* StartCsvConversion(AppState& state, Prompter& prompter, QWidget* mainWindow) {
    state.Log.CsvCancel = false;
    const QString path =
        prompter.openFileName(mainWindow, QStringLiteral("LOG DATA"), state.dataPath(QStringLiteral("Log")), kLogFilter);
    // An empty path means the file dialog was dismissed: no window and no message.
    if (path.isEmpty()) return nullptr;
    QString error;
    const std::optional<LogFamily> family = SequenceLogKind(path, &error);
    // SequenceLogKind's own error text is shown when it gives one; otherwise the generic
    // unknown-type message is shown.
    if (!family) {
        if (!error.isEmpty())
            prompter.message(mainWindow, {error, kProgramTitle, Prompter::Icon::None});
        else
            prompter.message(mainWindow, {QStringLiteral("Unknown Data Type"), kProgramTitle, Prompter::Icon::Information});
        return nullptr;
    }
    const QString csv = CsvPathForLog(path);
    // a name that is no file is refused before any question about it
    if (!CheckUserFile(csv, FileRule::FileOrNew, &error)) {
        prompter.message(mainWindow, {error, kProgramTitle, Prompter::Icon::None});
        return nullptr;
    }
    if (QFileInfo::exists(csv)) {
        const auto answer = prompter.message(
            mainWindow,
            {QFileInfo(csv).fileName() + QStringLiteral(" already exists.\nDo you want to replace it?"), kProgramTitle,
             Prompter::Icon::Question},
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        // The default button is No; any answer other than Yes, including dismissing the box,
        // starts nothing.
        if (answer != QMessageBox::Yes) return nullptr;
    }
    // The window has no parent and deletes itself when closed (WA_DeleteOnClose).
    return new CsvCancelWindow(state, prompter, mainWindow, path, csv, *family);
}

}  // namespace tw
