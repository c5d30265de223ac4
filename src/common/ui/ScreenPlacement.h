#pragma once
// Where top-level windows go on the screen, under any window manager: one
// that maximises and decorates windows, and one that does neither by itself
// and, given no position, asks the user to place each new window by hand.
// A window placed here always states its position (so it is mapped at once
// where it belongs).
#include <QMargins>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace tw {

// Keeps a top-level window with its frame, title bar included, over the
// screen's available area: the frame at the area's top-left corner, the
// window the area less the frame. A window manager adds its frame after the
// window is mapped, so the window is fitted again once the frame's size is
// known (and whenever it changes); a window manager that keeps the window
// where it chooses is not fought over, nor one that maximised the window
// itself (WmMaximisesWindows). With `fixed` the user cannot drag the
// window's size. The fitter belongs to the window.
//
// With `centre`, the window keeps its size and its frame is centred on the
// screen's available area instead, again once the frame is known (a window
// manager's frame adds more above the window than below it, and Qt may learn
// it late or never: the frame is asked of the X server, and the window placed
// again whenever the window manager frames it anew); a window the user has
// moved stays where it was put, and so does one
// whose window manager answered a move by leaving it where it was. A window whose size changes on view is
// centred again, unless `once`: a window that shrinks in place keeps where
// it was first centred.
class FrameFit : public QObject {
public:
    static FrameFit* install(QWidget* window, bool fixed);
    static FrameFit* centre(QWidget* window, bool once = false);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Mode { Fill, FillFixed, Centre, CentreOnce };
    FrameFit(QWidget* window, Mode mode);
    void fit(bool always);
    void centreFit(bool always);

    QWidget* window_;
    Mode mode_;
    QMargins last_;  // the frame's size at the last fit
    QSize lastSize_;  // the window's size then
    bool placed_ = false;  // centred where it belongs since the frame last changed
    int tries_ = 0;  // moves asked since then
    bool watched_ = false;  // the X server tells of each move and frame
    bool moving_ = false;  // a move asked and not yet answered
    bool answered_ = false;  // the window manager has answered it (a configure notice since)
    quint32 moveMark_ = 0;  // the request mark just after the move was asked
    QPoint askedFrom_;  // where the frame was then
    QPoint asked_;  // the position last asked for
    static constexpr int kMaxTries = 3;
};

// A child window of the client area that may lie over another beside it
// (the custom data list and MIN/MAX, both centred) comes to the front when
// the keyboard goes into it (a click on one of its controls, a Tab), as a
// window of its own does.
void RaiseWithKeyboard(QWidget* childWindow);

// The whole screen `window` is on (the primary screen before it is shown).
QRect ScreenRect(const QWidget* window);

// A borderless window over the whole screen, under a window manager that
// maximises it as well as under one that does not: its client area is given
// the screen's geometry before it is shown (a stated position), and it stays
// maximised for those that do.
void CoverScreen(QWidget* window);

}  // namespace tw
