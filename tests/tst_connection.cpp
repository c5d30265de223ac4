// The connection screen over the simulator on real ptys: port choice, load,
// delay boxes, AUTO DETECT, AUTO SCAN of every ECU kind with its transcript
// and failures, AUTO CONNECT and CONNECT, and the connection log.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSerialPort>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <algorithm>
#include <memory>
#include <thread>

#include "ConsultSim.h"
#include "EcuProtocol.h"
#include "TestSupport.h"
#include "link/ui/ConnectionScreen.h"
#include "link/ui/ModuleMenu.h"
#include "shell/ui/MainWindow.h"
#include "common/ui/Prompter.h"

using namespace tw;
using consultsim::ConsultSim;
using SimKind = consultsim::EcuKind;

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// Returns the integers from first to last inclusive, skipping any listed in `except`. For example,
// Range(0x00, 0x06) gives the seven values 0 to 6.
QList<int> Range(int first, int last, const QList<int>& except = {}) {
    QList<int> out;
    for (int r = first; r <= last; ++r)
        if (!except.contains(r)) out << r;
    return out;
}

// Registers the program asked for: the byte after each acknowledged 5A.
QList<int> ProbedRegisters(const QByteArray& sent) {
    QList<int> regs;
    // A run of 5A bytes with no register between them, as sent when acknowledgements fail, yields
    // no register. The final byte is never read as a command because it has no successor.
    for (int i = 0; i + 1 < sent.size(); ++i)
        if (quint8(sent[i]) == 0x5A && quint8(sent[i + 1]) != 0x5A) regs << quint8(sent[i + 1]);
    return regs;
}

// Returns, in ascending order, the indices below kRegisterCount whose RegisterValid flag is set,
// for comparison with expected register lists.
QList<int> ValidRegisters(const AppState& s) {
    QList<int> regs;
    for (int r = 0; r < kRegisterCount; ++r)
        if (s.Registers.RegisterValid[size_t(r)]) regs << r;
    return regs;
}

// No button of `window` is held down (a press still to act).
bool NoButtonDown(const QWidget& window) {
    // findChildren searches all descendants, so buttons on child windows of `window` are checked
    // as well.
    const QList<QAbstractButton*> buttons = window.findChildren<QAbstractButton*>();
    return std::none_of(buttons.begin(), buttons.end(), [](const QAbstractButton* b) { return b->isDown(); });
}

// The program and its main window over simulated adaptors. COM1 is the
// simulator, COM2..COM6 paths that do not exist unless a test maps them.
struct Rig {
    // The sandbox supplies the application state, its settings store and the temporary folder that
    // holds the port links and the log.
    twtest::Sandbox sb;
    RecordingPrompter prompter;
    // The simulated adaptor on COM1. It stays null when the rig is built with startSim false.
    std::unique_ptr<ConsultSim> sim;
    std::unique_ptr<ConsultSim> other;  // a second adaptor when a test needs one
    // The main window, created only by start().
    std::unique_ptr<MainWindow> win;
    int menusShown = 0;

    explicit Rig(bool startSim = true) {
        if (startSim) sim = startAdaptor(1);
        // Ports 2 to 6 point at files that do not exist in the sandbox, so opening them fails
        // unless a test maps a simulator there.
        for (int n = 2; n <= 6; ++n) mapPort(n, sb.dir.filePath(QStringLiteral("missing%1").arg(n)));
        put("Settings", "Display Warning", "False");
        // short delays keep the tests quick; D3 is all the time the ECU gets
        // to answer the wake-up, ample for a busy machine's simulator thread
        put("Delay Settings", "D1", "10");
        put("Delay Settings", "D2", "10");
        put("Delay Settings", "D3", "300");
        put("Delay Settings", "D4", "2");
        put("Delay Settings", "D5", "2");
        put("Delay Settings", "BYTE DELAY", "5");
    }
    ~Rig() { win.reset(); }

    // Starts a simulator and aborts the whole test run if it cannot start. It then switches the
    // simulator to fast mode, links the sandbox path comN to it and maps COMN to that link.
    std::unique_ptr<ConsultSim> startAdaptor(int port) {
        auto s = std::make_unique<ConsultSim>();
        QString error;
        if (!s->start(&error)) qFatal("simulator: %s", qPrintable(error));
        s->setFastMode(true);
        const QString link = sb.dir.filePath(QStringLiteral("com%1").arg(port));
        s->createLink(link);
        mapPort(port, link);
        return s;
    }
    void mapPort(int n, const QString& path) { put("Ports", QStringLiteral("COM%1").arg(n), path); }
    void put(const QString& section, const QString& key, const QString& value) {
        sb.state->settings().WriteSetting(section, key, value);
    }
    QString get(const QString& section, const QString& key) {
        return sb.state->settings().ReadSetting(section, key, QStringLiteral("<none>"));
    }
    AppState& state() { return *sb.state; }

    ConnectionScreen* start() {
        win = std::make_unique<MainWindow>(*sb.state, prompter);
        // The log's date comes from a fixed source, so the header text compared in
        // everyOpeningAppendsAHeader is predictable.
        win->connectionLog().setDateSource([] { return QDate(2024, 3, 7); });
        // The module menu is replaced by a plain widget that keeps the real object name and size
        // and only counts its openings.
        win->windows().add(WindowKind::ModuleMenu, [this](OpenContext&) -> QWidget* {
            ++menusShown;
            auto* w = new QWidget;
            w->setObjectName(QStringLiteral("frmMenu"));
            w->resize(496, 279);
            return w;
        });
        win->show();
        // start-up is given a fixed 1024x768 screen size.
        win->startUp([] { return std::optional<QSize>(QSize(1024, 768)); });
        // The load's stop byte on COM1 reaches the simulator's thread in its
        // own time: taken in before a test clears what was received.
        ConnectionScreen* s = win->connectionScreen();
        // This waits, at most kPatientMs, only when the screen opened COM1 and a simulator runs
        // there. Tests that start on another port skip it.
        if (sim && s && s->port().PortOpen() && s->port().CommPort() == 1)
            sim->waitForReceived(1, twtest::kPatientMs);
        return s;
    }
    // Returns null before start() and after the screen has closed. The tests wait on that to know
    // a close has finished.
    ConnectionScreen* screen() { return win ? win->connectionScreen() : nullptr; }
    // The ECU finder and ADVANCE's editor as stand-ins that note each
    // opening in `opened` (after start()).
    void noteToolOpenings(QList<WindowKind>& opened) {
        for (WindowKind tool : {WindowKind::EcuFinder, WindowKind::InitEditor})
            win->windows().add(tool, [&opened, tool](OpenContext&) -> QWidget* {
                opened << tool;
                return nullptr;
            });
    }
    template <typename T>
    T* find(const char* name) {
        // Searches only the connection screen's children and dereferences screen(), so it needs an
        // open screen.
        return screen()->findChild<T*>(QString::fromLatin1(name));
    }
    void choose(const char* option) { find<QRadioButton>(option)->click(); }
    void scan() { find<QPushButton>("cmdScan")->click(); }
    QString activity() { return screen()->activity().text(); }
    // Returns an empty array when the log file does not exist, which is the case when logging is
    // switched off.
    QByteArray logBytes() {
        QFile f(sb.state->dataFolder() + QStringLiteral("/TWsystem/log.dat"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // True only when all three frames are enabled. A running scan disables them, and its end
    // enables them again.
    bool framesEnabled() {
        return find<QGroupBox>("Frame1")->isEnabled() && find<QGroupBox>("frmOption")->isEnabled() &&
               find<QGroupBox>("frmCom")->isEnabled();
    }
    QStringList titles() const {
        QStringList t;
        for (const auto& m : prompter.messages) t << m.title;
        return t;
    }
};

// The screen as InializeTimer leaves it after a failed initialisation: the
// activity box says so, the buttons and frames are back, the status panels
// empty, and the log ends with its entry and rule.
void ExpectInitializeFailedEnd(Rig& rig) {
    QCOMPARE(rig.activity(), QStringLiteral("INITIALIZE FAILED!\r\n"));
    QVERIFY(!rig.find<QPushButton>("cmdScan")->isChecked());
    QVERIFY(rig.find<QPushButton>("cmdScan")->isEnabled());
    QVERIFY(!rig.find<QPushButton>("cmdConnect")->isEnabled());
    QVERIFY(rig.framesEnabled());
    QVERIFY(rig.find<QLabel>("Panel1")->text().isEmpty());
    QVERIFY(rig.find<QLabel>("Panel2")->text().isEmpty());
    // The log must end with the quoted failure text and its blank line, then a quoted rule of 28
    // dashes. Each line of the file is quoted and ends in CRLF.
    QVERIFY(rig.logBytes().endsWith("\"INITIALIZE FAILED!\r\n\r\n\"\r\n\"" + QByteArray(28, '-') + "\"\r\n"));
}

// CONNECT at the moment Enter comes.
enum class ConnectAt { Enabled, Disabled, TypedDuringScan, TypedDuringFailedScan };

}  // namespace

// The registration lets ConnectAt serve as a QTest data column.
Q_DECLARE_METATYPE(ConnectAt)

class TestConnection : public QObject {
    Q_OBJECT
private slots:
    // --- the screen's load and controls ---

    void loadOpensPortAndFillsBoxes() {
        Rig rig;
        ConnectionScreen* s = rig.start();
        QVERIFY(s);
        QCOMPARE(s->objectName(), QStringLiteral("frmStartUp"));
        // The load opens the stored port, COM1 here, and checks its option.
        QVERIFY(s->port().PortOpen());
        QCOMPARE(s->port().CommPort(), 1);
        QVERIFY(rig.find<QRadioButton>("Option1")->isChecked());
        QVERIFY(rig.sim->waitForReceived(1, twtest::kPatientMs));
        QCOMPARE(rig.sim->received(), QByteArray(1, char(0x30)));  // the port choice's stop byte
        // No ECU kind is chosen yet, so CONNECT, AUTO SCAN and the ABS option are disabled and
        // selectedModule is empty.
        QVERIFY(!rig.find<QPushButton>("cmdConnect")->isEnabled());
        QVERIFY(!rig.find<QPushButton>("cmdScan")->isEnabled());
        QVERIFY(!rig.find<QRadioButton>("optABS")->isEnabled());
        QVERIFY(!s->selectedModule());
        // The boxes show the values the Rig constructor stored (D1 is 10), and BYTE DELAY 5 is
        // mirrored in state.ByteDelay.
        QCOMPARE(rig.find<QLineEdit>("txtDelay1")->text(), QStringLiteral("10"));
        QCOMPARE(rig.state().ByteDelay, 5);
        // main menus off, Tools on while the screen is open
        for (const char* m : {"mnuFile", "mnuHelp", "mnuOption", "mnuVehicle", "mnuView"})
            QVERIFY2(!rig.win->action(QString::fromLatin1(m))->isEnabled(), m);
        QVERIFY(rig.win->action(QStringLiteral("mnuTools"))->isEnabled());
    }

    void defaultDelayBoxes() {
        Rig rig;
        for (const char* k : {"D1", "D2", "D3", "D4", "D5", "BYTE DELAY"}) {
            // The delay keys are removed through a separate QSettings on the same file, bypassing
            // the program's store.
            QSettings ini(rig.sb.settingsPath(), QSettings::IniFormat);
            ini.remove(QStringLiteral("Delay Settings/") + QString::fromLatin1(k));
        }
        // the store takes the file as another program left it at its next write
        rig.put("Settings", "Display Warning", "False");
        rig.start();
        QStringList texts;
        for (const char* b : {"txtDelay1", "txtDelay2", "txtDelay3", "txtDelay4", "txtDelay5", "txtByteDelay"})
            texts << rig.find<QLineEdit>(b)->text();
        // With the keys absent, the boxes show the defaults: 100, 100 and 100 for D1 to D3, 25 and
        // 25 for D4 and D5, and 20 for the byte delay.
        QCOMPARE(texts, QStringList({"100", "100", "100", "25", "25", "20"}));
        QCOMPARE(rig.state().ByteDelay, 20);
    }

    void storedPortOutOfRange_data() {
        QTest::addColumn<QString>("stored");
        // Each row is outside the ports 1 to 6 or not a plain number, so every row must fall back
        // to COM1.
        QTest::newRow("0") << "0";
        QTest::newRow("7") << "7";
        QTest::newRow("9") << "9";
        QTest::newRow("letters") << "COM3";
    }
    void storedPortOutOfRange() {
        QFETCH(QString, stored);
        Rig rig;
        rig.put("Settings", "ComPort", stored);
        ConnectionScreen* s = rig.start();
        // The fallback checks Option1, opens COM1 and sets ComPortText to "1".
        QVERIFY(rig.find<QRadioButton>("Option1")->isChecked());
        QCOMPARE(s->port().CommPort(), 1);
        QCOMPARE(rig.state().Settings.ComPortText, QStringLiteral("1"));
        // the status bar shows the port in use, not the one stored
        QCOMPARE(rig.win->panelText(3), QStringLiteral("COM PORT:  1"));
        QCOMPARE(rig.get("Settings", "ComPort"), stored);  // kept until CONNECT or AUTO DETECT
    }

    void portChoiceFailureShownInCapitals() {
        Rig rig;
        rig.start();
        rig.choose("Option2");
        QCOMPARE(rig.state().Settings.ComPortText, QStringLiteral("2"));
        QCOMPARE(rig.win->panelText(3), QStringLiteral("COM PORT:  2"));
        QVERIFY(!rig.screen()->port().PortOpen());
        QVERIFY(!rig.activity().isEmpty());
        // COM2 maps to a missing file, so the open fails and the activity box shows the error in
        // capitals.
        QCOMPARE(rig.activity(), rig.activity().toUpper());
        QVERIFY(!rig.find<QPushButton>("cmdConnect")->isEnabled());
        // back to a port that works
        rig.sim->clearReceived();
        rig.choose("Option1");
        QVERIFY(rig.screen()->port().PortOpen());
        // A successful open clears the earlier error from the activity box.
        QVERIFY(rig.activity().isEmpty());
        QVERIFY(rig.sim->waitForReceived(1, twtest::kPatientMs));
    }

    void ecuOptions_data() {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("module");
        QTest::addColumn<int>("scanEnd");
        // scanEnd is one past the last register probed. For example, ENGINE probes 0x00 to 0x23
        // and ends at 36, and HICAS probes 0x00 to 0x06 and ends at 7 (compare scanPerKind_data).
        QTest::newRow("engine") << "optEngine" << "ENGINE" << 36;
        QTest::newRow("a/t") << "optTransmission" << "TRANS" << 18;
        QTest::newRow("a/c") << "optAC" << "AC" << 72;
        QTest::newRow("hicas") << "optHICAS" << "HICAS" << 7;
        QTest::newRow("engine part 2") << "optEngineExtended" << "ENGINE2" << 58;
    }
    void ecuOptions() {
        QFETCH(QString, option);
        QFETCH(QString, module);
        QFETCH(int, scanEnd);
        Rig rig;
        rig.start();
        rig.choose(qPrintable(option));
        QCOMPARE(rig.screen()->selectedModule(), twtest::Kind(module));
        QCOMPARE(rig.screen()->ScanEnd(), scanEnd);
        QVERIFY(rig.find<QPushButton>("cmdScan")->isEnabled());
        QVERIFY(!rig.find<QPushButton>("cmdConnect")->isEnabled());
        // airbag: the notice each time, ScanEnd kept
        rig.choose("optAirbag");
        rig.choose("optAirbag");
        QCOMPARE(rig.titles(), QStringList({"ATTENTION USER", "ATTENTION USER"}));
        QVERIFY(rig.prompter.messages[0].text.startsWith(
            QStringLiteral("Currently The Software Can Only Clear Code And View Stored DTC In Hex Format.\n")));
        QCOMPARE(rig.screen()->ScanEnd(), scanEnd);
        QCOMPARE(rig.screen()->selectedModule(), twtest::Kind("AIRBAG"));
    }

    void mainMenuSelectsTheKind() {
        Rig rig;
        rig.start();
        // close() takes effect later, so the test waits until the main window no longer has a
        // screen.
        rig.screen()->close();
        QTRY_VERIFY(!rig.screen());
        // Opening the screen for a kind checks that kind's option and sets ScanEnd, 18 for the
        // transmission, with AUTO SCAN enabled.
        ConnectionScreen* s = rig.win->showConnectionScreen(EcuKind::Trans);
        QVERIFY(rig.find<QRadioButton>("optTransmission")->isChecked());
        QCOMPARE(s->ScanEnd(), 18);
        QVERIFY(rig.find<QPushButton>("cmdScan")->isEnabled());
        rig.screen()->close();
        QTRY_VERIFY(!rig.screen());
        // Opening for AIRBAG from the main menu selects no kind and shows no notice.
        rig.win->showConnectionScreen(EcuKind::Airbag);
        QVERIFY(!rig.screen()->selectedModule());
        QVERIFY(rig.prompter.messages.isEmpty());
    }

    void delayBoxesTakeDigitsOnly() {
        Rig rig;
        rig.start();
        QLineEdit* box = rig.find<QLineEdit>("txtByteDelay");
        box->setFocus();
        box->selectAll();
        // Only digits are kept, so "4a. 5" becomes "45", and ByteDelay follows the box as it
        // changes.
        QTest::keyClicks(box, QStringLiteral("4a. 5"));
        QCOMPARE(box->text(), QStringLiteral("45"));
        QCOMPARE(rig.state().ByteDelay, 45);
        // The box takes three digits at most, so of "67" only the 6 is taken.
        QTest::keyClicks(box, QStringLiteral("67"));
        QCOMPARE(box->text(), QStringLiteral("456"));  // three digits at most
        // An empty box counts as 0.
        box->clear();
        QCOMPARE(rig.state().ByteDelay, 0);
        QLineEdit* d2 = rig.find<QLineEdit>("txtDelay2");
        // "007" is written back as "7" when the screen closes, while untouched boxes keep their
        // stored values.
        d2->setText(QStringLiteral("007"));
        rig.screen()->close();
        QTRY_VERIFY(!rig.screen());
        QCOMPARE(rig.get("Delay Settings", "BYTE DELAY"), QStringLiteral("0"));
        QCOMPARE(rig.get("Delay Settings", "D2"), QStringLiteral("7"));
        QCOMPARE(rig.get("Delay Settings", "D1"), QStringLiteral("10"));
        // closing gives the main menus back and takes Tools away
        QVERIFY(rig.win->action(QStringLiteral("mnuVehicle"))->isEnabled());
        QVERIFY(!rig.win->action(QStringLiteral("mnuTools"))->isEnabled());
    }

    // The caption strip's close box closes the screen the way Esc does: the
    // delays are written back and the main menus come back.
    void closeBoxClosesTheScreen() {
        Rig rig;
        rig.start();
        QLineEdit* d2 = rig.find<QLineEdit>("txtDelay2");
        d2->setText(QStringLiteral("9"));
        // The close box belongs to the screen's caption strip and must be visible before it is
        // clicked.
        auto* box = rig.screen()->findChild<QToolButton*>(QStringLiteral("captionClose"));
        QVERIFY(box && box->isVisible());
        QTest::mouseClick(box, Qt::LeftButton);
        QTRY_VERIFY(!rig.screen());
        QCOMPARE(rig.get("Delay Settings", "D2"), QStringLiteral("9"));
        QVERIFY(rig.win->action(QStringLiteral("mnuVehicle"))->isEnabled());
        QVERIFY(!rig.win->action(QStringLiteral("mnuTools"))->isEnabled());
    }

    void escapeClosesFromAControl() {  // and the focus selects a box's text
        Rig rig;
        rig.start();
        rig.win->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(rig.win.get()));
        QLineEdit* box = rig.find<QLineEdit>("txtDelay4");
        box->setFocus();
        // a delay box selects its whole text when it gets the focus
        QTRY_COMPARE(box->selectedText(), QStringLiteral("2"));
        QTest::keyClick(box, Qt::Key_Escape);
        QTRY_VERIFY(!rig.screen());
    }

    // Each access key of the screen chooses its option or presses its
    // button, also where a menu of the main window, disabled while the
    // screen is open, has the same letter (View E, Option O, Help H, File F).
    void accessKeys_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("control");
        QTest::newRow("Alt+E ENGINE") << int(Qt::Key_E) << "optEngine";
        QTest::newRow("Alt+C A/C") << int(Qt::Key_C) << "optAC";
        QTest::newRow("Alt+H S-HICAS") << int(Qt::Key_H) << "optHICAS";
        QTest::newRow("Alt+2 ENGINE (PART 2)") << int(Qt::Key_2) << "optEngineExtended";
        QTest::newRow("Alt+R AIRBAG") << int(Qt::Key_R) << "optAirbag";
        QTest::newRow("Alt+A AUTO SCAN") << int(Qt::Key_A) << "cmdScan";
        QTest::newRow("Alt+O CONNECT") << int(Qt::Key_O) << "cmdConnect";
        QTest::newRow("Alt+F ECU FINDER") << int(Qt::Key_F) << "Command2";
        QTest::newRow("Alt+D ADVANCE") << int(Qt::Key_D) << "Command1";
    }
    void accessKeys() {
        QFETCH(int, key);
        QFETCH(QString, control);
        Rig rig;
        // The simulated HICAS ECU supports registers 1 and 2 only. Any other register gets the
        // 0xEE reply, which the scan takes as invalid.
        rig.sim->setSupportedRegisters(SimKind::Hicas, {0x01, 0x02});
        rig.sim->setUnsupportedRegisterReply(0xEE);
        rig.start();
        QList<WindowKind> opened;
        rig.noteToolOpenings(opened);
        // AUTO SCAN needs a kind, CONNECT a scan that found registers
        if (control == QLatin1String("cmdScan") || control == QLatin1String("cmdConnect")) rig.choose("optHICAS");
        // AUTO SCAN runs to its end inside the click, so CONNECT can be pressed by key right
        // after.
        if (control == QLatin1String("cmdConnect")) rig.scan();
        auto* target = rig.screen()->findChild<QAbstractButton*>(control);
        QVERIFY(target && target->isEnabled());
        // The View menu is disabled while the screen is open, so Alt+E cannot go to it instead of
        // the ENGINE option.
        QVERIFY(!rig.win->action(QStringLiteral("mnuView"))->isEnabled());

        rig.win->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(rig.win.get()));
        QWidget* focus = QApplication::focusWidget();
        // The key goes to the widget with the focus, or to the screen when nothing has it.
        QTest::keyClick(focus ? focus : rig.screen(), Qt::Key(key), Qt::AltModifier);

        if (control.startsWith(QLatin1String("opt"))) {
            QTRY_VERIFY(target->isChecked());
            QVERIFY(rig.find<QPushButton>("cmdScan")->isEnabled());
            if (control == QLatin1String("optAirbag")) QCOMPARE(rig.titles(), QStringList{"ATTENTION USER"});
        } else if (control == QLatin1String("cmdScan")) {
            // Alt+A starts a scan, and the test waits until it has found registers 1 and 2 and
            // enabled CONNECT.
            QTRY_VERIFY_WITH_TIMEOUT(rig.find<QPushButton>("cmdConnect")->isEnabled(), twtest::kPatientMs);
            QCOMPARE(ValidRegisters(rig.state()), QList<int>({1, 2}));
        } else if (control == QLatin1String("cmdConnect")) {
            QTRY_VERIFY(rig.state().LinkUp);
            QTRY_VERIFY(!rig.screen());
        } else {
            // From the data rows, Command2 is ECU FINDER and Command1 is ADVANCE.
            const WindowKind tool = control == QLatin1String("Command2") ? WindowKind::EcuFinder : WindowKind::InitEditor;
            QTRY_COMPARE(opened, QList<WindowKind>{tool});
        }
    }

    // Keys typed while AUTO SCAN runs wait until it has ended and then act
    // one after another, each on the window that has the keyboard once the
    // key before has acted: after CONNECT that is the module menu, not the
    // connection screen they were typed on.
    void keysTypedDuringTheScan_data() {
        QTest::addColumn<QList<QKeyCombination>>("keys");
        QTest::addColumn<bool>("connected");
        // what the keys opened, in order
        QTest::addColumn<QList<WindowKind>>("opened");
        // Alt+D: the module menu's DATA PARAMETERS, not the screen's ADVANCE
        QTest::newRow("Alt+O then Alt+D") << QList<QKeyCombination>{Qt::ALT | Qt::Key_O, Qt::ALT | Qt::Key_D} << true
                                          << QList<WindowKind>{WindowKind::HicasData};
        // Esc: the module menu's MAIN MENU, back on the connection screen
        QTest::newRow("Alt+O then Esc") << QList<QKeyCombination>{Qt::ALT | Qt::Key_O, QKeyCombination(Qt::Key_Escape)}
                                        << false << QList<WindowKind>{};
        // ENGINE chosen disables CONNECT: Alt+O then finds nothing to press
        QTest::newRow("Alt+E then Alt+O") << QList<QKeyCombination>{Qt::ALT | Qt::Key_E, Qt::ALT | Qt::Key_O} << false
                                          << QList<WindowKind>{};
        // the screen stays current: its own ADVANCE
        QTest::newRow("Alt+D alone") << QList<QKeyCombination>{Qt::ALT | Qt::Key_D} << false
                                     << QList<WindowKind>{WindowKind::InitEditor};
    }
    void keysTypedDuringTheScan() {
        QFETCH(QList<QKeyCombination>, keys);
        QFETCH(bool, connected);
        QFETCH(QList<WindowKind>, opened);
        Rig rig;
        rig.sim->setSupportedRegisters(SimKind::Hicas, {0x01, 0x02});
        rig.sim->setUnsupportedRegisterReply(0xEE);
        rig.start();
        // This test uses the module menu that InstallModuleMenu provides, so its own access keys
        // act once CONNECT has opened it.
        InstallModuleMenu(*rig.win);
        QList<WindowKind> seen;
        for (WindowKind kind : {WindowKind::InitEditor, WindowKind::HicasData})
            rig.win->windows().add(kind, [&seen, kind](OpenContext&) -> QWidget* {
                seen << kind;
                return nullptr;
            });
        rig.choose("optHICAS");
        rig.win->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(rig.win.get()));

        // Typed once the scan has begun; the window system hands them over
        // when the program takes input again, one after the other, each to
        // whatever has the keyboard then.
        bool typed = false;
        bool handedOver = false;
        // The first activity change while ConnectBusy marks the scan as begun. `typed` makes sure
        // the keys are queued only once.
        QObject::connect(&rig.screen()->activity(), &ConnectionActivity::textChanged, rig.screen(), [&] {
            if (typed || !rig.state().ConnectBusy) return;
            typed = true;
            // The zero-delay timer holds the keys until the event loop runs again, which is after
            // the scan has given control back.
            QTimer::singleShot(0, rig.win.get(), [&rig, &handedOver, keys] {
                handedOver = true;
                for (const QKeyCombination key : keys) {
                    QWidget* focus = QApplication::focusWidget();
                    // The focus is looked up again for each key, so a key after CONNECT reaches
                    // the module menu.
                    QTest::keyClick(focus ? focus : rig.win.get(), key.key(), key.keyboardModifiers());

                }
            });
        });
        rig.scan();
        // rig.scan() returns only after the scan, so the activity change, and with it the queuing,
        // has already happened.
        QVERIFY(typed);
        QVERIFY(!ValidRegisters(rig.state()).isEmpty());
        // The queued keys are delivered once QTRY lets the event loop run.
        QTRY_VERIFY(handedOver);

        // every press has acted (no button is still on its way down)
        QTRY_VERIFY(NoButtonDown(*rig.win));
        QTRY_COMPARE(seen, opened);
        QCOMPARE(rig.state().LinkUp, connected);
        QCOMPARE(bool(rig.win->moduleMenu()), connected);
        if (!connected) QVERIFY(rig.screen() && rig.screen()->isVisible());
        // `seen` is compared once more after the other checks, so an opening that came late would
        // also show up.
        QCOMPARE(seen, opened);
    }

    // Enter is the default CONNECT's wherever the keyboard is on the
    // screen: it presses CONNECT while CONNECT is enabled and nothing while
    // it is not, never the button the keyboard is on (AUTO SCAN would scan
    // again). An Enter typed while the scan runs acts once it has ended, on
    // CONNECT as the scan left it.
    void enterPressesConnectOnly_data() {
        QTest::addColumn<QString>("focus");  // the control with the keyboard
        QTest::addColumn<ConnectAt>("at");
        QTest::addColumn<int>("key");
        const int ret = Qt::Key_Return;
        const int pad = Qt::Key_Enter;
        // Each of these five controls is given the focus once with CONNECT enabled and once with
        // it disabled.
        for (const char* focus : {"cmdScan", "Command2", "Command1", "cmdAutoDetect", "optHICAS"}) {
            QTest::addRow("%s, CONNECT enabled", focus) << focus << ConnectAt::Enabled << ret;
            QTest::addRow("%s, CONNECT disabled", focus) << focus << ConnectAt::Disabled << ret;
        }
        QTest::newRow("cmdConnect, CONNECT enabled") << "cmdConnect" << ConnectAt::Enabled << ret;
        QTest::newRow("cmdScan, CONNECT enabled, keypad") << "cmdScan" << ConnectAt::Enabled << pad;
        QTest::newRow("cmdScan, CONNECT disabled, keypad") << "cmdScan" << ConnectAt::Disabled << pad;
        QTest::newRow("cmdScan, typed during the scan") << "cmdScan" << ConnectAt::TypedDuringScan << ret;
        QTest::newRow("cmdScan, typed during the scan, keypad") << "cmdScan" << ConnectAt::TypedDuringScan << pad;
        QTest::newRow("cmdScan, typed during a scan that finds nothing")
            << "cmdScan" << ConnectAt::TypedDuringFailedScan << ret;
    }
    void enterPressesConnectOnly() {
        QFETCH(QString, focus);
        QFETCH(ConnectAt, at);
        QFETCH(int, key);
        Rig rig;
        // For the failed-scan row the ECU supports no register, so the scan ends with the AUTO
        // SCAN box and CONNECT disabled.
        rig.sim->setSupportedRegisters(SimKind::Hicas, at == ConnectAt::TypedDuringFailedScan ? QList<int>{}
                                                                                              : QList<int>{0x01, 0x02});
        rig.sim->setUnsupportedRegisterReply(0xEE);
        rig.start();
        QList<WindowKind> opened;
        rig.noteToolOpenings(opened);
        rig.choose("optHICAS");
        auto* scan = rig.find<QPushButton>("cmdScan");
        auto* connect = rig.find<QPushButton>("cmdConnect");
        // Only the Enabled rows scan beforehand; every other row starts with CONNECT disabled.
        if (at == ConnectAt::Enabled) {
            rig.scan();
            QVERIFY(connect->isEnabled());
        }
        QCOMPARE(connect->isEnabled(), at == ConnectAt::Enabled);
        rig.win->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(rig.win.get()));
        auto* target = rig.screen()->findChild<QWidget*>(focus);
        QVERIFY(target && target->isEnabled());
        // The focus is set as if by Tab, and the check below confirms the control really has it.
        target->setFocus(Qt::TabFocusReason);
        QCOMPARE(QApplication::focusWidget(), target);
        // The spy counts AUTO SCAN clicks from here on. Only the typed-ahead rows click it, once,
        // through rig.scan().
        QSignalSpy scans(scan, &QAbstractButton::clicked);
        // The number of boxes so far, so the test can show that Enter opened none.
        const qsizetype boxes = rig.prompter.messages.size();

        const bool typedAhead = at == ConnectAt::TypedDuringScan || at == ConnectAt::TypedDuringFailedScan;
        if (typedAhead) {
            // typed once the scan has begun, handed over when the program
            // takes input again
            bool typed = false;
            bool handedOver = false;
            QObject::connect(&rig.screen()->activity(), &ConnectionActivity::textChanged, rig.screen(), [&] {
                if (typed || !rig.state().ConnectBusy) return;
                typed = true;
                QTimer::singleShot(0, rig.win.get(), [&rig, &handedOver, key] {
                    handedOver = true;
                    QWidget* now = QApplication::focusWidget();
                    QTest::keyClick(now ? now : rig.win.get(), Qt::Key(key));
                });
            });
            rig.scan();
            QVERIFY(typed);
            QTRY_VERIFY(handedOver);
        } else {
            QTest::keyClick(target, Qt::Key(key));
        }

        // Enter connects only where CONNECT is enabled when the key acts, either before the scan
        // or at the end of a scan that found registers.
        const bool connects = at == ConnectAt::Enabled || at == ConnectAt::TypedDuringScan;
        if (connects) {
            QTRY_VERIFY(rig.state().LinkUp);
            QTRY_VERIFY(!rig.screen());
            QCOMPARE(rig.menusShown, 1);
        } else {
            QVERIFY(!rig.state().LinkUp);
            QVERIFY(rig.screen() && rig.screen()->isVisible());
            QVERIFY(!connect->isEnabled());
        }
        // nothing else: no second scan, no tool, no box beyond the scan's own
        QCOMPARE(scans.count(), typedAhead ? 1 : 0);
        QCOMPARE(opened, QList<WindowKind>{});
        // A scan that finds nothing shows only its AUTO SCAN box. Every other row must show no new
        // box.
        if (at == ConnectAt::TypedDuringFailedScan) QCOMPARE(rig.titles(), QStringList{"AUTO SCAN"});
        else QCOMPARE(rig.prompter.messages.size(), boxes);
    }

    void autoConnectBoxIsSaved() {
        Rig rig;
        rig.put("Settings", "AUTO CONNECT", "1");
        rig.start();
        auto* box = rig.find<QCheckBox>("chkAutoConnect");
        QVERIFY(box->isChecked());
        // Each click on the box writes the new state at once, "0" or "1", without waiting for the
        // screen to close.
        box->click();
        QCOMPARE(rig.get("Settings", "AUTO CONNECT"), QStringLiteral("0"));
        box->click();
        QCOMPARE(rig.get("Settings", "AUTO CONNECT"), QStringLiteral("1"));
    }

    // --- AUTO SCAN ---

    void scanPerKind_data() {
        QTest::addColumn<QString>("option");
        QTest::addColumn<int>("simKind");
        QTest::addColumn<QList<int>>("supported");  // what the simulated ECU answers
        QTest::addColumn<QList<int>>("range");      // what the scan must probe
        // The simulated engine supports registers up to 0x39, but the ENGINE scan probes only 0x00
        // to 0x23. The expected valid list is the probed range with the unsupported registers left
        // out.
        QTest::newRow("engine") << "optEngine" << int(SimKind::Engine) << Range(0x00, 0x39, {0x0E, 0x18, 0x2B})
                                << Range(0x00, 0x23);
        QTest::newRow("a/t") << "optTransmission" << int(SimKind::Trans) << Range(0x00, 0x11, {0x05})
                             << Range(0x00, 0x11);
        QTest::newRow("hicas") << "optHICAS" << int(SimKind::Hicas) << Range(0x01, 0x06) << Range(0x00, 0x06);
        QTest::newRow("a/c") << "optAC" << int(SimKind::AC) << Range(0x20, 0x47, {0x2A, 0x30, 0x44})
                             << Range(0x20, 0x47);
        // ENGINE (PART 2) talks to the same simulated engine but probes 0x25 to 0x39.
        QTest::newRow("engine part 2") << "optEngineExtended" << int(SimKind::Engine)
                                       << Range(0x00, 0x39, {0x2B, 0x2C}) << Range(0x25, 0x39);
    }
    void scanPerKind() {
        QFETCH(QString, option);
        QFETCH(int, simKind);
        QFETCH(QList<int>, supported);
        QFETCH(QList<int>, range);
        Rig rig;
        // The supported list is set on the simulator before start(), so the ECU answers with it
        // throughout.
        rig.sim->setSupportedRegisters(SimKind(simKind), supported);
        rig.sim->setUnsupportedRegisterReply(0xEE);  // quick "invalid" answers
        rig.start();
        // flags of an earlier scan go
        rig.state().Registers.RegisterValid.fill(true);
        rig.state().Registers.RegisterSelected.fill(true);
        rig.choose(qPrintable(option));
        // Received bytes are cleared after choosing the kind, so ProbedRegisters sees only what
        // the scan sent.
        rig.sim->clearReceived();
        rig.scan();

        QList<int> expected;
        for (int r : range)
            if (supported.contains(r)) expected << r;
        // The scan must ask for exactly the kind's range, in ascending order.
        QCOMPARE(ProbedRegisters(rig.sim->received()), range);
        QCOMPARE(ValidRegisters(rig.state()), expected);
        // Each valid register also ends up selected, and each invalid one unselected.
        QCOMPARE(rig.state().Registers.RegisterSelected, rig.state().Registers.RegisterValid);
        QCOMPARE(rig.screen()->ValidRegisterCount(), int(expected.size()));
        // The scan records the chosen kind as the current module.
        QCOMPARE(std::optional(rig.state().CurrentModule), rig.screen()->selectedModule());
        QVERIFY(!rig.state().ConnectBusy);
        QVERIFY(rig.find<QPushButton>("cmdConnect")->isEnabled());
        QVERIFY(!rig.find<QPushButton>("cmdScan")->isChecked());
        QVERIFY(rig.framesEnabled());
        QCOMPARE(rig.find<QLabel>("Panel1")->text(), QStringLiteral("END OF PROGRESS"));
        QVERIFY(rig.find<QLabel>("Panel2")->text().isEmpty());
        // only the A/T scan proposes slower delays (answered No here)
        QCOMPARE(rig.titles().contains(QStringLiteral("ATTENTION")), option == QLatin1String("optTransmission"));
        QVERIFY(!rig.titles().contains(QStringLiteral("AUTO SCAN")));
        // the log: the start entry and the scan end
        const QByteArray log = rig.logBytes();
        // The scan's start entry lists D1 to D5 and the byte delay in that order: 10 10 300 2 2 5,
        // as set by the Rig.
        QVERIFY(log.contains("\"10 10 300 2 2 5\r\n\"\r\n"));
        QVERIFY(log.endsWith("\"" + QByteArray(28, '-') + "\"\r\n"));
    }

    void scanTranscriptLines() {
        Rig rig;
        // No reply is set for unsupported registers here, so register 04 gets no echo and times
        // out.
        rig.sim->setSupportedRegisters(SimKind::Hicas, {0x00, 0x01, 0x02, 0x03, 0x05, 0x06});
        rig.start();
        rig.choose("optHICAS");
        rig.scan();
        const QString t = rig.activity();
        // Each byte sent is shown with its delay and each reply on its own line. The
        // initialisation ends with a blank line.
        QVERIFY2(t.startsWith(QStringLiteral("SENDING:    FF\r\nDELAYING:   10 mS\r\nSENDING:    FF\r\n"
                                             "DELAYING:   10 mS\r\nSENDING:    E4\r\nDELAYING:   300 mS\r\n"
                                             "RECEIVED:   1B\r\nINITIALIZE OK ...\r\n\r\n")),
                 qPrintable(t));
        // a register the ECU supports
        QVERIFY2(t.contains(QStringLiteral("\r\nSENDING:    5A\r\nDELAYING:   2 mS\r\nRECEIVED:   A5\r\n"
                                           "SENDING:    03\r\nDELAYING:   2 mS\r\nRECEIVED:   03\r\n"
                                           "REGISTER 03 ... VALID\r\nSENDING:    30 (STOP)\r\nRECEIVED:   CF\r\n")),
                 qPrintable(t));
        // a register whose echo never comes
        QVERIFY2(t.contains(QStringLiteral("SENDING:    04\r\nDELAYING:   2 mS\r\nTIMEOUT NO DATA\r\nRECEIVED:  \r\n"
                                           "REGISTER 04 ... INVALID\r\nSENDING:    30 (STOP)\r\n")),
                 qPrintable(t));
        // A register whose echo never comes is marked invalid.
        QVERIFY(!rig.state().Registers.RegisterValid[4]);
        QCOMPARE(ValidRegisters(rig.state()), QList<int>({0, 1, 2, 3, 5, 6}));
        // the log holds the whole box after the scan
        QVERIFY(rig.logBytes().contains(("\"" + t + "\r\n\"\r\n").toLatin1()));
    }

    void unacknowledgedCommandsEndWithoutRegisters() {
        Rig rig;
        consultsim::Faults f;
        f.wrongAck = true;  // A4 instead of A5
        // Every command is answered with the wrong acknowledgement, so no register byte or stop
        // byte follows any command.
        rig.sim->setFaults(f);
        rig.sim->setUnsupportedRegisterReply(0xEE);
        rig.start();
        rig.choose("optEngine");
        rig.sim->clearReceived();
        rig.scan();
        const QByteArray sent = rig.sim->received();
        // The bytes sent start with the three wake-up bytes.
        QCOMPARE(sent.left(3), QByteArray::fromHex("FFFFEF"));
        QCOMPARE(sent.mid(3), QByteArray(36, char(0x5A)));  // no register byte, no stop byte
        // Each of the 36 registers 0x00 to 0x23 gets its own ERROR REGISTER line. The last is
        // labelled 23, in hex, and is followed by a blank line.
        QCOMPARE(rig.activity().count(QStringLiteral("ERROR REGISTER ")), 36);
        QVERIFY(rig.activity().contains(QStringLiteral("ERROR REGISTER 23\r\n\r\n")));
        QCOMPARE(rig.titles(), QStringList({"AUTO SCAN"}));
        QCOMPARE(rig.prompter.messages[0].text, QStringLiteral("Unable To Scan Valid Register"));
        QCOMPARE(rig.prompter.messages[0].icon, Prompter::Icon::Exclamation);
        QVERIFY(!rig.find<QPushButton>("cmdConnect")->isEnabled());
        QVERIFY(ValidRegisters(rig.state()).isEmpty());
        QVERIFY(!rig.state().ConnectBusy);
    }

    void airbagNeedsNoRegisters() {
        Rig rig;
        rig.start();
        rig.choose("optAirbag");
        // The log size before the scan lets the test look only at what this scan appended.
        const int before = rig.logBytes().size();
        rig.sim->clearReceived();
        rig.scan();
        // For AIRBAG only the wake-up bytes are sent, with no register probed, and CONNECT is
        // enabled all the same.
        QCOMPARE(rig.sim->received(), QByteArray::fromHex("FFFFDC"));
        QVERIFY(rig.find<QPushButton>("cmdConnect")->isEnabled());
        QCOMPARE(rig.find<QLabel>("Panel1")->text(), QStringLiteral("END OF PROGRESS"));
        QCOMPARE(rig.state().CurrentModule, EcuKind::Airbag);
        QVERIFY(ValidRegisters(rig.state()).isEmpty());
        // An AIRBAG scan appends no rule of dashes to the log.
        QVERIFY(!rig.logBytes().mid(before).contains(QByteArray(28, '-')));
    }

    void transDelayProposalYes() {
        Rig rig;
        // A silent ECU leaves only the proposal and the delays to check.
        rig.sim->setSilent(true);  // the proposal is what matters here
        rig.start();
        rig.choose("optTransmission");
        // The queued Yes accepts the proposal.
        rig.prompter.answers << QMessageBox::Yes;
        rig.scan();
        QCOMPARE(rig.prompter.messages[0].title, QStringLiteral("ATTENTION"));
        QCOMPARE(rig.prompter.messages[0].text,
                 QStringLiteral("It Is Highly Recommended To Set A/T Delays as following.\n\nD1 = 200\nD2 = 200\n"
                                "D3 = 200\nD4 = 50\nD5 = 50\nByte Delay = 50\n\nDo You Want To Apply These Settings?"));
        QStringList texts;
        for (const char* b : {"txtDelay1", "txtDelay2", "txtDelay3", "txtDelay4", "txtDelay5", "txtByteDelay"})
            texts << rig.find<QLineEdit>(b)->text();
        // Accepting writes the proposed values into the boxes, and into ByteDelay.
        QCOMPARE(texts, QStringList({"200", "200", "200", "50", "50", "50"}));
        QCOMPARE(rig.state().ByteDelay, 50);
        // The scan then goes on with the new delays, as the 200 mS in the transcript shows.
        QVERIFY(rig.activity().contains(QStringLiteral("DELAYING:   200 mS")));
        // with the delays at the proposal, no box any more
        QTRY_VERIFY_WITH_TIMEOUT(!rig.state().ConnectBusy, twtest::kPatientMs);
        rig.prompter.messages.clear();
        rig.scan();
        // Once the delays already equal the proposal, a second A/T scan shows no box.
        QVERIFY(rig.prompter.messages.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(!rig.state().ConnectBusy, twtest::kPatientMs);
    }

    void failedInitialisationIsGivenBackByTheTimer() {
        Rig rig;
        consultsim::Faults f;
        // The ECU answers the wake-up with a wrong reply, so the initialisation fails.
        f.wrongInitReply = true;
        rig.sim->setFaults(f);
        rig.start();
        rig.choose("optHICAS");
        rig.state().Registers.RegisterValid.fill(true);
        rig.scan();
        // still busy until InializeTimer fires: nothing closes meanwhile
        QVERIFY(rig.state().ConnectBusy);
        QVERIFY(rig.find<QPushButton>("cmdScan")->isChecked());
        QVERIFY(!rig.framesEnabled());
        QVERIFY(rig.activity().contains(QStringLiteral("RECEIVED:   1A\r\n")));
        QVERIFY(!rig.activity().contains(QStringLiteral("INITIALIZE OK")));
        QCOMPARE(rig.state().CurrentModule, EcuKind::Hicas);
        QVERIFY(ValidRegisters(rig.state()).isEmpty());
        // While the scan is busy, closing is refused for both the screen and the main window.
        rig.screen()->close();
        QVERIFY(rig.screen() && rig.screen()->isVisible());
        rig.win->close();
        QVERIFY(rig.win->isVisible());
        // the transcript is in the log already
        QVERIFY(rig.logBytes().contains("RECEIVED:   1A\r\n\r\n\"\r\n"));

        // InializeTimer gives the screen back only when it fires, so the end state is checked
        // after waiting for it.
        QTRY_VERIFY_WITH_TIMEOUT(!rig.state().ConnectBusy, twtest::kPatientMs);
        ExpectInitializeFailedEnd(rig);
    }

    // AUTO SCAN on a port that will not open: the failure's description
    // shows first; InializeTimer then replaces it, at least a second after
    // the scan began, empties the panels, writes the log entries and gives
    // the screen back.
    void scanOnAPortThatDoesNotOpen_data() {
        QTest::addColumn<QString>("port");
        QTest::newRow("missing") << "missing";
        QTest::newRow("locked by another program") << "locked";
        QTest::newRow("adaptor gone") << "gone";
    }
    void scanOnAPortThatDoesNotOpen() {
        QFETCH(QString, port);
        Rig rig;
        rig.start();
        // otherProgram stands for another program that holds COM1 in the "locked" row.
        QSerialPort otherProgram;
        if (port == QLatin1String("missing")) {
            rig.choose("Option2");
        } else if (port == QLatin1String("locked")) {
            rig.choose("Option2");  // the screen lets COM1 go
            otherProgram.setPortName(rig.sb.dir.filePath(QStringLiteral("com1")));
            // Opening the COM1 link here first makes the screen's own reopen on Option1 fail.
            QVERIFY2(otherProgram.open(QIODevice::ReadWrite), qPrintable(otherProgram.errorString()));
            rig.choose("Option1");
        } else {
            // The adaptor vanishes while the port is open, and the test waits until the port
            // reports Broken.
            rig.sim->vanish();
            QTRY_VERIFY_WITH_TIMEOUT(rig.screen()->port().Broken(), twtest::kPatientMs);
        }
        rig.choose("optEngine");
        // Timed from just before the scan, to check that InializeTimer's end comes no sooner than
        // 1000 ms later.
        QElapsedTimer sinceScan;
        sinceScan.start();
        rig.scan();
        const QString description = rig.activity();
        QVERIFY(!description.isEmpty());
        QCOMPARE(description, description.toUpper());
        QVERIFY(!description.contains(QStringLiteral("INITIALIZE")));
        QVERIFY(rig.state().ConnectBusy);
        QVERIFY(rig.find<QPushButton>("cmdScan")->isChecked());
        QVERIFY(!rig.framesEnabled());
        QVERIFY(!rig.logBytes().contains("INITIALIZE FAILED!"));

        QTRY_VERIFY_WITH_TIMEOUT(!rig.state().ConnectBusy, twtest::kPatientMs);
        QVERIFY2(sinceScan.elapsed() >= 1000, qPrintable(QString::number(sinceScan.elapsed())));
        ExpectInitializeFailedEnd(rig);
        // A failed QVERIFY inside the helper returns only from the helper, so the test stops here
        // if anything in it failed.
        if (QTest::currentTestFailed()) return;
        QVERIFY(rig.prompter.messages.isEmpty());
    }

    // A port lost inside the register loop still gives the screen back.
    void portLostDuringTheRegisterLoop() {
        Rig rig;
        rig.start();
        rig.choose("optEngine");
        rig.sim->clearReceived();
        ConsultSim* sim = rig.sim.get();
        // The thread waits until 15 bytes have arrived (3 wake-up bytes and 3 for each of four
        // registers), then removes the adaptor while the register loop runs.
        std::thread unplug([sim] {
            sim->waitForReceived(3 + 3 * 4, 5000);  // wake-up and four registers
            sim->vanish();
        });
        rig.scan();
        // The thread is joined before any check, so the adaptor has gone by the time the results
        // are read.
        unplug.join();
        const QString text = rig.activity();
        QVERIFY(!text.isEmpty());
        QCOMPARE(text, text.toUpper());
        // The error description replaces the transcript in the activity box, so no SENDING line
        // remains.
        QVERIFY(!text.contains(QStringLiteral("SENDING:")));
        QVERIFY(!rig.state().ConnectBusy);
        QVERIFY(!rig.find<QPushButton>("cmdScan")->isChecked());
        QVERIFY(rig.find<QPushButton>("cmdScan")->isEnabled());
        QVERIFY(rig.framesEnabled());
        QVERIFY(!rig.find<QPushButton>("cmdConnect")->isEnabled());
        QVERIFY(rig.prompter.messages.isEmpty());
        rig.screen()->close();
        QTRY_VERIFY(!rig.screen());
    }

    // The adaptor pulled and plugged in again while the screen is open:
    // AUTO SCAN opens the port afresh and finds the ECU, without a new
    // choice of the port; so does the scan after one that failed on it.
    void scanAfterTheAdaptorCameBack_data() {
        QTest::addColumn<bool>("seenGone");
        QTest::newRow("hang-up seen") << true;
        QTest::newRow("back before it was seen") << false;
    }
    void scanAfterTheAdaptorCameBack() {
        QFETCH(bool, seenGone);
        Rig rig;
        rig.start();
        rig.choose("optEngine");
        QVERIFY(rig.screen()->port().PortOpen());
        rig.sim->vanish();
        if (seenGone) QTRY_VERIFY_WITH_TIMEOUT(rig.screen()->port().Broken(), twtest::kPatientMs);
        // The old simulator is destroyed first, and the new one is linked at the same com1 path.
        rig.sim.reset();
        rig.sim = rig.startAdaptor(1);  // plugged in again, same device name
        rig.scan();
        if (!seenGone) {
            // The dead port fails this scan; the next one reopens it.
            QTRY_VERIFY_WITH_TIMEOUT(!rig.state().ConnectBusy, twtest::kPatientMs);
            QVERIFY(!rig.find<QPushButton>("cmdConnect")->isEnabled());
            rig.scan();
        }
        QTRY_VERIFY_WITH_TIMEOUT(!rig.state().ConnectBusy, twtest::kPatientMs);
        QVERIFY2(rig.activity().contains(QStringLiteral("INITIALIZE OK")), qPrintable(rig.activity()));
        QVERIFY(rig.find<QPushButton>("cmdConnect")->isEnabled());
        QVERIFY(!ValidRegisters(rig.state()).isEmpty());
        QVERIFY(rig.prompter.messages.isEmpty());
    }

    // --- CONNECT ---

    void connectEntersTheConnectedState() {
        Rig rig;
        rig.sim->setSupportedRegisters(SimKind::Hicas, {0x01, 0x02});
        rig.sim->setUnsupportedRegisterReply(0xEE);
        // The refresh delay of 7 is shown later in panel 4 of the status bar.
        rig.put("Settings", "RefreshDelay", "7");
        rig.start();
        rig.choose("optHICAS");
        rig.scan();
        QVERIFY(rig.find<QPushButton>("cmdConnect")->isEnabled());
        QCOMPARE(rig.menusShown, 0);
        // Enter presses CONNECT, the screen's default button
        rig.win->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(rig.win.get()));
        QLineEdit* box = rig.find<QLineEdit>("txtDelay1");
        box->setFocus();
        // Enter in a delay box presses CONNECT, and the link is up as soon as the key has been
        // handled.
        QTest::keyClick(box, Qt::Key_Return);
        QVERIFY(rig.state().LinkUp);
        // CONNECT stores the port in use as ComPort.
        QCOMPARE(rig.get("Settings", "ComPort"), QStringLiteral("1"));
        QCOMPARE(rig.win->panelText(1), QStringLiteral("CONNECTED"));
        QCOMPARE(rig.win->panelPicture(2), 1);
        QCOMPARE(rig.win->panelText(3), QStringLiteral("COM PORT:  1"));
        QCOMPARE(rig.win->panelText(4), QStringLiteral("REFRESH DELAY:  7"));
        QCOMPARE(rig.menusShown, 1);
        QVERIFY(!rig.win->action(QStringLiteral("mnuVehicleConnect"))->isEnabled());
        QVERIFY(rig.win->action(QStringLiteral("mnuVehicleDisconnect"))->isEnabled());
        QVERIFY(!rig.win->action(QStringLiteral("mnuTools"))->isEnabled());
        QVERIFY(rig.win->action(QStringLiteral("mnuVehicle"))->isEnabled());
        // The screen closes after CONNECT has opened the module menu.
        QTRY_VERIFY(!rig.screen());
        QVERIFY(rig.win->moduleMenu() && rig.win->moduleMenu()->isVisible());
        QCOMPARE(ValidRegisters(rig.state()), QList<int>({1, 2}));
        // the delays were saved by the screen's close
        QCOMPARE(rig.get("Delay Settings", "D3"), QStringLiteral("300"));
    }

    void autoConnectAfterScan() {
        Rig rig;
        rig.put("Settings", "AUTO CONNECT", "1");
        rig.sim->setSupportedRegisters(SimKind::Hicas, {0x03});
        rig.sim->setUnsupportedRegisterReply(0xEE);
        rig.start();
        rig.choose("optHICAS");
        // With AUTO CONNECT stored as 1, the scan's success connects by itself and opens the menu
        // once.
        rig.scan();
        QVERIFY(rig.state().LinkUp);
        QCOMPARE(rig.menusShown, 1);
        QTRY_VERIFY(!rig.screen());
    }

    // --- AUTO DETECT ---

    void detection_data() {
        QTest::addColumn<int>("answeringPort");
        QTest::newRow("interface on port 1") << 1;
        QTest::newRow("interface on port 3") << 3;
    }
    void detection() {
        QFETCH(int, answeringPort);
        // The rig starts no COM1 simulator here, so the test places the adaptors itself.
        Rig rig(false);
        // port 1: an adaptor whose ECU stays silent (unless it is the one),
        // port 2: no device, port 3: the interface
        std::unique_ptr<ConsultSim> answering = rig.startAdaptor(answeringPort);
        std::unique_ptr<ConsultSim> silent;
        if (answeringPort != 1) {
            silent = rig.startAdaptor(1);
            silent->setSilent(true);
        }
        for (const char* k : {"D1", "D2"}) rig.put("Delay Settings", k, "100");
        rig.start();
        rig.choose("optTransmission");  // detection always wakes the engine
        answering->clearReceived();
        rig.find<QPushButton>("cmdAutoDetect")->click();

        // The first box explains the detection, and the second reports the port found.
        QCOMPARE(rig.titles(), QStringList({"Auto Detection", "Inteface Found"}));
        QCOMPARE(rig.prompter.messages[0].text,
                 QStringLiteral("This will attempt to detect your interface and com port.\n\nMake sure the interface "
                                "is plugged in to PC and Consult Port with ignition switch on!"));
        QCOMPARE(rig.prompter.messages[1].text, QStringLiteral("Interface Adaptor Detected!\nCom Port: %1").arg(answeringPort));
        // The answering adaptor first receives the port choice's stop byte and then the engine's
        // wake-up bytes.
        QVERIFY(answering->received().startsWith(QByteArray::fromHex("30FFFFEF")));
        QVERIFY(rig.find<QRadioButton>(qPrintable(QStringLiteral("Option%1").arg(answeringPort)))->isChecked());
        QCOMPARE(rig.state().Settings.ComPortText, QString::number(answeringPort));
        QCOMPARE(rig.get("Settings", "ComPort"), QString::number(answeringPort));
        QCOMPARE(rig.screen()->port().CommPort(), answeringPort);
        QVERIFY(rig.screen()->port().PortOpen());
        QVERIFY(rig.activity().isEmpty());
        QCOMPARE(rig.find<QLabel>("Panel1")->text(), QStringLiteral("INTERFACE DETECTED!"));
        QVERIFY(!rig.state().ConnectBusy);
        QVERIFY(rig.framesEnabled());
        QVERIFY(!rig.find<QPushButton>("cmdConnect")->isEnabled());

        // the transcript lives on in the log
        const QString success = QStringLiteral(
                                    "\r\n------------COM PORT %1\r\nSENDING:    FF\r\nDELAYING:   100 mS\r\n"
                                    "SENDING:    FF\r\nDELAYING:   100 mS\r\nSENDING:    EF\r\nDELAYING:   300 mS\r\n"
                                    "RECEIVED:   10\r\nINITIALIZE OK ...\r\n\r\n")
                                    .arg(answeringPort);
        QString expected;
        // When the interface is on COM3, the transcript first shows COM1 with no reply and then
        // the error for COM2, before the success on COM3.
        if (answeringPort == 3)
            expected = QStringLiteral(
                           "\r\n------------COM PORT 1\r\nSENDING:    FF\r\nDELAYING:   100 mS\r\nSENDING:    FF\r\n"
                           "DELAYING:   100 mS\r\nSENDING:    EF\r\nDELAYING:   300 mS\r\nRECEIVED:  \r\n"
                           "\r\n------------ ERROR COM PORT 2\r\n") +
                       success;
        else
            expected = success;
        // Detection logs its success heading and then the whole transcript, quoted as one entry.
        const QByteArray entries = "\"==========AUTO DETECTION SUCCESS============\"\r\n\"" + expected.toLatin1() +
                                   "\r\n\"\r\n";
        QVERIFY2(rig.logBytes().endsWith(entries), rig.logBytes().right(600).constData());
    }

    void detectionFindsNothing() {
        Rig rig(false);
        std::unique_ptr<ConsultSim> silent = rig.startAdaptor(1);
        silent->setSilent(true);
        // COM2 has no device, so the screen starts with its port closed.
        rig.put("Settings", "ComPort", "2");
        rig.start();
        QVERIFY(!rig.screen()->port().PortOpen());  // COM2 has no device
        rig.find<QPushButton>("cmdAutoDetect")->click();
        QCOMPARE(rig.titles(), QStringList({"Auto Detection", "Detection Failed"}));
        QCOMPARE(rig.prompter.messages[1].text, QStringLiteral("Unable to detect the Interface Adaptor!"));
        QCOMPARE(rig.prompter.messages[1].icon, Prompter::Icon::Exclamation);
        QCOMPARE(rig.find<QLabel>("Panel1")->text(), QStringLiteral("UNABLE TO DETECT INTERFACE!"));
        const QString t = rig.activity();
        // The activity box shows the attempt on COM1 and an error line for each of the ports 2 to
        // 6.
        QVERIFY(t.startsWith(QStringLiteral("\r\n------------COM PORT 1\r\n")));
        for (int n = 2; n <= 6; ++n)
            QVERIFY(t.contains(QStringLiteral("\r\n------------ ERROR COM PORT %1\r\n").arg(n)));
        QVERIFY(!t.contains(QStringLiteral("INITIALIZE OK")));
        // When detection fails, the port choice stays at the stored COM2, both in the state and in
        // the settings.
        QCOMPARE(rig.state().Settings.ComPortText, QStringLiteral("2"));
        QCOMPARE(rig.screen()->port().CommPort(), 2);
        QCOMPARE(rig.get("Settings", "ComPort"), QStringLiteral("2"));
        QVERIFY(!rig.state().ConnectBusy);
        QVERIFY(rig.framesEnabled());
        QVERIFY(rig.logBytes().contains("\"==========AUTO DETECTION FAILED============\"\r\n"));
    }

    void detectionCancelledChangesNothing() {
        Rig rig;
        rig.start();
        rig.screen()->activity().setText(QStringLiteral("KEEP"));
        rig.sim->clearReceived();
        // Answering Cancel to the first box stops the detection before anything is sent.
        rig.prompter.answers << QMessageBox::Cancel;
        rig.find<QPushButton>("cmdAutoDetect")->click();
        QCOMPARE(rig.activity(), QStringLiteral("KEEP"));
        // The 50 ms wait gives any stray byte time to reach the simulator's thread before the
        // check.
        QTest::qWait(50);
        QVERIFY2(rig.sim->received().isEmpty(), rig.sim->received().toHex(' ').constData());
        QVERIFY(!rig.state().ConnectBusy);
    }

    // --- connection log ---

    void everyOpeningAppendsAHeader() {
        Rig rig;
        rig.start();
        for (int i = 0; i < 2; ++i) {
            rig.screen()->close();
            QTRY_VERIFY(!rig.screen());
            rig.win->showConnectionScreen();
        }
        // Each opening of the screen appends one header: a quoted separator, a row of 62 stars,
        // the date from the fixed source and the software version. start() and the two reopenings
        // make three headers.
        const QByteArray header = "\"\r\n\r\n\"\r\n\"" + QByteArray(62, '*') +
                                  "\"\r\n\"DATE:  03 07 2024\"\r\n\"SOFTWARE VERSION:  1.32\"\r\n";
        QCOMPARE(rig.logBytes(), header + header + header);
        rig.screen()->close();
        QTRY_VERIFY(!rig.screen());
        rig.win->close();
        // Closing the main window appends one more quoted row of 62 stars after the headers.
        QCOMPARE(rig.logBytes(), header + header + header + "\"" + QByteArray(62, '*') + "\"\r\n");
    }

    void noLogWhenSwitchedOff() {
        Rig rig;
        rig.put("Settings", "Connecting Log", "False");
        // The 0xEE reply lets the scan end quickly, and with logging off no log file is created at
        // all.
        rig.sim->setUnsupportedRegisterReply(0xEE);
        rig.start();
        rig.choose("optHICAS");
        rig.scan();
        QVERIFY(!QFile::exists(rig.state().dataFolder() + QStringLiteral("/TWsystem/log.dat")));
    }
};

QTEST_MAIN(TestConnection)
#include "tst_connection.moc"
