#include "displays/ui/DisplayWindows.h"

#include <QObject>
#include <memory>

#include "common/AppState.h"
#include "common/ui/Prompter.h"
#include "common/ui/ScreenHost.h"
#include "common/ui/WindowRegistry.h"
#include "displays/ScopeSampler.h"
#include "displays/ui/BarDisplay.h"
#include "displays/ui/CustomBarDisplay.h"
#include "displays/ui/DigitalDisplay.h"
#include "displays/ui/GaugeScreen.h"
#include "displays/ui/LargeDisplay.h"
#include "displays/ui/MinMaxWindow.h"
#include "displays/ui/MonitorCentreWindow.h"
#include "displays/ui/ScannerWindow.h"
#include "displays/ui/ScopeWindow.h"
#include "displays/ui/SkinGaugeScreen.h"
#include "displays/ui/SkinLoader.h"
#include "link/ModuleSession.h"
#include "params/ui/DataScreen.h"

namespace tw {

namespace {

// The gauge screens and the digital display are top-level windows of their
// own over the whole screen: they disable the main window (so they cannot be
// its children, which it would disable with it) and go with it.
template <class W>
W* OverMainWindow(OpenContext& c, W* window) {
    QObject::connect(c.host.hostWidget(), &QObject::destroyed, window, [window] { delete window; });
    return window;
}

// A lost port closes the window as the no-data sweep does.
template <class W, class Slot>
W* CloseOnLinkLost(OpenContext& c, W* window, Slot slot) {
    if (c.session && window) QObject::connect(c.session, &ModuleSession::linkLost, window, slot);
    return window;
}

}  // namespace

void RegisterDisplayWindows(WindowRegistry& registry) {
    using K = WindowKind;

    registry.add(K::MultGuage, [](OpenContext& c) -> QWidget* {
        auto* w = OverMainWindow(c, new GaugeScreen(c.state, c.state.Engine, c.host.hostWidget()));
        return CloseOnLinkLost(c, w, &GaugeScreen::closeForLinkLost);
    });
    registry.add(K::MultGuage2, [](OpenContext& c) -> QWidget* {
        auto* w = OverMainWindow(c, new SkinGaugeScreen(c.state, c.state.Engine, c.host.hostWidget(), true));
        return CloseOnLinkLost(c, w, &GaugeScreen::closeForLinkLost);
    });
    registry.add(K::DigitalGauge, [](OpenContext& c) -> QWidget* {
        auto* w = OverMainWindow(c, new DigitalDisplay(c.state, c.state.Engine, c.host.hostWidget()));
        return CloseOnLinkLost(c, w, &DigitalDisplay::closeForLinkLost);
    });
    registry.add(K::LargeDisplay, [](OpenContext& c) -> QWidget* {
        auto* w = new LargeDisplay(c.state, c.state.Engine, c.from, c.host.clientArea());
        return CloseOnLinkLost(c, w, &LargeDisplay::closeForLinkLost);
    });
    registry.add(K::MinMax, [](OpenContext& c) -> QWidget* {
        const bool trans = c.state.CurrentModule == EcuKind::Trans;
        ValueSet& values = trans ? static_cast<ValueSet&>(c.state.Trans) : static_cast<ValueSet&>(c.state.Engine);
        auto* w = new MinMaxWindow(c.state, trans ? MinMaxKind::Trans : MinMaxKind::Engine, values, c.from,
                                   c.host.clientArea());
        return CloseOnLinkLost(c, w, &MinMaxWindow::closeForLinkLost);
    });
    // The scope's traces live for the whole run: every scope window of this
    // main window draws the one store, so a channel switched on again shows
    // what was sampled before the window closed. A window keeps the store
    // alive as long as it exists itself.
    auto scopeStore = std::make_shared<ScopeSampler>();
    registry.add(K::Scope, [scopeStore](OpenContext& c) -> QWidget* {
        auto* w = new ScopeWindow(c.state, c.state.Engine, *scopeStore, c.from, c.host.clientArea());
        QObject::connect(w, &QObject::destroyed, [keep = scopeStore] { (void)keep; });
        return CloseOnLinkLost(c, w, &ScopeWindow::closeForLinkLost);
    });

    // The engine screen asks for the custom bars when BarCustomShow is on;
    // the bar display picks by the same setting.
    const WindowFactory bars = [](OpenContext& c) -> QWidget* {
        BarScreen* w = OpenBarDisplay(c.state, c.from, c.host.clientArea());
        return CloseOnLinkLost(c, w, &BarScreen::linkLost);
    };
    registry.add(K::BarDisplay, bars);
    registry.add(K::CustomBar, bars);

    registry.add(K::MonitorCenter, [](OpenContext& c) -> QWidget* {
        auto* w = new MonitorCentreWindow(c.state, c.session, c.host.prompter(), c.from, c.host.clientArea());
        ScreenHost* host = &c.host;
        QObject::connect(w, &MonitorCentreWindow::statusPanel5, w,
                         [host](const QString& text) { host->setPanelText(5, text); });
        return CloseOnLinkLost(c, w, &MonitorCentreWindow::closeForLinkLost);
    });

    registry.add(K::SkinMode, [](OpenContext& c) -> QWidget* {
        ScreenHost* host = &c.host;
        ScannerHooks hooks{[host] { SetUnitCaptions(*host); }, [host] { host->setHostVisible(true); }};
        ScannerWindow* w = EnterSkinMode(c.state, c.host.prompter(), hooks);
        if (!w) {
            host->setHostVisible(true);  // no skin: the main window comes back
            return nullptr;
        }
        return CloseOnLinkLost(c, w, &ScannerWindow::linkLost);
    });
}

}  // namespace tw
