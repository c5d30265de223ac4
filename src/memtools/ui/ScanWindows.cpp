/*
 * Builds three modal scan dialogs (memory scan, ECU finder, register finder) on a shared
 * ScanToolDialog base, which sets the link's port number from the connection settings and owns the
 * delay boxes, START, CANCEL and a status bar. Each derived constructor creates its boxes and
 * StatusBar1, calls layOut, and only then calls setRunner, because setRunner writes to StatusBar1
 * and loads the delays from settings. Each start() checks the hex inputs, reads the delays,
 * disables START and hands a parameter struct to its runner, whose idle signal turns START back
 * on. Closing is refused while the runner is busy and not waiting on the user; a close that goes
 * through closes the link and saves the delays.
 */
#include "memtools/ui/ScanWindows.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/ui/ScreenPlacement.h"
#include "common/AppState.h"
#include "common/BitOperations.h"
#include "common/ui/Prompter.h"
#include "common/ui/WindowOwner.h"
#include "common/UserFiles.h"
#include "memtools/ui/ToolBoxes.h"
#include "shell/StartupSettings.h"

namespace tw {

namespace {
// HexToByte's error flag is dropped here, so callers that care reject empty boxes themselves
// before converting.
quint8 HexByte(const QString& text) {
    bool err = false;
    return HexToByte(text, err);
}
QLabel* Lbl(const QString& t, QWidget* p) { return new QLabel(t, p); }
// A byte the user cannot change: disabled, centred and 44 px wide, used for the ECU finder's fixed
// FF bytes.
QLineEdit* FixedBox(const QString& t, QWidget* p) {
    auto* e = new QLineEdit(t, p);
    e->setEnabled(false);
    e->setAlignment(Qt::AlignCenter);
    e->setFixedWidth(44);
    return e;
}
// The object name is set from `name` so the box is reachable by its control name; `maxLength` caps
// the hex digits and `padOnLeave` is passed to HexBox unchanged.
HexBox* NamedHex(const char* name, const QString& text, int maxLength, bool padOnLeave, QWidget* parent) {
    auto* box = new HexBox(text, maxLength, padOnLeave, parent);
    box->setObjectName(QLatin1String(name));
    return box;
}
// "INITIALIZE STRING:": the three wake-up bytes with their delays.
QGroupBox* InitStringFrame(HexBox* b1, HexBox* b2, HexBox* b3, QWidget* parent) {
    auto* init = new QGroupBox(QStringLiteral("INITIALIZE STRING:"), parent);
    auto* ih = new QHBoxLayout(init);
    ih->addWidget(b1);
    ih->addWidget(Lbl(QStringLiteral("D1"), init));
    ih->addWidget(b2);
    ih->addWidget(Lbl(QStringLiteral("D2"), init));
    ih->addWidget(b3);
    ih->addWidget(Lbl(QStringLiteral("D3"), init));
    return init;
}
// A finder's activity log (Text4) and found list (Text1).
template <class Finder>
void ShowFinderActivity(Finder& finder, QPlainTextEdit* log, QPlainTextEdit* found) {
    QObject::connect(&finder, &ToolRunner::logLine, log, &QPlainTextEdit::appendPlainText);
    QObject::connect(&finder, &Finder::foundLine, found, &QPlainTextEdit::appendPlainText);
    // A failure replaces the log, in upper case; the adaptor going away is
    // told as written, so its device path stays true.
    QObject::connect(&finder, &ToolRunner::failed, log, [log, &finder](const QString& d, bool) {
        // The text goes to the log as given when the adaptor is gone; otherwise it is upper-cased.
        log->setPlainText(finder.adaptorLost() ? d : d.toUpper());
    });
}
}  // namespace

// ---- common ------------------------------------------------------------------------

ScanToolDialog::ScanToolDialog(AppState& state, Prompter& prompter, const char* name, const QString& caption,
                               const QString& section, QVector<int> defaults, QWidget* parent)
    : QDialog(parent),
      state_(state),
      prompter_(prompter),
      link_([&state](int port) { return state.devicePathForPort(port); }),
      port_(link_),
      section_(section),
      defaults_(std::move(defaults)) {
    setObjectName(QString::fromLatin1(name));
    setWindowTitle(caption);
    // A fixed-size dialog with only a title and a close button, so it has no minimise or maximise.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    FixInPlace(this);
    FrameFit::centre(this);  // centred on the screen, its frame included
    setModal(true);
    // Load: the port number from the connection screen's choice; not opened here
    if (link_.PortOpen()) link_.close();
    // A non-numeric port text gives toInt() a result of 0.
    link_.setCommPort(state.Settings.ComPortText.toInt());
    // One DelayBox per default value, named txtDelay1, txtDelay2 and so on; the length of
    // `defaults` sets the count: five for the memory scan and register finder, three for the ECU
    // finder.
    for (int k = 0; k < defaults_.size(); ++k) {
        auto* d = new DelayBox(this);
        d->setObjectName(QStringLiteral("txtDelay%1").arg(k + 1));
        delays << d;
    }
    cmdStart = new QPushButton(QStringLiteral("&START"), this);
    cmdStart->setObjectName(QStringLiteral("cmdStart"));
    cmdCancel = new QPushButton(QStringLiteral("&CANCEL"), this);
    // With auto-default off, pressing Enter in a box presses neither START nor CANCEL.
    cmdStart->setAutoDefault(false);
    cmdCancel->setAutoDefault(false);
}

// The link is closed again on destruction in case the dialog never went through done().
ScanToolDialog::~ScanToolDialog() { link_.close(); }

// CANCEL is wired straight to the runner's cancel; START is turned back on only by the runner's
// idle signal, since each start() disables it. Panel 3 shows the COM port, so StatusBar1 must
// already exist.
void ScanToolDialog::setRunner(ToolRunner* r) {
    runner_ = r;
    connect(cmdCancel, &QPushButton::clicked, r, &ToolRunner::cancel);
    connect(r, &ToolRunner::panel, this, [this](int i, const QString& t) { StatusBar1->setPanel(i, t); });
    connect(r, &ToolRunner::idle, this, [this] { cmdStart->setEnabled(true); });
    StatusBar1->setPanel(3, QStringLiteral("COM PORT:  ") + state_.Settings.ComPortText);
    loadDelays();
}

// Rows are labelled D1:…Dn:, one for each box in `delays`; the "mS" column appears only when `mS`
// is true, which holds for both finders but not the memory scan.
QWidget* ScanToolDialog::delayFrame(const QString& title, bool mS) {
    auto* box = new QGroupBox(title, this);
    auto* g = new QGridLayout(box);
    for (int k = 0; k < delays.size(); ++k) {
        g->addWidget(Lbl(QStringLiteral("D%1:").arg(k + 1), box), k, 0);
        g->addWidget(delays[k], k, 1);
        if (mS) g->addWidget(Lbl(QStringLiteral("mS"), box), k, 2);
    }
    return box;
}

void ScanToolDialog::loadDelays() {
    // Each key is D1, D2, … in this dialog's section; a missing key falls back to defaults_[k],
    // e.g. 30 for the memory scan's D4.
    for (int k = 0; k < delays.size(); ++k)
        delays[k]->setText(state_.settings().ReadSetting(section_, QStringLiteral("D%1").arg(k + 1), defaults_[k]));
}

void ScanToolDialog::saveDelays() {
    // in one save; a failed one is passed over (tried again later)
    QList<SettingsStore::Write> writes;
    for (int k = 0; k < delays.size(); ++k)
        writes.append({section_, QStringLiteral("D%1").arg(k + 1), QString::number(delay(k))});
    state_.settings().WriteSettings(writes);
}

// Each start() reads its delays through here when it builds its parameters.
int ScanToolDialog::delay(int k) const { return DelayValue(delays[k]->text()); }

void ScanToolDialog::done(int r) {
    // Waiting on the user is the one busy state in which the dialog may still close.
    if (runner_ && runner_->busy() && !runner_->waitingOnUser()) return;  // refused without a message while a scan runs
    // The link is closed and the delays saved on every accepted close, whatever the result code.
    link_.close();
    saveDelays();
    QDialog::done(r);
}

void ScanToolDialog::closeEvent(QCloseEvent* e) {
    // The same rule as done(): ignoring the event keeps the dialog open while a scan runs.
    if (runner_ && runner_->busy() && !runner_->waitingOnUser()) {
        e->ignore();
        return;
    }
    QDialog::closeEvent(e);
}

// Always returns false, so a check can end with `return error(...)`; focus moves to `focus` only
// after the message is dismissed.
bool ScanToolDialog::error(const QString& text, const QString& title, QWidget* focus) {
    prompter_.message(this, Prompter::Message{text, title, Prompter::Icon::Exclamation});
    if (focus) focus->setFocus();
    return false;
}

bool ScanToolDialog::invalidByte(QWidget* focus) {
    return error(QStringLiteral("Invalid Byte Input.  Please Retype Correct Byte Value"), QStringLiteral("ERROR"), focus);
}

// The left column stacks the given frames, the DELAYS frame, START and CANCEL over a stretch; each
// entry in `boxes` goes to the right with its stretch factor; `below` sits under both and the
// status bar goes last. The delay boxes and StatusBar1 must exist before this is called.
void ScanToolDialog::layOut(std::initializer_list<QWidget*> frames, bool mS,
                            std::initializer_list<std::pair<QWidget*, int>> boxes, QWidget* below) {
    auto* left = new QVBoxLayout;
    for (QWidget* f : frames) left->addWidget(f);
    left->addWidget(delayFrame(QStringLiteral("DELAYS:"), mS));
    left->addWidget(cmdStart);
    left->addWidget(cmdCancel);
    left->addStretch(1);
    auto* top = new QHBoxLayout;
    top->addLayout(left);
    for (const auto& [box, stretch] : boxes) top->addWidget(box, stretch);
    auto* v = new QVBoxLayout(this);
    v->addLayout(top, 1);
    if (below) v->addWidget(below);
    v->addWidget(StatusBar1);
}

// ---- memory scan --------------------------------------------------------------------

MemoryScanWindow::MemoryScanWindow(AppState& state, Prompter& prompter, QWidget* parent)
    : ScanToolDialog(state, prompter, "frmMemoryScan", QStringLiteral("SCAN MEMORY"),
                     QStringLiteral("MEMScan Delay Settings"), {100, 100, 100, 30, 30}, parent),
      scanner_(port_, this) {
    // The three wake-up bytes default to FF FF EF and take two hex digits each, without padding on
    // leave.
    txtstart1 = NamedHex("txtstart1", QStringLiteral("FF"), 2, false, this);
    txtstart2 = NamedHex("txtstart2", QStringLiteral("FF"), 2, false, this);
    txtstart3 = NamedHex("txtstart3", QStringLiteral("EF"), 2, false, this);
    // The address range takes four hex digits per end, 0000–FFFF by default.
    txtRom1 = NamedHex("txtRom1", QStringLiteral("0000"), 4, false, this);
    txtRom2 = NamedHex("txtRom2", QStringLiteral("FFFF"), 4, false, this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    Text1 = MakeActivityBox(QStringLiteral("Text1"), this);
    Text1->setMinimumSize(460, 380);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    // Four panels: setRunner writes the COM port to panel 3 and this window keeps the running
    // total in panel 4.
    StatusBar1 = new PanelBar(4, this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));

    QGroupBox* init = InitStringFrame(txtstart1, txtstart2, txtstart3, this);
    auto* range = new QGroupBox(QStringLiteral("SCAN MEMORY:"), this);
    auto* rh = new QHBoxLayout(range);
    rh->addWidget(Lbl(QStringLiteral("D4"), range));
    rh->addWidget(txtRom1);
    rh->addWidget(Lbl(QStringLiteral("-"), range));
    rh->addWidget(txtRom2);
    rh->addWidget(Lbl(QStringLiteral("HEX"), range));

    layOut({init, range}, false, {{Text1, 1}}, ProgressBar1);

    setRunner(&scanner_);
    StatusBar1->setPanel(4, QStringLiteral("TOTAL: 0"));
    connect(cmdStart, &QPushButton::clicked, this, &MemoryScanWindow::start);
    // Activity text is appended raw without a line break; line breaks arrive separately through
    // activityNewLine.
    connect(&scanner_, &MemoryScanner::activityText, this, [this](const QString& t) { AppendRaw(Text1, t); });
    connect(&scanner_, &MemoryScanner::activityNewLine, this, [this] { AppendRaw(Text1, QStringLiteral("\n")); });
    connect(&scanner_, &MemoryScanner::activityCleared, Text1, &QPlainTextEdit::clear);
    // A new range also resets the bar to 0, so a second scan starts from an empty bar.
    connect(&scanner_, &MemoryScanner::progressRange, this, [this](int m) {
        ProgressBar1->setRange(0, m);
        ProgressBar1->setValue(0);
    });
    connect(&scanner_, &MemoryScanner::progressValue, ProgressBar1, &QProgressBar::setValue);
    connect(&scanner_, &ToolRunner::failed, this, [this](const QString& d, bool inScan) {
        // A failure inside the scan is shown as a message under the program title; any other
        // failure replaces the activity text, in upper case.
        if (inScan)
            prompter_.message(this, Prompter::Message{d, QString::fromLatin1(kAppTitle), Prompter::Icon::None});
        else
            Text1->setPlainText(d.toUpper());
    });
}

void MemoryScanWindow::start() {
    // A second START while a scan runs does nothing.
    if (scanner_.busy()) return;
    MemScanParams p;
    for (int k = 0; k < 5; ++k) p.d[k] = delay(k);
    Text1->clear();
    for (HexBox* b : {txtstart1, txtstart2, txtstart3})
        if (b->text().isEmpty()) { invalidByte(b); return; }
    // Both ends need all four digits: "FF" is refused even though it is valid hex, while "00FF"
    // passes.
    if (txtRom1->text().size() < 4 || txtRom2->text().size() < 4) {
        error(QStringLiteral("Must Have 4 Numbers In Hex Format"), QString::fromLatin1(kAppTitle), nullptr);
        return;
    }
    // Four hex digits give at most FFFF, which is 65535.
    p.first = txtRom1->text().toInt(nullptr, 16);
    p.last = txtRom2->text().toInt(nullptr, 16);
    // Equal ends are accepted, scanning a single address; only an end below the start is refused.
    if (p.last < p.first) {
        error(QStringLiteral("Beginning Range Must Start Smaller Then End Range"), QString::fromLatin1(kAppTitle),
              nullptr);
        return;
    }
    p.i1 = HexByte(txtstart1->text());
    p.i2 = HexByte(txtstart2->text());
    p.i3 = HexByte(txtstart3->text());

    // START stays disabled until the scanner goes idle, including when the file callback below
    // cancels.
    cmdStart->setEnabled(false);
    // The output file is asked for once the ECU has answered its wake-up.
    scanner_.start(p, [this](QString* failure) -> std::optional<MemScanOutput> {
        const QString cancelled = QStringLiteral("Cancel was selected.");
        const QString chosen = prompter_.saveFileName(
            this, QStringLiteral("MEMORY SCAN DATA"), state_.dataPath(QStringLiteral("Memory Data")),
            QStringLiteral("Tarn Well Memory (*.twm);;Text File (*.txt);;All files (*.*)"));
        if (chosen.isEmpty()) {
            *failure = cancelled;
            return std::nullopt;
        }
        // SettleMemScanOutput decides the file kind from the chosen name; only an unknown kind
        // needs the extra question.
        const MemScanOutput out = SettleMemScanOutput(chosen);
        if (out.kind == FileKind::Unknown) {
            // hours of scanning whose records go nowhere: asked first
            const auto answer = prompter_.message(
                this,
                Prompter::Message{QStringLiteral("The file name has no .twm or .txt extension, so the scan would "
                                                 "save nothing.\r\nScan without saving?"),
                                  QStringLiteral("MEMORY SCAN DATA"), Prompter::Icon::Question},
                QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
            if (answer != QMessageBox::Yes) {
                *failure = cancelled;
                return std::nullopt;
            }
            // The user has agreed to scan without saving, so the output goes back with its Unknown
            // kind.
            return out;
        }
        // A name that is no regular file (a pipe, a device, a folder) is
        // refused with the readers' words before anything opens it, and left
        // as it is.
        if (!CheckUserFile(out.path, FileRule::FileOrNew, failure)) return std::nullopt;
        return out;
    });
}

// ---- ECU finder ---------------------------------------------------------------------

EcuFinderWindow::EcuFinderWindow(AppState& state, Prompter& prompter, QWidget* parent)
    : ScanToolDialog(state, prompter, "frmECUFinder2", QStringLiteral("ECU FINDER"),
                     QStringLiteral("ECU Delay Settings"), {100, 100, 100}, parent),
      finder_(port_, this) {
    // The first two bytes of both ends are fixed at FF and shown disabled; only the third byte,
    // from 00 to FF, is set by the user.
    txtstart1 = FixedBox(QStringLiteral("FF"), this);
    txtstart2 = FixedBox(QStringLiteral("FF"), this);
    txtend1 = FixedBox(QStringLiteral("FF"), this);
    txtend2 = FixedBox(QStringLiteral("FF"), this);
    txtstart3 = NamedHex("txtstart3", QStringLiteral("00"), 2, true, this);
    txtend3 = NamedHex("txtend3", QStringLiteral("FF"), 2, true, this);
    chkTxTwice = new QCheckBox(QStringLiteral("Tx STRINGS TWICE"), this);
    chkTxTwice->setObjectName(QStringLiteral("chkTxTwice"));
    cmdCancel->setObjectName(QStringLiteral("Command1"));
    Text4 = MakeActivityBox(QStringLiteral("Text4"), this);
    Text1 = MakeActivityBox(QStringLiteral("Text1"), this);
    Text4->setMinimumSize(300, 360);
    Text1->setMinimumSize(200, 360);
    // Three panels; setRunner puts the COM port text in panel 3.
    StatusBar1 = new PanelBar(3, this);

    auto* opt = new QGroupBox(QStringLiteral("SCAN OPTION:"), this);
    auto* g = new QGridLayout(opt);
    g->addWidget(Lbl(QStringLiteral("Scan Start:"), opt), 0, 0);
    g->addWidget(txtstart1, 0, 1);
    g->addWidget(Lbl(QStringLiteral("D1"), opt), 0, 2);
    g->addWidget(txtstart2, 0, 3);
    g->addWidget(Lbl(QStringLiteral("D2"), opt), 0, 4);
    g->addWidget(txtstart3, 0, 5);
    g->addWidget(Lbl(QStringLiteral("D3"), opt), 0, 6);
    g->addWidget(Lbl(QStringLiteral("Scan End:"), opt), 1, 0);
    g->addWidget(txtend1, 1, 1);
    g->addWidget(Lbl(QStringLiteral("D1"), opt), 1, 2);
    g->addWidget(txtend2, 1, 3);
    g->addWidget(Lbl(QStringLiteral("D2"), opt), 1, 4);
    g->addWidget(txtend3, 1, 5);
    g->addWidget(Lbl(QStringLiteral("D3"), opt), 1, 6);
    g->addWidget(chkTxTwice, 2, 0, 1, 7);

    // The finder's log (Text4) gets three parts of the width and the found list (Text1) two.
    layOut({opt}, true, {{Text4, 3}, {Text1, 2}}, nullptr);

    setRunner(&finder_);
    connect(chkTxTwice, &QCheckBox::clicked, this, [this](bool on) { finder_.setTwice(on); });
    // clicked() fires only on user clicks, so setChecked() here sends nothing, and the finder is
    // set to match by the next line.
    chkTxTwice->setChecked(true);
    finder_.setTwice(true);
    connect(cmdStart, &QPushButton::clicked, this, &EcuFinderWindow::start);
    ShowFinderActivity(finder_, Text4, Text1);
}

void EcuFinderWindow::start() {
    if (finder_.busy()) return;
    EcuFinderParams p;
    Text1->clear();
    Text4->clear();
    // Only three delays here, matching the three defaults this window was built with.
    for (int k = 0; k < 3; ++k) p.d[k] = delay(k);
    for (HexBox* b : {txtstart3, txtend3})
        if (b->text().isEmpty()) { invalidByte(b); return; }
    p.start = HexByte(txtstart3->text());
    p.end = HexByte(txtend3->text());
    // Equal bytes are accepted, making a single probe; for example a start of 10 with an end of 0F
    // is refused.
    if (p.end < p.start) {
        error(QStringLiteral("Scan From Must Be Smaller Byte Then Scan To"), QStringLiteral("ERROR"), nullptr);
        return;
    }
    cmdStart->setEnabled(false);
    finder_.start(p);
}

// ---- register finder ----------------------------------------------------------------

RegisterFinderWindow::RegisterFinderWindow(AppState& state, Prompter& prompter, QWidget* parent)
    : ScanToolDialog(state, prompter, "frmRegFinder2", QStringLiteral("REGISTER FINDER"),
                     QStringLiteral("REG Delay Settings"), {100, 100, 100, 25, 25}, parent),
      finder_(port_, this) {
    txtstart1 = NamedHex("txtstart1", QStringLiteral("FF"), 2, true, this);
    txtstart2 = NamedHex("txtstart2", QStringLiteral("FF"), 2, true, this);
    txtstart3 = NamedHex("txtstart3", QStringLiteral("EF"), 2, true, this);
    // The register range defaults to the full 00–FF, two digits each, padded on leave.
    txtScanStart = NamedHex("txtScanStart", QStringLiteral("00"), 2, true, this);
    txtScanEnd = NamedHex("txtScanEnd", QStringLiteral("FF"), 2, true, this);
    cmbCommand = new QComboBox(this);
    cmbCommand->setObjectName(QStringLiteral("cmbCommand"));
    MakeHexCombo(cmbCommand, true);
    // The command list offers 5A and 0A, with 5A preselected; the combo also takes typed text,
    // which start() checks.
    cmbCommand->addItem(QStringLiteral("5A"));
    cmbCommand->addItem(QStringLiteral("0A"));
    cmbCommand->setCurrentText(QStringLiteral("5A"));
    cmbCommand->setFixedWidth(60);
    cmdCancel->setObjectName(QStringLiteral("Command1"));
    Text4 = MakeActivityBox(QStringLiteral("Text4"), this);
    Text1 = MakeActivityBox(QStringLiteral("Text1"), this);
    Text4->setMinimumSize(300, 380);
    Text1->setMinimumSize(180, 380);
    // Four panels; panel 3 holds the COM port written by setRunner.
    StatusBar1 = new PanelBar(4, this);

    QGroupBox* init = InitStringFrame(txtstart1, txtstart2, txtstart3, this);
    auto* cmd = new QGroupBox(QStringLiteral("COMMAND / SCAN REGISTER:"), this);
    auto* ch = new QHBoxLayout(cmd);
    ch->addWidget(cmbCommand);
    ch->addWidget(Lbl(QStringLiteral("D4"), cmd));
    ch->addWidget(txtScanStart);
    ch->addWidget(Lbl(QStringLiteral("-"), cmd));
    ch->addWidget(txtScanEnd);
    ch->addWidget(Lbl(QStringLiteral("D5"), cmd));

    layOut({init, cmd}, true, {{Text4, 3}, {Text1, 2}}, nullptr);

    setRunner(&finder_);
    connect(cmdStart, &QPushButton::clicked, this, &RegisterFinderWindow::start);
    ShowFinderActivity(finder_, Text4, Text1);
}

void RegisterFinderWindow::start() {
    if (finder_.busy()) return;
    RegFinderParams p;
    for (int k = 0; k < 5; ++k) p.d[k] = delay(k);
    Text1->clear();
    Text4->clear();
    const QString command = cmbCommand->currentText();
    // The command must be one or two characters: "5A" passes, while "" or "05A" is refused with
    // focus on the combo.
    if (command.isEmpty() || command.size() >= 3) { invalidByte(cmbCommand); return; }
    HexBox* init[3] = {txtstart1, txtstart2, txtstart3};
    for (HexBox* b : init)
        if (b->text().isEmpty()) { invalidByte(b); return; }
    // The range is compared as bytes; an end below the start is refused with focus on the start
    // box, and equal ends are accepted.
    if (HexByte(txtScanEnd->text()) < HexByte(txtScanStart->text())) {
        error(QStringLiteral("Scan Start Value Must Be Smaller Then Scan End Value"), QStringLiteral("ERROR"), txtScanStart);
        return;
    }
    // Each wake-up byte is passed both as its value and as the text the user typed.
    for (int k = 0; k < 3; ++k) {
        p.i[k] = HexByte(init[k]->text());
        p.iText[k] = init[k]->text();
    }
    p.first = HexByte(txtScanStart->text());
    p.last = HexByte(txtScanEnd->text());
    p.commandText = command;
    p.command = HexByte(command);
    // The confirmation defaults to No, so any answer other than Yes returns with START still
    // enabled and nothing sent.
    if (p.command == 0x0A) {
        // 0A is the active-test command: every probe drives an actuator
        const auto answer = prompter_.message(
            this,
            Prompter::Message{
                QStringLiteral("Command 0A is the ACTIVE TEST command.\r\n"
                               "Every register probed sends an actuator command to the running ECU "
                               "(injectors, ignition timing, idle air valve, fans, relays, solenoids).\r\n"
                               "Only go on with the vehicle secured and the engine in a safe state.\r\n\r\n"
                               "Send active-test commands to the ECU?"),
                QStringLiteral("ACTIVE TEST WARNING"), Prompter::Icon::Exclamation},
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        if (answer != QMessageBox::Yes) return;
    }
    cmdStart->setEnabled(false);
    finder_.start(p);
}

}  // namespace tw
