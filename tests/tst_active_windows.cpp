// The engine and A/C active-test windows: every button's command at the
// port (through a recording wire), AUTO SCROLL, solenoid cycling and STOP,
// the cylinder cut in both numbering methods, MINIMIZE / MAXIMIZE, Enter for
// the focused wheel's START, Esc ignored, the closing message and the main
// window's enabled state; then every test over the simulated ECU with the
// stream resuming after each, and the closing message on the line.
#include <QtTest>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

#include "common/ui/InputHold.h"
#include "common/ui/KeyConventions.h"
#include "ActiveTestWire.h"
#include "ConsultSim.h"
#include "SimWait.h"
#include "TestSupport.h"
#include "diag/ui/ActiveTestACWindow.h"
#include "diag/ui/ActiveTestWindow.h"
#include "diag/ui/Wheel.h"
#include "link/SerialLink.h"
#include "link/StreamRequests.h"

using namespace tw;
using twtest::RecordingWire;

namespace {

// A window over a recording wire; the wire stays readable after the window
// is gone.
template <class W>
struct Rig {
    // Stands in for the main window. Declared before `window`, it is destroyed after it, so the
    // window, its child, is deleted once by the unique_ptr and then removed from main's children.
    QWidget main;
    // Points at the wire the window owns; it is set before the move.
    RecordingWire* wire = nullptr;
    std::unique_ptr<W> window;
    Rig() {
        auto w = std::make_unique<RecordingWire>();
        // Zero delay so that traces read P:0.
        w->delay = 0;
        wire = w.get();
        window = std::make_unique<W>(std::move(w), &main);
        main.show();
        window->show();
    }
    // The bytes written since the last clear, as hex.
    QString bytes() const { return wire->bytes(); }
};

// Hex of one command without its stream request, for example Msg("8063") is "300A8063".
QString Msg(const char* idValue) { return QStringLiteral("300A") + QString::fromLatin1(idValue); }

void SaveRender(QWidget& w, const char* name) {
    const QString dir = qEnvironmentVariable("TW_RENDER_DIR");
    // Saves a picture only when TW_RENDER_DIR is set and not empty; otherwise this does nothing.
    if (!dir.isEmpty()) w.grab().save(dir + QLatin1Char('/') + QLatin1String(name));
}

// Every child widget of `w` lies inside its parent and no two visible
// buttons overlap.
bool NoOverlaps(QWidget& w, QString* what) {
    // Only push buttons are checked. Each pair is tested once (j > i), and hidden buttons are
    // skipped.
    const auto buttons = w.findChildren<QPushButton*>();
    for (int i = 0; i < buttons.size(); ++i) {
        if (!buttons[i]->isVisibleTo(&w)) continue;
        // Rectangles are mapped into w's coordinates so that buttons in different parents can be
        // compared.
        const QRect a(buttons[i]->mapTo(&w, QPoint()), buttons[i]->size());
        for (int j = i + 1; j < buttons.size(); ++j) {
            if (!buttons[j]->isVisibleTo(&w)) continue;
            const QRect b(buttons[j]->mapTo(&w, QPoint()), buttons[j]->size());
            // On the first overlap, `what` gets both object names and the check stops.
            if (a.intersects(b)) {
                *what = buttons[i]->objectName() + QLatin1Char('/') + buttons[j]->objectName();
                return false;
            }
        }
        // Every visible button, the last one included, must lie wholly inside the window.
        if (!w.rect().contains(a)) {
            *what = buttons[i]->objectName() + QStringLiteral(" outside");
            return false;
        }
    }
    return true;
}

}  // namespace

class TestActiveWindows : public QObject {
    Q_OBJECT
private slots:
    void engineLoadAndRender();
    void engineSwitches_data();
    void engineSwitches();
    void engineCylinders_data();
    void engineCylinders();
    void engineStart_data();
    void engineStart();
    void autoScroll();
    void cycleSolenoids();
    void closeWhileCycling();
    void closeUndoesCut_data();
    void closeUndoesCut();
    void deletedWithoutClose();
    void minimizeMaximize_data();
    void minimizeMaximize();
    void enterPressesFocusedWheelsStart();
    void escDoesNotClose();
    void acLoadAndRender();
    void acButtons_data();
    void acButtons();
    void acWheels();
    void acClose();
    void engineOverSimulator();
    void acOverSimulator();
    void shrunkWindowTakesNoKey_data();
    void shrunkWindowTakesNoKey();
};

// At load the window disables the main window, sends nothing, and has its size, labels, wheel
// ranges and button states set. Closing it gives input back to the main window.
void TestActiveWindows::engineLoadAndRender() {
    Rig<ActiveTestWindow> r;
    ActiveTestWindow& w = *r.window;
    QVERIFY(!TakesInput(&r.main));
    QCOMPARE(w.windowTitle(), QStringLiteral("ACTIVE TEST (ENGINE)"));
    // The fixed size 732 x 476.
    QCOMPARE(w.size(), QSize(732, 476));
    QVERIFY(!w.maximizeButton()->isEnabled());
    QVERIFY(!w.stopButton()->isEnabled());
    QVERIFY(!w.cycleBox()->isChecked() && !w.autoScrollBox()->isChecked() && !w.secondMethodBox()->isChecked());
    QCOMPARE(w.valueLabel(EngineAdjust::Timing)->text(), QStringLiteral("0"));
    QCOMPARE(w.valueLabel(EngineAdjust::Coolant)->text(), QStringLiteral("100"));
    QCOMPARE(w.wheel(EngineAdjust::FuelInjection)->Min(), 90);
    QCOMPARE(w.wheel(EngineAdjust::FuelInjection)->Max(), 110);
    QVERIFY(!w.wheel(EngineAdjust::Coolant)->SpinOver());
    QVERIFY(r.wire->events.isEmpty());  // nothing sent at load
    QString what;
    QVERIFY2(NoOverlaps(w, &what), qPrintable(what));
    SaveRender(w, "active_engine.png");
    w.close();
    QVERIFY(TakesInput(&r.main));
}

void TestActiveWindows::engineSwitches_data() {
    QTest::addColumn<int>("cycleNo");
    QTest::addColumn<bool>("on");
    QTest::addColumn<QString>("trace");
    // The form A trace with the id and value left to fill in.
    const QString a = QStringLiteral("W:30 P:0 W:0A P:0 W:%1 P:0 W:%2 R");
    // Fan high ON is form B, with its extra pause, so its trace is spelled out whole.
    QTest::newRow("fan high on, form B") << 1 << true << "W:30 P:0 W:0A P:0 W:94 P:0 W:01 P:0 R";
    QTest::newRow("fan high off") << 1 << false << a.arg("94", "00");
    QTest::newRow("fan low on") << 2 << true << a.arg("93", "01");
    QTest::newRow("p/reg off") << 3 << false << a.arg("8A", "00");
    QTest::newRow("iacv/ficd on") << 4 << true << a.arg("87", "01");
    QTest::newRow("fuel pump off") << 5 << false << a.arg("89", "00");
    QTest::newRow("base idle on") << 6 << true << a.arg("8C", "01");
    QTest::newRow("valve timing on") << 7 << true << a.arg("8F", "01");
    QTest::newRow("map switch off") << 8 << false << a.arg("90", "00");
    QTest::newRow("scv on") << 9 << true << a.arg("92", "01");
    QTest::newRow("egr off") << 10 << false << a.arg("8D", "00");
}

void TestActiveWindows::engineSwitches() {
    QFETCH(int, cycleNo);
    QFETCH(bool, on);
    QFETCH(QString, trace);
    Rig<ActiveTestWindow> r;
    // Each switch has an ON and an OFF button, picked by its number and state.
    QPushButton* b = r.window->switchButton(cycleNo, on);
    QCOMPARE(b->text(), on ? QStringLiteral("ON") : QStringLiteral("OFF"));
    b->click();
    QCOMPARE(r.wire->trace(), trace);
    // With CYCLE SOLENOIDS unchecked, a switch press sends once and does not start cycling.
    QVERIFY(!r.window->tests().cycling());
}

void TestActiveWindows::engineCylinders_data() {
    QTest::addColumn<int>("cylinder");
    QTest::addColumn<bool>("second");
    QTest::addColumn<QString>("value");
    // 0 is ALL CYLINDER. Without the second method each cylinder is a mask bit (3 gives 04, 8
    // gives 80); with it, the cylinder number itself.
    QTest::newRow("all on") << 0 << false << "00";
    QTest::newRow("all on, 2nd") << 0 << true << "00";
    QTest::newRow("1") << 1 << false << "01";
    QTest::newRow("1, 2nd") << 1 << true << "01";
    QTest::newRow("2, 2nd") << 2 << true << "02";
    QTest::newRow("3") << 3 << false << "04";
    QTest::newRow("3, 2nd") << 3 << true << "03";
    QTest::newRow("4") << 4 << false << "08";
    QTest::newRow("5") << 5 << false << "10";
    QTest::newRow("6") << 6 << false << "20";
    QTest::newRow("6, 2nd") << 6 << true << "06";
    QTest::newRow("7") << 7 << false << "40";
    QTest::newRow("8") << 8 << false << "80";
    QTest::newRow("8, 2nd") << 8 << true << "08";
}

void TestActiveWindows::engineCylinders() {
    QFETCH(int, cylinder);
    QFETCH(bool, second);
    QFETCH(QString, value);
    Rig<ActiveTestWindow> r;
    r.window->secondMethodBox()->setChecked(second);
    // The cycle box is checked to show that a cylinder press still does not cycle.
    r.window->cycleBox()->setChecked(true);  // never starts cycling
    r.window->cylinderButton(cylinder)->click();
    QCOMPARE(r.bytes(), QStringLiteral("300A88") + value);
    // The stream request follows the command.
    QVERIFY(r.wire->trace().endsWith(QLatin1String(" R")));
    QVERIFY(!r.window->tests().cycling());
}

void TestActiveWindows::engineStart_data() {
    QTest::addColumn<int>("test");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("trace");
    QTest::newRow("coolant 100") << int(EngineAdjust::Coolant) << 100 << "100" << "W:30 P:0 W:0A P:0 W:80 P:0 W:64 R";
    QTest::newRow("fuel 110") << int(EngineAdjust::FuelInjection) << 110 << "110" << "W:30 P:0 W:0A P:0 W:81 P:0 W:6E R";
    QTest::newRow("timing -15") << int(EngineAdjust::Timing) << -15 << "-15" << "W:30 P:0 W:0A P:0 W:82 P:0 W:F1 R";
    QTest::newRow("timing 15") << int(EngineAdjust::Timing) << 15 << "15" << "W:30 P:0 W:0A P:0 W:82 P:0 W:0F R";
    // IACV-AAC goes out in form E, as one write after the 30.
    QTest::newRow("iacv-aac 150, form E") << int(EngineAdjust::IdleAirAac) << 150 << "150" << "W:30 W:0A8496 R";
    QTest::newRow("iacv 0") << int(EngineAdjust::IdleAir) << 0 << "0" << "W:30 P:0 W:0A P:0 W:85 P:0 W:00 R";
}

void TestActiveWindows::engineStart() {
    QFETCH(int, test);
    QFETCH(int, value);
    QFETCH(QString, label);
    QFETCH(QString, trace);
    Rig<ActiveTestWindow> r;
    const auto t = EngineAdjust(test);
    // setValue gives true when the wheel takes the value; the label then shows it.
    QVERIFY(r.window->wheel(t)->setValue(value));
    QCOMPARE(r.window->valueLabel(t)->text(), label);
    r.window->startButton(t)->click();
    QCOMPARE(r.wire->trace(), trace);
    // With AUTO SCROLL off, START sends the wheel's value and leaves the wheel where it was.
    QCOMPARE(r.window->wheel(t)->Value(), value);  // AUTO SCROLL off: the wheel stays
}

void TestActiveWindows::autoScroll() {
    Rig<ActiveTestWindow> r;
    ActiveTestWindow& w = *r.window;
    w.autoScrollBox()->setChecked(true);
    // never spun: the first START steps down and sends 99
    w.startButton(EngineAdjust::Coolant)->click();
    // Coolant starts at 100; the first START steps to 99 (0x63) and sends that.
    QCOMPARE(r.bytes(), Msg("8063"));
    QCOMPARE(w.valueLabel(EngineAdjust::Coolant)->text(), QStringLiteral("99"));
    QCOMPARE(w.scrollDirection(), QStringLiteral("DOWN"));
    // direction up at the end: nothing sent, direction turns; then Max - 1
    Wheel* fuel = w.wheel(EngineAdjust::FuelInjection);
    // Setting the wheel by hand also sets the direction, here UP toward 110, the top of the fuel
    // range.
    QVERIFY(fuel->setValue(110));
    QCOMPARE(w.scrollDirection(), QStringLiteral("UP"));
    r.wire->clear();
    // At the top while going UP, the press only turns the direction.
    w.startButton(EngineAdjust::FuelInjection)->click();
    QVERIFY(r.wire->events.isEmpty());
    QCOMPARE(w.scrollDirection(), QStringLiteral("DOWN"));
    // The next press steps down to 109 (0x6D) and sends it.
    w.startButton(EngineAdjust::FuelInjection)->click();
    QCOMPARE(r.bytes(), Msg("816D"));  // 109
    // at Min going down: turns up without sending
    Wheel* timing = w.wheel(EngineAdjust::Timing);
    // -15 is the bottom of the timing range; the direction is still DOWN from the fuel presses.
    QVERIFY(timing->setValue(-15));
    r.wire->clear();
    w.startButton(EngineAdjust::Timing)->click();
    QVERIFY(r.wire->events.isEmpty());
    QCOMPARE(w.scrollDirection(), QStringLiteral("UP"));
    w.startButton(EngineAdjust::Timing)->click();
    // -14 is 0xF2 as one two's complement byte.
    QCOMPARE(r.bytes(), Msg("82F2"));  // -14
    QCOMPARE(w.valueLabel(EngineAdjust::Timing)->text(), QStringLiteral("-14"));
}

void TestActiveWindows::cycleSolenoids() {
    Rig<ActiveTestWindow> r;
    ActiveTestWindow& w = *r.window;
    // A 30 ms tick keeps the test short.
    w.tests().setCycleIntervalMs(30);
    w.cycleBox()->setChecked(true);
    w.switchButton(5, false)->click();  // FUEL PUMP RELAY OFF
    QCOMPARE(r.bytes(), Msg("8900"));
    // Cycling starts with the first press while the box is checked; that press sends the OFF
    // command at once.
    QVERIFY(w.tests().cycling());
    QVERIFY(w.stopButton()->isEnabled());
    // every test button and CYCLE SOLENOIDS are off; the rest stays usable
    QVERIFY(!w.switchButton(1, true)->isEnabled());
    QVERIFY(!w.startButton(EngineAdjust::Coolant)->isEnabled());
    QVERIFY(!w.cylinderButton(0)->isEnabled());
    QVERIFY(!w.cycleBox()->isEnabled());
    QVERIFY(w.exitButton()->isEnabled() && w.autoScrollBox()->isEnabled() && w.secondMethodBox()->isEnabled());
    QVERIFY(w.wheel(EngineAdjust::Coolant)->isEnabled());
    // ON and OFF alternate, one per tick
    QTRY_VERIFY(r.bytes().size() >= 4 * 8);
    QVERIFY(r.bytes().startsWith(Msg("8900") + Msg("8901") + Msg("8900") + Msg("8901")));
    // STOP sends nothing; the last command is followed by its stream request
    w.stopButton()->click();
    const QString after = r.wire->trace();
    QVERIFY(after.endsWith(QLatin1String(" R")));
    // 120 ms is four ticks at 30 ms; the unchanged trace shows the ticks ended.
    QTest::qWait(120);
    QCOMPARE(r.wire->trace(), after);
    QVERIFY(!w.stopButton()->isEnabled());
    QVERIFY(w.switchButton(1, true)->isEnabled() && w.cycleBox()->isEnabled());
    // STOP leaves the box checked.
    QVERIFY(w.cycleBox()->isChecked());
    // the box still checked: the next press cycles again
    r.wire->clear();
    w.switchButton(1, true)->click();
    QVERIFY(w.tests().cycling());
    // Cycling starts from the pressed state, ON, then alternates.
    QTRY_VERIFY(r.bytes().startsWith(Msg("9401") + Msg("9400")));
    w.stopButton()->click();
}

void TestActiveWindows::closeWhileCycling() {
    Rig<ActiveTestWindow> r;
    r.window->tests().setCycleIntervalMs(40);
    r.window->cycleBox()->setChecked(true);
    r.window->switchButton(2, true)->click();
    // Clears the first tick so the trace holds only what closing sends.
    r.wire->clear();
    r.window->close();
    // Closing while cycling ends the cycle and sends only 30 and the stream request.
    QCOMPARE(r.wire->trace(), QStringLiteral("W:30 R"));  // the closing message only
    QTest::qWait(150);
    // 150 ms is more than three 40 ms ticks, and still nothing more was sent.
    QCOMPARE(r.wire->trace(), QStringLiteral("W:30 R"));  // no tick after the close
    QVERIFY(TakesInput(&r.main));
}

// Whatever closes the window, a cylinder left cut is switched on again
// (88 00, form A) just before the closing message; otherwise the closing
// message goes out alone. When the stream ends with the window (the
// connection ending) the stop byte is the last byte: no stream request.
void TestActiveWindows::closeUndoesCut_data() {
    QTest::addColumn<QList<int>>("cylinders");  // pressed in order (0 = ALL CYLINDER)
    QTest::addColumn<bool>("second");
    QTest::addColumn<bool>("deleted");  // deleted without a close
    QTest::addColumn<bool>("ending");   // the stream ends with the window
    QTest::addColumn<QString>("trace");
    // The undo message is 88 00 in form A at 20 ms pauses, then 30 written with no pause before
    // it, then the stream request.
    const QString undo = QStringLiteral("W:30 P:20 W:0A P:20 W:88 P:20 W:00 W:30 R");
    const QString plain = QStringLiteral("W:30 R");
    // When the stream ends with the window, the same bytes go out with no R after them.
    const QString undoStop = QStringLiteral("W:30 P:20 W:0A P:20 W:88 P:20 W:00 W:30");
    const QString stop = QStringLiteral("W:30");
    QTest::newRow("no cut") << QList<int>{} << false << false << false << plain;
    QTest::newRow("ALL CYLINDER only") << QList<int>{0} << false << false << false << plain;
    QTest::newRow("cylinder 3 cut") << QList<int>{3} << false << false << false << undo;
    QTest::newRow("cylinder 6 cut, 2nd method") << QList<int>{6} << true << false << false << undo;
    QTest::newRow("cut, then ALL CYLINDER") << QList<int>{2, 0} << false << false << false << plain;
    QTest::newRow("ALL CYLINDER, then a cut") << QList<int>{0, 8} << false << false << false << undo;
    QTest::newRow("cut, deleted without a close") << QList<int>{1} << false << true << false << undo;
    QTest::newRow("stream ending, no cut") << QList<int>{} << false << false << true << stop;
    QTest::newRow("stream ending, cylinder 3 cut") << QList<int>{3} << false << false << true << undoStop;
    QTest::newRow("stream ending, cut, then ALL CYLINDER") << QList<int>{2, 0} << false << false << true << stop;
    QTest::newRow("stream ending, cut, deleted without a close") << QList<int>{5} << true << true << true << undoStop;
}

void TestActiveWindows::closeUndoesCut() {
    QFETCH(QList<int>, cylinders);
    QFETCH(bool, second);
    QFETCH(bool, deleted);
    QFETCH(bool, ending);
    QFETCH(QString, trace);
    QWidget main;
    // The recorder lives on the stack, outside the window, so its trace can still be read after
    // the window is deleted.
    RecordingWire recorder;  // 20 ms pauses, as the default byte delay
    // The window's wire forwards each event to `recorder`, and the window owns only the forwarder.
    auto* w = new ActiveTestWindow(std::make_unique<twtest::ForwardingWire>(recorder), &main);
    w->secondMethodBox()->setChecked(second);
    // Presses run in the row's order, so the last press decides whether a cut is left.
    for (int c : cylinders) w->cylinderButton(c)->click();
    recorder.clear();
    // Set after the presses, so only what the window sends at its end is recorded without a stream
    // request.
    recorder.ending = ending;
    if (deleted) {
        delete w;
    } else {
        // EXIT closes the window, and the trace is checked before the later close.
        w->exitButton()->click();
        QCOMPARE(recorder.trace(), trace);
        // A second close of an already closed window adds nothing to the trace.
        w->close();  // closed already: nothing more
        delete w;
    }
    // Both paths, a plain delete and EXIT then close then delete, must leave the same trace.
    QCOMPARE(recorder.trace(), trace);
    // Either way the main window takes input again.
    QVERIFY(TakesInput(&main));
}

// A window deleted without a close (its owner went away) still ends
// cycling and sends the closing message once.
void TestActiveWindows::deletedWithoutClose() {
    QWidget main;
    RecordingWire recorder;
    recorder.delay = 0;
    // Owned by `main` as its parent, so deleting it by hand stands for the owner going away.
    auto* w = new ActiveTestWindow(std::make_unique<twtest::ForwardingWire>(recorder), &main);
    w->tests().setCycleIntervalMs(30);
    w->cycleBox()->setChecked(true);
    w->switchButton(9, true)->click();
    recorder.clear();
    // Deleting the window while cycling ends the cycle and sends the closing message once.
    delete w;
    QCOMPARE(recorder.trace(), QStringLiteral("W:30 R"));
    QVERIFY(TakesInput(&main));
    // 100 ms is over three ticks, and still no tick was sent after the delete.
    QTest::qWait(100);
    QCOMPARE(recorder.trace(), QStringLiteral("W:30 R"));
    // The A/C window shares the recorder; close then delete adds a single closing message.
    auto* a = new ActiveTestACWindow(std::make_unique<twtest::ForwardingWire>(recorder), &main);
    a->close();
    delete a;  // closed already: nothing more
    QCOMPARE(recorder.trace(), QStringLiteral("W:30 R W:30 R"));
}

namespace {
// MINIMIZE leaves the top row (MINIMIZE, the banner, MAXIMIZE) whole in view
// and nothing of the tab strip or the rows below it; MAXIMIZE gives the
// height back. Only the height changes.
template <class W>
void CheckMinimizeMaximize() {
    // Shared by both window kinds; `template` is needed before findChild because W is a dependent
    // type.
    Rig<W> r;
    W& w = *r.window;
    // Height, width and position are saved before MINIMIZE to check that only the height changes
    // and comes back.
    const int h = w.height();
    const int width = w.width();
    const QPoint pos = w.pos();
    w.minimizeButton()->click();
    QCOMPARE(w.width(), width);
    QCOMPARE(w.pos(), pos);
    QVERIFY(!w.minimizeButton()->isEnabled());
    QVERIFY(w.maximizeButton()->isEnabled());
    // The bottom and top edges of a child, in window coordinates.
    const auto bottomIn = [&w](const QWidget* c) { return c->mapTo(&w, QPoint(0, c->height())).y(); };
    const auto topIn = [&w](const QWidget* c) { return c->mapTo(&w, QPoint(0, 0)).y(); };
    auto* logo = w.template findChild<QLabel*>(QStringLiteral("lblLogo"));
    auto* tabs = w.template findChild<QTabWidget*>(QStringLiteral("SSTab1"));
    QVERIFY(logo && tabs);
    // The two buttons and the logo banner must lie wholly within the shrunk height.
    for (const QWidget* c : {static_cast<const QWidget*>(w.minimizeButton()),
                             static_cast<const QWidget*>(w.maximizeButton()), static_cast<const QWidget*>(logo)}) {
        QVERIFY2(topIn(c) >= 0 && bottomIn(c) <= w.height(),
                 qPrintable(QStringLiteral("%1 at %2..%3 in %4").arg(c->objectName()).arg(topIn(c)).arg(bottomIn(c)).arg(w.height())));
    }
    // The tab strip begins at or below the window's bottom edge, so none of it shows.
    QVERIFY2(topIn(tabs) >= w.height(),
             qPrintable(QStringLiteral("tab strip from %1 in %2").arg(topIn(tabs)).arg(w.height())));
    w.maximizeButton()->click();
    QCOMPARE(w.height(), h);
    QCOMPARE(w.pos(), pos);
    QVERIFY(w.minimizeButton()->isEnabled());
    QVERIFY(!w.maximizeButton()->isEnabled());
    // Neither button sends anything.
    QVERIFY(r.wire->events.isEmpty());
}
}  // namespace

void TestActiveWindows::minimizeMaximize_data() {
    QTest::addColumn<bool>("ac");
    QTest::newRow("engine") << false;
    QTest::newRow("a/c") << true;
}

void TestActiveWindows::minimizeMaximize() {
    QFETCH(bool, ac);
    if (ac) CheckMinimizeMaximize<ActiveTestACWindow>();
    else CheckMinimizeMaximize<ActiveTestWindow>();
}

// Enter presses the START of the wheel that has the keyboard. Before any wheel has focus there is
// no default button, and Enter sends nothing.
void TestActiveWindows::enterPressesFocusedWheelsStart() {
    Rig<ActiveTestWindow> r;
    ActiveTestWindow& w = *r.window;
    QVERIFY(!w.defaultStart());
    QTest::keyClick(&w, Qt::Key_Return);  // no default yet
    QVERIFY(r.wire->events.isEmpty());
    // The window must be active for focus changes to reach it.
    w.activateWindow();
    Wheel* timing = w.wheel(EngineAdjust::Timing);
    timing->setFocus();
    // The default button follows focus through events, hence the QTRY wait.
    QTRY_COMPARE(w.defaultStart(), w.startButton(EngineAdjust::Timing));
    // Left steps timing from 0 to -1, which Return then sends as FF.
    QTest::keyClick(timing, Qt::Key_Left);  // -1
    QTest::keyClick(timing, Qt::Key_Return);
    QCOMPARE(r.bytes(), Msg("82FF"));
    // another wheel takes over
    w.wheel(EngineAdjust::IdleAir)->setFocus();
    QTRY_COMPARE(w.defaultStart(), w.startButton(EngineAdjust::IdleAir));
    r.wire->clear();
    // Keypad Enter works as Return does; IACV sends its value 100 (0x64).
    QTest::keyClick(w.wheel(EngineAdjust::IdleAir), Qt::Key_Enter);
    QCOMPARE(r.bytes(), Msg("8564"));
}

// Esc, sent to the window or to a wheel, closes neither window and sends nothing.
void TestActiveWindows::escDoesNotClose() {
    Rig<ActiveTestWindow> r;
    QTest::keyClick(r.window.get(), Qt::Key_Escape);
    QTest::keyClick(r.window->wheel(EngineAdjust::Coolant), Qt::Key_Escape);
    QVERIFY(r.window->isVisible());
    Rig<ActiveTestACWindow> a;
    QTest::keyClick(a.window.get(), Qt::Key_Escape);
    QVERIFY(a.window->isVisible());
    QVERIFY(r.wire->events.isEmpty() && a.wire->events.isEmpty());
}

// The A/C window at load: title, the size 718 x 360, set temperature 0 and air mix 128.
void TestActiveWindows::acLoadAndRender() {
    Rig<ActiveTestACWindow> r;
    ActiveTestACWindow& w = *r.window;
    QVERIFY(!TakesInput(&r.main));
    QCOMPARE(w.windowTitle(), QStringLiteral("ACTIVE TEST (A/C)"));
    QCOMPARE(w.size(), QSize(718, 360));
    QCOMPARE(w.setTempLabel()->text(), QStringLiteral("0"));
    QCOMPARE(w.airMixLabel()->text(), QStringLiteral("128"));
    QString what;
    QVERIFY2(NoOverlaps(w, &what), qPrintable(what));
    SaveRender(w, "active_ac.png");
}

void TestActiveWindows::acButtons_data() {
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("bytes");
    QTest::newRow("clutch on") << int(ACButton::ClutchOn) << "ON" << Msg("4101");
    QTest::newRow("clutch off") << int(ACButton::ClutchOff) << "OFF" << Msg("4100");
    QTest::newRow("in") << int(ACButton::IntakeIn) << "IN" << Msg("2E0000");
    QTest::newRow("in/out") << int(ACButton::IntakeInOut) << "IN/OUT" << Msg("2E00F0");
    QTest::newRow("out") << int(ACButton::IntakeOut) << "OUT" << Msg("2E01E0");
    QTest::newRow("vent") << int(ACButton::ModeVent) << "VENT" << Msg("2D0000");
    QTest::newRow("b/l") << int(ACButton::ModeBL) << "B/L" << Msg("2D0145");
    QTest::newRow("heat") << int(ACButton::ModeHeat) << "HEAT" << Msg("2D0330");
    QTest::newRow("defrost") << int(ACButton::ModeDefrost) << "DEFROST" << Msg("2D0528");
    QTest::newRow("0 V") << int(ACButton::Blower0) << "0 V" << Msg("2F0000");
    QTest::newRow("3 V") << int(ACButton::Blower3) << "3 V" << Msg("2F3000");
    QTest::newRow("6 V") << int(ACButton::Blower6) << "6 V" << Msg("2F6000");
    QTest::newRow("9 V") << int(ACButton::Blower9) << "9 V" << Msg("2F9000");
    QTest::newRow("12 V") << int(ACButton::Blower12) << "12 V" << Msg("2FC000");
}

// Each A/C button has the caption in its row, sends its command once, and is followed by the
// stream request.
void TestActiveWindows::acButtons() {
    QFETCH(int, button);
    QFETCH(QString, caption);
    QFETCH(QString, bytes);
    Rig<ActiveTestACWindow> r;
    QPushButton* b = r.window->button(ACButton(button));
    QCOMPARE(b->text(), caption);
    b->click();
    QCOMPARE(r.bytes(), bytes);
    QVERIFY(r.wire->trace().endsWith(QLatin1String(" R")));
}

void TestActiveWindows::acWheels() {
    Rig<ActiveTestACWindow> r;
    ActiveTestACWindow& w = *r.window;
    // -5 goes out as FF FB in form C's grouping: two writes back to back, then one pause.
    QVERIFY(w.setTempWheel()->setValue(-5));
    QCOMPARE(w.setTempLabel()->text(), QStringLiteral("-5"));
    w.setTempStart()->click();
    QCOMPARE(r.wire->trace(), QStringLiteral("W:30 P:0 W:0A P:0 W:40 P:0 W:FF W:FB P:0 R"));
    r.wire->clear();
    // air mix: COOL at the lower end, HOT at the upper, 128 one step up from COOL
    Wheel* mix = w.airMixWheel();
    // One Left from 128 reaches 127, shown as COOL.
    QTest::keyClick(mix, Qt::Key_Left);
    QCOMPARE(w.airMixLabel()->text(), QStringLiteral("COOL"));
    // The wheel stops at its end: a second Left leaves 127.
    QTest::keyClick(mix, Qt::Key_Left);  // stops at its end
    QCOMPARE(mix->Value(), 127);
    w.airMixStart()->click();
    // COOL sends its own pair, E0 C0, rather than 127.
    QCOMPARE(r.bytes(), Msg("2BE0C0"));
    r.wire->clear();
    QTest::keyClick(mix, Qt::Key_Right);
    QCOMPARE(w.airMixLabel()->text(), QStringLiteral("128"));
    w.airMixStart()->click();
    QCOMPARE(r.bytes(), Msg("2B0080"));
    r.wire->clear();
    // 801 is the top of the range, shown as HOT; Right leaves it there.
    QVERIFY(mix->setValue(801));
    QCOMPARE(w.airMixLabel()->text(), QStringLiteral("HOT"));
    QTest::keyClick(mix, Qt::Key_Right);
    QCOMPARE(mix->Value(), 801);
    w.airMixStart()->click();
    QCOMPARE(r.bytes(), Msg("2B1F40"));
    // set temperature stops at 32 and -32
    QVERIFY(w.setTempWheel()->setValue(32));
    QTest::keyClick(w.setTempWheel(), Qt::Key_Right);
    QCOMPARE(w.setTempWheel()->Value(), 32);
}

// Three ways of closing. EXIT sends 30 and the stream request. A close while the stream ends sends
// 30 alone. A closed wire sends nothing. Each gives input back to the main window.
void TestActiveWindows::acClose() {
    Rig<ActiveTestACWindow> r;
    r.window->exitButton()->click();
    QCOMPARE(r.wire->trace(), QStringLiteral("W:30 R"));
    QVERIFY(TakesInput(&r.main));
    // the stream ends with the window: the stop byte alone, after a command
    Rig<ActiveTestACWindow> e;
    e.window->button(ACButton::ClutchOn)->click();
    e.wire->clear();
    // Set after the command and the clear, so it affects only the closing.
    e.wire->ending = true;
    e.window->close();
    QCOMPARE(e.wire->trace(), QStringLiteral("W:30"));
    QVERIFY(TakesInput(&e.main));
    // a closed port: nothing on the wire, the main window enabled all the same
    Rig<ActiveTestACWindow> c;
    c.wire->open = false;
    c.window->close();
    QVERIFY(c.wire->events.isEmpty());
    QVERIFY(TakesInput(&c.main));
}

namespace {

// A live stream to the simulated ECU of one kind, for a window over the
// real port.
struct SimRig {
    // The simulator with its pty, a fresh AppState, the real port, the streamed registers and the
    // ECU kind.
    consultsim::ConsultSim sim;
    twtest::Sandbox box;
    std::unique_ptr<SerialLink> port;
    QList<int> regs;
    bool ac = false;

    // Gives false when the simulator fails to start, the port fails to open or the ECU does not
    // wake. The stream request is sent last, and its return is not checked here.
    bool start(bool acKind) {
        ac = acKind;
        sim.setFastMode(true);
        // 5 ms between frames keeps the waits in the checks short.
        sim.setFrameGapMs(5);
        if (!sim.start()) return false;
        AppState& s = *box.state;
        s.LinkUp = true;
        // Zero byte delay: no pauses, so each test goes quickly.
        s.ByteDelay = 0;
        // Two registers for A/C and three for the engine; request() builds from this list.
        regs = ac ? QList<int>{0x20, 0x21} : QList<int>{0x00, 0x01, 0x08};
        twtest::SelectRegisters(s, regs);
        const QString path = sim.portPath();
        port = std::make_unique<SerialLink>([path](int) { return path; });
        // Discards what the wake leaves unread, on the line after this one.
        if (!port->open() || !twtest::WakeEcu(*port, ac ? 0xDF : 0xEF)) return false;
        port->EmptyInput();
        // the program reads what arrives, as the data screen would
        QObject::connect(port.get(), &SerialLink::OnComm, port.get(), [this](int) { port->Input(); });
        // The stream request the windows send again after each command.
        if (ac) RequestACStream(s, *port);
        else RequestEngineStream(s, *port);
        return true;
    }
    // The request for `regs`: 5A and the register for each, then F0; for the engine this is 5A 00
    // 5A 01 5A 08 F0.
    QByteArray request() const {
        QByteArray m;
        for (int r : regs) m += QByteArray(1, char(0x5A)) + char(r);
        return m + char(0xF0);
    }
    ~SimRig() {
        // The port is closed before the simulator stops.
        port.reset();
        sim.stop();
    }
};

// After `before` tests, the ECU took `expected` and streams again.
void CheckOnSim(SimRig& rig, int before, const ActiveTestCommand& expected) {
    // `before` counts the tests taken so far, so the one under check sits at index `before` and
    // not at the end.
    QTRY_VERIFY_WITH_TIMEOUT(rig.sim.activeTests().size() > before, twtest::kPatientMs);
    const consultsim::ActiveTest got = rig.sim.activeTests().at(before);
    QCOMPARE(got.id, expected.id);
    QCOMPARE(got.value.toHex(), expected.value.toHex());
    // Read into `line` but never used.
    const QByteArray line = rig.sim.received();
    const QByteArray message = QByteArray(1, char(0x30)) + char(0x0A) + char(expected.id) + expected.value;
    // The line must end with the command followed by the stream request.
    QTRY_VERIFY_WITH_TIMEOUT(rig.sim.received().endsWith(message + rig.request()), twtest::kPatientMs);
    const int frames = rig.sim.framesSent();
    // Two new frames while streaming show the stream resumed after this command.
    QTRY_VERIFY_WITH_TIMEOUT(rig.sim.streaming() && rig.sim.framesSent() > frames + 1, twtest::kPatientMs);
    Q_UNUSED(line);
}

}  // namespace

// Runs every engine command through the real window over the simulator, each followed by a stream
// request, then closes with a cylinder still cut.
void TestActiveWindows::engineOverSimulator() {
    SimRig rig;
    QVERIFY(rig.start(false));
    QWidget main;
    // Create builds the window over the live state and port.
    auto* w = ActiveTestWindow::Create(*rig.box.state, *rig.port, &main);
    // Goes null once the window is deleted, which the close below leads to.
    QPointer<ActiveTestWindow> guard(w);
    w->show();
    QTRY_VERIFY_WITH_TIMEOUT(rig.sim.streaming(), twtest::kPatientMs);
    int n = 0;
    // Both the ON and the OFF button of every switch, in turn.
    for (int k = 1; k <= kEngineSwitchCount; ++k) {
        for (bool on : {true, false}) {
            w->switchButton(k, on)->click();
            CheckOnSim(rig, n++, EngineSwitchCommand(k, on));
        }
    }
    // Buttons 0 to 8 in order, in mask numbering, so cylinder 8 (0x80) is left cut.
    for (int c = 0; c <= 8; ++c) {
        w->cylinderButton(c)->click();
        CheckOnSim(rig, n++, CylinderCutCommand(c, false));
    }
    // Each adjust test is sent at its start value, since the wheels have not been moved.
    for (int t = 0; t < kEngineAdjustCount; ++t) {
        w->startButton(EngineAdjust(t))->click();
        CheckOnSim(rig, n++, EngineAdjustCommand(EngineAdjust(t), EngineAdjustTest(EngineAdjust(t)).start));
    }
    QVERIFY(w->wheel(EngineAdjust::Timing)->setValue(-15));
    w->startButton(EngineAdjust::Timing)->click();
    CheckOnSim(rig, n++, EngineAdjustCommand(EngineAdjust::Timing, -15));
    // closing with cylinder 8 still cut: all cylinders on, then 30 and the
    // stream request, and the stream goes on
    QCOMPARE(rig.sim.cylinderCut(), quint8(0x80));
    rig.sim.clearReceived();
    w->close();
    // The closed window deletes itself; the wait lasts until that has happened.
    QTRY_VERIFY(guard.isNull());
    // Closing with a cut left: 30 0A 88 00, then the closing 30, then the stream request. There
    // are no pauses because the byte delay is 0.
    const QByteArray closing = QByteArray::fromHex("300A8800") + char(0x30) + rig.request();
    QVERIFY(rig.sim.waitForReceived(int(closing.size()), twtest::kPatientMs));
    QTRY_COMPARE_WITH_TIMEOUT(rig.sim.received().toHex(' '), closing.toHex(' '), twtest::kPatientMs);
    QCOMPARE(rig.sim.cylinderCut(), quint8(0x00));
    const int frames = rig.sim.framesSent();
    // Two more frames show that the stream goes on after the window is gone.
    QTRY_VERIFY_WITH_TIMEOUT(rig.sim.framesSent() > frames + 1, twtest::kPatientMs);
    QVERIFY(TakesInput(&main));
}

// Every A/C button, then both wheels at their lower ends, over the simulator. Closing sends 30 and
// the stream request alone, since the A/C window has no cut to undo.
void TestActiveWindows::acOverSimulator() {
    SimRig rig;
    QVERIFY(rig.start(true));
    QWidget main;
    auto* w = ActiveTestACWindow::Create(*rig.box.state, *rig.port, &main);
    QPointer<ActiveTestACWindow> guard(w);
    w->show();
    QTRY_VERIFY_WITH_TIMEOUT(rig.sim.streaming(), twtest::kPatientMs);
    int n = 0;
    // In the order of the ACButton values, from 0 to kACButtonCount - 1.
    for (int b = 0; b < kACButtonCount; ++b) {
        w->button(ACButton(b))->click();
        CheckOnSim(rig, n++, ACButtonCommand(ACButton(b)));
    }
    // -32 and 127 are the lower ends of the two wheels.
    QVERIFY(w->setTempWheel()->setValue(-32));
    w->setTempStart()->click();
    CheckOnSim(rig, n++, ACSetTempCommand(-32));
    QVERIFY(w->airMixWheel()->setValue(127));
    w->airMixStart()->click();
    CheckOnSim(rig, n++, ACAirMixCommand(127));
    // From here on, received() holds only what the close sends.
    rig.sim.clearReceived();
    w->close();
    QTRY_VERIFY(guard.isNull());
    QTRY_COMPARE_WITH_TIMEOUT(rig.sim.received().toHex(' '), (QByteArray(1, char(0x30)) + rig.request()).toHex(' '),
                              twtest::kPatientMs);
    QVERIFY(TakesInput(&main));
}

namespace {
// MINIMIZE pressed by its access key (the keyboard stays on the wheel it was
// on), then `keys`: Tab or Shift+Tab six times with Space wherever the
// keyboard lands but on MAXIMIZE, Alt+X (EXIT) or Enter (the wheel's START).
// Nothing below the top row takes a key, and no command goes out; MAXIMIZE
// gives the keys back.
template <class W>
void CheckShrunkTakesNoKey(const QString& keys) {
    // Without the installed conventions, Alt+M, Alt+X and Enter would not act as they do in the
    // program.
    InstallKeyConventions();  // access keys and Enter as the program has them
    Rig<W> r;
    W& w = *r.window;
    w.activateWindow();
    // Key clicks reach the focus widget only in the active window.
    QVERIFY(QTest::qWaitForWindowActive(&w));
    auto* tabs = w.template findChild<QTabWidget*>(QStringLiteral("SSTab1"));
    auto* wheel = w.template findChild<Wheel*>(QStringLiteral("Slider1"));
    QVERIFY(tabs && wheel);
    // Focus arrives through a focus event, hence the QTRY wait just after.
    wheel->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(wheel->hasFocus());
    // Alt+M presses MINIMIZE; MAXIMIZE turning enabled shows it took effect.
    QTest::keyClick(wheel, Qt::Key_M, Qt::AltModifier);
    QVERIFY(w.maximizeButton()->isEnabled());
    // Sends the key to whatever has focus, or to the window when nothing has.
    const auto press = [&w](Qt::Key key, Qt::KeyboardModifiers mods = {}) {
        QWidget* f = QApplication::focusWidget();
        QTest::keyClick(f ? f : static_cast<QWidget*>(&w), key, mods);
    };
    // Gives the focus widget's name when the focus lies inside the tab widget, and an empty string
    // otherwise.
    const auto outOfView = [tabs] {
        QWidget* f = QApplication::focusWidget();
        return f && tabs->isAncestorOf(f) ? f->objectName() : QString();
    };
    // Right after MINIMIZE the focus is already out of the tabs, even though the wheel had it.
    QCOMPARE(outOfView(), QString());
    if (keys == QLatin1String("tab") || keys == QLatin1String("backtab")) {
        for (int i = 0; i < 6; ++i) {
            press(keys == QLatin1String("tab") ? Qt::Key_Tab : Qt::Key_Backtab);
            QCOMPARE(outOfView(), QString());
            // Space is skipped on MAXIMIZE because it would give the height back in the middle of
            // the check.
            if (QApplication::focusWidget() != w.maximizeButton()) press(Qt::Key_Space);
        }
    } else if (keys == QLatin1String("alt+x")) {
        press(Qt::Key_X, Qt::AltModifier);
        // With the window shrunk, Alt+X does not close it.
        QVERIFY(w.isVisible());
    } else {
        // Enter reaches the wheel's START only when that START can be pressed; here it must send
        // nothing.
        press(Qt::Key_Return);
    }
    // On failure, the bytes that did go out are printed.
    QVERIFY2(r.wire->events.isEmpty(), qPrintable(r.bytes()));
    // Tab and Space may have skipped MAXIMIZE, so it is pressed here if still enabled.
    if (w.maximizeButton()->isEnabled()) w.maximizeButton()->click();
    QVERIFY(w.minimizeButton()->isEnabled());
    w.minimizeButton()->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(w.minimizeButton()->hasFocus());
    // After MAXIMIZE, at most three Tabs from MINIMIZE bring the focus into the tabs again.
    for (int i = 0; i < 3 && outOfView().isEmpty(); ++i) press(Qt::Key_Tab);
    QVERIFY(!outOfView().isEmpty());
}
}  // namespace

void TestActiveWindows::shrunkWindowTakesNoKey_data() {
    QTest::addColumn<bool>("ac");
    QTest::addColumn<QString>("keys");
    for (const char* keys : {"tab", "backtab", "alt+x"}) {
        QTest::addRow("engine %s", keys) << false << QString::fromLatin1(keys);
        QTest::addRow("a/c %s", keys) << true << QString::fromLatin1(keys);
    }
    // Enter is run on the engine window alone.
    QTest::newRow("engine enter") << false << QStringLiteral("enter");
}

void TestActiveWindows::shrunkWindowTakesNoKey() {
    QFETCH(bool, ac);
    QFETCH(QString, keys);
    if (ac) CheckShrunkTakesNoKey<ActiveTestACWindow>(keys);
    else CheckShrunkTakesNoKey<ActiveTestWindow>(keys);
}

QTEST_MAIN(TestActiveWindows)
#include "tst_active_windows.moc"
