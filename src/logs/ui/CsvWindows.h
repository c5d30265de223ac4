#pragma once
namespace tw {
class WindowRegistry;
// Offers the CSV conversion (frmCancelExcel, opened by the View menu's
// "Convert Log To CSV...") and the speed trial (frmSpeedTrial, opened by the
// engine screen's SPEED TRIAL) to the registry.
void RegisterCsvWindows(WindowRegistry& registry);
}  // namespace tw
