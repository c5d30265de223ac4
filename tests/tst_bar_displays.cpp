// The plain and custom bar displays over the engine value model: mirror
// copies, bar positions, texts inside the gradient bars, unit captions,
// style settings, fonts, Esc and the link going down.
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

#include "common/ui/InputHold.h"
#include "DisplayRig.h"
#include "OwnFonts.h"
#include "displays/ui/BarDisplay.h"
#include "displays/ui/CustomBarDisplay.h"
#include "displays/ui/GradientBar.h"

using namespace tw;
using twtest::BarRowOf;

namespace {
// Changes an engine field through the value set the displays watch; each display shows the change
// on its own update, so the checks after a call use QTRY_ to wait for it.
void SetField(AppState& s, int field, const QString& text) { s.Engine.setText(field, text); }

// Gives every bar setting a whole-number string, so each test changes one setting against known
// values; customBarsTakeTheStyle shows what these give, for example BarFG1 16711680 as pure blue.
void Defaults(AppSettings& a) {
    a.TempUnit = QStringLiteral("F");
    a.SpeedUnit = QStringLiteral("MPH");
    a.BarBG1 = QStringLiteral("12648447");
    a.BarBG2 = QStringLiteral("16777215");
    a.BarFG1 = QStringLiteral("16711680");
    a.BarFG2 = QStringLiteral("16761087");
    a.BarForeColor = QStringLiteral("0");
    a.BarBlend = QStringLiteral("4");
    a.BarBorder = QStringLiteral("3");
    a.BarFade = QStringLiteral("2");
    a.BarFadeStyle = QStringLiteral("0");
    // These two high-bit values are system colours: storedColourConversion shows them taking the
    // palette's Button and ButtonText colours.
    a.BarFrameBack = QStringLiteral("-2147483633");
    a.BarFrameFore = QStringLiteral("-2147483630");
}
}  // namespace

// Each slot builds its own twtest::Sandbox and applies Defaults before it constructs a display.
class TestBarDisplays : public QObject {
    Q_OBJECT
private slots:
    void plainOpensEmptyAndFollowsTheEngine() {
        twtest::Sandbox sb;
        AppState& s = *sb.state;
        Defaults(s.Settings);
        // The link must be up when the display is built: linkDownWithoutFrames shows that a
        // display closes itself once LinkUp goes false.
        s.LinkUp = true;
        // After the reset every field reads N/A, which the loop below expects to show as the text
        // N/A with the bar at 0.
        s.Engine.ResetEngineScreen();
        QWidget engine;
        QWidget host;
        host.resize(1100, 800);
        auto* w = new BarDisplay(s, &engine, &host);
        // While the display is open, the engine screen given to it takes no input; deleting the
        // display at the end gives input back.
        QVERIFY(!TakesInput(&engine));
        // The display fills its host from construction, before anything is shown.
        QCOMPARE(w->size(), host.size());
        QCOMPARE(w->windowTitle(), QStringLiteral("BAR DISPLAY"));
        // The bar frame is centred in the area below the caption, which is the display's rectangle
        // with captionHeight taken off the top.
        QCOMPARE(w->contentFrame()->geometry().center(), w->rect().adjusted(0, w->captionHeight(), 0, 0).center());
        host.show();
        // Once the host is shown, its new size reaches the display through events, so the size
        // check waits and the centring is checked again at 1300 x 900.
        host.resize(1300, 900);
        QTRY_COMPARE(w->size(), host.size());
        QCOMPARE(w->contentFrame()->geometry().center(), w->rect().adjusted(0, w->captionHeight(), 0, 0).center());
        for (int r = 0; r < kBarCount; ++r) {
            QCOMPARE(w->mirrorLabel(r)->text(), QStringLiteral("N/A"));
            QCOMPARE(w->barValue(r), 0.0);
        }
        // Rows are found by bar object name, so these checks do not depend on where a bar sits in
        // the table.
        const int coolant = BarRowOf("pbCoolant"), o2 = BarRowOf("pbO2LH"), vs = BarRowOf("pbVS");
        SetField(s, Eng::Coolant, QStringLiteral("0"));
        SetField(s, Eng::O2LH, QStringLiteral("0.455"));
        SetField(s, Eng::Speed, QStringLiteral("200"));
        QTRY_COMPARE(w->mirrorLabel(coolant)->text(), QStringLiteral("0"));
        // Coolant 0 lies 50 above the -50 lower limit, so the bar reads 50, while the mirror shows
        // the raw text 0.
        QCOMPARE(w->barValue(coolant), 50.0);
        // O2 is held x100, so 0.455 gives 45.5.
        QCOMPARE(w->barValue(o2), 45.5);
        // Speed 200 is past the 160 limit and pins the bar at its top, 160.
        QCOMPARE(w->barValue(vs), 160.0);
        auto* pb = w->findChild<QProgressBar*>(QStringLiteral("pbCoolant"));
        QVERIFY(pb);
        // The QProgressBar keeps its own integer scale, so only the fraction is compared: 50 of a
        // 400 range is 0.125.
        QCOMPARE(pb->value() * 1.0 / pb->maximum(), 50.0 / 400.0);
        SetField(s, Eng::Coolant, QStringLiteral("N/A"));
        // Only the text N/A drops the bar back to 0, and the mirror shows N/A again instead of the
        // last number.
        QTRY_COMPARE(w->barValue(coolant), 0.0);
        QCOMPARE(w->mirrorLabel(coolant)->text(), QStringLiteral("N/A"));
        // Passes when the label is shown, or when the host itself is not on screen.
        QVERIFY(w->mirrorLabel(coolant)->isVisible() || !host.isVisible());
        delete w;
        QVERIFY(TakesInput(&engine));
    }

    void captionsFollowUnitsButScalesDoNot_data() {
        QTest::addColumn<bool>("custom");
        QTest::newRow("plain") << false;
        QTest::newRow("custom") << true;
    }
    // Units change only the captions: with C and KPH the scale labels still show -50, 350 and 160,
    // the ends of the table's ranges.
    void captionsFollowUnitsButScalesDoNot() {
        QFETCH(bool, custom);
        twtest::Sandbox sb;
        AppState& s = *sb.state;
        Defaults(s.Settings);
        s.Settings.TempUnit = QStringLiteral("C");
        s.Settings.SpeedUnit = QStringLiteral("KPH");
        s.LinkUp = true;
        // The cast gives both branches of the conditional the common type BarScreen*.
        BarScreen* w = custom ? static_cast<BarScreen*>(new CustomBarDisplay(s)) : new BarDisplay(s);
        QCOMPARE(w->panelFrame(BarRowOf("pbCoolant"))->title(), QStringLiteral("COOLANT TEMPERATURE (Deg C)"));
        QCOMPARE(w->panelFrame(BarRowOf("pbFuelTemp"))->title(), QStringLiteral("FUEL TEMPERATURE (Deg C)"));
        QCOMPARE(w->panelFrame(BarRowOf("pbIntake"))->title(), QStringLiteral("INTAKE AIR TEMPERATURE (Deg C)"));
        QCOMPARE(w->panelFrame(BarRowOf("pbVS"))->title(), QStringLiteral("VEHICLE SPEED (KPH)"));
        QCOMPARE(w->scaleLabel(BarRowOf("pbCoolant"), false)->text(), QStringLiteral("-50"));
        QCOMPARE(w->scaleLabel(BarRowOf("pbCoolant"), true)->text(), QStringLiteral("350"));
        QCOMPARE(w->scaleLabel(BarRowOf("pbVS"), true)->text(), QStringLiteral("160"));
        // Fractional rows print their scale with two decimals: MAF starts at 0.00 and the battery
        // ends at 20.40.
        QCOMPARE(w->scaleLabel(BarRowOf("pbMafLH"), false)->text(), QStringLiteral("0.00"));
        QCOMPARE(w->scaleLabel(BarRowOf("pbBatt"), true)->text(), QStringLiteral("20.40"));
        delete w;
    }

    // Whatever closes the window, the engine screen takes input again: the
    // link going down (found at the next step), Esc anywhere, or a bar's Esc.
    void closes_data() {
        QTest::addColumn<bool>("custom");
        QTest::addColumn<int>("how");  // 0 link down, 1 Esc on the window, 2 Esc on a bar, 3 link-lost slot
        // Cases 0, 1 and 3 run for both display kinds; case 2 needs a GradientBar, which only the
        // custom display has.
        for (bool custom : {false, true}) {
            const char* kind = custom ? "custom" : "plain";
            QTest::addRow("%s link down", kind) << custom << 0;
            QTest::addRow("%s Esc", kind) << custom << 1;
            QTest::addRow("%s link lost", kind) << custom << 3;
        }
        QTest::addRow("custom Esc on a bar") << true << 2;
    }
    void closes() {
        QFETCH(bool, custom);
        QFETCH(int, how);
        twtest::Sandbox sb;
        AppState& s = *sb.state;
        Defaults(s.Settings);
        s.LinkUp = true;
        QWidget engine;
        // QPointer turns null once the display is destroyed, so the wait below proves that every
        // route deletes the window and does not merely hide it.
        QPointer<BarScreen> w = custom ? static_cast<BarScreen*>(new CustomBarDisplay(s, &engine))
                                       : new BarDisplay(s, &engine);
        w->show();
        // Key clicks reach only a window that is on screen, so the test waits until it is exposed.
        QVERIFY(QTest::qWaitForWindowExposed(w.data()));
        QVERIFY(!TakesInput(&engine));
        switch (how) {
            case 0:
                s.LinkUp = false;
                s.Engine.setText(Eng::RPMpos, QStringLiteral("800"));  // the next change finds the link down
                break;
            case 1: QTest::keyClick(w->picture(), Qt::Key_Escape); break;
            case 2: {
                // The bar must hold focus for the key to reach it; gradientBar shows that a bar
                // emits keyPressed and also passes the key on to its parent.
                auto* bar = static_cast<CustomBarDisplay*>(w.data())->bar(BarRowOf("pbTPS"));
                bar->setFocus();
                QTest::keyClick(bar, Qt::Key_Escape);
                break;
            }
            case 3: w->linkLost(); break;
        }
        // The window may be deleted later through the event loop, so this check waits for it.
        QTRY_VERIFY(w.isNull());
        QVERIFY(TakesInput(&engine));
    }

    // With no frame arriving at all, a lost link still closes the window.
    void linkDownWithoutFrames() {
        twtest::Sandbox sb;
        AppState& s = *sb.state;
        Defaults(s.Settings);
        s.LinkUp = true;
        // No engine field is written here, so the display has to notice on its own that LinkUp
        // went false, within QTRY_VERIFY's default timeout.
        QPointer<BarScreen> w = new BarDisplay(s);
        s.LinkUp = false;
        QTRY_VERIFY(w.isNull());
    }

    void customBarsTakeTheStyle() {
        twtest::Sandbox sb;
        AppState& s = *sb.state;
        Defaults(s.Settings);
        // Border text that is not a number makes every bar fall back to its default border instead
        // of failing; the fade style of 1 is taken as given.
        s.Settings.BarBorder = QStringLiteral("not a number");
        s.Settings.BarFadeStyle = QStringLiteral("1");
        s.LinkUp = true;
        CustomBarDisplay w(s);
        QCOMPARE(w.windowTitle(), QStringLiteral("CUSTOM BAR DISPLAY"));
        for (int r = 0; r < kBarCount; ++r) {
            GradientBar* b = w.bar(r);
            // Stored colours are blue*65536 + green*256 + red, so BarFG1 16711680 is pure blue and
            // BarBG1 12648447 is FF,FF,C0.
            QCOMPARE(b->fill1(), QColor(0x00, 0x00, 0xFF));
            QCOMPARE(b->fill2(), QColor(0xFF, 0xC0, 0xFF));
            QCOMPARE(b->background1(), QColor(0xFF, 0xFF, 0xC0));
            QCOMPARE(b->background2(), QColor(0xFF, 0xFF, 0xFF));
            QCOMPARE(b->textColour(), QColor(0, 0, 0));
            QCOMPARE(b->borderStyle(), 3);  // fallback
            QCOMPARE(b->fadeStyle(), 1);
            QCOMPARE(b->minimum(), 0.0);
            // The custom display draws the value inside each bar, so the mirror labels stay
            // hidden.
            QVERIFY(w.mirrorLabel(r)->isHidden());
        }
        // Bars keep the table's bar maximum: RPM rows 10000, and battery volts held x100, so 20.40
        // V gives 2040.
        QCOMPARE(w.bar(BarRowOf("pbRPMcas"))->maximum(), 10000.0);
        QCOMPARE(w.bar(BarRowOf("pbRpmREF"))->maximum(), 10000.0);
        QCOMPARE(w.bar(BarRowOf("pbBatt"))->maximum(), 2040.0);
        // Panels and scale labels take the window's Button and ButtonText colours, which is what
        // the two system-colour frame settings resolve to.
        const QColor face = w.palette().color(QPalette::Button);
        QCOMPARE(w.panelFrame(0)->palette().color(QPalette::Window), face);
        QCOMPARE(w.scaleLabel(0, true)->palette().color(QPalette::WindowText), w.palette().color(QPalette::ButtonText));
    }

    // The text drawn in a bar is the last in-range text; out of range and
    // "N/A" move only the value.
    void customBarText() {
        twtest::Sandbox sb;
        AppState& s = *sb.state;
        Defaults(s.Settings);
        s.LinkUp = true;
        s.Engine.ResetEngineScreen();
        CustomBarDisplay w(s);
        GradientBar* vs = w.bar(BarRowOf("pbVS"));
        GradientBar* o2 = w.bar(BarRowOf("pbO2RH"));
        // After ResetEngineScreen a bar has no text until an in-range reading arrives.
        QCOMPARE(vs->text(), QString());
        SetField(s, Eng::Speed, QStringLiteral("150"));
        // A comma as the decimal mark still gives the value 45.5, but the text is kept as typed.
        SetField(s, Eng::O2RH, QStringLiteral("0,455"));
        QTRY_COMPARE(vs->value(), 150.0);
        QCOMPARE(vs->text(), QStringLiteral("150"));
        QCOMPARE(o2->value(), 45.5);
        QCOMPARE(o2->text(), QStringLiteral("0,455"));
        SetField(s, Eng::Speed, QStringLiteral("200"));
        // Speed 200 passes the 160 limit: the value pins to 160 while the text stays at 150.
        QTRY_COMPARE(vs->value(), 160.0);
        QCOMPARE(vs->text(), QStringLiteral("150"));
        SetField(s, Eng::Speed, QStringLiteral("N/A"));
        QTRY_COMPARE(vs->value(), 0.0);
        QCOMPARE(vs->text(), QStringLiteral("150"));
        // The fraction is the value over the bar range: 0 of 160 here.
        QCOMPARE(vs->fraction(), 0.0);
        // RPMpos drives the pbRPMcas bar, and 5000 of its 10000 maximum is half.
        SetField(s, Eng::RPMpos, QStringLiteral("5000"));
        QTRY_COMPARE(w.bar(BarRowOf("pbRPMcas"))->fraction(), 0.5);
    }

    // The value under a plain bar is Times New Roman 12, the text inside a
    // custom bar Times New Roman 18 regular: regular on the bold panel, and
    // no font of the window takes its weight from where it lies.
    void fontsAsGiven_data() {
        QTest::addColumn<bool>("custom");
        QTest::newRow("plain bars: the values under the bars") << false;
        QTest::newRow("custom bars: the text inside the bars") << true;
    }
    void fontsAsGiven() {
        QFETCH(bool, custom);
        twtest::Sandbox sb;
        AppState& s = *sb.state;
        Defaults(s.Settings);
        // The unique_ptr deletes the display even when a QVERIFY below returns early.
        std::unique_ptr<BarScreen> w;
        if (custom) w = std::make_unique<CustomBarDisplay>(s);
        else w = std::make_unique<BarDisplay>(s);
        for (int row = 0; row < kBarCount; ++row) {
            // Each panel caption is bold, so the checks below prove that the value font does not
            // inherit that weight.
            QVERIFY(w->panelFrame(row)->font().bold());  // the panel's caption
            const QFont f = custom ? static_cast<CustomBarDisplay*>(w.get())->bar(row)->font()
                                   : w->mirrorLabel(row)->font();
            QCOMPARE(f.family(), QStringLiteral("Liberation Serif"));
            QCOMPARE(f.pointSizeF(), custom ? 18.0 : 12.0);
            QCOMPARE(f.weight(), QFont::Normal);
            QVERIFY(!f.italic());
        }
        QCOMPARE(twtest::WeightsTakenFromParent(w.get()), QStringList());
    }

    // OpenBarDisplay reads BarCustomShow at each call, so flipping it between the two calls picks
    // the other class, told apart by object name.
    void barDisplayButtonPicksTheDisplay() {
        twtest::Sandbox sb;
        AppState& s = *sb.state;
        Defaults(s.Settings);
        s.LinkUp = true;
        QWidget host;
        host.resize(1100, 800);
        s.Settings.BarCustomShow = false;
        QPointer<BarScreen> plain = OpenBarDisplay(s, nullptr, &host);
        QCOMPARE(plain->objectName(), QStringLiteral("frmBarDisplay"));
        // The first display is deleted before the second is opened, so only one is ever in the
        // host.
        delete plain.data();
        s.Settings.BarCustomShow = true;
        QPointer<BarScreen> custom = OpenBarDisplay(s, nullptr, &host);
        QCOMPARE(custom->objectName(), QStringLiteral("frmCustomBar"));
        QVERIFY(qobject_cast<CustomBarDisplay*>(custom.data()));
        delete custom.data();
    }

    void storedColourConversion() {
        QPalette p;
        p.setColor(QPalette::Button, QColor(1, 2, 3));
        p.setColor(QPalette::ButtonText, QColor(4, 5, 6));
        // Plain values decode as red + green*256, so 255 is red and 65280 is green.
        QCOMPARE(StoredColourToQColor(255, p), QColor(255, 0, 0));
        QCOMPARE(StoredColourToQColor(65280, p), QColor(0, 255, 0));
        // Odd palette colours are used so that a default palette could not pass these checks by
        // chance.
        QCOMPARE(StoredColourToQColor(-2147483633, p), QColor(1, 2, 3));
        QCOMPARE(StoredColourToQColor(-2147483630, p), QColor(4, 5, 6));
    }

    // The gradient bar alone, as the bar-style settings use it.
    void gradientBar() {
        QWidget parent;
        // The parent counts the key presses it sees through an event filter, to show that the bar
        // passes keys on after emitting its signal.
        int parentKeys = 0;
        struct KeyCounter : QObject {
            int* n;
            explicit KeyCounter(int* c) : n(c) {}
            bool eventFilter(QObject*, QEvent* e) override {
                if (e->type() == QEvent::KeyPress) ++*n;
                // Returning false lets the event go on to the parent as usual.
                return false;
            }
        } counter(&parentKeys);
        parent.installEventFilter(&counter);
        auto* bar = new GradientBar(&parent);
        // A new bar spans 0 to 10000 until setMaximum is called.
        QCOMPARE(bar->minimum(), 0.0);
        QCOMPARE(bar->maximum(), 10000.0);
        bar->setMaximum(160);
        bar->setValue(40);
        // 40 of 160 is 0.25; the 500 below is clamped to a full bar.
        QCOMPARE(bar->fraction(), 0.25);
        bar->setValue(500);
        QCOMPARE(bar->fraction(), 1.0);
        bar->setMaximum(0);  // no range: nothing filled, nothing divided by zero
        QCOMPARE(bar->fraction(), 0.0);

        BarStyle st;
        st.border = 6;
        st.fg1 = 255;  // red
        // A system-colour fore value makes the text colour follow the bar's own palette
        // ButtonText.
        st.fore = -2147483630;
        bar->setStoredStyle(st);
        QCOMPARE(bar->borderStyle(), 6);
        QCOMPARE(bar->fill1(), QColor(255, 0, 0));
        QCOMPARE(bar->textColour(), bar->palette().color(QPalette::ButtonText));

        QSignalSpy keys(bar, &GradientBar::keyPressed);
        parent.show();
        bar->setFocus();
        QTest::keyClick(bar, Qt::Key_Escape);
        QCOMPARE(keys.size(), 1);
        QCOMPARE(keys[0][0].toInt(), int(Qt::Key_Escape));
        QCOMPARE(parentKeys, 1);  // passed on

        // Every border, fade and fade style draws (looked at in the render).
        QWidget sheet;
        // Seven rows of 36 px, one per border 0..6, and three columns of 210 px, one per fade
        // 0..2; blend and fade style change with the row, so each of their values is drawn
        // somewhere.
        sheet.resize(640, 7 * 36 + 8);
        for (int b = 0; b <= 6; ++b) {
            for (int f = 0; f <= 2; ++f) {
                auto* g = new GradientBar(&sheet);
                g->setGeometry(8 + f * 210, 8 + b * 36, 200, 30);
                g->setMaximum(100);
                // Values of 30 to 90 on a range of 100 leave every bar partly filled.
                g->setValue(30 + 10 * b);
                g->setBorderStyle(b);
                g->setFade(f);
                g->setFadeStyle(b % 2);
                g->setBlend(b);
                g->setText(QStringLiteral("B%1 F%2").arg(b).arg(f));
            }
        }
        QTemporaryDir tmp;
        // TW_RENDER_DIR chooses where the picture goes; when it is unset, the picture goes to a
        // temporary folder that is removed at the end of the test.
        const QString out = qEnvironmentVariable("TW_RENDER_DIR", tmp.path());
        QVERIFY(sheet.grab().save(out + QStringLiteral("/gradient_bars.png")));
    }

    // Looked at once as a user would (written to the test's data folder).
    void renders() {
        twtest::Sandbox sb;
        AppState& s = *sb.state;
        Defaults(s.Settings);
        s.LinkUp = true;
        s.Engine.ResetEngineScreen();
        // One text per engine field in field order; the loop stops when either the texts or the
        // fields run out.
        const QStringList texts = {"2500", "1980", "1.45", "1.47", "185", "0.455", "0,620", "34", "13.80",
                                   "0.52", "88",   "95",   "2.10", "3.25", "15",  "100",  "104",  "98",
                                   "102",  "RICH", "LEAN", "3.30"};
        {
            // All writes happen inside this Batch scope, which ends before either display is
            // built.
            ValueSet::Batch b(s.Engine);
            for (int f = 0; f < texts.size() && f < Eng::FieldCount; ++f) s.Engine.setText(f, texts[f]);
        }
        BarDisplay plain(s);
        CustomBarDisplay custom(s);
        // Field 0's text 2500 appears in the custom bar and in the plain mirror before either
        // picture is taken.
        QTRY_COMPARE(custom.bar(0)->text(), QStringLiteral("2500"));
        QTRY_COMPARE(plain.mirrorLabel(0)->text(), QStringLiteral("2500"));
        // Unless TW_RENDER_DIR is set, the pictures go to the sandbox folder.
        const QString out = qEnvironmentVariable("TW_RENDER_DIR", sb.dir.path());
        QVERIFY(plain.grab().save(out + QStringLiteral("/bar_display.png")));
        QVERIFY(custom.grab().save(out + QStringLiteral("/custom_bar_display.png")));
    }
};

QTEST_MAIN(TestBarDisplays)
#include "tst_bar_displays.moc"
