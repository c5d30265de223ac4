#pragma once
namespace tw {
class WindowRegistry;
// Offers the log recorder (RECORDER of the engine and A/T data screens) and
// the log playback controller (View > Engine Log / Transmission Log, the
// module menu's VIEW LOG) to the registry. One recorder serves every
// connection of the registry's main window and outlives its window: the
// no-data watchdog's STOP and the engine screen's final close stop it
// whether or not the window is open.
void RegisterLogWindows(WindowRegistry& registry);
}  // namespace tw
