// Keys through real X input on a desktop with a window manager: after View >
// Rom Log... (F2) at the module menu the ROM window covers the menu, and the
// menu's access keys (Alt+D, Alt+E, Alt+M) reach nothing: no data screen, no
// second ROM window, the connection stays up.
#include <QApplication>
#include <QtTest>

#include "DesktopRig.h"
#include "ModuleMenuRig.h"
#include "common/ui/WindowRegistry.h"
#include "memtools/ui/RomWindow.h"
#include "shell/ui/ProgramStart.h"

using namespace tw;
namespace desk = twtest::desk;

class TestDesktopKeys : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY2(desk::WaitForWindowManager(), "no window manager frames windows"); }
    void romLogAtModuleMenu_data();
    void romLogAtModuleMenu();
};

void TestDesktopKeys::romLogAtModuleMenu_data() {
    QTest::addColumn<QString>("keys");  // as xdotool names them
    QTest::newRow("Alt+D") << "alt+d";
    QTest::newRow("Alt+E") << "alt+e";
    QTest::newRow("Alt+M") << "alt+m";
}

void TestDesktopKeys::romLogAtModuleMenu() {
    QFETCH(QString, keys);
    twtest::MenuRig rig;
    InstallScreens(*rig.main);
    QPointer<ModuleMenu> menu = rig.connect();
    QVERIFY(menu);
    QTRY_VERIFY(menu->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(desk::ActiveWindow(), desk::Xid(rig.main.get()), twtest::kPatientMs);

    QVERIFY(desk::Key(QStringLiteral("F2")));
    QTRY_VERIFY_WITH_TIMEOUT(rig.main->windows().isOpen(WindowKind::Rom), twtest::kPatientMs);
    QPointer<RomWindow> rom = rig.main->windows().find<RomWindow>(WindowKind::Rom);
    QTRY_VERIFY(rom && rom->isVisible());
    QVERIFY(!menu->isVisible());

    // the access key, then Esc: X delivers them in order, so once Esc has
    // closed the ROM window the access key has been taken
    QVERIFY(desk::Key(keys));
    QVERIFY(desk::Key(QStringLiteral("Escape")));
    QTRY_VERIFY_WITH_TIMEOUT(!rom, twtest::kPatientMs);
    QCOMPARE(rig.main->findChildren<RomWindow*>().size(), 0);  // no second one
    QVERIFY(!rig.main->windows().isOpen(WindowKind::EngineData));
    QVERIFY(!rig.main->connectionScreen());
    QVERIFY(rig.st().LinkUp);
    QCOMPARE(rig.main->panelText(1), QStringLiteral("CONNECTED"));
    QTRY_VERIFY(menu && !menu->isClosed() && menu->isVisible());
}

QTEST_MAIN(TestDesktopKeys)
#include "tst_desktop_keys.moc"
