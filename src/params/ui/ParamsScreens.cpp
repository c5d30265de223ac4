#include "params/ui/ParamsScreens.h"

#include "params/ui/ACScreen.h"
#include "params/ui/CustomDataScreen.h"
#include "params/ui/EngineExtendedScreen.h"
#include "params/ui/HicasScreen.h"
#include "params/ui/TransScreen.h"

namespace tw {

void RegisterParamsScreens() {
    RegisterDataScreen(EcuKind::Trans, &CreateTransScreen);
    RegisterDataScreen(EcuKind::Hicas, &CreateHicasScreen);
    RegisterDataScreen(EcuKind::AC, &CreateACScreen);
    RegisterDataScreen(EcuKind::Engine2, &CreateEngineExtendedScreen);
    RegisterWindowOpener(QStringLiteral("frmCustomData"),
                         [](LaunchContext& ctx) { OpenCustomDataList(ctx.main, ctx.state, ctx.from, ctx.session); });
}

}  // namespace tw
