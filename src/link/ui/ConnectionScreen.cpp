/*
 * Runs the main-menu screen where the user picks an ECU kind, a COM port and the delays, then runs
 * interface detection, the register scan and the connect step. The screen owns a SerialLink
 * (port_) and a ConnectionScan (scan_) that works on that port and reports through the
 * ConnectionActivity (activity_). Activity text and panel changes come back through signals to
 * showActivity and showPanel, which repaint at once because detection and scanning block the event
 * loop. load() must run before use: it opens the log, puts the stored port in range, opens it
 * through ChoosePort and fills the delay boxes. AutoScan starts initializeTimer_ so that a failed
 * initialisation gives the screen back. closeEvent refuses while ConnectBusy is set and otherwise
 * saves the delays and frees the port.
 */
#include "link/ui/ConnectionScreen.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QShortcut>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>

#include "common/ui/Fonts.h"
#include "common/AppState.h"
#include "common/ui/CaptionBar.h"
#include "common/ui/InputHold.h"
#include "common/ui/KeyConventions.h"
#include "common/ui/ScreenHost.h"
#include "common/ui/WindowRegistry.h"
#include "shell/ConnectionLog.h"
#include "shell/ConnectionLog.h"
#include "common/ui/Prompter.h"

namespace tw {

namespace {

// kDelayKeys and kDelayDefaults are parallel arrays indexed 0..5: D1..D5 go to delayBoxes_[0..4]
// and index 5 goes to the byte delay box, in load, closeEvent and buildUi alike.
const QString kSettings = QStringLiteral("Settings");
const QString kDelaySection = QStringLiteral("Delay Settings");
const char* const kDelayKeys[6] = {"D1", "D2", "D3", "D4", "D5", "BYTE DELAY"};
const char* const kDelayDefaults[6] = {"100", "100", "100", "25", "25", "20"};

// One selectable ECU option. The order of kKinds must match the option pointers in selectedModule
// and selectModule, and the kindButtons[0..5] assignment in buildUi, because all of them index by
// the same i.
struct KindOption {
    EcuKind module;
    const char* objectName;
    const char* caption;
};
const KindOption kKinds[] = {
    {EcuKind::Engine, "optEngine", "&ENGINE"},
    {EcuKind::Trans, "optTransmission", "A/T"},
    {EcuKind::AC, "optAC", "A/&C"},
    {EcuKind::Hicas, "optHICAS", "S-&HICAS"},
    {EcuKind::Engine2, "optEngineExtended", "ENGINE (PART &2)"},
    {EcuKind::Airbag, "optAirbag", "AI&RBAG"},
};

// Shown in a message box each time the airbag option is clicked (ChooseModule). No scan kind is
// set for it.
QString AirbagNotice() {
    return QStringLiteral(
        "Currently The Software Can Only Clear Code And View Stored DTC In Hex Format.\n"
        "Please Send The DTC Hex Format Data To My Email And Let Me Know If The Airbag Light Is On Or Not.  "
        "Also Let Me Know If Clear Code Command Worked Ok.  Thank You");
}

// Right-aligned dark blue caption used for the delay rows of the COM PORT / DELAYS box.
QLabel* BlueLabel(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, QColor(0, 0, 0xC0));
    l->setPalette(p);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

}  // namespace

// The resolver captures the app state by reference, so each open of port_ asks the state for the
// device path of the port number in effect at that moment.
ConnectionScreen::ConnectionScreen(ScreenHost& window)
    : QFrame(window.clientArea()),
      window_(window),
      state_(window.state()),
      port_([&s = window.state()](int n) { return s.devicePathForPort(n); }),
      scan_(window.state(), port_, activity_, window.connectionLog()) {
    // The title is set before buildUi because the caption bar is built from windowTitle().
    setObjectName(QStringLiteral("frmStartUp"));
    setWindowTitle(QStringLiteral("MAIN MENU"));
    // An accepted close deletes the screen later. closeEvent frees the port and removes the screen
    // from the window registry first.
    setAttribute(Qt::WA_DeleteOnClose);
    buildUi();
    connect(&activity_, &ConnectionActivity::textChanged, this, &ConnectionScreen::showActivity);
    connect(&activity_, &ConnectionActivity::panelChanged, this, &ConnectionScreen::showPanel);
}

ConnectionScreen::~ConnectionScreen() { port_.close(); }

void ConnectionScreen::buildUi() {
    // Fixed size, so the grid and group boxes below never reflow.
    setFixedSize(576, 621);  // 8640 x 9315 twips
    setAutoFillBackground(true);
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(2);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(2, 2, 2, 2);
    outer->setSpacing(0);
    outer->addWidget(MakeCaptionBar(windowTitle(), this, this));
    auto* root = new QVBoxLayout;
    root->setContentsMargins(6, 6, 6, 0);
    root->setSpacing(6);
    outer->addLayout(root, 1);

    // STEP 1: the ECU kinds
    frame1_ = new QGroupBox(QStringLiteral("STEP 1:  (SELECT ECU TO CONNECT)"), this);
    frame1_->setObjectName(QStringLiteral("Frame1"));
    auto* kinds = new QGridLayout(frame1_);
    kinds->setHorizontalSpacing(24);
    kinds->setVerticalSpacing(2);
    auto* kindGroup = new QButtonGroup(this);
    QRadioButton* kindButtons[6] = {};
    for (int i = 0; i < 6; ++i) {
        auto* b = new QRadioButton(QString::fromLatin1(kKinds[i].caption), frame1_);
        b->setObjectName(QString::fromLatin1(kKinds[i].objectName));
        kindGroup->addButton(b);
        kindButtons[i] = b;
        const EcuKind module = kKinds[i].module;
        // Each button captures its module by value. Only a user click emits clicked, so code that
        // checks a button with setChecked, as selectModule does, must call ChooseModule itself.
        connect(b, &QRadioButton::clicked, this, [this, module] { ChooseModule(module); });
    }
    optEngine_ = kindButtons[0];
    optTransmission_ = kindButtons[1];
    optAC_ = kindButtons[2];
    optHICAS_ = kindButtons[3];
    optEngineExtended_ = kindButtons[4];
    optAirbag_ = kindButtons[5];
    // Disabled and not in kKinds, so selectedModule never returns a module for it.
    optABS_ = new QRadioButton(QStringLiteral("A&BS (Future Reserved)"), frame1_);
    optABS_->setObjectName(QStringLiteral("optABS"));
    optABS_->setEnabled(false);
    kindGroup->addButton(optABS_);
    kinds->addWidget(optEngine_, 0, 0);
    kinds->addWidget(optTransmission_, 1, 0);
    kinds->addWidget(optAC_, 2, 0);
    kinds->addWidget(optHICAS_, 3, 0);
    kinds->addWidget(optEngineExtended_, 0, 1);
    kinds->addWidget(optAirbag_, 1, 1);
    kinds->addWidget(optABS_, 2, 1);
    root->addWidget(frame1_);

    // STEP 2 and STEP 3
    auto* steps = new QHBoxLayout;
    auto* frame2 = new QGroupBox(QStringLiteral("STEP 2:"), this);
    frame2->setObjectName(QStringLiteral("Frame2"));
    auto* f2 = new QVBoxLayout(frame2);
    cmdScan_ = new QPushButton(QStringLiteral("&AUTO SCAN"), frame2);
    cmdScan_->setObjectName(QStringLiteral("cmdScan"));
    // Checkable, so it stays pressed while a scan runs. releaseScan unchecks and enables it, and
    // ChooseModule first enables it once a module has been chosen.
    cmdScan_->setCheckable(true);
    cmdScan_->setEnabled(false);
    cmdScan_->setAutoDefault(false);
    cmdScan_->setMinimumHeight(56);
    connect(cmdScan_, &QPushButton::clicked, this, [this] { AutoScan(); });
    f2->addWidget(cmdScan_);
    steps->addWidget(frame2, 1);

    auto* frame3 = new QGroupBox(QStringLiteral("STEP 3:"), this);
    frame3->setObjectName(QStringLiteral("Frame3"));
    auto* f3 = new QVBoxLayout(frame3);
    cmdConnect_ = new QPushButton(QStringLiteral("C&ONNECT"), frame3);
    cmdConnect_->setObjectName(QStringLiteral("cmdConnect"));
    cmdConnect_->setEnabled(false);
    // As the default button it takes Enter. The shortcuts at the end of buildUi keep that working
    // from every control.
    cmdConnect_->setDefault(true);
    cmdConnect_->setMinimumHeight(32);
    connect(cmdConnect_, &QPushButton::clicked, this, [this] { Connect(); });
    chkAutoConnect_ = new QCheckBox(QStringLiteral("AUTO CONNECT AFTER SCAN"), frame3);
    chkAutoConnect_->setObjectName(QStringLiteral("chkAutoConnect"));
    // saved on the user's change only (not as the load shows the stored one)
    connect(chkAutoConnect_, &QCheckBox::clicked, this, [this](bool on) {
        state_.settings().WriteSetting(kSettings, QStringLiteral("AUTO CONNECT"),
                                       on ? QStringLiteral("1") : QStringLiteral("0"));
    });
    f3->addWidget(cmdConnect_);
    f3->addWidget(chkAutoConnect_);
    steps->addWidget(frame3, 1);
    root->addLayout(steps);

    // OPTION and COM PORT / DELAYS
    auto* third = new QHBoxLayout;
    frameOption_ = new QGroupBox(QStringLiteral("OPTION:"), this);
    frameOption_->setObjectName(QStringLiteral("frmOption"));
    auto* fo = new QVBoxLayout(frameOption_);
    cmdEcuFinder_ = new QPushButton(QStringLiteral("ECU &FINDER"), frameOption_);
    cmdEcuFinder_->setObjectName(QStringLiteral("Command2"));
    cmdAdvance_ = new QPushButton(QStringLiteral("A&DVANCE"), frameOption_);
    cmdAdvance_->setObjectName(QStringLiteral("Command1"));
    // Both tool buttons start disabled. updateToolButtons enables each one only when the window
    // registry has its window kind.
    for (QPushButton* b : {cmdEcuFinder_, cmdAdvance_}) {
        b->setAutoDefault(false);
        b->setMinimumHeight(40);
        b->setEnabled(false);
        fo->addWidget(b);
    }
    fo->addStretch(1);
    connect(cmdEcuFinder_, &QPushButton::clicked, this, &ConnectionScreen::openEcuFinder);
    connect(cmdAdvance_, &QPushButton::clicked, this, &ConnectionScreen::openInitEditor);
    third->addWidget(frameOption_, 2);

    frameCom_ = new QGroupBox(QStringLiteral("COM PORT / DELAYS:"), this);
    frameCom_->setObjectName(QStringLiteral("frmCom"));
    auto* fc = new QGridLayout(frameCom_);
    fc->setVerticalSpacing(3);
    fc->setHorizontalSpacing(6);
    auto* portGroup = new QButtonGroup(this);
    // Port options 1..6, in grid rows 0..5. A click goes to ChoosePort with the one-based number.
    for (int i = 0; i < 6; ++i) {
        auto* b = new QRadioButton(QString::number(i + 1), frameCom_);
        b->setObjectName(QStringLiteral("Option%1").arg(i + 1));
        portGroup->addButton(b);
        portOptions_[size_t(i)] = b;
        connect(b, &QRadioButton::clicked, this, [this, i] { ChoosePort(i + 1); });
        fc->addWidget(b, i, 0);
    }
    // Allows zero to three digits, so an empty box is accepted. Every read of a box goes through
    // DelayBoxValue.
    auto* digits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,3}")), this);
    auto makeBox = [&](const QString& name, const QString& text) {
        auto* e = new QLineEdit(text, frameCom_);
        e->setObjectName(name);
        e->setMaxLength(3);
        e->setAlignment(Qt::AlignCenter);
        e->setValidator(digits);
        e->setFixedWidth(48);
        // The screen filters the box's events so that focus-in selects the whole text
        // (eventFilter).
        e->installEventFilter(this);
        return e;
    };
    for (int i = 0; i < 5; ++i) {
        fc->addWidget(BlueLabel(QStringLiteral("D%1:").arg(i + 1), frameCom_), i, 1);
        // Starts from the defaults. load replaces these with the stored values.
        delayBoxes_[size_t(i)] = makeBox(QStringLiteral("txtDelay%1").arg(i + 1), QString::fromLatin1(kDelayDefaults[i]));
        fc->addWidget(delayBoxes_[size_t(i)], i, 2);
        fc->addWidget(new QLabel(QStringLiteral("mS"), frameCom_), i, 3);
    }
    fc->addWidget(BlueLabel(QStringLiteral("BYTE DELAY:"), frameCom_), 5, 1);
    byteDelayBox_ = makeBox(QStringLiteral("txtByteDelay"), QStringLiteral("20"));
    fc->addWidget(byteDelayBox_, 5, 2);
    fc->addWidget(new QLabel(QStringLiteral("mS"), frameCom_), 5, 3);
    // textChanged also fires on setText, so ByteDelay follows load and AutoScan's proposed values
    // as well as typing.
    connect(byteDelayBox_, &QLineEdit::textChanged, this,
            [this](const QString& t) { state_.ByteDelay = DelayBoxValue(t); });
    cmdAutoDetect_ = new QPushButton(QStringLiteral("AUTO DETECT"), frameCom_);
    cmdAutoDetect_->setObjectName(QStringLiteral("cmdAutoDetect"));
    cmdAutoDetect_->setAutoDefault(false);
    connect(cmdAutoDetect_, &QPushButton::clicked, this, [this] { AutoDetect(); });
    fc->addWidget(cmdAutoDetect_, 6, 0, 1, 4);
    fc->setColumnStretch(0, 1);
    third->addWidget(frameCom_, 3);
    root->addLayout(third);

    // activity box
    text1_ = new QPlainTextEdit(this);
    text1_->setObjectName(QStringLiteral("Text1"));
    text1_->setReadOnly(true);
    text1_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    text1_->setLineWrapMode(QPlainTextEdit::NoWrap);
    text1_->setFont(PointFont(FontRole::Monospace, 9, false));
    QPalette tp = text1_->palette();
    tp.setColor(QPalette::Base, Qt::black);
    tp.setColor(QPalette::Text, QColor(0, 0xFF, 0));
    text1_->setPalette(tp);
    root->addWidget(text1_, 1);

    // status bar with two panels
    auto* status = new QWidget(this);
    status->setObjectName(QStringLiteral("StatusBar1"));
    auto* sl = new QHBoxLayout(status);
    sl->setContentsMargins(0, 2, 0, 2);
    sl->setSpacing(2);
    // Two status panels. showPanel(n) indexes n - 1, so it accepts only panels 1 and 2.
    for (int i = 0; i < 2; ++i) {
        auto* l = new QLabel(status);
        l->setObjectName(QStringLiteral("Panel%1").arg(i + 1));
        l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        l->setContentsMargins(4, 0, 4, 0);
        l->setMinimumHeight(20);
        statusPanels_[size_t(i)] = l;
        sl->addWidget(l, 1);
    }
    root->addWidget(status);

    initializeTimer_ = new QTimer(this);
    initializeTimer_->setObjectName(QStringLiteral("InializeTimer"));
    // Started by AutoScan before the blocking initialisation. An Ok outcome stops it. Otherwise
    // its first timeout, at least a second after the start, reports the failure and stops it, so
    // it acts as a one-shot.
    initializeTimer_->setInterval(1000);
    initializeTimer_->setTimerType(Qt::PreciseTimer);  // never before its second is up
    connect(initializeTimer_, &QTimer::timeout, this, &ConnectionScreen::onInitializeTimer);

    // Esc closes the screen from every control. Enter is the default
    // CONNECT's wherever the keyboard is on the screen, on AUTO SCAN or
    // another button too: it presses CONNECT while CONNECT is enabled and
    // does nothing while it is not (an Enter typed during a scan starts no
    // second scan). A held key presses once.
    auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    // Goes through closeEvent, which refuses to close while ConnectBusy is set.
    connect(esc, &QShortcut::activated, this, [this] { close(); });
    KeepEnterForScreen(this);
    for (auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* enter = new QShortcut(QKeySequence(key), this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
        enter->setAutoRepeat(false);
        connect(enter, &QShortcut::activated, this, [this] {
            if (TakesInput(cmdConnect_)) cmdConnect_->click();
        });
    }
}

// Only the delay line edits install this filter. The select-all is queued with a zero timer, so it
// runs after the focus event has been handled in full.
bool ConnectionScreen::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn) {
        if (auto* box = qobject_cast<QLineEdit*>(watched)) {
            // the whole text is selected when a delay box gets the focus
            QTimer::singleShot(0, box, [box] { box->selectAll(); });
        }
    }
    // Every event is passed on; the filter never consumes one.
    return QFrame::eventFilter(watched, event);
}

// --- load and close ---

void ConnectionScreen::load() {
    // The log is closed before it is opened again, so a repeated load does not leave two files
    // open. A header is written only when the open succeeds.
    ConnectionLog& log = window_.connectionLog();
    if (state_.Settings.ConnectionLogOn) {
        log.close();
        if (log.open(ConnectionLogPath(state_.dataPath(QStringLiteral("TWsystem"))))) log.WriteHeader();
    }
    activity_.clear();
    bool ok = false;
    // The stored port text is reset to "1" unless it reads as a number from 1 to 6. For example
    // "9" becomes "1", which keeps the index chosen - 1 below within 0..5.
    const int n = state_.Settings.ComPortText.trimmed().toInt(&ok);
    if (!ok || n < 1 || n > 6) state_.Settings.ComPortText = QStringLiteral("1");
    // Polled input, with Input returning every waiting byte, until a request arms the receive
    // event.
    port_.setRThreshold(0);
    port_.setInputLen(0);
    window_.MainMenusOff();
    window_.setToolsMenuEnabled(true);
    updateToolButtons();
    const int chosen = state_.Settings.ComPortText.toInt();
    // setChecked emits no clicked signal, so ChoosePort is called explicitly to open the port and
    // update the status bar.
    portOptions_[size_t(chosen - 1)]->setChecked(true);
    ChoosePort(chosen);
    // The stored AUTO CONNECT flag, read with 0 as its default; any non-zero number counts as on.
    chkAutoConnect_->setChecked(
        state_.settings().ReadSetting(kSettings, QStringLiteral("AUTO CONNECT"), 0).trimmed().toInt() != 0);
    for (int i = 0; i < 6; ++i) {
        const QString text = state_.settings().ReadSetting(kDelaySection, QString::fromLatin1(kDelayKeys[i]),
                                                           QString::fromLatin1(kDelayDefaults[i]));
        (i < 5 ? delayBoxes_[size_t(i)] : byteDelayBox_)->setText(text);
    }
    state_.ByteDelay = DelayBoxValue(byteDelayBox_->text());
    // Drops any bytes left over, then pauses 30 ms while the port keeps receiving.
    port_.EmptyInput();
    port_.Pause(30);
    // endOfScan enables CONNECT only when this count is at least 1, so a fresh load needs a new
    // scan.
    scan_.ValidRegisterCount = 0;
}

void ConnectionScreen::closeEvent(QCloseEvent* event) {
    // During detection or a scan the close is ignored, whether it comes from Esc or the caption
    // bar.
    if (state_.ConnectBusy) {
        event->ignore();
        return;
    }
    // the six delays in one save; a failed one is passed over (the store
    // tries again with its next save and at the program's end)
    QList<SettingsStore::Write> delays;
    // Each value is stored as DelayBoxValue's number rather than the raw text, so an edited box is
    // saved in the same form the code reads.
    for (int i = 0; i < 6; ++i) {
        const QLineEdit* box = i < 5 ? delayBoxes_[size_t(i)] : byteDelayBox_;
        delays.append({kDelaySection, QString::fromLatin1(kDelayKeys[i]), QString::number(DelayBoxValue(box->text()))});
    }
    state_.settings().WriteSettings(delays);
    // Stops a pending failure report so it cannot run on a closing screen.
    initializeTimer_->stop();
    window_.MainMenusOn();
    window_.setToolsMenuEnabled(false);
    event->accept();
    // Gone for the program from here, though deleted a moment later: a
    // screen asked for meanwhile (MAIN MENU of a module menu that a key
    // right after CONNECT pressed) is a new one, and the port is free for it.
    port_.close();
    window_.windows().forget(this);
}

// --- small parts ---

void ConnectionScreen::closePort() { port_.close(); }

// Does nothing while the port is open. Otherwise it opens on the stored port number; a failure is
// left in the port's errorString.
void ConnectionScreen::reopenPort() {
    if (port_.PortOpen()) return;
    port_.setCommPort(state_.Settings.ComPortText.toInt());
    port_.open();
}

void ConnectionScreen::setConnectEnabled(bool on) { cmdConnect_->setEnabled(on); }

void ConnectionScreen::updateToolButtons() {
    cmdEcuFinder_->setEnabled(window_.windows().has(WindowKind::EcuFinder));
    cmdAdvance_->setEnabled(window_.windows().has(WindowKind::InitEditor));
}

// Returns the first checked option of the six in kKinds order. When only ABS or nothing is checked
// it returns nullopt, which AutoScan treats as nothing to scan.
std::optional<EcuKind> ConnectionScreen::selectedModule() const {
    const QRadioButton* options[6] = {optEngine_, optTransmission_, optAC_, optHICAS_, optEngineExtended_, optAirbag_};
    for (int i = 0; i < 6; ++i)
        if (options[i]->isChecked()) return kKinds[i].module;
    return std::nullopt;
}

// Only D1..D5; the byte delay is read from its own box where it is needed.
ConnectionDelays ConnectionScreen::readDelays() const {
    ConnectionDelays d;
    d.d1 = DelayBoxValue(delayBoxes_[0]->text());
    d.d2 = DelayBoxValue(delayBoxes_[1]->text());
    d.d3 = DelayBoxValue(delayBoxes_[2]->text());
    d.d4 = DelayBoxValue(delayBoxes_[3]->text());
    d.d5 = DelayBoxValue(delayBoxes_[4]->text());
    return d;
}

// Locks the module, option and port/delay boxes during busy work. The STEP 2 and STEP 3 buttons
// are handled on their own.
void ConnectionScreen::setFramesEnabled(bool on) {
    frame1_->setEnabled(on);
    frameOption_->setEnabled(on);
    frameCom_->setEnabled(on);
}

// Leaves the scan button unpressed and usable again after a scan ends or is given up.
void ConnectionScreen::releaseScan() {
    cmdScan_->setChecked(false);
    cmdScan_->setEnabled(true);
}

// CRLF becomes LF before the comparison, so shownActivity_ always holds the normalised text. When
// the new text extends what is shown, only the tail is inserted. For example, shown "A\n" and new
// "A\r\nB" become "A\nB", and only "B" is appended. Any other change replaces the whole text.
void ConnectionScreen::showActivity() {
    const QString& text = activity_.text();
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // An empty shownActivity_ would make startsWith always true, so the first text is set in full.
    if (shown.startsWith(shownActivity_) && !shownActivity_.isEmpty()) {
        QTextCursor c(text1_->document());
        c.movePosition(QTextCursor::End);
        c.insertText(shown.mid(shownActivity_.size()));
    } else {
        text1_->setPlainText(shown);
    }
    shownActivity_ = shown;
    // Keeps the newest line in view.
    text1_->verticalScrollBar()->setValue(text1_->verticalScrollBar()->maximum());
    // detection and scan block the event loop: paint the box now
    if (text1_->isVisible()) text1_->viewport()->repaint();
}

// Copies panel n's text from the activity and repaints it at once for the same blocking-loop
// reason.
void ConnectionScreen::showPanel(int n) {
    QLabel* l = statusPanels_[size_t(n - 1)];
    l->setText(activity_.panel(n));
    if (l->isVisible()) l->repaint();
}

// Checks only the first five options, so the airbag option is never chosen for the user. A nullopt
// or a module not among them changes nothing, and ChooseModule is called explicitly because
// setChecked emits no clicked.
void ConnectionScreen::selectModule(std::optional<EcuKind> module) {
    const QRadioButton* options[6] = {optEngine_, optTransmission_, optAC_, optHICAS_, optEngineExtended_, optAirbag_};
    for (int i = 0; i < 5; ++i) {  // the airbag option is never chosen for the user
        if (module == kKinds[i].module) {
            auto* b = const_cast<QRadioButton*>(options[i]);
            b->setChecked(true);
            ChooseModule(*module);
            b->setFocus();
            return;
        }
    }
}

// --- the controls' actions ---

void ConnectionScreen::ChooseModule(EcuKind module) {
    // The airbag option only shows the notice. A module without a scan kind also leaves scanEnd_
    // as it was.
    if (module == EcuKind::Airbag) {
        window_.prompter().message(this, {AirbagNotice(), QStringLiteral("ATTENTION USER"), Prompter::Icon::Exclamation});
    } else if (const auto kind = ScanKindFor(module)) {
        scanEnd_ = kind->scanEnd;
    }
    // Any module choice clears the activity and disables CONNECT until a scan for it succeeds.
    activity_.clear();
    cmdConnect_->setEnabled(false);
    cmdScan_->setEnabled(true);
}

void ConnectionScreen::ChoosePort(int n) {
    // Numbers outside 1..6 are ignored.
    if (n < 1 || n > 6) return;
    cmdConnect_->setEnabled(false);
    activity_.clear();
    state_.Settings.ComPortText = QString::number(n);
    portOptions_[size_t(n - 1)]->setChecked(true);
    // the status bar shows the port in use (a stored port out of range
    // gives way to port 1 here)
    window_.setPanelText(3, QStringLiteral("COM PORT:  ") + state_.Settings.ComPortText);
    QString error;
    // A failed open marks the port to be opened again at the next AutoScan. The platform's error
    // is shown in upper case.
    reopenBeforeScan_ = !scan_.OpenOnPort(n, &error);
    if (reopenBeforeScan_) activity_.setText(error.toUpper());
}

void ConnectionScreen::AutoDetect() {
    const auto answer = window_.prompter().message(
        this,
        {QStringLiteral("This will attempt to detect your interface and com port.\n\n"
                        "Make sure the interface is plugged in to PC and Consult Port with ignition switch on!"),
         QStringLiteral("Auto Detection"), Prompter::Icon::Information},
        QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok);
    if (answer != QMessageBox::Ok) return;

    // ConnectBusy blocks a close and a second scan while detection runs with polled input.
    state_.ConnectBusy = true;
    scan_.SetPolledInput();
    cmdConnect_->setEnabled(false);
    setFramesEnabled(false);
    activity_.clear();

    int found = 0;
    // Probes ports 1 to 6 in order and stops at the first that answers. The hex trace is emptied
    // before each probe.
    for (int n = 1; n <= 6 && found == 0; ++n) {
        state_.Rx.RxByteHex.clear();
        if (scan_.ProbeComPort(n, readDelays())) found = n;
    }

    // On success ChoosePort opens the found port and updates the display, and the number is stored
    // as the ComPort setting.
    if (found != 0) {
        window_.prompter().message(
            this,
            {QStringLiteral("Interface Adaptor Detected!\nCom Port: %1").arg(found), QStringLiteral("Inteface Found"),
             Prompter::Icon::Information});
        state_.ConnectBusy = false;
        activity_.setPanel(1, QStringLiteral("INTERFACE DETECTED!"));
        activity_.setPanel(2, QString());
        setFramesEnabled(true);
        scan_.LogEntry(QStringLiteral("==========AUTO DETECTION SUCCESS============"));
        scan_.LogEntry(activity_.text() + QStringLiteral("\r\n"));
        ChoosePort(found);
        state_.settings().WriteSetting(kSettings, QStringLiteral("ComPort"), QString::number(found));
        return;
    }

    state_.ConnectBusy = false;
    activity_.setPanel(1, QStringLiteral("UNABLE TO DETECT INTERFACE!"));
    activity_.setPanel(2, QString());
    setFramesEnabled(true);
    scan_.LogEntry(QStringLiteral("==========AUTO DETECTION FAILED============"));
    scan_.LogEntry(activity_.text() + QStringLiteral("\r\n"));
    window_.prompter().message(this, {QStringLiteral("Unable to detect the Interface Adaptor!"),
                                      QStringLiteral("Detection Failed"), Prompter::Icon::Exclamation});
    // On failure the port goes back to the stored port number.
    port_.close();
    port_.setCommPort(state_.Settings.ComPortText.toInt());
    port_.open();  // a failure here is left for the next port choice
}

void ConnectionScreen::AutoScan() {
    if (state_.ConnectBusy) {
        // still giving the last attempt back: the button stays pressed
        cmdScan_->setChecked(true);
        return;
    }
    // With no module chosen, or none that has a scan kind, the button is released and nothing
    // starts.
    const auto kind = ScanKindFor(selectedModule());
    if (!kind) {
        cmdScan_->setChecked(false);
        return;
    }
    cmdScan_->setChecked(true);

    // A/T ECUs answer slowly: propose longer delays
    if (optTransmission_->isChecked() &&
        TransDelaysTooShort(readDelays(), DelayBoxValue(byteDelayBox_->text()))) {
        const auto answer = window_.prompter().message(
            this, {TransDelayProposalText(), QStringLiteral("ATTENTION"), Prompter::Icon::Information},
            QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
        if (answer == QMessageBox::Yes) {
            for (int i = 0; i < 3; ++i) delayBoxes_[size_t(i)]->setText(QStringLiteral("200"));
            for (int i = 3; i < 5; ++i) delayBoxes_[size_t(i)]->setText(QStringLiteral("50"));
            byteDelayBox_->setText(QStringLiteral("50"));
        }
    }

    // After a failed scan, or with the adaptor gone from under the port, the
    // port is opened again before the ECU is woken. A port that does not
    // open (missing, taken by another program, the adaptor gone) fails the
    // initialisation: its description shows until InializeTimer gives the
    // screen back.
    const bool reopen = reopenBeforeScan_ || port_.Broken();
    const ConnectionDelays delays = readDelays();
    // Started before anything blocking. If the open or the initialisation fails and returns early,
    // its timeout gives the screen back a second later.
    initializeTimer_->start();
    scan_.BeginAutoScan(delays, byteDelayBox_->text());
    cmdConnect_->setEnabled(false);
    setFramesEnabled(false);

    QString error;
    if (reopen) {
        if (!scan_.OpenOnPort(state_.Settings.ComPortText.toInt(), &error)) {
            reopenBeforeScan_ = true;
            activity_.setText(error.toUpper());
            return;
        }
        reopenBeforeScan_ = false;
        // After a reopen, input goes back to polled before the ECU is woken.
        scan_.SetPolledInput();
    }

    // Ok stops the timer and goes on to the register scan. Failed and PortFailure both force a
    // reopen next time; only PortFailure shows the port error.
    switch (scan_.InitialiseEcu(*kind, delays, &error)) {
        case ConnectionScan::Outcome::Ok:
            initializeTimer_->stop();
            break;
        case ConnectionScan::Outcome::Failed:
            reopenBeforeScan_ = true;
            return;  // InializeTimer reports it and gives the screen back
        case ConnectionScan::Outcome::PortFailure:
            reopenBeforeScan_ = true;
            activity_.setText(error.toUpper());
            return;
    }

    // Any outcome other than PortFailure continues to endOfScan.
    if (scan_.AutoScanRegisters(*kind, delays, &error) == ConnectionScan::Outcome::PortFailure) {
        // the port failed inside the register loop: no timer will give the
        // screen back, so end the scan here and keep the error in view
        reopenBeforeScan_ = true;
        activity_.setText(error.toUpper());
        scan_.EndOfScan();
        releaseScan();
        setFramesEnabled(true);
        return;
    }
    endOfScan();
}

// With at least one valid register, CONNECT is enabled and, when AUTO CONNECT is checked, pressed
// at once. Otherwise the user is told that no register was found.
void ConnectionScreen::endOfScan() {
    scan_.EndOfScan();
    releaseScan();
    setFramesEnabled(true);
    if (scan_.ValidRegisterCount >= 1) {
        cmdConnect_->setEnabled(true);
        if (chkAutoConnect_->isChecked()) Connect();
    } else {
        window_.prompter().message(this, {QStringLiteral("Unable To Scan Valid Register"), QStringLiteral("AUTO SCAN"),
                                          Prompter::Icon::Exclamation});
    }
}

// Gives the screen back after a failed initialisation: it clears busy, disables CONNECT, releases
// the scan button and logs the failure followed by a dash line.
void ConnectionScreen::onInitializeTimer() {
    activity_.clear();
    initializeTimer_->stop();
    state_.ConnectBusy = false;
    cmdConnect_->setEnabled(false);
    releaseScan();
    setFramesEnabled(true);
    activity_.append(QString::fromLatin1(activity::InitializeFailed));
    activity_.setPanel(1, QString());
    activity_.setPanel(2, QString());
    scan_.LogEntry(activity_.text() + QStringLiteral("\r\n"));
    scan_.LogEntry(ConnectionLog::DashLine());
}

// The port is stored as its number, so stored text such as "3" is written back as "3".
void ConnectionScreen::Connect() {
    // the port, and the delays of the screen's close, in one save
    SettingsStore::SaveTogether oneSave(state_.settings());
    state_.settings().WriteSetting(kSettings, QStringLiteral("ComPort"),
                                   QString::number(state_.Settings.ComPortText.toInt()));
    window_.enterConnectedState();
}

// Does nothing unless the registry has an ECU finder window; otherwise control is handed over to
// it.
void ConnectionScreen::openEcuFinder() {
    if (!window_.windows().has(WindowKind::EcuFinder)) return;
    window_.handOverToTool(WindowKind::EcuFinder);
}

void ConnectionScreen::openInitEditor() { window_.windows().open(WindowKind::InitEditor, this); }

}  // namespace tw
