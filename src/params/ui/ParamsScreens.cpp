/*
 * Registers an opener for each ECU data screen kind with the WindowRegistry. Each of those openers
 * creates the screen through its factory and calls load() before handing it back. CustomData is
 * opened instead through OpenCustomDataList, using the host, state, origin and session from the
 * context.
 */
#include "params/ui/ParamsScreens.h"

#include "common/ui/WindowRegistry.h"
#include "params/ui/ACScreen.h"
#include "params/ui/CustomDataScreen.h"
#include "params/ui/EngineExtendedScreen.h"
#include "params/ui/EngineScreen.h"
#include "params/ui/HicasScreen.h"
#include "params/ui/TransScreen.h"

namespace tw {

namespace {

// A data screen is made and loaded when it opens.
template <DataScreen* (*Create)(ScreenHost&, ModuleSession*)>
QWidget* OpenDataScreen(OpenContext& c) {
    // One instantiation per factory, so each registered opener is a plain function pointer.
    DataScreen* screen = Create(c.host, c.session);
    screen->load();
    return screen;
}

// A local factory for EngineScreen, so it fits the same template as the others.
DataScreen* CreateEngineScreen(ScreenHost& host, ModuleSession* session) { return new EngineScreen(host, session); }

}  // namespace

void RegisterParamsScreens(WindowRegistry& windows) {
    windows.add(WindowKind::EngineData, &OpenDataScreen<&CreateEngineScreen>);
    windows.add(WindowKind::TransData, &OpenDataScreen<&CreateTransScreen>);
    windows.add(WindowKind::HicasData, &OpenDataScreen<&CreateHicasScreen>);
    windows.add(WindowKind::ACData, &OpenDataScreen<&CreateACScreen>);
    windows.add(WindowKind::Engine2Data, &OpenDataScreen<&CreateEngineExtendedScreen>);
    // The custom data list is not a DataScreen, so it gets its own opener.
    windows.add(WindowKind::CustomData, [](OpenContext& c) -> QWidget* {
        return OpenCustomDataList(c.host, c.state, c.from, c.session);
    });
}

}  // namespace tw
