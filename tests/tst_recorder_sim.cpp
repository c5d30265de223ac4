// Recording a live engine stream from the simulated ECU and playing the log
// back: every line matches its flags, and playback shows what the live
// screen showed.
#include <QtTest>

#include "ModuleMenuRig.h"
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
        QTest::newRow("sequence") << false;
        QTest::newRow("random") << true;
    }
    void recordLiveThenPlayBack() {
        QFETCH(bool, random);
        twtest::MenuRig rig;
        QVERIFY(rig.startSim());
        using consultsim::EcuKind;
        rig.sim.setRegisterValue(EcuKind::Engine, 0x00, 0x00);
        rig.sim.setRegisterValue(EcuKind::Engine, 0x01, 80);  // 1000 RPM
        rig.sim.setRegisterValue(EcuKind::Engine, 0x0B, 50);  // 100 km/h
        ModuleMenu* menu = rig.connect();
        QVERIFY(menu);

        LogRecorder rec(rig.st());
        // Today's frame hand-over of the dispatcher.
        DispatchHooks& hooks = menu->session().dispatchHooks();
        hooks.appendSequenceLog = [&rec](const QString& hex) { rec.recordFrameHex(hex); };
        hooks.writeRandomLog = [&rec](const QString& hex) { rec.recordFrameHex(hex); };

        menu->cmdEngine->click();
        QTRY_VERIFY_WITH_TIMEOUT(rig.st().Engine.text(Eng::RPMpos) != QLatin1String("N/A"), twtest::kPatientMs);
        const QString liveRpm = rig.st().Engine.text(Eng::RPMpos);
        const QString liveSpeed = rig.st().Engine.text(Eng::Speed);

        const QString path = rig.box.dir.filePath(QStringLiteral("live.log"));
        QVERIFY(random ? rec.startRandom(path, QDate::currentDate()) : rec.startSequence(path, LogFamily::Engine));
        QTRY_VERIFY_WITH_TIMEOUT(rec.frameCount() >= 5, twtest::kPatientMs);
        const qint64 frames = rec.frameCount();
        rec.stop();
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
            QCOMPARE(*rd.readValue(), QStringLiteral("OBD TARN WELL NISSAN LOG"));
            for (int r = 0; r < 36; ++r) flagTexts << *rd.readValue();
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
        QCOMPARE(player.open(path, LogFamily::Engine), LogPlayer::OpenResult::Ok);
        player.setFrameDelay(0);
        QSignalSpy ended(&player, &LogPlayer::ended);
        QVERIFY(player.start());
        QTRY_COMPARE(ended.size(), 1);
        QCOMPARE(other.state->Engine.text(Eng::RPMpos), liveRpm);
        QCOMPARE(other.state->Engine.text(Eng::Speed), liveSpeed);
    }
};

QTEST_MAIN(TestRecorderSim)
#include "tst_recorder_sim.moc"
