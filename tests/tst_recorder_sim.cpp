// Recording a live engine stream from the simulated ECU and playing the log
// back: every line matches its flags, and playback shows what the live
// screen showed.
#include <QtTest>

#include "LogRig.h"
#include "link/ModuleSession.h"
#include "logs/LogFiles.h"
#include "logs/LogPlayer.h"
#include "logs/LogRecorder.h"

using namespace tw;

class TestRecorderSim : public QObject {
    Q_OBJECT
private slots:
    void recordLiveThenPlayBack_data() {
        QTest::addColumn<bool>("random");
        QTest::addColumn<bool>("trans");
        QTest::newRow("engine sequence") << false << false;
        QTest::newRow("engine random") << true << false;
        // The simulated A/T answers every register 00..11, 05, 07 and 0B too.
        QTest::newRow("A/T sequence") << false << true;
    }
    void recordLiveThenPlayBack() {
        QFETCH(bool, random);
        QFETCH(bool, trans);
        twtest::LogRig rig(trans);
        QVERIFY(rig.startValues(trans));
        const LogFamily fam = trans ? LogFamily::Trans : LogFamily::Engine;
        ModuleMenu* menu = rig.connect();
        QVERIFY(menu);

        LogRecorder rec(rig.st());
        // While a recording runs the session hands over each frame's text.
        ModuleSession& session = menu->session();
        connect(&session, &ModuleSession::sequenceLogFrame, &rec, &LogRecorder::recordFrameHex);
        connect(&session, &ModuleSession::randomLogFrame, &rec, &LogRecorder::recordFrameHex);

        QVERIFY(rig.openLiveScreen(menu, trans));
        const ValueSet& live = rig.liveValues(trans);
        const int rpmField = twtest::LogRig::rpmFieldOf(trans);
        const int speedField = trans ? int(Trans::Speed) : int(Eng::Speed);
        const QString liveRpm = live.text(rpmField);
        const QString liveSpeed = live.text(speedField);

        const QString path = rig.box.dir.filePath(QStringLiteral("live.log"));
        QVERIFY(random ? rec.startRandom(path, QDate::currentDate()) : rec.startSequence(path, fam));
        QTRY_VERIFY_WITH_TIMEOUT(rec.frameCount() >= 5, twtest::kPatientMs);
        const qint64 frames = rec.frameCount();
        rec.stop();
        // The dispatcher's count of the shared state agrees with the recorder's.
        QCOMPARE(qint64(rig.st().Log.LogFrameCount), frames);
        if (random) QCOMPARE(qint64(rig.st().Log.RandomRecordNo), kRandomFirstFrameRecord + frames);
        QVERIFY(frames >= 5);

        // Every line holds one byte per "TRUE" flag.
        const twtest::LogContents log = twtest::ReadLog(path, random, fam);
        QVERIFY(log.countWritten);
        const QStringList& flagTexts = log.flags;
        const QStringList& lines = log.lines;
        QCOMPARE(qint64(lines.size()), frames);
        const int trueFlags = int(flagTexts.count(QStringLiteral("TRUE")));
        QVERIFY(trueFlags > 0);
        for (const QString& line : lines) QCOMPARE(line.size(), 2 * trueFlags);

        // Played back on a program of its own, the screen shows the live values.
        twtest::Sandbox other;
        other.state->Settings = rig.st().Settings;
        LogPlayer player(*other.state);
        QCOMPARE(player.open(path, fam), LogPlayer::OpenResult::Ok);
        player.setFrameDelay(0);
        QSignalSpy ended(&player, &LogPlayer::ended);
        QVERIFY(player.start());
        QTRY_COMPARE(ended.size(), 1);
        const ValueSet& played =
            trans ? static_cast<ValueSet&>(other.state->Trans) : static_cast<ValueSet&>(other.state->Engine);
        QCOMPARE(played.text(rpmField), liveRpm);
        QCOMPARE(played.text(speedField), liveSpeed);
        if (trans) {
            QCOMPARE(trueFlags, 15);  // 18 streamed, 05, 07 and 0B left out
            QCOMPARE(rig.st().Registers.RegisterRequested[0x05], true);
        }
    }
};

QTEST_MAIN(TestRecorderSim)
#include "tst_recorder_sim.moc"
