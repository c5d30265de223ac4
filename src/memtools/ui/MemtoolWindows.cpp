#include "memtools/ui/MemtoolWindows.h"

#include <QEvent>
#include <QPointer>

#include "common/ui/ScreenHost.h"
#include "common/ui/WindowRegistry.h"
#include "memtools/ui/FileCompareDialog.h"
#include "memtools/ui/MemViewer.h"
#include "memtools/ui/RomWindow.h"
#include "memtools/ui/ScanWindows.h"

namespace tw {

namespace {

// A ROM window on the connection's session (the module menu's ECU ROM or
// View > Rom Log... at the menu) ends with the connection: as the menu, which
// owns the session and its ports, closes, a read stops at once and the
// window closes, as the menu's other screens do.
class CloseWithConnection : public QObject {
public:
    CloseWithConnection(RomWindow* rom, QWidget* menu) : QObject(rom), rom_(rom) { menu->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Close && rom_) {
            rom_->stopForQuit(true);
            rom_->close();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<RomWindow> rom_;
};

}  // namespace

void RegisterMemtoolWindows(WindowRegistry& registry) {
    registry.add(WindowKind::MemoryScan, [](OpenContext& c) -> QWidget* {
        return new MemoryScanWindow(c.state, c.host.prompter(), c.host.hostWidget());
    });
    registry.add(WindowKind::EcuFinder, [](OpenContext& c) -> QWidget* {
        return new EcuFinderWindow(c.state, c.host.prompter(), c.host.hostWidget());
    });
    registry.add(WindowKind::RegisterFinder, [](OpenContext& c) -> QWidget* {
        return new RegisterFinderWindow(c.state, c.host.prompter(), c.host.hostWidget());
    });
    registry.add(WindowKind::MemoryViewer, [](OpenContext& c) -> QWidget* {
        return new MemViewer(c.state, c.host.prompter(), c.host.hostWidget());
    });
    registry.add(WindowKind::FileCompare, [](OpenContext& c) -> QWidget* {
        return new FileCompareDialog(c.state, c.host.prompter(), c.host.hostWidget());
    });
    // The ROM screen: from the module menu's ECU ROM (with the connection's
    // ROM port and watchdog) and from View > Rom Log (no connection).
    registry.add(WindowKind::Rom, [](OpenContext& c) -> QWidget* {
        auto* w = new RomWindow(c.state, c.host.prompter(), c.session, c.host.clientArea());
        w->setAttribute(Qt::WA_DeleteOnClose);
        ScreenHost* host = &c.host;
        QObject::connect(w, &RomWindow::mainMenusOff, w, [host] { host->MainMenusOff(); });
        QObject::connect(w, &RomWindow::mainMenusOn, w, [host] { host->MainMenusOn(); });
        QObject::connect(w, &RomWindow::showModuleMenu, w, [host] { host->showModuleMenuAgain(); });
        if (c.session) {
            if (QWidget* menu = c.host.windows().find(WindowKind::ModuleMenu)) new CloseWithConnection(w, menu);
        }
        return w;
    });
    registry.setStopAction(WindowKind::Rom, [](QWidget* open) {
        if (auto* rom = qobject_cast<RomWindow*>(open)) rom->cmdStopRom_Click();
    });

    // The program ends: the readers on a port stop before their windows
    // close. The ROM read ends after its exchange under way, then sends 30;
    // a probing tool ends at its next cancel point (its own port closes
    // with its window).
    registry.setQuitStop(WindowKind::Rom, [](QWidget* open, bool now) {
        auto* rom = qobject_cast<RomWindow*>(open);
        return !rom || rom->stopForQuit(now);
    });
    for (WindowKind tool : {WindowKind::MemoryScan, WindowKind::EcuFinder, WindowKind::RegisterFinder}) {
        registry.setQuitStop(tool, [](QWidget* open, bool) {
            auto* window = qobject_cast<ScanToolDialog*>(open);
            if (!window || !window->runner().busy() || window->runner().waitingOnUser()) return true;
            window->runner().cancel();
            return false;
        });
    }
}

}  // namespace tw
