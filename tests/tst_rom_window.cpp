// The ROM window over the simulated ECU: range boxes and their messages, a
// read into the grid, STOP and resume, the short-reply halt and resume, the
// adaptor pulled mid-read, saving and opening both file kinds, the close
// rules of both ways of opening.
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QtTest>
#include <memory>

#include "ConsultSim.h"
#include "RomWindowWait.h"
#include "SimWait.h"
#include "TestSupport.h"
#include "common/BitOperations.h"
#include "link/ModuleSession.h"
#include "memtools/RomFiles.h"
#include "memtools/ui/FileCompareDialog.h"
#include "memtools/ui/RomWindow.h"
#include "common/ui/ModalLoop.h"
#include "common/ui/Prompter.h"

using namespace tw;
using consultsim::ConsultSim;
using consultsim::EcuProtocol;

namespace {

QString Expected(int address) { return ByteHex(EcuProtocol::defaultMemoryByte(quint16(address))); }

// The grid shows the cell of `address` whole, its row the top row.
bool CellInView(RomWindow* w, int address) {
    QTableView* grid = w->GridECURom;
    const int row = w->grid().rowOf(address);
    const QRect cell = grid->visualRect(grid->model()->index(row, RomGridModel::columnOf(address)));
    return grid->rowAt(0) == row && grid->viewport()->rect().contains(cell);
}

struct RomRig {
    twtest::Sandbox box;
    std::unique_ptr<ConsultSim> sim;
    std::unique_ptr<ModuleSession> session;
    RecordingPrompter prompter;
    std::unique_ptr<RomWindow> win;

    AppState& st() { return *box.state; }

    // connected: a simulator on COM1 with the engine awake, the link up and
    // (romPortOpen) the ROM port opened as the ECU ROM button does.
    explicit RomRig(bool connected = true, bool romPortOpen = true) {
        st().Settings.ComPortText = QStringLiteral("1");
        st().ByteDelay = 1;
        if (connected) {
            sim = std::make_unique<ConsultSim>();
            sim->setFastMode(true);
            sim->setFrameGapMs(2);
            if (!sim->start()) return;
            st().settings().WriteSetting(QStringLiteral("Ports"), QStringLiteral("COM1"), sim->portPath());
            SerialLink wake([this](int n) { return st().devicePathForPort(n); });
            wake.setCommPort(1);
            if (!wake.open() || !twtest::WakeEcu(wake, 0xEF)) return;
            wake.close();
            st().LinkUp = true;
            session = std::make_unique<ModuleSession>(st());
            if (romPortOpen) session->OpenRomPort();
        }
        win = std::make_unique<RomWindow>(st(), prompter, session.get());
        if (session) {
            QObject::connect(session.get(), &ModuleSession::romWatchdogExpired, win.get(),
                             &RomWindow::cmdStopRom_Click);
        }
        win->resize(1000, 720);
        win->show();
        win->Text1->setText(QStringLiteral("20"));
        // A reply that is late on a busy machine is a short reply: the read
        // halts and the watchdog stops it. Shortened here so that a test can
        // read on from the failed address as a user would.
        if (session) session->WatchDogTimerRom.setInterval(300);
    }
    ~RomRig() {
        win.reset();
        session.reset();
        if (sim) sim->stop();
    }
    bool ready() const { return win && (!sim || session); }
    void range(const char* a, const char* b) {
        win->txtRom1->setText(QString::fromLatin1(a));
        win->txtRom2->setText(QString::fromLatin1(b));
    }
    int filled() const { return twtest::RomFilled(win.get()); }
    bool idleButtons() const { return twtest::RomIdle(win.get()); }
    bool readingButtons() const { return twtest::RomReadingButtons(win.get()); }
    QString path(const char* name) const { return box.dir.filePath(QString::fromLatin1(name)); }
    bool halted() const { return twtest::RomHalted(win.get()); }
    // Runs the read until `done` holds, pressing START again (from the
    // failed address) after every short-reply halt once the watchdog has
    // stopped it.
    bool readUntil(const std::function<bool()>& done, int timeoutMs = 120000) {
        return twtest::RunRomRead(win.get(), done, true, timeoutMs, &resumes);
    }
    // Reads a whole range to its end.
    bool readAll(const char* a, const char* b) {
        range(a, b);
        win->cmdStartRom->click();
        return readUntil([this] { return twtest::RomReadDone(win.get()); });
    }
    int resumes = 0;
};

}  // namespace

class TestRomWindow : public QObject {
    Q_OBJECT
private slots:
    void opening();
    void rangeRefusals_data();
    void rangeRefusals();
    void hexBoxesTakeHexOnly();
    void readRangeIntoGrid();
    void stopAndResume();
    void shortReplyHaltAndResume();
    void closedPortNeverRead();
    void adaptorPulledMidRead_data();
    void adaptorPulledMidRead();
    void adaptorPulledAfterStop_data();
    void adaptorPulledAfterStop();
    void saveClearOpenBothKinds();
    void saveAsksBeforeReplacingTheNameWritten();
    void openMessages();
    void openFailureKeepsGrid_data();
    void openFailureKeepsGrid();
    void closeRules();
    void destroyedMidRead();
    void renderMidRead();
};

void TestRomWindow::opening() {
    RomRig off(false);
    QCOMPARE(off.win->windowTitle(), QStringLiteral("ROM"));
    QCOMPARE(off.win->objectName(), QStringLiteral("frmRom"));
    QVERIFY(!off.win->cmdStartRom->isEnabled());  // no link
    QVERIFY(!off.win->cmdStopRom->isEnabled());
    QVERIFY(off.win->cmdSave->isEnabled() && off.win->cmdOpen->isEnabled());
    QCOMPARE(off.win->txtRom1->text(), QStringLiteral("8000"));
    QCOMPARE(off.win->txtRom2->text(), QStringLiteral("FFFF"));
    QCOMPARE(off.win->lblRomPos->text(), QStringLiteral("-"));
    QVERIFY(!off.win->chkBlankField->isChecked());
    QCOMPARE(off.win->GridECURom->model()->headerData(0, Qt::Vertical).toString(), QStringLiteral("80"));
}

void TestRomWindow::rangeRefusals_data() {
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("message");
    QTest::newRow("end below start") << "9000" << "8FFF" << "Beginning Range Must Start Smaller Then End Range";
    QTest::newRow("7FFF") << "7FFF" << "FFFF" << "Must Be In Range Of 8000 - FFFF Hex Only";
    QTest::newRow("0000") << "0000" << "FFFF" << "Must Be In Range Of 8000 - FFFF Hex Only";
    QTest::newRow("three digits") << "800" << "FFFF" << "Must Have 4 Numbers In Hex Format";
    QTest::newRow("end empty") << "8000" << "" << "Must Have 4 Numbers In Hex Format";
}

void TestRomWindow::rangeRefusals() {
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(QString, message);
    RomRig rig;
    QVERIFY(rig.ready());
    rig.sim->clearReceived();
    rig.win->txtRom1->setText(start);
    rig.win->txtRom2->setText(end);
    rig.win->cmdStartRom->click();
    QCOMPARE(rig.prompter.messages.size(), 1);
    QCOMPARE(rig.prompter.messages[0].text, message);
    QCOMPARE(rig.prompter.messages[0].icon, Prompter::Icon::Exclamation);
    QCOMPARE(rig.prompter.messages[0].title, QStringLiteral("OBD TARN WELL (NISSAN)"));
    QVERIFY(rig.idleButtons());
    QVERIFY(!rig.win->reader().RomReading());
    QTest::qWait(50);
    QCOMPARE(rig.sim->received(), QByteArray());  // no byte sent
}

void TestRomWindow::hexBoxesTakeHexOnly() {
    RomRig rig(false);
    QLineEdit* box = rig.win->txtRom1;
    box->clear();
    box->setFocus();
    QTest::keyClicks(box, QStringLiteral("aG -0b1"));
    QCOMPARE(box->text(), QStringLiteral("A0B1"));
    // a paste holding a character that is no hex digit is refused whole
    box->clear();
    box->insert(QStringLiteral("9G00"));
    QCOMPARE(box->text(), QString());
    box->insert(QStringLiteral("9abc"));
    QCOMPARE(box->text(), QStringLiteral("9ABC"));
    QLineEdit* delay = rig.win->Text1;
    delay->clear();
    QTest::keyClicks(delay, QStringLiteral("1a2-34"));
    QCOMPARE(delay->text(), QStringLiteral("123"));
}

void TestRomWindow::readRangeIntoGrid() {
    RomRig rig;
    QVERIFY(rig.ready());
    rig.sim->clearReceived();
    rig.range("80F0", "80F0");
    rig.win->cmdStartRom->click();
    QVERIFY(rig.readingButtons());
    QVERIFY(rig.session->WatchDogTimerRom.isActive());
    QVERIFY(rig.readUntil([&] { return twtest::RomReadDone(rig.win.get()); }));
    // the grid follows the cell read, across the columns as well as the rows
    QVERIFY(CellInView(rig.win.get(), 0x80F0));
    rig.sim->clearReceived();
    const int resumesBefore = rig.resumes;
    QVERIFY(rig.readAll("80F0", "81B7"));  // 200 addresses across a row boundary
    QVERIFY(CellInView(rig.win.get(), 0x81B7));
    QVERIFY(rig.prompter.messages.isEmpty());
    for (int a = 0x80F0; a <= 0x81B7; ++a) QCOMPARE(rig.win->grid().cell(a), Expected(a));
    QCOMPARE(rig.win->grid().cell(0x80EF), QString());
    QCOMPARE(rig.win->grid().cell(0x81B8), QString());
    QCOMPARE(rig.win->lblRomPos->text(), QStringLiteral("81 B7"));
    // each address its own exchange, in order (a late reply repeats one)
    QVERIFY(rig.sim->received().contains(QByteArray::fromHex(
        rig.resumes == resumesBefore ? "C980F0F030C980F1F030C980F2F030" : "C980F0F030")));
    QVERIFY(!rig.session->WatchDogTimerRom.isActive());
    QVERIFY(!rig.win->reader().RomReading());
    // start equal to end: one exchange
    rig.sim->clearReceived();
    const int resumes = rig.resumes;
    QVERIFY(rig.readAll("9000", "9000"));
    QCOMPARE(rig.win->grid().cell(0x9000), Expected(0x9000));
    if (rig.resumes == resumes) {
        const QByteArray exchange = QByteArray::fromHex("C99000F030");
        QTRY_VERIFY_WITH_TIMEOUT(rig.sim->received().contains(exchange), twtest::kPatientMs);
        // the stop byte of the read before may reach the ECU after the record
        // was cleared; a machine that stalled the read past the (shortened)
        // ROM watchdog once the cell was in has the watchdog's STOP send one
        // more stop byte after it
        QByteArray got = rig.sim->received();
        while (got.size() > exchange.size() && got.startsWith('\x30')) got.remove(0, 1);
        const QString seen = QString::fromLatin1(got.toHex(' '));
        QVERIFY2(got.startsWith(exchange), qPrintable(seen));
        const QByteArray after = got.mid(exchange.size());
        QVERIFY2(after.count('\x30') == after.size(), qPrintable(seen));
    }
}

void TestRomWindow::stopAndResume() {
    RomRig rig;
    QVERIFY(rig.ready());
    rig.range("8000", "8095");
    rig.win->cmdStartRom->click();
    QVERIFY(rig.readUntil([&] { return rig.filled() >= 40; }));
    rig.win->cmdStopRom->click();
    QVERIFY(rig.readUntil([&] { return rig.idleButtons(); }));  // after the exchange under way
    QVERIFY(!rig.session->WatchDogTimerRom.isActive());
    const int atStop = rig.filled();
    QVERIFY(atStop < 0x96);
    QTest::qWait(200);
    QCOMPARE(rig.filled(), atStop);  // no exchange after STOP
    QCOMPARE(rig.sim->received().right(1), QByteArray("\x30"));
    // resume from the next address
    const QByteArray from = RomAddressText(0x8000 + atStop).toLatin1();
    QVERIFY(rig.readAll(from.constData(), "8095"));
    QCOMPARE(rig.filled(), 0x96);
    for (int a = 0x8000; a <= 0x8095; ++a) QCOMPARE(rig.win->grid().cell(a), Expected(a));
}

void TestRomWindow::shortReplyHaltAndResume() {
    RomRig rig;
    QVERIFY(rig.ready());
    rig.range("A000", "A063");
    consultsim::Faults faults;
    faults.noFrames = true;
    rig.sim->setFaults(faults);  // the first reply is cut short
    // the halted read is looked at before the watchdog may stop it
    rig.session->WatchDogTimerRom.setInterval(twtest::kQuietTimeOutMs);
    rig.win->cmdStartRom->click();
    QTRY_COMPARE_WITH_TIMEOUT(rig.win->lblRomPos->text(), QStringLiteral("ERROR AT:  A000"), twtest::kPatientMs);
    QCOMPARE(rig.win->txtRom1->text(), QStringLiteral("A000"));
    QVERIFY(rig.win->reader().RomReading());  // halted
    QVERIFY(rig.readingButtons());
    QVERIFY(!rig.win->close());  // refused while halted
    QVERIFY(rig.win->isVisible());
    QCOMPARE(rig.win->grid().cell(0xA000), QString());
    // the watchdog runs STOP
    rig.session->WatchDogTimerRom.setInterval(300);
    QTRY_VERIFY_WITH_TIMEOUT(rig.idleButtons(), twtest::kPatientMs);
    QVERIFY(!rig.win->reader().RomReading());
    QVERIFY(rig.prompter.messages.isEmpty());
    // START reads on from the failed address
    rig.sim->setFaults({});
    QVERIFY(rig.readAll("A000", "A063"));
    for (int a = 0xA000; a <= 0xA063; ++a) QCOMPARE(rig.win->grid().cell(a), Expected(a));
    // a wrong length byte is not detected: the byte after it is the value
    faults = {};
    faults.lengthDelta = 3;
    rig.sim->setFaults(faults);
    QVERIFY(rig.readAll("B000", "B004"));
    QCOMPARE(rig.win->grid().cell(0xB004), Expected(0xB004));
    // a silent ECU: the reply is short at once
    faults = {};
    faults.silent = true;
    rig.sim->setFaults(faults);
    rig.range("C000", "C004");
    rig.win->cmdStartRom->click();
    QTRY_COMPARE_WITH_TIMEOUT(rig.win->lblRomPos->text(), QStringLiteral("ERROR AT:  C000"), twtest::kPatientMs);
    QTRY_VERIFY_WITH_TIMEOUT(rig.idleButtons(), twtest::kPatientMs);
}

void TestRomWindow::closedPortNeverRead() {
    // View > Rom Log... at the module menu: the link is up, the ROM port was
    // never opened. START opens it, then reads.
    {
        RomRig rig(true, false);
        QVERIFY(rig.ready());
        QVERIFY(!rig.session->NissanMscommROM.PortOpen());
        QVERIFY(rig.win->cmdStartRom->isEnabled());
        rig.range("8000", "8004");
        rig.win->cmdStartRom->click();
        QVERIFY(rig.session->NissanMscommROM.PortOpen());
        QVERIFY(rig.readUntil([&] { return twtest::RomReadDone(rig.win.get()); }));
        QCOMPARE(rig.win->grid().cell(0x8004), Expected(0x8004));
        QVERIFY(rig.prompter.messages.isEmpty());
    }
    // the port cannot be opened: refused with a message, nothing sent
    {
        RomRig rig(true, false);
        QVERIFY(rig.ready());
        rig.st().settings().WriteSetting(QStringLiteral("Ports"), QStringLiteral("COM1"),
                                         rig.path("no-such-device"));
        rig.sim->clearReceived();
        rig.win->cmdStartRom->click();
        QCOMPARE(rig.prompter.messages.size(), 1);
        QVERIFY(rig.prompter.messages[0].text.startsWith(QStringLiteral("Unable To Open The ROM Port.")));
        QVERIFY(rig.idleButtons());
        QVERIFY(!rig.win->reader().RomReading());
        rig.win->cmdStopRom_Click();  // STOP on the closed port sends nothing
        QTest::qWait(50);
        QCOMPARE(rig.sim->received(), QByteArray());
    }
    // no session at all, link flag up: refused
    {
        RomRig rig(false);
        rig.st().LinkUp = true;
        rig.win->cmdStartRom->setEnabled(true);
        rig.win->cmdStartRom->click();
        QCOMPARE(rig.prompter.messages.size(), 1);
        QVERIFY(!rig.win->reader().RomReading());
    }
}

void TestRomWindow::adaptorPulledMidRead_data() {
    QTest::addColumn<bool>("boxStaysOpen");
    QTest::newRow("box answered at once") << false;
    // the box's own loop runs while the read's step timer and the port's
    // loss come in: still one box
    QTest::newRow("box open while the port goes") << true;
}

void TestRomWindow::adaptorPulledMidRead() {
    QFETCH(bool, boxStaysOpen);
    RomRig rig;
    QVERIFY(rig.ready());
    if (boxStaysOpen) {
        // a message box runs a loop of its own under the deletion hold; it
        // stays open until the lost port has closed and the read's step
        // timer has had time to fire again
        rig.prompter.onMessage = [&rig](const Prompter::Message&) {
            const DeletionHold hold;
            QEventLoop loop;
            QTimer tick;
            QElapsedTimer closedFor;
            QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
                if (rig.session->NissanMscommROM.PortOpen()) return;
                if (!closedFor.isValid()) closedFor.start();
                if (closedFor.elapsed() >= 300) loop.quit();
            });
            tick.start(5);
            QTimer::singleShot(twtest::kPatientMs, &loop, &QEventLoop::quit);
            loop.exec();
        };
    }
    rig.range("8000", "8FFF");
    rig.win->cmdStartRom->click();
    // Pulled while the read runs: not halted, nor stopped by the shortened
    // watchdog (a machine that stalls the read past it stops it, and the
    // read would then be idle when the adaptor goes; adaptorPulledAfterStop
    // covers that). From here the watchdog has the program's own interval,
    // so that only the lost port ends the read.
    QVERIFY(rig.readUntil([&] { return rig.filled() >= 20 && !rig.halted() && rig.win->reader().RomReading(); }));
    // while it reads, no file dialog can be open under the failure's box:
    // OPEN, SAVE and COMPARE are off
    QVERIFY(!rig.win->cmdOpen->isEnabled() && !rig.win->cmdSave->isEnabled() && !rig.win->cmdCompare->isEnabled() &&
            !rig.win->cmdClearRom->isEnabled() && !rig.win->GridECURom->isEnabled());
    rig.session->WatchDogTimerRom.setInterval(4000);
    rig.sim->vanish();
    // STOP has run; START stays off, since the port has gone
    QTRY_VERIFY_WITH_TIMEOUT(!rig.win->cmdStopRom->isEnabled(), twtest::kPatientMs);
    QVERIFY(!rig.win->reader().RomReading());
    QVERIFY(!rig.win->cmdStartRom->isEnabled());
    QVERIFY(rig.win->cmdOpen->isEnabled() && rig.win->cmdSave->isEnabled() && rig.win->cmdClearRom->isEnabled() &&
            rig.win->cmdCompare->isEnabled() && rig.win->GridECURom->isEnabled());
    QTest::qWait(100);  // nothing more comes
    QCOMPARE(rig.prompter.messages.size(), 1);  // the failure, in the user's words
    QCOMPARE(rig.prompter.messages[0].text,
             QStringLiteral("The adaptor on COM1 (%1) stopped answering or was unplugged.")
                 .arg(rig.st().devicePathForPort(1)));
    const int kept = rig.filled();
    QVERIFY(kept >= 20);
    for (int a = 0x8000; a < 0x8000 + kept; ++a) QCOMPARE(rig.win->grid().cell(a), Expected(a));
    // still usable: save what was read
    rig.prompter.fileAnswers << rig.path("partial.bin");
    rig.win->cmdSave->click();
    QFile f(rig.path("partial.bin"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(int(f.size()), kept);
}

void TestRomWindow::adaptorPulledAfterStop_data() {
    QTest::addColumn<bool>("stopFirst");
    // the read stopped (by STOP or its watchdog), then the adaptor goes
    QTest::newRow("stopped, then pulled") << true;
    // the adaptor goes, and STOP (or the watchdog) comes before the loss is
    // seen: STOP's own byte finds the port gone
    QTest::newRow("pulled, STOP at once") << false;
}

// START follows the port when the adaptor goes with no read running: it
// stays off, as it is for a port already gone.
void TestRomWindow::adaptorPulledAfterStop() {
    QFETCH(bool, stopFirst);
    RomRig rig;
    QVERIFY(rig.ready());
    rig.session->WatchDogTimerRom.setInterval(4000);
    rig.range("8000", "8FFF");
    rig.win->cmdStartRom->click();
    QVERIFY(rig.readUntil([&] { return rig.filled() >= 5 && !rig.halted() && rig.win->reader().RomReading(); }));
    if (stopFirst) {
        rig.win->cmdStopRom_Click();
        QTRY_VERIFY_WITH_TIMEOUT(rig.idleButtons(), twtest::kPatientMs);
        rig.sim->vanish();
    } else {
        rig.sim->vanish();
        rig.win->cmdStopRom_Click();
    }
    QTRY_VERIFY_WITH_TIMEOUT(rig.session->NissanMscommROM.Broken(), twtest::kPatientMs);
    QTRY_VERIFY_WITH_TIMEOUT(!rig.win->reader().RomReading(), twtest::kPatientMs);
    QVERIFY(!rig.win->cmdStopRom->isEnabled());
    QVERIFY(!rig.win->cmdStartRom->isEnabled());
    QVERIFY(rig.win->cmdOpen->isEnabled() && rig.win->cmdSave->isEnabled() && rig.win->GridECURom->isEnabled());
    // a box, if any, names the adaptor that went
    for (const auto& m : rig.prompter.messages)
        QCOMPARE(m.text, QStringLiteral("The adaptor on COM1 (%1) stopped answering or was unplugged.")
                             .arg(rig.st().devicePathForPort(1)));
}

void TestRomWindow::saveClearOpenBothKinds() {
    RomRig rig;
    QVERIFY(rig.ready());
    QVERIFY(rig.readAll("9000", "90FF"));
    rig.win->grid().setCell(0x9100, QStringLiteral("*"));
    const QVector<QString> read = rig.win->grid().cells();

    // .rom and .bin (a name without extension, the
    // binary filter chosen), and .bin with empty cells as 0
    rig.prompter.fileAnswers << rig.path("image.rom") << rig.path("image") << rig.path("full.bin");
    rig.prompter.filterAnswers << QStringLiteral("Tarn Well Rom (*.rom)") << QStringLiteral("Binary (*.bin)");
    rig.win->cmdSave->click();
    rig.win->cmdSave->click();
    rig.win->chkBlankField->setChecked(true);
    rig.prompter.filterAnswers << QString();
    rig.win->cmdSave->click();
    QVERIFY(rig.prompter.messages.isEmpty());
    QCOMPARE(QFileInfo(rig.path("image.rom")).size(), qint64(26 + 256 * 6 + 5 + (kRomCellCount - 257) * 4));
    QCOMPARE(QFileInfo(rig.path("image.bin")).size(), qint64(257));
    QCOMPARE(QFileInfo(rig.path("full.bin")).size(), qint64(kRomCellCount));

    // COMPARE: the same grid saved twice is the same file
    rig.prompter.fileAnswers << rig.path("again.rom");
    rig.win->cmdSave->click();
    QString verdict;
    rig.win->openCompare = [&](QWidget* over) {
        FileCompareDialog d(rig.st(), rig.prompter, over);
        d.show();
        rig.prompter.fileAnswers << rig.path("image.rom") << rig.path("again.rom");
        d.cmdCompare1->click();
        d.cmdCompare2->click();
        d.BUTTONCompare->click();
        QTRY_VERIFY(!d.Comparing());
        verdict = d.lblResult->text();
    };
    rig.win->cmdCompare->click();
    QCOMPARE(verdict, QStringLiteral("GOOD!"));

    rig.win->cmdClearRom->click();
    QCOMPARE(rig.filled(), 0);
    rig.prompter.fileAnswers << rig.path("image.rom");
    rig.win->cmdOpen->click();
    QCOMPARE(rig.win->grid().cells(), read);
    QCOMPARE(rig.win->windowTitle(), QStringLiteral("ROM - image.rom"));

    // the packed .bin comes back from 8000 on; "*" was written as 00
    rig.prompter.fileAnswers << rig.path("image.bin");
    rig.win->cmdOpen->click();
    QCOMPARE(rig.win->windowTitle(), QStringLiteral("ROM - image.bin"));
    QCOMPARE(rig.win->grid().cell(0x8000), Expected(0x9000));
    QCOMPARE(rig.win->grid().cell(0x80FF), Expected(0x90FF));
    QCOMPARE(rig.win->grid().cell(0x8100), QStringLiteral("00"));
    QCOMPARE(rig.win->grid().cell(0x8101), QString());

    rig.prompter.fileAnswers << rig.path("full.bin");
    rig.win->cmdOpen->click();
    QCOMPARE(rig.win->grid().cell(0x8FFF), QStringLiteral("00"));
    QCOMPARE(rig.win->grid().cell(0x9000), Expected(0x9000));
    QCOMPARE(rig.filled(), kRomCellCount);

    // START drops the file name from the caption
    rig.range("8000", "8000");
    rig.win->cmdStartRom->click();
    QCOMPARE(rig.win->windowTitle(), QStringLiteral("ROM"));
    QVERIFY(rig.readUntil([&] { return twtest::RomReadDone(rig.win.get()); }));

    // a cell that is no byte: refused with its address, the old file kept
    rig.win->grid().setCell(0x8010, QStringLiteral("1FF"));
    const qint64 before = QFileInfo(rig.path("full.bin")).size();
    rig.prompter.fileAnswers << rig.path("full.bin");
    rig.win->cmdSave->click();
    QCOMPARE(rig.prompter.messages.size(), 1);
    QVERIFY(rig.prompter.messages[0].text.contains(QStringLiteral("8010")));
    QCOMPARE(QFileInfo(rig.path("full.bin")).size(), before);
    // cancelled dialogs: nothing
    rig.win->cmdSave->click();
    rig.win->cmdOpen->click();
    QCOMPARE(rig.prompter.messages.size(), 1);
}

// A name typed without extension is written with the filter's: the dialog
// asked about the name typed, so the window asks about the name written.
void TestRomWindow::saveAsksBeforeReplacingTheNameWritten() {
    RomRig rig(false);
    QVERIFY(rig.ready());
    const QString taken = rig.path("image.rom");
    {
        QFile f(taken);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    const QString asked = QStringLiteral("image.rom already exists.\nDo you want to replace it?");
    for (const auto answer : {QMessageBox::No, QMessageBox::Yes}) {
        rig.prompter.fileAnswers << rig.path("image");
        rig.prompter.filterAnswers << QStringLiteral("Tarn Well Rom (*.rom)");
        rig.prompter.answers << answer;
        rig.win->cmdSave->click();
        QCOMPARE(rig.prompter.messages.last().text, asked);
        QCOMPARE(rig.prompter.messages.last().title, QString::fromLatin1(kRomDialogTitle));
        QCOMPARE(rig.prompter.messages.last().icon, Prompter::Icon::Exclamation);
        QCOMPARE(QFileInfo(taken).size(), answer == QMessageBox::Yes ? qint64(26 + kRomCellCount * 4) : qint64(3));
    }
    QCOMPARE(rig.prompter.messages.size(), 2);
}

void TestRomWindow::openMessages() {
    RomRig rig(false);
    rig.win->grid().setCell(0x8000, QStringLiteral("AA"));
    auto write = [&](const char* name, const QByteArray& bytes) {
        QFile f(rig.path(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    write("bad.rom", "\"OBD TARN WELL rom DATA\"\r\n\"11\"\r\n");
    write("short.rom", "\"OBD TARN WELL ROM DATA\"\r\n\"11\"\r\n\"22\"\r\n");
    write("x.txt", "whatever");
    rig.prompter.fileAnswers << rig.path("bad.rom");
    rig.win->cmdOpen->click();
    QCOMPARE(rig.prompter.messages.last().text, QStringLiteral("Unknown Data Type"));
    QCOMPARE(rig.prompter.messages.last().icon, Prompter::Icon::Information);
    QCOMPARE(rig.win->grid().cell(0x8000), QStringLiteral("AA"));  // grid unchanged
    rig.prompter.fileAnswers << rig.path("x.txt");
    rig.win->cmdOpen->click();
    QCOMPARE(rig.prompter.messages.last().text, QStringLiteral("Unknown File Type"));
    QCOMPARE(rig.prompter.messages.last().icon, Prompter::Icon::Exclamation);
    QCOMPARE(rig.win->grid().cell(0x8000), QStringLiteral("AA"));
    rig.prompter.fileAnswers << rig.path("short.rom");
    rig.win->cmdOpen->click();
    QCOMPARE(rig.prompter.messages.last().text, QStringLiteral("Found Error/Corrupted In File."));
    QCOMPARE(rig.prompter.messages.last().icon, Prompter::Icon::None);
    QCOMPARE(rig.win->grid().cell(0x8000), QStringLiteral("11"));
    QCOMPARE(rig.win->grid().cell(0x8001), QStringLiteral("22"));
    QCOMPARE(rig.win->grid().cell(0x8002), QString());
    rig.prompter.fileAnswers << rig.path("missing.rom");
    rig.win->cmdOpen->click();
    QCOMPARE(rig.prompter.messages.size(), 4);
}

// A file that fails before anything of it was taken leaves the grid, and
// the caption, as they were: a long read is not lost to one wrong pick.
void TestRomWindow::openFailureKeepsGrid_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<twtest::BadFile>("kind");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");  // empty: the failure's description
    const QString corrupted = QString::fromLatin1(kRomCorrupted);
    const QString unknown = QString::fromLatin1(kRomUnknownDataType);
    using twtest::BadFile;
    QTest::newRow(".rom empty") << "empty.rom" << BadFile::Bytes << QByteArray() << corrupted;
    QTest::newRow(".rom blank line") << "blank.rom" << BadFile::Bytes << QByteArray("\r\n") << unknown;
    QTest::newRow(".rom wrong header") << "bad.rom" << BadFile::Bytes << QByteArray("\"OBD TARN WELL MEMORY DATA\"\r\n")
                                       << unknown;
    QTest::newRow(".rom missing") << "missing.rom" << BadFile::Missing << QByteArray() << QString();
    QTest::newRow(".rom a folder") << "folder.rom" << BadFile::Directory << QByteArray() << QString();
    QTest::newRow(".rom read fails") << "fails.rom" << BadFile::ReadFails << QByteArray() << QString();
    QTest::newRow(".bin missing") << "missing.bin" << BadFile::Missing << QByteArray() << QString();
    QTest::newRow(".bin a folder") << "folder.bin" << BadFile::Directory << QByteArray() << QString();
    QTest::newRow(".bin read fails") << "fails.bin" << BadFile::ReadFails << QByteArray() << QString();
    // Refused at once, never waited on: a pipe without a writer would hold
    // the window in open() for ever.
    const QString pipe = twtest::kPipeText;
    QTest::newRow(".rom a pipe") << "pipe.rom" << BadFile::Pipe << QByteArray() << pipe;
    QTest::newRow(".bin a pipe") << "pipe.bin" << BadFile::Pipe << QByteArray() << pipe;
    QTest::newRow(".bin a link to a pipe") << "link.bin" << BadFile::LinkToPipe << QByteArray() << pipe;
    QTest::newRow(".rom a device") << "null.rom" << BadFile::Device << QByteArray()
                                   << twtest::kDeviceText;
}

void TestRomWindow::openFailureKeepsGrid() {
    QFETCH(QString, name);
    QFETCH(twtest::BadFile, kind);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    RomRig rig;
    QVERIFY(rig.ready());
    QVERIFY(rig.readAll("8000", "8003"));
    const QVector<QString> read = rig.win->grid().cells();
    QCOMPARE(rig.filled(), 4);
    const QString path = rig.box.dir.filePath(name);
    QVERIFY(twtest::MakeBadFile(path, kind, bytes));
    const twtest::PipeGuard guard(path);

    rig.prompter.fileAnswers << path;
    rig.win->cmdOpen->click();
    QCOMPARE(rig.prompter.messages.size(), 1);
    if (!message.isEmpty()) QCOMPARE(rig.prompter.messages[0].text, message);
    QVERIFY(!rig.prompter.messages[0].text.isEmpty());
    QCOMPARE(rig.win->grid().cells(), read);
    QCOMPARE(rig.win->windowTitle(), QStringLiteral("ROM"));
    QVERIFY(rig.win->ProgressBar1->isHidden());
}

void TestRomWindow::closeRules() {
    {
        RomRig rig;  // from the module menu
        QVERIFY(rig.ready());
        QSignalSpy menusOn(rig.win.get(), &RomWindow::mainMenusOn);
        QSignalSpy moduleMenu(rig.win.get(), &RomWindow::showModuleMenu);
        rig.win->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(rig.win.get()));
        rig.range("8000", "80FF");
        rig.win->cmdStartRom->click();
        rig.win->txtRom2->setFocus();
        QTest::keyClick(rig.win->txtRom2, Qt::Key_Escape);
        QVERIFY(rig.win->isVisible());  // refused while reading
        QCOMPARE(menusOn.count(), 0);
        rig.win->cmdStopRom->click();
        QVERIFY(rig.readUntil([&] { return rig.idleButtons(); }));
        QVERIFY(rig.session->NissanMscommROM.PortOpen());
        rig.win->GridECURom->setFocus();
        QTest::keyClick(rig.win->GridECURom, Qt::Key_Escape);
        QVERIFY(!rig.win->isVisible());
        QCOMPARE(menusOn.count(), 1);
        QCOMPARE(moduleMenu.count(), 1);
        QVERIFY(!rig.session->NissanMscommROM.PortOpen());
    }
    {
        RomRig rig(false);  // View > Rom Log... without a connection
        QSignalSpy menusOn(rig.win.get(), &RomWindow::mainMenusOn);
        QSignalSpy moduleMenu(rig.win.get(), &RomWindow::showModuleMenu);
        QVERIFY(rig.win->close());
        QCOMPARE(menusOn.count(), 1);
        QCOMPARE(moduleMenu.count(), 0);
    }
}

void TestRomWindow::destroyedMidRead() {
    RomRig rig;
    QVERIFY(rig.ready());
    rig.range("8000", "8FFF");
    rig.win->cmdStartRom->click();
    QVERIFY(rig.readUntil([&] { return rig.filled() >= 5; }));
    rig.sim->clearReceived();
    rig.win.reset();
    QVERIFY(!rig.session->WatchDogTimerRom.isActive());
    QVERIFY(rig.sim->waitForReceived(1, twtest::kPatientMs));
    QTest::qWait(100);
    QCOMPARE(rig.sim->received().right(1), QByteArray("\x30"));
}

void TestRomWindow::renderMidRead() {
    RomRig rig;
    QVERIFY(rig.ready());
    rig.win->resize(1024, 720);
    rig.range("8000", "8FFF");
    rig.win->cmdStartRom->click();
    QVERIFY(rig.readUntil([&] { return rig.filled() >= 120 && !rig.halted(); }));
    const QString out = qEnvironmentVariable("TW_RENDER_DIR");
    if (!out.isEmpty()) QVERIFY(rig.win->grab().save(QDir(out).filePath(QStringLiteral("rom_window.png"))));
    rig.win->cmdStopRom->click();
    QVERIFY(rig.readUntil([&] { return rig.idleButtons(); }));
}

QTEST_MAIN(TestRomWindow)
#include "tst_rom_window.moc"
