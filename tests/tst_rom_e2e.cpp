// The ROM read, end to end, through the program's own objects: the main
// window with the memory tools registered, the module menu of a live
// connection to the simulated engine, ECU ROM, a read into the grid checked
// against the ECU's memory, STOP (the button and the ROM watchdog) mid-read,
// a refused close while reading, and the close that brings the module menu
// and the main menus back.
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QtTest>
#include <functional>

#include "ModuleMenuRig.h"
#include "RomWindowWait.h"
#include "common/BitOperations.h"
#include "link/ModuleSession.h"
#include "memtools/ui/MemtoolWindows.h"
#include "memtools/ui/RomWindow.h"

using namespace tw;

namespace {

const char* const kMainMenus[] = {"mnuFile", "mnuHelp", "mnuOption", "mnuVehicle", "mnuView"};

bool MainMenusAre(MainWindow& main, bool on) {
    for (const char* n : kMainMenus) {
        QAction* a = main.action(QString::fromLatin1(n));
        if (!a || a->isEnabled() != on) return false;
    }
    return true;
}

using twtest::RomFilled;
using twtest::RomHalted;
using twtest::RomIdle;
using twtest::RomReadingButtons;
using twtest::RunRomRead;

}  // namespace

class TestRomE2e : public QObject {
    Q_OBJECT
private slots:
    void liveReadStopAndClose();
    void watchdogStopsThroughTheMenu();
};

void TestRomE2e::liveReadStopAndClose() {
    twtest::MenuRig rig;
    RegisterMemtoolWindows(rig.main->windows());
    rig.sim.setFrameGapMs(2);
    // a memory pattern of our own, so that no default byte passes by chance
    QByteArray image;
    for (int i = 0; i < 0x100; ++i) image.append(char((i * 37 + 11) & 0xFF));
    rig.sim.setMemoryImage(0x8000, image);
    QVERIFY(rig.startSim());
    ModuleMenu* menu = rig.connect();
    QVERIFY(menu);
    QTRY_VERIFY(menu->isVisible());
    QVERIFY(menu->cmdRom->isEnabled());
    QVERIFY(rig.main->action(QStringLiteral("mnuViewRom"))->isEnabled());
    ModuleSession& session = menu->session();
    session.WatchDogTimerRom.setInterval(300);

    // ECU ROM: the menu hides, the ROM port opens, nothing is sent.
    rig.sim.clearReceived();
    menu->cmdRom->click();
    QPointer<RomWindow> rom = qobject_cast<RomWindow*>(rig.main->windows().find(WindowKind::Rom));
    QVERIFY(rom);
    QTRY_VERIFY(rom->isVisible());
    QVERIFY(menu->isHidden());
    QVERIFY(session.NissanMscommROM.PortOpen());
    QVERIFY(MainMenusAre(*rig.main, false));
    QVERIFY(rom->cmdStartRom->isEnabled());
    QCOMPARE(rig.sim.received(), QByteArray());

    // A small range, read to its end.
    rom->Text1->setText(QStringLiteral("1"));
    rom->txtRom1->setText(QStringLiteral("8000"));
    rom->txtRom2->setText(QStringLiteral("803F"));
    rom->cmdStartRom->click();
    QVERIFY(!rom->cmdStartRom->isEnabled() && rom->cmdStopRom->isEnabled());
    // a close while reading is refused silently
    rom->close();
    QVERIFY(rom && rom->isVisible());
    QVERIFY(menu->isHidden());
    QVERIFY(RunRomRead(rom, [&] { return twtest::RomReadDone(rom); }, true));
    QVERIFY(rig.prompter.messages.isEmpty());
    for (int a = 0x8000; a <= 0x803F; ++a)
        QCOMPARE(rom->grid().cell(a), ByteHex(rig.sim.memoryByte(quint16(a))));
    QCOMPARE(rom->grid().cell(0x8040), QString());
    QCOMPARE(RomFilled(rom), 0x40);
    QCOMPARE(rom->lblRomPos->text(), QStringLiteral("80 3F"));
    QVERIFY(!rom->reader().RomReading());
    QVERIFY(!session.WatchDogTimerRom.isActive());

    // A second run, stopped mid-read by STOP.
    rom->cmdClearRom->click();
    QCOMPARE(RomFilled(rom), 0);
    rom->txtRom1->setText(QStringLiteral("8000"));
    rom->txtRom2->setText(QStringLiteral("80FF"));
    rig.sim.clearReceived();
    rom->cmdStartRom->click();
    // (reading, not between a late reply's halt and the press that resumes it)
    QVERIFY(RunRomRead(rom, [&] { return RomFilled(rom) >= 8 && RomReadingButtons(rom); }, true));
    QVERIFY(rom->cmdStopRom->isEnabled());
    rom->cmdStopRom->click();
    QVERIFY(RunRomRead(rom, [&] { return RomIdle(rom); }, false, 30000));
    QVERIFY(!rom->reader().RomReading());
    QVERIFY(!session.WatchDogTimerRom.isActive());
    const int filled = RomFilled(rom);
    QVERIFY2(filled >= 8 && filled < 0x100, qPrintable(QString::number(filled)));
    // the ECU was told to stop, and nothing more is read after it
    QVERIFY(rig.sim.waitForReceived(1, twtest::kPatientMs));
    QTRY_VERIFY(rig.sim.received().endsWith(char(0x30)));
    QTest::qWait(100);
    QCOMPARE(RomFilled(rom), filled);
    for (int a = 0x8000; a <= 0x80FF; ++a) {
        const QString cell = rom->grid().cell(a);
        if (!cell.isEmpty()) QCOMPARE(cell, ByteHex(rig.sim.memoryByte(quint16(a))));
    }

    // Closing: ROM port closed, module menu shown again, main menus on.
    rom->close();
    QTRY_VERIFY(!rom);
    QVERIFY(!rig.main->windows().isOpen(WindowKind::Rom));
    QTRY_VERIFY(menu->isVisible());
    QVERIFY(!session.NissanMscommROM.PortOpen());
    QVERIFY(MainMenusAre(*rig.main, true));
    QVERIFY(menu->cmdRom->isEnabled());
    QVERIFY(rig.prompter.messages.isEmpty());

    // Opened again: the design state, and the port open again.
    menu->cmdRom->click();
    rom = qobject_cast<RomWindow*>(rig.main->windows().find(WindowKind::Rom));
    QVERIFY(rom);
    QTRY_VERIFY(rom->isVisible());
    QCOMPARE(RomFilled(rom), 0);
    QCOMPARE(rom->txtRom1->text(), QStringLiteral("8000"));
    QCOMPARE(rom->txtRom2->text(), QStringLiteral("FFFF"));
    QCOMPARE(rom->Text1->text(), QStringLiteral("25"));
    QVERIFY(session.NissanMscommROM.PortOpen());
    QTest::keyClick(rom, Qt::Key_Escape);
    QTRY_VERIFY(!rom);
    QTRY_VERIFY(menu->isVisible());
    QVERIFY(MainMenusAre(*rig.main, true));
}

void TestRomE2e::watchdogStopsThroughTheMenu() {
    // The ROM watchdog of the connection runs the window's STOP by the
    // registry's stop action: the read ends as STOP ends it.
    twtest::MenuRig rig;
    RegisterMemtoolWindows(rig.main->windows());
    rig.sim.setFrameGapMs(2);
    QVERIFY(rig.startSim());
    ModuleMenu* menu = rig.connect();
    QVERIFY(menu);
    menu->cmdRom->click();
    QPointer<RomWindow> rom = qobject_cast<RomWindow*>(rig.main->windows().find(WindowKind::Rom));
    QVERIFY(rom);
    rom->Text1->setText(QStringLiteral("1"));
    rom->txtRom1->setText(QStringLiteral("8000"));
    rom->txtRom2->setText(QStringLiteral("FFFF"));
    rom->cmdStartRom->click();
    QVERIFY(RunRomRead(rom, [&] { return RomFilled(rom) >= 4; }, true));
    emit menu->session().romWatchdogExpired();
    QVERIFY(RunRomRead(rom, [&] { return RomIdle(rom); }, false, 30000));
    QVERIFY(!rom->reader().RomReading());
    const int filled = RomFilled(rom);
    QTest::qWait(100);
    QCOMPARE(RomFilled(rom), filled);
    rom->close();
    QTRY_VERIFY(!rom);
    QTRY_VERIFY(menu->isVisible());
}

QTEST_MAIN(TestRomE2e)
#include "tst_rom_e2e.moc"
