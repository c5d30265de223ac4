// Stream requests against the simulated vehicle over a pty: the bytes each
// request sends, the registers it takes under the limit (two-byte engine
// values kept whole), the announced frame length, the A/T and HICAS length
// probe, and the marking of the value models.
#include <QtTest>

#include <memory>

#include "ConsultSim.h"
#include "SimWait.h"
#include "TestSupport.h"
#include "link/SerialLink.h"
#include "link/StreamRequests.h"

using namespace tw;
using SimKind = consultsim::EcuKind;

namespace {

QByteArray Bytes(const char* hex) { return QByteArray::fromHex(hex); }

// The request message for registers taken in this order, then F0.
QByteArray Message(const QList<int>& regs) {
    QByteArray m;
    for (int r : regs) {
        m.append(char(0x5A));
        m.append(char(r));
    }
    m.append(char(0xF0));
    return m;
}

QList<int> Range(int first, int last, QList<int> except = {}) {
    QList<int> out;
    for (int r = first; r <= last; ++r)
        if (!except.contains(r)) out << r;
    return out;
}

struct Link {
    consultsim::ConsultSim sim;
    std::unique_ptr<SerialLink> port;  // closed before the pty goes away
    twtest::Sandbox box;

    bool start() {
        sim.setFastMode(true);
        if (!sim.start()) return false;
        const QString path = sim.portPath();
        port = std::make_unique<SerialLink>([path](int) { return path; });
        AppState& s = state();
        s.LinkUp = true;
        s.ByteDelay = 0;
        return port->open();
    }
    AppState& state() { return *box.state; }

    // Everything the program sent, once `count` bytes are in and the line
    // has stayed quiet for a moment (so extra bytes would show).
    QByteArray received(int count) {
        sim.waitForReceived(count, twtest::kPatientMs);
        QThread::msleep(30);
        return sim.received();
    }

    // Wakes an ECU with its initialisation bytes and forgets the answer
    // (read once it came, so it cannot land in the next request's reply).
    bool wake(quint8 third) {
        const bool ok = twtest::WakeEcu(*port, third);
        port->EmptyInput();
        sim.clearReceived();
        return ok;
    }

    void selectValid(const QList<int>& regs) {
        for (int r : regs) {
            state().Registers.RegisterValid[std::size_t(r)] = true;
            state().Registers.RegisterSelected[std::size_t(r)] = true;
        }
    }
};

void DisableAll(ValueSet& set) {
    for (int f = 0; f < set.fieldCount(); ++f) set.setEnabled(f, false);
    for (int c = 0; c < set.captionCount(); ++c) set.setCaptionEnabled(c, false);
}

}  // namespace

class TestRequests : public QObject {
    Q_OBJECT
private slots:
    // Every engine register valid and selected. Taken in ascending order:
    // the four pairs, 08-0D, 0F, 11, 12, 13 (18); the pair 14/15 does not fit
    // and is dropped whole; 16 still fits (19); everything after is
    // deselected. 0E and 10 never go out but show the streamed picture.
    void engineAllValid() {
        Link l;
        QVERIFY(l.start());
        AppState& s = l.state();
        s.Engine.ResetEngineScreen();
        l.selectValid(Range(0x00, 0x23));
        RequestEngineStream(s, *l.port);

        const QList<int> taken = Range(0x00, 0x13, {0x0E, 0x10}) + QList<int>{0x16};
        QCOMPARE(taken.size(), 19);
        QCOMPARE(l.received(39), Message(taken));
        QCOMPARE(s.Rx.ExpectedFrameLength, 19);
        for (int r = 0; r <= 0x23; ++r) {
            const bool isTaken = taken.contains(r);
            const bool shown = isTaken || r == 0x0E || r == 0x10;
            QVERIFY2(s.Registers.RegisterRequested[std::size_t(r)] == isTaken, qPrintable(QString::number(r, 16)));
            QVERIFY2(s.Registers.RegisterSelected[std::size_t(r)] == shown, qPrintable(QString::number(r, 16)));
            QVERIFY2(s.Engine.picture(r) == (shown ? PicStreamed : PicSupported), qPrintable(QString::number(r, 16)));
        }
        QVERIFY(s.Engine.enabled(Eng::Timing));
        QVERIFY(s.Engine.captionEnabled(EngineValues::CaptionOf(Eng::Timing)));
        QVERIFY(s.Engine.enabled(Eng::RPMpos));
        QVERIFY(!s.Engine.enabled(Eng::InjectLH));
        QVERIFY(!s.Engine.captionEnabled(EngineValues::CaptionOf(Eng::InjectLH)));
        QVERIFY(!s.Engine.enabled(Eng::AirValve));
        QCOMPARE(l.port->RThreshold(), 1);
    }

    void engineSelections_data() {
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<QList<int>>("taken");
        QTest::addColumn<QList<int>>("deselected");
        QTest::newRow("nothing") << QList<int>{} << QList<int>{} << QList<int>{};
        QTest::newRow("only 0E") << QList<int>{0x0E} << QList<int>{} << QList<int>{};
        QTest::newRow("pair and a single") << QList<int>{0x08, 0x14, 0x15} << QList<int>{0x08, 0x14, 0x15}
                                           << QList<int>{};
        QTest::newRow("first half of a pair alone") << QList<int>{0x00, 0x08} << QList<int>{0x08}
                                                    << QList<int>{0x00};
        QTest::newRow("second half of a pair alone") << QList<int>{0x23, 0x08} << QList<int>{0x08}
                                                     << QList<int>{0x23};
        // 17 taken, then the pair 14/15 fits exactly; 16 and later do not
        const QList<int> seventeen = QList<int>{0, 1, 2, 3, 4, 5, 6, 7} + Range(0x08, 0x0D) + QList<int>{0x0F, 0x11, 0x12};
        QTest::newRow("pair fills the limit") << seventeen + QList<int>{0x14, 0x15, 0x16, 0x22, 0x23}
                                              << seventeen + QList<int>{0x14, 0x15}
                                              << QList<int>{0x16, 0x22, 0x23};
        // 18 taken: the last pair does not fit, a single after it does not exist
        const QList<int> eighteen = seventeen + QList<int>{0x13};
        QTest::newRow("pair over the limit") << eighteen + QList<int>{0x22, 0x23} << eighteen
                                             << QList<int>{0x22, 0x23};
    }
    void engineSelections() {
        QFETCH(QList<int>, selected);
        QFETCH(QList<int>, taken);
        QFETCH(QList<int>, deselected);
        Link l;
        QVERIFY(l.start());
        AppState& s = l.state();
        for (int r = 0; r <= 0x23; ++r) s.Registers.RegisterValid[std::size_t(r)] = true;
        for (int r : selected) s.Registers.RegisterSelected[std::size_t(r)] = true;
        RequestEngineStream(s, *l.port);
        QList<int> sent = taken;
        sent.removeIf([](int r) { return r == 0x0E || r == 0x10 || r == 0x18 || r == 0x19 || r == 0x20; });
        QCOMPARE(l.received(2 * int(sent.size()) + 1), Message(sent));
        QCOMPARE(s.Rx.ExpectedFrameLength, int(sent.size()));
        for (int r : deselected) QVERIFY(!s.Registers.RegisterSelected[std::size_t(r)]);
        for (int r : selected)
            if (!deselected.contains(r)) QVERIFY(s.Registers.RegisterSelected[std::size_t(r)]);
        for (int r = 0; r <= 0x23; ++r)
            QCOMPARE(s.Registers.RegisterRequested[std::size_t(r)], sent.contains(r));
        if (selected == QList<int>{0x0E}) QCOMPARE(s.Engine.picture(0x0E), int(PicStreamed));
    }

    // The resets come first; with the port closed or the link down nothing
    // leaves and nothing is marked.
    void gate_data() {
        QTest::addColumn<QString>("module");
        QTest::addColumn<bool>("linkUp");
        QTest::addColumn<int>("threshold");  // after the request; -1: as it was
        QTest::newRow("ENGINE link down") << "ENGINE" << false << 0;
        QTest::newRow("ENGINE port closed") << "ENGINE" << true << 0;
        QTest::newRow("AC link down") << "AC" << false << 0;
        QTest::newRow("HICAS link down") << "HICAS" << false << 0;
        QTest::newRow("TRANS link down") << "TRANS" << false << -1;
        QTest::newRow("ENGINE2 link down") << "ENGINE2" << false << -1;
    }
    void gate() {
        QFETCH(QString, module);
        QFETCH(bool, linkUp);
        QFETCH(int, threshold);
        Link l;
        QVERIFY(l.start());
        AppState& s = l.state();
        s.CurrentModule = *twtest::Kind(module);
        s.LinkUp = linkUp;
        if (linkUp) l.port->close();
        l.selectValid(Range(0x00, 0x47));
        s.Rx.Frame = QByteArray::fromHex("1234");
        s.Rx.InFrame = true;
        s.Rx.ExpectedFrameLength = 7;
        s.Registers.RegisterRequested.fill(true);
        l.port->setRThreshold(1);
        RequestStream(s, *l.port);
        QTest::qWait(100);
        QVERIFY(l.sim.received().isEmpty());
        // the A/T request computes its length only past the gate
        QCOMPARE(s.Rx.ExpectedFrameLength, module == "TRANS" ? 7 : 0);
        if (module != "ENGINE2") {
            QVERIFY(s.Rx.Frame.isEmpty());
            QVERIFY(!s.Rx.InFrame);
        }
        QCOMPARE(l.port->RThreshold(), threshold < 0 ? 1 : threshold);
        QCOMPARE(s.Engine.picture(0x08), int(PicNotUsed));
        QVERIFY(s.Registers.RegisterSelected[0x23]);
        if (module == "ENGINE") QVERIFY(!s.Registers.RegisterRequested[0x08]);
    }

    void acSelections_data() {
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<QList<int>>("taken");
        QTest::addColumn<int>("length");
        const QList<int> all = Range(0x20, 0x2F) + QList<int>{0x40, 0x41, 0x42, 0x43, 0x47};
        QTest::newRow("every walked register") << all << Range(0x20, 0x2F) + QList<int>{0x40, 0x41, 0x42} << 37;
        QTest::newRow("41 and 47") << QList<int>{0x41, 0x47} << QList<int>{0x41, 0x47} << 2;
        QTest::newRow("43 taken as one byte") << QList<int>{0x42, 0x43, 0x47} << QList<int>{0x42, 0x43, 0x47} << 4;
        QTest::newRow("30-3F not walked") << QList<int>{0x30, 0x3F, 0x44, 0x20} << QList<int>{0x20} << 2;
    }
    void acSelections() {
        QFETCH(QList<int>, selected);
        QFETCH(QList<int>, taken);
        QFETCH(int, length);
        Link l;
        QVERIFY(l.start());
        AppState& s = l.state();
        DisableAll(s.AC);
        l.selectValid(selected);
        RequestACStream(s, *l.port);
        QCOMPARE(l.received(2 * int(taken.size()) + 1), Message(taken));
        QCOMPARE(s.Rx.ExpectedFrameLength, length);
        for (int r : selected) {
            QVERIFY(s.Registers.RegisterSelected[std::size_t(r)]);  // skipped ones stay selected
            QCOMPARE(s.Registers.RegisterRequested[std::size_t(r)], taken.contains(r));
        }
        if (taken.contains(0x41)) QVERIFY(s.AC.enabled(AC::Compressor));
        if (taken.contains(0x20)) QVERIFY(s.AC.enabled(AC::Ambient));
        if (!taken.contains(0x2F)) QVERIFY(!s.AC.enabled(AC::BlowerMotor));
        QCOMPARE(l.port->RThreshold(), 1);
    }

    void engine2All() {
        Link l;
        QVERIFY(l.start());
        AppState& s = l.state();
        DisableAll(s.Engine2);
        l.selectValid(Range(0x25, 0x39));
        l.port->setRThreshold(1);  // the module menu arms the port first
        RequestEngine2Stream(s, *l.port);
        const QList<int> taken = Range(0x25, 0x39, {0x2B, 0x2C, 0x2D});
        QCOMPARE(l.received(37), Message(taken));
        QCOMPARE(s.Rx.ExpectedFrameLength, 18);
        for (int f = 0; f < Eng2::FieldCount; ++f) QVERIFY(s.Engine2.enabled(f));
        QVERIFY(!s.Registers.RegisterRequested[0x2B]);
        QCOMPARE(l.port->RThreshold(), 1);
    }

    // 9F, F0, the stop byte, then the restart 9F F0; the length is the third
    // byte of what came back (60, FF, N).
    void transProbe() {
        Link l;
        QVERIFY(l.start());
        AppState& s = l.state();
        DisableAll(s.Trans);
        l.sim.setSupportedRegisters(SimKind::Trans, Range(0x00, 0x0B));  // frames of 12 bytes
        QVERIFY(l.wake(0xEA));
        // the scan found 00-0B and 0E
        for (int r : Range(0x00, 0x0B) + QList<int>{0x0E}) s.Registers.RegisterValid[std::size_t(r)] = true;
        RequestTransStream(s, *l.port);
        QCOMPARE(s.Rx.ExpectedFrameLength, 12);
        QCOMPARE(l.received(5), Bytes("9FF0309FF0"));
        for (int r = 0; r <= 0x11; ++r) {
            const bool valid = r <= 0x0B || r == 0x0E;
            QCOMPARE(s.Registers.RegisterRequested[std::size_t(r)], valid);
            QCOMPARE(s.Trans.picture(r), valid ? int(PicStreamed) : int(PicNotUsed));
        }
        QVERIFY(s.Trans.enabled(Trans::Speed));
        QVERIFY(s.Trans.captionEnabled(8));
        QVERIFY(!s.Trans.enabled(Trans::Gear));  // 0C was not valid
        QVERIFY(!s.Trans.captionEnabled(1));
        QVERIFY(s.Trans.enabled(Trans::VehicleAT));
        QCOMPARE(l.port->RThreshold(), 1);
        QVERIFY(l.sim.streaming());
    }

    void probeWithoutReply_data() {
        QTest::addColumn<QString>("module");
        QTest::newRow("TRANS") << "TRANS";
        QTest::newRow("HICAS") << "HICAS";
    }
    void probeWithoutReply() {
        QFETCH(QString, module);
        Link l;
        QVERIFY(l.start());
        AppState& s = l.state();
        s.CurrentModule = *twtest::Kind(module);
        l.sim.setSilent(true);
        s.Rx.ExpectedFrameLength = 9;
        RequestStream(s, *l.port);
        QCOMPARE(s.Rx.ExpectedFrameLength, 0);
        QCOMPARE(l.received(5), Bytes("9FF0309FF0"));
        QCOMPARE(l.port->RThreshold(), 1);
    }

    void hicasProbe() {
        Link l;
        QVERIFY(l.start());
        AppState& s = l.state();
        DisableAll(s.Hicas);
        QVERIFY(l.wake(0xE4));
        for (int r : {0x01, 0x02, 0x04}) s.Registers.RegisterValid[std::size_t(r)] = true;
        s.Registers.RegisterRequested[0x05] = true;  // left from before: cleared
        RequestHicasStream(s, *l.port);
        QCOMPARE(s.Rx.ExpectedFrameLength, 6);  // the simulated ECU streams 01-06
        QCOMPARE(l.received(5), Bytes("9FF0309FF0"));
        QVERIFY(s.Registers.RegisterRequested[0x02]);
        QVERIFY(!s.Registers.RegisterRequested[0x05]);
        QVERIFY(s.Hicas.enabled(Hicas::SteerAng1));
        QVERIFY(!s.Hicas.enabled(Hicas::PS));
        QCOMPARE(s.Hicas.picture(0x04), int(PicStreamed));
        QCOMPARE(l.port->RThreshold(), 1);
    }

    // Each byte leaves on its own, ByteDelay after each, the last included.
    void bytePacing() {
        Link l;
        QVERIFY(l.start());
        AppState& s = l.state();
        s.ByteDelay = 20;
        l.selectValid({0x08, 0x09});
        QElapsedTimer t;
        t.start();
        RequestEngineStream(s, *l.port);
        QVERIFY(t.elapsed() >= 5 * 20 - 5);
        QCOMPARE(l.received(5), Message({0x08, 0x09}));
    }
};

QTEST_GUILESS_MAIN(TestRequests)
#include "tst_requests.moc"
