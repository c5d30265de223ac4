// The spin wheel: steps and their events (Change then SpinLess/SpinMore,
// Value already new), ends with and without SpinOver, drags, buttons with
// their repeat, keys by orientation, the Value setter's animation, refused
// property values, layout sizes, the disabled wheel and stored settings.
#include <QtTest>

#include "diag/ui/Wheel.h"
#include "common/ui/Prompter.h"

using namespace tw;

namespace {

// Records the wheel's events as "C101 M", "C99 L", ...
struct EventLog {
    QStringList events;
    explicit EventLog(Wheel& w) {
        // The change entry reads Value() inside the slot, so "C6 M" shows that Value is already
        // new when change fires and that change comes before spinMore or spinLess. Each connection
        // uses the wheel as its context object, so the lambdas are removed along with the wheel.
        QObject::connect(&w, &Wheel::change, &w, [this, &w] { events << QStringLiteral("C%1").arg(w.Value()); });
        QObject::connect(&w, &Wheel::spinLess, &w, [this] { events << QStringLiteral("L"); });
        QObject::connect(&w, &Wheel::spinMore, &w, [this] { events << QStringLiteral("M"); });
    }
    // Entries are joined with single spaces. An empty log gives an empty string, which the rows
    // without events compare against.
    QString text() const { return events.join(QLatin1Char(' ')); }
};

// Builds a live wheel inside a shown 200 x 200 host. The RecordingPrompter keeps refusal messages
// so the tests can read them.
struct Fixture {
    RecordingPrompter prompter;
    QWidget host;
    Wheel* wheel;
    Fixture(int min, int max, int value, bool spinOver, const QString& orientation = QStringLiteral("H"),
            bool buttons = true) {
        // The host is the parent, so it deletes the wheel when the fixture ends.
        wheel = new Wheel(&host);
        wheel->setPrompter(&prompter);
        wheel->setOrientation(orientation);
        wheel->setShowButtons(buttons);
        wheel->setMax(max);
        // These settings repeat the constructor arguments. As the refusals test shows with Value
        // 200 over Max 100, values read here do not get the bound checks that the setters apply.
        wheel->readStoredSettings({{QStringLiteral("Min"), min},
                                   {QStringLiteral("Max"), max},
                                   {QStringLiteral("Value"), value},
                                   {QStringLiteral("SpinOver"), spinOver},
                                   {QStringLiteral("Orientation"), orientation},
                                   {QStringLiteral("ShowButtons"), buttons}});
        // Orientation and buttons are set before going live, because a live wheel refuses
        // setOrientation and setShowButtons with kErrorRunTime.
        wheel->setLive(true);
        host.resize(200, 200);
        // The host is shown so that mouse events, key events and grab() reach a visible widget.
        host.show();
    }
    // The centres come from the wheel's own button rects, so presses land on the buttons in either
    // orientation.
    QPoint lessCentre() const { return wheel->lessButtonRect().center(); }
    QPoint moreCentre() const { return wheel->moreButtonRect().center(); }
};

}  // namespace

// Each slot ending in _data supplies the rows for the test slot of the same name.
class TestWheel : public QObject {
    Q_OBJECT
private slots:
    void stepsAtTheEnds_data();
    void stepsAtTheEnds();
    void heldButtonAtClosedEndNeverTurns();
    void buttonRepeatsUntilReleased();
    void dragStopsAtTheEnd();
    void dragTurnsOneFramePerPixel();
    void valueSetterAnimates_data();
    void valueSetterAnimates();
    void refusals();
    void orientationAndLayout();
    void keysByOrientation();
    void disabledWheel();
    void storedSettings();
    void render();
};

void TestWheel::stepsAtTheEnds_data() {
    QTest::addColumn<bool>("spinOver");
    QTest::addColumn<int>("start");
    QTest::addColumn<bool>("up");
    QTest::addColumn<int>("after");
    QTest::addColumn<QString>("events");
    // Even when it wraps from 10 to 0, the step raises spinMore. The event follows the button
    // pressed, not the sign of the change in Value.
    QTest::newRow("SpinOver, max up wraps to min") << true << 10 << true << 0 << "C0 M";
    QTest::newRow("SpinOver, min down wraps to max") << true << 0 << false << 10 << "C10 L";
    QTest::newRow("stop, max up does nothing") << false << 10 << true << 10 << "";
    QTest::newRow("stop, min down does nothing") << false << 0 << false << 0 << "";
    QTest::newRow("middle up") << false << 5 << true << 6 << "C6 M";
    QTest::newRow("middle down") << false << 5 << false << 4 << "C4 L";
}

void TestWheel::stepsAtTheEnds() {
    QFETCH(bool, spinOver);
    QFETCH(int, start);
    QFETCH(bool, up);
    QFETCH(int, after);
    QFETCH(QString, events);
    Fixture f(0, 10, start, spinOver);
    EventLog log(*f.wheel);
    // This baseline makes only the frames drawn by this press count.
    const int drawn = f.wheel->framesDrawn();
    QTest::mousePress(f.wheel, Qt::LeftButton, {}, up ? f.moreCentre() : f.lessCentre());
    // pressedButton is 0 for less, 1 for more and -1 for none. It shows pressed even at a closed
    // end where no step happens.
    QCOMPARE(f.wheel->pressedButton(), up ? 1 : 0);  // drawn pressed either way
    QTest::mouseRelease(f.wheel, Qt::LeftButton, {}, up ? f.moreCentre() : f.lessCentre());
    QCOMPARE(f.wheel->pressedButton(), -1);
    QCOMPARE(f.wheel->Value(), after);
    QCOMPARE(log.text(), events);
    // Each step draws three frames. A step refused at a closed end draws none.
    QCOMPARE(f.wheel->framesDrawn() - drawn, events.isEmpty() ? 0 : 3);
}

void TestWheel::heldButtonAtClosedEndNeverTurns() {
    Fixture f(0, 10, 10, false);
    EventLog log(*f.wheel);
    const int drawn = f.wheel->framesDrawn();
    QTest::mousePress(f.wheel, Qt::LeftButton, {}, f.moreCentre());
    // The repeat timer starts even though the step at the press was refused at Max.
    QVERIFY(f.wheel->repeating());
    QTest::qWait(350);  // several repeat ticks while held
    QTest::mouseRelease(f.wheel, Qt::LeftButton, {}, f.moreCentre());
    QVERIFY(log.events.isEmpty());
    // No frame is drawn across the press and all the refused repeat ticks.
    QCOMPARE(f.wheel->framesDrawn(), drawn);
    QCOMPARE(f.wheel->Value(), 10);
}

void TestWheel::buttonRepeatsUntilReleased() {
    Fixture f(0, 100, 50, false);
    EventLog log(*f.wheel);
    QTest::mousePress(f.wheel, Qt::LeftButton, {}, f.lessCentre());
    // The step happens on the press, before any timer tick: 50 becomes 49.
    QCOMPARE(f.wheel->Value(), 49);  // the press itself is one step
    // QTRY_VERIFY polls until at least two repeat ticks have reached 47 or below.
    QTRY_VERIFY(f.wheel->Value() <= 47);  // the repeat timer goes on
    QTest::mouseRelease(f.wheel, Qt::LeftButton, {}, f.lessCentre());
    QVERIFY(!f.wheel->repeating());
    const int v = f.wheel->Value();
    // If the timer were still running after release, 250 ms would give it time to step again.
    QTest::qWait(250);
    QCOMPARE(f.wheel->Value(), v);
    // every step raised its pair, going down
    QCOMPARE(log.events.size(), 2 * (50 - v));
    // The first pair carries 49, the value after the first step, not the starting 50.
    QCOMPARE(log.events.first(), QStringLiteral("C49"));
    QCOMPARE(log.events.at(1), QStringLiteral("L"));
}

void TestWheel::dragStopsAtTheEnd() {
    Fixture f(0, 10, 9, false);
    EventLog log(*f.wheel);
    const QPoint at = f.wheel->wheelRect().center();
    QTest::mousePress(f.wheel, Qt::LeftButton, {}, at);
    // The baseline is taken after the press, so only the move's frames count.
    const int drawn = f.wheel->framesDrawn();
    QTest::mouseMove(f.wheel, at + QPoint(9, 0));
    QTest::mouseRelease(f.wheel, Qt::LeftButton, {}, at + QPoint(9, 0));
    // Dragging right raises the frame index: frames 1, 2 and 3 bring the step to 10 at frame 3.
    // Frames 4 and 5 follow, and frame 6 would be the refused step to 11, so 5 frames are drawn in
    // all.
    QCOMPARE(f.wheel->Value(), 10);
    QCOMPARE(log.text(), QStringLiteral("C10 M"));
    // frames up to the step past the end; the rest are not drawn
    QCOMPARE(f.wheel->framesDrawn() - drawn, 3 + 2);
}

void TestWheel::dragTurnsOneFramePerPixel() {
    Fixture f(0, 100, 50, true);
    EventLog log(*f.wheel);
    const QPoint at = f.wheel->wheelRect().center();
    QTest::mousePress(f.wheel, Qt::LeftButton, {}, at);
    // Going left from frame 0 passes frames 8, 7, 6, 5, 4, 3 and 2.
    QTest::mouseMove(f.wheel, at + QPoint(-7, 0));
    QCOMPARE(f.wheel->frameIndex(), 2);  // 0 - 7 frames, wrapping at 9
    // steps at frames 6 and 3: two steps down
    QCOMPARE(f.wheel->Value(), 48);
    QTest::mouseMove(f.wheel, at + QPoint(-6, 0));  // one frame back up
    // Moving from frame 2 back to 3 crosses the step at frame 3 upward, so Value rises to 49 and
    // spinMore fires.
    QCOMPARE(f.wheel->frameIndex(), 3);
    QCOMPARE(f.wheel->Value(), 49);
    // The release at a point 6 px away adds nothing to the log, so releasing does not turn the
    // wheel.
    QTest::mouseRelease(f.wheel, Qt::LeftButton, {}, at);
    QCOMPARE(log.text(), QStringLiteral("C49 L C48 L C49 M"));
}

void TestWheel::valueSetterAnimates_data() {
    QTest::addColumn<int>("target");
    QTest::addColumn<QString>("events");
    QTest::addColumn<int>("frames");
    // Five single steps with three frames each give the 15 frames, and one event pair per step.
    QTest::newRow("up five") << 105 << "C101 M C102 M C103 M C104 M C105 M" << 15;
    QTest::newRow("down five") << 95 << "C99 L C98 L C97 L C96 L C95 L" << 15;
    QTest::newRow("same value") << 100 << "" << 0;
}

void TestWheel::valueSetterAnimates() {
    QFETCH(int, target);
    QFETCH(QString, events);
    QFETCH(int, frames);
    Fixture f(0, 200, 100, false);
    EventLog log(*f.wheel);
    const int drawn = f.wheel->framesDrawn();
    // Events and frames are compared straight after this call with no wait, so the whole animation
    // runs inside setValue.
    QVERIFY(f.wheel->setValue(target));
    QCOMPARE(log.text(), events);
    QCOMPARE(f.wheel->framesDrawn() - drawn, frames);
    QCOMPARE(f.wheel->Value(), target);
    // An accepted value brings no prompter message.
    QVERIFY(f.prompter.messages.isEmpty());
}

void TestWheel::refusals() {
    Fixture f(0, 100, 60, false);
    // Each refused setter returns false, leaves its property unchanged and adds one Critical
    // message titled "SpinWheel". The messages come in the order of the calls.
    QVERIFY(!f.wheel->setMax(50));
    QCOMPARE(f.wheel->Max(), 100);
    QVERIFY(!f.wheel->setValue(101));
    QVERIFY(!f.wheel->setValue(-1));
    QVERIFY(f.wheel->setValue(5));
    // This is refused now only because Value was just lowered to 5, and Min 10 would lie above it.
    QVERIFY(!f.wheel->setMin(10));
    QCOMPARE(f.wheel->Min(), 0);
    QCOMPARE(f.wheel->Value(), 5);
    QStringList texts;
    for (const auto& m : f.prompter.messages) {
        QCOMPARE(m.title, QStringLiteral("SpinWheel"));
        QCOMPARE(m.icon, Prompter::Icon::Critical);
        texts << m.text;
    }
    QCOMPARE(texts, (QStringList{"Max must not be less than Value", "Value must not be greater than Max",
                                 "Value must not be less than Min", "Min must not be greater than Value"}));
    // stored settings that put Value outside the bounds: the other checks
    Fixture g(0, 100, 200, false);
    // With Value at 200, Min 150 is not above Value. It is above Max 100, so the Max check gives
    // the message.
    QVERIFY(!g.wheel->setMin(150));
    QCOMPARE(g.prompter.messages.constLast().text, QStringLiteral("Min must not be greater than Max"));
    QCOMPARE(g.wheel->Min(), 0);
}

void TestWheel::orientationAndLayout() {
    RecordingPrompter prompter;
    Wheel w;
    w.setPrompter(&prompter);
    // With buttons the long side is 21 + 8 + 43 + 8 + 21 = 101: a 21-pixel button, an 8-pixel gap,
    // the 43-pixel wheel, a gap and the other button.
    QCOMPARE(w.size(), QSize(28, 101));  // "V" with buttons by default
    // The longer word and the lower-case "v" are accepted and stored as a single capital letter.
    // Success returns 0.
    QCOMPARE(w.setOrientation(QStringLiteral("horizontal")), 0);
    QCOMPARE(w.Orientation(), QStringLiteral("H"));
    QCOMPARE(w.size(), QSize(101, 28));
    QCOMPARE(w.wheelRect(), QRect(29, 8, 43, 12));
    // The more button starts at 29 + 43 + 8 = 80.
    QCOMPARE(w.moreButtonRect().topLeft(), QPoint(80, 0));
    // A refused orientation returns -1, prompts, and keeps "H".
    QCOMPARE(w.setOrientation(QStringLiteral("X")), -1);
    QCOMPARE(prompter.messages.constLast().text, QStringLiteral("Value must be \"V\" or \"H\""));
    QCOMPARE(w.Orientation(), QStringLiteral("H"));
    QCOMPARE(w.setShowButtons(false), 0);
    // Without buttons only the gaps remain: 8 + 43 + 8 = 59.
    QCOMPARE(w.size(), QSize(59, 28));
    QCOMPARE(w.wheelRect(), QRect(8, 8, 43, 12));
    QCOMPARE(w.setOrientation(QStringLiteral("v")), 0);
    QCOMPARE(w.size(), QSize(28, 59));
    QCOMPARE(w.setShowButtons(true), 0);
    QCOMPARE(w.wheelRect(), QRect(8, 29, 12, 43));
    QCOMPARE(w.moreButtonRect().topLeft(), QPoint(0, 80));
    // live: refused with 393, nothing changed, no message
    const int messages = int(prompter.messages.size());
    w.setLive(true);
    QCOMPARE(w.setOrientation(QStringLiteral("H")), Wheel::kErrorRunTime);
    QCOMPARE(w.setShowButtons(false), Wheel::kErrorRunTime);
    QCOMPARE(w.Orientation(), QStringLiteral("V"));
    QVERIFY(w.ShowButtons());
    QCOMPARE(int(prompter.messages.size()), messages);
}

void TestWheel::keysByOrientation() {
    {
        Fixture f(0, 10, 5, false, QStringLiteral("V"));
        f.wheel->setFocus();
        QTest::keyClick(f.wheel, Qt::Key_Left);
        QTest::keyClick(f.wheel, Qt::Key_Right);
        QCOMPARE(f.wheel->Value(), 5);
        // In the vertical layout Up acts as the less button. On the press, before release, it
        // draws button 0 pressed and lowers Value by one.
        QTest::keyPress(f.wheel, Qt::Key_Up);
        QCOMPARE(f.wheel->pressedButton(), 0);
        QCOMPARE(f.wheel->Value(), 4);
        QTest::keyRelease(f.wheel, Qt::Key_Up);
        QCOMPARE(f.wheel->pressedButton(), -1);
        QTest::keyClick(f.wheel, Qt::Key_Down);
        QTest::keyClick(f.wheel, Qt::Key_Down);
        // Two Down clicks from 4 reach 6, so Down is the more direction.
        QCOMPARE(f.wheel->Value(), 6);
    }
    {
        // no buttons: the keys still turn it, nothing is drawn pressed
        Fixture f(0, 10, 5, false, QStringLiteral("H"), false);
        // Without buttons Right still steps up, but nothing is drawn pressed. Up is ignored in the
        // horizontal layout.
        QTest::keyPress(f.wheel, Qt::Key_Right);
        QCOMPARE(f.wheel->pressedButton(), -1);
        QCOMPARE(f.wheel->Value(), 6);
        QTest::keyClick(f.wheel, Qt::Key_Up);
        QCOMPARE(f.wheel->Value(), 6);
        QTest::keyClick(f.wheel, Qt::Key_Left);
        QCOMPARE(f.wheel->Value(), 5);
    }
}

void TestWheel::disabledWheel() {
    Fixture f(0, 10, 5, false);
    EventLog log(*f.wheel);
    f.wheel->setEnabled(false);
    QVERIFY(!f.wheel->wheelVisible());
    QTest::mouseClick(f.wheel, Qt::LeftButton, {}, f.moreCentre());
    QTest::keyClick(f.wheel, Qt::Key_Right);
    const QPoint at = f.wheel->wheelRect().center();
    QTest::mousePress(f.wheel, Qt::LeftButton, {}, at);
    QTest::mouseMove(f.wheel, at + QPoint(9, 0));
    QTest::mouseRelease(f.wheel, Qt::LeftButton, {}, at + QPoint(9, 0));
    // The click, the key and the drag while disabled leave Value and the log untouched.
    QCOMPARE(f.wheel->Value(), 5);
    QVERIFY(log.events.isEmpty());
    // the host may still set the value, with its events
    QVERIFY(f.wheel->setValue(7));
    // From 5 to 7 the setter still animates two steps, each with its own event pair.
    QCOMPARE(log.text(), QStringLiteral("C6 M C7 M"));
    // the disabled look: the wheel picture is gone, the face washed out
    const QImage img = f.wheel->grab().toImage();
    const QRgb c = img.pixel(f.wheel->wheelRect().center());
    // Every channel at 0x80 or above means the centre shows a light face, not the wheel picture.
    QVERIFY(qRed(c) >= 0x80 && qGreen(c) >= 0x80 && qBlue(c) >= 0x80);
}

void TestWheel::storedSettings() {
    Wheel w;
    // storedSettings lists only values that differ from their defaults. Min 0 and ShowButtons true
    // never appear below.
    QVERIFY(w.storedSettings().isEmpty());  // every value at its default
    w.setOrientation(QStringLiteral("H"));
    w.setSpinOver(false);
    w.setMax(200);
    // The keys are given in other letter cases, yet they come back under their capitalised names,
    // so reading matches names regardless of case.
    w.readStoredSettings({{QStringLiteral("max"), 200}, {QStringLiteral("VALUE"), 150},
                          {QStringLiteral("spinover"), false}, {QStringLiteral("orientation"), QStringLiteral("H")}});
    const auto stored = w.storedSettings();
    QStringList names;
    for (const auto& kv : stored) names << kv.first;
    QCOMPARE(names, (QStringList{"Max", "Value", "SpinOver", "Orientation"}));
    QCOMPARE(w.Value(), 150);
    Wheel copy;
    copy.readStoredSettings(stored);
    QCOMPARE(copy.Max(), 200);
    QCOMPARE(copy.Value(), 150);
    QVERIFY(!copy.SpinOver());
    // The copy takes the stored "H" and the default buttons, so it gets the horizontal size with
    // buttons.
    QCOMPARE(copy.size(), QSize(101, 28));
}

void TestWheel::render() {
    // TW_RENDER_DIR set: the wheel at rest and pressed as PNG, four times
    // enlarged, to look at
    Fixture f(0, 10, 5, false);
    const QString dir = qEnvironmentVariable("TW_RENDER_DIR");
    auto save = [&](const char* name) {
        const QImage img = f.wheel->grab().toImage();
        // The images are scaled four times and saved only when the variable is set. The
        // comparisons below run either way.
        if (!dir.isEmpty()) img.scaled(img.size() * 4).save(dir + QLatin1Char('/') + QLatin1String(name));
        return img;
    };
    const QImage rest = save("wheel_rest.png");
    QTest::mousePress(f.wheel, Qt::LeftButton, {}, f.moreCentre());
    const QImage pressed = save("wheel_pressed.png");
    QTest::mouseRelease(f.wheel, Qt::LeftButton, {}, f.moreCentre());
    // the pressed button is drawn apart from its resting place
    const QRect more = f.wheel->moreButtonRect();
    QVERIFY(rest.copy(more) != pressed.copy(more));
    // Only the more button's area changes while pressed. The less button's area is
    // pixel-identical.
    QCOMPARE(rest.copy(f.wheel->lessButtonRect()), pressed.copy(f.wheel->lessButtonRect()));
    // the vertical layout, and a wheel tinted red (AND keeps the red only)
    Fixture v(0, 10, 5, false, QStringLiteral("V"));
    v.wheel->setLive(false);
    v.wheel->setShadeWheel(0x0000FF);
    const QImage vimg = v.wheel->grab().toImage();
    // A vertical wheel with buttons has the same size as the default wheel.
    QCOMPARE(vimg.size(), QSize(28, 101));
    const QRgb c = vimg.pixel(v.wheel->wheelRect().center());
    QVERIFY(qGreen(c) == 0 && qBlue(c) == 0 && qRed(c) > 0);
    if (!dir.isEmpty()) vimg.scaled(vimg.size() * 4).save(dir + QStringLiteral("/wheel_vertical.png"));
}

// QTEST_MAIN creates the application and runs every private slot as a test. The moc include
// supplies the meta-object for the Q_OBJECT class defined in this file.
QTEST_MAIN(TestWheel)
#include "tst_wheel.moc"
