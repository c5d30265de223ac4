// The speed trial's core: START checks, windows side by side, results,
// CANCEL, the AUTO START countdown.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "common/ui/InputHold.h"
#include "TestSupport.h"
#include "logs/ui/SpeedTrialWindow.h"

#include "logs/SpeedTrial.h"

using namespace tw;

namespace {
// A hand-driven clock for SpeedTrial. fn() hands out a lambda that captures this and reads ns, so
// the FakeClock must outlive the trial that uses it. seconds() moves time forward in nanoseconds,
// cut to qint64, so seconds(2.5) adds 2,500,000,000. No time passes unless a test calls seconds().
struct FakeClock {
    qint64 ns = 0;
    cTimeIt::Clock fn() {
        return [this] { return ns; };
    }
    void seconds(double s) { ns += qint64(s * 1e9); }
};
}  // namespace

// The first tests drive the SpeedTrial state machine directly, with FakeClock for time and tick()
// fed with speed texts. The later tests drive the same trial through SpeedTrialWindow, with
// AppState engine values as the input.
class TestLogSpeedTrial : public QObject {
    Q_OBJECT

private slots:
    // Rows pin the result format: up to four decimals with trailing zeros dropped, so 1.23456
    // gives "1.2346" and 3.0 gives "3". The -1 "no counter" value passes through as "-1".
    void resultTexts_data() {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("5.25") << 5.25 << "5.25";
        QTest::newRow("whole") << 3.0 << "3";
        QTest::newRow("four decimals") << 1.23456 << "1.2346";
        QTest::newRow("zero") << 0.0 << "0";
        QTest::newRow("no counter") << -1.0 << "-1";
    }
    void resultTexts() {
        QFETCH(double, seconds);
        QFETCH(QString, text);
        QCOMPARE(TrialResultText(seconds), text);
    }

    // Three windows time at once on one speed stream. Box 1 means armed and waiting for the start
    // speed, box 2 means timing, and box 0 means idle.
    void windowsRunSideBySide() {
        FakeClock clock;
        SpeedTrial t(clock.fn());
        t.setTicked(0, true);  // 0 -> 20
        t.setTicked(1, true);  // 0 -> 40
        t.windows[2].startText = QStringLiteral("20");
        t.setTicked(2, true);  // 20 -> 60
        QVERIFY(t.start());
        QCOMPARE(t.light(), SpeedTrial::Light::Green);
        QVERIFY(!t.panelEnabled() && t.cancelEnabled() && !t.startEnabled() && !t.autoStartEnabled());
        QCOMPARE(t.armedCount(), 3);
        // At speed 0, windows 0 and 1 (start 0) begin timing at clock 0. Window 2 (start 20) stays
        // armed with box 1.
        t.tick(QStringLiteral("N/A"));  // standing start: "N/A" counts as 0
        QCOMPARE(t.windows[0].box, 2);
        QCOMPARE(t.windows[1].box, 2);
        QCOMPARE(t.windows[2].box, 1);
        clock.seconds(2.5);
        t.tick(QStringLiteral("20"));
        QCOMPARE(t.windows[0].resultText, QStringLiteral("2.5"));
        // Window 2 starts timing on the same tick that window 0 reaches its stop of 20. Its clock
        // begins at 2.5 s.
        QCOMPARE(t.windows[2].box, 2);  // started on this tick
        clock.seconds(1.25);
        t.tick(QStringLiteral("45"));
        // 45 passes the stop of 40 at 2.5 + 1.25 = 3.75 s, measured from the standing start.
        QCOMPARE(t.windows[1].resultText, QStringLiteral("3.75"));
        QCOMPARE(t.phase(), SpeedTrial::Phase::Timing);
        clock.seconds(2);
        t.tick(QStringLiteral("61"));
        // 61 passes the stop of 60 at 5.75 s. Window 2 started at 2.5 s, so 5.75 - 2.5 = 3.25.
        QCOMPARE(t.windows[2].resultText, QStringLiteral("3.25"));
        // Every armed window finished: idle, results kept, boxes cleared.
        QCOMPARE(t.phase(), SpeedTrial::Phase::Idle);
        QCOMPARE(t.light(), SpeedTrial::Light::Red);
        QVERIFY(t.panelEnabled() && t.startEnabled() && t.autoStartEnabled() && !t.cancelEnabled());
        for (const auto& w : t.windows) QCOMPARE(w.box, 0);
        // Window 3 was never ticked, so it keeps "N/A" while the others keep their times.
        QCOMPARE(t.windows[3].resultText, QStringLiteral("N/A"));
    }

    // start() is refused unless the start speed is below a non-empty stop speed. A refused start
    // leaves the trial Idle, the light Red and the panel usable.
    void refusedStart_data() {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("stop");
        QTest::newRow("equal") << "20" << "20";
        QTest::newRow("empty stop") << "0" << "";
        QTest::newRow("start above stop") << "60" << "40";
    }
    void refusedStart() {
        QFETCH(QString, start);
        QFETCH(QString, stop);
        SpeedTrial t;
        t.windows[3].startText = start;
        t.windows[3].stopText = stop;
        t.setTicked(3, true);
        QVERIFY(!t.start());
        QCOMPARE(t.phase(), SpeedTrial::Phase::Idle);
        QCOMPARE(t.light(), SpeedTrial::Light::Red);
        QVERIFY(t.panelEnabled() && t.autoStartEnabled());
    }

    // With no window armed, start() still succeeds. The first tick finds nothing to time and
    // returns the trial to Idle.
    void nothingTickedEndsOnTheFirstTick() {
        SpeedTrial t;
        QVERIFY(t.start());
        t.tick(QStringLiteral("0"));
        QCOMPARE(t.phase(), SpeedTrial::Phase::Idle);
        for (const auto& w : t.windows) QCOMPARE(w.resultText, QStringLiteral("N/A"));
    }

    // The first tick at 30 is already past window 0's stop of 20. The window starts and finishes
    // on that tick, so its result is 0.
    void stopAlreadyReachedFinishesAtOnce() {
        FakeClock clock;
        SpeedTrial t(clock.fn());
        t.setTicked(0, true);
        QVERIFY(t.start());
        t.tick(QStringLiteral("30"));
        QCOMPARE(t.windows[0].resultText, QStringLiteral("0"));
        QCOMPARE(t.phase(), SpeedTrial::Phase::Idle);
    }

    void cancelClearsEveryResult() {
        FakeClock clock;
        SpeedTrial t(clock.fn());
        t.setTicked(0, true);
        t.setTicked(1, true);
        QVERIFY(t.start());
        t.tick(QStringLiteral("0"));
        clock.seconds(1);
        t.tick(QStringLiteral("25"));
        QCOMPARE(t.windows[0].resultText, QStringLiteral("1"));
        // setTicked is ignored while timing, because the panel is disabled.
        t.setTicked(4, true);  // the panel is disabled while timing
        QCOMPARE(t.windows[4].box, 0);
        // cancel wipes finished results too, such as window 0's "1", and clears every box.
        t.cancel();
        QCOMPARE(t.phase(), SpeedTrial::Phase::Idle);
        for (const auto& w : t.windows) {
            QCOMPARE(w.resultText, QStringLiteral("N/A"));
            QCOMPARE(w.box, 0);
        }
    }

    // autoStartClick sets the caption to [5], and a second click starts again from [5]. Each
    // autoTick counts down by one and returns false until the count runs out. Five ticks after the
    // click, autoTick returns true, the light turns Yellow→Green and timing begins.
    void countdown() {
        SpeedTrial t;
        t.setTicked(0, true);
        t.autoStartClick();
        QCOMPARE(t.autoCaption(), QStringLiteral("[5]"));
        QVERIFY(!t.startEnabled() && t.autoStartEnabled());
        QStringList captions;
        for (int i = 0; i < 3; ++i) {
            t.autoTick();
            captions << t.autoCaption();
        }
        QCOMPARE(captions, (QStringList{"[4]", "[3]", "[2]"}));
        t.autoStartClick();  // again: from 5
        QCOMPARE(t.autoCaption(), QStringLiteral("[5]"));
        for (int i = 0; i < 3; ++i) QVERIFY(!t.autoTick());
        QVERIFY(!t.autoTick());
        QCOMPARE(t.autoCaption(), QStringLiteral("[1]"));
        QCOMPARE(t.light(), SpeedTrial::Light::Yellow);
        QVERIFY(t.autoTick());
        QCOMPARE(t.autoCaption(), QStringLiteral("AUTO START"));
        QCOMPARE(t.light(), SpeedTrial::Light::Green);
        QCOMPARE(t.phase(), SpeedTrial::Phase::Timing);
    }

    // The panel text is the label, two spaces, then the delay in ms.
    void refreshDelayPanel() { QCOMPARE(RefreshDelayPanelText(0), QStringLiteral("REFRESH DELAY:  0")); }

    // ---- the dialog ------------------------------------------------------------

    void dialogRunsATrialOnTheEngineValues() {
        twtest::Sandbox box;
        AppState& s = *box.state;
        s.LinkUp = true;
        s.Settings.SpeedUnit = QStringLiteral("KPH");
        s.Settings.RefreshDelayMs = 40;
        FakeClock clock;
        QWidget engineScreen, main;
        engineScreen.hide();
        QStringList panel4;
        // While the dialog is open it sets RefreshDelayMs to 0 and reports the new panel text
        // through the callback. It holds input from main. On close it restores 40, reports that
        // value and shows engineScreen again.
        QPointer<SpeedTrialWindow> w = new SpeedTrialWindow(
            s, &engineScreen, &main, [&](const QString& t) { panel4 << t; }, clock.fn());
        QCOMPARE(w->windowTitle(), QStringLiteral("SPEED TRIAL"));
        QCOMPARE(s.Settings.RefreshDelayMs, qint16(0));
        QCOMPARE(panel4, QStringList{QStringLiteral("REFRESH DELAY:  0")});
        QCOMPARE(w->unitLabel()->text(), QStringLiteral("KPH"));
        QVERIFY(!TakesInput(&main));
        // Window 4's stop box defaults to 100.
        QCOMPARE(w->stopBox(4)->text(), QStringLiteral("100"));
        QVERIFY(!w->cancelButton()->isEnabled());

        w->windowBox(0)->click();  // 0 -> 20
        w->startBox(1)->setText(QStringLiteral("20"));
        w->stopBox(1)->setText(QStringLiteral("60"));
        w->windowBox(1)->click();  // 20 -> 60
        w->startButton()->click();
        QCOMPARE(w->light(), SpeedTrial::Light::Green);
        QVERIFY(w->cancelButton()->isEnabled());
        // PartiallyChecked is the timing state from the core's box 2. The speed has not been set
        // yet, so the window starts from a standing start.
        QTRY_COMPARE(w->windowBox(0)->checkState(), Qt::PartiallyChecked);  // standing start

        clock.seconds(2.5);
        s.Engine.setText(Eng::RPMpos, QStringLiteral("3000"));
        s.Engine.setText(Eng::Speed, QStringLiteral("25"));
        // Emitting changed feeds the current Speed text to tick(). After 2.5 s, 25 passes window
        // 0's stop of 20 and meets window 1's start of 20.
        emit s.Engine.changed();
        QCOMPARE(w->speedLabel()->text(), QStringLiteral("25"));
        QCOMPARE(w->rpmLabel()->text(), QStringLiteral("3000"));
        QTRY_COMPARE(w->resultLabel(0)->text(), QStringLiteral("2.5"));
        QCOMPARE(w->windowBox(1)->checkState(), Qt::PartiallyChecked);
        clock.seconds(1.5);
        s.Engine.setText(Eng::Speed, QStringLiteral("61"));
        emit s.Engine.changed();
        // Window 1 started at 2.5 s and reaches 61 at 4.0 s, so its result is 4.0 - 2.5 = 1.5.
        QTRY_COMPARE(w->resultLabel(1)->text(), QStringLiteral("1.5"));
        QCOMPARE(w->light(), SpeedTrial::Light::Red);
        QVERIFY(w->startButton()->isEnabled());
        QCOMPARE(w->windowBox(0)->checkState(), Qt::Unchecked);

        // HIDE keeps the trial running on the hidden value.
        w->hideSpeedBox()->click();
        // Hiding the speed only hides the label. The next changed signal still times on the value
        // underneath.
        QVERIFY(w->speedLabel()->isHidden());

        // A lost link closes the dialog and puts everything back.
        s.LinkUp = false;
        // With LinkUp false, the next changed signal closes the dialog. It deletes itself on
        // close, so the QPointer becomes null.
        emit s.Engine.changed();
        QTRY_VERIFY(w.isNull());
        QCOMPARE(s.Settings.RefreshDelayMs, qint16(40));
        QCOMPARE(panel4.last(), QStringLiteral("REFRESH DELAY:  40"));
        QVERIFY(engineScreen.isVisible());
        QVERIFY(TakesInput(&main));
    }

    // w lives on the stack, so delete-on-close is switched off before close(). The box keeps only
    // digits and at most three of them, so "1a- 2345" becomes "123".
    void speedBoxesTakeThreeDigits() {
        twtest::Sandbox box;
        box.state->LinkUp = true;
        SpeedTrialWindow w(*box.state, nullptr, nullptr, {});
        w.setAttribute(Qt::WA_DeleteOnClose, false);
        QLineEdit* e = w.startBox(2);
        e->clear();
        QTest::keyClicks(e, QStringLiteral("1a- 2345"));
        QCOMPARE(e->text(), QStringLiteral("123"));
        w.show();
        // A snapshot is saved only when TW_RENDER_DIR is set.
        const QString out = qEnvironmentVariable("TW_RENDER_DIR");
        if (!out.isEmpty()) w.grab().save(out + QStringLiteral("/speedtrial.png"));
        w.close();
    }

    // This is the empty-stop refusal again, this time through the dialog. START leaves the light
    // Red and CANCEL disabled.
    void refusedStartFromTheDialog() {
        twtest::Sandbox box;
        box.state->LinkUp = true;
        SpeedTrialWindow w(*box.state, nullptr, nullptr, {});
        w.setAttribute(Qt::WA_DeleteOnClose, false);
        w.stopBox(3)->setText(QString());
        w.windowBox(3)->click();
        w.startButton()->click();
        QCOMPARE(w.light(), SpeedTrial::Light::Red);
        QVERIFY(w.startButton()->isEnabled());
        QVERIFY(!w.cancelButton()->isEnabled());
        w.close();
    }
};

QTEST_MAIN(TestLogSpeedTrial)
#include "tst_logspeedtrial.moc"
