#pragma once
// The life cycle the display windows share: the screen a window covers is
// disabled while it is open and given back when it closes, Esc closes it, its
// content frame stays centred, and a refresh that finds the link down closes
// it. The closing steps run once, whichever way the window closes, and
// `closed()` is emitted once.
#include <QPointer>
#include <QSize>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace tw {

class AppState;
class GaugeRefresh;
class ValueSet;

class DisplayBase : public QWidget {
    Q_OBJECT
public:
    // Height of the caption strip (0 without one).
    int captionHeight() const;
    ~DisplayBase() override;

    bool isClosed() const { return closed_; }
    // The frame kept in the middle of the window.
    QWidget* frame() const { return content_; }

public slots:
    // Connect to the link-lost signal.
    void closeForLinkLost() { close(); }

signals:
    void closed();

protected:
    // Where a child window goes when it is shown.
    enum class Placement {
        AsIs,            // its own size (top-level windows: their own state)
        FillParent,      // the parent's whole client area
        CentreInParent,  // its own size, centred in the parent
    };

    DisplayBase(AppState& state, QWidget* parent, Qt::WindowFlags flags = {});

    // `screen` is disabled now (when `disable`) and enabled again when the
    // window closes; with `showAgain` it is also shown again then. A window
    // that covers the screen holds the windows beside it with it (the custom
    // data list); one that stands in for the screen its caller hid
    // (`showAgain`, MIN/MAX) leaves them in view, and they go on working.
    void cover(QWidget* screen, bool disable = true, bool showAgain = false);
    // `content` stays in the middle of the window (the window's frame()),
    // under the caption strip when the window shows one.
    void centre(QWidget* content);
    // A caption strip with the window's title across the top, in place of
    // the title bar a child window of the main window has; with `closeBox`
    // its close box closes the window as Esc does.
    void showCaption(bool closeBox = true);
    void placeOnShow(Placement placement) { placement_ = placement; }
    // Takes the parent's size and keeps it as the parent is resized; `alone`
    // is the size without a parent.
    void coverParent(QSize alone);
    // Esc anywhere in the window closes it, even where a control would take
    // the key.
    void closeOnEscShortcut();

    // Runs `refresh` once per event-loop turn in which `values` changed.
    void follow(ValueSet& values, std::function<void()> refresh);
    // Asks for a refresh at the next turn of the event loop.
    void scheduleRefresh();
    // Whether a refresh may go on: not once closed; a link found down
    // closes the window.
    bool linkStillUp();
    // Checks the link every 200 ms; a link found down calls `onDown`.
    void watchLink(std::function<void()> onDown);

    // Esc closes the window.
    virtual void escapePressed() { close(); }
    // The window's own stop steps, run once as it closes, before the covered
    // screen is given back.
    virtual void closing() {}

    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    AppState& state_;

private:
    void centreContent();
    void giveBack();

    QPointer<QWidget> covered_;
    bool showCoveredAgain_ = false;
    QWidget* content_ = nullptr;
    QWidget* caption_ = nullptr;
    Placement placement_ = Placement::AsIs;
    bool coveringParent_ = false;
    GaugeRefresh* refresh_ = nullptr;
    QTimer linkWatch_;
    bool closed_ = false;
};

}  // namespace tw
