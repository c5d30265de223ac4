// The monitoring centre: key filters, box lengths, what the boxes and
// options write at once, APPLY's validation (thresholds read as whole
// numbers, as the monitor check reads them), OFF, CLOSE, the timers and
// status panel 5.
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QtTest>

#include "common/ui/InputHold.h"
#include "DisplayRig.h"
#include "displays/MonitorCentre.h"
#include "displays/ui/MonitorCentreWindow.h"
#include "link/ModuleSession.h"
#include "common/ui/Prompter.h"

using namespace tw;

namespace {
// Gives every channel as unticked, with no option (mode 0) and threshold "0". In the apply rows,
// only the channel a row sets can then make APPLY succeed or fail.
MonitorInputs NoneTicked() {
    MonitorInputs in;
    for (auto& i : in) i = {false, 0, QStringLiteral("0")};
    return in;
}

// Members are built in declaration order. `s` binds to `*sb.state`, and `session` is built over
// `s`, so `sb` must stay above both. Moving it below would bind them to an object not yet built.
struct Rig {
    twtest::LinkedSandbox sb{"F", "MPH"};
    AppState& s = *sb.state;
    ModuleSession session{s};
    RecordingPrompter prompter;
    QWidget engine;
    // QPointer turns null when the window is deleted. The tests use `isNull()` to see that a
    // button, Esc or a lost link closed it.
    QPointer<MonitorCentreWindow> w;
    // Each text sent on `statusPanel5` is appended in order, so a test can compare the whole
    // sequence or just the last entry.
    QStringList panel;
    // Each test starts from a cleared setup, then sets the channels it needs before `open()` so
    // that loading shows them.
    Rig() { ClearMonitorSetup(s.Monitor); }
    // Once the window has closed itself, `w.data()` is null and deleting null does nothing.
    ~Rig() { delete w.data(); }  // before the state it refers to
    MonitorCentreWindow* open() {
        w = new MonitorCentreWindow(s, &session, prompter, &engine);
        // The lambda captures `this`. The destructor deletes the window, and with it this
        // connection, before `panel` goes.
        QObject::connect(w.data(), &MonitorCentreWindow::statusPanel5, [this](const QString& t) { panel << t; });
        w->show();
        return w.data();
    }
};
}  // namespace

class TestMonitorCentre : public QObject {
    Q_OBJECT
private slots:
    // APPLY's whole-text rule over typed thresholds: anything the monitor
    // check could not read is refused, never stored as a prefix.
    void thresholdReadable_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::newRow("0") << "0" << true;
        QTest::newRow("leading zero") << "075" << true;
        QTest::newRow("minus") << "-10" << true;
        QTest::newRow("decimal") << "12.5" << true;
        QTest::newRow("point first") << ".5" << true;
        // Refused texts have no digit, a minus anywhere but first, or more than one point. For
        // example, "1-2" and "12-" fail on the minus alone.
        QTest::newRow("empty") << "" << false;
        QTest::newRow("lone minus") << "-" << false;
        QTest::newRow("lone point") << "." << false;
        QTest::newRow("minus inside") << "1-2" << false;
        QTest::newRow("double minus") << "--5" << false;
        QTest::newRow("two points") << "1.2.3" << false;
        QTest::newRow("trailing minus") << "12-" << false;
    }
    void thresholdReadable() {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QCOMPARE(MonitorThresholdReadable(text), ok);
        // What APPLY accepts the monitor check can compare with.
        if (ok) {
            // For each accepted text, an RPM channel is built with mode 1 (the `>=` option). An
            // engine RPM of 100000 exceeds every accepted row (the largest is 75), so the check
            // must report a hit once it has read the threshold.
            MonitorSetup m;
            ClearMonitorSetup(m);
            auto& ch = m.Channels[MonRpm];
            ch.Selected = true;
            ch.Mode = 1;
            ch.Threshold = text;
            EngineValues e;
            e.setText(Eng::RPMpos, QStringLiteral("100000"));
            QVERIFY(MonitorCheck(m, e));
        }
    }

    void apply_data() {
        QTest::addColumn<int>("channel");
        QTest::addColumn<int>("option");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::newRow("rpm >= 6000") << int(MonRpm) << 1 << "6000" << true;
        QTest::newRow("coolant -10") << int(MonCoolant) << 2 << "-10" << true;
        // The threshold is stored exactly as typed. "075" is not normalised to "75".
        QTest::newRow("speed 075 kept as typed") << int(MonSpeed) << 1 << "075" << true;
        QTest::newRow("no option") << int(MonTps) << 0 << "4.5" << false;
        QTest::newRow("empty") << int(MonBattery) << 1 << "" << false;
        QTest::newRow("1-2") << int(MonCoolant) << 1 << "1-2" << false;
        QTest::newRow("--5") << int(MonIntake) << 2 << "--5" << false;
        QTest::newRow("1.2.3") << int(MonBattery) << 1 << "1.2.3" << false;
    }
    void apply() {
        QFETCH(int, channel);
        QFETCH(int, option);
        QFETCH(QString, text);
        QFETCH(bool, ok);
        MonitorSetup m;
        ClearMonitorSetup(m);
        // This marks whether a refused APPLY wrote anything. On success, every other channel's
        // threshold comes back "0" from `NoneTicked`, which shows that all channels are written.
        // On failure, "untouched" survives, which shows that nothing is written.
        m.Channels[MonRpm].Threshold = QStringLiteral("untouched");
        MonitorInputs in = NoneTicked();
        // The channel index is cast to `std::size_t` because both the inputs and `Channels` are
        // indexed as arrays.
        in[std::size_t(channel)] = {true, option, text};
        QCOMPARE(ApplyMonitorCentre(m, in), ok);
        QCOMPARE(m.MonitorOn, ok);
        const MonitorChannel& ch = m.Channels[std::size_t(channel)];
        if (ok) {
            QVERIFY(ch.Selected);
            QCOMPARE(ch.Mode, option);
            QCOMPARE(ch.Threshold, text);
            for (int c = 0; c < MonChannelCount; ++c)
                if (c != channel) QCOMPARE(m.Channels[std::size_t(c)].Threshold, QStringLiteral("0"));
        } else {
            QVERIFY(!ch.Selected);
            if (channel != MonRpm) QCOMPARE(m.Channels[MonRpm].Threshold, QStringLiteral("untouched"));
        }
    }

    // With no box ticked, APPLY fails and monitoring stays off.
    void applyWithNothingTicked() {
        MonitorSetup m;
        ClearMonitorSetup(m);
        QVERIFY(!ApplyMonitorCentre(m, NoneTicked()));
        QVERIFY(!m.MonitorOn);
    }

    // The text is joined with "\r\n". Splitting on it gives a heading, a blank line and three
    // bullet lines.
    void failureText() {
        QCOMPARE(MonitorCentreFailureText().split(QStringLiteral("\r\n")),
                 QStringList({"Check The Following In Order To Continue.", "", "* Input Value Is Not Known",
                              "* Must Have At Least 1 Checkbox Selected To Turn On Monitor",
                              "* Must Have One Of The Option Selected In The Selected Frame"}));
    }

    // Temperature captions take "Deg " plus the temperature unit. The speed caption shows its unit
    // in brackets for "KPH" (and for "MPH" in `loadAndReopen`), but not for lower-case "mph".
    void captions() {
        QCOMPARE(MonitorFrameCaption(MonCoolant, "C", "KPH"), QStringLiteral("COOLANT TEMPERATURE (Deg C)"));
        QCOMPARE(MonitorFrameCaption(MonIntake, "F", "KPH"), QStringLiteral("INTAKE AIR TEMPERATURE (Deg F)"));
        QCOMPARE(MonitorFrameCaption(MonSpeed, "C", "KPH"), QStringLiteral("VEHICLE SPEED (KPH)"));
        QCOMPARE(MonitorFrameCaption(MonSpeed, "C", "mph"), QStringLiteral("VEHICLE SPEED"));
        QCOMPARE(MonitorFrameCaption(MonRpm, "C", "KPH"), QStringLiteral("CAS POSITION (RPM)"));
        // Option 1 is captioned with `>=` and option 2 with `<=`. This is the same numbering the
        // `Mode` field uses.
        QCOMPARE(MonitorOptionCaption(MonCoolant, 1), QStringLiteral("IF TEMPERATURE >="));
        QCOMPARE(MonitorOptionCaption(MonTps, 2), QStringLiteral("IF VOLTS <="));
    }

    // Typing into the boxes: digits, Backspace and the channel's extra key
    // only; the length limits.
    void typing_data() {
        QTest::addColumn<int>("channel");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        // On coolant, "x" and "." are dropped and the minus is kept, so "-1x0." shows as "-10".
        QTest::newRow("coolant minus") << int(MonCoolant) << "-1x0." << "-10";
        QTest::newRow("coolant four") << int(MonCoolant) << "123456" << "1234";
        // Typing lets a minus through in any position. The apply rows refuse "1-2" later.
        QTest::newRow("intake 1-2 gets through") << int(MonIntake) << "1-2" << "1-2";
        QTest::newRow("rpm no minus") << int(MonRpm) << "-6000" << "6000";
        // The length limits seen here are 5 characters for RPM, 4 for coolant and 3 for speed.
        QTest::newRow("rpm five") << int(MonRpm) << "1234567" << "12345";
        QTest::newRow("speed three") << int(MonSpeed) << "1234" << "123";
        QTest::newRow("speed no point") << int(MonSpeed) << "8.5" << "85";
        // TPS takes a point but not a minus. Battery accepts repeated points while typing.
        QTest::newRow("tps point") << int(MonTps) << "4.5-" << "4.5";
        QTest::newRow("battery comma dropped") << int(MonBattery) << "12,5" << "125";
        QTest::newRow("battery two points") << int(MonBattery) << "1.2.3" << "1.2.3";
    }
    void typing() {
        QFETCH(int, channel);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        Rig r;
        r.open();
        QVERIFY(QTest::qWaitForWindowExposed(r.w.data()));
        // Ticking the box enables its threshold box, which is disabled while the channel is
        // unticked.
        QTest::mouseClick(r.w->checkBox(channel), Qt::LeftButton);
        QLineEdit* box = r.w->thresholdBox(channel);
        QVERIFY(box->isEnabled());
        box->setFocus();
        // An unselected channel loads with "0" in its box. Without clearing, that "0" would lead
        // the text and use up the length limit.
        box->clear();
        QTest::keyClicks(box, typed);
        QCOMPARE(box->text(), shown);
        // Backspace removes exactly one character. For example, "-10" becomes "-1".
        QTest::keyClick(box, Qt::Key_Backspace);
        QCOMPARE(box->text(), shown.chopped(1));
    }

    void focusSelectsTheText() {
        Rig r;
        r.s.Monitor.Channels[MonRpm] = {true, 1, QStringLiteral("6500"), false};
        r.open();
        QVERIFY(QTest::qWaitForWindowExposed(r.w.data()));
        r.w->thresholdBox(MonRpm)->setFocus();
        // QTRY waits because the selection may be applied after the focus-in event, through the
        // event loop.
        QTRY_COMPARE(r.w->thresholdBox(MonRpm)->selectedText(), QStringLiteral("6500"));
    }

    // Loading: timers paused, panel 5 told, engine screen disabled, applied
    // channels shown again, others disabled with "0".
    void loadAndReopen() {
        Rig r;
        r.s.Monitor.MonitorOn = true;
        r.s.Monitor.Channels[MonSpeed] = {true, 2, QStringLiteral("075"), true};
        // Both timers are started before opening so that the pause on load can be seen.
        r.session.TimerMonitor.start();
        r.session.TimeMonitorMessage.start();
        r.open();
        QVERIFY(!r.session.TimerMonitor.isActive());
        QVERIFY(!r.session.TimeMonitorMessage.isActive());
        QVERIFY(!TakesInput(&r.engine));
        QTRY_COMPARE(r.panel, QStringList{"MONITORING ON"});
        QVERIFY(r.w->checkBox(MonSpeed)->isChecked());
        // Mode 2 loads as the low option checked.
        QVERIFY(r.w->lowOption(MonSpeed)->isChecked());
        QCOMPARE(r.w->thresholdBox(MonSpeed)->text(), QStringLiteral("075"));
        QVERIFY(r.w->thresholdBox(MonSpeed)->isEnabled());
        // A channel that was never applied loads unticked, with its box and options disabled and
        // its text "0".
        QVERIFY(!r.w->checkBox(MonRpm)->isChecked());
        QVERIFY(!r.w->thresholdBox(MonRpm)->isEnabled());
        QVERIFY(!r.w->highOption(MonRpm)->isEnabled());
        QCOMPARE(r.w->thresholdBox(MonRpm)->text(), QStringLiteral("0"));
        // The "MPH" and "F" units come from the sandbox.
        QCOMPARE(r.w->channelFrame(MonSpeed)->title(), QStringLiteral("VEHICLE SPEED (MPH)"));
        QCOMPARE(r.w->channelFrame(MonCoolant)->title(), QStringLiteral("COOLANT TEMPERATURE (Deg F)"));
        // Closing re-arms the check (monitoring on), not the alarm; fields white.
        r.s.Engine.setColour(Eng::Speed, kColourRed);
        r.w->closeButton()->click();
        QTRY_VERIFY(r.w.isNull());
        QVERIFY(TakesInput(&r.engine));
        // Because monitoring is on, CLOSE restarts the check timer but not the message timer.
        QVERIFY(r.session.TimerMonitor.isActive());
        QVERIFY(!r.session.TimeMonitorMessage.isActive());
        QCOMPARE(r.s.Engine.colour(Eng::Speed), kColourWhite);
    }

    void applyThroughTheWindow() {
        Rig r;
        r.open();
        // A fresh rig has monitoring off, so the panel starts with "MONITORING OFF".
        QTRY_COMPARE(r.panel, QStringList{"MONITORING OFF"});
        // Nothing ticked: the message, nothing changes.
        r.w->applyButton()->click();
        QCOMPARE(r.prompter.messages.size(), 1);
        QCOMPARE(r.prompter.messages[0].text, MonitorCentreFailureText());
        QCOMPARE(r.prompter.messages[0].icon, Prompter::Icon::Exclamation);
        QVERIFY(!r.s.Monitor.MonitorOn);
        QCOMPARE(r.panel.size(), 1);
        QVERIFY(!r.w.isNull());

        r.w->checkBox(MonCoolant)->click();
        r.w->checkBox(MonBattery)->click();
        // One bad threshold ("--5") refuses the whole APPLY, so even the valid battery channel
        // stays unselected.
        r.w->thresholdBox(MonCoolant)->setText(QStringLiteral("--5"));
        r.w->highOption(MonCoolant)->click();
        // Option clicks write `Mode` to the state immediately, before APPLY.
        QCOMPARE(r.s.Monitor.Channels[MonCoolant].Mode, 1);  // written at once
        r.w->lowOption(MonBattery)->click();
        r.w->thresholdBox(MonBattery)->setText(QStringLiteral("11.5"));
        r.w->applyButton()->click();
        QCOMPARE(r.prompter.messages.size(), 2);
        QVERIFY(!r.s.Monitor.Channels[MonCoolant].Selected);
        QVERIFY(!r.s.Monitor.Channels[MonBattery].Selected);

        // With coolant corrected, APPLY succeeds, closes the window, turns monitoring on and
        // starts the check timer.
        r.w->thresholdBox(MonCoolant)->setText(QStringLiteral("-5"));
        r.w->applyButton()->click();
        QTRY_VERIFY(r.w.isNull());
        QVERIFY(r.s.Monitor.MonitorOn);
        QCOMPARE(r.panel.last(), QStringLiteral("MONITORING ON"));
        QCOMPARE(r.s.Monitor.Channels[MonCoolant].Threshold, QStringLiteral("-5"));
        QCOMPARE(r.s.Monitor.Channels[MonBattery].Mode, 2);
        QVERIFY(r.session.TimerMonitor.isActive());
    }

    // Unticking writes at once and survives CLOSE; ticking again keeps the
    // option on screen.
    void untickIsImmediate() {
        Rig r;
        r.s.Monitor.MonitorOn = true;
        r.s.Monitor.Channels[MonRpm] = {true, 1, QStringLiteral("6000"), false};
        r.open();
        // Unticking writes `Selected` false and `Mode` 0 to the state at once. The screen still
        // shows the high option and disables the box.
        r.w->checkBox(MonRpm)->click();
        QVERIFY(!r.s.Monitor.Channels[MonRpm].Selected);
        QCOMPARE(r.s.Monitor.Channels[MonRpm].Mode, 0);
        QVERIFY(r.w->highOption(MonRpm)->isChecked());
        QVERIFY(!r.w->thresholdBox(MonRpm)->isEnabled());
        // Ticking again re-enables the box with the earlier option still checked on screen.
        r.w->checkBox(MonRpm)->click();
        QVERIFY(r.w->highOption(MonRpm)->isChecked());
        QVERIFY(r.w->thresholdBox(MonRpm)->isEnabled());
        // The channel is unticked again and Esc closes the window. CLOSE neither restores the
        // channel nor turns monitoring off.
        r.w->checkBox(MonRpm)->click();
        QTest::keyClick(r.w->checkBox(MonRpm), Qt::Key_Escape);
        QTRY_VERIFY(r.w.isNull());
        QVERIFY(r.s.Monitor.MonitorOn);
        QVERIFY(!r.s.Monitor.Channels[MonRpm].Selected);
    }

    void offClearsEverything() {
        Rig r;
        r.open();  // already off
        // The channel is set after loading, so OFF must clear the state itself and not only what
        // the screen holds.
        r.s.Monitor.Channels[MonTps] = {true, 2, QStringLiteral("1"), true};
        r.w->offButton()->click();
        QTRY_VERIFY(r.w.isNull());
        QCOMPARE(r.panel.last(), QStringLiteral("MONITORING OFF"));
        QVERIFY(!r.s.Monitor.MonitorOn);
        for (const auto& ch : r.s.Monitor.Channels) {
            QVERIFY(!ch.Selected);
            QCOMPARE(ch.Mode, 0);
            QCOMPARE(ch.Threshold, QStringLiteral("0"));
            QVERIFY(!ch.Alarm);
        }
        // OFF leaves the check timer stopped and gives input back to the engine screen.
        QVERIFY(!r.session.TimerMonitor.isActive());
        QVERIFY(TakesInput(&r.engine));
    }

    void escInTheBoxCloses() {
        Rig r;
        r.s.Monitor.Channels[MonRpm] = {true, 1, QStringLiteral("6000"), false};
        r.open();
        QVERIFY(QTest::qWaitForWindowExposed(r.w.data()));
        r.w->thresholdBox(MonRpm)->setFocus();
        QTest::keyClick(r.w->thresholdBox(MonRpm), Qt::Key_Escape);
        QTRY_VERIFY(r.w.isNull());
        QVERIFY(TakesInput(&r.engine));
    }

    void linkDownCloses() {
        Rig r;
        r.s.Monitor.MonitorOn = true;
        r.open();
        // Nothing is called after the flag changes, so the window must notice the dropped link on
        // its own. QTRY waits for it.
        r.s.LinkUp = false;
        QTRY_VERIFY(r.w.isNull());
        QVERIFY(TakesInput(&r.engine));
    }

    void renders() {
        Rig r;
        r.s.Settings.TempUnit = QStringLiteral("C");
        r.s.Settings.SpeedUnit = QStringLiteral("KPH");
        r.s.Monitor.Channels[MonCoolant] = {true, 1, QStringLiteral("105"), false};
        r.s.Monitor.Channels[MonBattery] = {true, 2, QStringLiteral("11.5"), false};
        r.open();
        // The image goes to TW_RENDER_DIR when that is set, otherwise to the sandbox folder.
        const QString out = qEnvironmentVariable("TW_RENDER_DIR", r.sb.dir.path());
        QVERIFY(r.w->grab().save(out + QStringLiteral("/monitor_centre.png")));
    }
};

// `QTEST_MAIN` builds the application and runs each private slot. The moc include is needed
// because `Q_OBJECT` is declared in this .cpp file.
QTEST_MAIN(TestMonitorCentre)
#include "tst_monitor_centre.moc"
