// Recording a live engine stream from the simulated ECU and playing the log
// back: every line matches its flags, and playback shows what the live
// screen showed.
#include <QtTest>

#include "ModuleMenuRig.h"
#include "link/ModuleSession.h"
#include "logs/LogFiles.h"
#include "logs/LogPlayer.h"
#include "logs/LogRecorder.h"
#include "params/ui/ParamsScreens.h"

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
        twtest::MenuRig rig(trans ? QStringLiteral("TRANS") : QStringLiteral("ENGINE"));
        RegisterParamsScreens(rig.main->windows());
        using consultsim::EcuKind;
        QVERIFY(rig.startSim(trans ? EcuKind::Trans : EcuKind::Engine));
        rig.sim.setRegisterValue(EcuKind::Engine, 0x00, 0x00);
        rig.sim.setRegisterValue(EcuKind::Engine, 0x01, 80);  // 1000 RPM
        rig.sim.setRegisterValue(EcuKind::Engine, 0x0B, 50);  // 100 km/h
        rig.sim.setRegisterValue(EcuKind::Trans, 0x06, 40);
        rig.sim.setRegisterValue(EcuKind::Trans, 0x0E, 30);
        const LogFamily fam = trans ? LogFamily::Trans : LogFamily::Engine;
        ModuleMenu* menu = rig.connect();
        QVERIFY(menu);

        LogRecorder rec(rig.st());
        // While a recording runs the session hands over each frame's text.
        ModuleSession& session = menu->session();
        connect(&session, &ModuleSession::sequenceLogFrame, &rec, &LogRecorder::recordFrameHex);
        connect(&session, &ModuleSession::randomLogFrame, &rec, &LogRecorder::recordFrameHex);

        menu->cmdEngine->click();
        ValueSet& live = trans ? static_cast<ValueSet&>(rig.st().Trans) : static_cast<ValueSet&>(rig.st().Engine);
        const int rpmField = trans ? int(Trans::RPM) : int(Eng::RPMpos);
        const int speedField = trans ? int(Trans::Speed) : int(Eng::Speed);
        QTRY_VERIFY_WITH_TIMEOUT(live.text(rpmField) != QLatin1String("N/A"), twtest::kPatientMs);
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
        QStringList flagTexts, lines;
        if (random) {
            RandomLogReader rd;
            QVERIFY(rd.open(path, nullptr));
            flagTexts = rd.readFlags();
            const RandomFrameCount c = rd.frameCount();
            QVERIFY(c.fromCountRecord);
            QCOMPARE(c.frames, frames);
            for (qint64 k = 0; k < c.frames; ++k) lines << rd.readText(kRandomFirstFrameRecord + k).value_or(QString());
        } else {
            SequenceLogReader rd;
            QVERIFY(rd.open(path, nullptr));
            QCOMPARE(*rd.readValue(), LogHeader(fam));
            for (int r = 0; r < LogRegisterCount(fam); ++r) flagTexts << *rd.readValue();
            while (auto v = rd.readValue()) lines << *v;
        }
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
        ValueSet& played =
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
