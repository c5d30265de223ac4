// Frame assembly (stream and self-diagnosis handlers) and frame dispatch:
// the receive state machine, the overflow flushes over a real pty, the
// register walks of every kind, the self-diagnosis routing, and what a short,
// garbled or failing frame must not break.
#include <QtTest>

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <memory>
#include <stdexcept>

#include "TestSupport.h"
#include "common/BitOperations.h"
#include "link/FrameAssembler.h"
#include "link/FrameDispatch.h"
#include "link/SerialLink.h"
#include "params/ACDecoders.h"
#include "params/HicasDecoders.h"
#include "params/TransDecoders.h"

using namespace tw;

namespace {

QByteArray Bytes(const char* hex) { return QByteArray::fromHex(hex); }

// A pseudo terminal: the program's SerialLink on the slave side, the test
// writes the ECU's bytes into the master side.
struct PtyPort {
    int master = -1;
    int slave = -1;
    QString path;
    std::unique_ptr<SerialLink> link;

    PtyPort() {
        char name[256] = {};
        if (::openpty(&master, &slave, name, nullptr, nullptr) != 0) return;
        termios t{};
        ::tcgetattr(slave, &t);
        ::cfmakeraw(&t);
        ::tcsetattr(slave, TCSANOW, &t);
        path = QString::fromLocal8Bit(name);
        const QString p = path;
        link = std::make_unique<SerialLink>([p](int) { return p; });
        link->open();
    }
    ~PtyPort() {
        link.reset();
        if (slave >= 0) ::close(slave);
        if (master >= 0) ::close(master);
    }
    bool ok() const { return link && link->PortOpen(); }
    void send(const QByteArray& b) { QCOMPARE(::write(master, b.constData(), size_t(b.size())), ssize_t(b.size())); }
    // Waits until the program's side holds at least n bytes.
    bool waitFor(int n) {
        QDeadlineTimer deadline(3000);
        while (link->InBufferCount() < n) {
            link->Poll();
            if (deadline.hasExpired()) return false;
            if (link->InBufferCount() < n) QThread::msleep(1);
        }
        return true;
    }
};

// A sandboxed state with the link up, its SerialLink on a pty.
struct PtyRig {
    twtest::Sandbox box;
    AppState& s = *box.state;
    PtyPort pty;

    PtyRig() { s.LinkUp = true; }
    // The stream state: frames of `frameLength` bytes, `refreshDelayMs` between them.
    PtyRig(int frameLength, int refreshDelayMs) : PtyRig() {
        s.Settings.RefreshDelayMs = refreshDelayMs;
        s.Rx.ExpectedFrameLength = frameLength;
    }
    SerialLink& link() { return *pty.link; }
    // The ECU sends `bytes`; true once the program's side (open) holds them all.
    bool feed(const QByteArray& bytes) {
        if (!pty.ok()) return false;
        pty.send(bytes);
        return pty.waitFor(int(bytes.size()));
    }
    // A hand-over as the dispatcher does it: the frame is taken (into
    // `seen`) and cleared, and receive events come back on.
    std::function<void()> collect(QStringList& seen) {
        return [this, &seen] {
            seen << BytesHex(s.Rx.Frame);
            s.Rx.Frame.resize(0);
            pty.link->setRThreshold(1);
        };
    }
};

void Require(AppState& s, std::initializer_list<int> regs) {
    s.Registers.RegisterRequested.fill(false);
    for (int r : regs) s.Registers.RegisterRequested[std::size_t(r)] = true;
}

// A sandboxed state that asked for `regs` and received `frame`.
struct Received {
    twtest::Sandbox box;
    AppState& s = *box.state;
    Received(std::initializer_list<int> regs, const QByteArray& frame) {
        Require(s, regs);
        s.Rx.Frame = frame;
    }
};

// Records what the dispatcher tells its listener.
struct Listener : FrameListener {
    std::function<void(const QByteArray&)> frame;
    std::function<void(const QString&)> sequence, random;
    std::function<void(int)> count;
    void onFrame(const QByteArray& f) override {
        if (frame) frame(f);
    }
    void onSequenceLog(const QString& f) override {
        if (sequence) sequence(f);
    }
    void onRandomLog(const QString& f) override {
        if (random) random(f);
    }
    void onLogFrameCount(int n) override {
        if (count) count(n);
    }
};

}  // namespace

class TestFrames : public QObject {
    Q_OBJECT
private slots:
    // ---- stream assembler -------------------------------------------------

    void assemble_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("expected");
        QTest::addColumn<QStringList>("frames");
        QTest::addColumn<bool>("readEnds");  // rest of the read dropped
        QTest::newRow("leading bytes skipped") << Bytes("A500A501FF021234") << 2 << QStringList{"1234"} << false;
        QTest::newRow("second FF restarts") << Bytes("FFFF021234") << 2 << QStringList{} << false;
        QTest::newRow("FF FF then a real frame") << Bytes("FFFF021234FF025678") << 2 << QStringList{"5678"} << false;
        QTest::newRow("wrong length skipped") << Bytes("FF03123456") << 2 << QStringList{} << false;
        QTest::newRow("data of a skipped frame scanned for FF")
            << Bytes("FF0312FF02AABB") << 2 << QStringList{"AABB"} << false;
        QTest::newRow("FF inside a frame is data") << Bytes("FF02FFFF") << 2 << QStringList{"FFFF"} << false;
        QTest::newRow("two frames and the start of a third")
            << Bytes("FF021234FF025678FF029A") << 2 << QStringList{"1234", "5678"} << false;
        QTest::newRow("length 0 ends the read") << Bytes("FF0012FF020102") << 0 << QStringList{} << true;
        QTest::newRow("length 0 not expected") << Bytes("FF00FF021234") << 2 << QStringList{"1234"} << false;
    }
    void assemble() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, expected);
        QFETCH(QStringList, frames);
        QFETCH(bool, readEnds);
        RxState rx;
        rx.ExpectedFrameLength = expected;
        QStringList seen;
        const bool whole = AssembleStreamBytes(rx, bytes.constData(), bytes.size(), [&] {
            seen << BytesHex(rx.Frame);
            rx.Frame.resize(0);  // as the dispatcher does
            return true;
        });
        QCOMPARE(seen, frames);
        QCOMPARE(whole, !readEnds);
    }

    // A frame split over several reads continues where it stopped.
    void assembleAcrossReads() {
        RxState rx;
        rx.ExpectedFrameLength = 3;
        QStringList seen;
        auto onFrame = [&] {
            seen << BytesHex(rx.Frame);
            return true;
        };
        const QByteArray a = Bytes("00FF03AA"), b = Bytes("BB"), c = Bytes("CCFF03");
        AssembleStreamBytes(rx, a.constData(), a.size(), onFrame);
        QVERIFY(rx.InFrame);
        QCOMPARE(rx.FrameBytesCollected, 1);
        AssembleStreamBytes(rx, b.constData(), b.size(), onFrame);
        QVERIFY(seen.isEmpty());
        AssembleStreamBytes(rx, c.constData(), c.size(), onFrame);
        QCOMPARE(seen, QStringList{"AABBCC"});
        QCOMPARE(rx.FrameBytesCollected, 0);
        QVERIFY(rx.InFrame);  // the next frame's length already matched
        QCOMPARE(rx.FrameLength, 3);
    }

    void assembleStopsWhenHandOverRefuses() {
        RxState rx;
        rx.ExpectedFrameLength = 1;
        const QByteArray bytes = Bytes("FF0111FF0122");
        int calls = 0;
        QVERIFY(!AssembleStreamBytes(rx, bytes.constData(), bytes.size(), [&] { return ++calls > 5; }));
        QCOMPARE(calls, 1);
    }

    // ---- stream receive event over a pty ----------------------------------

    // Each frame is handed over with receive events off. With a refresh
    // delay the read stops after a frame: the rest of it waits in the port,
    // receive events stay off for the delay (a timer; nothing sleeps) and the
    // waiting bytes are taken when they come back on.
    void streamEventHandsOverEachFrame() {
        PtyRig rig(2, 1);
        AppState& s = rig.s;
        QVERIFY(rig.pty.ok());
        rig.link().setRThreshold(1);
        QVERIFY(rig.feed(Bytes("A5FF021234FF025678FF029A")));
        QStringList seen;
        QList<int> thresholds;
        auto dispatch = [&, collect = rig.collect(seen)] {
            thresholds << rig.link().RThreshold();
            collect();
        };
        QObject receiver;
        connect(&rig.link(), &SerialLink::OnComm, &receiver, [&](int e) {
            if (e == 2) StreamReceiveEvent(s, rig.link(), dispatch);
        });
        StreamReceiveEvent(s, rig.link(), dispatch);
        QCOMPARE(seen, QStringList{"1234"});
        QCOMPARE(rig.link().RThreshold(), 0);        // off for the pause
        QCOMPARE(rig.link().InBufferCount(), 7);     // FF 02 56 78 FF 02 9A wait
        QTRY_COMPARE(seen, (QStringList{"1234", "5678"}));
        QCOMPARE(thresholds, (QList<int>{0, 0}));  // receive events off during each hand-over
        QTRY_VERIFY(s.Rx.InFrame);
        QTRY_COMPARE(rig.link().RThreshold(), 1);
        rig.pty.send(Bytes("BC"));
        QTRY_COMPARE(seen.size(), 3);
        QCOMPARE(seen.last(), QStringLiteral("9ABC"));
    }

    // Bytes that come before the ECU's acknowledgement of the stream request
    // (the rest of the stream before, the stop byte's CF, an active-test
    // command's answers) are none of its frames, however the reads split
    // them; once it has come the frames count. A frame of the length asked
    // for inside them is no exception.
    void streamEventWaitsForTheAcknowledgement_data() {
        QTest::addColumn<int>("split");  // where the first read ends
        QTest::newRow("one read") << 21;
        QTest::newRow("inside the acknowledgement") << 11;
        QTest::newRow("at its end") << 13;
        QTest::newRow("before it") << 5;
    }
    void streamEventWaitsForTheAcknowledgement() {
        QFETCH(int, split);
        PtyRig rig(2, 0);
        AppState& s = rig.s;
        QVERIFY(rig.pty.ok());
        rig.link().AwaitAcknowledgement(Bytes("A508A50B"));
        const QByteArray bytes = Bytes("FF021111CFF588A508A508A50BFF022222FF023333");
        QStringList seen;
        const auto dispatch = rig.collect(seen);
        QVERIFY(rig.feed(bytes.left(split)));
        StreamReceiveEvent(s, rig.link(), dispatch);
        QVERIFY(rig.feed(bytes.mid(split)));
        StreamReceiveEvent(s, rig.link(), dispatch);
        QCOMPARE(seen, (QStringList{"2222", "3333"}));
        QVERIFY(!rig.link().AwaitingAcknowledgement());
        // closing the port forgets an acknowledgement still awaited
        rig.link().AwaitAcknowledgement(Bytes("A508"));
        rig.link().close();
        QVERIFY(!rig.link().AwaitingAcknowledgement());
    }

    // A long refresh delay does not hold the thread: the event returns at
    // once with receive events off and the bytes behind the frame kept.
    void refreshPauseDoesNotWait() {
        PtyRig rig(1, 30000);
        AppState& s = rig.s;
        QVERIFY(rig.feed(Bytes("FF0111FF0122")));
        QStringList seen;
        StreamReceiveEvent(s, rig.link(), rig.collect(seen));
        QCOMPARE(seen, QStringList{"11"});
        QVERIFY(rig.link().Holding());
        QCOMPARE(rig.link().Input(), Bytes("FF0122"));
        rig.link().setRThreshold(0);  // a new request ends the pause
        QVERIFY(!rig.link().Holding());
    }

    // A failing hand-over loses its frame only: the port is re-armed and the
    // next frame of the same read still goes through.
    void streamEventSurvivesFailingDispatch() {
        PtyRig rig(1, 0);
        AppState& s = rig.s;
        QVERIFY(rig.feed(Bytes("FF0111FF0122")));
        QStringList seen;
        StreamReceiveEvent(s, rig.link(), [&] {
            const QString f = BytesHex(s.Rx.Frame);
            seen << f;
            if (f == QLatin1String("11")) throw std::runtime_error("decoder failed");
            s.Rx.Frame.resize(0);
            rig.link().setRThreshold(1);
        });
        QCOMPARE(seen, (QStringList{"11", "22"}));
        QCOMPARE(rig.link().RThreshold(), 1);
    }

    void streamEventFlush_data() {
        QTest::addColumn<int>("filler");
        QTest::addColumn<bool>("inFrame");
        QTest::addColumn<int>("frames");
        QTest::addColumn<bool>("flushed");
        // filler zero bytes, then FF 02 12 34 (4 bytes)
        QTest::newRow("900 waiting: read") << 896 << false << 1 << false;
        QTest::newRow("901 waiting between frames: thrown away") << 897 << false << 0 << true;
        QTest::newRow("901 waiting inside a frame: read") << 897 << true << 1 << false;
    }
    void streamEventFlush() {
        QFETCH(int, filler);
        QFETCH(bool, inFrame);
        QFETCH(int, frames);
        QFETCH(bool, flushed);
        PtyRig rig(2, 0);
        AppState& s = rig.s;
        s.Rx.RxByteHex = "02";
        if (inFrame) {  // a frame of 2 that takes the first two filler bytes
            s.Rx.InFrame = true;
            s.Rx.FrameLength = 2;
        }
        QVERIFY(rig.feed(QByteArray(filler, '\0') + Bytes("FF021234")));
        int handed = 0;
        QStringList seen;
        StreamReceiveEvent(s, rig.link(), [&] {
            seen << BytesHex(s.Rx.Frame);
            ++handed;
            s.Rx.Frame.resize(0);
        });
        QCOMPARE(handed, frames + (inFrame ? 1 : 0));
        if (!seen.isEmpty()) QCOMPARE(seen.last(), QStringLiteral("1234"));
        QCOMPARE(rig.link().InBufferCount(), 0);
        if (flushed) {
            QVERIFY(!s.Rx.InFrame);
            QVERIFY(!s.Rx.SawFrameStart);
        }
    }

    void streamEventLinkDown() {
        PtyRig rig(2, 0);
        AppState& s = rig.s;
        s.LinkUp = false;
        QVERIFY(rig.feed(Bytes("FF021234")));
        int handed = 0;
        StreamReceiveEvent(s, rig.link(), [&] { ++handed; });
        QCOMPARE(handed, 0);
        QCOMPARE(rig.link().InBufferCount(), 0);
        QVERIFY(!s.Rx.SawFrameStart);
    }

    // ---- self-diagnosis receive event over a pty ---------------------------

    void codeEvent_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("frame");
        QTest::addColumn<int>("length");
        QTest::addColumn<QByteArray>("ack");  // the request's acknowledgement awaited
        QTest::newRow("stored codes") << Bytes("FF04D101D203") << "D101D203" << 4 << QByteArray();
        // an empty reply ends at its length byte: the stop byte's echo behind
        // it is no code
        QTest::newRow("length 00: no records") << Bytes("00FF00ABCD") << "" << 0 << QByteArray();
        QTest::newRow("length 00, then the echo") << Bytes("FF00CF") << "" << 0 << QByteArray();
        // the reply to the request before comes late, ahead of D1's
        // acknowledgement (2E): it is no answer to D1
        QTest::newRow("late reply before the acknowledgement")
            << Bytes("AEFF0121CF2EFF021203CF") << "1203" << 2 << Bytes("2E");
        QTest::newRow("acknowledgement byte inside the late reply")
            << Bytes("FF022E05CF2EFF021203CF") << "1203" << 2 << Bytes("2E");
        QTest::newRow("self-learn: acknowledgement and echo")
            << Bytes("FF0121CFF58BFF023401CF") << "3401" << 2 << Bytes("F58B");
        QByteArray full = Bytes("FFFF");
        QString text;
        for (int i = 0; i < 255; ++i) {
            full.append(char(i));
            text += QStringLiteral("%1").arg(i, 2, 16, QLatin1Char('0')).toUpper();
        }
        full.append(Bytes("EEEE"));
        QTest::newRow("length FF: 255 bytes") << full << text << 255 << QByteArray();
    }
    void codeEvent() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, frame);
        QFETCH(int, length);
        QFETCH(QByteArray, ack);
        PtyRig rig;
        AppState& s = rig.s;
        QVERIFY(rig.pty.ok());
        s.RequestRegister = 0xD1;
        rig.link().AwaitAcknowledgement(ack);
        rig.link().setInputLen(1);
        rig.link().setRThreshold(1);
        QVERIFY(rig.feed(bytes));
        int calls = 0;
        QString seen;
        int command = -1;
        for (int guard = 0; guard < 1000 && rig.link().InBufferCount() > 0; ++guard)
            CodeReceiveEvent(s, rig.link(), [&](int c, const QByteArray& reply) {
                ++calls;
                command = c;
                seen = BytesHex(reply);
            });
        QCOMPARE(calls, 1);
        QCOMPARE(seen, frame);
        QCOMPARE(s.Rx.FrameLength, length);
        QCOMPARE(command, 0xD1);
        QCOMPARE(rig.link().RThreshold(), 0);  // disarmed until the next request
        QCOMPARE(rig.link().InBufferCount(), 0);
    }

    void codeEventFlushAndLinkDown() {
        PtyRig rig;
        AppState& s = rig.s;
        QVERIFY(rig.pty.ok());
        rig.link().setInputLen(1);
        s.Rx.SawFrameStart = true;
        QVERIFY(rig.feed(QByteArray(701, '\x11')));
        int calls = 0;
        s.LinkUp = false;
        CodeReceiveEvent(s, rig.link(), [&](int, const QByteArray&) { ++calls; });
        QCOMPARE(rig.link().InBufferCount(), 701);  // ignored, bytes stay
        s.LinkUp = true;
        CodeReceiveEvent(s, rig.link(), [&](int, const QByteArray&) { ++calls; });
        QCOMPARE(rig.link().InBufferCount(), 0);
        QCOMPARE(rig.link().InputLen(), 1);
        QVERIFY(s.Rx.SawFrameStart);  // state left as it was
        QCOMPARE(calls, 0);
    }

    // ---- dispatch ------------------------------------------------------------

    void engineWalk() {
        Received r({0x00, 0x01, 0x08}, Bytes("004064"));
        AppState& s = r.s;
        s.Settings.TempUnit = "C";
        SerialLink port(nullptr);
        Listener hooks;
        int restarts = 0;
        QByteArray bytes;
        hooks.frame = [&](const QByteArray& f) {  // the session restarts the watchdog here
            ++restarts;
            bytes = f;
        };
        QSignalSpy changed(&s.Engine, &ValueSet::changed);
        ProcessEngineFrame(s, &hooks, &port);
        QCOMPARE(s.Engine.text(Eng::RPMpos), QStringLiteral("800"));  // w = 0x0040
        QCOMPARE(s.Engine.text(Eng::Coolant), QStringLiteral("50"));  // 0x64 = 100
        QCOMPARE(s.Engine.number(Eng::RPMpos), 800.0);
        QCOMPARE(bytes, Bytes("004064"));  // the raw bytes, as they came
        QCOMPARE(restarts, 1);
        QCOMPARE(changed.count(), 1);  // one screen update per frame
        QVERIFY(s.Rx.Frame.isEmpty());
        QCOMPARE(port.RThreshold(), 1);
    }

    // A pair whose second byte is not in the frame, or a frame shorter than
    // announced: the missing registers keep what they showed.
    void shortFrames_data() {
        QTest::addColumn<QList<int>>("regs");
        QTest::addColumn<QString>("frame");
        QTest::addColumn<QList<int>>("decoded");
        QTest::addColumn<QList<int>>("untouched");
        QTest::newRow("pair cut after its first byte")
            << QList<int>{0x08, 0x14, 0x15} << "6402" << QList<int>{Eng::Coolant} << QList<int>{Eng::InjectLH};
        QTest::newRow("pair with only its first byte in the frame")
            << QList<int>{0x00, 0x01} << "12" << QList<int>{} << QList<int>{Eng::RPMpos};
        QTest::newRow("frame shorter than announced")
            << QList<int>{0x08, 0x09, 0x0B} << "6432" << QList<int>{Eng::Coolant, Eng::O2LH}
            << QList<int>{Eng::Speed};
        QTest::newRow("empty frame") << QList<int>{0x08} << "" << QList<int>{} << QList<int>{Eng::Coolant};
    }
    void shortFrames() {
        QFETCH(QList<int>, regs);
        QFETCH(QString, frame);
        QFETCH(QList<int>, decoded);
        QFETCH(QList<int>, untouched);
        twtest::Sandbox box;
        AppState& s = *box.state;
        s.Settings.TempUnit = "C";
        s.Settings.SpeedUnit = "KPH";
        s.Registers.RegisterRequested.fill(false);
        for (int r : regs) s.Registers.RegisterRequested[std::size_t(r)] = true;
        for (int f = 0; f < Eng::FieldCount; ++f) s.Engine.setText(f, "old");
        s.Rx.Frame = QByteArray::fromHex(frame.toLatin1());
        SerialLink port(nullptr);
        Listener hooks;
        ProcessEngineFrame(s, &hooks, &port);
        for (int f : decoded) QVERIFY2(s.Engine.text(f) != "old", qPrintable(s.Engine.fieldName(f)));
        for (int f : untouched) QCOMPARE(s.Engine.text(f), QStringLiteral("old"));
        QVERIFY(s.Rx.Frame.isEmpty());
        QCOMPARE(port.RThreshold(), 1);
    }

    // A two-byte A/C register cut short is not decoded either.
    void acPairCutShort() {
        Received r({0x41, 0x42}, Bytes("0101"));
        AppState& s = r.s;
        s.Settings.TempUnit = "C";
        ProcessACFrame(s, {});
        QVERIFY(s.AC.text(AC::UserSet) == QStringLiteral("N/A"));
    }

    // A failure inside the frame's work (here the log write) drops that frame
    // only: the port is re-armed and the next frame decodes.
    void failingFrameDropped() {
        twtest::Sandbox box;
        AppState& s = *box.state;
        s.Settings.TempUnit = "C";
        s.Log.SequenceRecording = true;
        Require(s, {0x08});
        SerialLink port(nullptr);
        Listener hooks;
        bool fail = true;
        hooks.sequence = [&](const QString&) {
            if (fail) throw std::runtime_error("disk full");
        };
        s.Rx.Frame = Bytes("64");
        ProcessEngineFrame(s, &hooks, &port);
        QCOMPARE(port.RThreshold(), 1);
        QVERIFY(s.Rx.Frame.isEmpty());
        fail = false;
        s.Rx.Frame = Bytes("64");
        ProcessEngineFrame(s, &hooks, &port);
        QCOMPARE(s.Engine.text(Eng::Coolant), QStringLiteral("50"));
    }

    void logAppend() {
        twtest::Sandbox box;
        AppState& s = *box.state;
        Require(s, {0x08});
        s.Log.SequenceRecording = true;
        s.Log.RandomRecording = true;
        s.Log.RandomRecordNo = 120;
        Listener hooks;
        QStringList seq;
        QList<int> records, panel;
        hooks.sequence = [&](const QString& f) { seq << f; };
        hooks.random = [&](const QString&) { records << s.Log.RandomRecordNo; };
        hooks.count = [&](int n) { panel << n; };
        s.Rx.Frame = Bytes("64");
        ProcessEngineFrame(s, &hooks, nullptr);
        s.Rx.Frame = Bytes("65");
        ProcessEngineFrame(s, &hooks, nullptr);
        QCOMPARE(seq, (QStringList{"64", "65"}));
        QCOMPARE(records, (QList<int>{120, 121}));
        QCOMPARE(panel, (QList<int>{1, 2, 3, 4}));
        QCOMPARE(s.Log.LogFrameCount, 4);
        // TRANS: the sequence log only
        s.Log.LogFrameCount = 0;
        seq.clear();
        records.clear();
        Require(s, {0x00});
        s.Rx.Frame = Bytes("10");
        ProcessTransFrame(s, &hooks, nullptr);
        QCOMPARE(seq, QStringList{"10"});
        QVERIFY(records.isEmpty());
        QCOMPARE(s.Log.LogFrameCount, 1);
        // the other kinds log nothing
        s.Rx.Frame = Bytes("10");
        Require(s, {0x01});
        ProcessHicasFrame(s, &hooks, nullptr);
        QCOMPARE(seq.size(), 1);
    }

    // Register 05 has no decoder: its byte is consumed, 06 gets its own.
    void transSkipsDecoderlessRegister() {
        Received r({0x04, 0x05, 0x06}, Bytes("961020"));
        AppState& s = r.s;
        s.Settings.SpeedUnit = "KPH";
        ProcessTransFrame(s, {});
        twtest::Sandbox ref;
        TransDecoderFor(0x06)(*ref.state, OneByte(0x20));
        TransDecoderFor(0x04)(*ref.state, OneByte(0x96));
        QCOMPARE(s.Trans.text(Trans::RPM), ref.state->Trans.text(Trans::RPM));
        QCOMPARE(s.Trans.text(Trans::Battery), ref.state->Trans.text(Trans::Battery));
    }

    // While 02 is requested every step also reads the following byte.
    void hicasLookAhead() {
        Received r({0x02, 0x03}, Bytes("1020"));
        AppState& s = r.s;
        ProcessHicasFrame(s, {});
        // 02 reads 10 and the byte after it (20); 03, last, reads 0 past the end.
        twtest::Sandbox ref;
        HicasDecoderFor(0x02)(*ref.state, TwoBytes(0x10, 0x20));
        HicasDecoderFor(0x03)(*ref.state, TwoBytes(0x20, 0x00));
        QCOMPARE(s.Hicas.text(Hicas::SteerAng1), QStringLiteral("2064"));  // 0x1020 / 2
        QCOMPARE(s.Hicas.text(Hicas::SteerAng1), ref.state->Hicas.text(Hicas::SteerAng1));
        QCOMPARE(s.Hicas.text(Hicas::SteerAng2), ref.state->Hicas.text(Hicas::SteerAng2));
        QVERIFY(s.Hicas.text(Hicas::SteerAng1) != QStringLiteral("N/A"));
    }

    void acWord() {
        Received r({0x20, 0x41}, Bytes("012C05"));
        AppState& s = r.s;
        s.Settings.TempUnit = "C";
        ProcessACFrame(s, {});
        twtest::Sandbox ref;
        ref.state->Settings.TempUnit = "C";
        ACDecoderFor(0x20)(*ref.state, WordBytes(300));
        QCOMPARE(s.AC.text(AC::Ambient), ref.state->AC.text(AC::Ambient));
        QCOMPARE(s.AC.text(AC::Ambient), QStringLiteral("18.75"));  // 0x012C / 16
        ACDecoderFor(0x41)(*ref.state, OneByte(0x05));
        QCOMPARE(s.AC.text(AC::Compressor), ref.state->AC.text(AC::Compressor));
    }

    void engine2Base_data() {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("byte");
        QTest::addColumn<QString>("text");
        QTest::newRow("HEX 0A") << "HEX" << "0A" << "0A";
        QTest::newRow("DECIMAL 0A") << "DECIMAL" << "0A" << "10";
        QTest::newRow("HEX 00") << "HEX" << "00" << "00";
        QTest::newRow("DECIMAL 00") << "DECIMAL" << "00" << "0";
        QTest::newRow("other base") << "OCTAL" << "0A" << "N/A";
    }
    void engine2Base() {
        QFETCH(QString, base);
        QFETCH(QString, byte);
        QFETCH(QString, text);
        twtest::Sandbox box;
        AppState& s = *box.state;
        s.RawDisplayBase = base;
        Require(s, {0x2B, 0x30});  // 2B has no label: its byte is consumed
        s.Rx.Frame = QByteArray::fromHex("FF" + byte.toLatin1());
        ProcessEngine2Frame(s, {});
        QCOMPARE(s.Engine2.text(Eng2::O2FR1), text);
    }

    void streamFrameByModule() {
        twtest::Sandbox box;
        AppState& s = *box.state;
        s.Settings.TempUnit = "C";
        s.RawDisplayBase = "DECIMAL";
        Require(s, {0x08, 0x30});
        int restarts = 0;
        Listener hooks;
        hooks.frame = [&](const QByteArray&) { ++restarts; };
        s.CurrentModule = EcuKind::Airbag;
        s.Rx.Frame = Bytes("64");
        ProcessStreamFrame(s, &hooks, nullptr);
        QCOMPARE(restarts, 0);
        s.CurrentModule = EcuKind::Engine2;
        ProcessStreamFrame(s, &hooks, nullptr);
        QCOMPARE(s.Engine2.text(Eng2::O2FR1), QStringLiteral("100"));
        QCOMPARE(s.Engine.text(Eng::Coolant), QStringLiteral("N/A"));
        s.CurrentModule = EcuKind::Engine;
        s.Rx.Frame = Bytes("64");
        ProcessStreamFrame(s, &hooks, nullptr);
        QCOMPARE(s.Engine.text(Eng::Coolant), QStringLiteral("50"));
        QCOMPARE(restarts, 2);
    }

    // ---- self-diagnosis routing ------------------------------------------

    void codeRouting_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("module");
        QTest::addColumn<int>("check");
        QTest::addColumn<QString>("called");
        QTest::newRow("D0 any") << "D0" << "HICAS" << 2 << "DecodeEcuInfo";
        QTest::newRow("D1 engine 2 digit") << "D1" << "ENGINE" << 0 << "ShowStoredCodesTwoDigit";
        QTest::newRow("C1 engine2 4 digit") << "C1" << "ENGINE2" << 1 << "ShowStoredCodesFourDigit";
        QTest::newRow("D1 engine grey") << "D1" << "ENGINE" << 2 << "";
        QTest::newRow("D1 trans") << "D1" << "TRANS" << 2 << "ShowTransCodes";
        QTest::newRow("C1 airbag") << "C1" << "AIRBAG" << 1 << "ShowAirbagCodes";
        QTest::newRow("D1 hicas") << "D1" << "HICAS" << 0 << "";
        QTest::newRow("D1 ac") << "D1" << "AC" << 0 << "";
        QTest::newRow("51 2 digit") << "51" << "AC" << 0 << "ShowCurrentCodesTwoDigit";
        QTest::newRow("51 4 digit") << "51" << "TRANS" << 1 << "ShowCurrentCodesFourDigit";
        QTest::newRow("51 grey") << "51" << "ENGINE" << 2 << "";
        QTest::newRow("other code") << "5A" << "ENGINE" << 0 << "";
    }
    void codeRouting() {
        QFETCH(QString, code);
        QFETCH(QString, module);
        QFETCH(int, check);
        QFETCH(QString, called);
        static const QHash<QString, CodeReply> kRoutes = {
            {"DecodeEcuInfo", CodeReply::EcuInfo},
            {"ShowStoredCodesTwoDigit", CodeReply::StoredTwoDigit},
            {"ShowStoredCodesFourDigit", CodeReply::StoredFourDigit},
            {"ShowTransCodes", CodeReply::Trans},
            {"ShowAirbagCodes", CodeReply::Airbag},
            {"ShowCurrentCodesTwoDigit", CodeReply::CurrentTwoDigit},
            {"ShowCurrentCodesFourDigit", CodeReply::CurrentFourDigit},
            {"", CodeReply::None},
        };
        const CodeReply route = RouteCodeReply(*twtest::Kind(module), code.toInt(nullptr, 16), check);
        QCOMPARE(int(route), int(kRoutes.value(called)));
    }
};

QTEST_GUILESS_MAIN(TestFrames)
#include "tst_frames.moc"
