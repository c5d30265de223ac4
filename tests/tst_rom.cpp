// ROM read core: the reply parse, the bytes and waits of one exchange on a
// test clock, the pass order over a range, the short-reply halt, STOP at any
// step, a failing port; the .rom and .bin files.
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <deque>

#include "EcuProtocol.h"
#include "TestSupport.h"
#include "common/BitOperations.h"
#include "memtools/FileKind.h"
#include "memtools/RomFiles.h"
#include "memtools/RomGrid.h"
#include "memtools/RomRead.h"

using namespace tw;

namespace {

// Tests the ROM read: FakePort and TestClock stand in for the serial port and the reader's timers,
// so every byte sent and every wait can be checked at an exact simulated time. Rig wires one
// RomReader to that port, a watchdog and a grid. cellRead fills the grid and position texts are
// collected, so a test starts a read, runs the clock and then checks the bytes, times, cells and
// signals. A scripted reply arrives only after the exchange's 30 byte, which ties each reply to
// the send order. The reply parser, the address texts and the .rom/.bin converters are tested
// directly, with no clock. Hex turns a spaced string such as "36 80 00" into its bytes.
QByteArray Hex(const char* text) { return QByteArray::fromHex(QByteArray(text).replace(' ', "")); }

// A port that records what is sent (with the test clock's time) and answers
// each exchange from a script: the reply is queued when 30 is sent.
struct FakePort : RomPort {
    // When open is false, isOpen reports false and output fails. When refuse is true, output fails
    // while the port still reports open.
    bool open = true;
    bool refuse = false;
    // Each accepted byte is stored with the clock time of its output. A refused byte is not
    // recorded, so sent shows only what reached the port.
    QList<QPair<quint8, qint64>> sent;
    // Holds the clock time of each emptyInput call, in order.
    QList<qint64> empties;
    // One reply is taken for each 30 byte, in order. Once the script is empty, a 30 leaves waiting
    // unchanged, and fullRangeEndsAfterFFFF relies on that.
    std::deque<QByteArray> replies;
    QByteArray waiting;
    // Must point at a live clock before the first output or emptyInput, since both dereference it.
    // Rig sets it to its own TestClock.
    qint64* clock = nullptr;
    bool isOpen() const override { return open; }
    bool output(quint8 b) override {
        if (!open || refuse) return false;
        sent.append({b, *clock});
        // Only a 30 can make a reply available, so input read before the exchange's 30 is sent
        // comes back empty.
        if (b == 0x30 && !replies.empty()) {
            waiting = replies.front();
            replies.pop_front();
        }
        return true;
    }
    void emptyInput() override {
        empties.append(*clock);
        waiting.clear();
    }
    // Hands over the pending bytes and clears them in one step, so a second takeInput without a
    // new 30 returns nothing.
    QByteArray takeInput() override { return std::exchange(waiting, {}); }
    void setPolled() override {}
    QString errorString() const override { return QStringLiteral("port gone"); }
};

// Runs the scheduled steps in time order, advancing a clock.
struct TestClock {
    qint64 now = 0;
    // Steps are keyed by due time. Steps due at the same time run in the order they were
    // scheduled, because multimap inserts after equal keys.
    std::multimap<qint64, std::function<void()>> due;
    RomReader::Scheduler scheduler() {
        return [this](int ms, std::function<void()> next) { due.emplace(now + ms, std::move(next)); };
    }
    QList<int> waits;  // every wait asked for
    // Works like scheduler, but also appends each requested wait in milliseconds to waits.
    RomReader::Scheduler recordingScheduler() {
        return [this](int ms, std::function<void()> next) {
            waits.append(ms);
            due.emplace(now + ms, std::move(next));
        };
    }
    // Runs until nothing is due (or `limit` steps).
    void run(int limit = 100000) {
        // Each pass counts one step against limit. When limit runs out, the remaining steps stay
        // in due. now jumps straight to each step's time rather than advancing a millisecond at a
        // time.
        while (!due.empty() && limit-- > 0) {
            auto it = due.begin();
            now = it->first;
            // The step is removed before it runs. Any step it schedules, even for the same time,
            // is queued behind it and never erased by mistake.
            auto fn = std::move(it->second);
            due.erase(it);
            fn();
        }
    }
    // Runs exactly one step and returns false when nothing is due. Tests use it to stop the reader
    // between two chosen steps.
    bool step() {
        if (due.empty()) return false;
        auto it = due.begin();
        now = it->first;
        auto fn = std::move(it->second);
        due.erase(it);
        fn();
        return true;
    }
};

// Member order is construction order: box, port and watchdog must exist before reader, which takes
// references to all three.
struct Rig {
    twtest::Sandbox box;
    TestClock clock;
    FakePort port;
    QTimer watchdog;
    RomReader reader;
    RomGridModel grid;
    QStringList positions;
    Rig() : reader(*box.state, port, watchdog) {
        port.clock = &clock.now;
        // No event loop runs in these tests, so the watchdog never fires. Tests only check whether
        // the reader started or stopped it, and call stop themselves where the watchdog would.
        watchdog.setInterval(4000);
        box.state->LinkUp = true;
        // This is the default delay between bytes. Tests that check timing set their own value.
        box.state->ByteDelay = 20;
        // Tests that don't check the waits switch to the plain scheduler, so waits does not grow.
        reader.setScheduler(clock.recordingScheduler());
        QObject::connect(&reader, &RomReader::cellRead, &grid, &RomGridModel::setCell);
        QObject::connect(&reader, &RomReader::position, [this](const QString& t) { positions << t; });
    }
    // Keeps the send order and drops the times.
    QByteArray sentBytes() const {
        QByteArray b;
        for (const auto& s : port.sent) b.append(char(s.first));
        return b;
    }
};

}  // namespace

// Each private slot is one Qt Test case. A slot ending in _data supplies the rows for the slot of
// the same name.
class TestRom : public QObject {
    Q_OBJECT
private slots:
    void replyParse_data();
    void replyParse();
    void oneExchangeBytesAndWaits();
    void rangeOrderAndEnd();
    void fullRangeEndsAfterFFFF();
    void shortReplyHalts();
    void stopAtEveryStep();
    void failingPortRunsStop();
    void linkDownHalts();
    void portLostWhileHalted();
    void positionTexts();
    void simulatorRomImage();

    void fileKinds_data();
    void fileKinds();
    void romRoundTrip();
    void romReaderCases_data();
    void romReaderCases();
    void romReaderBounds();
    void binBytes();
    void binRefusesBadCellBeforeWriting();
    void binReadBounds();
    void saveKeepsOldFileOnRefusal();
};

void TestRom::replyParse_data() {
    QTest::addColumn<int>("address");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("found");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("length");
    // With an address, the echo 36 H L is searched for first. Without a match, or with -1, the
    // search for FF starts at index 3. The byte after FF is the length and the next one is the
    // value.
    QTest::newRow("plain") << 0x8000 << Hex("36 80 00 FF 01 5A") << true << 0x5A << 1;
    // Index 1 holds FF but lies before index 3, so the frame starts at the FF at index 3: length
    // 01, value A5.
    QTest::newRow("FF in echo starts nothing") << -1 << Hex("36 FF 10 FF 01 A5") << true << 0xA5 << 1;
    QTest::newRow("value FF") << -1 << Hex("36 80 00 FF 01 FF") << true << 0xFF << 1;
    QTest::newRow("junk before FF") << -1 << Hex("36 80 00 00 FF 01 12") << true << 0x12 << 1;
    QTest::newRow("frame twice") << -1 << Hex("36 80 00 FF 01 5A FF 01 5A") << true << 0x5A << 1;
    QTest::newRow("wrong length not tested") << -1 << Hex("36 80 00 FF 07 33") << true << 0x33 << 7;
    QTest::newRow("length FF") << -1 << Hex("36 80 00 FF FF 44") << true << 0x44 << 0xFF;
    // When the value byte is missing, found is false but the length already read is still
    // reported.
    QTest::newRow("no value") << -1 << Hex("36 80 00 FF 01") << false << 0 << 1;
    QTest::newRow("no length") << -1 << Hex("36 80 00 FF") << false << 0 << 0;
    QTest::newRow("three bytes") << -1 << Hex("36 80 00") << false << 0 << 0;
    QTest::newRow("empty") << -1 << QByteArray() << false << 0 << 0;
    QTest::newRow("no FF") << -1 << Hex("36 80 00 01 02 03 04") << false << 0 << 0;
    QTest::newRow("FF only in echo") << -1 << Hex("FF FF FF 01 5A") << false << 0 << 0;
    // a late CF of the exchange before: with the address the echo is found
    QTest::newRow("late CF, no address") << -1 << Hex("CF 36 90 FF FF 01 65") << true << 0x01 << 0xFF;
    // The echo 36 90 FF is found at index 1, so the search starts at index 4: FF, length 01, value
    // 65.
    QTest::newRow("late CF, echo found") << 0x90FF << Hex("CF 36 90 FF FF 01 65") << true << 0x65 << 1;
    // The echo 36 80 01 sits at index 3. The search from index 6 finds FF 01 45, which skips the
    // stale 01 44 CF before it.
    QTest::newRow("late frame tail") << 0x8001 << Hex("01 44 CF 36 80 01 FF 01 45") << true << 0x45 << 1;
    QTest::newRow("echo FF starts nothing") << 0xFF10 << Hex("36 FF 10 FF 01 A5") << true << 0xA5 << 1;
    // The echo 37 81 01 doesn't match 8000, so the search falls back to index 3, just as with no
    // address.
    QTest::newRow("wrong echo: bytes 1..3 skipped") << 0x8000 << Hex("37 81 01 FF 01 5A") << true << 0x5A << 1;
    QTest::newRow("echo, no value") << 0x8000 << Hex("CF 36 80 00 FF 01") << false << 0 << 1;
}

// value is only compared when the frame was found. length is always compared, so a cut-off frame's
// length is checked too.
void TestRom::replyParse() {
    QFETCH(int, address);
    QFETCH(QByteArray, reply);
    QFETCH(bool, found);
    QFETCH(int, value);
    QFETCH(int, length);
    const RomReplyParse p = ParseRomReply(reply, address);
    QCOMPARE(p.found, found);
    if (found) QCOMPARE(int(p.value), value);
    QCOMPARE(p.length, length);
}

void TestRom::oneExchangeBytesAndWaits() {
    Rig r;
    r.box.state->ByteDelay = 17;
    r.port.replies.push_back(Hex("36 9A 1F FF 01 C3"));
    // The third argument is the wait after F0, before the 30. Here it is 33, which is the 52 to 85
    // step below.
    r.reader.start(0x9A1F, 0x9A1F, 33);
    r.clock.run();
    // C9 H L F0 30, each its own output, at 1 / +17 / +17 / +17 / +33 ms
    QCOMPARE(r.sentBytes(), Hex("C9 9A 1F F0 30"));
    QList<qint64> at;
    for (const auto& s : r.port.sent) at << s.second;
    // Traced: first the 1 ms wait, so C9 goes out at 1. H, L and F0 each follow after ByteDelay 17
    // (18, 35, 52), and 30 follows after the 33 ms wait (85).
    QCOMPARE(at, (QList<qint64>{1, 18, 35, 52, 85}));
    QCOMPARE(r.port.empties.first(), qint64(1));  // input emptied after the 1 ms wait
    QCOMPARE(r.grid.cell(0x9A1F), QStringLiteral("C3"));
    // position is emitted once per address, with the low byte written as is.
    QCOMPARE(r.positions, QStringList{QStringLiteral("9A 1F")});
    QCOMPARE(r.box.state->RequestRegister, 256);
    QVERIFY(!r.reader.RomReading());
    QVERIFY(!r.watchdog.isActive());
    // empty ROM DELAY (0): no wait after F0, 30 follows at once
    Rig z;
    z.box.state->ByteDelay = 0;
    z.port.replies.push_back(Hex("36 80 00 FF 01 01"));
    z.reader.start(0x8000, 0x8000, 0);
    z.clock.run();
    QCOMPARE(z.sentBytes(), Hex("C9 80 00 F0 30"));
    // With both delays at zero, all five bytes carry the same clock time.
    QCOMPARE(z.port.sent.last().second, z.port.sent.first().second);
}

void TestRom::rangeOrderAndEnd() {
    Rig r;
    QSignalSpy finished(&r.reader, &RomReader::finished);
    QList<int> order;
    QObject::connect(&r.reader, &RomReader::cellRead, [&](int a, const QString&) { order << a; });
    // Every reply echoes 8000, so the echo doesn't match and the search falls back to index 3. The
    // value is the address's low byte, so cell 80F0 reads "F0".
    for (int a = 0x80F0; a <= 0x810A; ++a) r.port.replies.push_back(QByteArray::fromHex("368000FF01") + char(a & 0xFF));
    r.reader.start(0x80F0, 0x810A, 25);
    // start itself starts the watchdog, before the clock runs any step.
    QVERIFY(r.watchdog.isActive());
    r.clock.run();
    // 0x810A - 0x80F0 + 1 = 27 addresses, crossing the row boundary from 80FF to 8100.
    QCOMPARE(order.size(), 0x810A - 0x80F0 + 1);
    for (int i = 0; i < order.size(); ++i) QCOMPARE(order[i], 0x80F0 + i);
    QCOMPARE(r.grid.cell(0x80F0), QStringLiteral("F0"));
    QCOMPARE(r.grid.cell(0x810A), QStringLiteral("0A"));
    QCOMPARE(r.grid.cell(0x810B), QString());
    QCOMPARE(finished.count(), 1);
    QVERIFY(!r.reader.RomReading());
    // no stop byte after the range's end beyond each exchange's own 30
    QCOMPARE(r.sentBytes().count(char(0x30)), order.size());
}

void TestRom::fullRangeEndsAfterFFFF() {
    Rig r;
    r.box.state->ByteDelay = 0;
    int count = 0, last = 0;
    QObject::connect(&r.reader, &RomReader::cellRead, [&](int a, const QString&) { ++count; last = a; });
    r.port.replies.clear();
    // every exchange answers 36 H L FF 01 00
    r.reader.setScheduler(r.clock.scheduler());
    // The reply script is empty, so each 30 leaves waiting as this handler set it. The echo 0000
    // never matches and parsing falls back. The count can only reach 32768 if position comes after
    // the input is emptied; an emptyInput after it would clear the reply.
    QObject::connect(&r.reader, &RomReader::position, [&] { r.port.waiting = Hex("36 00 00 FF 01 00"); });
    r.reader.start(0x8000, 0xFFFF, 0);
    // The step limit is raised far above the default, so the 32768 exchanges are not cut short.
    r.clock.run(10000000);
    QCOMPARE(count, 32768);
    QCOMPARE(last, 0xFFFF);
    QVERIFY(!r.reader.RomReading());
    // After the last address the reader's address sits one past FFFF, at 10000, and does not wrap
    // to 0.
    QCOMPARE(r.reader.RomAddress(), 0x10000);
}

void TestRom::shortReplyHalts() {
    Rig r;
    QSignalSpy halted(&r.reader, &RomReader::shortReply);
    QSignalSpy stopped(&r.reader, &RomReader::stopped);
    // The cell is pre-filled so the test can show that a short reply leaves it untouched.
    r.grid.setCell(0x9A05, QStringLiteral("77"));
    r.port.replies.push_back(Hex("36 9A 04 FF 01 11"));
    // This reply ends at the length byte, with no value, so the read halts at 9A05.
    r.port.replies.push_back(Hex("36 9A 05 FF 01"));
    r.reader.start(0x9A04, 0x9A10, 25);
    r.clock.run();
    QCOMPARE(halted.count(), 1);
    QCOMPARE(halted.at(0).at(0).toInt(), 0x9A05);
    QCOMPARE(RomErrorText(0x9A05), QStringLiteral("ERROR AT:  9A05"));
    // The halted address's position is still emitted, with the low byte 05 written as "5".
    QCOMPARE(r.positions.last(), QStringLiteral("9A 5"));
    QCOMPARE(r.grid.cell(0x9A05), QStringLiteral("77"));  // keeps its former content
    QVERIFY(r.reader.RomReading());                       // halted
    QVERIFY(!r.reader.running());
    QVERIFY(r.watchdog.isActive());  // STOP is left to the watchdog
    QCOMPARE(stopped.count(), 0);
    const int sentBefore = r.port.sent.size();
    r.reader.stop();  // what the watchdog runs
    QCOMPARE(stopped.count(), 1);
    // stop sends exactly one byte, a 30, and nothing else.
    QCOMPARE(r.port.sent.size(), sentBefore + 1);
    QCOMPARE(r.port.sent.last().first, quint8(0x30));
    QVERIFY(!r.watchdog.isActive());
    // resume from the failed address
    r.port.replies.push_back(Hex("36 9A 05 FF 01 55"));
    // Restarting for a single address reads the address that failed before.
    r.reader.start(0x9A05, 0x9A05, 25);
    r.clock.run();
    QCOMPARE(r.grid.cell(0x9A05), QStringLiteral("55"));
}

void TestRom::stopAtEveryStep() {
    // STOP after any number of steps: an exchange under way runs to its end
    // first (a 30 between C9 and the address bytes would be taken as an
    // address), then STOP's 30 is the last byte; nothing follows.
    for (int steps = 0; steps < 9; ++steps) {
        Rig r;
        r.reader.setScheduler(r.clock.scheduler());
        QSignalSpy stopped(&r.reader, &RomReader::stopped);
        for (int i = 0; i < 4; ++i) r.port.replies.push_back(Hex("36 80 00 FF 01 5A"));
        r.reader.start(0x8000, 0x8003, 25);
        for (int i = 0; i < steps; ++i) r.clock.step();
        r.reader.stop();
        r.clock.run();
        QCOMPARE(stopped.count(), 1);
        QVERIFY(!r.reader.RomReading());
        const QByteArray sent = r.sentBytes();
        // Each exchange is five bytes and STOP adds a single 30. For example, two exchanges make
        // 11 bytes, and 11 % 5 is 1.
        QCOMPARE(sent.size() % 5, 1);
        QCOMPARE(sent.right(1), Hex("30"));
        const int exchanges = int(sent.size() / 5);
        QVERIFY(exchanges >= 1 && exchanges <= 2);
        for (int k = 0; k < exchanges; ++k) {
            // Byte 2 is the low address byte, so the second exchange is expected as C9 80 01 F0
            // 30.
            QCOMPARE(sent.mid(k * 5, 5), Hex("C9 80 00 F0 30").replace(2, 1, QByteArray(1, char(k))));
            QCOMPARE(r.grid.cell(0x8000 + k), QStringLiteral("5A"));  // the exchange's value is kept
        }
        // The cell after the last exchange stays empty, so no exchange began after STOP.
        QCOMPARE(r.grid.cell(0x8000 + exchanges), QString());
        QVERIFY(!r.watchdog.isActive());
    }
}

void TestRom::failingPortRunsStop() {
    Rig r;
    QStringList failures;
    QSignalSpy stopped(&r.reader, &RomReader::stopped);
    QObject::connect(&r.reader, &RomReader::failed, [&](const QString& e) { failures << e; });
    r.port.replies.push_back(Hex("36 80 00 FF 01 5A"));
    r.reader.start(0x8000, 0x8010, 25);
    r.clock.step();  // the 1 ms wait
    r.clock.step();  // C9 sent
    // Once the port is closed, output fails without recording anything, so STOP's 30 never shows
    // in sent. The failure text is the port's errorString.
    r.port.open = false;  // the adaptor is pulled
    r.clock.run();
    QCOMPARE(failures, QStringList{QStringLiteral("port gone")});
    QCOMPARE(stopped.count(), 1);
    QVERIFY(!r.reader.RomReading());
    QVERIFY(!r.watchdog.isActive());
    // nothing was sent on the closed port (the last byte is the H)
    QCOMPARE(r.sentBytes(), Hex("C9 80"));
}

void TestRom::portLostWhileHalted() {
    Rig r;
    QStringList failures;
    QObject::connect(&r.reader, &RomReader::failed, [&](const QString& e) { failures << e; });
    // The reply stops at FF and has no length byte, so the read halts at 8000 with the watchdog
    // still active.
    r.port.replies.push_back(Hex("36 80 00 FF"));  // short: halted
    r.reader.start(0x8000, 0x8010, 25);
    r.clock.run();
    QVERIFY(r.reader.RomReading());
    r.port.open = false;
    // portLost ends a halted read at once, reports the given text through failed, and stops the
    // watchdog.
    r.reader.portLost(QStringLiteral("device gone"));
    QCOMPARE(failures, QStringList{QStringLiteral("device gone")});
    QVERIFY(!r.reader.RomReading());
    QVERIFY(!r.watchdog.isActive());
    r.reader.portLost(QStringLiteral("again"));  // idle: nothing
    QCOMPARE(failures.size(), 1);
}

void TestRom::linkDownHalts() {
    Rig r;
    r.port.replies.push_back(Hex("36 80 00 FF 01 5A"));
    r.port.replies.push_back(Hex("36 80 01 FF 01 5B"));
    QObject::connect(&r.reader, &RomReader::cellRead, [&](int a, const QString&) {
        // LinkUp is cleared inside the handler for the first cell, before the next exchange
        // begins.
        if (a == 0x8000) r.box.state->LinkUp = false;
    });
    r.reader.start(0x8000, 0x8005, 25);
    r.clock.run();
    QCOMPARE(r.grid.cell(0x8001), QString());
    QVERIFY(r.reader.RomReading());  // halted; the watchdog will stop it
    QVERIFY(r.watchdog.isActive());
}

void TestRom::positionTexts() {
    // The high byte takes two digits and the low byte takes no leading zero, so 8000 becomes "80
    // 0".
    QCOMPARE(RomPositionText(0x8000), QStringLiteral("80 0"));
    QCOMPARE(RomPositionText(0x9A1F), QStringLiteral("9A 1F"));
    QCOMPARE(RomPositionText(0x9A05), QStringLiteral("9A 5"));
    QCOMPARE(RomAddressText(0x800A), QStringLiteral("800A"));
    RomGridModel m;
    // There are 128 rows, for high bytes 80 to FF, and 256 columns, for low bytes. Address 81FF is
    // row 81 - 80 = 1, column FF = 255.
    QCOMPARE(m.rowCount(), 128);
    QCOMPARE(m.columnCount(), 256);
    QCOMPARE(m.headerData(0, Qt::Vertical).toString(), QStringLiteral("80"));
    QCOMPARE(m.headerData(127, Qt::Vertical).toString(), QStringLiteral("FF"));
    QCOMPARE(m.headerData(10, Qt::Horizontal).toString(), QStringLiteral("0A"));
    m.setCell(0x81FF, QStringLiteral("AB"));
    QCOMPARE(m.index(1, 255).data().toString(), QStringLiteral("AB"));
}

void TestRom::simulatorRomImage() {
    // the simulator answers memory reads from a .bin image, and its fault
    // modes give the replies the read must handle
    QTemporaryDir dir;
    QByteArray image(0x100, '\0');
    // Image byte i holds FF - i, so offset 10 holds EF and offset 12 holds ED.
    for (int i = 0; i < image.size(); ++i) image[i] = char(0xFF - i);
    QVERIFY(WriteWholeFile(QStringLiteral("ROM image"), dir.filePath(QStringLiteral("img.bin")), image).ok);
    consultsim::EcuProtocol ecu;
    QVERIFY(ecu.loadMemoryImage(dir.filePath(QStringLiteral("img.bin"))));
    QVERIFY(!ecu.loadMemoryImage(dir.filePath(QStringLiteral("none.bin"))));
    // The lambda sends C9, H, L and F0 and collects each answer, then the next frame, then the
    // answer to 30. All of it goes into one reply.
    auto exchange = [&](quint16 address) {
        QByteArray reply;
        for (quint8 b : {quint8(0xC9), quint8(address >> 8), quint8(address & 0xFF), quint8(0xF0)}) reply += ecu.receive(b);
        reply += ecu.nextFrame();
        reply += ecu.receive(0x30);
        return reply;
    };
    // The simulator gets these three bytes before the first read. The replies expected below are
    // those that follow this sequence.
    ecu.receive(0xFF);
    ecu.receive(0xFF);
    ecu.receive(0xEF);
    QByteArray reply = exchange(0x8010);
    // Address 8010 maps to image offset 10, whose byte is EF. The trailing CF is the answer to the
    // 30.
    QCOMPARE(reply, Hex("36 80 10 FF 01 EF CF"));
    QCOMPARE(int(ParseRomReply(reply).value), 0xEF);
    consultsim::Faults f;
    f.noFrames = true;
    ecu.setFaults(f);
    QVERIFY(!ParseRomReply(exchange(0x8011)).found);
    f = {};
    f.lengthDelta = 2;
    ecu.setFaults(f);
    reply = exchange(0x8012);
    // lengthDelta adds 2 to the length byte (1 + 2 = 3). The value is still the image byte at
    // offset 12, which is ED.
    QCOMPARE(ParseRomReply(reply).length, 3);
    QCOMPARE(int(ParseRomReply(reply).value), 0xED);
    f = {};
    f.silent = true;
    ecu.setFaults(f);
    QVERIFY(exchange(0x8013).isEmpty());
}

// Only the file name counts, not its folders, and its last three characters must be a lowercase
// "rom" or "bin". No dot is needed, a two-character name is too short, and upper or mixed case is
// Unknown.
void TestRom::fileKinds_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("kind");
    QTest::newRow("rom") << "a.rom" << int(FileKind::Rom);
    QTest::newRow("bin") << "b.bin" << int(FileKind::Bin);
    QTest::newRow("ROM") << "/x/A.ROM" << int(FileKind::Unknown);
    QTest::newRow("Rom") << "/x/A.Rom" << int(FileKind::Unknown);
    QTest::newRow("Bin") << "b.Bin" << int(FileKind::Unknown);
    QTest::newRow("name rom, no dot") << "/x/rom" << int(FileKind::Rom);
    QTest::newRow("xrom") << "/x/axrom" << int(FileKind::Rom);
    QTest::newRow("two characters") << "/x/om" << int(FileKind::Unknown);
    QTest::newRow("txt") << "a.txt" << int(FileKind::Txt);
    QTest::newRow("folder named .rom") << "/x.rom/a" << int(FileKind::Unknown);
}

void TestRom::fileKinds() {
    QFETCH(QString, name);
    QFETCH(int, kind);
    QCOMPARE(int(FileKindOf(name)), kind);
    // These RomSavePath checks don't depend on the row, so they run again for every row.
    QCOMPARE(RomSavePath(QStringLiteral("/d/img"), QStringLiteral("Binary (*.bin)")), QStringLiteral("/d/img.bin"));
    QCOMPARE(RomSavePath(QStringLiteral("/d/img"), QStringLiteral("Tarn Well Rom (*.rom)")), QStringLiteral("/d/img.rom"));
    // An upper-case .ROM is not recognised, so the filter's .rom is appended after it.
    QCOMPARE(RomSavePath(QStringLiteral("/d/A.ROM"), QStringLiteral("Tarn Well Rom (*.rom)")), QStringLiteral("/d/A.ROM.rom"));
    // A name that already ends in lowercase .bin keeps it, even when the filter is for .rom.
    QCOMPARE(RomSavePath(QStringLiteral("/d/img.bin"), QStringLiteral("Tarn Well Rom (*.rom)")), QStringLiteral("/d/img.bin"));
}

void TestRom::romRoundTrip() {
    QVector<QString> cells(kRomCellCount);
    cells[0] = QStringLiteral("5A");
    cells[1] = QStringLiteral("*");
    // Index 300 is address 812C. Any text, not only hex, is written as one quoted line.
    cells[300] = QStringLiteral("hello world");
    cells[kRomCellCount - 1] = QStringLiteral("FF");
    QByteArray bytes;
    QVERIFY(RomTextBytes(cells, bytes).ok);
    // header 26 bytes, read cells 6, empty cells 4
    QVERIFY(bytes.startsWith("\"OBD TARN WELL ROM DATA\"\r\n\"5A\"\r\n\"*\"\r\n\"\"\r\n"));
    // Worked: a 26-byte header, then "5A" at 6 bytes, "*" at 5 bytes, the 11-character text at 15
    // bytes, "FF" at 6 bytes, and 4 bytes for each remaining empty cell.
    QCOMPARE(bytes.size(), 26 + 6 + 5 + 15 + 6 + (kRomCellCount - 4) * 4);
    QVERIFY(bytes.endsWith("\"\"\r\n\"FF\"\r\n"));
    const RomTextRead back = ParseRomText(bytes);
    QCOMPARE(int(back.status), int(RomTextRead::Status::Ok));
    QCOMPARE(back.cells, cells);
    // a cell that could not come back is refused, naming its address
    cells[5] = QStringLiteral("a\"b");
    const RomWrite w = RomTextBytes(cells, bytes);
    QVERIFY(!w.ok);
    QVERIFY(w.error.contains(QStringLiteral("8005")));
}

void TestRom::romReaderCases_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("cells");
    const QByteArray head = "\"OBD TARN WELL ROM DATA\"\r\n";
    QByteArray hundred = head;
    // Values 0 to F repeat as one upper-case digit each, so cells[15] is "F".
    for (int i = 0; i < 100; ++i) hundred += "\"" + QByteArray::number(i % 16, 16).toUpper() + "\"\r\n";
    QTest::newRow("empty file") << QByteArray() << int(RomTextRead::Status::Corrupted) << 0;
    QTest::newRow("header only") << head << int(RomTextRead::Status::Corrupted) << 0;
    // Fewer values than the grid holds marks the file as Corrupted, but the 100 values read are
    // kept.
    QTest::newRow("100 values") << hundred << int(RomTextRead::Status::Corrupted) << 100;
    // The header must match exactly: changed case or an extra blank gives UnknownDataType, and no
    // cells are read.
    QTest::newRow("header case") << QByteArray("\"OBD TARN WELL Rom DATA\"\r\n") << int(RomTextRead::Status::UnknownDataType) << 0;
    QTest::newRow("header blank") << QByteArray("\"OBD TARN WELL ROM DATA \"\r\n") << int(RomTextRead::Status::UnknownDataType) << 0;
    QByteArray commas = head;
    // Each line gives two cells, one quoted and one bare, split by a comma and ended by a bare LF.
    // So kRomCellCount / 2 lines fill the grid.
    for (int i = 0; i < kRomCellCount / 2; ++i) commas += "\"01\",02\n";
    QTest::newRow("commas and LF") << commas << int(RomTextRead::Status::Ok) << kRomCellCount;
    QByteArray extra = commas + "\"99\"\r\n\"98\"\r\n";
    QTest::newRow("values after the last ignored") << extra << int(RomTextRead::Status::Ok) << kRomCellCount;
}

void TestRom::romReaderCases() {
    QFETCH(QByteArray, file);
    QFETCH(int, status);
    QFETCH(int, cells);
    const RomTextRead r = ParseRomText(file);
    QCOMPARE(int(r.status), status);
    QCOMPARE(r.cells.size(), cells);
    if (cells == 100) {
        QCOMPARE(r.cells[0], QStringLiteral("0"));
        QCOMPARE(r.cells[15], QStringLiteral("F"));
    }
    if (cells == kRomCellCount) {
        QCOMPARE(r.cells[0], QStringLiteral("01"));
        QCOMPARE(r.cells[1], QStringLiteral("02"));
    }
}

void TestRom::romReaderBounds() {
    // a value beyond the length bound marks the file damaged; the values
    // before it are kept
    QByteArray f = "\"OBD TARN WELL ROM DATA\"\r\n\"11\"\r\n\"";
    // This value is 10 characters longer than kRomMaxValueLength allows.
    f += QByteArray(kRomMaxValueLength + 10, 'A');
    f += "\"\r\n";
    const RomTextRead r = ParseRomText(f);
    QCOMPARE(int(r.status), int(RomTextRead::Status::Corrupted));
    QCOMPARE(r.cells, QVector<QString>{QStringLiteral("11")});
    // an unterminated, huge first line is no header
    QCOMPARE(int(ParseRomText(QByteArray(100000, 'x')).status), int(RomTextRead::Status::UnknownDataType));
}

void TestRom::binBytes() {
    QVector<QString> cells(kRomCellCount);
    QByteArray out;
    // The second argument chooses the layout. With false only non-empty cells are written, packed
    // in address order. With true every cell is written, and an empty cell becomes 0.
    QVERIFY(RomBinBytes(cells, false, out).ok);
    QCOMPARE(out.size(), 0);  // empty grid, box cleared: empty file
    QVERIFY(RomBinBytes(cells, true, out).ok);
    QCOMPARE(out, QByteArray(kRomCellCount, '\0'));
    // 9000..9FFF read
    for (int a = 0x9000; a <= 0x9FFF; ++a) cells[a - 0x8000] = ByteHex(quint8(a * 7));
    QVERIFY(RomBinBytes(cells, false, out).ok);
    // The 4096 filled cells become 4096 bytes, starting with the cell at 9000.
    QCOMPARE(out.size(), 4096);
    QCOMPARE(quint8(out[0]), quint8(0x9000 * 7));
    QVERIFY(RomBinBytes(cells, true, out).ok);
    QCOMPARE(out.size(), kRomCellCount);
    // In the full image the byte's offset equals the address minus 8000, so 9000 is at 1000.
    QCOMPARE(quint8(out[0x1000]), quint8(0x9000 * 7));
    QCOMPARE(quint8(out[0]), quint8(0));
    // "*", texts that are no number, one digit
    cells[0] = QStringLiteral("*");
    cells[1] = QStringLiteral("hello");
    cells[2] = QStringLiteral("A");
    QVERIFY(RomBinBytes(cells, false, out).ok);
    // "*" and "hello" are not numbers and become 00. The single digit "A" becomes 0A.
    QCOMPARE(out.left(3), Hex("00 00 0A"));
    // back as cells: the first bytes land at 8000
    const RomBinRead b = RomCellsFromBin(out);
    QCOMPARE(b.cells[0], QStringLiteral("00"));
    QCOMPARE(b.cells[2], QStringLiteral("0A"));
    // 4096 + 3 filled cells were packed together, so reading back places them at 8000 onward, not
    // at their old addresses.
    QCOMPARE(b.cells.size(), 4096 + 3);
}

void TestRom::binRefusesBadCellBeforeWriting() {
    QVector<QString> cells(kRomCellCount);
    cells[0] = QStringLiteral("12");
    // Index 1234 is address 9234. A three-digit value doesn't fit in one byte.
    cells[0x1234] = QStringLiteral("123");
    QByteArray out;
    const RomWrite w = RomBinBytes(cells, true, out);
    QVERIFY(!w.ok);
    QVERIFY(w.error.contains(QStringLiteral("9234")));
    // A refusal leaves out empty, so no partial image can be written.
    QVERIFY(out.isEmpty());
    cells[0x1234] = QStringLiteral("5Z");
    QVERIFY(!RomBinBytes(cells, true, out).ok);
}

void TestRom::binReadBounds() {
    QCOMPARE(RomCellsFromBin(QByteArray(10, '\x42')).cells.size(), 10);
    // A file longer than the grid is cut to kRomCellCount cells. A shorter one gives one cell per
    // byte, and an empty one gives none.
    QCOMPARE(RomCellsFromBin(QByteArray(40000, '\x42')).cells.size(), kRomCellCount);
    QCOMPARE(RomCellsFromBin(QByteArray()).cells.size(), 0);
}

void TestRom::saveKeepsOldFileOnRefusal() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("old.bin"));
    QVERIFY(WriteWholeFile(QStringLiteral("ROM image"), path, QByteArray(40000, 'x')).ok);
    QVector<QString> cells(kRomCellCount);
    cells[7] = QStringLiteral("FFF");
    QByteArray out;
    // RomBinBytes only builds the bytes. When it refuses, WriteWholeFile is never reached, so the
    // file keeps its 40000 bytes.
    QVERIFY(!RomBinBytes(cells, true, out).ok);  // refused before the file is touched
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.size(), qint64(40000));
    f.close();
    // a shorter image over a longer file leaves none of the old bytes
    QVERIFY(WriteWholeFile(QStringLiteral("ROM image"), path, QByteArray(10, 'y')).ok);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray(10, 'y'));
    // a folder that does not exist: a failure with a description
    const RomWrite w = WriteWholeFile(QStringLiteral("ROM image"), dir.filePath(QStringLiteral("no/such/x.bin")), "a");
    QVERIFY(!w.ok);
    // The message names only the file x.bin, not its folders, and is followed by the system's
    // reason.
    QVERIFY2(w.error.startsWith(QStringLiteral("The ROM image file x.bin could not be written: ")), qPrintable(w.error));
}

QTEST_GUILESS_MAIN(TestRom)
#include "tst_rom.moc"
