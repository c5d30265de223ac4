#pragma once
// Offers the self-diagnosis screen, the code-database editor, the engine and
// A/C active-test windows and the power-balance test to the window registry
// (called once at start-up).
namespace tw {

class WindowRegistry;

void RegisterDiagWindows(WindowRegistry& registry);

}  // namespace tw
