// Memory scan, ECU finder and register finder: the exchanges at the port
// level with a test clock, then the windows over the simulated ECU, and the
// Tools menu's hand-over of the connection screen's port.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <deque>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPointer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <cerrno>
#include <functional>

#include "ConsultSim.h"
#include "FileSizeLimit.h"
#include "Screenshot.h"
#include "SimWait.h"
#include "TestSupport.h"
#include "common/ui/Prompter.h"
#include "link/ui/ConnectionScreen.h"
#include "memtools/MemFiles.h"
#include "memtools/ScanTools.h"
#include "memtools/ui/MemViewer.h"
#include "memtools/ui/RomWindow.h"
#include "memtools/ui/ScanWindows.h"
#include "memtools/ui/ToolBoxes.h"
#include "shell/ui/MainWindow.h"
#include "shell/ui/ProgramStart.h"
#include "shell/StartupSettings.h"

using namespace tw;
using consultsim::ConsultSim;
using consultsim::EcuProtocol;
using SimKind = consultsim::EcuKind;

namespace {

// A port whose ECU answers each byte through `ecu`; the answer waits in the
// input until taken.
struct FakePort : ToolPort {
    bool opened = false;
    QByteArray sent, input;
    std::function<QByteArray(quint8)> ecu;
    bool isOpen() const override { return opened; }
    bool open() override { return opened = true; }
    void close() override { opened = false; }
    bool output(quint8 b) override {
        sent.append(char(b));
        if (ecu) input += ecu(b);
        return true;
    }
    void emptyInput() override { input.clear(); }
    QByteArray takeInput() override {
        QByteArray r = input;
        input.clear();
        return r;
    }
    QString errorString() const override { return {}; }
};

// The ECU finder sends each candidate once or twice.
void TwiceRows() {
    QTest::addColumn<bool>("twice");
    QTest::newRow("single") << false;
    QTest::newRow("twice") << true;
}

// A simulator in fast mode on COM1, the port the tool windows open.
bool SimOnCom1(twtest::Sandbox& sb, ConsultSim& sim) {
    sim.setFastMode(true);
    if (!sim.start()) return false;
    sb.state->settings().WriteSetting(QStringLiteral("Ports"), QStringLiteral("COM1"), sim.portPath());
    sb.state->Settings.ComPortText = QStringLiteral("1");
    return true;
}

// START of the register finder until the initialisation is answered. The
// finder takes the answer the moment D3 has passed, without waiting further;
// on a busy machine the simulator's thread may not have answered by then,
// and the initialisation fails, as it would with a slow ECU. START may be
// pressed again, as a user would. False when it never succeeds.
bool StartRegisterFinder(RegisterFinderWindow& w) {
    const QString ok = QStringLiteral("INITIALIZE OK ...");
    for (int attempt = 0; attempt < 10; ++attempt) {
        w.cmdStart->click();
        if (!QTest::qWaitFor([&] { return w.finder().transcript().contains(ok) || !w.finder().busy(); },
                             twtest::kPatientMs))
            return false;
        if (w.finder().transcript().contains(ok)) return true;
    }
    return false;
}

// START of the memory scan until the ECU answers its wake-up, as
// StartRegisterFinder: on a busy machine the simulator may answer after the
// scan has looked, as a slow ECU would. False when it never answers.
bool StartMemoryScan(MemoryScanWindow& w) {
    for (int attempt = 0; attempt < 10; ++attempt) {
        w.cmdStart->click();
        if (!QTest::qWaitFor([&] { return w.StatusBar1->panel(1) != QLatin1String("INITIALIZING ECU..."); },
                             twtest::kPatientMs))
            return false;
        if (w.StatusBar1->panel(1) != QLatin1String("INTIALIZE FAILED")) return true;
        if (!QTest::qWaitFor([&] { return !w.scanner().busy(); }, twtest::kPatientMs)) return false;
    }
    return false;
}

// A memory scan window over the simulated engine unit on COM1: range 8000
// to 80FF, every pause 5 ms.
struct EngineScanRig {
    twtest::Sandbox sb;
    ConsultSim sim;
    RecordingPrompter prompter;
    std::unique_ptr<MemoryScanWindow> w;

    bool start() {
        if (!SimOnCom1(sb, sim)) return false;
        sim.setEcuKind(SimKind::Engine);
        w = std::make_unique<MemoryScanWindow>(*sb.state, prompter);
        w->show();
        w->txtRom1->setText(QStringLiteral("8000"));
        w->txtRom2->setText(QStringLiteral("80FF"));
        for (auto* d : w->delays) d->setText(QStringLiteral("5"));
        return true;
    }
};


// Runs the steps at once; the clock moves by each pause. `pauses` records
// every pause longer than 0.
struct TestClock {
    qint64 now = 0;
    QList<int> pauses;
    std::deque<std::pair<int, std::function<void()>>> due;
    std::function<void()> beforeStep;
    explicit TestClock(ToolRunner& r) {
        r.setScheduler([this](int ms, std::function<void()> f) { due.push_back({ms, std::move(f)}); });
        r.setClock([this] { return now; });
    }
    void run() {
        while (!due.empty()) {
            auto [ms, f] = due.front();
            due.pop_front();
            now += ms;
            if (ms > 0 && ms != RegisterFinder::kReplyPollMs) pauses << ms;
            if (beforeStep) beforeStep();
            f();
        }
    }
};

QByteArray Bytes(std::initializer_list<int> b) {
    QByteArray r;
    for (int x : b) r.append(char(x));
    return r;
}

// A memory read as the ECU answers it: C9 -> 36, the address bytes echoed,
// F0 -> `frame`.
std::function<QByteArray(quint8)> MemoryEcu(QByteArray frame, bool initOk = true) {
    auto state = std::make_shared<int>(0);
    return [state, frame, initOk](quint8 b) -> QByteArray {
        int& s = *state;
        if (s == 0) {  // initialisation
            if (b == 0xEF) {
                s = 1;
                return initOk ? Bytes({0x10}) : Bytes({0x10, 0x00});
            }
            return {};
        }
        if (s == 1 && b == 0xC9) { s = 2; return Bytes({0x36}); }
        if (s == 2) { s = 3; return QByteArray(1, char(b)); }
        if (s == 3) { s = 4; return QByteArray(1, char(b)); }
        if (s == 4 && b == 0xF0) { s = 5; return frame; }
        if (s == 5 && b == 0x30) { s = 1; return {}; }
        return {};
    };
}

QString ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QStringLiteral("<none>");
}

// A chooser of the scan's output that answers `out`, as the window's save
// dialog does once the ECU has answered.
MemoryScanner::OutputChooser Output(const MemScanOutput& out) {
    return [out](QString*) { return std::optional<MemScanOutput>(out); };
}

}  // namespace

class TestScanTools : public QObject {
    Q_OBJECT
private slots:
    // ---- memory scan, port level ----

    void memoryScanOneAddress_data() {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<QString>("value");
        // the answer to F0 follows 36 80 00
        QTest::newRow("value") << Bytes({0xFF, 0x01, 0x3C}) << "3C";
        QTest::newRow("fourth byte not FF") << Bytes({0xFE, 0x01, 0x3C}) << "";
        QTest::newRow("five bytes") << Bytes({0xFF, 0x01}) << "";
        QTest::newRow("longer reply") << Bytes({0xFF, 0x01, 0x3C, 0xFF, 0x01, 0x3C}) << "3C";
    }
    void memoryScanOneAddress() {
        QFETCH(QByteArray, frame);
        QFETCH(QString, value);
        twtest::Sandbox sb;
        FakePort port;
        port.ecu = MemoryEcu(frame);
        MemoryScanner scan(port);
        TestClock clock(scan);
        QString box;
        connect(&scan, &MemoryScanner::activityText, [&](const QString& t) { box += t; });
        connect(&scan, &MemoryScanner::activityNewLine, [&] { box += QStringLiteral("\n"); });
        QStringList panel2;
        connect(&scan, &ToolRunner::panel, [&](int i, const QString& t) { if (i == 2) panel2 << t; });
        const QString twm = sb.dir.filePath(QStringLiteral("a.twm"));
        MemScanParams p;
        p.first = p.last = 0x8000;
        scan.start(p, Output({twm, FileKind::Twm}));
        clock.run();
        QVERIFY(!scan.busy());
        // FF FF EF, then the request C9 hi lo F0 30
        QCOMPARE(port.sent, Bytes({0xFF, 0xFF, 0xEF, 0xC9, 0x80, 0x00, 0xF0, 0x30}));
        // D1 D2 D3, 30 ms, 1 ms, D4 D4 D4 D5 D4
        QCOMPARE(clock.pauses, (QList<int>{100, 100, 100, 30, 1, 30, 30, 30, 30, 30}));
        const QByteArray reply = Bytes({0x36, 0x80, 0x00}) + frame;
        QCOMPARE(box, RxByteHexOf(reply).mid(1) + QStringLiteral(" \n"));
        QCOMPARE(panel2.last(), QStringLiteral("END OF PROGRESS..."));
        QCOMPARE(ReadAll(twm), QStringLiteral("\"OBD TARN WELL MEMORY DATA\"\r\n\"128\"\r\n\"0\"\r\n\"%1\"\r\n").arg(value));
    }

    // A disk that fills mid-scan: the scan stops at the record that did
    // not fit, says which file and why as a failure of the scan (its box),
    // and the file keeps every whole record before it, none in part.
    void memoryScanStopsAtAFailedWrite_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("fits");  // records that fit before the disk is full
        QTest::newRow("memory file, full at the header") << "a.twm" << -1;
        QTest::newRow("memory file") << "a.twm" << 3;
        QTest::newRow("text dump, full at once") << "d.txt" << 0;
        QTest::newRow("text dump") << "d.txt" << 2;
    }
    void memoryScanStopsAtAFailedWrite() {
        QFETCH(QString, name);
        QFETCH(int, fits);
        twtest::Sandbox sb;
        FakePort port;
        const QByteArray frame = Bytes({0xFF, 0x01, 0x3C});
        port.ecu = MemoryEcu(frame);
        MemoryScanner scan(port);
        TestClock clock(scan);
        QStringList failures;
        bool inScanOnly = true;
        connect(&scan, &ToolRunner::failed, [&](const QString& d, bool inScan) {
            failures << d;
            inScanOnly = inScanOnly && inScan == (fits >= 0);
        });
        const QString path = sb.dir.filePath(name);
        const bool twm = name.endsWith(QLatin1String(".twm"));
        MemScanParams p;
        p.first = 0x8000;
        p.last = 0x800F;
        QByteArray whole = twm && fits >= 0 ? MemFileHeaderLines(p.first) : QByteArray();
        for (int k = 0; k < fits; ++k)
            whole += twm ? MemValueLine(QStringLiteral("3C"))
                         : MemDumpLine(p.first + k, Bytes({0x36, 0x80, k}) + frame);
        {
            // room for the records that fit and a part of the next one
            twtest::FileSizeLimit limit(whole.size() + 3);
            QVERIFY(limit.ok());
            scan.start(p, Output({path, twm ? FileKind::Twm : FileKind::Txt}));
            clock.run();
        }
        QVERIFY(!scan.busy());
        QCOMPARE(failures, QStringList{QStringLiteral("The memory file %1 could not be written: %2.")
                                           .arg(name, qt_error_string(EFBIG))});
        QVERIFY(inScanOnly);
        if (fits >= 0) QCOMPARE(scan.address(), p.first + fits);
        QCOMPARE(ReadAll(path).toLatin1(), whole);
    }

    void memoryScanFailedInitSendsNoRequest() {
        twtest::Sandbox sb;
        FakePort port;
        port.ecu = MemoryEcu(Bytes({0xFF, 0x01, 0x3C}), false);  // 10 00: last byte wrong
        MemoryScanner scan(port);
        TestClock clock(scan);
        QString panel1;
        connect(&scan, &ToolRunner::panel, [&](int i, const QString& t) { if (i == 1) panel1 = t; });
        const QString twm = sb.dir.filePath(QStringLiteral("a.twm"));
        scan.start(MemScanParams{}, Output({twm, FileKind::Twm}));
        clock.run();
        QCOMPARE(panel1, QStringLiteral("INTIALIZE FAILED"));
        QCOMPARE(port.sent, Bytes({0xFF, 0xFF, 0xEF}));
        QVERIFY(!QFile::exists(twm));
    }

    // Bytes waiting in the scan's port before START (a late reply, line
    // noise) go before the initialisation bytes: with a silent ECU they
    // neither pass for its answer nor show as the reply.
    void memoryScanEmptiesStaleInput() {
        FakePort port;
        port.opened = true;
        port.input = Bytes({0x55, 0x10});  // ends like a good answer to EF
        MemoryScanner scan(port);
        TestClock clock(scan);
        QString panel1;
        connect(&scan, &ToolRunner::panel, [&](int i, const QString& t) { if (i == 1) panel1 = t; });
        MemScanParams p;
        p.last = 0;
        scan.start(p, Output(MemScanOutput{}));
        clock.run();
        QCOMPARE(panel1, QStringLiteral("INTIALIZE FAILED"));
        QCOMPARE(scan.RxByteHex(), QString());
        QCOMPARE(port.sent, Bytes({0xFF, 0xFF, 0xEF}));
    }

    void memoryScanWrapsTheBoxAndCancels() {
        twtest::Sandbox sb;
        FakePort port;
        port.ecu = [](quint8 b) { return b == 0xEF ? Bytes({0x10}) : QByteArray(); };
        MemoryScanner scan(port);
        TestClock clock(scan);
        int cleared = 0, passes = 0;
        connect(&scan, &MemoryScanner::activityCleared, [&] { ++cleared; });
        QString panel1, panel2;
        connect(&scan, &ToolRunner::panel, [&](int i, const QString& t) {
            if (i == 1) panel1 = t;
            if (i == 2) panel2 = t;
        });
        const QString txt = sb.dir.filePath(QStringLiteral("d.txt"));
        MemScanParams p;
        p.first = 0x00F0;
        p.last = 0x0105;  // 22 addresses across 00FF/0100
        p.d[3] = p.d[4] = 0;
        scan.start(p, Output({txt, FileKind::Txt}));
        clock.run();
        QCOMPARE(cleared, 0);
        QVERIFY2(ReadAll(txt).startsWith(QStringLiteral("\"00F0:  \"\r\n\"00F1:  \"\r\n")), qPrintable(ReadAll(txt).left(40)));
        QVERIFY(ReadAll(txt).contains(QStringLiteral("\"00FF:  \"\r\n\"0100:  \"\r\n")));
        QCOMPARE(ReadAll(txt).count(QStringLiteral("\r\n")), 22);

        // 29 addresses: the 28th line empties the box; CANCEL during the last
        // pass ends with USER CANCELED
        p.first = 0;
        p.last = 28;
        connect(&scan, &MemoryScanner::progressValue, [&](int v) {
            passes = v;
            if (v == 29) scan.cancel();
        });
        scan.start(p, Output(MemScanOutput{}));
        clock.run();
        QCOMPARE(cleared, 1);
        QCOMPARE(scan.linesInBox(), 1);
        QCOMPARE(passes, 29);
        QCOMPARE(panel1, QStringLiteral("USER CANCELED"));
        QCOMPARE(panel2, QString());
    }

    void settleOutput_data() {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("kind");
        QTest::newRow("twm") << "/m/a.twm" << "/m/a.twm" << int(FileKind::Twm);
        QTest::newRow("txt") << "/m/a.txt" << "/m/a.txt" << int(FileKind::Txt);
        QTest::newRow("twm without a dot") << "/m/scantwm" << "/m/scantwm" << int(FileKind::Twm);
        // the last three characters compared exactly: capitals name no kind
        QTest::newRow("upper-case TWM") << "/m/A.TWM" << "" << int(FileKind::Unknown);
        QTest::newRow("mixed-case Txt") << "/m/a.Txt" << "" << int(FileKind::Unknown);
        // no extension is added to a name typed without one
        QTest::newRow("bare") << "/m/scan" << "" << int(FileKind::Unknown);
        QTest::newRow("dotted folder") << "/m.twm/scan" << "" << int(FileKind::Unknown);
        QTest::newRow("other extension") << "/m/scan.dat" << "" << int(FileKind::Unknown);
    }
    void settleOutput() {
        QFETCH(QString, chosen);
        QFETCH(QString, path);
        QFETCH(int, kind);
        const MemScanOutput out = SettleMemScanOutput(chosen);
        QCOMPARE(out.path, path);
        QCOMPARE(int(out.kind), kind);
    }

    // ---- ECU finder, port level ----

    void ecuFinderTranscript_data() {
        TwiceRows();
    }
    void ecuFinderTranscript() {
        QFETCH(bool, twice);
        FakePort port;
        int sendings = 0;
        // answers 00 10 to EF, but only at the first sending
        port.ecu = [&](quint8 b) -> QByteArray {
            if (b != 0xEF) return {};
            return ++sendings == 1 ? Bytes({0x00, 0x10}) : QByteArray();
        };
        EcuFinder f(port);
        f.setTwice(twice);
        TestClock clock(f);
        EcuFinderParams p{.start = 0x10, .end = 0x10};
        f.start(p);
        clock.run();
        QStringList block{"SENDING:    FF", "DELAYING:   100mS", "SENDING:    FF", "DELAYING:   100mS",
                          "SENDING:    10", "DELAYING:   100mS"};
        QStringList expected = block;
        if (twice) expected += block;
        expected << "RECEIVED:  " << "";
        QCOMPARE(f.transcript(), expected);
        QVERIFY(f.foundList().isEmpty());

        sendings = 0;
        p.start = 0xEE;
        p.end = 0xF0;
        f.start(p);
        clock.run();
        // twice mode judges the second sending only: EF answered at the first
        QCOMPARE(f.foundList(), twice ? QStringList{} : QStringList{"FOUND:  FF FF EF"});
        if (!twice) QVERIFY(f.transcript().contains(QStringLiteral("RECEIVED:   00 10")));
        QCOMPARE(port.sent.size(), (twice ? 2 : 1) * 3 * 4);  // candidates 10, EE, EF, F0
    }

    // ---- register finder, port level ----

    void registerFinderBlock() {
        FakePort port;
        port.ecu = [](quint8 b) -> QByteArray {
            if (b == 0xEF) return Bytes({0x10});
            if (b == 0x5A) return Bytes({0xA5});
            if (b == 0x0B) return Bytes({0x0B});
            return {};  // no echo for 0C, nothing after the stop byte
        };
        RegisterFinder f(port);
        TestClock clock(f);
        RegFinderParams p{.first = 0x0B, .last = 0x0C};
        f.start(p);
        clock.run();
        const QStringList t = f.transcript();
        const QStringList head{"SENDING:    FF", "D1:   100 mS", "SENDING:    FF", "D2:   100 mS",
                               "SENDING:    EF", "D3:   100 mS", "RECEIVED:   10", "INITIALIZE OK ...", ""};
        QCOMPARE(t.mid(0, 9), head);
        const QStringList block0B{"", "SENDING:    5A", "D4:   25 mS", "RECEIVED:   A5", "SENDING:    0B",
                                  "D5:   25 mS", "RECEIVED:   0B", "REGISTER 0B ... VALID", "SENDING:    30 (STOP)",
                                  "D5:   25 mS", "TIMEOUT NO DATA", "RECEIVED:  "};
        QCOMPARE(t.mid(9, 12), block0B);
        QCOMPARE(t.mid(21, 6), (QStringList{"", "SENDING:    5A", "D4:   25 mS", "RECEIVED:   A5", "SENDING:    0C", "D5:   25 mS"}));
        QCOMPARE(t.mid(27), (QStringList{"TIMEOUT NO DATA", "RECEIVED:  ", "REGISTER 0C ... INVALID",
                                         "SENDING:    30 (STOP)", "D5:   25 mS", "TIMEOUT NO DATA", "RECEIVED:  "}));
        QCOMPARE(f.foundList(), QStringList{"FOUND:  0B"});
        QCOMPARE(f.validCount(), 1);
        QCOMPARE(port.sent, Bytes({0xFF, 0xFF, 0xEF, 0x5A, 0x0B, 0x30, 0x5A, 0x0C, 0x30}));
    }

    void registerFinderCommandNotEchoed() {
        FakePort port;
        port.ecu = [](quint8 b) { return b == 0xEF ? Bytes({0x10}) : QByteArray(); };
        RegisterFinder f(port);
        TestClock clock(f);
        RegFinderParams p;
        p.commandText = QStringLiteral("FF");
        p.command = 0xFF;
        p.first = 0;
        p.last = 1;
        f.start(p);
        clock.run();
        // a timed-out command gives ERROR REGISTER; neither register nor stop byte follows
        QCOMPARE(port.sent, Bytes({0xFF, 0xFF, 0xEF, 0xFF, 0xFF}));
        QVERIFY(f.transcript().contains(QStringLiteral("ERROR REGISTER 00")));
        QVERIFY(f.transcript().contains(QStringLiteral("ERROR REGISTER 01")));
        // each wait ended after one second of the test clock
        QVERIFY(clock.now >= 2 * RegisterFinder::kReplyWaitMs);
        QVERIFY(clock.now < 2 * RegisterFinder::kReplyWaitMs + 1000);
    }

    // ---- windows: input rules ----

    void hexBoxesAndRefusals() {
        twtest::Sandbox sb;
        sb.state->Settings.ComPortText = QStringLiteral("1");
        RecordingPrompter prompter;
        RegisterFinderWindow w(*sb.state, prompter);
        w.show();
        // first run without settings: D1-D3 100, D4-D5 25
        QCOMPARE(w.delays[3]->text(), QStringLiteral("25"));
        QCOMPARE(w.delays[0]->text(), QStringLiteral("100"));
        w.txtScanStart->setFocus();
        w.txtScanStart->clear();
        QTest::keyClicks(w.txtScanStart, QStringLiteral("g!a"));
        QCOMPARE(w.txtScanStart->text(), QStringLiteral("A"));
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(w.txtScanStart, &out);
        QCOMPARE(w.txtScanStart->text(), QStringLiteral("0A"));
        // pasting text with other characters is refused as a whole
        w.txtScanEnd->selectAll();
        w.txtScanEnd->insert(QStringLiteral("1z"));
        QCOMPARE(w.txtScanEnd->text(), QStringLiteral("FF"));
        // 0A is the active-test command: refused unless confirmed
        w.cmbCommand->setCurrentText(QStringLiteral("0A"));
        prompter.answers << QMessageBox::No;
        w.cmdStart->click();
        QCOMPARE(prompter.messages.size(), 1);
        QVERIFY(prompter.messages[0].text.contains(QStringLiteral("ACTIVE TEST")));
        QVERIFY(!w.finder().busy());
        QVERIFY(w.cmdStart->isEnabled());
        // three characters
        w.cmbCommand->setCurrentText(QStringLiteral("5AB"));
        w.cmdStart->click();
        QCOMPARE(prompter.messages.last().text, QStringLiteral("Invalid Byte Input.  Please Retype Correct Byte Value"));
        QCOMPARE(prompter.messages.last().title, QStringLiteral("ERROR"));
        w.cmbCommand->setCurrentText(QStringLiteral("5A"));
        w.txtScanStart->setText(QStringLiteral("10"));
        w.txtScanEnd->setText(QStringLiteral("0F"));
        w.cmdStart->click();
        QCOMPARE(prompter.messages.last().text, QStringLiteral("Scan Start Value Must Be Smaller Then Scan End Value"));
        // an empty delay box is saved as 0
        w.delays[4]->clear();
        w.close();
        QCOMPARE(sb.state->settings().ReadSetting(QStringLiteral("REG Delay Settings"), QStringLiteral("D5"), 25),
                 QStringLiteral("0"));
    }

    // Each of the register finder's six byte fields, left by a real change
    // of the keyboard's place with one character typed: "A" becomes "0A"
    // (the command box is an editable drop-down list, whose focus is its own).
    // A single character gets its "0" as the keyboard moves on to another
    // control; a list or menu opening over the box, or another window
    // becoming active, leaves it as typed until the keyboard does move on.
    void registerFinderPadsOnLeaving_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("first");  // what happens before the keyboard moves on
        for (const char* f : {"txtstart1", "txtstart2", "txtstart3", "cmbCommand", "txtScanStart", "txtScanEnd"})
            for (const char* first : {"nothing", "popup", "other window"})
                QTest::addRow("%s %s", f, first) << QString::fromLatin1(f) << QString::fromLatin1(first);
    }
    void registerFinderPadsOnLeaving() {
        QFETCH(QString, field);
        QFETCH(QString, first);
        twtest::Sandbox sb;
        sb.state->Settings.ComPortText = QStringLiteral("1");
        RecordingPrompter prompter;
        RegisterFinderWindow w(*sb.state, prompter);
        w.show();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        auto* box = w.findChild<QWidget*>(field);
        QVERIFY(box);
        auto* combo = qobject_cast<QComboBox*>(box);
        QLineEdit* edit = combo ? combo->lineEdit() : qobject_cast<QLineEdit*>(box);
        QVERIFY(edit);
        box->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(box->hasFocus());
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_A);
        QCOMPARE(edit->text(), QStringLiteral("A"));
        if (first == QLatin1String("popup")) {
            // the command box's own list; a context menu over a line box
            QMenu menu;
            menu.addAction(QStringLiteral("item"));
            if (combo) combo->showPopup();
            else menu.popup(edit->mapToGlobal(QPoint(2, 2)));
            QTRY_VERIFY(QApplication::activePopupWidget());
            QCOMPARE(edit->text(), QStringLiteral("A"));
            QApplication::activePopupWidget()->close();
            QTRY_VERIFY(!QApplication::activePopupWidget());
            QTRY_VERIFY(box->hasFocus());
        } else if (first == QLatin1String("other window")) {
            QWidget other;
            other.setWindowTitle(QStringLiteral("other"));
            other.show();
            other.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&other));
            QCOMPARE(edit->text(), QStringLiteral("A"));
            other.close();
            w.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&w));
            QTRY_VERIFY(box->hasFocus());
        }
        QCOMPARE(edit->text(), QStringLiteral("A"));
        // the keyboard moves on to a delay box
        w.delays[0]->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(w.delays[0]->hasFocus());
        QCOMPARE(edit->text(), QStringLiteral("0A"));
        // coming back selects the whole text
        box->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(edit->selectedText(), QStringLiteral("0A"));
    }

    // The command box takes what is typed, as typed: clicked, all of it
    // selected, a digit typed and Tab pressed, it holds that digit with its
    // "0", not an item of its list that begins with the digit.
    void registerFinderCommandAsTyped_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("5, the start of 5A") << "5" << "05";
        QTest::newRow("0, the start of 0A") << "0" << "00";
        QTest::newRow("a") << "a" << "0A";
        QTest::newRow("5a") << "5a" << "5A";
    }
    void registerFinderCommandAsTyped() {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        twtest::Sandbox sb;
        sb.state->Settings.ComPortText = QStringLiteral("1");
        RecordingPrompter prompter;
        RegisterFinderWindow w(*sb.state, prompter);
        w.show();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QLineEdit* edit = w.cmbCommand->lineEdit();
        QTest::mouseClick(edit, Qt::LeftButton, {}, edit->rect().center());
        QTRY_VERIFY(w.cmbCommand->hasFocus());
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, typed);
        QCOMPARE(edit->text(), shown.size() == typed.size() ? shown : typed.toUpper());
        QTest::keyClick(edit, Qt::Key_Tab);
        QTRY_VERIFY(!w.cmbCommand->hasFocus());
        QCOMPARE(w.cmbCommand->currentText(), shown);
        QCOMPARE(w.cmbCommand->count(), 2);  // nothing typed becomes an item
    }

    void memoryScanRefusesItsInput() {
        twtest::Sandbox sb;
        sb.state->Settings.ComPortText = QStringLiteral("1");
        RecordingPrompter prompter;
        MemoryScanWindow w(*sb.state, prompter);
        w.txtRom1->setText(QStringLiteral("00"));
        w.cmdStart->click();
        QCOMPARE(prompter.messages.last().text, QStringLiteral("Must Have 4 Numbers In Hex Format"));
        // boxes without a title of their own carry the program's
        QCOMPARE(prompter.messages.last().title, QString::fromLatin1(kAppTitle));
        w.txtRom1->setText(QStringLiteral("FFFF"));
        w.txtRom2->setText(QStringLiteral("0000"));
        w.cmdStart->click();
        QCOMPARE(prompter.messages.last().text, QStringLiteral("Beginning Range Must Start Smaller Then End Range"));
        QCOMPARE(prompter.messages.last().title, QString::fromLatin1(kAppTitle));
        w.txtRom1->setText(QStringLiteral("0000"));
        w.txtRom2->setText(QStringLiteral("0001"));
        w.txtstart2->clear();
        w.txtstart3->clear();
        w.cmdStart->click();
        QCOMPARE(prompter.messages.last().title, QStringLiteral("ERROR"));
        QCOMPARE(QApplication::focusWidget() == w.txtstart2 || !w.isVisible(), true);
        QVERIFY(!w.scanner().busy());
        QVERIFY(!w.link().PortOpen());
        QVERIFY(w.cmdStart->isEnabled());
    }

    void failuresAndCancel() {
        twtest::Sandbox sb;
        sb.state->Settings.ComPortText = QStringLiteral("1");
        sb.state->settings().WriteSetting(QStringLiteral("Ports"), QStringLiteral("COM1"),
                                          sb.dir.filePath(QStringLiteral("no-adaptor")));
        RecordingPrompter prompter;
        // a port that cannot be opened: its description, upper case, in the
        // box; no file is asked for
        MemoryScanWindow scan(*sb.state, prompter);
        int dialogs = 0;
        prompter.onFileDialog = [&] { ++dialogs; };
        scan.cmdStart->click();
        QTRY_VERIFY(!scan.scanner().busy());
        QVERIFY(!scan.Text1->toPlainText().isEmpty());
        QCOMPARE(scan.Text1->toPlainText(), scan.Text1->toPlainText().toUpper());
        QVERIFY(scan.cmdStart->isEnabled());
        QCOMPARE(dialogs, 0);
        prompter.onFileDialog = nullptr;

        EcuFinderWindow finder(*sb.state, prompter);
        finder.txtend3->clear();
        finder.cmdStart->click();
        QCOMPARE(prompter.messages.last().text, QStringLiteral("Invalid Byte Input.  Please Retype Correct Byte Value"));
        finder.txtstart3->setText(QStringLiteral("20"));
        finder.txtend3->setText(QStringLiteral("1F"));
        finder.cmdStart->click();
        QCOMPARE(prompter.messages.last().text, QStringLiteral("Scan From Must Be Smaller Byte Then Scan To"));
        QVERIFY(!finder.link().PortOpen());

        // CANCEL ends the ECU finder at the start of its next run
        FakePort port;
        EcuFinder f(port);
        TestClock clock(f);
        QString panel1;
        connect(&f, &ToolRunner::panel, [&](int i, const QString& t) { if (i == 1) panel1 = t; });
        clock.beforeStep = [&] { if (port.sent.size() == 6) f.cancel(); };
        f.setTwice(false);
        f.start(EcuFinderParams{});
        clock.run();
        QCOMPARE(panel1, QStringLiteral("USER CANCELED"));
        QCOMPARE(port.sent.size(), 6);  // candidates 00 and 01, then nothing
        QVERIFY(!f.busy());
    }

    // ---- over the simulator ----

    void memoryScanIntoViewer() {
        twtest::Sandbox sb;
        ConsultSim sim;
        sim.setFrameGapMs(2);
        QVERIFY(SimOnCom1(sb, sim));
        RecordingPrompter prompter;
        MemoryScanWindow w(*sb.state, prompter);
        w.resize(900, 560);
        w.show();
        w.txtRom1->setText(QStringLiteral("7FF8"));
        w.txtRom2->setText(QStringLiteral("8007"));
        // the ECU needs time to answer: generous pauses for a busy machine
        const int d[5] = {20, 20, 20, 15, 60};
        for (int k = 0; k < 5; ++k) w.delays[k]->setText(QString::number(d[k]));
        const QString base = sb.dir.filePath(QStringLiteral("scan"));
        prompter.fileAnswers << base + QStringLiteral(".twm");
        QVERIFY(StartMemoryScan(w));
        // sixteen exchanges, each waiting on the simulator's thread: on a
        // busy machine with a sanitizer build the whole scan may take
        // minutes; the wait ends as soon as the scan has
        const int scanMs = 8 * twtest::kPatientMs;
        QTRY_VERIFY_WITH_TIMEOUT(w.scanner().address() >= 0x7FFB, scanMs);
        QVERIFY(!w.grab().isNull());  // painted mid-run
        twtest::Shot(&w, QStringLiteral("memscan-running"));
        QTRY_VERIFY_WITH_TIMEOUT(!w.scanner().busy(), scanMs);
        QCOMPARE(w.StatusBar1->panel(2), QStringLiteral("END OF PROGRESS..."));
        QCOMPARE(w.StatusBar1->panel(4), QStringLiteral("80 7"));
        w.close();

        MemViewer viewer(*sb.state, prompter);
        prompter.fileAnswers << base + QStringLiteral(".twm");
        viewer.cmdOpen_Click();
        int ok = 0;
        for (int a = 0x7FF8; a <= 0x8007; ++a)
            ok += viewer.grid().cell(a) == Hex2(EcuProtocol::defaultMemoryByte(quint16(a)));
        // a reply late on a busy machine leaves a cell empty; most are there
        QVERIFY2(ok >= 12, qPrintable(QString::number(ok)));
        QCOMPARE(viewer.grid().cell(0x7FF7), QString());
        QCOMPARE(viewer.grid().cell(0x8008), QString());
    }

    // The adaptor pulled mid-scan: the memory scan's message box and the
    // register finder's activity log say so in words a user understands,
    // naming the COM port and its device, and the tool is idle again.
    void adaptorPulledMidScan_data() {
        QTest::addColumn<bool>("memory");
        QTest::newRow("memory scan") << true;
        QTest::newRow("register finder") << false;
    }
    void adaptorPulledMidScan() {
        QFETCH(bool, memory);
        twtest::Sandbox sb;
        ConsultSim sim;
        QVERIFY(SimOnCom1(sb, sim));
        sim.setEcuKind(SimKind::Engine);
        const QString expected = QStringLiteral("The adaptor on COM1 (%1) stopped answering or was unplugged.")
                                     .arg(sb.state->devicePathForPort(1));
        RecordingPrompter prompter;
        if (memory) {
            MemoryScanWindow w(*sb.state, prompter);
            w.show();
            w.txtRom1->setText(QStringLiteral("8000"));
            w.txtRom2->setText(QStringLiteral("80FF"));
            for (auto* d : w.delays) d->setText(QStringLiteral("5"));
            w.delays[2]->setText(QStringLiteral("150"));  // the wake-up's answer, on a busy machine too
            prompter.fileAnswers << sb.dir.filePath(QStringLiteral("pulled.twm"));
            QVERIFY(StartMemoryScan(w));
            QTRY_VERIFY_WITH_TIMEOUT(w.scanner().address() >= 0x8004, 30000);
            sim.vanish();
            QTRY_VERIFY_WITH_TIMEOUT(!w.scanner().busy(), 30000);
            QCOMPARE(prompter.messages.size(), 1);
            QCOMPARE(prompter.messages[0].text, expected);
            QCOMPARE(prompter.messages[0].title, QString::fromLatin1(kAppTitle));
            QVERIFY(w.cmdStart->isEnabled());
        } else {
            RegisterFinderWindow w(*sb.state, prompter);
            w.show();
            w.txtScanStart->setText(QStringLiteral("00"));
            w.txtScanEnd->setText(QStringLiteral("FF"));
            for (auto* d : w.delays) d->setText(QStringLiteral("5"));
            w.delays[2]->setText(QStringLiteral("150"));  // the wake-up's answer, on a busy machine too
            QVERIFY2(StartRegisterFinder(w), qPrintable(w.finder().transcript().join(QLatin1Char('|'))));
            // under way: the wake-up and the first registers asked for
            QTRY_VERIFY_WITH_TIMEOUT(sim.received().size() >= 3 + 2 * 3, 30000);
            sim.vanish();
            QTRY_VERIFY_WITH_TIMEOUT(!w.finder().busy(), 30000);
            QCOMPARE(w.Text4->toPlainText(), expected);
            QVERIFY(w.cmdStart->isEnabled());
        }
    }

    // The window on a disk that fills mid-scan: its box names the file and
    // the cause, the scan stops there, START is ready again.
    void memoryScanOnAFullDisk() {
        EngineScanRig rig;
        QVERIFY(rig.start());
        twtest::Sandbox& sb = rig.sb;
        RecordingPrompter& prompter = rig.prompter;
        MemoryScanWindow& w = *rig.w;
        const QString path = sb.dir.filePath(QStringLiteral("full.twm"));
        prompter.fileAnswers << path;
        w.delays[2]->setText(QStringLiteral("150"));  // the wake-up's answer, on a busy machine too
        QVERIFY(StartMemoryScan(w));
        // the port open (its lock file written), the file begun: room for
        // two more records at most from here
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(path).size() > 0, 60000);
        const qint64 room = QFileInfo(path).size() + 10;
        {
            twtest::FileSizeLimit limit(room);
            QVERIFY(limit.ok());
            QTRY_VERIFY2_WITH_TIMEOUT(!prompter.messages.isEmpty(),
                                      qPrintable(w.StatusBar1->panel(1) + QStringLiteral(" | ") + w.Text1->toPlainText()),
                                      60000);
            QTRY_VERIFY_WITH_TIMEOUT(!w.scanner().busy(), 30000);
        }
        QCOMPARE(prompter.messages.size(), 1);
        QCOMPARE(prompter.messages[0].text,
                 QStringLiteral("The memory file full.twm could not be written: %1.").arg(qt_error_string(EFBIG)));
        QVERIFY(w.scanner().address() < 0x80FF);
        QVERIFY(w.cmdStart->isEnabled());
        // every record in it whole
        QVERIFY(ReadAll(path).endsWith(QStringLiteral("\r\n")));
    }

    // The ECU is woken first; the output file is asked for once it has
    // answered ("INITIALIZE OK"), before any request. A silent ECU asks for
    // nothing; a cancelled dialog or a name that is no regular file ends the
    // run there (its description in upper case in the box, nothing more
    // sent, the name left as it was); a name with neither twm nor txt at its
    // end saves nothing, once the user agrees, and scans on screen only.
    void memoryScanAsksForTheFileOnceTheEcuAnswers_data() {
        QTest::addColumn<QString>("answer");  // file name given (empty: cancelled)
        QTest::addColumn<int>("bad");          // BadFile made at that name, -1: none
        QTest::addColumn<QString>("box");      // the activity box after the run; "*": the scan's bytes
        QTest::addColumn<bool>("silent");
        QTest::newRow("silent ECU") << "a.twm" << -1 << "" << true;
        QTest::newRow("dialog cancelled") << "" << -1 << "CANCEL WAS SELECTED." << false;
        QTest::newRow("no extension") << "noext" << -1 << "*" << false;
        QTest::newRow("a pipe") << "p.twm" << int(twtest::BadFile::Pipe) << twtest::kPipeText.toUpper() << false;
        QTest::newRow("a folder") << "f.txt" << int(twtest::BadFile::Directory) << qt_error_string(EISDIR).toUpper()
                                  << false;
    }
    void memoryScanAsksForTheFileOnceTheEcuAnswers() {
        QFETCH(QString, answer);
        QFETCH(int, bad);
        QFETCH(QString, box);
        QFETCH(bool, silent);
        EngineScanRig rig;
        QVERIFY(rig.start());
        twtest::Sandbox& sb = rig.sb;
        ConsultSim& sim = rig.sim;
        RecordingPrompter& prompter = rig.prompter;
        MemoryScanWindow& w = *rig.w;
        sim.setSilent(silent);
        w.txtRom2->setText(QStringLiteral("8001"));
        w.delays[2]->setText(QStringLiteral("150"));  // the wake-up's answer, on a busy machine too
        const QString path = answer.isEmpty() ? QString() : sb.dir.filePath(answer);
        std::unique_ptr<twtest::PipeGuard> guard;
        QString node;
        if (bad >= 0) {
            QVERIFY(twtest::MakeBadFile(path, twtest::BadFile(bad)));
            guard = std::make_unique<twtest::PipeGuard>(path);
            node = twtest::NodeIdentity(path);
        }
        QStringList atDialog;  // panel 1 and what the ECU had been sent, when asked
        prompter.onFileDialog = [&] {
            atDialog << w.StatusBar1->panel(1) << QString::fromLatin1(sim.received().toHex(' ').toUpper());
            prompter.fileAnswers = answer.isEmpty() ? QStringList{} : QStringList{path};
        };
        prompter.answers << QMessageBox::Yes;  // scan without saving
        if (silent) {
            w.cmdStart->click();
        } else {
            QVERIFY(StartMemoryScan(w));
        }
        QTRY_VERIFY_WITH_TIMEOUT(!w.scanner().busy(), twtest::kPatientMs);
        QVERIFY(w.cmdStart->isEnabled());
        if (silent) {
            QCOMPARE(w.StatusBar1->panel(1), QStringLiteral("INTIALIZE FAILED"));
            QVERIFY(atDialog.isEmpty());
            QTest::qWait(200);  // what a scan going on would have sent by now
            QCOMPARE(sim.received(), Bytes({0xFF, 0xFF, 0xEF}));
            QVERIFY(!QFile::exists(path));
            return;
        }
        QCOMPARE(atDialog, (QStringList{"INITIALIZE OK", "FF FF EF"}));
        if (box == QLatin1String("*")) {
            // asked about, agreed; both addresses scanned, nothing saved
            QCOMPARE(prompter.messages.size(), 1);
            QVERIFY(prompter.messages[0].text.contains(QStringLiteral("save nothing")));
            QCOMPARE(w.StatusBar1->panel(2), QStringLiteral("END OF PROGRESS..."));
            QCOMPARE(w.scanner().address(), 0x8002);
            QCOMPARE(QDir(sb.dir.path()).entryList({QStringLiteral("noext*")}, QDir::AllEntries), QStringList{});
            return;
        }
        QVERIFY(prompter.messages.isEmpty());
        QCOMPARE(w.Text1->toPlainText(), box);
        QCOMPARE(w.StatusBar1->panel(1), QStringLiteral("INITIALIZE OK"));
        QCOMPARE(w.StatusBar1->panel(2), QString());
        QTest::qWait(200);  // what a scan going on would have sent by now
        QCOMPARE(sim.received().right(3), Bytes({0xFF, 0xFF, 0xEF}));
        QVERIFY(!sim.received().contains(char(0xC9)));
        if (bad >= 0) QCOMPARE(twtest::NodeIdentity(path), node);
    }

    // An answer that comes after the tool has looked (D3 has passed) is no
    // answer: the memory scan's wake-up fails and it ends before its first
    // address is asked for; the ECU finder does not list the kind. This is
    // what a busy machine that runs the simulator's thread late does to a
    // test whose D3 leaves it too little room.
    void lateAnswerIsNoAnswer_data() {
        QTest::addColumn<bool>("memory");
        QTest::newRow("memory scan's wake-up") << true;
        QTest::newRow("ECU finder") << false;
    }
    void lateAnswerIsNoAnswer() {
        QFETCH(bool, memory);
        twtest::Sandbox sb;
        ConsultSim sim;
        QVERIFY(SimOnCom1(sb, sim));
        sim.setEcuKind(SimKind::Engine);
        sim.setReplyDelayMs(2000);  // far beyond the tool's look, however late it runs
        RecordingPrompter prompter;
        if (memory) {
            MemoryScanWindow w(*sb.state, prompter);
            w.show();
            w.txtRom1->setText(QStringLiteral("8000"));
            w.txtRom2->setText(QStringLiteral("80FF"));
            for (auto* d : w.delays) d->setText(QStringLiteral("5"));
            bool asked = false;  // the output file is asked for once the ECU is awake
            prompter.onFileDialog = [&] { asked = true; };
            w.cmdStart->click();
            QTRY_VERIFY_WITH_TIMEOUT(!w.scanner().busy(), twtest::kPatientMs);
            QCOMPARE(w.StatusBar1->panel(1), QStringLiteral("INTIALIZE FAILED"));
            QCOMPARE(w.scanner().address(), 0x8000);
            QCOMPARE(sim.received(), Bytes({0xFF, 0xFF, 0xEF}));
            QVERIFY(!asked);
        } else {
            EcuFinderWindow w(*sb.state, prompter);
            w.show();
            if (w.chkTxTwice->isChecked()) w.chkTxTwice->click();
            w.txtstart3->setText(QStringLiteral("EF"));
            w.txtend3->setText(QStringLiteral("EF"));
            for (auto* d : w.delays) d->setText(QStringLiteral("5"));
            w.cmdStart->click();
            QTRY_VERIFY_WITH_TIMEOUT(!w.finder().busy(), twtest::kPatientMs);
            QCOMPARE(w.StatusBar1->panel(1), QStringLiteral("END OF PROGRESS"));
            QCOMPARE(w.finder().foundList(), QStringList());
            QCOMPARE(sim.received(), Bytes({0xFF, 0xFF, 0xEF}));
        }
    }

    void ecuFinderFindsTheSimulatorsKinds_data() {
        TwiceRows();
    }
    void ecuFinderFindsTheSimulatorsKinds() {
        QFETCH(bool, twice);
        twtest::Sandbox sb;
        ConsultSim sim;
        QVERIFY(SimOnCom1(sb, sim));
        sim.setAnsweringKinds({SimKind::Engine, SimKind::Trans, SimKind::Hicas, SimKind::AC, SimKind::Airbag});
        RecordingPrompter prompter;
        EcuFinderWindow w(*sb.state, prompter);
        w.resize(900, 520);
        w.show();
        QVERIFY(w.chkTxTwice->isChecked());
        if (!twice) w.chkTxTwice->click();
        QCOMPARE(w.finder().twice(), twice);
        w.txtstart3->setText(QStringLiteral("DA"));
        w.txtend3->setText(QStringLiteral("F0"));
        for (auto* d : w.delays) d->setText(QStringLiteral("5"));
        // The finder takes each answer the moment D3 has passed: an answer
        // later than that is no answer (lateAnswerIsNoAnswer). D3 leaves
        // the simulator's thread room to answer on a busy machine.
        w.delays[2]->setText(QStringLiteral("400"));
        w.cmdStart->click();
        QVERIFY(!w.cmdStart->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(w.finder().foundList().size() >= 2, 30000);
        if (twice) {
            QVERIFY(!w.grab().isNull());  // painted mid-run
            twtest::Shot(&w, QStringLiteral("ecufinder-running"));
        }
        // refused while running
        w.close();
        QVERIFY(w.isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!w.finder().busy(), 60000);
        QCOMPARE(w.finder().foundList(),
                 (QStringList{"FOUND:  FF FF DC", "FOUND:  FF FF DF", "FOUND:  FF FF E4", "FOUND:  FF FF EA",
                              "FOUND:  FF FF EF"}));
        QCOMPARE(w.Text1->toPlainText(), w.finder().foundList().join(QLatin1Char('\n')));
        QCOMPARE(w.StatusBar1->panel(1), QStringLiteral("END OF PROGRESS"));
        const int sendings = w.finder().transcript().count(QStringLiteral("SENDING:    EA"));
        QCOMPARE(sendings, twice ? 2 : 1);
        w.close();
        QVERIFY(!w.isVisible());
        QVERIFY(!w.link().PortOpen());
    }

    void registerFinderListsTheSimulatorsRegisters() {
        twtest::Sandbox sb;
        ConsultSim sim;
        QVERIFY(SimOnCom1(sb, sim));
        sim.setEcuKind(SimKind::Engine);
        sim.setSupportedRegisters(SimKind::Engine, {0x00, 0x01, 0x0B, 0x0D, 0x30});
        RecordingPrompter prompter;
        RegisterFinderWindow w(*sb.state, prompter);
        w.resize(900, 560);
        w.show();
        w.txtScanStart->setText(QStringLiteral("00"));
        w.txtScanEnd->setText(QStringLiteral("0F"));
        for (auto* d : w.delays) d->setText(QStringLiteral("10"));
        // the pauses after which an answer is read (the wake-up's, 5A's and
        // the register's): the time a slow adaptor is given, so that the
        // simulator answers within them on a busy machine too
        for (int k : {2, 3, 4}) w.delays[k]->setText(QStringLiteral("250"));
        QVERIFY2(StartRegisterFinder(w), qPrintable(w.finder().transcript().join(QLatin1Char('|'))));
        QTRY_VERIFY_WITH_TIMEOUT(w.finder().validCount() >= 2, 30000);
        QVERIFY(!w.grab().isNull());  // painted mid-run
        twtest::Shot(&w, QStringLiteral("regfinder-running"));
        QTRY_VERIFY_WITH_TIMEOUT(!w.finder().busy(), 60000);
        QCOMPARE(w.finder().foundList(), (QStringList{"FOUND:  00", "FOUND:  01", "FOUND:  0B", "FOUND:  0D"}));
        QCOMPARE(w.StatusBar1->panel(4), QStringLiteral("TOTAL: 4"));
        QCOMPARE(w.StatusBar1->panel(1), QStringLiteral("SCAN COMPLETED"));
        const QStringList t = w.finder().transcript();
        const int at = t.indexOf(QStringLiteral("REGISTER 0B ... VALID"));
        QVERIFY(at > 7);
        QCOMPARE(t.mid(at - 7, 10),
                 (QStringList{"", "SENDING:    5A", "D4:   250 mS", "RECEIVED:   A5", "SENDING:    0B", "D5:   250 mS",
                              "RECEIVED:   0B", "REGISTER 0B ... VALID", "SENDING:    30 (STOP)", "D5:   250 mS"}));
        QVERIFY(t.contains(QStringLiteral("REGISTER 0C ... INVALID")));
        QVERIFY(sim.activeTests().isEmpty());
    }

    // ---- the Tools menu hands the connection screen's port over and back ----

    void toolsMenuHandsThePortOver_data() {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("window");
        QTest::addColumn<bool>("usesPort");
        QTest::newRow("ECU finder") << "mnuECUFind2" << "frmECUFinder2" << true;
        QTest::newRow("register finder") << "mnuRegFind2" << "frmRegFinder2" << true;
        QTest::newRow("memory scan") << "mnuMemoryScan" << "frmMemoryScan" << true;
        QTest::newRow("memory viewer") << "mnuMemViewer" << "frmMemViewer" << false;
        QTest::newRow("file compare") << "mnuCompare" << "FileCompare" << false;
    }
    void toolsMenuHandsThePortOver() {
        QFETCH(QString, item);
        QFETCH(QString, window);
        QFETCH(bool, usesPort);
        twtest::Sandbox sb;
        sb.state->settings().WriteSetting(QStringLiteral("Settings"), QStringLiteral("Display Warning"),
                                          QStringLiteral("False"));
        ConsultSim sim;
        sim.setFastMode(true);
        QVERIFY(sim.start());
        const QString link = sb.dir.filePath(QStringLiteral("com1"));
        QVERIFY(sim.createLink(link));
        sb.state->settings().WriteSetting(QStringLiteral("Ports"), QStringLiteral("COM1"), link);
        RecordingPrompter prompter;
        MainWindow win(*sb.state, prompter);
        InstallScreens(win);
        win.startUp([] { return std::optional<QSize>(QSize(1024, 768)); });
        ConnectionScreen* s = win.connectionScreen();
        QVERIFY(s && s->port().PortOpen());
        QAction* a = win.action(item);
        QVERIFY(a && a->isEnabled());
        bool seen = false, screenPortOpen = true, toolWorked = !usesPort;
        QTimer::singleShot(0, [&] {
            QWidget* tool = QApplication::activeModalWidget();
            QTRY_VERIFY(tool = QApplication::activeModalWidget());
            seen = tool->objectName() == window;
            screenPortOpen = win.connectionScreen()->port().PortOpen();
            if (auto* f = qobject_cast<EcuFinderWindow*>(tool)) {
                // the tool's own port works while the screen's is given up
                f->txtstart3->setText(QStringLiteral("EF"));
                f->txtend3->setText(QStringLiteral("EF"));
                f->delays[2]->setText(QStringLiteral("150"));
                f->cmdStart->click();
                QTRY_VERIFY_WITH_TIMEOUT(!f->finder().busy(), 20000);
                toolWorked = f->finder().foundList() == QStringList{"FOUND:  FF FF EF"};
            } else if (auto* d = qobject_cast<ScanToolDialog*>(tool)) {
                toolWorked = true;
                Q_UNUSED(d);
            }
            tool->close();
        });
        a->trigger();
        QVERIFY(seen);
        QCOMPARE(screenPortOpen, !usesPort);
        QVERIFY(toolWorked);
        // the screen has its port back once the tool has closed
        QVERIFY(win.connectionScreen()->port().PortOpen());
        QTRY_VERIFY(!win.windows().isOpen(WindowKind::EcuFinder));
    }

    // View > Rom Log: the ROM screen opens in the client area without a
    // connection and is gone when it closes.
    void romScreenFromTheViewMenu() {
        twtest::Sandbox sb;
        sb.state->settings().WriteSetting(QStringLiteral("Settings"), QStringLiteral("Display Warning"),
                                          QStringLiteral("False"));
        RecordingPrompter prompter;
        MainWindow win(*sb.state, prompter);
        InstallScreens(win);
        QVERIFY(win.windows().has(WindowKind::Rom));
        win.action(QStringLiteral("mnuViewRom"))->setEnabled(true);
        win.action(QStringLiteral("mnuViewRom"))->trigger();
        QPointer<RomWindow> rom = win.windows().find<RomWindow>(WindowKind::Rom);
        QVERIFY(rom);
        QCOMPARE(rom->objectName(), QStringLiteral("frmRom"));
        QVERIFY(win.clientArea()->isAncestorOf(rom));
        rom->close();
        QTRY_VERIFY(!rom);
    }
};

QTEST_MAIN(TestScanTools)
#include "tst_scan_tools.moc"
