#pragma once
// The common ground of every data screen (engine, A/T, HICAS, A/C, engine
// part 2): it takes the main window's client area with its content frame
// centred, shows a caption bar and the four-lamp legend, binds its widgets
// to a value model (repainted once per change burst), closes on Esc and
// closes in two phases: the first close request stops the watchdog and the
// stream (one stop byte) and refuses; 1000 ms later the screen closes for
// good, gives the main menus back and shows the module menu again while the
// link is up (closes it otherwise).
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QSize>
#include <QTimer>
#include <QVector>
#include <QWidget>
#include <functional>
#include <initializer_list>

#include "common/AppState.h"
#include "common/ui/CaptionBar.h"
#include "common/ui/ScreenHost.h"
#include "common/ui/WindowRegistry.h"
#include "link/ModuleSession.h"
#include "params/ui/Lamps.h"

class QCloseEvent;
class QScrollArea;

namespace tw {

class ModuleSession;
class DataScreen;

// ---- Shared building blocks ------------------------------------------------------

// The legend along the bottom of every data screen: black "NOT USED/INACTIVE",
// yellow "SUPPORTED - DISABLED", green "SUPPORTED - ENABLED", red "ACTIVE".
// The lamp labels are named after `imageNames` (four names, left to right).
QWidget* MakeLegend(QWidget* parent, const QStringList& imageNames = {QStringLiteral("Image2"),
                                                                       QStringLiteral("Image4"),
                                                                       QStringLiteral("Image5"),
                                                                       QStringLiteral("Image6")});

// A value field: sunken panel, white (or alarm red) background, greyed when
// disabled.
class ValueField : public QLabel {
    Q_OBJECT
public:
    explicit ValueField(const QString& objectName, QWidget* parent = nullptr);
    void setBackground(quint32 rgb);
    quint32 background() const { return rgb_; }

private:
    quint32 rgb_ = 0xFFFFFFFF;
};

// Writes the unit captions of the data screen of CurrentModule from TempUnit
// and SpeedUnit (captions found by object name on the open screen).
void SetUnitCaptions(ScreenHost& host);
// The same for one screen: nothing unless it is the screen of CurrentModule.
void SetUnitCaptions(QWidget* screen, const AppState& state);

// ---- The data screen ---------------------------------------------------------------

class DataScreen : public QWidget {
    Q_OBJECT
public:
    // kind: the screen's window kind (its object name is the kind's,
    // "frmEngine"); caption: its title; frameSize: fixed size of the content
    // frame `frameTab1` in pixels; session: the connection's ports and
    // timers, null without a connection (log viewing).
    DataScreen(ScreenHost& host, ModuleSession* session, WindowKind kind, const QString& caption, QSize frameSize);
    WindowKind kind() const { return kind_; }
    ~DataScreen() override;

    // True once the screen has closed for good.
    bool isUnloaded() const { return unloaded_; }

    // Shows the screen in the main window's client area and runs its load:
    // reset, main menus off, unit captions, playback rule, watchdog interval
    // (and start, for screens that start it at load).
    void load();

    ScreenHost& host() { return host_; }
    AppState& state() { return state_; }
    const AppState& state() const { return state_; }
    // The connection's ports and timers; null without one (log viewing) or
    // once the connection has ended.
    ModuleSession* session() const;

    // The content frame `frameTab1`; screens build their controls into it.
    QFrame* contentFrame() const { return frame_; }

    // Two-phase close state. TimerUnload waits 1000 ms (kUnloadDelayMs);
    // tests shorten it with setUnloadDelay.
    static constexpr int kUnloadDelayMs = 1000;
    bool UnloadNow = false;
    QTimer TimerUnload;
    static void setUnloadDelay(int ms);
    static int unloadDelay();

    // Ends the screen at once (both phases without the wait); for the main
    // window's shutdown.
    void unloadImmediately();

    // Opens a window with this screen as its opener (the registry applies the
    // window's traits: the screen hidden, the watchdog stopped, ...).
    QWidget* openWindow(WindowKind kind);

signals:
    // The screen has unloaded (it is deleted soon after).
    void unloaded();

protected:
    // Load steps of the screen: its no-data reset, what playback mode hides,
    // and whether the watchdog runs from the load (live data only).
    virtual void resetScreen() {}
    virtual void applyPlaybackMode() {}
    virtual bool startsWatchdogOnLoad() const { return false; }
    // Screen steps of every close request, before the watchdog and the
    // stream stop (monitoring off, buttons disabled, ...).
    virtual void closeRequested() {}
    // Screen steps of the final phase, after the main menus are back and
    // before the module menu is shown or closed.
    virtual void finalClose() {}
    // After the screen has unloaded (other windows it takes with it).
    virtual void afterUnload() {}

    // Value-model binding: the bound widgets follow the model; changes are
    // coalesced into one repaint after the current event.
    void bindValues(ValueSet& values);
    ValueSet* values() const { return values_; }
    void bindField(QLabel* label, int field);            // text, enabled, colour
    void bindCaption(QWidget* caption, int captionIndex); // Label1 enabled
    void bindPicture(LampLabel* lamp, int pictureIndex);  // Image1 status picture
    void bindSwitch(LampLabel* lamp, int switchIndex);    // on = red, off = black
    void bindLamp(int lampIndex, std::function<void(bool on)> show);

    // Bound widgets built under `parent`, named as the value model and the
    // control arrays name them (bindValues comes first):
    // the value field of `field` with its font and fixed size,
    ValueField* addValueField(int field, QWidget* parent, const QFont& font, QSize size);
    // the bold caption `Label1_<captionIndex>` (see MakeCaption),
    QLabel* addCaption(int captionIndex, const QString& text, QWidget* parent,
                       Qt::Alignment align = Qt::AlignRight | Qt::AlignVCenter, qreal points = 12);
    // the register status picture `Image1_<pictureIndex>`,
    LampLabel* addPicture(int pictureIndex, QWidget* parent);
    // status pictures that exist and follow the model but are never shown,
    void addHiddenPictures(std::initializer_list<int> pictureIndices, QWidget* parent);
    // the switch indicator `Image3_<switchIndex>`.
    LampLabel* addSwitch(int switchIndex, QWidget* parent);

    // Applies the model to every bound widget; screens may add their own.
    virtual void refresh();

    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void scheduleRefresh();
    void firstPhase();
    void fitToClientArea();

    ScreenHost& host_;
    AppState& state_;
    WindowKind kind_;
    QPointer<ModuleSession> session_;
    QScrollArea* scroll_ = nullptr;
    QFrame* frame_ = nullptr;
    ValueSet* values_ = nullptr;
    QTimer refreshTimer_;
    bool forceUnload_ = false;
    bool unloaded_ = false;

    struct FieldBinding { QLabel* label; int field; };
    struct IndexBinding { QWidget* widget; int index; };
    struct LampBinding { int index; std::function<void(bool)> show; };
    QVector<FieldBinding> fields_;
    QVector<IndexBinding> captions_;
    QVector<IndexBinding> pictures_;
    QVector<IndexBinding> switches_;
    QVector<LampBinding> lamps_;
};

}  // namespace tw
