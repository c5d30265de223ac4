// Faults of the line and the ECU over the simulator, through the module
// session exactly as a data screen streams: the pty vanishing mid-stream,
// a flood of junk bytes, frames full of FF data bytes, wrong length bytes.
// Also the inputs the fuzz targets found (regressions).
#include <QSignalSpy>
#include <QtTest>

#include <sys/resource.h>

#include <memory>

#include "ConsultSim.h"
#include "SimWait.h"
#include "TestSupport.h"
#include "common/SettingsStore.h"
#include "common/TimerHelpers.h"
#include "diag/ActiveTestCommand.h"
#include "link/ModuleSession.h"
#include "link/StreamRequests.h"

using namespace tw;
using consultsim::ConsultSim;
using SimKind = consultsim::EcuKind;

namespace {

// Coolant, vehicle speed, battery and TPS: a four-byte engine frame.
const QList<int> kRegisters = {0x08, 0x0B, 0x0C, 0x0D};

double ProcessCpuSeconds() {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// An engine connection streaming to the module session: the simulator on
// COM1 (fast mode), the stream port opened and the request sent as the
// engine data screen does, the no-data watchdog running.
struct StreamRig {
    twtest::Sandbox box;
    std::unique_ptr<ConsultSim> sim;
    std::unique_ptr<ModuleSession> session;
    int decoded = 0;  // frames handed to the dispatcher

    AppState& st() { return *box.state; }

    StreamRig() {
        AppState& s = st();
        s.CurrentModule = EcuKind::Engine;
        s.LinkUp = true;
        twtest::UseSimLinkSettings(s, 1);
        twtest::SelectRegisters(s, kRegisters);
        session = std::make_unique<ModuleSession>(s);
        QObject::connect(session.get(), &ModuleSession::frameDecoded, [this] { ++decoded; });
    }
    ~StreamRig() {
        session.reset();  // ports close before the pty goes
        if (sim) sim->stop();
    }

    // A new simulated vehicle on COM1 with steady values, the engine awake.
    bool plugIn() {
        if (sim) sim->stop();
        sim = std::make_unique<ConsultSim>();
        sim->setFastMode(true);
        // Unread bytes past 900 are flushed by design; at one frame per
        // 10 ms only a program stalled for over a second gets there, not
        // merely a busy machine.
        sim->setFrameGapMs(10);
        if (!sim->start()) return false;
        sim->setRegisterValue(SimKind::Engine, 0x08, 0x82);  // 80 C
        sim->setRegisterValue(SimKind::Engine, 0x0B, 0x1E);  // 60 km/h
        sim->setRegisterValue(SimKind::Engine, 0x0C, 0x96);  // 12.00 V
        sim->setRegisterValue(SimKind::Engine, 0x0D, 0x19);  // 0.50 V
        st().settings().WriteSetting(QStringLiteral("Ports"), QStringLiteral("COM1"), sim->portPath());
        SerialLink wake([this](int n) { return st().devicePathForPort(n); });
        wake.setCommPort(1);
        if (!wake.open()) return false;
        const bool ok = twtest::WakeEcu(wake, 0xEF);
        wake.close();
        return ok;
    }

    // The engine data screen's start: port, request, watchdog.
    bool startStream() {
        if (!session->OpenStreamPort()) return false;
        session->ApplyTimeOut();
        session->BeginStream();
        RestartTimer(session->TimeOutEngine);
        return true;
    }

    // Ends the stream at the ECU and lets the program take what is on the
    // line: everything the ECU said is on the line once it is quiet, and it
    // has all been taken when several turns of the event loop in a row find
    // no byte waiting and take no frame (a busy machine may give the loop
    // few turns in a given time, so turns are counted, not time).
    // Returns the frames the ECU sent.
    int drain() {
        sim->setSilent(true);
        sim->waitForQuiet(twtest::kPatientMs);
        QDeadlineTimer limit(twtest::kPatientMs);
        for (int idle = 0, last = decoded; idle < 5 && !limit.hasExpired(); last = decoded) {
            QTest::qWait(20);
            const bool nothing = decoded == last && session->NissanComAuto.InBufferCount() == 0;
            idle = nothing ? idle + 1 : 0;
        }
        return sim->framesSent();
    }

    QString field(int f) { return st().Engine.text(f); }
};

}  // namespace

class TestFaults : public QObject {
    Q_OBJECT
private slots:
    // FF inside the data is data: every frame is taken whole, none is lost,
    // and the values are those bytes.
    void ffDataBytes_data() {
        QTest::addColumn<QList<int>>("bytes");  // 08, 0B, 0C, 0D
        QTest::addColumn<QStringList>("shown");  // coolant, speed, battery, TPS
        QTest::newRow("all FF") << QList<int>{0xFF, 0xFF, 0xFF, 0xFF}
                                << QStringList{"205", "510", "20.40", "5.10"};
        // FF then the frame's own length byte: not a new frame inside this one
        QTest::newRow("FF then the length") << QList<int>{0xFF, 0x04, 0xFF, 0x04}
                                            << QStringList{"205", "8", "20.40", "0.08"};
        QTest::newRow("FF FF then the length") << QList<int>{0x82, 0xFF, 0xFF, 0x04}
                                               << QStringList{"80", "510", "20.40", "0.08"};
    }
    void ffDataBytes() {
        QFETCH(QList<int>, bytes);
        QFETCH(QStringList, shown);
        StreamRig rig;
        QVERIFY(rig.plugIn());
        for (int i = 0; i < kRegisters.size(); ++i)
            rig.sim->setRegisterValue(SimKind::Engine, kRegisters[i], quint8(bytes[i]));
        QVERIFY(rig.startStream());
        QTRY_VERIFY_WITH_TIMEOUT(rig.decoded >= 30, twtest::kPatientMs);
        const int sent = rig.drain();
        // The request empties the input after it has sent, which may take
        // the start of the first frame with it; in data of FF bytes the rest
        // of that frame can pass for a frame start and take the next frame
        // with it while the frame boundary is found again. Nothing else is
        // lost.
        QVERIFY2(rig.decoded >= sent - 2, qPrintable(QStringLiteral("%1 of %2").arg(rig.decoded).arg(sent)));
        QCOMPARE(rig.field(Eng::Coolant), shown[0]);
        QCOMPARE(rig.field(Eng::Speed), shown[1]);
        QCOMPARE(rig.field(Eng::VBatt), shown[2]);
        QCOMPARE(rig.field(Eng::TPS), shown[3]);
    }

    // A length byte other than the request's: no frame is taken, the fields
    // keep "N/A", the no-data watchdog ends the connection; once the ECU
    // sends the right length again the values come through.
    void wrongLengthBytes_data() {
        QTest::addColumn<int>("delta");
        QTest::newRow("one more") << 1;
        QTest::newRow("one less") << -1;
        QTest::newRow("zero") << -4;
        QTest::newRow("FF") << 251;
    }
    void wrongLengthBytes() {
        QFETCH(int, delta);
        StreamRig rig;
        QVERIFY(rig.plugIn());
        consultsim::Faults f;
        f.lengthDelta = delta;
        rig.sim->setFaults(f);
        rig.st().Settings.TimeOutMs = 400;
        QSignalSpy timeout(rig.session.get(), &ModuleSession::noDataTimeout);
        QVERIFY(rig.startStream());
        QTRY_COMPARE_WITH_TIMEOUT(timeout.count(), 1, twtest::kPatientMs);
        // frames keep coming (however slowly the machine lets them), none taken
        QTRY_VERIFY_WITH_TIMEOUT(rig.sim->framesSent() > 10, twtest::kPatientMs);
        QTest::qWait(50);
        QCOMPARE(rig.decoded, 0);
        QCOMPARE(rig.field(Eng::Coolant), QStringLiteral("N/A"));

        rig.sim->setFaults({});
        QTRY_VERIFY_WITH_TIMEOUT(rig.decoded >= 5, twtest::kPatientMs);
        QCOMPARE(rig.field(Eng::Coolant), QStringLiteral("80"));
        QCOMPARE(rig.field(Eng::VBatt), QStringLiteral("12.00"));
    }

    // The ECU's answers run late (a slow adaptor, a busy machine): a frame
    // of the stream before is still under way when the program has sent the
    // stop byte (and an active-test command) and a new stream request, and
    // comes in after the program emptied its input. It answers nothing the
    // program asked since: the first frame taken is one of the new stream.
    void lateFrameOfTheStreamBeforeIsNotTaken_data() {
        QTest::addColumn<bool>("command");
        QTest::newRow("stop byte, stream request") << false;
        QTest::newRow("active-test command, stream request") << true;
    }
    void lateFrameOfTheStreamBeforeIsNotTaken() {
        QFETCH(bool, command);
        StreamRig rig;
        QVERIFY(rig.plugIn());
        QVERIFY(rig.startStream());
        QTRY_VERIFY_WITH_TIMEOUT(rig.decoded >= 3, twtest::kPatientMs);
        rig.sim->setHoldOutput(true);  // a frame with 80 C is under way
        rig.sim->setRegisterValue(SimKind::Engine, 0x08, 0x96);  // 100 C from the next frame on
        QList<QByteArray> frames;
        QObject::connect(rig.session.get(), &ModuleSession::frameDecoded,
                         [&frames](EcuKind, const QByteArray& frame) { frames.append(frame); });
        if (command) {
            QVERIFY(SendActiveTest(rig.st(), rig.session->NissanComAuto,
                                   {0x88, QByteArray(1, '\0'), Pacing::A}, RequestEngineStream));
        } else {
            rig.session->StopAndRestream();
        }
        rig.sim->setHoldOutput(false);
        QTRY_VERIFY_WITH_TIMEOUT(frames.size() >= 3, twtest::kPatientMs);
        for (const QByteArray& frame : frames) QCOMPARE(frame.toHex(), QByteArray("961e9619"));
        QCOMPARE(rig.field(Eng::Coolant), QStringLiteral("100"));
    }

    // The ECU floods the line with junk while the program is busy: more than
    // 900 bytes wait between frames, they are thrown away, and the stream
    // goes on with correct values and without the watchdog firing.
    void junkFlood() {
        StreamRig rig;
        QVERIFY(rig.plugIn());
        QByteArray junk;
        for (int i = 0; i < 1200; ++i) junk.append(char(i % 2 ? 0x55 : 0xA5));
        rig.sim->setReplyOverride(0x77, junk);
        // the flood holds the frames up for a moment only; a busy machine
        // must not make that look like silence
        rig.st().Settings.TimeOutMs = twtest::kQuietTimeOutMs;
        QSignalSpy timeout(rig.session.get(), &ModuleSession::noDataTimeout);
        QVERIFY(rig.startStream());
        QTRY_VERIFY_WITH_TIMEOUT(rig.decoded >= 10, twtest::kPatientMs);

        // A quiet line and every frame taken: the assembler is between frames.
        rig.sim->setSilent(true);
        QVERIFY(rig.sim->waitForQuiet(twtest::kPatientMs));
        QTRY_VERIFY_WITH_TIMEOUT(!rig.st().Rx.InFrame, twtest::kPatientMs);
        rig.drain();
        const int sentBefore = rig.sim->framesSent();
        const int decodedBefore = rig.decoded;

        // Busy for a moment: the flood and some frames pile up unread.
        rig.sim->setSilent(false);
        QVERIFY(rig.session->NissanComAuto.Output(0x77));
        QVERIFY(rig.sim->waitForReceived(1, twtest::kPatientMs));
        // the flood is on its way; frames follow it while nobody reads
        const int behindFlood = rig.sim->framesSent() + 5;
        QDeadlineTimer busy(twtest::kPatientMs);
        while (rig.sim->framesSent() < behindFlood && !busy.hasExpired()) QThread::msleep(5);
        QThread::msleep(20);

        QTRY_VERIFY_WITH_TIMEOUT(rig.decoded >= decodedBefore + 10, twtest::kPatientMs);
        // The frames that waited with the flood went with it.
        const int sent = rig.drain();
        QVERIFY2(rig.decoded - decodedBefore < sent - sentBefore,
                 qPrintable(QStringLiteral("%1 of %2").arg(rig.decoded - decodedBefore).arg(sent - sentBefore)));
        QCOMPARE(timeout.count(), 0);
        QCOMPARE(rig.field(Eng::Coolant), QStringLiteral("80"));
        QCOMPARE(rig.field(Eng::Speed), QStringLiteral("60"));
        QCOMPARE(rig.field(Eng::VBatt), QStringLiteral("12.00"));
        QCOMPARE(rig.field(Eng::TPS), QStringLiteral("0.50"));
    }

    // The adaptor is pulled mid-stream: the port reports it once, the no-data
    // watchdog ends the connection, the program does not spin on the dead
    // descriptor, and a new connection streams again.
    void ptyVanishesMidStream() {
        StreamRig rig;
        QVERIFY(rig.plugIn());
        QSignalSpy lost(&rig.session->NissanComAuto, &SerialLink::portLost);
        QSignalSpy timeout(rig.session.get(), &ModuleSession::noDataTimeout);
        QVERIFY(rig.startStream());
        QTRY_VERIFY_WITH_TIMEOUT(rig.decoded >= 10, twtest::kPatientMs);

        // the quiet time-out while frames come; a short one once they cannot
        rig.sim->vanish();
        rig.session->TimeOutEngine.setInterval(500);
        QTRY_COMPARE_WITH_TIMEOUT(lost.count(), 1, twtest::kPatientMs);
        QVERIFY(rig.session->NissanComAuto.Broken());
        QTRY_COMPARE_WITH_TIMEOUT(timeout.count(), 1, twtest::kPatientMs);
        const int decodedAtLoss = rig.decoded;

        // Idle afterwards: the event loop must not keep waking on the hang-up.
        const double cpu0 = ProcessCpuSeconds();
        QTest::qWait(1000);
        const double cpu = ProcessCpuSeconds() - cpu0;
        QVERIFY2(cpu < 0.5, qPrintable(QStringLiteral("%1 s of CPU in 1 s idle").arg(cpu)));
        QCOMPARE(lost.count(), 1);
        QCOMPARE(rig.decoded, decodedAtLoss);
        QVERIFY(!rig.session->NissanComAuto.PortOpen());
        QVERIFY(!rig.session->NissanComAuto.Output(0x30));  // nothing to write to
        rig.session->StopStream();                         // closing again is harmless
        rig.session->CloseConnectionPorts();

        // Plugged in again (a new device path): the same session streams.
        QVERIFY(rig.plugIn());
        QVERIFY(rig.startStream());
        QVERIFY(!rig.session->NissanComAuto.Broken());
        QTRY_VERIFY_WITH_TIMEOUT(rig.decoded >= decodedAtLoss + 10, twtest::kPatientMs);
        QCOMPARE(rig.field(Eng::Coolant), QStringLiteral("80"));
        QCOMPARE(timeout.count(), 1);
    }

    // ---- inputs found by the fuzz targets ------------------------------------

    // "nan" and "inf" read as numbers by the text-to-number conversion, but
    // they have no whole value: the readers refuse them and change nothing.
    void settingTextsWithoutWholeValue_data() {
        QTest::addColumn<QString>("text");
        for (const char* t : {"nan", "NaN", "-nan", "inf", "-inf", "+INF", " nan ", "1e400"})
            QTest::newRow(t) << QString::fromLatin1(t);
    }
    void settingTextsWithoutWholeValue() {
        QFETCH(QString, text);
        qint32 i32 = 7;
        QVERIFY(!SettingToInt32(text, i32));
        QCOMPARE(i32, 7);
        qint16 i16 = 7;
        QVERIFY(!SettingToInt16(text, i16));
        QCOMPARE(i16, qint16(7));
        bool b = true;
        QVERIFY(!SettingToBool(text, b));
        QCOMPARE(b, true);
    }
};

QTEST_MAIN(TestFaults)
#include "tst_faults.moc"
