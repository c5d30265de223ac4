// The module session as the core's door: its methods put the same bytes on
// the wire as before, its signals carry frames and replies.
#include <QSignalSpy>
#include <QThread>
#include <QtTest>

#include "ConsultSim.h"
#include "SimWait.h"
#include "TestSupport.h"
#include "diag/ActiveTestCommand.h"
#include "link/ModuleSession.h"
#include "link/StreamRequests.h"

using namespace tw;

namespace {

struct Rig {
    consultsim::ConsultSim sim;
    twtest::Sandbox box;
    std::unique_ptr<ModuleSession> session;  // closes its ports before the pty goes

    bool start() {
        sim.setFastMode(true);
        if (!sim.start()) return false;
        AppState& s = *box.state;
        s.settings().WriteSetting(QStringLiteral("Ports"), QStringLiteral("COM1"), sim.portPath());
        s.Settings.ComPortText = QStringLiteral("1");
        s.Settings.TimeOutMs = twtest::kQuietTimeOutMs;
        s.Settings.TempUnit = QStringLiteral("C");
        s.Settings.SpeedUnit = QStringLiteral("KPH");
        s.LinkUp = true;
        s.ByteDelay = 0;
        s.CurrentModule = EcuKind::Engine;
        twtest::SelectRegisters(s, {0x08, 0x0C});
        session = std::make_unique<ModuleSession>(s);
        return session->OpenStreamPort();
    }
    ~Rig() {
        session.reset();
        sim.stop();
    }
};

}  // namespace

class TestSession : public QObject {
    Q_OBJECT
private slots:
    // A command sequence on the stream port, then the stream request again:
    // exactly these bytes, in this order.
    void sendAndRestream() {
        Rig rig;
        QVERIFY(rig.start());
        rig.sim.clearReceived();
        QVERIFY(SendActiveTest(*rig.box.state, rig.session->NissanComAuto, {0x01, QByteArray("\x01", 1), Pacing::B},
                               RequestStream));
        const QByteArray want = QByteArray::fromHex("300A0101" "5A08" "5A0C" "F0");
        QVERIFY(rig.sim.waitForReceived(int(want.size()), twtest::kPatientMs));
        QThread::msleep(30);
        QCOMPARE(rig.sim.received(), want);
        QCOMPARE(rig.session->NissanComAuto.RThreshold(), 1);  // armed for the stream
    }

    // Frames arrive as signals with their bytes; the watchdog runs again
    // with the next frame after a suspension.
    void framesAndWatchdog() {
        Rig rig;
        QVERIFY(rig.start());
        QVERIFY(twtest::WakeEcu(rig.session->NissanComAuto, 0xEF));
        QSignalSpy frames(rig.session.get(), &ModuleSession::frameDecoded);
        rig.session->BeginStream();
        QTRY_VERIFY_WITH_TIMEOUT(frames.count() >= 2, twtest::kPatientMs);
        const QList<QVariant> first = frames.first();
        QCOMPARE(first.at(0).value<EcuKind>(), EcuKind::Engine);
        QCOMPARE(first.at(1).toByteArray().size(), 2);  // registers 08 and 0C
        QVERIFY(rig.box.state->Engine.hasValue(Eng::Coolant));
        QVERIFY(rig.session->TimeOutEngine.isActive());
        rig.session->SuspendWatchdog();
        QVERIFY(!rig.session->TimeOutEngine.isActive());
        const int seen = int(frames.count());
        QTRY_VERIFY_WITH_TIMEOUT(frames.count() > seen, twtest::kPatientMs);
        QVERIFY(rig.session->TimeOutEngine.isActive());
        rig.session->StopStream();
    }

    // The pushed four-digit choice routes stored-code replies.
    void fourDigitChoice() {
        twtest::Sandbox box;
        ModuleSession session(*box.state);
        QCOMPARE(session.fourDigitCodes(), 0);
        session.setFourDigitCodes(1);
        QCOMPARE(RouteCodeReply(EcuKind::Engine, 0xD1, session.fourDigitCodes()), CodeReply::StoredFourDigit);
        session.setFourDigitCodes(2);
        QCOMPARE(RouteCodeReply(EcuKind::Engine, 0x51, session.fourDigitCodes()), CodeReply::None);
    }
};

QTEST_GUILESS_MAIN(TestSession)
#include "tst_session.moc"
