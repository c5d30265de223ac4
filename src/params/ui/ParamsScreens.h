#pragma once
// Offers the data screens of every ECU kind (frmEngine, frmTrans, frmHicas,
// frmAC, frmEngineExtended) and the custom data list frmCustomData to the
// registry. Call once at start-up (repeated calls are harmless).
namespace tw {

class WindowRegistry;

void RegisterParamsScreens(WindowRegistry& windows);

}  // namespace tw
