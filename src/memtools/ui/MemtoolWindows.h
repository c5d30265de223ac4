#pragma once
namespace tw {
class WindowRegistry;
// Offers the memory tools to the registry: memory scan, ECU finder,
// register finder, memory viewer, file compare and the ROM window.
void RegisterMemtoolWindows(WindowRegistry& registry);
}  // namespace tw
