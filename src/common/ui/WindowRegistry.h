#pragma once
// The one registry of the program's windows. Every window kind has an entry
// of traits (its object name, where it shows and its life cycle as data:
// closes when the link drops, closes with its data screen, holds the no-data
// watchdog while it opens, hides the screen that opened it, borrows the
// connection screen's port, ...). A subsystem makes a kind available by
// adding a factory for it; buttons and menu items of a kind without a
// factory stay disabled (they follow changed()). Open windows are tracked
// with QPointer, so nothing is found or closed after it was deleted.
//
// Adding a window of a later subsystem: every window of the program has its
// WindowKind and its row of traits (WindowRegistry.cpp) already; the
// subsystem offers a factory at start-up (InstallScreens):
//   host.windows().add(WindowKind::MinMax, [](OpenContext& c) -> QWidget* {
//       return new MinMaxWindow(c.host, c.session);  // placed and shown by the registry
//   });
// A window the program did not have before needs a WindowKind value and a
// traits row too.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <map>
#include <vector>

#include "common/EcuKind.h"

namespace tw {

class AppState;
class ModuleSession;
class ScreenHost;

enum class WindowKind : int {
    // subsystem 1
    ConnectionScreen,  // frmStartUp
    ModuleMenu,        // frmMenu
    About,             // frmAbout
    CsvCancel,         // frmCancelExcel
    // subsystem 2: data screens and the custom data list
    EngineData,        // frmEngine
    TransData,         // frmTrans
    HicasData,         // frmHicas
    ACData,            // frmAC
    Engine2Data,       // frmEngineExtended
    CustomData,        // frmCustomData
    // subsystem 3
    Codes,             // frmCodes
    AddCode,           // frmAddCode
    Active,            // frmActive
    ActiveAC,          // frmActiveAC
    BalanceTest,       // frmBalanceTest
    // subsystem 4
    MultGuage,         // frmMultGuage
    MultGuage2,        // frmMultGuage2
    DigitalGauge,      // frmDigitalGauge
    LargeDisplay,      // frmLargeDisplay1
    MinMax,            // frmMinMax
    Scope,             // frmScope
    // subsystem 5
    BarDisplay,        // frmBarDisplay
    CustomBar,         // frmCustomBar
    MonitorCenter,     // frmMonitorCenter
    SkinScanner,       // FrmTest
    SkinMode,          // FrmFrxGen
    // subsystem 6
    Recorder,          // frmRecorder
    LogPlayer,         // frmLogPlay
    SpeedTrial,        // frmSpeedTrial
    // subsystem 7
    Rom,               // frmRom
    FileCompare,       // FileCompare
    MemoryScan,        // frmMemoryScan
    MemoryViewer,      // frmMemViewer
    EcuFinder,         // frmECUFinder2
    RegisterFinder,    // frmRegFinder2
    // subsystem 8
    Settings,          // frmSetting
    InitEditor,        // frmInitialize
};
inline constexpr int kWindowKindCount = int(WindowKind::InitEditor) + 1;

// Where a window shows when the registry opens it.
enum class Placement {
    Child,   // in the main window's client area, centred (not modal)
    Window,  // shown as the factory made it (a window of its own, or a
             // child over the screen it was made on); no exec(): modal only
             // when the factory set a modality (the code-database editor)
    Modal,   // modal: a QDialog runs exec() (under the deletion hold,
             // common/ui/ModalLoop.h) and is gone when open() returns;
             // any other widget is shown application-modal
};

// The life cycle of a window kind.
struct WindowTraits {
    WindowKind kind;
    const char* name;           // object name, as the program has always named it
    Placement placement;
    bool closesOnLinkLoss;      // the no-data watchdog closes it (in the sweep order)
    bool stopsWatchdog;         // the no-data watchdog is held while it opens and restarted once it is open
    bool hidesOpener;           // the screen that opened it hides (the window shows it again)
    bool hidesMainWindow;       // the main window hides while it is open
    bool portHandOver;          // a tool that borrows the connection screen's port
    bool keepsConnect;          // a tool that leaves CONNECT enabled
    WindowKind closesWith;      // closes when that screen unloads (itself: no such screen)
};

// What a factory receives when its window opens.
struct OpenContext {
    ScreenHost& host;
    AppState& state;
    QWidget* from;              // the screen whose button was pressed (may be null)
    ModuleSession* session;     // the connection's ports and timers; null without a connection
};
// Makes the window (not yet shown: the registry places and shows it). A null
// result opens nothing.
using WindowFactory = std::function<QWidget*(OpenContext&)>;

class WindowRegistry : public QObject {
    Q_OBJECT
public:
    explicit WindowRegistry(ScreenHost& host, QObject* parent = nullptr);
    ~WindowRegistry() override;

    static const WindowTraits& traits(WindowKind kind);
    static QString objectName(WindowKind kind);
    // The data screen of an ECU kind (ENGINE frmEngine, TRANS frmTrans, HICAS
    // frmHicas, AC frmAC, ENGINE2 frmEngineExtended); false for AIRBAG.
    static bool dataScreenOf(EcuKind module, WindowKind* kind);
    // The windows the no-data watchdog closes, in order.
    static const std::vector<WindowKind>& linkLossOrder();
    // The windows closing the main window closes, in order.
    static const std::vector<WindowKind>& quitOrder();

    // --- kinds offered ---

    // Offers a kind (an empty factory withdraws it). Emits changed().
    void add(WindowKind kind, WindowFactory factory);
    void remove(WindowKind kind) { add(kind, {}); }
    bool has(WindowKind kind) const;

    // The STOP of a kind that the watchdogs run whether or not its window is
    // open (the recorder's STOP, the ROM screen's STOP); `open` is the open
    // window of the kind or null.
    using StopAction = std::function<void(QWidget* open)>;
    void setStopAction(WindowKind kind, StopAction stop);
    bool runStop(WindowKind kind);

    // Ending the program: a window kind whose reader uses a port (the ROM
    // read, the probing tools) is asked to stop before any window closes.
    // The step asks the open window's reader to stop (`now`: at once, the
    // wait is over) and tells whether it is idle; it must not wait.
    using QuitStop = std::function<bool(QWidget* open, bool now)>;
    void setQuitStop(WindowKind kind, QuitStop stop);
    // Runs the quit step of every open window that has one; true when all
    // their readers are idle.
    bool stopForQuit(bool now);

    // Steps another window adds to the final close of a data screen (the
    // recorder closes the engine screen's sequence log, ...); one per
    // (screen, owner), an empty step removes it.
    using CloseStep = std::function<void(AppState&)>;
    void setCloseStep(WindowKind screen, WindowKind owner, CloseStep step);
    void runCloseSteps(WindowKind screen, AppState& state);

    // --- open windows ---

    // Opens a window of the kind: applies its traits (the watchdog held until
    // the window is open, the opener or the main window hidden), makes it with the factory,
    // tracks it and places it. Returns the window, or null when the kind is
    // not offered, the factory made nothing or a modal dialog has already
    // run to its end.
    // The one place that reads the control a window was opened by (the
    // button pressed, with the keyboard): read off `from` before anything
    // hides, it has the keyboard back once the window has closed
    // (KeyboardBackOnClose). When the keyboard has already gone into a window
    // `from` opened that is still open (VIEW LOG's data screen, then its
    // player), the window opened now gives it back to the same control.
    // `hideOpener` hides `from` as the kind's own trait would (the module
    // menu for each screen it opens); should nothing open, `from` shows
    // again with the keyboard on that control.
    QWidget* open(WindowKind kind, QWidget* from = nullptr, ModuleSession* session = nullptr,
                  bool hideOpener = false);
    // Tracks a window made elsewhere (the connection screen, a data screen).
    void track(WindowKind kind, QWidget* window);
    // Forgets a window that has closed for good but is not deleted yet.
    void forget(QWidget* window);
    // The newest open window of the kind, or null.
    QWidget* find(WindowKind kind) const;
    template <class T>
    T* find(WindowKind kind) const { return qobject_cast<T*>(find(kind)); }
    bool isOpen(WindowKind kind) const { return find(kind) != nullptr; }
    // Closes every open window of the kind (each runs its own closing steps).
    void close(WindowKind kind);
    // The kind a tracked window was opened as (false when not tracked).
    bool kindOf(const QWidget* window, WindowKind* kind) const;

    // The no-data sweep: closes the windows of linkLossOrder().
    void closeForLinkLoss();
    // Closes the windows that go with `screen` when it unloads.
    void closeWith(WindowKind screen);
    // Closes the windows of quitOrder().
    void closeForQuit();

signals:
    // A kind was offered or withdrawn.
    void changed();

private:
    struct Open {
        WindowKind kind;
        QPointer<QWidget> window;
        QPointer<QWidget> from;     // the screen it was opened from
        QPointer<QWidget> control;  // the control of `from` it gives the keyboard back to
    };
    QWidget* openerKeyboard(const QWidget* from) const;
    std::vector<Open> openList() const;

    ScreenHost& host_;
    std::map<WindowKind, WindowFactory> factories_;
    std::map<WindowKind, StopAction> stops_;
    std::map<WindowKind, QuitStop> quitStops_;
    std::map<WindowKind, std::map<WindowKind, CloseStep>> closeSteps_;
    std::vector<Open> open_;
};

}  // namespace tw
