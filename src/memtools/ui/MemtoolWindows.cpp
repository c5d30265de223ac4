#include "memtools/ui/MemtoolWindows.h"

#include "common/ui/ScreenHost.h"
#include "common/ui/WindowRegistry.h"
#include "memtools/ui/FileCompareDialog.h"
#include "memtools/ui/MemViewer.h"
#include "memtools/ui/ScanWindows.h"

namespace tw {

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
}

}  // namespace tw
