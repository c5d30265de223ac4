// The simulated ECU (protocol and pty) and the wire rules of the link: the
// initialisation handshake, the register probe, stream frames and the stop
// byte, over a real pseudo-terminal.
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QtTest>

#include "ConsultSim.h"
#include "EcuProtocol.h"
#include "SimWait.h"
#include "TestSupport.h"
#include "link/Handshake.h"
#include "link/SerialLink.h"
#include "params/EngineDecoders.h"
#include "params/EngineValues.h"
#include "params/HicasDecoders.h"
#include "params/OtherValues.h"
#include "params/TransDecoders.h"

using namespace consultsim;
using tw::ProbeResult;
using tw::SerialLink;

namespace {

QByteArray hex(const char* text) { return QByteArray::fromHex(text); }

// Feeds bytes one by one and returns the concatenated answers.
QByteArray feed(EcuProtocol& p, const QByteArray& bytes) {
    QByteArray out;
    for (char c : bytes) out += p.receive(quint8(c));
    return out;
}

// Splits a received stream into frames (FF N data), skipping anything
// before the first FF. Returns the frames and what followed the last one.
QList<QByteArray> splitFrames(const QByteArray& bytes, QByteArray* rest = nullptr) {
    QList<QByteArray> frames;
    int i = int(bytes.indexOf(char(0xFF)));
    if (i < 0) i = int(bytes.size());
    while (i + 1 < bytes.size() && quint8(bytes[i]) == 0xFF) {
        const int n = quint8(bytes[i + 1]);
        if (i + 2 + n > bytes.size()) break;
        frames.append(bytes.mid(i, 2 + n));
        i += 2 + n;
    }
    if (rest) *rest = bytes.mid(i);
    return frames;
}

// The entries of a transcript, each with the time it came (ms since the
// recorder was made).
struct Recorder {
    QStringList entries;
    QList<qint64> times;
    QElapsedTimer clock;
    Recorder() { clock.start(); }
    tw::Transcript fn() {
        return [this](const QString& e) {
            entries.append(e);
            times.append(clock.elapsed());
        };
    }
    qint64 timeOf(const QString& entry) const {
        const qsizetype i = entries.indexOf(entry);
        return i < 0 ? -1 : times[i];
    }
};

// The engine of the drive scenario streaming 00 01 0B 0D, each frame read
// through the engine screen's decoders, one frame at a time: the time is
// the simulator's own (what the frames take on the line).
struct DriveReader {
    twtest::Sandbox box;
    EcuProtocol p;
    explicit DriveReader(const QString& speedUnit = QStringLiteral("KPH"), Scenario scenario = Scenario::Drive) {
        box.state->Settings.SpeedUnit = speedUnit;
        p.setScenario(scenario);
        feed(p, hex("FFFFEF"));
    }
    bool stream() { return feed(p, hex("5A005A015A0B5A0DF0")) == hex("A500A501A50BA50D"); }
    // A cylinder cut as the program sends it: stop, 0A 88 mask, the request
    // again.
    bool cut(quint8 mask) {
        if (!feed(p, hex("30")).endsWith(char(0xCF))) return false;
        QByteArray command = hex("0A88");
        command.append(char(mask));
        return feed(p, command) == hex("F588") && stream();
    }
    double seconds() const { return p.drive().seconds(); }
    bool frame() {
        const QByteArray f = p.nextFrame();
        if (f.size() != 6 || f.left(2) != hex("FF04")) return false;
        tw::DecodeCasPosition(*box.state, tw::TwoBytes(quint8(f[2]), quint8(f[3])));
        tw::DecodeVehicleSpeed(*box.state, tw::OneByte(quint8(f[4])));
        tw::DecodeTpsVolts(*box.state, tw::OneByte(quint8(f[5])));
        return true;
    }
    int value(int field) const { return box.state->Engine.text(field).toInt(); }
    int speed() const { return value(tw::Eng::Speed); }
    int rpm() const { return value(tw::Eng::RPMpos); }
    QString tps() const { return box.state->Engine.text(tw::Eng::TPS); }
    // Frames for `settle` seconds, then the mean engine speed of the frames
    // of the next `span` seconds.
    double meanRpm(double settle, double span) {
        const double from = seconds() + settle, to = from + span;
        while (seconds() < from) frame();
        double sum = 0;
        int n = 0;
        for (; seconds() < to; ++n) {
            frame();
            sum += rpm();
        }
        return n ? sum / n : 0;
    }
};

// The handshake gives the ECU D3 to answer; the handshake tests give a busy
// machine's simulator thread plenty of it.
constexpr int kD3 = 300;

}  // namespace

class TestSimLink : public QObject {
    Q_OBJECT

    ConsultSim* sim_ = nullptr;
    SerialLink* port_ = nullptr;
    QString linkPath_;
    QTemporaryDir dir_;

    // A woken engine ECU on an open port, input emptied, nothing recorded.
    void wakeEngine() {
        QVERIFY(twtest::WakeEcu(*port_, 0xEF));
        port_->EmptyInput();
        sim_->clearReceived();
    }
    // What arrives until `done` holds (or the patient limit passes).
    QByteArray readUntil(const std::function<bool(const QByteArray&)>& done) {
        QByteArray out;
        twtest::ReadUntil(*port_, out, done);
        return out;
    }
    // Frames of `size` bytes in what arrives: at least `count` of them.
    QList<QByteArray> readFrames(int count, QByteArray* got = nullptr) {
        const QByteArray bytes = readUntil([count](const QByteArray& b) { return splitFrames(b).size() >= count; });
        if (got) *got = bytes;
        return splitFrames(bytes);
    }
    void send(const QByteArray& bytes) {
        for (char c : bytes) QVERIFY(port_->Output(quint8(c)));
    }

private slots:
    // ---- the protocol without a pty ----

    void wakeUpAnswersComplementPerKind_data() {
        QTest::addColumn<int>("third");
        QTest::addColumn<int>("answer");
        QTest::newRow("engine") << 0xEF << 0x10;
        QTest::newRow("A/T") << 0xEA << 0x15;
        QTest::newRow("HICAS") << 0xE4 << 0x1B;
        QTest::newRow("A/C") << 0xDF << 0x20;
        QTest::newRow("airbag") << 0xDC << 0x23;
    }
    void wakeUpAnswersComplementPerKind() {
        QFETCH(int, third);
        QFETCH(int, answer);
        EcuProtocol p;
        QCOMPARE(feed(p, hex("5A00")), QByteArray());  // asleep: no acknowledgement
        QByteArray init = hex("FFFF");
        init.append(char(third));
        QCOMPARE(feed(p, init), QByteArray(1, char(answer)));
        QCOMPARE(feed(p, hex("5A")), hex("A5"));
    }

    void onlyAnsweringKindsWake() {
        EcuProtocol p;
        p.setAnsweringKinds({EcuKind::Trans});
        QCOMPARE(feed(p, hex("FFFFEF")), QByteArray());
        QCOMPARE(feed(p, hex("FFFFEA")), hex("15"));
        QCOMPARE(p.awakeKind(), std::optional<EcuKind>(EcuKind::Trans));
        p.setInitBytes(EcuKind::Trans, 0x01, 0x02, 0x03);
        QCOMPARE(feed(p, hex("010203")), hex("FC"));
    }

    void registerRequestEchoesAndStreams() {
        EcuProtocol p;
        feed(p, hex("FFFFEF"));
        p.setRegisterValue(EcuKind::Engine, 0x00, 0x00);
        p.setRegisterValue(EcuKind::Engine, 0x01, 0x50);
        p.setRegisterValue(EcuKind::Engine, 0x0C, 150);
        // 0E is not supported: no echo, left out of the frame
        QCOMPARE(feed(p, hex("5A005A015A0E5A0CF0")), hex("A500A501A5A50C"));
        QVERIFY(p.streaming());
        QCOMPARE(p.nextFrame(), hex("FF03005096"));
        QCOMPARE(p.nextFrame(), hex("FF03005096"));
        QCOMPARE(feed(p, hex("5A08")), QByteArray());  // ignored while streaming
        QCOMPARE(feed(p, hex("30")), hex("CF"));
        QVERIFY(!p.streaming());
        QCOMPARE(p.nextFrame(), QByteArray());
        QCOMPARE(p.stopBytesSeen(), 1);
        QCOMPARE(p.framesSent(), 2);
    }

    void acRegistersCarryTwoBytesExceptThree() {
        EcuProtocol p;
        feed(p, hex("FFFFDF"));
        feed(p, hex("5A205A415A435A47F0"));
        const QByteArray frame = p.nextFrame();
        QCOMPARE(frame.left(2), hex("FF05"));
        QCOMPARE(frame.size(), 7);
    }

    void streamAllGivesLengthOfSupportedRegisters_data() {
        QTest::addColumn<QByteArray>("init");
        QTest::addColumn<int>("length");
        QTest::newRow("A/T 00-11") << hex("FFFFEA") << 0x12;
        QTest::newRow("HICAS 01-06") << hex("FFFFE4") << 6;
    }
    void streamAllGivesLengthOfSupportedRegisters() {
        QFETCH(QByteArray, init);
        QFETCH(int, length);
        EcuProtocol p;
        feed(p, init);
        QCOMPARE(feed(p, hex("9FF0")), hex("60"));  // one answer byte: FF N are bytes 2 and 3
        const QByteArray frame = p.nextFrame();
        QCOMPARE(quint8(frame[0]), quint8(0xFF));
        QCOMPARE(int(quint8(frame[1])), length);
        QCOMPARE(frame.size(), length + 2);
    }

    void selfDiagnosisRepliesOneFrame() {
        EcuProtocol p;
        feed(p, hex("FFFFEF"));
        p.setStoredCodes(EcuKind::Engine, hex("2105A801"));
        QCOMPARE(feed(p, hex("D1F0")), hex("2E"));
        QCOMPARE(p.nextFrame(), hex("FF042105A801"));
        QVERIFY(!p.streaming());  // one frame only
        QCOMPARE(feed(p, hex("30")), hex("CF"));

        QCOMPARE(feed(p, hex("D0F0")), hex("2F"));
        const QByteArray ident = p.nextFrame();
        QCOMPARE(int(quint8(ident[1])), 22);
        QCOMPARE(ident.size(), 24);

        QCOMPARE(feed(p, hex("51F0")), hex("AE"));
        QCOMPARE(p.nextFrame(), hex("FF0121"));

        QCOMPARE(feed(p, hex("C1F0")), hex("3E"));
        QCOMPARE(p.nextFrame(), hex("FF025500"));  // cleared: no malfunction
        QCOMPARE(p.codeClears(), 1);
        feed(p, hex("D1F0"));
        QCOMPARE(p.nextFrame(), hex("FF025500"));
    }

    // The stop byte of a request may be read in one go with its F0 when the
    // sender ran late: the reply, or the stream's first frame, still goes
    // out, before CF.
    void firstFrameAheadOfAnEarlyStop_data() {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("stored codes") << hex("D1F030") << hex("2EFF042105A801CF");
        QTest::newRow("clear codes") << hex("C1F030") << hex("3EFF025500CF");
        QTest::newRow("register stream") << hex("5A0CF030") << hex("A50CFF0196CF");
    }
    void firstFrameAheadOfAnEarlyStop() {
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, answer);
        EcuProtocol p;
        feed(p, hex("FFFFEF"));
        p.setStoredCodes(EcuKind::Engine, hex("2105A801"));
        p.setRegisterValue(EcuKind::Engine, 0x0C, 150);
        QCOMPARE(feed(p, request), answer);
        QVERIFY(!p.streaming());
        QCOMPARE(p.nextFrame(), QByteArray());
        QCOMPARE(p.framesSent(), 1);
        QCOMPARE(p.stopBytesSeen(), 1);
    }

    void activeTestsAreRecordedWithTheirValueBytes() {
        EcuProtocol p;
        feed(p, hex("FFFFEF"));
        QCOMPARE(feed(p, hex("300A8005")), hex("CFF580"));
        feed(p, hex("0A8B0030"));  // self-learn clear
        QCOMPARE(p.selfLearnClears(), 1);
        feed(p, hex("FFFFDF"));
        feed(p, hex("0A2D0330"));  // A/C mode door: two value bytes, 30 is data
        feed(p, hex("0A4101"));    // A/C clutch: one value byte
        const QList<ActiveTest> tests = p.activeTests();
        QCOMPARE(tests.size(), 4);
        QCOMPARE(tests[0].id, quint8(0x80));
        QCOMPARE(tests[0].value, hex("05"));
        QCOMPARE(tests[2].kind, EcuKind::AC);
        QCOMPARE(tests[2].value, hex("0330"));
        QCOMPARE(tests[3].value, hex("01"));
        QCOMPARE(p.stopBytesSeen(), 2);  // the 30 inside the A/C value is not a stop
    }

    void memoryReadEchoesAddressAndStreamsTheByte() {
        EcuProtocol p;
        feed(p, hex("FFFFEF"));
        p.setMemoryByte(0x8000, 0x5A);
        QCOMPARE(feed(p, hex("C98000F0")), hex("368000"));
        QCOMPARE(p.nextFrame(), hex("FF015A"));
        QCOMPARE(p.nextFrame(), hex("FF015A"));
        QCOMPARE(feed(p, hex("30")), hex("CF"));
        QCOMPARE(p.memoryByte(0x9A1F), EcuProtocol::defaultMemoryByte(0x9A1F));
    }

    void faultsShapeTheAnswers() {
        EcuProtocol p;
        Faults f;
        f.wrongInitReply = true;
        f.wrongAck = true;
        f.wrongEcho = true;
        f.garbageBetweenFrames = hex("00A5");
        f.ffInData = true;
        f.lengthDelta = 1;
        p.setFaults(f);
        QCOMPARE(feed(p, hex("FFFFEF")), hex("11"));
        QCOMPARE(feed(p, hex("5A0CF0")), hex("A40D"));
        const QByteArray frame = p.nextFrame();
        QCOMPARE(frame, hex("00A5FF02FF"));
        f = Faults{};
        f.silent = true;
        p.setFaults(f);
        QCOMPARE(feed(p, hex("30FFFFEF5A")), QByteArray());
        QVERIFY(!p.streaming());
    }

    // The drive, read frame by frame: it stands at idle long enough to set
    // a speed trial going, passes every stop speed of the trial's windows
    // (20 to 100) in either unit with the speed only rising, the throttle
    // open and the engine speed falling at each of four changes of gear,
    // then brakes back to a stop with the throttle shut, and goes again.
    void driveRisesThroughEverySpeedWindowAndStops_data() {
        QTest::addColumn<QString>("unit");
        QTest::addColumn<int>("top");
        QTest::newRow("MPH") << "MPH" << 112;
        QTest::newRow("KPH") << "KPH" << 180;
    }
    void driveRisesThroughEverySpeedWindowAndStops() {
        QFETCH(QString, unit);
        QFETCH(int, top);
        DriveReader r(unit);
        QVERIFY(r.stream());
        QVERIFY(r.frame());
        QCOMPARE(r.speed(), 0);
        QVERIFY2(qAbs(r.rpm() - 760) <= 20, qPrintable(QString::number(r.rpm())));
        QCOMPARE(r.tps(), QStringLiteral("0.46"));
        const double limit = 3 * DriveCycle::cycleSeconds();
        while (r.speed() == 0 && r.seconds() < limit) QVERIFY(r.frame());
        const double pullAway = r.seconds();
        QVERIFY2(pullAway >= 10, qPrintable(QString::number(pullAway)));

        const QList<int> stops = {20, 40, 60, 80, 100};
        QList<double> reached;
        int highest = r.speed(), shifts = 0, lastRpm = r.rpm();
        while (r.seconds() < limit) {
            QVERIFY(r.frame());
            if (r.speed() < highest) break;  // braking
            highest = r.speed();
            while (reached.size() < stops.size() && r.speed() >= stops[reached.size()]) reached.append(r.seconds());
            if (r.rpm() < lastRpm - 1000) ++shifts;
            lastRpm = r.rpm();
            QVERIFY2(r.rpm() >= 760 && r.rpm() <= 6500, qPrintable(QString::number(r.rpm())));
            if (r.seconds() > pullAway + 0.5 && r.speed() < top) QVERIFY2(r.tps().toDouble() > 3.5, qPrintable(r.tps()));
        }
        QCOMPARE(reached.size(), stops.size());
        QCOMPARE(highest, top);
        QCOMPARE(shifts, 4);
        // 0-100 km/h in about 9 s
        if (unit == u"KPH") QVERIFY2(reached.last() - pullAway > 7 && reached.last() - pullAway < 11, "0-100");

        int last = r.speed();
        while (r.speed() > 0 && r.seconds() < limit) {
            QVERIFY(r.frame());
            QVERIFY(r.speed() <= last);
            QCOMPARE(r.tps(), QStringLiteral("0.46"));
            last = r.speed();
        }
        QCOMPARE(r.speed(), 0);
        QVERIFY2(qAbs(r.rpm() - 760) <= 20, qPrintable(QString::number(r.rpm())));
        const double stopped = r.seconds();
        while (r.speed() == 0 && r.seconds() < limit) QVERIFY(r.frame());
        QVERIFY(r.speed() > 0);  // and off again
        QVERIFY(r.seconds() - stopped >= 10);
    }

    // Under way, the engine, A/T and HICAS screens read the same road
    // speed, each ECU in its own encoding.
    void driveSpeedReadsAlikeOnEveryEcu() {
        twtest::Sandbox box;
        tw::AppState& st = *box.state;
        st.Settings.SpeedUnit = QStringLiteral("KPH");
        EcuProtocol p;
        p.setScenario(Scenario::Drive);
        p.setDriveClock(DriveCycle::kStandSec + 18);
        auto byte = [&p](EcuKind kind, int reg) { return tw::OneByte(quint8(p.registerBytes(kind, reg).at(0))); };
        tw::DecodeVehicleSpeed(st, byte(EcuKind::Engine, 0x0B));
        tw::DecodeTransSpeedAT(st, byte(EcuKind::Trans, 0x00));
        tw::DecodeTransSpeedMTR(st, byte(EcuKind::Trans, 0x01));
        tw::DecodeTransVehicleSpeed(st, byte(EcuKind::Trans, 0x0E));
        tw::DecodeHicasSpeed(st, byte(EcuKind::Hicas, 0x01));
        const int kph = st.Engine.text(tw::Eng::Speed).toInt();
        QVERIFY2(kph > 100, qPrintable(QString::number(kph)));
        for (const QString& other : {st.Trans.text(tw::Trans::VehicleAT), st.Trans.text(tw::Trans::VehicleMT),
                                     st.Trans.text(tw::Trans::Speed), st.Hicas.text(tw::Hicas::Speed)})
            QVERIFY2(qAbs(other.toInt() - kph) <= 1, qPrintable(other + u' ' + QString::number(kph)));
    }

    // A cylinder cut under way pulls the car over; at idle each cut
    // cylinder takes its own drop off the engine speed, which comes back
    // when all cylinders are on again; the car drives on only once the cuts
    // have stopped for a while.
    void driveIdleDropsPerCutCylinder_data() {
        QTest::addColumn<int>("mask");
        QTest::addColumn<int>("drop");
        QTest::newRow("cylinder 1") << 0x01 << 120;
        QTest::newRow("cylinder 2") << 0x02 << 105;
        QTest::newRow("cylinder 3") << 0x04 << 130;
        QTest::newRow("cylinder 4") << 0x08 << 95;
        QTest::newRow("cylinder 8") << 0x80 << 110;
        QTest::newRow("cylinders 1 and 2") << 0x03 << 225;
    }
    void driveIdleDropsPerCutCylinder() {
        QFETCH(int, mask);
        QFETCH(int, drop);
        DriveReader r;
        r.p.setDriveClock(DriveCycle::kStandSec + 18);  // under way
        QVERIFY(r.stream());
        QVERIFY(r.frame());
        QVERIFY(r.speed() > 100);
        QVERIFY(r.cut(0x00));
        QVERIFY(r.frame());
        QCOMPARE(r.speed(), 0);
        const double idle = r.meanRpm(0.5, 1);
        QVERIFY2(qAbs(idle - 760) <= 15, qPrintable(QString::number(idle)));
        QVERIFY(r.cut(quint8(mask)));
        const double cut = r.meanRpm(0.5, 1);
        QVERIFY2(qAbs(idle - cut - drop) <= 15, qPrintable(QString::number(idle - cut)));
        QVERIFY(r.cut(0x00));
        const double restored = r.seconds();
        const double back = r.meanRpm(0.5, 1);
        QVERIFY2(qAbs(back - idle) <= 15, qPrintable(QString::number(back)));
        QCOMPARE(r.speed(), 0);
        while (r.speed() == 0 && r.seconds() < restored + 60) QVERIFY(r.frame());
        QVERIFY(r.seconds() - restored >= DriveCycle::kHoldSec);
        QVERIFY(r.seconds() - restored <= DriveCycle::kHoldSec + DriveCycle::kStandSec + 1);
    }

    // Every scenario's engine answers a cylinder cut as the drive's idle
    // does: each cut cylinder takes its own drop off the engine speed, which
    // comes back when all cylinders are on again.
    void everyScenarioIdleDropsPerCutCylinder_data() {
        QTest::addColumn<int>("scenario");
        QTest::addColumn<double>("settle");  // seconds before the engine runs steadily
        QTest::addColumn<int>("mask");
        QTest::addColumn<int>("drop");
        for (const auto& [name, scenario, settle] :
             {std::tuple{"idle", Scenario::Idle, 0.5}, std::tuple{"warm-up", Scenario::WarmUp, 14.0}}) {
            QTest::addRow("%s, cylinder 3", name) << int(scenario) << settle << 0x04 << 130;
            QTest::addRow("%s, cylinder 4", name) << int(scenario) << settle << 0x08 << 95;
            QTest::addRow("%s, cylinders 1 and 2", name) << int(scenario) << settle << 0x03 << 225;
        }
    }
    void everyScenarioIdleDropsPerCutCylinder() {
        QFETCH(int, scenario);
        QFETCH(double, settle);
        QFETCH(int, mask);
        QFETCH(int, drop);
        DriveReader r(QStringLiteral("KPH"), Scenario(scenario));
        QVERIFY(r.stream());
        const double idle = r.meanRpm(settle, 1);
        QVERIFY(r.cut(quint8(mask)));
        const double cut = r.meanRpm(0.5, 1);
        QVERIFY2(qAbs(idle - cut - drop) <= 15, qPrintable(QString::number(idle - cut)));
        QVERIFY(r.cut(0x00));
        const double back = r.meanRpm(0.5, 1);
        QVERIFY2(qAbs(back - idle) <= 15, qPrintable(QString::number(back)));
    }

    // The A/T ECU follows the drive: the gear of the drive (1 while it
    // stands or rolls to a stop with the clutch down), range D while the
    // car moves and P/N while it stands (on both position registers), the
    // line pressure with the throttle, the converter locked up at the
    // cruise only.
    void driveMovesTheGearbox_data() {
        QTest::addColumn<double>("clock");
        QTest::addColumn<int>("gear");
        QTest::addColumn<bool>("driving");
        QTest::addColumn<int>("linePressure");  // percent
        QTest::addColumn<int>("tcc");
        const double pull = DriveCycle::kStandSec, cruise = pull + DriveCycle::accelerateSeconds();
        const double brake = cruise + DriveCycle::kCruiseSec;
        QTest::newRow("standing") << DriveCycle::kStandSec / 2 << 1 << false << 25 << 0;
        QTest::newRow("full throttle in 2nd") << pull + 5 << 2 << true << 90 << 0;
        QTest::newRow("full throttle in 4th") << pull + 15 << 4 << true << 90 << 0;
        QTest::newRow("cruising in 5th") << cruise + 1.5 << 5 << true << 48 << 94;
        QTest::newRow("braking in 3rd") << brake + 12 << 3 << true << 25 << 0;
        QTest::newRow("rolling to a stop") << brake + 19 << 1 << true << 25 << 0;
    }
    void driveMovesTheGearbox() {
        QFETCH(double, clock);
        QFETCH(int, gear);
        QFETCH(bool, driving);
        QFETCH(int, linePressure);
        QFETCH(int, tcc);
        twtest::Sandbox box;
        tw::AppState& st = *box.state;
        EcuProtocol p;
        p.setScenario(Scenario::Drive);
        p.setDriveClock(clock);
        auto byte = [&p](int reg) { return tw::OneByte(quint8(p.registerBytes(EcuKind::Trans, reg).at(0))); };
        tw::DecodeTransGear(st, byte(0x0C));
        tw::DecodeTransReg0APosition(st, byte(0x0A));
        tw::DecodeTransReg0DPosition(st, byte(0x0D));
        tw::DecodeTransLinePressureDuty(st, byte(0x10));
        tw::DecodeTransTccDuty(st, byte(0x11));
        QCOMPARE(st.Trans.text(tw::Trans::Gear), QString::number(gear));
        QList<bool> lamps;
        for (int l : {tw::Trans::Park, tw::Trans::Neutral, tw::Trans::Drive, tw::Trans::Park1, tw::Trans::Neutral1,
                      tw::Trans::Drive1})
            lamps << st.Trans.lampOn(l);
        QCOMPARE(lamps, (QList<bool>{!driving, !driving, driving, !driving, !driving, driving}));
        const int line = st.Trans.text(tw::Trans::LinePress).toInt();
        QVERIFY2(qAbs(line - linePressure) <= 1, qPrintable(QString::number(line)));
        QCOMPARE(st.Trans.text(tw::Trans::Tcc), QString::number(tcc));
    }

    // The gearbox's fluid warms as the drive goes on: its sensor's volts
    // (falling as it warms) come down.
    void driveWarmsTheFluid() {
        twtest::Sandbox box;
        tw::AppState& st = *box.state;
        DriveReader r;
        QVERIFY(r.stream());
        auto fluidVolts = [&] {
            tw::DecodeTransFluidTempVolts(st, tw::OneByte(quint8(r.p.registerBytes(EcuKind::Trans, 0x03).at(0))));
            return st.Trans.text(tw::Trans::FluidTemp).toDouble();
        };
        const double cold = fluidVolts();
        while (r.seconds() < 60) QVERIFY(r.frame());
        const double warmer = fluidVolts();
        QVERIFY2(warmer < cold - 0.05, qPrintable(QStringLiteral("%1 -> %2").arg(cold).arg(warmer)));
    }

    // ---- over the pty ----

    void init() {
        sim_ = new ConsultSim;
        QString error;
        QVERIFY2(sim_->start(&error), qPrintable(error));
        sim_->setFastMode(true);
        linkPath_ = dir_.filePath(QStringLiteral("ecu"));
        QVERIFY(sim_->createLink(linkPath_));
        const QString path = linkPath_;
        port_ = new SerialLink([path](int) { return path; });
        QVERIFY2(port_->open(), qPrintable(port_->errorString()));
    }
    void cleanup() {
        delete port_;
        port_ = nullptr;
        delete sim_;
        sim_ = nullptr;
    }

    void handshakeJudgesOnlyTheLastByte_data() {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("ok");
        QTest::newRow("10") << hex("10") << true;
        QTest::newRow("00 10") << hex("0010") << true;
        QTest::newRow("10 00") << hex("1000") << false;
        QTest::newRow("empty") << QByteArray() << false;
    }
    void handshakeJudgesOnlyTheLastByte() {
        QFETCH(QByteArray, reply);
        QFETCH(bool, ok);
        sim_->setReplyOverride(0xEF, reply);
        QByteArray got;
        bool invalid = true;
        QCOMPARE(tw::RunHandshake(*port_, {"FF", "FF", "EF"}, {5, 5, kD3}, {}, &got, &invalid), ok);
        QCOMPARE(got, reply);
        QVERIFY(!invalid);
        QCOMPARE(sim_->received(), hex("FFFFEF"));
    }

    void handshakeTranscript() {
        Recorder rec;
        QVERIFY(tw::RunHandshake(*port_, {"FF", "FF", "EF"}, {5, 6, kD3}, rec.fn()));
        const QStringList expected = {"SENDING:    FF", "DELAYING:   5 mS", "SENDING:    FF", "DELAYING:   6 mS",
                                      "SENDING:    EF", "DELAYING:   300 mS", "RECEIVED:   10", "INITIALIZE OK ...",
                                      ""};
        QCOMPARE(rec.entries, expected);
    }

    void lateHandshakeReplyIsNotSeen() {
        // far later than D3, so a late-running test thread cannot catch it
        sim_->setReplyDelayMs(600);
        Recorder rec;
        QByteArray got;
        QVERIFY(!tw::RunHandshake(*port_, {"FF", "FF", "EF"}, {5, 5, 20}, rec.fn(), &got));
        QVERIFY(got.isEmpty());
        QCOMPARE(rec.entries.last(), QStringLiteral("RECEIVED:  "));
        // it does come, afterwards
        QCOMPARE(readUntil([](const QByteArray& b) { return !b.isEmpty(); }), hex("10"));
    }

    void invalidInitTextSendsNothing_data() {
        QTest::addColumn<QStringList>("bytes");
        QTest::newRow("not hex") << QStringList{"FF", "FF", "EG"};
        QTest::newRow("one digit") << QStringList{"FF", "F", "EF"};
        QTest::newRow("empty") << QStringList{"FF", "FF", ""};
        QTest::newRow("two bytes") << QStringList{"FF", "FF"};
    }
    void invalidInitTextSendsNothing() {
        QFETCH(QStringList, bytes);
        Recorder rec;
        bool invalid = false;
        QVERIFY(!tw::RunHandshake(*port_, bytes, {5, 5, 5}, rec.fn(), nullptr, &invalid));
        QVERIFY(invalid);
        QVERIFY(rec.entries.isEmpty());
        QTest::qWait(20);
        QVERIFY(sim_->received().isEmpty());
    }

    void probeOfSupportedRegister() {
        wakeEngine();
        Recorder rec;
        QCOMPARE(tw::ProbeRegister(*port_, 0x0C, 5, 5, rec.fn()), ProbeResult::Valid);
        QCOMPARE(sim_->received(), hex("5A0C30"));
        const QStringList expected = {"",
                                      "SENDING:    5A",
                                      "DELAYING:   5 mS",
                                      "RECEIVED:   A5",
                                      "SENDING:    0C",
                                      "DELAYING:   5 mS",
                                      "RECEIVED:   0C",
                                      "REGISTER 0C ... VALID",
                                      "SENDING:    30 (STOP)",
                                      "RECEIVED:   CF"};
        QCOMPARE(rec.entries, expected);
    }

    void probeWithTrailingByteIsInvalid() {
        wakeEngine();
        sim_->setReplyOverride(0x0C, hex("0C00"));
        QCOMPARE(tw::ProbeRegister(*port_, 0x0C, 5, 20, {}), ProbeResult::Invalid);
        QCOMPARE(sim_->received(), hex("5A0C30"));
    }

    void probeWithoutEchoIsInvalidAfterOneSecond() {
        wakeEngine();
        Recorder rec;
        QCOMPARE(tw::ProbeRegister(*port_, 0x0E, 5, 5, rec.fn()), ProbeResult::Invalid);  // 0E unsupported
        // from sending the register to giving up: D5, then one second (once)
        const qint64 ms = rec.timeOf("TIMEOUT NO DATA") - rec.timeOf("SENDING:    0E");
        QVERIFY2(ms >= 990 && ms < 1900, qPrintable(QString::number(ms)));
        QVERIFY(rec.entries.contains("TIMEOUT NO DATA"));
        QVERIFY(rec.entries.contains("REGISTER 0E ... INVALID"));
        QCOMPARE(sim_->received(), hex("5A0E30"));
    }

    void probeWithoutAcknowledgementSendsNoStopByte() {
        wakeEngine();
        Faults f;
        f.wrongAck = true;  // A4 instead of A5
        sim_->setFaults(f);
        Recorder rec;
        QCOMPARE(tw::ProbeRegister(*port_, 0x0C, 5, 5, rec.fn()), ProbeResult::NotAcknowledged);
        QTest::qWait(20);
        QCOMPARE(sim_->received(), hex("5A"));
        QCOMPARE(rec.entries.mid(rec.entries.size() - 3),
                 (QStringList{"RECEIVED:   A4", "ERROR REGISTER 0C", ""}));
    }

    void waitedReadReturnsOnFirstBytes() {
        wakeEngine();
        sim_->setReplyDelayMs(100);
        QElapsedTimer t;
        t.start();
        QVERIFY(port_->Output(0x5A));
        const QByteArray got = tw::WaitedRead(*port_);
        const qint64 ms = t.elapsed();
        QCOMPARE(got, hex("A5"));
        // not the whole second (a busy machine may add to the 100 ms)
        QVERIFY2(ms >= 90 && ms < 950, qPrintable(QString::number(ms)));
    }

    void streamFramesCarryTheRequestedRegisters() {
        wakeEngine();
        sim_->setRegisterValue(EcuKind::Engine, 0x00, 0x00);
        sim_->setRegisterValue(EcuKind::Engine, 0x01, 0x50);
        sim_->setRegisterValue(EcuKind::Engine, 0x0C, 150);
        sim_->setRegisterValue(EcuKind::Engine, 0x08, 140);
        send(hex("5A005A015A085A0CF0"));
        const QByteArray got = readUntil([](const QByteArray& b) { return splitFrames(b.mid(8)).size() >= 5; });
        QVERIFY(got.startsWith(hex("A500A501A508A50C")));
        const QList<QByteArray> frames = splitFrames(got.mid(8));
        QVERIFY2(frames.size() >= 5, qPrintable(QString::number(frames.size())));
        for (const QByteArray& f : frames) QCOMPARE(f, hex("FF040050" "8C96"));
    }

    void stopByteEndsStreamAfterFrameInProgress() {
        // at line speed, so the stop byte lands inside a frame
        sim_->setFastMode(false);
        wakeEngine();
        QByteArray request;
        for (int r = 0x00; r <= 0x17; ++r) {
            if (r == 0x0E || r == 0x10) continue;
            request += hex("5A");
            request.append(char(r));
        }
        request += hex("F0");
        send(request);
        // a frame of 24 bytes takes 25 ms on the line: stop a few ms into it
        QTRY_VERIFY_WITH_TIMEOUT(sim_->framesSent() >= 1, twtest::kPatientMs);
        QTest::qWait(5);
        const int before = sim_->stopBytesSeen();
        send(hex("30"));
        QVERIFY(sim_->waitForQuiet(twtest::kPatientMs));
        QCOMPARE(sim_->stopBytesSeen(), before + 1);
        // the ECU is quiet: everything it said is on the line
        const QByteArray got = readUntil([](const QByteArray& b) { return b.endsWith(hex("CF")); });
        QVERIFY(got.endsWith(hex("CF")));
        QByteArray rest;
        const QList<QByteArray> frames = splitFrames(got.mid(int(request.size()) - 1), &rest);
        QVERIFY(!frames.isEmpty());
        for (const QByteArray& f : frames) QCOMPARE(f.size(), 2 + 22);
        QCOMPARE(rest, hex("CF"));  // whole frames, then CF, then nothing
        QVERIFY(!sim_->streaming());
    }

    void lengthProbeOfTransReadsTheLengthByte() {
        // the probe: 9F, 50 ms, F0, 300 ms, 30, then everything waiting
        QVERIFY(twtest::WakeEcu(*port_, 0xEA));
        port_->EmptyInput();
        QVERIFY(port_->Output(0x9F));
        port_->Pause(50);
        QVERIFY(port_->Output(0xF0));
        port_->Pause(300);
        QVERIFY(port_->Output(0x30));
        const QByteArray got = readUntil([](const QByteArray& b) { return b.size() >= 3; });
        QVERIFY(got.size() >= 3);
        QCOMPARE(quint8(got[0]), quint8(0x60));
        QCOMPARE(quint8(got[1]), quint8(0xFF));
        QCOMPARE(int(quint8(got[2])), 0x12);
    }

    void streamGoesOnWhileNobodyReads() {
        wakeEngine();
        sim_->setFrameGapMs(0);
        send(hex("5A0C5A08F0"));
        port_->close();
        QTest::qWait(100);  // far more than the pty holds
        QVERIFY(sim_->streaming());
        QVERIFY(port_->open());  // what waited is flushed
        const QList<QByteArray> frames = readFrames(3);
        QVERIFY(frames.size() >= 3);
        for (const QByteArray& f : frames) QCOMPARE(f.size(), 4);
        send(hex("30"));
        QVERIFY(sim_->waitForQuiet(twtest::kPatientMs));
        QVERIFY(readUntil([](const QByteArray& b) { return b.endsWith(hex("CF")); }).endsWith(hex("CF")));
    }

    void unsupportedRegisterReplyCanBeConfigured() {
        EcuProtocol p;
        feed(p, hex("FFFFEF"));
        QCOMPARE(feed(p, hex("5A0E")), hex("A5"));
        p.setUnsupportedRegisterReply(0xFE);
        QCOMPARE(feed(p, hex("5A0E5A0CF0")), hex("A5FEA50C"));
        QCOMPARE(p.nextFrame().size(), 3);  // 0E left out
    }

    void portSurvivesCloseAndReopen() {
        wakeEngine();
        port_->close();
        QTest::qWait(10);
        QVERIFY(port_->open());
        // the ECU stays awake across the program's reopen
        QVERIFY(port_->Output(0x5A));
        QCOMPARE(tw::WaitedRead(*port_), hex("A5"));
    }

    // A read notification whose bytes an event handler took first (a
    // blocking read or emptying the input, before the notifier's turn in the
    // same pass of the event loop) finds nothing to read. That is not a
    // vanished device: the port stays up and goes on working.
    void lateReadNotificationKeepsThePort() {
        wakeEngine();
        QSignalSpy lost(port_, &SerialLink::portLost);
        for (int round = 0; round < 3; ++round) {
            QVERIFY(port_->Output(0x5A));
            // the answer waits on the line; nothing has read it yet
            QDeadlineTimer answered(twtest::kPatientMs);
            while (!sim_->sent().endsWith(hex("A5")) && !answered.hasExpired()) QThread::msleep(1);
            QVERIFY(sim_->sent().endsWith(hex("A5")));
            sim_->clearSent();
            QMetaObject::invokeMethod(port_, [this] { port_->EmptyInput(); }, Qt::QueuedConnection);
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
            QVERIFY(!port_->Broken());
            QVERIFY(port_->PortOpen());
            QCOMPARE(lost.count(), 0);
            QVERIFY(port_->Output(0x0C));  // the register, so the next 5A is a command again
            QCOMPARE(readUntil([](const QByteArray& b) { return !b.isEmpty(); }), hex("0C"));
        }
        QVERIFY(port_->Output(0x30));
        QCOMPARE(readUntil([](const QByteArray& b) { return !b.isEmpty(); }), hex("CF"));
        QCOMPARE(lost.count(), 0);
    }

    void vanishingPtyBreaksThePort() {
        wakeEngine();
        QSignalSpy lost(port_, &SerialLink::portLost);
        sim_->vanish();
        QVERIFY(!QFileInfo::exists(linkPath_));
        QDeadlineTimer hangUp(twtest::kPatientMs);
        while (!port_->Broken() && !hangUp.hasExpired()) port_->Pause(20);
        QVERIFY(port_->Broken());
        QCOMPARE(lost.count(), 1);
        QVERIFY(!port_->Output(0x30));
        QVERIFY(tw::WaitedRead(*port_).isEmpty());
        Recorder rec;
        QCOMPARE(tw::ProbeRegister(*port_, 0x0C, 5, 5, rec.fn()), ProbeResult::PortFailure);
        // the dead descriptor is let go, so it cannot keep waking the event loop
        QTRY_VERIFY(!port_->PortOpen());
        QCOMPARE(lost.count(), 1);
        QVERIFY(port_->Broken());
    }
};

QTEST_GUILESS_MAIN(TestSimLink)
#include "tst_simlink.moc"
