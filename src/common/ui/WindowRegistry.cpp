/*
 * Builds, tracks and closes the program's windows. A fixed traits table says, for each window
 * kind, how it is placed, what it hides and which screen it closes with. Factories, stop actions,
 * quit stops and close steps are registered per kind; open() runs the factory, hides what the
 * traits ask, holds the watchdog while the window loads and places the result as a child screen, a
 * window of its own or a modal. Each opened window is tracked in open_ with its opener and the
 * opener's keyboard control. The close helpers walk copies of that list in fixed orders, since
 * closing a window can open or close others.
 */
#include "common/ui/WindowRegistry.h"

#include <QApplication>
#include <QDialog>
#include <QScopeGuard>
#include <QTimer>
#include <array>

#include "common/AppState.h"
#include "common/ui/InputHold.h"
#include "common/ui/ModalLoop.h"
#include "common/ui/ScreenHost.h"
#include "common/ui/WindowOwner.h"
#include "link/ModuleSession.h"

namespace tw {

namespace {

using K = WindowKind;
using P = Placement;

// kind, name, placement, closes on link loss, stops watchdog, hides opener,
// hides main window, port hand-over, keeps CONNECT, closes with
constexpr std::array<WindowTraits, kWindowKindCount> kTraits = {{
    {K::ConnectionScreen, "frmStartUp", P::Child, false, false, false, false, false, false, K::ConnectionScreen},
    {K::ModuleMenu, "frmMenu", P::Child, false, false, false, false, false, false, K::ModuleMenu},
    {K::About, "frmAbout", P::Modal, false, false, false, false, false, false, K::About},
    {K::CsvCancel, "frmCancelExcel", P::Window, false, false, false, false, false, false, K::CsvCancel},

    {K::EngineData, "frmEngine", P::Child, false, false, false, false, false, false, K::EngineData},
    {K::TransData, "frmTrans", P::Child, false, false, false, false, false, false, K::TransData},
    {K::HicasData, "frmHicas", P::Child, false, false, false, false, false, false, K::HicasData},
    {K::ACData, "frmAC", P::Child, false, false, false, false, false, false, K::ACData},
    {K::Engine2Data, "frmEngineExtended", P::Child, true, false, false, false, false, false, K::Engine2Data},
    {K::CustomData, "frmCustomData", P::Window, true, false, false, false, false, false, K::EngineData},

    {K::Codes, "frmCodes", P::Child, false, false, false, false, false, false, K::Codes},
    {K::AddCode, "frmAddCode", P::Window, true, false, false, false, false, false, K::Codes},
    {K::Active, "frmActive", P::Window, true, false, false, false, false, false, K::EngineData},
    {K::ActiveAC, "frmActiveAC", P::Window, false, false, false, false, false, false, K::ActiveAC},
    {K::BalanceTest, "frmBalanceTest", P::Window, false, false, true, false, false, false, K::BalanceTest},

    {K::MultGuage, "frmMultGuage", P::Window, true, true, false, false, false, false, K::MultGuage},
    {K::MultGuage2, "frmMultGuage2", P::Window, true, true, false, false, false, false, K::MultGuage2},
    {K::DigitalGauge, "frmDigitalGauge", P::Window, true, true, false, false, false, false, K::DigitalGauge},
    {K::LargeDisplay, "frmLargeDisplay1", P::Child, true, false, false, false, false, false, K::LargeDisplay},
    {K::MinMax, "frmMinMax", P::Window, true, false, true, false, false, false, K::MinMax},
    {K::Scope, "frmScope", P::Child, true, true, false, false, false, false, K::Scope},

    {K::BarDisplay, "frmBarDisplay", P::Child, true, true, false, false, false, false, K::BarDisplay},
    {K::CustomBar, "frmCustomBar", P::Child, true, true, false, false, false, false, K::CustomBar},
    {K::MonitorCenter, "frmMonitorCenter", P::Window, true, false, false, false, false, false, K::MonitorCenter},
    {K::SkinScanner, "FrmTest", P::Window, true, false, false, false, false, false, K::SkinScanner},
    {K::SkinMode, "FrmFrxGen", P::Window, true, true, false, true, false, false, K::SkinMode},

    {K::Recorder, "frmRecorder", P::Window, true, false, false, false, false, false, K::Recorder},
    {K::LogPlayer, "frmLogPlay", P::Window, false, false, false, false, false, false, K::LogPlayer},
    {K::SpeedTrial, "frmSpeedTrial", P::Window, true, false, true, false, false, false, K::SpeedTrial},

    {K::Rom, "frmRom", P::Child, false, false, false, false, false, false, K::Rom},
    {K::FileCompare, "FileCompare", P::Modal, false, false, false, false, false, true, K::FileCompare},
    {K::MemoryScan, "frmMemoryScan", P::Modal, false, false, false, false, true, false, K::MemoryScan},
    {K::MemoryViewer, "frmMemViewer", P::Modal, false, false, false, false, false, false, K::MemoryViewer},
    {K::EcuFinder, "frmECUFinder2", P::Modal, false, false, false, false, true, false, K::EcuFinder},
    {K::RegisterFinder, "frmRegFinder2", P::Modal, false, false, false, false, true, false, K::RegisterFinder},

    {K::Settings, "frmSetting", P::Modal, false, false, false, false, false, false, K::Settings},
    {K::InitEditor, "frmInitialize", P::Modal, false, false, false, false, false, false, K::InitEditor},
}};

// Checks that row i of the table holds kind i, which lets traits() index the array directly by the
// enum's value.
constexpr bool TableInKindOrder() {
    for (int i = 0; i < kWindowKindCount; ++i)
        if (int(kTraits[std::size_t(i)].kind) != i) return false;
    return true;
}
// A row that is left out becomes a value-initialised row with kind 0, so it fails this check just
// as a moved row does.
static_assert(TableInKindOrder(), "one traits row per window kind, in the order of WindowKind");

}  // namespace

// Only a reference to the host is kept, so the host must outlive the registry.
WindowRegistry::WindowRegistry(ScreenHost& host, QObject* parent) : QObject(parent), host_(host) {}

WindowRegistry::~WindowRegistry() = default;

// Plain array indexing with no range check: `kind` must be a real WindowKind below
// kWindowKindCount.
const WindowTraits& WindowRegistry::traits(WindowKind kind) { return kTraits[std::size_t(kind)]; }

QString WindowRegistry::objectName(WindowKind kind) { return QString::fromLatin1(traits(kind).name); }

// `kind` may be null to ask only whether the module has a data screen. Any module outside the five
// listed answers false and leaves *kind untouched.
bool WindowRegistry::dataScreenOf(EcuKind module, WindowKind* kind) {
    WindowKind k;
    switch (module) {
        case EcuKind::Engine: k = K::EngineData; break;
        case EcuKind::Trans: k = K::TransData; break;
        case EcuKind::Hicas: k = K::HicasData; break;
        case EcuKind::AC: k = K::ACData; break;
        case EcuKind::Engine2: k = K::Engine2Data; break;
        default: return false;  // the airbag ECU has no data screen
    }
    if (kind) *kind = k;
    return true;
}

// Built once on first call. closeForLinkLoss closes in this order, so the recorder goes before the
// screens it may be logging.
const std::vector<WindowKind>& WindowRegistry::linkLossOrder() {
    static const std::vector<WindowKind> order = {
        K::Recorder,  K::Active,       K::CustomData,   K::MultGuage,     K::MultGuage2,  K::MinMax,
        K::BarDisplay, K::CustomBar,   K::DigitalGauge, K::LargeDisplay,  K::SpeedTrial,  K::Engine2Data,
        K::MonitorCenter, K::SkinScanner, K::SkinMode,  K::AddCode,       K::Scope,
    };
    return order;
}

// Built once; the order in which closeForQuit closes kinds.
const std::vector<WindowKind>& WindowRegistry::quitOrder() {
    static const std::vector<WindowKind> order = {
        K::EngineData, K::ACData,   K::TransData, K::HicasData,  K::CustomData, K::ConnectionScreen,
        K::Active,     K::Codes,    K::Rom,       K::ModuleMenu, K::About,      K::MultGuage,
        K::MultGuage2, K::MinMax,   K::InitEditor, K::FileCompare,
    };
    return order;
}

// --- kinds offered ---

void WindowRegistry::add(WindowKind kind, WindowFactory factory) {
    // A null factory withdraws the kind. Either way changed() fires, even when nothing was
    // registered before.
    if (factory) factories_[kind] = std::move(factory);
    else factories_.erase(kind);
    emit changed();
}

bool WindowRegistry::has(WindowKind kind) const { return factories_.count(kind) != 0; }

// A null action removes the kind's entry.
void WindowRegistry::setStopAction(WindowKind kind, StopAction stop) {
    if (stop) stops_[kind] = std::move(stop);
    else stops_.erase(kind);
}

// Answers false when no action is registered. The action receives find(kind), which is null when
// no window of that kind is open.
bool WindowRegistry::runStop(WindowKind kind) {
    auto it = stops_.find(kind);
    if (it == stops_.end()) return false;
    // The action is copied out of the map before it runs, so it can replace or erase its own entry
    // without destroying the callable that is running.
    const StopAction stop = it->second;  // the action may replace itself
    stop(find(kind));
    return true;
}

void WindowRegistry::setQuitStop(WindowKind kind, QuitStop stop) {
    if (stop) quitStops_[kind] = std::move(stop);
    else quitStops_.erase(kind);
}

// Asks every open window that has a quit stop. The answer is true only when each stop answers
// true: with two stops where one answers false, the result is false. Windows without a stop count
// as idle. `now` is passed through to every stop.
bool WindowRegistry::stopForQuit(bool now) {
    bool idle = true;
    for (const Open& o : openList()) {
        auto it = quitStops_.find(o.kind);
        if (it == quitStops_.end() || !o.window) continue;
        const QuitStop stop = it->second;
        if (!stop(o.window, now)) idle = false;
    }
    return idle;
}

// Steps are keyed by screen, then by owner, so each owner replaces only its own step. A null step
// erases that owner's entry and can leave an empty map for the screen.
void WindowRegistry::setCloseStep(WindowKind screen, WindowKind owner, CloseStep step) {
    if (step) closeSteps_[screen][owner] = std::move(step);
    else closeSteps_[screen].erase(owner);
}

void WindowRegistry::runCloseSteps(WindowKind screen, AppState& state) {
    auto it = closeSteps_.find(screen);
    if (it == closeSteps_.end()) return;
    // The steps are copied so that a step can register or remove steps without invalidating the
    // loop.
    const auto steps = it->second;
    for (const auto& [owner, step] : steps) step(state);
}

// --- open windows ---

QWidget* WindowRegistry::open(WindowKind kind, QWidget* from, ModuleSession* session, bool hideOpener) {
    // Answers null without hiding anything when no factory is registered for the kind.
    auto it = factories_.find(kind);
    if (it == factories_.end()) return nullptr;
    const WindowTraits& t = traits(kind);
    // A window that may load slowly holds the no-data watchdog while it
    // opens (no false alarm meanwhile); once it is open the watchdog counts a
    // full time-out anew, so an ECU that falls silent now is still caught.
    const bool holdWatchdog = t.stopsWatchdog && session && session->TimeOutEngine.isActive();
    if (holdWatchdog) session->SuspendWatchdog();
    // The guard runs on every return path, including a failed factory. It restarts the watchdog
    // only if the session still exists and the link is still up.
    const auto resumeWatchdog = qScopeGuard([this, holdWatchdog, watched = QPointer<ModuleSession>(session)] {
        if (holdWatchdog && watched && host_.state().LinkUp) watched->RestartWatchdog();
    });
    // the control of the opener with the keyboard (the button pressed): it
    // has it again once the window has closed. Read before the opener or
    // the main window hides (which moves the keyboard on)
    const QPointer<QWidget> keyboard = openerKeyboard(from);
    if (t.hidesMainWindow) host_.setHostVisible(false);
    const bool hidesFrom = from && (t.hidesOpener || hideOpener);
    if (hidesFrom) from->hide();
    OpenContext ctx{host_, host_.state(), from, session};
    // The factory is copied because it may call add() and replace the map entry it came from.
    const WindowFactory factory = it->second;  // the factory may change the registry
    QWidget* w = factory(ctx);
    // A null result undoes both hides, so the screen that hid is not left with nothing on view.
    if (!w) {
        // nothing opened: what hid for it shows again, the keyboard on the
        // control that asked (a screen left hidden would leave nothing on
        // view)
        if (t.hidesMainWindow) host_.setHostVisible(true);
        if (hidesFrom) from->show();
        if (t.hidesMainWindow || hidesFrom) ShowKeyboardOn(keyboard);
        return nullptr;
    }
    // a window of its own with no control to go back to gives the keyboard
    // to the window left in front (the code-database editor)
    if (t.placement != Placement::Modal)
        KeyboardBackOnClose(keyboard, w, t.placement == Placement::Window ? host_.hostWidget() : nullptr);
    // A window that the factory left unnamed takes the table name of its kind.
    if (w->objectName().isEmpty()) w->setObjectName(objectName(kind));
    // track() skips a window that is already listed. The loop below still updates that existing
    // entry's opener and control.
    track(kind, w);
    for (Open& o : open_)
        if (o.window == w) {
            o.from = from;
            o.control = keyboard;
        }
    switch (t.placement) {
        case Placement::Child:
            host_.showChild(w);
            return w;
        case Placement::Window:
            // a window of its own that covers the shown main window (and
            // disables it) belongs to it for the window manager
            if (QWidget* main = host_.hostWidget(); w->isWindow() && !w->parentWidget() && main && main->isVisible())
                OwnByMainWindow(w, main);
            {
                // the keyboard the program had as the window was asked for
                ActivateOnView(w);
                w->show();
                GiveFocusInside(w);
            }
            return w;
        case Placement::Modal:
            break;
    }
    // A modal QDialog runs its own loop here. The result is null even though the dialog was shown,
    // and its deletion is deferred until the loop has returned.
    if (auto* dialog = qobject_cast<QDialog*>(w)) {
        // the program may end while the dialog's loop runs: its window and
        // what it uses go only once the loop has returned
        const QPointer<QDialog> guard(dialog);
        ExecForWindow(dialog, nullptr, QDialog::Rejected);
        if (guard) guard->deleteLater();
        return nullptr;
    }
    // Any other modal widget is shown as application-modal and returned at once.
    w->setWindowModality(Qt::ApplicationModal);
    w->show();
    return w;
}

// Null windows and windows already tracked are ignored, so each window has at most one entry.
void WindowRegistry::track(WindowKind kind, QWidget* window) {
    if (!window) return;
    for (const Open& o : open_)
        if (o.window == window) return;
    open_.push_back({kind, window, {}, {}});
}

void WindowRegistry::forget(QWidget* window) {
    // Also drops every entry whose QPointer has gone null because its window was deleted.
    std::erase_if(open_, [window](const Open& o) { return !o.window || o.window == window; });
}

// The control inside `from` that has the keyboard now comes first. Otherwise, it falls back to the
// control saved by the newest visible window opened from `from`, for when the keyboard has moved
// into that window. A null `from` skips the fallback.
QWidget* WindowRegistry::openerKeyboard(const QWidget* from) const {
    if (QWidget* now = KeyboardIn(from)) return now;
    for (auto it = open_.rbegin(); it != open_.rend(); ++it)
        if (from && it->window && it->window->isVisible() && it->from == from && it->control) return it->control;
    return nullptr;
}

// A copy holding only live entries, safe to walk while windows close.
std::vector<WindowRegistry::Open> WindowRegistry::openList() const {
    std::vector<Open> list;
    for (const Open& o : open_)
        if (o.window) list.push_back(o);
    return list;
}

// Walks backwards, so the newest open window of the kind wins.
QWidget* WindowRegistry::find(WindowKind kind) const {
    for (auto it = open_.rbegin(); it != open_.rend(); ++it)
        if (it->kind == kind && it->window) return it->window.data();
    return nullptr;
}

bool WindowRegistry::kindOf(const QWidget* window, WindowKind* kind) const {
    for (const Open& o : open_) {
        if (o.window && o.window == window) {
            if (kind) *kind = o.kind;
            return true;
        }
    }
    return false;
}

// Every open window of the kind is closed, not only the newest.
void WindowRegistry::close(WindowKind kind) {
    // Closing may delete windows and open or close others: walk a copy.
    for (const Open& o : openList()) {
        if (o.kind != kind || !o.window) continue;
        bool stillOpen = false;
        // An earlier close may have made the registry forget this window, so it is checked against
        // the live list. Deletion itself already nulls o.window.
        for (const Open& now : open_) stillOpen = stillOpen || (now.window == o.window);
        if (stillOpen) o.window->close();
    }
}

void WindowRegistry::closeForLinkLoss() {
    for (WindowKind k : linkLossOrder()) close(k);
}

void WindowRegistry::closeWith(WindowKind screen) {
    // Closes every kind whose closes-with column names `screen`, skipping rows that name
    // themselves. For example, closeWith(K::EngineData) closes CustomData and Active, and
    // closeWith(K::Codes) closes AddCode.
    for (const WindowTraits& t : kTraits)
        if (t.closesWith == screen && t.kind != screen) close(t.kind);
}

void WindowRegistry::closeForQuit() {
    for (WindowKind k : quitOrder()) close(k);
}

}  // namespace tw
