/*
 * Reads the ECU ROM between two hex addresses into a grid of cells, and opens, saves and compares
 * ROM images. A RomPort stands between the window and the link. With a session it wraps the
 * session's ROM serial port and the reader uses the session's watchdog; without one it is a port
 * that never opens, and a 4 s timer owned by the window acts as watchdog. START checks the range
 * boxes, opens the port if needed and hands range and delay to the RomReader, whose signals fill
 * the grid, update the position label and, on finish or stop, bring back the idle buttons. While a
 * read runs or is halted the window refuses to close, and the destructor aborts it.
 */
#include "memtools/ui/RomWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QShortcut>
#include <QTableView>
#include <QVBoxLayout>

#include "common/UserFiles.h"
#include "link/ModuleSession.h"
#include "memtools/LinkPort.h"
#include "memtools/RomFiles.h"
#include "memtools/ui/FileCompareDialog.h"
#include "memtools/ui/ToolBoxes.h"
#include "shell/StartupSettings.h"
#include "common/ui/CaptionBar.h"
#include "common/ui/Fonts.h"
#include "common/ui/ModalLoop.h"
#include "common/ui/Prompter.h"

namespace tw {

namespace {

// A ROM port that is never open (the window opened without a connection).
class NoRomPort : public RomPort {
public:
    // Every call fails or returns nothing, so a read on this port cannot begin.
    bool isOpen() const override { return false; }
    bool output(quint8) override { return false; }
    void emptyInput() override {}
    QByteArray takeInput() override { return {}; }
    void setPolled() override {}
    QString errorString() const override { return QStringLiteral("No connection is up."); }
};

// The session's ROM port while the session lives; once the session has gone
// (the connection ended), a port that is never open.
class SessionRomPort : public RomPort {
public:
    explicit SessionRomPort(ModuleSession* session)
        : session_(session), port_(session->NissanMscommROM, QStringLiteral("The ROM port is not open.")) {}
    // session_ is a QPointer, so once the session object is destroyed each call gives the
    // closed-port answer without calling into port_.
    bool isOpen() const override { return session_ && port_.isOpen(); }
    bool output(quint8 byte) override { return session_ && port_.output(byte); }
    void emptyInput() override {
        if (session_) port_.emptyInput();
    }
    QByteArray takeInput() override { return session_ ? port_.takeInput() : QByteArray(); }
    void setPolled() override {
        if (session_) port_.setPolled();
    }
    QString errorString() const override {
        return session_ ? port_.errorString() : QStringLiteral("No connection is up.");
    }

private:
    QPointer<ModuleSession> session_;
    PolledLinkPort port_;
};

// "A|*.a|B|*.b" -> "A;;B" in the file dialog's form.
QString DialogFilter(const char* pairs) {
    const QStringList parts = QString::fromLatin1(pairs).split(QLatin1Char('|'));
    QStringList out;
    // Example: "A|*.a|B|*.b" splits into four parts and keeps those at 0 and 2, giving "A;;B"; an
    // odd last part has no pair and is dropped.
    for (int i = 0; i + 1 < parts.size(); i += 2) out << parts.at(i);
    return out.join(QStringLiteral(";;"));
}

int HexValue(const QString& four) {
    bool ok = false;
    const int v = four.toInt(&ok, 16);
    // A parse failure gives -1, which START's range check refuses.
    return ok ? v : -1;
}

const QString kDefaultTitle = QString::fromLatin1(kAppTitle);

}  // namespace

RomWindow::RomWindow(AppState& state, Prompter& prompter, ModuleSession* session, QWidget* parent)
    : QWidget(parent), state_(state), prompter_(prompter), session_(session), hadSession_(session != nullptr) {
    setObjectName(QStringLiteral("frmRom"));
    setWindowTitle(QStringLiteral("ROM"));
    if (session) {
        port_ = std::make_unique<SessionRomPort>(session);
        reader_ = new RomReader(state_, *port_, session->WatchDogTimerRom, this);
        // The read is told in the user's words which adaptor went. START
        // follows the port: an adaptor that goes while no read runs (stopped
        // by the user or the watchdog, or found gone by STOP's own byte)
        // leaves nothing to start on.
        SerialLink* rom = &session->NissanMscommROM;
        connect(rom, &SerialLink::portLost, reader_, [this, rom] {
            const QPointer<RomWindow> self(this);  // the failure's box runs a loop of its own
            reader_->portLost(rom->LostText());
            // START is refreshed only when no read runs; a running read restores it itself through
            // its finished or stopped signal.
            if (self && !reader_->RomReading()) cmdStartRom->setEnabled(canStart());
        });
    } else {
        port_ = std::make_unique<NoRomPort>();
        // Four seconds on a precise timer stands in for the session's watchdog when there is no
        // session.
        ownWatchdog_.setInterval(4000);
        ownWatchdog_.setTimerType(Qt::PreciseTimer);  // never before its time is up
        connect(&ownWatchdog_, &QTimer::timeout, this, [this] {
            // The timer stops itself before STOP, so each arming fires at most once.
            ownWatchdog_.stop();
            cmdStopRom_Click();
        });
        reader_ = new RomReader(state_, *port_, ownWatchdog_, this);
    }
    buildUi();

    connect(reader_, &RomReader::position, lblRomPos, &QLabel::setText);
    connect(reader_, &RomReader::cellRead, this, [this](int address, const QString& text) {
        model_.setCell(address, text);
        // the grid follows the cell being read: its column comes into view
        // and its row becomes the top row
        const int row = model_.rowOf(address);
        GridECURom->scrollTo(model_.index(row, RomGridModel::columnOf(address)), QAbstractItemView::EnsureVisible);
        // Setting the vertical bar to the row works because the grid scrolls by whole items (set
        // in buildUi), so a bar value of n puts row n at the top.
        GridECURom->verticalScrollBar()->setValue(row);
    });
    connect(reader_, &RomReader::shortReply, this, [this](int address) {
        // A short reply puts its address into the first range box, and the position label shows
        // the error text for that address.
        txtRom1->setText(RomAddressText(address));
        lblRomPos->setText(RomErrorText(address));
    });
    // A finished read and a stopped read both end in the idle buttons.
    connect(reader_, &RomReader::finished, this, &RomWindow::setIdleButtons);
    connect(reader_, &RomReader::stopped, this, &RomWindow::setIdleButtons);
    connect(reader_, &RomReader::failed, this, [this](const QString& description) {
        prompter_.message(this, {description, kDefaultTitle, Prompter::Icon::None});
    });

    // Opening: grid cleared with its headers; START only with a link.
    InitRomGrid();
    // START follows canStart; SAVE is enabled here although buildUi creates it disabled.
    cmdStartRom->setEnabled(canStart());
    cmdSave->setEnabled(true);
}

RomWindow::~RomWindow() {
    // destroyed by its owner while a read runs or is halted (the link went
    // down): the ECU is told to stop and the watchdog is switched off
    if (reader_->RomReading()) {
        // The reader's signals to this window are cut first, so that ending the read does not call
        // back into a window being destroyed.
        disconnect(reader_, nullptr, this, nullptr);
        reader_->abort();
    }
}

void RomWindow::buildUi() {
    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("frameTab4"));
    frame->setFixedSize(970, 670);
    // The client area taken whole: the caption strip (which follows the
    // caption, "ROM - <file>" after OPEN) over the centred frame.
    FillParentArea(this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    QLabel* caption = MakeCaptionBar(windowTitle(), this, this);
    connect(this, &QWidget::windowTitleChanged, caption, &QLabel::setText);
    outer->addWidget(caption);
    auto* area = new QWidget(this);
    outer->addWidget(area, 1);
    CentreFrame(area, frame)->setContentsMargins(0, 0, 0, 0);

    auto* v = new QVBoxLayout(frame);
    v->setContentsMargins(8, 4, 8, 8);
    lblLogo = MakeLogo(QStringLiteral("ECU ROM (8000 - FFFF)"), frame);
    v->addWidget(lblLogo);

    GridECURom = MakeByteGrid(&model_, frame);
    GridECURom->horizontalHeader()->setMinimumSectionSize(10);
    // Per-item scrolling lets the cellRead handler treat the bar's value as the top row.
    GridECURom->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    GridECURom->setFont(PointFont(FontRole::Serif, 10, false));
    v->addWidget(GridECURom, 1);

    auto button = [frame](const char* name, const QString& text, bool enabled) {
        QPushButton* b = MakeToolButton(name, text, frame);
        b->setEnabled(enabled);
        return b;
    };
    cmdStartRom = button("cmdStartRom", QStringLiteral("STA&RT"), false);
    cmdStopRom = button("cmdStopRom", QStringLiteral("S&TOP"), false);
    cmdCompare = button("cmdCompare", QStringLiteral("COM&PARE"), true);
    cmdClearRom = button("cmdClearRom", QStringLiteral("&CLEAR"), true);
    cmdSave = button("cmdSave", QStringLiteral("&SAVE"), false);
    cmdOpen = button("cmdOpen", QStringLiteral("&OPEN"), true);

    auto* label1 = new QLabel(QStringLiteral("ROM DELAY:"), frame);
    label1->setObjectName(QStringLiteral("Label1"));
    label1->setFont(PointFont(FontRole::Serif, 10, false));
    Text1 = new QLineEdit(QStringLiteral("25"), frame);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setAlignment(Qt::AlignCenter);
    Text1->setMaxLength(3);
    Text1->setFixedWidth(50);
    // Up to three digits; START counts an empty box as a delay of 0.
    Text1->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,3}")), Text1));

    auto* row1 = new QHBoxLayout;
    row1->addWidget(cmdStartRom);
    row1->addWidget(cmdStopRom);
    row1->addSpacing(8);
    row1->addWidget(label1);
    row1->addWidget(Text1);
    row1->addSpacing(8);
    row1->addWidget(cmdCompare);
    row1->addWidget(cmdClearRom);
    row1->addWidget(cmdSave);
    row1->addWidget(cmdOpen);
    v->addLayout(row1);

    auto hexBox = [frame](const char* name, const QString& text) {
        auto* e = new QLineEdit(text, frame);
        e->setObjectName(QLatin1String(name));
        e->setAlignment(Qt::AlignCenter);
        e->setMaxLength(4);
        e->setFont(PointFont(FontRole::Serif, 12, true));
        e->setFixedWidth(70);
        // only hex digits, typed or pasted
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9A-Fa-f]{0,4}")), e));
        // Each change is upper-cased with the caret kept in place, and the end of editing
        // upper-cases the text again.
        QObject::connect(e, &QLineEdit::textChanged, e, [e] { UpperKeepingCaret(e); });
        QObject::connect(e, &QLineEdit::editingFinished, e, [e] { e->setText(e->text().toUpper()); });
        return e;
    };
    txtRom1 = hexBox("txtRom1", QStringLiteral("8000"));
    txtRom2 = hexBox("txtRom2", QStringLiteral("FFFF"));
    // Focus entering any of the three boxes selects its text, through eventFilter.
    for (QLineEdit* e : {txtRom1, txtRom2, Text1}) e->installEventFilter(this);
    auto* dash = new QLabel(QStringLiteral("-"), frame);
    dash->setObjectName(QStringLiteral("Label9"));
    dash->setFont(PointFont(FontRole::Monospace, 12, false));

    MakeProgressStrip(frame, &lblProgressLabel, &ProgressBar1);
    lblProgressLabel->setText(QStringLiteral("-"));
    chkBlankField = new QCheckBox(QStringLiteral("SAVE EMPTY FIELD AS 0 (BIN ONLY)"), frame);
    chkBlankField->setObjectName(QStringLiteral("chkBlankField"));
    chkBlankField->setFont(PointFont(FontRole::Serif, 10, false));

    auto* rangeCol = new QVBoxLayout;
    auto* range = new QHBoxLayout;
    range->addWidget(txtRom1);
    range->addWidget(dash);
    range->addWidget(txtRom2);
    rangeCol->addLayout(range);
    lblRomPos = new QLabel(QStringLiteral("-"), frame);
    lblRomPos->setObjectName(QStringLiteral("lblRomPos"));
    lblRomPos->setFont(PointFont(FontRole::Monospace, 11, false));
    lblRomPos->setAlignment(Qt::AlignCenter);
    lblRomPos->setMinimumWidth(200);
    rangeCol->addWidget(lblRomPos);

    auto* progressCol = new QVBoxLayout;
    progressCol->addWidget(lblProgressLabel);
    progressCol->addWidget(ProgressBar1);

    auto* row2 = new QHBoxLayout;
    row2->addLayout(rangeCol);
    row2->addSpacing(16);
    row2->addLayout(progressCol, 1);
    row2->addSpacing(16);
    row2->addWidget(chkBlankField);
    v->addLayout(row2);
    // The progress strip stays hidden until showProgress shows it.
    ProgressBar1->hide();
    lblProgressLabel->hide();

    connect(cmdStartRom, &QPushButton::clicked, this, &RomWindow::cmdStartRom_Click);
    connect(cmdStopRom, &QPushButton::clicked, this, &RomWindow::cmdStopRom_Click);
    connect(cmdClearRom, &QPushButton::clicked, this, &RomWindow::cmdClearRom_Click);
    connect(cmdOpen, &QPushButton::clicked, this, &RomWindow::cmdOpen_Click);
    connect(cmdSave, &QPushButton::clicked, this, &RomWindow::cmdSave_Click);
    connect(cmdCompare, &QPushButton::clicked, this, &RomWindow::cmdCompare_Click);

    auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    esc->setContext(Qt::WidgetWithChildrenShortcut);
    // Esc asks the window to close, which closeEvent refuses while a read runs or is halted.
    connect(esc, &QShortcut::activated, this, &QWidget::close);
}

bool RomWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn) {
        // The select-all is queued, so the mouse press that gave focus and placed the caret does
        // not undo it.
        if (auto* e = qobject_cast<QLineEdit*>(watched)) QTimer::singleShot(0, e, [e] { e->selectAll(); });
    }
    return QWidget::eventFilter(watched, event);
}

void RomWindow::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // Only the first show turns the main menus off; later shows of the same window leave them as
    // they are.
    if (shownOnce_) return;
    shownOnce_ = true;
    emit mainMenusOff();
}

void RomWindow::closeEvent(QCloseEvent* e) {
    if (reader_->RomReading()) {  // a read running or halted
        e->ignore();
        return;
    }
    emit mainMenusOn();
    // With the link up, the ROM port is closed if open and the module menu is asked back; with the
    // link down, only the menus are restored.
    if (state_.LinkUp) {
        if (session_ && session_->NissanMscommROM.PortOpen()) session_->NissanMscommROM.close();
        emit showModuleMenu();
    }
    e->accept();
}

bool RomWindow::canStart() const {
    // Without a link START is never enabled.
    if (!state_.LinkUp) return false;
    // opened without a connection: START refuses with its message
    if (!hadSession_) return true;
    // the session's ROM port, open or openable: not gone with its adaptor
    return session_ && !session_->NissanMscommROM.Broken();
}

bool RomWindow::stopForQuit(bool now) {
    // Returns true when no read is left; false means the read has not ended yet, as after a stop
    // that waits for the exchange under way.
    if (!reader_->RomReading()) return true;
    if (now) reader_->abort();
    else reader_->stop();  // after the exchange under way, then 30
    return !reader_->RomReading();
}

void RomWindow::setIdleButtons() {
    cmdStartRom->setEnabled(canStart());
    cmdStopRom->setEnabled(false);
    for (QWidget* w : {static_cast<QWidget*>(cmdClearRom), static_cast<QWidget*>(cmdOpen),
                       static_cast<QWidget*>(cmdSave), static_cast<QWidget*>(cmdCompare),
                       static_cast<QWidget*>(GridECURom)})
        w->setEnabled(true);
}

void RomWindow::setReadingButtons() {
    // The grid is disabled together with the buttons while the reader fills its cells.
    for (QWidget* w : {static_cast<QWidget*>(cmdClearRom), static_cast<QWidget*>(cmdOpen),
                       static_cast<QWidget*>(cmdSave), static_cast<QWidget*>(cmdCompare),
                       static_cast<QWidget*>(GridECURom)})
        w->setEnabled(false);
    cmdStartRom->setEnabled(false);
    cmdStopRom->setEnabled(true);
}

void RomWindow::showMessage(const QString& text, int icon) {
    prompter_.message(this, {text, kDefaultTitle, Prompter::Icon(icon)});
}

void RomWindow::showProgress(const QString& text, int maximum) {
    ShowProgressStrip(lblProgressLabel, ProgressBar1, text, maximum);
}

void RomWindow::hideProgress() { HideProgressStrip(lblProgressLabel, ProgressBar1); }

void RomWindow::InitRomGrid() {
    setWindowTitle(QStringLiteral("ROM"));
    showProgress(QStringLiteral("CLEARING GRID..."), 256);
    model_.clear();
    // The position label is emptied, then shows "-" again as it does at opening.
    lblRomPos->clear();
    ProgressBar1->setValue(256);
    hideProgress();
    lblRomPos->setText(QStringLiteral("-"));
}

void RomWindow::cmdClearRom_Click() { InitRomGrid(); }

void RomWindow::cmdStopRom_Click() { reader_->stop(); }

void RomWindow::cmdStartRom_Click() {
    if (reader_->RomReading()) return;
    // The receive framing state shared in state_.Rx is reset, so a read starts with no
    // half-collected frame.
    state_.Rx.SawFrameStart = false;
    state_.Rx.InFrame = false;
    state_.Rx.FrameBytesCollected = 0;
    setWindowTitle(QStringLiteral("ROM"));
    // Input left on the port is dropped before any check, so even a refused START empties it.
    port_->emptyInput();
    const QString first = txtRom1->text().toUpper();
    const QString last = txtRom2->text().toUpper();
    // Example: "80" in the first box is refused here; each box needs all four digits.
    if (first.size() < 4 || last.size() < 4) {
        showMessage(QStringLiteral("Must Have 4 Numbers In Hex Format"), int(Prompter::Icon::Exclamation));
        return;
    }
    const int romDelay = Text1->text().isEmpty() ? 0 : Text1->text().toInt();
    // the boxes hold hex digits only: the number checked is the number read
    const int start = HexValue(first);
    const int end = HexValue(last);
    // Example: 7FFF to 9000 is refused here as out of range, and 9000 to 8000 by the next check.
    if (start < kRomFirstAddress || start > kRomLastAddress || end < kRomFirstAddress || end > kRomLastAddress) {
        showMessage(QStringLiteral("Must Be In Range Of 8000 - FFFF Hex Only"), int(Prompter::Icon::Exclamation));
        return;
    }
    if (end < start) {
        showMessage(QStringLiteral("Beginning Range Must Start Smaller Then End Range"),
                    int(Prompter::Icon::Exclamation));
        return;
    }
    // A read needs the ROM port open: opened from View > Rom Log... the
    // port was never opened, so START opens it as the ECU ROM button does.
    if (!port_->isOpen()) {
        // Without a session the NoRomPort stays closed, so START ends in the message below with
        // its "No connection is up." text.
        if (session_) session_->OpenRomPort();
        if (!port_->isOpen()) {
            showMessage(QStringLiteral("Unable To Open The ROM Port.\n") + port_->errorString(),
                        int(Prompter::Icon::Critical));
            return;
        }
    }
    // The buttons switch before the read begins, so a second START cannot arrive; the reader's
    // finished or stopped signal switches them back.
    setReadingButtons();
    reader_->start(start, end, romDelay);
}

void RomWindow::cmdCompare_Click() {
    // A handler set in openCompare takes over the click entirely: no signal is sent and no dialog
    // is built.
    if (openCompare) {
        openCompare(this);
        return;
    }
    emit compareRequested();
    // On the heap, run under the deletion hold: this window may be closed
    // while the dialog's loop runs, and the dialog closes with it.
    QPointer<FileCompareDialog> dialog = new FileCompareDialog(state_, prompter_, this);
    ExecForWindow(dialog, this, QDialog::Rejected);
    // A dialog that still exists after its loop is deleted later rather than at once.
    if (dialog) dialog->deleteLater();
}

void RomWindow::cmdOpen_Click() {
    const QString path = prompter_.openFileName(this, QString::fromLatin1(kRomDialogTitle),
                                                state_.dataPath(QStringLiteral("Rom Data")), DialogFilter(kRomFilter));
    if (path.isEmpty()) return;
    // RomOpen decides the cells, the title, the message and its icon; the window only applies that
    // outcome.
    const RomFileOutcome o = RomOpen(path);
    if (o.gridChanged) {
        InitRomGrid();
        showProgress(QStringLiteral("READING..."), 128);
        setWindowTitle(windowTitle() + QStringLiteral(" - ") + o.fileTitle);
        model_.setCells(o.cells);
        // Rows are counted rounding up, so a partial last row still counts as one step of the bar.
        ProgressBar1->setValue(int((o.cells.size() + kRomColumns - 1) / kRomColumns));
        hideProgress();
    }
    // The message is shown whether or not the grid changed.
    if (!o.message.isEmpty()) {
        // Only Information and Exclamation carry over; any other outcome icon becomes None.
        const Prompter::Icon icon = o.icon == RomFileOutcome::Icon::Information   ? Prompter::Icon::Information
                                    : o.icon == RomFileOutcome::Icon::Exclamation ? Prompter::Icon::Exclamation
                                                                                  : Prompter::Icon::None;
        showMessage(o.message, int(icon));
    }
}

void RomWindow::cmdSave_Click() {
    QString filter;
    const QString chosen = prompter_.saveFileNameWithFilter(this, QString::fromLatin1(kRomDialogTitle),
                                                            state_.dataPath(QStringLiteral("Rom Data")),
                                                            DialogFilter(kRomFilter), &filter);
    if (chosen.isEmpty()) return;
    // The path written can differ from the name chosen, depending on the filter picked in the
    // dialog.
    const QString path = RomSavePath(chosen, filter);
    // a name that is no file is refused before any question about it
    QString why;
    if (!CheckUserFile(path, FileRule::FileOrNew, &why)) {
        showMessage(why, int(Prompter::Icon::None));
        return;
    }
    // the dialog asked about the name typed; ask again for the name written
    if (path != chosen && QFileInfo::exists(path) &&
        !ConfirmReplace(prompter_, this, path, QString::fromLatin1(kRomDialogTitle)))
        return;
    showProgress(QStringLiteral("SAVING..."), 128);
    // The checkbox is handed to RomSave, which decides from it how blank cells are written.
    const RomFileOutcome o = RomSave(path, model_.cells(), chkBlankField->isChecked());
    ProgressBar1->setValue(128);
    hideProgress();
    if (!o.message.isEmpty()) {
        // Exclamation carries over; any other outcome icon shows as no icon.
        showMessage(o.message, int(o.icon == RomFileOutcome::Icon::Exclamation ? Prompter::Icon::Exclamation
                                                                                : Prompter::Icon::None));
    }
}

}  // namespace tw
