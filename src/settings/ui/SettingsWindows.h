#pragma once
// Offers the settings dialog (Option > Settings...) and the initialisation-
// byte editor (the connection screen's ADVANCE) to the registry. The editor's
// hidden test calls `revealPriorityItems` (the main window's Option menu).
#include <functional>

namespace tw {

class WindowRegistry;

void RegisterSettingsWindows(WindowRegistry& windows, std::function<void()> revealPriorityItems);

}  // namespace tw
