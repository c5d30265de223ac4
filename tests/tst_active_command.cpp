// The active-test command at the port: bytes, their grouping into writes,
// the pauses of each pacing form, signed and two-byte values, the stream
// request right after, the closing message, and a closed or failing port.
// Then the engine and A/C command tables, and the commands over the
// simulated ECU with the stream resuming after each.
#include <QtTest>

#include "ActiveTestWire.h"
#include "ConsultSim.h"
#include "SimWait.h"
#include "TestSupport.h"
#include "diag/ActiveTestCommand.h"
#include "diag/ActiveTestTables.h"
#include "link/SerialLink.h"
#include "link/StreamRequests.h"

using namespace tw;
using twtest::RecordingWire;

// Registers tw::Pacing as a Qt meta-type so it can be a data column and be read back with QFETCH
// in pacing().
Q_DECLARE_METATYPE(tw::Pacing)

namespace {
// Turns hex text such as "0330" into its raw bytes, 0x03 0x30, which is the form the value column
// is given in.
QByteArray Hex(const char* h) { return QByteArray::fromHex(h); }
}  // namespace

class TestActiveCommand : public QObject {
    Q_OBJECT
private slots:
    void pacing_data();
    void pacing();
    void closedPortSendsNothing();
    void failingWriteEndsTheMessage();
    void closingMessage();
    void realPortClosed();
    void engineTable_data();
    void engineTable();
    void acTable_data();
    void acTable();
    void autoScroll_data();
    void autoScroll();
    void overSimulator_data();
    void overSimulator();
};

// Each row holds the byte delay, the test id, its value bytes, the pacing form and the expected
// trace. In the trace, W: is one write, P: is a pause of that many ms, and R is the stream request
// that follows each message.
void TestActiveCommand::pacing_data() {
    QTest::addColumn<int>("delay");
    QTest::addColumn<quint8>("id");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<tw::Pacing>("form");
    QTest::addColumn<QString>("trace");

    // Form A writes 30, 0A, the id and the value as four writes, with a pause between each and
    // none after the value; 0x64 is 100.
    QTest::newRow("A coolant 100") << 20 << quint8(0x80) << Hex("64") << Pacing::A
                                   << "W:30 P:20 W:0A P:20 W:80 P:20 W:64 R";
    // -15 travels as its one-byte two's complement: 256 - 15 = 241 = 0xF1.
    QTest::newRow("A timing -15") << 20 << quint8(0x82) << Hex("F1") << Pacing::A
                                  << "W:30 P:20 W:0A P:20 W:82 P:20 W:F1 R";
    // Form B is form A plus one more pause after the value byte, before R.
    QTest::newRow("B fan high on") << 20 << quint8(0x94) << Hex("01") << Pacing::B
                                   << "W:30 P:20 W:0A P:20 W:94 P:20 W:01 P:20 R";
    // Form C writes its two value bytes back to back with one pause after them; the 30 here is a
    // value byte, not the 30 that opens every message.
    QTest::newRow("C mode heat, 30 is data") << 20 << quint8(0x2D) << Hex("0330") << Pacing::C
                                             << "W:30 P:20 W:0A P:20 W:2D P:20 W:03 W:30 P:20 R";
    // Form D pauses after each of its two value bytes.
    QTest::newRow("D intake out") << 20 << quint8(0x2E) << Hex("01E0") << Pacing::D
                                  << "W:30 P:20 W:0A P:20 W:2E P:20 W:01 P:20 W:E0 P:20 R";
    // Form E writes 30, then 0A, the id and the value in one single write, with no pause at all;
    // 0x96 is 150.
    QTest::newRow("E iacv-aac 150") << 20 << quint8(0x84) << Hex("96") << Pacing::E << "W:30 W:0A8496 R";
    // With delay 0 every pause is still recorded, as P:0, so the grouping into writes stays
    // visible.
    QTest::newRow("A delay 0") << 0 << quint8(0x88) << Hex("20") << Pacing::A
                               << "W:30 P:0 W:0A P:0 W:88 P:0 W:20 R";
    // A second value byte of 00 still goes out as its own write.
    QTest::newRow("C blower 3 V delay 0") << 0 << quint8(0x2F) << Hex("3000") << Pacing::C
                                          << "W:30 P:0 W:0A P:0 W:2F P:0 W:30 W:00 P:0 R";
}

void TestActiveCommand::pacing() {
    QFETCH(int, delay);
    QFETCH(quint8, id);
    QFETCH(QByteArray, value);
    QFETCH(tw::Pacing, form);
    QFETCH(QString, trace);
    RecordingWire wire;
    // The wire prints this delay in each P: of the trace.
    wire.delay = delay;
    QVERIFY(SendActiveTest(wire, ActiveTestCommand{id, value, form}));
    QCOMPARE(wire.trace(), trace);
}

// A closed wire gets nothing from either sender, not even the leading 30.
void TestActiveCommand::closedPortSendsNothing() {
    RecordingWire wire;
    wire.open = false;
    QVERIFY(!SendActiveTest(wire, CylinderCutCommand(1)));
    QVERIFY(!SendClosingMessage(wire));
    QVERIFY(wire.events.isEmpty());
    // a two-byte form with one value byte is refused before anything goes out
    wire.open = true;
    // Pacing::C takes two value bytes; given one, the send fails on an open wire before its first
    // byte.
    QVERIFY(!SendActiveTest(wire, ActiveTestCommand{0x2D, Hex("03"), Pacing::C}));
    QVERIFY(wire.events.isEmpty());
}

void TestActiveCommand::failingWriteEndsTheMessage() {
    RecordingWire wire;
    // Lets two writes succeed and fails the third.
    wire.failAfterWrites = 2;  // 30 and 0A go out, the id is refused
    QVERIFY(!SendActiveTest(wire, CylinderCutCommand(3)));
    // The trace stops at the refused id: no value and no R follow, so a failing write also skips
    // the stream request.
    QCOMPARE(wire.trace(), QStringLiteral("W:30 P:20 W:0A P:20"));
}

// The closing message is the single byte 30, with no pause, then the stream request.
void TestActiveCommand::closingMessage() {
    RecordingWire wire;
    QVERIFY(SendClosingMessage(wire));
    QCOMPARE(wire.trace(), QStringLiteral("W:30 R"));
}

// A real port that is closed: nothing is written, no stream request runs,
// nothing throws.
void TestActiveCommand::realPortClosed() {
    twtest::Sandbox box;
    // The link is marked up; the sends below still fail, because the port is never open.
    box.state->LinkUp = true;
    // The path function ignores its argument and always names a device that does not exist.
    SerialLink port([](int) { return QStringLiteral("/nonexistent/tty"); });
    int requests = 0;
    // Counts every call of the stream request handed to the senders.
    const StreamRequestFn count = [&requests](AppState&, SerialLink&) { ++requests; };
    QVERIFY(!SendActiveTest(*box.state, port, CylinderCutCommand(2), count));
    QVERIFY(!SendClosingMessage(*box.state, port, count));
    // No request ran: a send that fails never goes on to the stream request.
    QCOMPARE(requests, 0);
}

// Checks only the id and value bytes each table function builds, and its pacing form; nothing is
// sent.
void TestActiveCommand::engineTable_data() {
    QTest::addColumn<ActiveTestCommand>("command");
    QTest::addColumn<QString>("bytes");
    QTest::addColumn<int>("form");
    auto adj = [](EngineAdjust t, int v) { return EngineAdjustCommand(t, v); };
    QTest::newRow("coolant 100") << adj(EngineAdjust::Coolant, 100) << "8064" << int(Pacing::A);
    QTest::newRow("fuel 90") << adj(EngineAdjust::FuelInjection, 90) << "815A" << int(Pacing::A);
    // Timing runs from -15 to 15 as one two's complement byte: -1 is FF, 0 is 00, 15 is 0F.
    QTest::newRow("timing -15") << adj(EngineAdjust::Timing, -15) << "82F1" << int(Pacing::A);
    QTest::newRow("timing -1") << adj(EngineAdjust::Timing, -1) << "82FF" << int(Pacing::A);
    QTest::newRow("timing 0") << adj(EngineAdjust::Timing, 0) << "8200" << int(Pacing::A);
    QTest::newRow("timing 15") << adj(EngineAdjust::Timing, 15) << "820F" << int(Pacing::A);
    // -40 lies below the range and is clamped to -15, which gives F1.
    QTest::newRow("timing out of range clamps") << adj(EngineAdjust::Timing, -40) << "82F1" << int(Pacing::A);
    // IACV-AAC is the one adjust test in form E.
    QTest::newRow("iacv-aac 150") << adj(EngineAdjust::IdleAirAac, 150) << "8496" << int(Pacing::E);
    QTest::newRow("iacv 200") << adj(EngineAdjust::IdleAir, 200) << "85C8" << int(Pacing::A);
    // Switch 1 changes form with its state: ON uses form B and OFF uses form A.
    QTest::newRow("fan high on") << EngineSwitchCommand(1, true) << "9401" << int(Pacing::B);
    QTest::newRow("fan high off") << EngineSwitchCommand(1, false) << "9400" << int(Pacing::A);
    QTest::newRow("fan low on") << EngineSwitchCommand(2, true) << "9301" << int(Pacing::A);
    QTest::newRow("p/reg") << EngineSwitchCommand(3, true) << "8A01" << int(Pacing::A);
    QTest::newRow("iacv/ficd") << EngineSwitchCommand(4, false) << "8700" << int(Pacing::A);
    QTest::newRow("fuel pump") << EngineSwitchCommand(5, true) << "8901" << int(Pacing::A);
    QTest::newRow("base idle") << EngineSwitchCommand(6, true) << "8C01" << int(Pacing::A);
    QTest::newRow("valve timing") << EngineSwitchCommand(7, true) << "8F01" << int(Pacing::A);
    QTest::newRow("map switch") << EngineSwitchCommand(8, true) << "9001" << int(Pacing::A);
    QTest::newRow("scv") << EngineSwitchCommand(9, true) << "9201" << int(Pacing::A);
    QTest::newRow("egr") << EngineSwitchCommand(10, false) << "8D00" << int(Pacing::A);
    // Cylinder 0 (all cylinders) sends 00 in both numbering methods.
    QTest::newRow("all cylinders") << CylinderCutCommand(0, true) << "8800" << int(Pacing::A);
    // Without the flag the value is a mask with bit n-1 set for cylinder n: cylinder 3 gives 0x04,
    // 6 gives 0x20 and 8 gives 0x80.
    QTest::newRow("cyl 1 mask") << CylinderCutCommand(1, false) << "8801" << int(Pacing::A);
    QTest::newRow("cyl 2 number") << CylinderCutCommand(2, true) << "8802" << int(Pacing::A);
    QTest::newRow("cyl 3 mask") << CylinderCutCommand(3, false) << "8804" << int(Pacing::A);
    QTest::newRow("cyl 6 mask") << CylinderCutCommand(6, false) << "8820" << int(Pacing::A);
    // With the flag the value is the cylinder number itself.
    QTest::newRow("cyl 6 number") << CylinderCutCommand(6, true) << "8806" << int(Pacing::A);
    QTest::newRow("cyl 8 mask") << CylinderCutCommand(8, false) << "8880" << int(Pacing::A);
    QTest::newRow("cyl 8 number") << CylinderCutCommand(8, true) << "8808" << int(Pacing::A);
}

void TestActiveCommand::engineTable() {
    QFETCH(ActiveTestCommand, command);
    QFETCH(QString, bytes);
    QFETCH(int, form);
    // Rebuilds id plus value as upper-case hex, for example 0x82 and F1 become "82F1", to compare
    // with the row.
    const QString got = QString::fromLatin1((QByteArray(1, char(command.id)) + command.value).toHex().toUpper());
    QCOMPARE(got, bytes);
    QCOMPARE(int(command.pacing), form);
}

// A/C commands are checked as full traces, at the wire's default 20 ms pauses, because their forms
// differ from button to button.
void TestActiveCommand::acTable_data() {
    QTest::addColumn<ActiveTestCommand>("command");
    QTest::addColumn<QString>("trace");
    const QString head = QStringLiteral("W:30 P:20 W:0A P:20 ");
    QTest::newRow("clutch on") << ACButtonCommand(ACButton::ClutchOn) << head + "W:41 P:20 W:01 P:20 R";
    QTest::newRow("clutch off") << ACButtonCommand(ACButton::ClutchOff) << head + "W:41 P:20 W:00 P:20 R";
    // The intake buttons use form D.
    QTest::newRow("intake in") << ACButtonCommand(ACButton::IntakeIn) << head + "W:2E P:20 W:00 P:20 W:00 P:20 R";
    QTest::newRow("intake in/out") << ACButtonCommand(ACButton::IntakeInOut)
                                   << head + "W:2E P:20 W:00 P:20 W:F0 P:20 R";
    QTest::newRow("intake out") << ACButtonCommand(ACButton::IntakeOut) << head + "W:2E P:20 W:01 P:20 W:E0 P:20 R";
    // The mode and blower buttons use form C.
    QTest::newRow("vent") << ACButtonCommand(ACButton::ModeVent) << head + "W:2D P:20 W:00 W:00 P:20 R";
    QTest::newRow("b/l") << ACButtonCommand(ACButton::ModeBL) << head + "W:2D P:20 W:01 W:45 P:20 R";
    QTest::newRow("heat") << ACButtonCommand(ACButton::ModeHeat) << head + "W:2D P:20 W:03 W:30 P:20 R";
    QTest::newRow("defrost") << ACButtonCommand(ACButton::ModeDefrost) << head + "W:2D P:20 W:05 W:28 P:20 R";
    QTest::newRow("0 V") << ACButtonCommand(ACButton::Blower0) << head + "W:2F P:20 W:00 W:00 P:20 R";
    QTest::newRow("3 V") << ACButtonCommand(ACButton::Blower3) << head + "W:2F P:20 W:30 W:00 P:20 R";
    QTest::newRow("6 V") << ACButtonCommand(ACButton::Blower6) << head + "W:2F P:20 W:60 W:00 P:20 R";
    QTest::newRow("9 V") << ACButtonCommand(ACButton::Blower9) << head + "W:2F P:20 W:90 W:00 P:20 R";
    QTest::newRow("12 V") << ACButtonCommand(ACButton::Blower12) << head + "W:2F P:20 W:C0 W:00 P:20 R";
    // Set temperature is a two-byte two's complement value: -32 is FFE0, -5 is FFFB and 32 is
    // 0020.
    QTest::newRow("set temp -32") << ACSetTempCommand(-32) << head + "W:40 P:20 W:FF W:E0 P:20 R";
    QTest::newRow("set temp -5") << ACSetTempCommand(-5) << head + "W:40 P:20 W:FF W:FB P:20 R";
    QTest::newRow("set temp -1") << ACSetTempCommand(-1) << head + "W:40 P:20 W:FF W:FF P:20 R";
    QTest::newRow("set temp 0") << ACSetTempCommand(0) << head + "W:40 P:20 W:00 W:00 P:20 R";
    QTest::newRow("set temp 32") << ACSetTempCommand(32) << head + "W:40 P:20 W:00 W:20 P:20 R";
    // 127 and 801 are the two ends of the range. Each sends its own fixed pair rather than its
    // number.
    QTest::newRow("air mix cool") << ACAirMixCommand(127) << head + "W:2B P:20 W:E0 W:C0 P:20 R";
    // Between the ends the value goes out big-endian: 300 is 01 2C and 800 is 03 20.
    QTest::newRow("air mix 128") << ACAirMixCommand(128) << head + "W:2B P:20 W:00 W:80 P:20 R";
    QTest::newRow("air mix 300") << ACAirMixCommand(300) << head + "W:2B P:20 W:01 W:2C P:20 R";
    QTest::newRow("air mix 800") << ACAirMixCommand(800) << head + "W:2B P:20 W:03 W:20 P:20 R";
    QTest::newRow("air mix hot") << ACAirMixCommand(801) << head + "W:2B P:20 W:1F W:40 P:20 R";
}

void TestActiveCommand::acTable() {
    QFETCH(ActiveTestCommand, command);
    QFETCH(QString, trace);
    RecordingWire wire;
    QVERIFY(SendActiveTest(wire, command));
    QCOMPARE(wire.trace(), trace);
}

// Each row holds the direction and value before one START, and the expected send flag, value and
// direction after it, in the range 0 to 200.
void TestActiveCommand::autoScroll_data() {
    QTest::addColumn<QString>("direction");
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("send");
    QTest::addColumn<int>("newValue");
    QTest::addColumn<QString>("newDirection");
    // An empty direction steps down like DOWN, but comes back empty.
    QTest::newRow("never spun counts as down") << "" << 100 << true << 99 << "";
    QTest::newRow("down") << "DOWN" << 5 << true << 4 << "DOWN";
    QTest::newRow("up") << "UP" << 5 << true << 6 << "UP";
    // At the top while going up, nothing is sent, the value stays and the direction turns to DOWN.
    QTest::newRow("up at max turns") << "UP" << 200 << false << 200 << "DOWN";
    QTest::newRow("down at min turns") << "DOWN" << 0 << false << 0 << "UP";
    // At the bottom, empty is treated as DOWN: nothing is sent and the direction becomes UP.
    QTest::newRow("empty at min turns") << "" << 0 << false << 0 << "UP";
}

void TestActiveCommand::autoScroll() {
    QFETCH(QString, direction);
    QFETCH(int, value);
    QFETCH(bool, send);
    QFETCH(int, newValue);
    QFETCH(QString, newDirection);
    // The range bounds, 0 and 200, follow the current value.
    const AutoScrollStep s = AutoScroll(direction, value, 0, 200);
    QCOMPARE(s.send, send);
    QCOMPARE(s.value, newValue);
    QCOMPARE(s.direction, newDirection);
}

// Over the simulated ECU: the command reaches the ECU as that test, the
// stream request follows, and frames flow again.
void TestActiveCommand::overSimulator_data() {
    // Each row picks the ECU kind, the command and the byte delay the real port runs with.
    QTest::addColumn<bool>("ac");
    QTest::addColumn<ActiveTestCommand>("command");
    QTest::addColumn<int>("delay");
    QTest::newRow("engine timing -15, delay 20") << false << EngineAdjustCommand(EngineAdjust::Timing, -15) << 20;
    QTest::newRow("engine iacv-aac, form E") << false << EngineAdjustCommand(EngineAdjust::IdleAirAac, 150) << 5;
    QTest::newRow("engine fan high on, form B") << false << EngineSwitchCommand(1, true) << 0;
    QTest::newRow("a/c heat 03 30, delay 20") << true << ACButtonCommand(ACButton::ModeHeat) << 20;
    QTest::newRow("a/c intake out, form D") << true << ACButtonCommand(ACButton::IntakeOut) << 0;
    QTest::newRow("a/c clutch on, form B") << true << ACButtonCommand(ACButton::ClutchOn) << 0;
}

// Drives a real SerialLink over the simulator's pty. It wakes the ECU, starts the stream and sends
// the command. It then checks what the ECU took, the exact bytes on the line, and that frames flow
// again.
void TestActiveCommand::overSimulator() {
    QFETCH(bool, ac);
    QFETCH(ActiveTestCommand, command);
    QFETCH(int, delay);
    consultsim::ConsultSim sim;
    sim.setFastMode(true);
    QVERIFY(sim.start());
    twtest::Sandbox box;
    AppState& s = *box.state;
    s.LinkUp = true;
    s.ByteDelay = delay;
    // The registers streamed: two A/C registers or two engine registers, by the row's kind.
    const QList<int> regs = ac ? QList<int>{0x20, 0x21} : QList<int>{0x08, 0x0C};
    twtest::SelectRegisters(s, regs);
    const QString path = sim.portPath();
    SerialLink port([path](int) { return path; });
    QVERIFY(port.open());
    // Each ECU kind is woken with its own byte.
    QVERIFY(twtest::WakeEcu(port, ac ? 0xDF : 0xEF));
    // Drops what the wake left unread, so later reads see only the stream.
    port.EmptyInput();
    const StreamRequestFn request = ac ? StreamRequestFn(RequestACStream) : StreamRequestFn(RequestEngineStream);
    // The same request function starts the stream here and is handed to SendActiveTest, which runs
    // it again after the command.
    request(s, port);
    QTRY_VERIFY_WITH_TIMEOUT(sim.streaming(), twtest::kPatientMs);
    // From here on, received() holds only what the send puts on the line.
    sim.clearReceived();

    QVERIFY(SendActiveTest(s, port, command, request));
    // the ECU took the test with its value bytes
    QTRY_VERIFY_WITH_TIMEOUT(!sim.activeTests().isEmpty(), twtest::kPatientMs);
    // The latest test the simulator took.
    const consultsim::ActiveTest got = sim.activeTests().constLast();
    QCOMPARE(got.id, command.id);
    QCOMPARE(got.value, command.value);
    // the wire: the command, then the stream request
    QByteArray requestBytes;
    // Builds the stream request as 5A plus the register for each register, then F0. For the engine
    // rows this gives 5A 08 5A 0C F0.
    for (int r : regs) requestBytes += QByteArray(1, char(0x5A)) + QByteArray(1, char(r));
    requestBytes += char(0xF0);
    // The whole line: 30, 0A, the id and the value bytes, then the request, with no other byte
    // between them.
    const QByteArray expected = QByteArray(1, char(0x30)) + char(0x0A) + char(command.id) + command.value + requestBytes;
    // Waits for that many bytes before comparing. The hex is spaced so that a mismatch shows byte
    // by byte.
    QVERIFY(sim.waitForReceived(int(expected.size()), twtest::kPatientMs));
    QCOMPARE(sim.received().toHex(' '), expected.toHex(' '));
    // (where the pauses fall is checked at the port level above; gaps measured
    // at the far end of a pty depend on the machine's load)
    // and the stream resumes: frames arrive on the port again
    const int before = sim.framesSent();
    // Three frames more than before, while streaming, show that the stream has resumed.
    QTRY_VERIFY_WITH_TIMEOUT(sim.streaming() && sim.framesSent() > before + 2, twtest::kPatientMs);
    QByteArray got2;
    // Reads until two 0xFF bytes have come in, so the frames reach the program's side of the port
    // too.
    QVERIFY(twtest::ReadUntil(port, got2, [](const QByteArray& g) { return g.count(char(0xFF)) >= 2; }));
    port.close();
    sim.stop();
}

QTEST_GUILESS_MAIN(TestActiveCommand)
#include "tst_active_command.moc"
