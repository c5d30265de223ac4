// Scope sampling: channel choice, factors, rounding, "N/A" switching off;
// the keyboard in the scope window's selector lists and on its interval bar.
#include <QtTest>

#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QScrollBar>
#include <QStyleOptionSlider>

#include "DisplayRig.h"
#include "common/ui/KeyConventions.h"
#include "displays/ScopeSampler.h"
#include "displays/ui/ScopeWindow.h"
#include "params/EngineValues.h"

using namespace tw;

namespace {

// A scope window on an active main window, its sampling timer stopped, the
// keyboard as the program has it.
struct ActiveScope {
    twtest::LinkedSandbox sb;
    EngineValues eng;
    ScopeSampler sampler;
    QWidget engineScreen;
    QWidget main;
    ScopeWindow* scope = nullptr;
    ActiveScope() {
        InstallKeyConventions();
        main.resize(1000, 740);
        scope = new ScopeWindow(*sb.state, eng, sampler, &engineScreen, &main);
        scope->timer().stop();
    }
    bool shown() {
        main.show();
        main.activateWindow();
        return QTest::qWaitForWindowActive(&main);
    }
};

}  // namespace

class TstScope : public QObject {
    Q_OBJECT
private slots:
    void entries() {
        QCOMPARE(ScopeSampler::Entries().size(), 21);
        QCOMPARE(ScopeSampler::Entries().first(), QStringLiteral("            -SELECT-"));
        QCOMPARE(ScopeSampler::Entries().at(20), QStringLiteral("A/F SELF LEARN RH"));
        QCOMPARE(ScopeSampler::EntryFactor(7, "F", "MPH"), QStringLiteral(".63"));
        QCOMPARE(ScopeSampler::EntryFactor(7, "F", "KPH"), QStringLiteral(".4"));
        QCOMPARE(ScopeSampler::EntryFactor(9, "C", "KPH"), QStringLiteral(".4"));
        QCOMPARE(ScopeSampler::EntryFactor(11, "F", "KPH"), QStringLiteral(".22"));
        QCOMPARE(ScopeSampler::EntryFactor(10, "F", "KPH"), QStringLiteral("0.01"));
    }

    void sample_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("factor");
        QTest::addColumn<int>("sample");
        QTest::newRow("rpm 750") << "750" << "0.017" << 13;    // 12.75
        QTest::newRow("half to even down") << "2.5" << "1" << 2;
        QTest::newRow("half to even up") << "3.5" << "1" << 4;
        QTest::newRow("negative half") << "-2.5" << "1" << -2;
        QTest::newRow("timing") << "-5" << ".4" << -2;          // -2.0
        QTest::newRow("no number") << "LEAN" << "7" << 0;
        QTest::newRow("empty factor") << "12" << "" << 0;
        QTest::newRow("comma replaced") << "12.5" << "1" << 12;  // as stored: "12,5" -> "12.5"
        QTest::newRow("huge") << "1e300" << "1" << 0;
    }
    void sample() {
        QFETCH(QString, value);
        QFETCH(QString, factor);
        QFETCH(int, sample);
        QCOMPARE(ScopeSampler::Sample(value, factor), sample);
    }

    // A new channel draws a flat line pushed out from the right by live
    // samples; a decimal comma is stored as a point.
    void liveSamplesScrollIn() {
        EngineValues eng;
        ScopeSampler s;
        s.select(0, 1);  // RPM
        QVERIFY(s.channelOn(0));
        eng.setText(Eng::RPMpos, QStringLiteral("750"));
        auto shown = s.tick(eng, "F", "MPH");
        QCOMPARE(shown[0], QStringLiteral("750"));
        QCOMPARE(shown[1], QString());
        QCOMPARE(s.trace(0)[150], 13);
        QCOMPARE(s.trace(0)[149], 0);
        eng.setText(Eng::RPMpos, QStringLiteral("1000"));
        s.tick(eng, "F", "MPH");
        QCOMPARE(s.trace(0)[149], 13);
        QCOMPARE(s.trace(0)[150], 17);

        s.select(1, 8);  // BATTERY
        eng.setText(Eng::VBatt, QStringLiteral("12,5"));
        shown = s.tick(eng, "F", "MPH");
        QCOMPARE(shown[1], QStringLiteral("12,5"));
        QCOMPARE(s.valueText(1), QStringLiteral("12.5"));
        QCOMPARE(s.factor(1), QStringLiteral("5"));
        QCOMPARE(s.trace(1)[150], 62);  // 62.5 -> 62
        for (int i = 0; i < 150; ++i) s.tick(eng, "F", "MPH");
        for (int i = 0; i <= 150; ++i) QCOMPARE(s.trace(1)[i], 62);
    }

    // "N/A" turns a channel off; off, only the newest sample is overwritten;
    // the channel comes back only when an entry is chosen again, with its old
    // trace.
    void naSwitchesOffUntilChosenAgain() {
        EngineValues eng;
        ScopeSampler s;
        s.select(2, 16);  // IDLE AIR, factor 1
        for (int v = 1; v <= 5; ++v) {
            eng.setText(Eng::AirValve, QString::number(v));
            s.tick(eng, "F", "MPH");
        }
        QCOMPARE(s.trace(2)[146], 1);
        QCOMPARE(s.trace(2)[150], 5);
        eng.setText(Eng::AirValve, QStringLiteral("N/A"));
        const auto shown = s.tick(eng, "F", "MPH");
        QCOMPARE(shown[2], QStringLiteral("N/A"));
        QVERIFY(!s.channelOn(2));
        QCOMPARE(s.trace(2)[149], 4);  // nothing moved
        QCOMPARE(s.trace(2)[150], 0);  // "N/A" reads as 0
        eng.setText(Eng::AirValve, QStringLiteral("9"));
        s.tick(eng, "F", "MPH");
        QVERIFY(!s.channelOn(2));       // a value does not switch it on
        QCOMPARE(s.trace(2)[149], 4);
        QCOMPARE(s.trace(2)[150], 9);
        s.select(2, 16);
        QVERIFY(s.channelOn(2));
        s.tick(eng, "F", "MPH");
        QCOMPARE(s.trace(2)[148], 4);
        QCOMPARE(s.trace(2)[149], 9);
        QCOMPARE(s.trace(2)[150], 9);
    }

    // Entry 0 switches off and reads nothing; a new entry continues the trace;
    // the unit in force at each tick picks the factor.
    void switchOffAndRechoose() {
        EngineValues eng;
        ScopeSampler s;
        eng.setText(Eng::Coolant, QStringLiteral("100"));
        eng.setText(Eng::Speed, QStringLiteral("50"));
        s.select(3, 9);  // COOLANT
        s.tick(eng, "F", "MPH");
        QCOMPARE(s.trace(3)[150], 22);
        s.tick(eng, "C", "MPH");
        QCOMPARE(s.trace(3)[150], 40);
        s.select(3, 7);  // SPEED continues the same trace
        s.tick(eng, "C", "KPH");
        QCOMPARE(s.trace(3)[149], 40);
        QCOMPARE(s.trace(3)[150], 20);
        s.select(3, 0);
        QVERIFY(!s.channelOn(3));
        eng.setText(Eng::Speed, QStringLiteral("100"));
        const auto shown = s.tick(eng, "C", "KPH");
        QCOMPARE(shown[3], QString());
        QCOMPARE(s.valueText(3), QStringLiteral("50"));  // nothing read
        QCOMPARE(s.trace(3)[149], 40);
        QCOMPARE(s.trace(3)[150], 20);
    }

    // The selector lists take no typed character, but Tab and Shift+Tab
    // move on, the arrow keys choose (the channel follows) and Esc closes.
    // Every list starts at entry 2 (MAF LH); `keys` go to where the keyboard
    // is, one after the other.
    void scopeListKeys_data() {
        QTest::addColumn<int>("from");      // the list the keyboard starts on
        QTest::addColumn<QString>("keys");  // QKeySequence text
        QTest::addColumn<QString>("to");    // where the keyboard ends ("" closed)
        QTest::addColumn<int>("entry");     // the first list's entry then
        QTest::newRow("Tab") << 0 << "Tab" << "cmbSelect1_1" << 2;
        QTest::newRow("Tab Tab") << 0 << "Tab, Tab" << "cmbSelect1_2" << 2;
        QTest::newRow("Shift+Tab") << 1 << "Shift+Tab" << "cmbSelect1_0" << 2;
        QTest::newRow("Tab from the last list") << 6 << "Tab" << "HScroll1" << 2;
        QTest::newRow("Down chooses") << 0 << "Down" << "cmbSelect1_0" << 3;
        QTest::newRow("Up chooses") << 0 << "Up" << "cmbSelect1_0" << 1;
        QTest::newRow("letter, Space, then Down") << 0 << "T, Space, 4, Down" << "cmbSelect1_0" << 3;
        QTest::newRow("Down, Tab, Esc") << 0 << "Down, Tab, Esc" << "" << 3;
    }
    void scopeListKeys() {
        QFETCH(int, from);
        QFETCH(QString, keys);
        QFETCH(QString, to);
        QFETCH(int, entry);
        twtest::LinkedSandbox sb;
        EngineValues eng;
        ScopeSampler sampler;
        QWidget engineScreen;
        QWidget main;
        main.resize(1000, 740);
        auto* scope = new ScopeWindow(*sb.state, eng, sampler, &engineScreen, &main);
        QPointer<ScopeWindow> alive = scope;
        scope->timer().stop();
        for (int k = 0; k < 7; ++k) scope->choose(k, 2);
        main.show();
        main.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&main));
        scope->list(from)->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(scope->list(from)->hasFocus());
        const QKeySequence seq = QKeySequence::fromString(keys);
        for (int i = 0; i < seq.count(); ++i) {
            QVERIFY(alive);
            QWidget* f = QApplication::focusWidget();
            QVERIFY(f);
            QTest::keyClick(f, seq[i].key(), seq[i].keyboardModifiers());
            QVERIFY(!QApplication::activePopupWidget());  // no list opened
        }
        if (to.isEmpty()) {
            QTRY_VERIFY(!alive);
        } else {
            QVERIFY(alive);
            QCOMPARE(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(), to);
            QCOMPARE(scope->list(0)->currentIndex(), entry);
            QCOMPARE(scope->nameLabel(0)->text(), ScopeSampler::Entries().at(entry));
        }
        QCOMPARE(sampler.selected(0), entry);
    }

    // The interval bar: the keys move it the way its arrow buttons do (the
    // right one raises the interval), and the interval follows.
    void intervalBar_data() {
        QTest::addColumn<int>("from");
        QTest::addColumn<QString>("input");  // a key, or "left button" / "right button"
        QTest::addColumn<int>("to");
        QTest::newRow("right button") << 50 << "right button" << 51;
        QTest::newRow("left button") << 60 << "left button" << 59;
        QTest::newRow("Right") << 50 << "Right" << 51;
        QTest::newRow("Left") << 60 << "Left" << 59;
        QTest::newRow("Right at the maximum") << 120 << "Right" << 120;
        QTest::newRow("Left at the minimum") << 50 << "Left" << 50;
        QTest::newRow("PageDown") << 50 << "PgDown" << 55;
        QTest::newRow("End") << 50 << "End" << 120;
    }
    void intervalBar() {
        QFETCH(int, from);
        QFETCH(QString, input);
        QFETCH(int, to);
        ActiveScope rig;
        QVERIFY(rig.shown());
        ScopeWindow* scope = rig.scope;
        QScrollBar* bar = scope->scrollBar();
        bar->setValue(from);
        if (input.endsWith(QLatin1String("button"))) {
            QStyleOptionSlider opt;
            opt.initFrom(bar);
            opt.orientation = Qt::Horizontal;
            opt.minimum = bar->minimum();
            opt.maximum = bar->maximum();
            opt.sliderPosition = opt.sliderValue = bar->value();
            opt.singleStep = bar->singleStep();
            opt.pageStep = bar->pageStep();
            opt.state |= QStyle::State_Horizontal;
            const auto part = input.startsWith(QLatin1String("right")) ? QStyle::SC_ScrollBarAddLine
                                                                        : QStyle::SC_ScrollBarSubLine;
            const QRect button = bar->style()->subControlRect(QStyle::CC_ScrollBar, &opt, part, bar);
            QVERIFY(button.isValid());
            QTest::mouseClick(bar, Qt::LeftButton, {}, button.center());
        } else {
            bar->setFocus(Qt::TabFocusReason);
            QTRY_VERIFY(bar->hasFocus());
            const QKeySequence key = QKeySequence::fromString(input);
            QTest::keyClick(bar, key[0].key(), key[0].keyboardModifiers());
        }
        QCOMPARE(bar->value(), to);
        QCOMPARE(scope->timer().interval(), to);
        QCOMPARE(scope->findChild<QLabel*>(QStringLiteral("lblRefreshValue"))->text(), QString::number(to));
    }

    // The interval bar takes the keyboard and shows that it has it, however
    // the keyboard got there: the bar looks otherwise with the keyboard than
    // without it at the same value, and looks as before once it moves on.
    void intervalBarShowsTheKeyboard_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("Tab from the last list") << "Tab";
        QTest::newRow("Shift+Tab from the first list") << "Shift+Tab";
        QTest::newRow("a click on the bar") << "click";
    }
    void intervalBarShowsTheKeyboard() {
        QFETCH(QString, how);
        ActiveScope rig;
        QVERIFY(rig.shown());
        ScopeWindow* scope = rig.scope;
        QScrollBar* bar = scope->scrollBar();
        QComboBox* from = scope->list(how == QLatin1String("Shift+Tab") ? 0 : 6);
        from->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(from->hasFocus());
        if (how == QLatin1String("click")) {
            QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() - 40, bar->height() / 2));
        } else {
            const QKeySequence key = QKeySequence::fromString(how);
            QTest::keyClick(from, key[0].key(), key[0].keyboardModifiers());
        }
        QTRY_VERIFY(bar->hasFocus());
        const QImage with = bar->grab().toImage();
        from->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(!bar->hasFocus());
        const QImage without = bar->grab().toImage();
        QVERIFY(with != without);
        // the mark runs round the bar's edge
        QVERIFY(with.pixel(0, bar->height() / 2) != without.pixel(0, bar->height() / 2));
        QVERIFY(with.pixel(bar->width() / 2, 0) != without.pixel(bar->width() / 2, 0));
        bar->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(bar->hasFocus());
        QCOMPARE(bar->grab().toImage(), with);
    }
};

QTEST_MAIN(TstScope)
#include "tst_scope.moc"
