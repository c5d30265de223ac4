// The engine displays opened from the engine screen of a connected program
// over the simulator: each shows the simulator's values, gives the engine
// screen back when closed, and closes when the simulator goes silent. The
// monitoring centre arms a coolant alarm that fires on the live value; skin
// mode hides the main window until Esc.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include "common/ui/InputHold.h"
#include "ModuleMenuRig.h"
#include "common/ui/WindowRegistry.h"
#include "displays/ui/DisplayWindows.h"
#include "displays/ui/GaugeScreen.h"
#include "displays/ui/LargeDisplay.h"
#include "displays/ui/MinMaxWindow.h"
#include "displays/ui/MonitorCentreWindow.h"
#include "displays/ui/ScannerWindow.h"
#include "displays/ui/ScopeWindow.h"
#include "link/ModuleSession.h"

using namespace tw;

namespace {

// Every readout a display shows: its labels and its dials.
QStringList Readouts(QWidget* w) {
    QStringList texts;
    if (!w) return texts;
    for (QLabel* l : w->findChildren<QLabel*>()) texts << l->text().trimmed();
    for (GaugeDialWidget* d : w->findChildren<GaugeDialWidget*>()) texts << d->readout().trimmed();
    return texts;
}

struct Connected {
    twtest::MenuRig rig;
    QPointer<ModuleMenu> menu;
    QPointer<EngineScreen> screen;

    bool open(int timeoutMs = twtest::kQuietTimeOutMs) {
        RegisterDisplayWindows(rig.main->windows());
        using consultsim::EcuKind;
        rig.sim.setRegisterValue(EcuKind::Engine, 0x00, 0x00);
        rig.sim.setRegisterValue(EcuKind::Engine, 0x01, 80);   // 1000 RPM
        rig.sim.setRegisterValue(EcuKind::Engine, 0x08, 140);  // 90 C
        if (!rig.startSim()) return false;
        rig.st().Settings.TimeOutMs = timeoutMs;
        menu = rig.connect();
        if (!menu) return false;
        menu->cmdEngine->click();
        screen = twtest::MenuRig::dataScreenOf<EngineScreen>(menu);
        return screen != nullptr;
    }
    // Open, with the custom bar setting of the row, and live (1000 RPM shown).
    bool openLive(bool customBars, int timeoutMs) {
        rig.st().Settings.BarCustomShow = customBars;
        return open(timeoutMs) &&
               QTest::qWaitFor([this] { return rpm() == QLatin1String("1000"); }, twtest::kPatientMs);
    }
    QString rpm() const {
        return screen ? screen->findChild<QLabel*>(QStringLiteral("lblRPMpos"))->text() : QStringLiteral("<closed>");
    }
};

// Picks RPM where a display lets the user choose what it shows.
void ChooseRpm(WindowKind kind, QWidget* w) {
    if (kind == WindowKind::LargeDisplay) {
        if (auto* d = qobject_cast<LargeDisplay*>(w)) d->list(0)->setCurrentIndex(1);  // RPM POSITION
    } else if (kind == WindowKind::MinMax) {
        if (auto* d = qobject_cast<MinMaxWindow*>(w)) d->choose(0);  // CAS POSITION RPM
    } else if (kind == WindowKind::Scope) {
        if (auto* d = qobject_cast<ScopeWindow*>(w)) d->choose(0, 1);  // RPM
    }
}

// The displays with a value readout, one row each: the button, the window
// kind and the custom bar setting.
void AddDisplayRows() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("customBars");
        QTest::newRow("gauges 1") << "cmdMultGuage" << int(WindowKind::MultGuage) << false;
        QTest::newRow("gauges 2 (skinned)") << "cmdMultGuage2" << int(WindowKind::MultGuage2) << false;
        QTest::newRow("digital") << "cmdDigitalGauge" << int(WindowKind::DigitalGauge) << false;
        QTest::newRow("large") << "cmdLargeDisplay" << int(WindowKind::LargeDisplay) << false;
        QTest::newRow("min/max") << "cmdMinMax" << int(WindowKind::MinMax) << false;
        QTest::newRow("scope") << "cmdScope" << int(WindowKind::Scope) << false;
        QTest::newRow("bars") << "cmdBarDisplay" << int(WindowKind::BarDisplay) << false;
        QTest::newRow("custom bars") << "cmdBarDisplay" << int(WindowKind::CustomBar) << true;
}

}  // namespace

class TestE2eDisplays : public QObject {
    Q_OBJECT
private slots:
    void displays_data() { AddDisplayRows(); }
    // Open from the button, live values, Esc gives the engine screen back;
    // open again and the silent simulator closes everything.
    void displays() {
        QFETCH(QString, button);
        QFETCH(int, kind);
        QFETCH(bool, customBars);
        const auto k = WindowKind(kind);
        Connected c;
        QVERIFY(c.openLive(customBars, twtest::kQuietTimeOutMs));
        WindowRegistry& windows = c.rig.main->windows();

        auto openDisplay = [&]() -> QWidget* {
            QPushButton* b = c.screen ? c.screen->launchButton(button) : nullptr;
            if (!b || !b->isEnabled()) return nullptr;
            b->click();
            return windows.find(k);
        };
        QPointer<QWidget> w = openDisplay();
        QVERIFY(w);
        QTRY_VERIFY(w->isVisible());
        ChooseRpm(k, w);
        QTRY_VERIFY_WITH_TIMEOUT(Readouts(w).contains(QStringLiteral("1000")), twtest::kPatientMs);
        c.rig.screenshot(QStringLiteral("display-%1").arg(QString::fromLatin1(QTest::currentDataTag())));

        // Closed by the user: the engine screen is usable again, still live.
        w->close();
        QTRY_VERIFY(!w);
        QVERIFY(c.screen);
        QTRY_VERIFY(c.screen && c.screen->isVisible() && TakesInput(c.screen));
        c.rig.sim.setRegisterValue(consultsim::EcuKind::Engine, 0x01, 96);  // 1200 RPM
        QTRY_COMPARE_WITH_TIMEOUT(c.rpm(), QStringLiteral("1200"), twtest::kPatientMs);

        // The simulator goes silent: the no-data watchdog closes the display
        // and the engine screen, and says so; the main window stays usable.
        QVERIFY(c.screen);
        w = openDisplay();
        QVERIFY(w);
        QTRY_VERIFY_WITH_TIMEOUT(Readouts(w).contains(QStringLiteral("1200")) || k == WindowKind::LargeDisplay ||
                                     k == WindowKind::MinMax || k == WindowKind::Scope,
                                 twtest::kPatientMs);
        c.rig.prompter.messages.clear();
        QVERIFY(c.menu);
        c.rig.silenceForWatchdog(c.menu->session());
        QTRY_VERIFY_WITH_TIMEOUT(!w, twtest::kPatientMs);
        QVERIFY(!windows.isOpen(k));
        QTRY_VERIFY(!c.screen);
        QVERIFY(!c.rig.prompter.messages.isEmpty());
        QCOMPARE(c.rig.prompter.messages[0].title, QStringLiteral("Communication Not Found"));
        QVERIFY(c.rig.main->isVisible() && TakesInput(c.rig.main.get()));
    }

    void silentAsTheDisplayOpens_data() {
        AddDisplayRows();
        QTest::newRow("monitoring centre") << "cmdMonitor" << int(WindowKind::MonitorCenter) << false;
        QTest::newRow("skin mode") << "cmdSkins" << int(WindowKind::SkinMode) << false;
    }
    // The ECU falls silent just as a display opens: no frame comes after
    // the open, yet the watchdog still ends the connection and closes the
    // display, and the user is told.
    void silentAsTheDisplayOpens() {
        QFETCH(QString, button);
        QFETCH(int, kind);
        QFETCH(bool, customBars);
        const auto k = WindowKind(kind);
        Connected c;
        QVERIFY(c.openLive(customBars, twtest::kQuietTimeOutMs));
        QTimer& watchdog = c.menu->session().TimeOutEngine;
        // Long enough for every frame still on the line to be taken on a busy
        // machine; the time-out proper again once the line is quiet.
        watchdog.setInterval(60000);
        QVERIFY(c.rig.silenceAndDrain(c.menu->session()));
        watchdog.setInterval(1000);
        c.rig.prompter.messages.clear();

        QVERIFY(c.screen);
        QPushButton* b = c.screen->launchButton(button);
        QVERIFY(b && b->isEnabled());
        b->click();
        QPointer<QWidget> w = c.rig.main->windows().find(k);
        QVERIFY(w);
        QTRY_VERIFY_WITH_TIMEOUT(!w, twtest::kPatientMs);
        QVERIFY(!c.rig.prompter.messages.isEmpty());
        QCOMPARE(c.rig.prompter.messages[0].title, QStringLiteral("Communication Not Found"));
        QTRY_VERIFY(!c.screen);
        QCOMPARE(c.rig.main->panelText(1), QStringLiteral("DISCONNECTED"));
        QTRY_VERIFY(c.rig.main->isVisible() && TakesInput(c.rig.main.get()));
    }

    void linkLostClosesDisplay_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("kind");
        QTest::newRow("digital") << "cmdDigitalGauge" << int(WindowKind::DigitalGauge);
        QTest::newRow("monitoring centre") << "cmdMonitor" << int(WindowKind::MonitorCenter);
    }
    // A lost port (not the watchdog) closes a display too and gives the
    // engine screen back.
    void linkLostClosesDisplay() {
        QFETCH(QString, button);
        QFETCH(int, kind);
        Connected c;
        QVERIFY(c.open());
        QTRY_COMPARE_WITH_TIMEOUT(c.rpm(), QStringLiteral("1000"), twtest::kPatientMs);
        c.screen->launchButton(button)->click();
        QPointer<QWidget> w = c.rig.main->windows().find(WindowKind(kind));
        QVERIFY(w);
        QVERIFY(!TakesInput(c.screen));
        emit c.menu->session().linkLost(QStringLiteral("port gone"));
        QTRY_VERIFY(!w);
        QVERIFY(c.screen && TakesInput(c.screen));
    }

    // The monitoring centre: a coolant alarm at 80 and above fires on the
    // live 90 (panel 5 names it); OFF stops monitoring.
    void monitoringCentre() {
        Connected c;
        QVERIFY(c.open());
        QTRY_COMPARE_WITH_TIMEOUT(c.rpm(), QStringLiteral("1000"), twtest::kPatientMs);
        WindowRegistry& windows = c.rig.main->windows();
        auto openCentre = [&] {
            c.screen->launchButton(QStringLiteral("cmdMonitor"))->click();
            return qobject_cast<MonitorCentreWindow*>(windows.find(WindowKind::MonitorCenter));
        };
        QPointer<MonitorCentreWindow> w = openCentre();
        QVERIFY(w);
        QTRY_VERIFY(w->isVisible());
        QVERIFY(!TakesInput(c.screen));
        w->checkBox(MonCoolant)->click();
        QVERIFY(w->highOption(MonCoolant)->isEnabled());
        w->highOption(MonCoolant)->click();
        w->thresholdBox(MonCoolant)->setText(QStringLiteral("80"));
        w->applyButton()->click();
        QTRY_VERIFY(!w);
        QVERIFY(c.rig.prompter.messages.isEmpty());
        QVERIFY(c.screen && TakesInput(c.screen));
        QTRY_COMPARE_WITH_TIMEOUT(c.rig.main->panelText(5), QStringLiteral("COOLANT TEMP"), twtest::kPatientMs);
        c.rig.screenshot(QStringLiteral("monitor-alarm"));

        // OFF: monitoring stops and the alarm names no more.
        w = openCentre();
        QVERIFY(w);
        w->offButton()->click();
        QTRY_VERIFY(!w);
        QCOMPARE(c.rig.main->panelText(5), QStringLiteral("MONITORING OFF"));
        QVERIFY(!c.rig.st().Monitor.MonitorOn);
        QVERIFY(!c.menu->session().TimerMonitor.isActive());
        QTest::qWait(300);
        QCOMPARE(c.rig.main->panelText(5), QStringLiteral("MONITORING OFF"));
    }

    // Skin mode: the main window hides, the scanner shows the engine values'
    // window; Esc brings the main window back.
    void skinMode() {
        Connected c;
        QVERIFY(c.open());
        QTRY_COMPARE_WITH_TIMEOUT(c.rpm(), QStringLiteral("1000"), twtest::kPatientMs);
        c.screen->launchButton(QStringLiteral("cmdSkins"))->click();
        QPointer<ScannerWindow> w = qobject_cast<ScannerWindow*>(c.rig.main->windows().find(WindowKind::SkinMode));
        QVERIFY(w);
        QVERIFY(c.rig.prompter.messages.isEmpty());
        QTRY_VERIFY(w->isVisible());
        QVERIFY(!c.rig.main->isVisible());
        QTest::keyClick(w, Qt::Key_Escape);
        QTRY_VERIFY(!w);
        QTRY_VERIFY(c.rig.main->isVisible());
        QVERIFY(c.screen);
    }
};

QTEST_MAIN(TestE2eDisplays)
#include "tst_e2e_displays.moc"
