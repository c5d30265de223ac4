// The log recorder and log playback as the program offers them: RECORDER on
// the engine and A/T screens over the simulated ECU, STOP, then View > Engine
// Log / Transmission Log with the link down plays the file back onto the data
// screen; the no-data watchdog stops a running recording and leaves its file
// whole.
#include <QCheckBox>
#include <QPushButton>
#include <QSlider>
#include <QtTest>

#include "common/ui/InputHold.h"
#include "LogRig.h"
#include "link/ModuleSession.h"

using namespace tw;
using twtest::LogContents;
using twtest::LogRig;
using twtest::ReadLog;
using twtest::Shot;

class TestLogsWired : public QObject {
    Q_OBJECT
private slots:
    void recordThenViewLog_data() {
        QTest::addColumn<bool>("random");
        QTest::addColumn<bool>("trans");
        QTest::newRow("engine sequence") << false << false;
        QTest::newRow("engine random") << true << false;
        QTest::newRow("A/T sequence") << false << true;
    }
    void recordThenViewLog() {
        QFETCH(bool, random);
        QFETCH(bool, trans);
        LogRig rig(trans);
        QVERIFY(rig.startValues(trans));
        const LogFamily fam = trans ? LogFamily::Trans : LogFamily::Engine;
        QVERIFY(rig.main->windows().has(WindowKind::Recorder));
        QVERIFY(rig.main->windows().has(WindowKind::LogPlayer));
        ModuleMenu* menu = rig.connect();
        QVERIFY(menu);
        QPointer<DataScreen> screen = rig.openLiveScreen(menu, trans);
        QVERIFY(screen);
        ValueSet& live = rig.liveValues(trans);
        const int rpmField = LogRig::rpmFieldOf(trans);
        const int speedField = trans ? int(Trans::Speed) : int(Eng::Speed);
        const QString liveRpm = live.text(rpmField);
        const QString liveSpeed = live.text(speedField);

        // RECORDER opens the controller over the disabled screen.
        auto* recorderButton = screen->findChild<QPushButton*>(QStringLiteral("cmdRecorder"));
        QVERIFY(recorderButton);
        QVERIFY(recorderButton->isEnabled());
        recorderButton->click();
        QPointer<RecorderWindow> rw = rig.recorder();
        QVERIFY(rw);
        QVERIFY(rw->isVisible());
        QVERIFY(!TakesInput(screen));
        QVERIFY(!TakesInput(rig.main.get()));
        QCOMPARE(rw->recordRandomButton()->isEnabled(), !trans);

        const QString path = rig.box.dir.filePath(QStringLiteral("wired.log"));
        rig.prompter.fileAnswers << path;
        (random ? rw->recordRandomButton() : rw->recordSequenceButton())->click();
        QCOMPARE(rw->panel(3), random ? QStringLiteral("RANDOM") : QStringLiteral("SEQUENCE"));
        QTRY_VERIFY_WITH_TIMEOUT(rig.st().Log.LogFrameCount >= 5, twtest::kPatientMs);
        QTRY_VERIFY(rw->panel(2).startsWith(QStringLiteral("FRAME:  ")));
        // Refused while recording.
        rw->close();
        QVERIFY(rw && rw->isVisible());
        Shot(rw, trans ? QStringLiteral("logs-recorder-trans") : QStringLiteral("logs-recorder-engine"));
        rw->stopButton()->click();
        const int frames = rig.st().Log.LogFrameCount;
        QCOMPARE(rw->panel(1), QStringLiteral("STATUS:  STOP"));
        // The watchdog runs again after STOP.
        QVERIFY(menu->session().TimeOutEngine.isActive() || trans);
        rw->close();
        QTRY_VERIFY(!rw);
        QVERIFY(TakesInput(screen));
        QVERIFY(TakesInput(rig.main.get()));

        const LogContents log = ReadLog(path, random, fam);
        QCOMPARE(int(log.lines.size()), frames);
        QVERIFY(log.countWritten);
        const int trueFlags = int(log.flags.count(QStringLiteral("TRUE")));
        QVERIFY(trueFlags > 0);
        for (const QString& line : log.lines) QCOMPARE(line.size(), 2 * trueFlags);

        // The link goes down: screen closed, MAIN MENU.
        screen->close();
        QTRY_VERIFY_WITH_TIMEOUT(!screen, twtest::kPatientMs);
        QTRY_VERIFY(menu->isVisible());
        menu->cmdMainMenu_Click();
        QTRY_VERIFY(!twtest::MenuRig::dataScreenOf(tw::FindModuleMenu(*rig.main)));
        QVERIFY(!rig.st().LinkUp);
        // The connection screen MAIN MENU brings back goes too (the main
        // menus come on).
        if (QPointer<QWidget> cs = rig.main->windows().find(WindowKind::ConnectionScreen)) {
            cs->close();
            QTRY_VERIFY(!cs || !cs->isVisible());
        }

        // View > Engine Log / Transmission Log plays it onto the screen.
        QAction* view = rig.main->action(trans ? QStringLiteral("mnuViewTransLog") : QStringLiteral("mnuViewLog"));
        QVERIFY(view && view->isEnabled());
        view->trigger();
        const WindowKind dataKind = trans ? WindowKind::TransData : WindowKind::EngineData;
        QPointer<DataScreen> played = rig.main->windows().find<DataScreen>(dataKind);
        QVERIFY(played);
        QVERIFY(rig.st().Log.LogPlaybackMode);
        QVERIFY(!played->findChild<QPushButton*>(QStringLiteral("cmdRecorder"))->isVisible());
        QPointer<LogPlayWindow> pw = rig.player();
        QVERIFY(pw);
        QVERIFY(pw->isVisible());
        QVERIFY(!TakesInput(rig.main.get()));
        pw->speedSlider()->setValue(pw->speedSlider()->minimum());
        // The screen opened for playback starts without values.
        QCOMPARE(live.text(rpmField), QStringLiteral("N/A"));
        rig.prompter.fileAnswers << path;
        pw->playButton()->click();
        QCOMPARE(pw->playLogKind(), random ? QStringLiteral("RANDOM") : QStringLiteral("SEQUENCE"));
        QTRY_COMPARE_WITH_TIMEOUT(live.text(rpmField), liveRpm, twtest::kPatientMs);
        QCOMPARE(live.text(speedField), liveSpeed);
        if (!trans) {
            QTRY_COMPARE(played->findChild<QLabel*>(QStringLiteral("lblRPMpos"))->text(), liveRpm);
            QTRY_COMPARE(played->findChild<QLabel*>(QStringLiteral("lblSpeed"))->text(), liveSpeed);
        }
        if (!trans && random) {
            pw->pauseButton()->click();
            Shot(pw, QStringLiteral("logs-player-random"));
            Shot(rig.main.get(), QStringLiteral("logs-playback-engine"));
            pw->pauseButton()->click();
        }
        QVERIFY(rig.prompter.messages.isEmpty());

        // Closing the controller ends playback and closes the screen.
        pw->close();
        QTRY_VERIFY(!pw);
        QTRY_VERIFY_WITH_TIMEOUT(!played, twtest::kPatientMs);
        QVERIFY(TakesInput(rig.main.get()));
        QVERIFY(!rig.st().Log.LogPlaybackMode);
    }

    // With the link up: a recording, then the module menu's VIEW LOG plays
    // it onto a screen of that connection; closing the controller closes the
    // screen and brings the menu back.
    void viewLogFromModuleMenu() {
        LogRig rig(false);
        QVERIFY(rig.startValues(false));
        ModuleMenu* menu = rig.connect();
        QVERIFY(menu);
        QVERIFY(menu->cmdLogView->isEnabled());
        menu->cmdEngine->click();
        QPointer<DataScreen> screen = twtest::MenuRig::dataScreenOf(menu);
        QVERIFY(screen);
        QTRY_VERIFY_WITH_TIMEOUT(rig.st().Engine.text(int(Eng::RPMpos)) != QLatin1String("N/A"), twtest::kPatientMs);
        const QString liveRpm = rig.st().Engine.text(int(Eng::RPMpos));
        const QString path = rig.box.dir.filePath(QStringLiteral("menu.log"));
        QVERIFY(rig.recordSequence(screen, path, 3));
        QVERIFY(LogRig::backToMenu(screen, menu));
        QVERIFY(rig.st().LinkUp);

        menu->cmdLogView->click();
        QPointer<DataScreen> played = twtest::MenuRig::dataScreenOf(menu);
        QVERIFY(played);
        QCOMPARE(rig.st().Engine.text(int(Eng::RPMpos)), QStringLiteral("N/A"));
        QPointer<LogPlayWindow> pw = rig.player();
        QVERIFY(pw);
        rig.prompter.fileAnswers << path;
        pw->playButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(played->findChild<QLabel*>(QStringLiteral("lblRPMpos"))->text(), liveRpm,
                                  twtest::kPatientMs);
        pw->close();
        QTRY_VERIFY(!pw);
        QTRY_VERIFY_WITH_TIMEOUT(!played, twtest::kPatientMs);
        QTRY_VERIFY(menu->isVisible());
        QVERIFY(rig.st().LinkUp);
        QVERIFY(rig.prompter.messages.isEmpty());
    }

    // Connected, the data screen streaming: the command of View > Engine Log
    // (F1) or View > Transmission Log (F9) plays a log there. While the log
    // plays, paused too, the screen shows the log's values only: the stream
    // is stopped and the no-data watchdog with it (it does not fire in the
    // silence). When playback ends the live values flow again and the
    // watchdog runs.
    void viewLogWhileStreaming_data() {
        QTest::addColumn<bool>("trans");
        QTest::newRow("engine, F1") << false;
        QTest::newRow("A/T, F9") << true;
    }
    void viewLogWhileStreaming() {
        QFETCH(bool, trans);
        using consultsim::EcuKind;
        LogRig rig(trans);
        QVERIFY(rig.startValues(trans));
        ModuleMenu* menu = rig.connect();
        QVERIFY(menu);
        QPointer<DataScreen> screen = rig.openLiveScreen(menu, trans);
        QVERIFY(screen);
        ModuleSession& session = menu->session();
        const ValueSet& values = rig.liveValues(trans);
        const int rpmField = LogRig::rpmFieldOf(trans);
        const QString loggedRpm = values.text(rpmField);
        const QString path = rig.box.dir.filePath(QStringLiteral("live.log"));
        QVERIFY(rig.recordSequence(screen, path, 3));

        // The engine speeds up after the recording.
        if (trans) rig.sim.setRegisterValue(EcuKind::Trans, 0x06, 80);
        else rig.sim.setRegisterValue(EcuKind::Engine, 0x01, 160);
        QTRY_VERIFY_WITH_TIMEOUT(values.text(rpmField) != loggedRpm, twtest::kPatientMs);
        const QString liveRpm = values.text(rpmField);

        // The View menu is off while a data screen is open: its log command
        // is run directly here.
        QVERIFY(!rig.main->action(QStringLiteral("mnuView"))->isEnabled());
        rig.main->ViewLog(trans ? tw::EcuKind::Trans : tw::EcuKind::Engine);
        QPointer<LogPlayWindow> pw = rig.player();
        QVERIFY(pw);
        const int stopsBefore = rig.stopBytes();
        rig.prompter.fileAnswers << path;
        pw->repeatBox()->setChecked(true);
        pw->playButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(values.text(rpmField), loggedRpm, twtest::kPatientMs);
        pw->pauseButton()->click();
        QCOMPARE(pw->panel(1), QStringLiteral("STATUS:  PAUSED..."));

        // Paused for longer than the watchdog's time-out: nothing live comes
        // in, and the connection stays. (The time-out is short for this
        // wait only: the live stream kept the quiet one, which no pause
        // between frames reaches on a busy machine.)
        int liveFrames = 0;
        QObject::connect(&session, &ModuleSession::frameDecoded, pw, [&] { ++liveFrames; });
        session.TimeOutEngine.setInterval(500);
        QTest::qWait(800);
        QCOMPARE(values.text(rpmField), loggedRpm);
        QCOMPARE(liveFrames, 0);
        QVERIFY(!session.TimeOutEngine.isActive());
        QVERIFY(rig.prompter.messages.isEmpty());
        QVERIFY(screen);
        QVERIFY(rig.stopBytes() > stopsBefore);  // the ECU was told to stop
        session.TimeOutEngine.setInterval(twtest::kQuietTimeOutMs);

        // Playback ends: the live values again.
        pw->pauseButton()->click();
        pw->stopButton()->click();
        QCOMPARE(pw->panel(1), QStringLiteral("STATUS:  STOP"));
        QTRY_COMPARE_WITH_TIMEOUT(values.text(rpmField), liveRpm, twtest::kPatientMs);
        QVERIFY(liveFrames > 0);
        QTRY_VERIFY(session.TimeOutEngine.isActive());
        QVERIFY(rig.prompter.messages.isEmpty());

        // Closing the controller closes the screens and brings the menu back.
        pw->close();
        QTRY_VERIFY(!pw);
        QTRY_VERIFY_WITH_TIMEOUT(!screen, twtest::kPatientMs);
        QTRY_VERIFY(menu->isVisible());
        QVERIFY(rig.st().LinkUp);
    }

    // The adaptor is pulled while the save dialog is open (the watchdog is
    // off meanwhile): once a name is chosen no recording starts, no file is
    // made, and the user is told why.
    void adaptorPulledInSaveDialog_data() {
        QTest::addColumn<bool>("random");
        QTest::addColumn<bool>("trans");
        QTest::newRow("engine sequence") << false << false;
        QTest::newRow("engine random") << true << false;
        QTest::newRow("A/T sequence") << false << true;
    }
    void adaptorPulledInSaveDialog() {
        QFETCH(bool, random);
        QFETCH(bool, trans);
        LogRig rig(trans);
        rig.st().Settings.TimeOutMs = twtest::kQuietTimeOutMs;
        QVERIFY(rig.startValues(trans));
        ModuleMenu* menu = rig.connect();
        QVERIFY(menu);
        QPointer<DataScreen> screen = rig.openLiveScreen(menu, trans);
        QVERIFY(screen);
        screen->findChild<QPushButton*>(QStringLiteral("cmdRecorder"))->click();
        QPointer<RecorderWindow> rw = rig.recorder();
        QVERIFY(rw);

        const QString path = rig.box.dir.filePath(QStringLiteral("pulled.log"));
        SerialLink& port = menu->session().NissanComAuto;
        bool portLostInDialog = false;
        rig.prompter.onFileDialog = [&] {
            rig.sim.vanish();
            portLostInDialog = QTest::qWaitFor([&] { return port.Broken(); }, twtest::kPatientMs);
            // no frame can come now: the watchdog may be short
            menu->session().TimeOutEngine.setInterval(500);
        };
        rig.prompter.fileAnswers << path;
        (random ? rw->recordRandomButton() : rw->recordSequenceButton())->click();
        rig.prompter.onFileDialog = nullptr;
        QVERIFY(portLostInDialog);

        QVERIFY(!QFileInfo::exists(path));
        QVERIFY(!rig.st().Log.SequenceRecording);
        QVERIFY(!rig.st().Log.RandomRecording);
        QVERIFY(rw);
        QCOMPARE(rw->panel(1), QStringLiteral("STATUS:  -----"));
        QVERIFY(!rw->stopButton()->isEnabled());
        QVERIFY(!rig.prompter.messages.isEmpty());
        QCOMPARE(rig.prompter.messages.first().text, QStringLiteral("Connection Lost.  No Log Was Recorded."));
        QCOMPARE(rig.prompter.messages.first().icon, Prompter::Icon::Exclamation);

        // The watchdog runs again and ends the screen and the controller;
        // still no file.
        QTRY_VERIFY_WITH_TIMEOUT(!rw, twtest::kPatientMs);
        QTRY_VERIFY_WITH_TIMEOUT(!screen, twtest::kPatientMs);
        QVERIFY(!QFileInfo::exists(path));
    }

    // The no-data watchdog runs STOP and closes the controller: the file is
    // complete, a random log has its frame count.
    void watchdogStopsRecording_data() {
        QTest::addColumn<bool>("random");
        QTest::newRow("sequence") << false;
        QTest::newRow("random") << true;
    }
    void watchdogStopsRecording() {
        QFETCH(bool, random);
        LogRig rig(false);
        QVERIFY(rig.startValues(false));
        ModuleMenu* menu = rig.connect();
        QVERIFY(menu);
        menu->cmdEngine->click();
        QPointer<DataScreen> screen = twtest::MenuRig::dataScreenOf(menu);
        QVERIFY(screen);
        QTRY_VERIFY_WITH_TIMEOUT(rig.st().Engine.text(int(Eng::RPMpos)) != QLatin1String("N/A"), twtest::kPatientMs);
        screen->findChild<QPushButton*>(QStringLiteral("cmdRecorder"))->click();
        QPointer<RecorderWindow> rw = rig.recorder();
        QVERIFY(rw);
        const QString path = rig.box.dir.filePath(QStringLiteral("cut.log"));
        rig.prompter.fileAnswers << path;
        (random ? rw->recordRandomButton() : rw->recordSequenceButton())->click();
        QTRY_VERIFY_WITH_TIMEOUT(rig.st().Log.LogFrameCount >= 3, twtest::kPatientMs);

        rig.silenceForWatchdog(menu->session());
        QTRY_COMPARE_WITH_TIMEOUT(rig.prompter.messages.size(), 1, twtest::kPatientMs);
        QCOMPARE(rig.prompter.messages.first().title, QStringLiteral("Communication Not Found"));
        QTRY_VERIFY(!rw);
        QVERIFY(!rig.st().Log.SequenceRecording);
        QVERIFY(!rig.st().Log.RandomRecording);
        QTRY_VERIFY_WITH_TIMEOUT(!screen, twtest::kPatientMs);
        QVERIFY(TakesInput(rig.main.get()));
        const int frames = rig.st().Log.LogFrameCount;

        const LogContents log = ReadLog(path, random, LogFamily::Engine);
        QCOMPARE(int(log.lines.size()), frames);
        QVERIFY(log.countWritten);
        const int trueFlags = int(log.flags.count(QStringLiteral("TRUE")));
        QVERIFY(trueFlags > 0);
        for (const QString& line : log.lines) QCOMPARE(line.size(), 2 * trueFlags);
        // It fires once: nothing restarted the watchdog.
        QTest::qWait(800);
        QCOMPARE(rig.prompter.messages.size(), 1);
    }
};

QTEST_MAIN(TestLogsWired)
#include "tst_logs_wired.moc"
