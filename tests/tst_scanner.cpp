// Skin-mode scanner: the menu state machine as a table of key presses, the
// data and input/output pages, the unit options, Esc, the link going down,
// dragging and the way back to the main window.
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

#include "DisplayRig.h"
#include "common/ui/KeyConventions.h"
#include "common/ui/Prompter.h"
#include "common/ui/WindowOwner.h"
#include "displays/ScannerMenu.h"
#include "displays/ui/ScannerWindow.h"
#include "displays/ui/SkinArtwork.h"
#include "displays/ui/SkinLoader.h"

using namespace tw;
using M = ScannerMenu;

namespace {
// Keys: s splash end, b back, o OK, f forward.
void Press(ScannerMenu& m, const QString& keys) {
    // Each character becomes one call on the menu, in string order; any character other than s, b,
    // o or f is skipped without effect, so a mistyped table row silently loses that press.
    for (QChar k : keys) {
        if (k == QLatin1Char('s')) m.SplashEnd();
        else if (k == QLatin1Char('b')) m.Back();
        else if (k == QLatin1Char('o')) m.Ok();
        else if (k == QLatin1Char('f')) m.Forward();
    }
}

QString ItemShown(const ScannerMenu& m) {
    // A highlighted unit value is not a list item, so it gets a fixed name here that the tables
    // can compare against, such as "temperature value" in the OPTION rows.
    switch (m.valueHighlight()) {
        case M::ValueHighlight::Temperature: return QStringLiteral("temperature value");
        case M::ValueHighlight::Speed: return QStringLiteral("speed value");
        default: break;
    }
    // Otherwise the name is the item text for the frame now shown at its highlighted index; the
    // splash row expects this to be empty.
    return M::ItemText(m.visibleFrame(), m.highlighted());
}
}  // namespace

// Drives ScannerMenu directly with key strings, then drives ScannerWindow through its keys, the
// keyboard, the mouse and link changes, checking what is shown and which callbacks run.
class TestScanner : public QObject {
    Q_OBJECT
private slots:
    // Each row starts a fresh menu, types its key string and names the expected state tag, title,
    // visible frame and highlighted item; the tag tells apart sub-states that share a title, as
    // "ENGINE PARAMETER" and "INPUT/OUTPUT ENGINE" do.
    void machine_data() {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("frame");
        QTest::addColumn<QString>("highlighted");

        // Frames are stored as ints because the column type is int; machine() casts the menu's
        // frame the same way before comparing.
        const int splash = int(M::Frame::Splash), select = int(M::Frame::Select), sub = int(M::Frame::SubMenu),
                  option = int(M::Frame::Option), data = int(M::Frame::Data);
        // Until SplashEnd, back, OK and forward change nothing; tag, title and item all stay
        // empty.
        QTest::newRow("splash: keys do nothing") << "bofof" << "" << "" << splash << "";
        QTest::newRow("splash end") << "s" << "SELECT MODULE" << "SELECT MODULE" << select << "ENGINE";
        QTest::newRow("forward") << "sf" << "SELECT MODULE" << "SELECT MODULE" << select << "A/T TRANSMISSION";
        // The select list holds six items in the order ENGINE, A/T TRANSMISSION, S-HICAS, A/C,
        // OPTION, EXIT, so six forwards from ENGINE come back to ENGINE, and one back from ENGINE
        // wraps to EXIT.
        QTest::newRow("forward from EXIT wraps") << "sffffff" << "SELECT MODULE" << "SELECT MODULE" << select << "ENGINE";
        QTest::newRow("back from ENGINE is EXIT") << "sb" << "SELECT MODULE" << "SELECT MODULE" << select << "EXIT";
        // OK on the A/T, S-HICAS and A/C items leaves the menu exactly where it was.
        QTest::newRow("OK on A/T") << "sfo" << "SELECT MODULE" << "SELECT MODULE" << select << "A/T TRANSMISSION";
        QTest::newRow("OK on S-HICAS") << "sffo" << "SELECT MODULE" << "SELECT MODULE" << select << "S-HICAS";
        QTest::newRow("OK on A/C") << "sfffo" << "SELECT MODULE" << "SELECT MODULE" << select << "A/C";
        // The engine menu has five items (<BACK>, DATA PARAMETER, INPUT/OUTPUT DATA, ACTIVE TEST,
        // TROUBLE CODES), so five forwards wrap to <BACK>.
        QTest::newRow("ENGINE opens the menu") << "so" << "MENU" << "MENU" << sub << "<BACK>";
        QTest::newRow("menu back from <BACK> wraps") << "sob" << "MENU" << "MENU" << sub << "TROUBLE CODES";
        QTest::newRow("menu forward wraps") << "sofffff" << "MENU" << "MENU" << sub << "<BACK>";
        QTest::newRow("menu <BACK>") << "soo" << "SELECT MODULE" << "SELECT MODULE" << select << "ENGINE";
        QTest::newRow("ACTIVE TEST does nothing") << "sofffo" << "MENU" << "MENU" << sub << "ACTIVE TEST";
        QTest::newRow("TROUBLE CODES does nothing") << "soffffo" << "MENU" << "MENU" << sub << "TROUBLE CODES";
        // The data page has no highlighted item; its tag "ENGINE PARAMETER" differs from the title
        // "DATA PARAMETER" that is shown.
        QTest::newRow("data page") << "sofo" << "ENGINE PARAMETER" << "DATA PARAMETER" << data << "";
        QTest::newRow("data page ignores OK and forward") << "sofoofof" << "ENGINE PARAMETER" << "DATA PARAMETER" << data << "";
        // Leaving a data page returns to the menu with the item that opened it still highlighted.
        QTest::newRow("back from data keeps DATA PARAMETER") << "sofob" << "MENU" << "MENU" << sub << "DATA PARAMETER";
        QTest::newRow("input/output page") << "soffo" << "INPUT/OUTPUT ENGINE" << "INPUT/OUTPUT" << data << "";
        QTest::newRow("back from I/O keeps its item") << "soffob" << "MENU" << "MENU" << sub << "INPUT/OUTPUT DATA";
        // Trace: so, ff to INPUT/OUTPUT DATA, o, b back to the menu on that item, bb to <BACK>, o
        // to select, o reopens the menu; it starts again at <BACK> and does not keep INPUT/OUTPUT
        // DATA.
        QTest::newRow("menu again from select starts at <BACK>") << "soffobbboo" << "MENU" << "MENU" << sub << "<BACK>";
        // Trace: sb reaches EXIT, five forwards reach OPTION, o opens it and o on <BACK> returns;
        // the select list still highlights OPTION.
        QTest::newRow("select keeps its highlight") << "sbfffffoo" << "SELECT MODULE" << "SELECT MODULE" << select << "OPTION";
        // The option list has four items (<BACK>, TEMPERATURE, SPEED, RESTORE DEFAULT); back from
        // <BACK> wraps to RESTORE DEFAULT.
        QTest::newRow("OPTION") << "sbbo" << "OPTION" << "OPTION" << option << "<BACK>";
        QTest::newRow("option back wraps") << "sbbob" << "OPTION" << "OPTION" << option << "RESTORE DEFAULT";
        QTest::newRow("option forward wraps") << "sbboffff" << "OPTION" << "OPTION" << option << "<BACK>";
        QTest::newRow("option <BACK>") << "sbboo" << "SELECT MODULE" << "SELECT MODULE" << select << "OPTION";
        // OK on TEMPERATURE moves the highlight onto the value itself, with the tag "OPTION
        // TEMPERATURE" under the unchanged title "OPTION".
        QTest::newRow("TEMPERATURE") << "sbbofo" << "OPTION TEMPERATURE" << "OPTION" << option << "temperature value";
        QTest::newRow("temperature value ignores forward") << "sbbofoff" << "OPTION TEMPERATURE" << "OPTION" << option << "temperature value";
        QTest::newRow("back from the temperature value") << "sbbofob" << "OPTION" << "OPTION" << option << "TEMPERATURE";
        QTest::newRow("SPEED") << "sbboffo" << "OPTION SPEED" << "OPTION" << option << "speed value";
        QTest::newRow("back from the speed value") << "sbboffob" << "OPTION" << "OPTION" << option << "SPEED";
        // OK on RESTORE DEFAULT applies the defaults (see units_data) and leaves the highlight on
        // that item.
        QTest::newRow("RESTORE DEFAULT stays") << "sbbobo" << "OPTION" << "OPTION" << option << "RESTORE DEFAULT";
        // Trace: sbbo opens OPTION, f moves to TEMPERATURE, b returns to <BACK>, o goes to select
        // and o reopens OPTION at <BACK>.
        QTest::newRow("option comes back at <BACK>") << "sbbofboo" << "OPTION" << "OPTION" << option << "<BACK>";
    }
    // Every row starts from a fresh menu over settings set to F and MPH, so no row depends on
    // another row's unit toggles.
    void machine() {
        QFETCH(QString, keys);
        QFETCH(QString, tag);
        QFETCH(QString, title);
        QFETCH(int, frame);
        QFETCH(QString, highlighted);
        AppSettings s;
        s.TempUnit = QStringLiteral("F");
        s.SpeedUnit = QStringLiteral("MPH");
        ScannerMenu m(s);
        Press(m, keys);
        QCOMPARE(m.stateTag(), tag);
        QCOMPARE(m.title(), title);
        QCOMPARE(int(m.visibleFrame()), frame);
        QCOMPARE(ItemShown(m), highlighted);
        // No row presses OK on EXIT, so none of them may request an exit.
        QVERIFY(!m.exitRequested());
        // Data refresh must be on exactly while a data page (data or input/output) is visible, and
        // off on every other frame.
        QCOMPARE(m.dataRefreshOn(), frame == int(M::Frame::Data));
    }

    void exitFromSelect() {
        AppSettings s;
        ScannerMenu m(s);
        // Reaching EXIT by highlighting it is not enough; only OK on it requests the exit.
        Press(m, QStringLiteral("sb"));
        QVERIFY(!m.exitRequested());
        Press(m, QStringLiteral("o"));
        QVERIFY(m.exitRequested());
    }

    // The key strings join two literals: the first part reaches the unit value and each extra "o"
    // toggles it.
    void units_data() {
        QTest::addColumn<QString>("temp");
        QTest::addColumn<QString>("speed");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("tempAfter");
        QTest::addColumn<QString>("speedAfter");
        QTest::addColumn<QString>("tempShown");
        QTest::addColumn<QString>("speedShown");
        // The rows expect temperature to go from C to F and from any other text to C, and speed to
        // go from MPH to KPH and from any other text to MPH; X and Y check the "other" cases.
        QTest::newRow("toggle temperature") << "F" << "MPH" << "sbbofo" "o" << "C" << "MPH" << "{C}" << "MPH";
        QTest::newRow("toggle twice") << "F" << "MPH" << "sbbofo" "oo" << "F" << "MPH" << "{F}" << "MPH";
        QTest::newRow("from C") << "C" << "KPH" << "sbbofo" "o" << "F" << "KPH" << "{F}" << "KPH";
        QTest::newRow("toggle speed") << "F" << "MPH" << "sbboffo" "o" << "F" << "KPH" << "{F}" << "KPH";
        QTest::newRow("speed from KPH") << "F" << "KPH" << "sbboffo" "o" << "F" << "MPH" << "{F}" << "MPH";
        // RESTORE DEFAULT sets F and MPH whatever the units were before.
        QTest::newRow("restore default") << "C" << "KPH" << "sbbobo" << "F" << "MPH" << "{F}" << "MPH";
        QTest::newRow("odd unit: temperature goes to C") << "X" << "Y" << "sbbofo" "o" << "C" << "Y" << "{C}" << "Y";
        QTest::newRow("odd unit: speed goes to MPH") << "X" << "Y" << "sbboffo" "o" << "X" << "MPH" << "{X}" << "MPH";
    }
    // The menu writes its changes into the AppSettings object it was built over, so the test
    // checks s itself, then the value texts, which show the temperature unit in braces.
    void units() {
        QFETCH(QString, temp);
        QFETCH(QString, speed);
        QFETCH(QString, keys);
        QFETCH(QString, tempAfter);
        QFETCH(QString, speedAfter);
        QFETCH(QString, tempShown);
        QFETCH(QString, speedShown);
        AppSettings s;
        s.TempUnit = temp;
        s.SpeedUnit = speed;
        ScannerMenu m(s);
        Press(m, keys);
        QCOMPARE(s.TempUnit, tempAfter);
        QCOMPARE(s.SpeedUnit, speedAfter);
        QCOMPARE(m.tempValueText(), tempShown);
        QCOMPARE(m.speedValueText(), speedShown);
    }

    // Each row gives a data line index, the raw engine field text, the text shown before, and the
    // text expected now.
    void dataText_data() {
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("previous");
        QTest::addColumn<QString>("shown");
        QTest::newRow("O2 0.045") << 5 << "0.045" << "N/A" << "045";
        QTest::newRow("O2 0.450") << 6 << "0.450" << "N/A" << "450";
        QTest::newRow("O2 0,05 comma") << 5 << "0,05" << "N/A" << "050";
        // N/A never replaces a shown value; the previous text stays.
        QTest::newRow("O2 N/A keeps") << 5 << "N/A" << "045" << "045";
        QTest::newRow("coolant whole") << 0 << "185" << "N/A" << "185";
        // The battery line shows two decimals, so 13.8 becomes "13.80"; a whole coolant value and
        // a negative timing value pass through as typed.
        QTest::newRow("battery two decimals") << 10 << "13.8" << "N/A" << "13.80";
        QTest::newRow("MAF comma") << 2 << "1,45" << "N/A" << "1.45";
        QTest::newRow("timing negative") << 18 << "-5" << "N/A" << "-5";
        QTest::newRow("bank unchanged") << 21 << "LEAN" << "RICH" << "LEAN";
        // Text that is not a number is shown as it is, and replaces the previous text, unlike N/A.
        QTest::newRow("not a number shown unchanged") << 0 << "abc" << "12" << "abc";
        QTest::newRow("N/A keeps the last") << 12 << "N/A" << "800" << "800";
    }
    void dataText() {
        QFETCH(int, line);
        QFETCH(QString, field);
        QFETCH(QString, previous);
        QFETCH(QString, shown);
        QCOMPARE(ScannerDataText(line, field, previous), shown);
    }

    void dataUnits() {
        QCOMPARE(ScannerDataUnit(0, "C", "KPH"), QStringLiteral("C"));
        QCOMPARE(ScannerDataUnit(20, "C", "KPH"), QStringLiteral("C"));
        QCOMPARE(ScannerDataUnit(11, "C", "KPH"), QStringLiteral("KPH"));
        QCOMPARE(ScannerDataUnit(5, "C", "KPH"), QStringLiteral("mV"));
        QCOMPARE(ScannerDataUnit(18, "C", "KPH"), QStringLiteral("BTDC"));
        QCOMPARE(ScannerDataUnit(12, "C", "KPH"), QString());
        // Names are fixed-width: dots fill the name, followed by two spaces.
        QCOMPARE(QString::fromLatin1(ScannerDataLines()[10].name), QStringLiteral("BATTERY.............  "));
    }

    // The window over the value model.
    void windowPages() {
        // The two callbacks are counted: the first as unit captions, the second as the main window
        // being shown; at the end Esc must call each exactly once.
        twtest::LinkedSandbox sb("F", "MPH");
        AppState& s = *sb.state;
        s.Engine.ResetEngineScreen();
        int captions = 0, mainShown = 0;
        QPointer<ScannerWindow> w = new ScannerWindow(s, {[&] { ++captions; }, [&] { ++mainShown; }});
        w->setSkin(DrawScannerSkin());
        w->show();
        QVERIFY(w->splashTimer().isActive());
        // The splash lasts 2200 ms on its timer; the test ends it by calling splashEnd instead of
        // waiting.
        QCOMPARE(w->splashTimer().interval(), 2200);
        QVERIFY(w->frame(M::Frame::Splash)->isVisible());
        QVERIFY(!w->escHint()->isVisible());
        // A key clicked during the splash leaves the splash frame showing.
        w->okKey()->click();  // nothing during the splash
        QVERIFY(w->frame(M::Frame::Splash)->isVisible());
        w->splashEnd();
        QVERIFY(w->frame(M::Frame::Select)->isVisible());
        QVERIFY(!w->frame(M::Frame::Splash)->isVisible());
        QVERIFY(w->escHint()->isVisible());
        QCOMPARE(w->statusLine()->text(), QStringLiteral("SELECT MODULE"));
        QVERIFY(ScannerWindow::IsHighlighted(w->item(M::Frame::Select, M::SelEngine)));

        // Choose C in the options, then the data page shows C.
        w->backKey()->click();
        // Two backs from ENGINE pass through EXIT to OPTION, then OK opens the options, forward
        // reaches TEMPERATURE and OK moves the highlight from the item onto the value.
        w->backKey()->click();
        QVERIFY(ScannerWindow::IsHighlighted(w->item(M::Frame::Select, M::SelOption)));
        w->okKey()->click();
        w->forwardKey()->click();
        w->okKey()->click();
        QVERIFY(ScannerWindow::IsHighlighted(w->tempValue()));
        QVERIFY(!ScannerWindow::IsHighlighted(w->item(M::Frame::Option, M::OptTemperature)));
        // This OK toggles F to C, both in the shown value and in the shared settings.
        w->okKey()->click();
        QCOMPARE(w->tempValue()->text(), QStringLiteral("{C}"));
        QCOMPARE(s.Settings.TempUnit, QStringLiteral("C"));
        w->backKey()->click();  // TEMPERATURE
        w->backKey()->click();  // <BACK>
        w->okKey()->click();
        QCOMPARE(w->statusLine()->text(), QStringLiteral("SELECT MODULE"));
        // Select still highlights OPTION, so forward reaches EXIT and forward again wraps to
        // ENGINE.
        w->forwardKey()->click();  // EXIT
        w->forwardKey()->click();  // ENGINE
        w->okKey()->click();
        w->forwardKey()->click();
        w->okKey()->click();
        QCOMPARE(w->statusLine()->text(), QStringLiteral("DATA PARAMETER"));
        QVERIFY(w->frame(M::Frame::Data)->isVisible());
        QCOMPARE(w->nameLabel(0)->text(), QStringLiteral("COOLANT TEMPERATURE.."));
        QCOMPARE(w->unitLabel(0)->text(), QStringLiteral("C"));
        QCOMPARE(w->unitLabel(20)->text(), QStringLiteral("C"));
        QCOMPARE(w->unitLabel(11)->text(), QStringLiteral("MPH"));
        QVERIFY(w->unitLabel(12)->isHidden());
        QCOMPARE(w->valueLabel(5)->text(), QStringLiteral("N/A"));
        s.Engine.setText(Eng::O2LH, QStringLiteral("0.045"));
        s.Engine.setText(Eng::VBatt, QStringLiteral("13.8"));
        QTRY_COMPARE(w->valueLabel(5)->text(), QStringLiteral("045"));
        QCOMPARE(w->valueLabel(10)->text(), QStringLiteral("13.80"));
        s.Engine.setText(Eng::O2LH, QStringLiteral("N/A"));
        // After a short wait, the N/A written to the field must still not have replaced "045".
        QTest::qWait(20);
        QCOMPARE(w->valueLabel(5)->text(), QStringLiteral("045"));

        // Input/output page.
        w->backKey()->click();
        QCOMPARE(w->statusLine()->text(), QStringLiteral("MENU"));
        QVERIFY(ScannerWindow::IsHighlighted(w->item(M::Frame::SubMenu, M::MenuDataP)));
        w->forwardKey()->click();
        w->okKey()->click();
        QCOMPARE(w->statusLine()->text(), QStringLiteral("INPUT/OUTPUT"));
        QCOMPARE(w->nameLabel(13)->text(), QStringLiteral("EGR SOLENOID........."));
        // The input/output page uses fewer rows than the data page: from row 14 on, name and value
        // are hidden, and no row shows a unit.
        QVERIFY(w->nameLabel(14)->isHidden());
        QVERIFY(w->valueLabel(14)->isHidden());
        QVERIFY(w->unitLabel(0)->isHidden());
        // A switch that is off shows "-", and one that is on shows "ON"; QTRY waits for the
        // refresh each time.
        QCOMPARE(w->valueLabel(0)->text(), QStringLiteral("-"));
        s.Engine.setSwitch(6, true);
        QTRY_COMPARE(w->valueLabel(6)->text(), QStringLiteral("ON"));
        s.Engine.setSwitch(6, false);
        QTRY_COMPARE(w->valueLabel(6)->text(), QStringLiteral("-"));

        // Esc: unit captions, then the main window.
        QTest::keyClick(w.data(), Qt::Key_Escape);
        // Esc closes and deletes the window, which the QPointer shows by becoming null, after
        // calling the captions callback and then the main-window callback.
        QTRY_VERIFY(w.isNull());
        QCOMPARE(captions, 1);
        QCOMPARE(mainShown, 1);
    }

    // The three keys take the keyboard, as keys of a window do: Tab,
    // Shift+Tab and the arrow keys go from key to key, Space and Enter press
    // the one with the keyboard, and it shows: the keyboard starts on OK.
    void keysTakeTheKeyboard_data() {
        // Qt::Key_Backtab is typed with the Shift modifier, as the loop below does.
        QTest::addColumn<QList<int>>("keys");  // typed one after the other (Backtab: Shift+Tab)
        QTest::addColumn<QString>("focus");    // the key with the keyboard then
        QTest::addColumn<QString>("highlighted");
        QTest::newRow("Space") << QList<int>{Qt::Key_Space} << "cmdOk" << "<BACK>";
        QTest::newRow("Enter") << QList<int>{Qt::Key_Return} << "cmdOk" << "<BACK>";
        // Tab moves the keyboard from OK to forward, so two Spaces step forward twice, from ENGINE
        // to S-HICAS; a second Tab reaches back, as Shift+Tab from OK also does.
        QTest::newRow("Tab Space Space") << QList<int>{Qt::Key_Tab, Qt::Key_Space, Qt::Key_Space} << "cmdForward"
                                         << "S-HICAS";
        QTest::newRow("Tab Tab Space") << QList<int>{Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Space} << "cmdBack" << "EXIT";
        QTest::newRow("Shift+Tab Enter") << QList<int>{Qt::Key_Backtab, Qt::Key_Return} << "cmdBack" << "EXIT";
        // Right moves to forward and Left moves to back, like Tab and Shift+Tab here.
        QTest::newRow("Right Enter") << QList<int>{Qt::Key_Right, Qt::Key_Return} << "cmdForward" << "A/T TRANSMISSION";
        QTest::newRow("Left Space") << QList<int>{Qt::Key_Left, Qt::Key_Space} << "cmdBack" << "EXIT";
    }
    void keysTakeTheKeyboard() {
        QFETCH(QList<int>, keys);
        QFETCH(QString, focus);
        QFETCH(QString, highlighted);
        // This is what makes Return press the button that has the keyboard in the Enter row.
        InstallKeyConventions();  // Enter on a button, as the program has it
        twtest::Sandbox sb;
        sb.state->LinkUp = true;
        QPointer<ScannerWindow> w = new ScannerWindow(*sb.state, {[] {}, [] {}});
        w->setSkin(DrawScannerSkin());
        w->show();
        w->activateWindow();
        // Focus checks need an active window, so the test waits for activation before ending the
        // splash.
        QVERIFY(QTest::qWaitForWindowActive(w.data()));
        w->splashEnd();
        QCOMPARE(QApplication::focusWidget(), w->okKey());
        for (int key : keys) {
            // Each key goes to whatever holds the keyboard now, or to the window if nothing does.
            QWidget* at = QApplication::focusWidget() ? QApplication::focusWidget() : w.data();
            QTest::keyClick(at, Qt::Key(key), key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
        }
        QVERIFY(w);
        QCOMPARE(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(), focus);
        QCOMPARE(ItemShown(w->menu()), highlighted);
        // the key with the keyboard looks otherwise than without it
        auto* key = QApplication::focusWidget();
        // Drawing the key with and without the keyboard must give different images, which proves
        // that focus is visibly drawn.
        const QImage with = key->grab().toImage();
        key->clearFocus();
        QVERIFY(key->grab().toImage() != with);
        // The window was created with new and is not closed by this test, so it is deleted here.
        delete w.data();
    }

    // The keyboard starts on OK, with the ring on it, however the window is
    // first shown: by the skin loader alone, or as the window registry shows
    // a window of its own (which asks for the window's first control when
    // the window has not yet become active).
    void keyboardStartsOnOk_data() {
        // False activates the window directly; true lets GiveFocusInside put the keyboard there,
        // as the registry does.
        QTest::addColumn<bool>("asTheRegistryShowsIt");
        QTest::newRow("shown by the skin loader") << false;
        QTest::newRow("shown as the registry shows a window") << true;
    }
    void keyboardStartsOnOk() {
        QFETCH(bool, asTheRegistryShowsIt);
        twtest::Sandbox sb;
        sb.state->LinkUp = true;
        RecordingPrompter prompter;
        // EnterSkinMode builds and shows the window itself, which is why no setSkin or show call
        // appears here.
        QPointer<ScannerWindow> w = EnterSkinMode(*sb.state, prompter, {nullptr, [] {}});
        QVERIFY(w);
        if (asTheRegistryShowsIt) GiveFocusInside(w);
        else w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.data()));
        QTRY_VERIFY(QApplication::focusWidget());
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("cmdOk"));
        // the ring in the display's green, on the left edge of the key
        const auto ringShown = [](QPushButton* key) {
            const QImage img = key->grab().toImage();
            // The ring counts as shown when the pixel at the key's left edge, half-way down, is
            // pure green.
            return QColor(img.pixel(0, img.height() / 2)) == QColor(0x00, 0xFF, 0x00);
        };
        QVERIFY(ringShown(w->okKey()));
        QVERIFY(!ringShown(w->backKey()));
        QVERIFY(!ringShown(w->forwardKey()));
        // still on OK once the splash is over
        w->splashEnd();
        QCOMPARE(QApplication::focusWidget(), w->okKey());
        delete w.data();
    }

    void exitAndLinkLoss_data() {
        // The EXIT item and Esc call the captions callback once, while a link loss calls it zero
        // times; all four cases call the main-window callback once.
        QTest::addColumn<int>("how");  // 0 EXIT item, 1 link down, 2 link-lost slot, 3 Esc during the splash
        QTest::addColumn<int>("captions");
        QTest::newRow("EXIT") << 0 << 1;
        QTest::newRow("link down") << 1 << 0;
        QTest::newRow("link lost") << 2 << 0;
        QTest::newRow("Esc in the splash") << 3 << 1;
    }
    void exitAndLinkLoss() {
        QFETCH(int, how);
        QFETCH(int, captions);
        twtest::Sandbox sb;
        AppState& s = *sb.state;
        s.LinkUp = true;
        int cap = 0, mainShown = 0;
        QPointer<ScannerWindow> w = new ScannerWindow(s, {[&] { ++cap; }, [&] { ++mainShown; }});
        w->setSkin(DrawScannerSkin());
        w->show();
        switch (how) {
            case 0:
                w->splashEnd();
                w->backKey()->click();
                w->okKey()->click();
                break;
            // Only the flag is cleared here; the window is expected to notice it on its own, and
            // the QTRY wait below covers the delay.
            case 1: s.LinkUp = false; break;
            case 2: w->linkLost(); break;
            // Esc is sent to the OK key during the splash and still closes the whole window.
            case 3: QTest::keyClick(w->okKey(), Qt::Key_Escape); break;
        }
        QTRY_VERIFY(w.isNull());
        QCOMPARE(cap, captions);
        QCOMPARE(mainShown, 1);
    }

    void dragging() {
        twtest::Sandbox sb;
        sb.state->LinkUp = true;
        ScannerWindow w(*sb.state, {});
        w.setSkin(DrawScannerSkin());
        w.move(100, 100);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const QPoint start = w.pos();
        // On the window's own picture (the body below the keys).
        QTest::mousePress(&w, Qt::LeftButton, {}, QPoint(150, 450));
        // The move event is built by hand so that it carries the held left button; a move of (30,
        // 20) must move the window by the same amount.
        QMouseEvent move(QEvent::MouseMove, QPointF(180, 470), w.mapToGlobal(QPointF(180, 470)), Qt::NoButton,
                         Qt::LeftButton, {});
        QApplication::sendEvent(&w, &move);
        QTest::mouseRelease(&w, Qt::LeftButton, {}, QPoint(180, 470));
        QCOMPARE(w.pos(), start + QPoint(30, 20));
        // On a key: no drag.
        const QPoint before = w.pos();
        const QPoint onKey = w.okKey()->geometry().center();
        // The press goes to the window at the key's centre, as the key would pass it on; a drag
        // starting on a key must not move the window.
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(onKey), w.mapToGlobal(QPointF(onKey)), Qt::LeftButton,
                          Qt::LeftButton, {});
        QApplication::sendEvent(&w, &press);  // as the key would pass it on
        QMouseEvent move2(QEvent::MouseMove, QPointF(onKey + QPoint(40, 0)), w.mapToGlobal(QPointF(onKey)),
                          Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(&w, &move2);
        QCOMPARE(w.pos(), before);
    }

    // Every value box of the data page shows its whole text: the last glyph
    // of a right-aligned value keeps clear of the box's right edge, and the
    // widest values still clear the left edge.
    void valueBoxesShowTheirLastGlyph() {
        twtest::LinkedSandbox sb("F", "MPH");
        AppState& s = *sb.state;
        s.Engine.ResetEngineScreen();
        // a wide text for each line, in the order of the lines
        const QStringList widest = {"-40", "-40",  "5.00", "5.00", "5.00", "0.999", "0.999", "25.50",
                                    "25.50", "100", "15.98", "255", "12000", "12000", "200", "200",
                                    "200", "200", "-10", "5.00", "-40", "RICH", "LEAN"};
        for (int line = 0; line < kScannerLines; ++line)
            s.Engine.setText(ScannerDataLines()[std::size_t(line)].engineField, widest[line]);
        ScannerWindow w(s, {});
        w.setSkin(DrawScannerSkin());
        w.show();
        w.splashEnd();
        w.okKey()->click();
        w.forwardKey()->click();
        w.okKey()->click();
        QTRY_COMPARE(w.valueLabel(12)->text(), QStringLiteral("12000"));
        for (int line = 0; line < kScannerLines; ++line) {
            QLabel* box = w.valueLabel(line);
            const QImage image = box->grab().toImage();
            // A pixel column counts as text when any pixel in it has a green level above 0x20,
            // which also catches the glyphs' soft edges on the black box.
            auto textIn = [&image](int x) {  // any of the value's green (edges too) on the black box
                for (int y = 0; y < image.height(); ++y)
                    if (qGreen(image.pixel(x, y)) > 0x20) return true;
                return false;
            };
            bool drawn = false;
            for (int x = 0; x < image.width(); ++x) drawn = drawn || textIn(x);
            QVERIFY2(drawn, qPrintable(box->text()));
            const QString what = QStringLiteral("line %1: %2").arg(line + 1).arg(box->text());
            // Neither the last nor the first pixel column may touch text, so right-aligned values
            // must neither be clipped on the right nor overflow on the left.
            QVERIFY2(!textIn(image.width() - 1), qPrintable(what));
            QVERIFY2(!textIn(0), qPrintable(what));
        }
    }

    void renders() {
        twtest::LinkedSandbox sb("F", "MPH");
        AppState& s = *sb.state;
        s.Engine.ResetEngineScreen();
        // One text per engine field, in field order; the list must hold at least Eng::FieldCount
        // entries.
        const QStringList texts = {"2500", "1980", "1.45", "1.47", "185", "0.455", "0.620", "34", "13.80",
                                   "0.52", "88",   "95",   "2.10", "3.25", "15",  "100",  "104",  "98",
                                   "102",  "101",  "RICH", "LEAN", "3.30"};
        for (int f = 0; f < Eng::FieldCount; ++f) s.Engine.setText(f, texts[f]);
        s.Engine.setSwitch(2, true);
        s.Engine.setSwitch(6, true);
        ScannerWindow w(s, {});
        w.setSkin(DrawScannerSkin());
        w.show();
        // Images go to TW_RENDER_DIR if it is set, otherwise into the sandbox directory.
        const QString out = qEnvironmentVariable("TW_RENDER_DIR", sb.dir.path());
        w.splashEnd();
        QVERIFY(w.grab().save(out + QStringLiteral("/scanner_select.png")));
        w.okKey()->click();
        w.forwardKey()->click();
        w.okKey()->click();
        QTRY_COMPARE(w.valueLabel(0)->text(), QStringLiteral("185"));
        QVERIFY(w.grab().save(out + QStringLiteral("/scanner_data.png")));
        w.backKey()->click();
        w.forwardKey()->click();
        w.okKey()->click();
        QVERIFY(w.grab().save(out + QStringLiteral("/scanner_io.png")));
        // Back from input/output lands on INPUT/OUTPUT DATA, so two more backs reach <BACK>, and
        // OK returns to select on ENGINE; two backs from there reach OPTION.
        w.backKey()->click();  // menu, INPUT/OUTPUT DATA
        w.backKey()->click();
        w.backKey()->click();  // <BACK>
        w.okKey()->click();    // select, ENGINE
        w.backKey()->click();
        w.backKey()->click();  // OPTION
        w.okKey()->click();
        w.forwardKey()->click();
        w.okKey()->click();    // the temperature value
        QCOMPARE(w.menu().stateTag(), QStringLiteral("OPTION TEMPERATURE"));
        QVERIFY(w.grab().save(out + QStringLiteral("/scanner_option.png")));
    }
};

// QTEST_MAIN supplies main with a QApplication, and the moc include is needed because the Q_OBJECT
// class is declared in this .cpp file.
QTEST_MAIN(TestScanner)
#include "tst_scanner.moc"
