// The settings dialogs reached as a user reaches them: Option > Settings...
// from the main window (its APPLY rewrites status panel 4) and ADVANCE on the
// connection screen (DEFAULT with the hidden sequence shows the priority
// items of the Option menu).
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <memory>

#include "MainWindowRig.h"
#include "common/ui/Prompter.h"
#include "link/ui/ConnectionScreen.h"
#include "settings/ui/SettingsDialog.h"
#include "shell/ui/MainWindow.h"
#include "shell/ui/ProgramStart.h"

using namespace tw;

namespace {

struct Rig : twtest::MainWindowRig {
    Rig() {
        InstallScreens(*win);
        win->show();
        win->startUp([] { return std::optional<QSize>(QSize(1024, 768)); });
    }
};

// Runs `step` on the modal dialog once it is up, then closes it.
template <class D>
void WhenModal(const std::function<void(D*)>& step, bool* ran) {
    QTimer::singleShot(0, [step, ran] {
        auto* d = qobject_cast<D*>(QApplication::activeModalWidget());
        if (!d) return;
        step(d);
        *ran = true;
        d->close();
    });
}

}  // namespace

class TestSettingsWiring : public QObject {
    Q_OBJECT
private slots:
    void settingsFromTheOptionMenu() {
        Rig rig;
        QAction* settings = rig.win->action(QStringLiteral("mnuOptionSettings"));
        QVERIFY(!settings->isEnabled() || !rig.win->action(QStringLiteral("mnuOption"))->isEnabled());
        rig.win->connectionScreen()->close();
        QTRY_VERIFY(rig.win->action(QStringLiteral("mnuOption"))->isEnabled());
        QVERIFY(settings->isEnabled());

        bool ran = false;
        WhenModal<SettingsDialog>([](SettingsDialog* d) {
            QCOMPARE(d->objectName(), QStringLiteral("frmSetting"));
            d->findChild<QLineEdit*>(QStringLiteral("txtRefreshDelay"))->setText(QStringLiteral("25"));
            d->findChild<QPushButton*>(QStringLiteral("cmdApplyUnits"))->click();
        }, &ran);
        settings->trigger();
        QVERIFY(ran);
        QCOMPARE(rig.win->panelText(4), QStringLiteral("REFRESH DELAY:  25"));
        QCOMPARE(rig.sb.state->Settings.RefreshDelayMs, qint16(25));
        QCOMPARE(rig.sb.state->settings().ReadSetting(QStringLiteral("Settings"), QStringLiteral("RefreshDelay"), ""),
                 QStringLiteral("25"));
    }

    void initEditorFromAdvance() {
        Rig rig;
        auto* advance = rig.win->connectionScreen()->findChild<QPushButton*>(QStringLiteral("Command1"));
        QVERIFY(advance);
        QVERIFY(advance->isEnabled());
        QVERIFY(!rig.win->action(QStringLiteral("mnuOptionHigh"))->isVisible());
        bool ran = false;
        WhenModal<InitBytesDialog>([](InitBytesDialog* d) {
            const char* seq = "199604";
            for (int i = 0; i < 6; ++i) d->box(i)->setText(QString(QLatin1Char(seq[i])));
            d->findChild<QPushButton*>(QStringLiteral("cmdDefault"))->click();
        }, &ran);
        advance->click();
        QVERIFY(ran);
        QVERIFY(rig.win->action(QStringLiteral("mnuOptionHigh"))->isVisible());
        QVERIFY(rig.win->action(QStringLiteral("mnuOptionNormal"))->isVisible());
        QCOMPARE(rig.sb.state->Init.EngineInitBytes, QStringList({"FF", "FF", "EF"}));
    }
};

QTEST_MAIN(TestSettingsWiring)
#include "tst_settings_wiring.moc"
