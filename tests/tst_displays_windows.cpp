// The digital and large displays, the scope and the min/max window driven by
// value models.
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

#include "common/ui/InputHold.h"
#include "DisplayRig.h"
#include "OwnFonts.h"
#include "MainWindowRig.h"
#include "common/ui/WindowRegistry.h"
#include "common/ui/Prompter.h"
#include "displays/ui/BarDisplay.h"
#include "displays/ui/DigitalDisplay.h"
#include "displays/ui/DisplayWindows.h"
#include "displays/ui/GaugeScreen.h"
#include "displays/ui/LargeDisplay.h"
#include "displays/ui/MinMaxWindow.h"
#include "displays/ui/MonitorCentreWindow.h"
#include "displays/ui/ScopeWindow.h"
#include "params/EngineValues.h"
#include "params/OtherValues.h"

using namespace tw;

namespace {

// Indexes handed to DigitalDisplay's unitLabel, valueLabel, titleLabel and switchSide, from
// Coolant = 0 to Rpm = 14; only the position counts, so inserting an entry shifts every later tile
// the tests read.
enum DigitalTile { Coolant, Fuel, Intake, Battery, Maf, Tps, O2, AF, AFSelf, IACV, Inj, Timing, Exhaust, Speed, Rpm };

}  // namespace

// Each private slot runs as one Qt Test function, and a slot ending in _data feeds rows to the
// slot of the same name.
class TstDisplaysWindows : public QObject {
    Q_OBJECT
private slots:
    // Covers units taken from the sandbox settings, the '-' placeholder, idle-value formatting,
    // how "N/A" is handled before and after a value, the side switch, and Esc closing the display
    // and giving input back to its parent.
    void digitalTiles() {
        // The "C" and "KPH" settings are what make the unit labels read "Deg C" and "KPH" below.
        twtest::LinkedSandbox sb("C", "KPH");
        EngineValues eng;
        QWidget main;
        auto* d = new DigitalDisplay(*sb.state, eng, &main);
        QVERIFY(!TakesInput(&main));
        QCOMPARE(d->unitLabel(Coolant)->text(), QStringLiteral("Deg C"));
        QCOMPARE(d->unitLabel(Intake)->text(), QStringLiteral("Deg C"));
        QCOMPARE(d->unitLabel(Speed)->text(), QStringLiteral("KPH"));
        // The RPM tile has no unit label at all, so its getter returns nullptr rather than an
        // empty label.
        QVERIFY(d->unitLabel(Rpm) == nullptr);
        QCOMPARE(d->valueLabel(Rpm)->text(), QStringLiteral("-"));
        twtest::SetIdleEngine(eng);
        eng.setText(Eng::Fuel, "N/A");  // not streamed
        // QTRY_COMPARE keeps processing events until the label catches up, since the display is
        // not expected to change inside setText itself.
        QTRY_COMPARE(d->valueLabel(Rpm)->text(), QStringLiteral("750"));
        QCOMPARE(d->valueLabel(O2)->text(), QStringLiteral(".450"));
        QCOMPARE(d->valueLabel(Inj)->text(), QStringLiteral("2.50"));
        QCOMPARE(d->valueLabel(Battery)->text(), QStringLiteral("13.92"));
        // Fuel was set to "N/A" before it ever held a value, so its tile stays at the initial '-'.
        QCOMPARE(d->valueLabel(Fuel)->text(), QStringLiteral("-"));
        // "N/A" after a value keeps the last value shown.
        eng.setText(Eng::Coolant, "N/A");
        // The RPM change serves as a marker: once RPM reads 800, the coolant "N/A" update has been
        // handled too, so the plain comparison below is not racing it.
        eng.setText(Eng::RPMpos, "800");
        QTRY_COMPARE(d->valueLabel(Rpm)->text(), QStringLiteral("800"));
        QCOMPARE(d->valueLabel(Coolant)->text(), QStringLiteral("190"));
        // The side switch.
        QTest::mouseClick(d->titleLabel(Maf), Qt::LeftButton);
        QCOMPARE(d->titleLabel(Maf)->text(), QStringLiteral("MAF RH"));
        // Straight after a switch the value shows '-' until the new side's value arrives, so the
        // other side's number is never left on screen.
        QCOMPARE(d->valueLabel(Maf)->text(), QStringLiteral("-"));
        QTRY_COMPARE(d->valueLabel(Maf)->text(), QStringLiteral("1.40"));
        d->switchSide(Maf);
        QCOMPARE(d->titleLabel(Maf)->text(), QStringLiteral("MAF LH"));
        // Switching back gives LH its own idle value, 1.32 against RH's 1.40.
        QTRY_COMPARE(d->valueLabel(Maf)->text(), QStringLiteral("1.32"));
        eng.setText(Eng::O2RH, "N/A");
        d->switchSide(O2);
        // O2 RH was "N/A" before the switch, so there is no held value to show; the events are
        // flushed by hand because the check is not a QTRY.
        QCoreApplication::processEvents();
        QCOMPARE(d->valueLabel(O2)->text(), QStringLiteral("-"));
        // RPM has a single source, so the call must leave its title unchanged.
        d->switchSide(Rpm);  // no side to switch
        QCOMPARE(d->titleLabel(Rpm)->text(), QStringLiteral("RPM"));
        // Clearing any maximized or full-screen state lets the fixed 1024x768 size take effect
        // before the snapshot.
        d->setWindowState(Qt::WindowNoState);
        d->resize(1024, 768);
        d->show();
        twtest::Snapshot(*d, "digital");
        // QPointer turns null only once the widget is deleted, so the wait proves Esc destroys the
        // display instead of just hiding it.
        QPointer<DigitalDisplay> p = d;
        QTest::keyClick(d, Qt::Key_Escape);
        QTRY_VERIFY(p.isNull());
        QVERIFY(TakesInput(&main));
    }

    void digitalClosesOnLinkDown() {
        twtest::LinkedSandbox sb;
        EngineValues eng;
        QWidget main;
        QPointer<DigitalDisplay> d = new DigitalDisplay(*sb.state, eng, &main);
        // With LinkUp false, the RPM update that follows gives the display a change on which to
        // notice the lost link and close.
        sb.state->LinkUp = false;
        eng.setText(Eng::RPMpos, "900");
        QTRY_VERIFY(d.isNull());
        QVERIFY(TakesInput(&main));
    }

    void largeQuadrants() {
        twtest::LinkedSandbox sb("F", "MPH");
        EngineValues eng;
        QWidget main;
        main.resize(1100, 760);
        main.show();
        QWidget engineScreen;
        // The engine screen is the widget taken out of input while the display is open; main is
        // the window whose size the display copies, as checked after show().
        auto* l = new LargeDisplay(*sb.state, eng, &engineScreen, &main);
        QVERIFY(!TakesInput(&engineScreen));
        // 22 entries, the first being "-SELECT-" padded to a fixed width of 95 characters; index 0
        // is what clears a quadrant later.
        QCOMPARE(LargeDisplay::Entries().size(), 22);
        QCOMPARE(LargeDisplay::Entries().first().size(), 95);
        QCOMPARE(LargeDisplay::Entries().first().trimmed(), QStringLiteral("-SELECT-"));
        for (int q = 0; q < 4; ++q) {
            QCOMPARE(l->valueLabel(q)->text(), QStringLiteral("N/A"));
            QCOMPARE(l->unitLabel(q)->text(), QStringLiteral("UNITS"));
        }
        twtest::SetIdleEngine(eng);
        // These are indexes into Entries(), so they shift if that list changes.
        l->list(0)->setCurrentIndex(1);   // RPM POSITION
        l->list(1)->setCurrentIndex(8);   // VEHICLE SPEED
        l->list(2)->setCurrentIndex(10);  // COOLANT TEMPERATURE
        l->list(3)->setCurrentIndex(13);  // EXHAUST GAS TEMPERATURE
        QTRY_COMPARE(l->valueLabel(0)->text(), QStringLiteral("750"));
        QCOMPARE(l->unitLabel(0)->text(), QStringLiteral("RPM"));
        QCOMPARE(l->valueLabel(1)->text(), QStringLiteral("62"));
        QCOMPARE(l->unitLabel(1)->text(), QStringLiteral("MPH"));
        // The unit follows the sandbox's "F" setting.
        QCOMPARE(l->unitLabel(2)->text(), QStringLiteral("DEG F"));
        QCOMPARE(l->valueLabel(3)->text(), QStringLiteral("0.40"));
        QCOMPARE(l->unitLabel(3)->text(), QStringLiteral("VOLTS"));
        // Copied unchanged, "N/A" included.
        eng.setText(Eng::Exhaust, "N/A");
        QTRY_COMPARE(l->valueLabel(3)->text(), QStringLiteral("N/A"));
        QCOMPARE(l->unitLabel(3)->text(), QStringLiteral("VOLTS"));
        l->show();
        QCOMPARE(l->size(), main.size());
        twtest::Snapshot(*l, "large");
        // Typing into a list changes nothing.
        QTest::keyClicks(l->list(0), "T");
        QCOMPARE(l->list(0)->currentIndex(), 1);
        l->list(0)->setCurrentIndex(0);
        QTRY_COMPARE(l->valueLabel(0)->text(), QStringLiteral("N/A"));
        QCOMPARE(l->unitLabel(0)->text(), QStringLiteral("UNITS"));
        QPointer<LargeDisplay> p = l;
        // Esc pressed in one quadrant's list closes the whole display.
        QTest::keyClick(l->list(2), Qt::Key_Escape);
        QTRY_VERIFY(p.isNull());
        QVERIFY(TakesInput(&engineScreen));

        // A second display over the same screen exercises the link-lost close path.
        l = new LargeDisplay(*sb.state, eng, &engineScreen, &main);
        p = l;
        sb.state->LinkUp = false;
        eng.setText(Eng::RPMpos, "900");
        QTRY_VERIFY(p.isNull());
        QVERIFY(TakesInput(&engineScreen));
    }

    // However often and however a display is closed, its closing steps run
    // once: one closed(), the covered screen given back and kept as later
    // windows set it, the window deleted.
    void closesOnce_data() {
        // 7 windows times 2 ways of closing gives 14 rows; the window number picks the case in
        // closesOnce, so names[] must follow the switch order.
        QTest::addColumn<int>("window");
        QTest::addColumn<bool>("escape");
        const char* names[] = {"digital", "gauges", "large", "min/max", "scope", "bars", "monitoring centre"};
        for (int w = 0; w < 7; ++w) {
            QTest::addRow("%s Esc", names[w]) << w << true;
            QTest::addRow("%s link lost", names[w]) << w << false;
        }
    }
    void closesOnce() {
        QFETCH(int, window);
        QFETCH(bool, escape);
        twtest::LinkedSandbox sb;
        AppState& s = *sb.state;
        ScopeSampler sampler;
        RecordingPrompter prompter;
        QWidget screen;
        DisplayBase* w = nullptr;
        switch (window) {
            case 0: w = new DigitalDisplay(s, s.Engine, &screen); break;
            case 1: w = new GaugeScreen(s, s.Engine, &screen); break;
            case 2: w = new LargeDisplay(s, s.Engine, &screen); break;
            case 3: w = new MinMaxWindow(s, MinMaxKind::Engine, s.Engine, &screen); break;
            case 4: w = new ScopeWindow(s, s.Engine, sampler, &screen); break;
            case 5: w = new BarDisplay(s, &screen); break;
            case 6: w = new MonitorCentreWindow(s, nullptr, prompter, &screen); break;
        }
        QPointer<DisplayBase> p = w;
        // The spy counts over the whole test, so the final check proves the repeated closes emit
        // nothing more.
        QSignalSpy closed(w, &DisplayBase::closed);
        QVERIFY(!TakesInput(&screen));
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        if (escape) QTest::keyClick(w, Qt::Key_Escape);
        else w->closeForLinkLost();
        // These checks are not QTRY, so closed() and the return of input must already have
        // happened by the time Esc or closeForLinkLost returns.
        QCOMPARE(closed.count(), 1);
        QVERIFY(TakesInput(&screen));
        // If the repeat closes gave the screen back again, this disable would be undone and the
        // last check would fail.
        screen.setEnabled(false);  // as the next window opened over it does
        // w must still exist here; deletion happens only once the event loop runs, which the QTRY
        // wait below allows.
        w->close();
        w->closeForLinkLost();
        QTRY_VERIFY(p.isNull());
        QCOMPARE(closed.count(), 1);
        QVERIFY(!TakesInput(&screen));
    }

    // No font a display gives a widget takes its weight from the widget it
    // lies on (a regular value on a bold panel would be drawn bold).
    void fontsStateTheirWeight_data() {
        QTest::addColumn<int>("window");
        const char* names[] = {"digital", "gauges", "large", "min/max", "scope", "bars", "monitoring centre"};
        for (int w = 0; w < 7; ++w) QTest::addRow("%s", names[w]) << w;
    }
    void fontsStateTheirWeight() {
        QFETCH(int, window);
        twtest::LinkedSandbox sb;
        AppState& s = *sb.state;
        ScopeSampler sampler;
        RecordingPrompter prompter;
        QWidget screen;
        // w is declared after screen, so it is destroyed first, before the widget it was given.
        std::unique_ptr<DisplayBase> w;
        switch (window) {
            case 0: w.reset(new DigitalDisplay(s, s.Engine, &screen)); break;
            case 1: w.reset(new GaugeScreen(s, s.Engine, &screen)); break;
            case 2: w.reset(new LargeDisplay(s, s.Engine, &screen)); break;
            case 3: w.reset(new MinMaxWindow(s, MinMaxKind::Engine, s.Engine, &screen)); break;
            case 4: w.reset(new ScopeWindow(s, s.Engine, sampler, &screen)); break;
            case 5: w.reset(new BarDisplay(s, &screen)); break;
            case 6: w.reset(new MonitorCentreWindow(s, nullptr, prompter, &screen)); break;
        }
        // An empty list means no widget in the display takes its font weight from its parent.
        QCOMPARE(twtest::WeightsTakenFromParent(w.get()), QStringList());
    }

    void minMaxEngine() {
        twtest::LinkedSandbox sb("F");
        EngineValues eng;
        QWidget main;
        main.resize(1000, 700);
        main.show();
        QWidget engineScreen;
        auto* m = new MinMaxWindow(*sb.state, MinMaxKind::Engine, eng, &engineScreen, &main);
        QVERIFY(!TakesInput(&engineScreen));
        // The engine list has 21 entries, and the default choice shows the RPM caption.
        QCOMPARE(m->list()->count(), 21);
        QCOMPARE(m->unitsCaption(), QStringLiteral("RPM"));
        m->choose(15);  // IGNITION TIMING
        QCOMPARE(m->unitsCaption(), QStringLiteral("DEGREE"));
        // Min and max skip "N/A": 10 gives 10/10, 12 gives max 12, "N/A" changes nothing, 8 gives
        // min 8, and the last 12 leaves both as they are.
        for (const char* v : {"10", "12", "N/A", "8", "12"}) {
            eng.setText(Eng::Timing, QString::fromLatin1(v));
            QTRY_COMPARE(m->nowLabel()->text(), QString::fromLatin1(v));
        }
        QCOMPARE(m->minLabel()->text(), QStringLiteral("8"));
        QCOMPARE(m->maxLabel()->text(), QStringLiteral("12"));
        // Choosing resets, and the field's value shows at once.
        m->choose(9);
        QCOMPARE(m->unitsCaption(), QStringLiteral("DEG {F}"));
        eng.setText(Eng::Coolant, "190");
        QTRY_COMPARE(m->nowLabel()->text(), QStringLiteral("190"));
        QCOMPARE(m->minLabel()->text(), QStringLiteral("190"));
        // Going back to timing does not bring back 8..12: min and max both restart from the
        // current 12.
        m->choose(15);
        QTRY_COMPARE(m->nowLabel()->text(), QStringLiteral("12"));
        QCOMPARE(m->maxLabel()->text(), QStringLiteral("12"));
        QCOMPARE(m->minLabel()->text(), QStringLiteral("12"));
        m->show();
        // The window is centred on main; for example, a 400x300 window would sit at (300, 200).
        QCOMPARE(m->pos(), QPoint((1000 - m->width()) / 2, (700 - m->height()) / 2));
        twtest::Snapshot(*m, "minmax");
        // Hiding the screen checks that the link-lost close both re-enables it and shows it again.
        engineScreen.hide();
        QPointer<MinMaxWindow> p = m;
        sb.state->LinkUp = false;
        eng.setText(Eng::Timing, "3");
        QTRY_VERIFY(p.isNull());
        QVERIFY(TakesInput(&engineScreen));
        QVERIFY(!engineScreen.isHidden());
    }

    void minMaxTrans() {
        twtest::LinkedSandbox sb;
        TransValues at;
        QWidget transScreen;
        transScreen.hide();
        auto* m = new MinMaxWindow(*sb.state, MinMaxKind::Trans, at, &transScreen);
        // Unlike the engine screen, the A/T screen keeps taking input while the window is open.
        QVERIFY(TakesInput(&transScreen));  // the A/T screen is not disabled
        QCOMPARE(m->list()->count(), 10);
        m->list()->setCurrentRow(7);  // second "TPS": the throttle percentage
        QCOMPARE(m->unitsCaption(), QStringLiteral("%"));
        at.setText(Trans::Tps, "25");
        // Setting TPS volts as well shows that row 7 reads the percentage field (25), not the
        // volts.
        at.setText(Trans::TpsVolts, "0.50");
        QTRY_COMPARE(m->nowLabel()->text(), QStringLiteral("25"));
        QPointer<MinMaxWindow> p = m;
        QTest::keyClick(m->list(), Qt::Key_Escape);
        QTRY_VERIFY(p.isNull());
        QVERIFY(!transScreen.isHidden());
    }

    void scopeWindow() {
        twtest::LinkedSandbox sb;
        EngineValues eng;
        twtest::SetIdleEngine(eng);
        ScopeSampler sampler;
        QWidget main;
        main.resize(1000, 740);
        main.show();
        QWidget engineScreen;
        auto* s = new ScopeWindow(*sb.state, eng, sampler, &engineScreen, &main);
        QVERIFY(!TakesInput(&engineScreen));
        // With the timer stopped, tick() is the only thing that samples, so the 160-step loop
        // gives the same result on every run.
        s->timer().stop();  // ticks by hand
        for (int k = 0; k < 7; ++k) {
            QCOMPARE(s->nameLabel(k)->text(), QStringLiteral("N/A"));
            QCOMPARE(s->valueLabel(k)->text(), QStringLiteral("-"));
            QVERIFY(!sampler.channelOn(k));
        }
        // Channel 3 gets entry 8, which shows up below as BATTERY.
        const int entries[7] = {1, 2, 4, 8, 9, 15, 17};
        for (int k = 0; k < 7; ++k) s->choose(k, entries[k]);
        QCOMPARE(s->nameLabel(0)->text(), QStringLiteral("RPM"));
        // Typed characters are discarded in the lists (MAF LH stays chosen);
        // the arrow keys choose.
        QTest::keyClicks(s->list(1), "T");
        QCOMPARE(s->list(1)->currentIndex(), 2);
        QTest::keyClick(s->list(1), Qt::Key_Down);
        QCOMPARE(s->list(1)->currentIndex(), 3);
        // RPM cycles 700..1460 every 20 ticks, TPS 0.50..3.30 every 15, and O2 LH alternates every
        // two ticks.
        for (int i = 0; i < 160; ++i) {
            eng.setText(Eng::RPMpos, QString::number(700 + 40 * (i % 20)));
            eng.setText(Eng::TPS, QString::number(0.5 + 0.2 * (i % 15), 'f', 2));
            eng.setText(Eng::O2LH, i % 4 < 2 ? "0.100" : "0.800");
            s->tick();
        }
        QCOMPARE(s->valueLabel(3)->text(), QStringLiteral("13.92"));
        QVERIFY(sampler.channelOn(3));
        // "N/A" switches the channel off and shows in the value, while the name stays; a later
        // valid value does not switch it back on.
        eng.setText(Eng::VBatt, "N/A");
        s->tick();
        QVERIFY(!sampler.channelOn(3));
        QCOMPARE(s->valueLabel(3)->text(), QStringLiteral("N/A"));
        QCOMPARE(s->nameLabel(3)->text(), QStringLiteral("BATTERY"));
        eng.setText(Eng::VBatt, "13.80");
        s->tick();
        QVERIFY(!sampler.channelOn(3));
        // activated() is the user-pick signal that setCurrentIndex does not emit, so emitting it
        // by hand stands for choosing the same entry again, which switches the channel back on.
        emit s->list(3)->activated(8);  // chosen again
        QVERIFY(sampler.channelOn(3));
        // With the scroll bar at its maximum, both the label and the timer interval read 120 ms.
        s->scrollBar()->setValue(s->scrollBar()->maximum());
        QCOMPARE(s->intervalLabel()->text(), QStringLiteral("120"));
        QCOMPARE(s->timer().interval(), 120);
        s->show();
        twtest::Snapshot(*s, "scope");
        QPointer<ScopeWindow> p = s;
        s->closeForLinkLost();
        QTRY_VERIFY(p.isNull());
        QVERIFY(TakesInput(&engineScreen));

        // A new window starts with every channel off; the samples stay.
        s = new ScopeWindow(*sb.state, eng, sampler, &engineScreen, &main);
        QVERIFY(!sampler.channelOn(0));
        // The new window starts its scroll bar at 50 instead of keeping the earlier window's
        // maximum.
        QCOMPARE(s->scrollBar()->value(), 50);
        // The samples live in the shared sampler, so the old trace is still there.
        QVERIFY(sampler.trace(0)[150] != 0);
        // The timer samples by itself.
        s->choose(0, 1);
        const qint32 before = sampler.trace(0)[100];
        eng.setText(Eng::RPMpos, "3000");
        // 3000 RPM becomes 51 in the newest slot, 150.
        QTRY_COMPARE(sampler.trace(0)[150], 51);
        // The trace shifts by one sample per tick, so slot 100 either changes or the sample before
        // the newest is already 51 too.
        QVERIFY(sampler.trace(0)[100] != before || sampler.trace(0)[149] == 51);
        QTest::keyClick(s->list(0), Qt::Key_Escape);
        p = s;
        QTRY_VERIFY(p.isNull());
    }

    // The scope as the program opens it: its traces belong to the run, not
    // to a window. Closed and opened again, every channel starts off; a
    // channel switched on again shows the trace sampled before.
    void scopeTracesOutliveTheWindow() {
        twtest::MainWindowRig rig;
        AppState& s = rig.state();
        s.LinkUp = true;
        twtest::SetIdleEngine(s.Engine);  // RPM 750: 750 x 0.017 = 12.75 -> 13
        WindowRegistry& windows = rig.win->windows();
        // Registration lets windows.open build a scope for WindowKind::Scope.
        RegisterDisplayWindows(windows);
        QPointer<ScopeWindow> w = qobject_cast<ScopeWindow*>(windows.open(WindowKind::Scope));
        QVERIFY(w);
        w->timer().stop();  // ticks by hand
        w->choose(0, 1);    // RPM
        // Twenty ticks fill slots 131..150 with 13 and leave slot 130 at 0, as checked below.
        for (int i = 0; i < 20; ++i) w->tick();
        // The trace is copied into a std::array here, so later ticks cannot change what is
        // compared against.
        const std::array<qint32, kScopeSamples> before = w->sampler().trace(0);
        QCOMPARE(before[150], 13);
        QCOMPARE(before[131], 13);
        QCOMPARE(before[130], 0);
        w->close();
        QTRY_VERIFY(w.isNull());

        w = qobject_cast<ScopeWindow*>(windows.open(WindowKind::Scope));
        QVERIFY(w);
        w->timer().stop();
        QVERIFY(!w->sampler().channelOn(0));
        QCOMPARE(w->nameLabel(0)->text(), QStringLiteral("N/A"));
        w->choose(0, 1);
        QVERIFY(w->sampler().channelOn(0));
        // Switching the channel on again keeps the trace sampled by the earlier window instead of
        // clearing it.
        QVERIFY(w->sampler().trace(0) == before);
        s.Engine.setText(Eng::RPMpos, "3000");  // 51
        w->tick();
        QCOMPARE(w->sampler().trace(0)[150], 51);
        QCOMPARE(w->sampler().trace(0)[130], 13);  // the earlier trace moved on by one
        w->close();
        QTRY_VERIFY(w.isNull());
    }
};

// QTEST_MAIN supplies main() and runs every slot; the moc include is needed because the Q_OBJECT
// class lives in this .cpp.
QTEST_MAIN(TstDisplaysWindows)
#include "tst_displays_windows.moc"
