#pragma once
// Registers the data screens of the A/T, HICAS, A/C and engine part 2 kinds
// ("TRANS", "HICAS", "AC", "ENGINE2") with the module menu and the custom
// data list as the window "frmCustomData". Call once at start-up (repeated
// calls are harmless).
namespace tw {

void RegisterParamsScreens();

}  // namespace tw
