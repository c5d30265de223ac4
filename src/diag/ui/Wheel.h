#pragma once
// The spin wheel: a knurled thumb wheel for choosing a whole number between
// Min and Max, turned by dragging it, by holding one of its arrow buttons
// (repeat every 100 ms) or by the arrow keys. Nine animation frames; every
// third frame is one step of Value, raised as change() followed by
// spinLess() or spinMore(). Stops at the ends or wraps around (SpinOver).
//
// The control has a fixed size from its layout: "H" or "V", with or without
// the buttons. Orientation and ShowButtons are layout settings: once the host
// is live (setLive(true)) changing them is refused with error 393.
// Refused values are reported through the prompter ("SpinWheel", critical).
#include <QCursor>
#include <QImage>
#include <QList>
#include <QPair>
#include <QTimer>
#include <QVariant>
#include <QWidget>

namespace tw {

class Prompter;

class Wheel : public QWidget {
    Q_OBJECT
public:
    static constexpr quint32 kDefaultShade = 0x80000005;  // system window colour
    static constexpr int kErrorRunTime = 393;              // set at run time

    explicit Wheel(QWidget* parent = nullptr);
    ~Wheel() override;

    // Refusal messages go here (none: a box of the platform).
    void setPrompter(Prompter* prompter) { prompter_ = prompter; }

    int Min() const { return min_; }
    int Max() const { return max_; }
    int Value() const { return value_; }
    bool SpinOver() const { return spinOver_; }
    QString Orientation() const { return orientation_; }
    bool ShowButtons() const { return showButtons_; }
    quint32 ShadeControl() const { return shadeControl_; }
    quint32 ShadeWheel() const { return shadeWheel_; }
    int MousePointer() const { return mousePointer_; }
    QCursor MouseIcon() const { return mouseIcon_; }
    bool hasMouseIcon() const { return hasMouseIcon_; }

    // Each setter returns true when the value was taken.
    bool setMax(int v);
    bool setMin(int v);
    bool setValue(int v);
    void setSpinOver(bool on);
    // 0 taken; kErrorRunTime while live (nothing changed, no message); -1
    // refused with the message `Value must be "V" or "H"`.
    int setOrientation(const QString& text);
    int setShowButtons(bool on);
    void setShadeControl(quint32 colour);
    void setShadeWheel(quint32 colour);
    void setMousePointer(int shape);
    void setMouseIcon(const QCursor& icon);
    void clearMouseIcon();
    // Enabled: the control's input and its look (washed out, wheel hidden).
    void setWheelEnabled(bool on);

    // The host is live (true) or being laid out (false, the default).
    void setLive(bool live) { live_ = live; }
    bool live() const { return live_; }

    // The layout's stored settings: (name, value) pairs in the order
    // Enabled, MousePointer, MouseIcon, Max, Min, Value, SpinOver,
    // ShowButtons, Orientation, ShadeWheel, ShadeControl; a value equal to
    // its default is left out. MouseIcon is stored as a flag only.
    QList<QPair<QString, QVariant>> storedSettings() const;
    // Reads stored settings as they are (names without regard to case, no
    // checks, no animation); missing names take their defaults.
    void readStoredSettings(const QList<QPair<QString, QVariant>>& stored);

    // ---- observation (tests, hosts) ----
    int frameIndex() const { return frameIndex_; }
    int spinFrames() const { return spinFrames_; }
    int framesDrawn() const { return framesDrawn_; }
    // Which button is shown pressed: -1 none, 0 left/up, 1 right/down.
    int pressedButton() const { return pressed_; }
    bool repeating() const { return repeat_.isActive(); }
    bool wheelVisible() const { return isEnabled(); }
    // Rectangles of the parts in the control's pixels.
    QRect wheelRect() const;
    QRect lessButtonRect() const;  // imgLEFT / imgUP (resting)
    QRect moreButtonRect() const;  // imgRIGHT / imgDOWN (resting)
    // The wheel picture as drawn last (43 x 12 or 12 x 43).
    const QImage& wheelPicture() const { return picture_; }

    // The artwork, drawn by code: a strip of nine frames (43 x 9, row k =
    // frame k), the backdrops and the arrow buttons.
    static QImage FrameStrip();
    static QImage Backdrop(bool horizontal);
    static QImage ArrowButton(int direction, bool pressed);  // 0 left 1 right 2 up 3 down
    // A stored colour (0x00BBGGRR, or 0x80000000 + system index) on screen.
    static QColor ColourOf(quint32 stored);

signals:
    void change();
    void spinLess();
    void spinMore();
    void gotFocus();

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void DoSpin();
    void DrawWheel();
    void ShowEnabledState();
    void Relayout();
    void refuse(const QString& text);
    void pressButton(int which);
    void releaseButton();
    bool horizontal() const { return orientation_ == QLatin1String("H"); }

    Prompter* prompter_ = nullptr;
    int min_ = 0, max_ = 100, value_ = 0;
    bool spinOver_ = true;
    QString orientation_ = QStringLiteral("V");
    bool showButtons_ = true;
    quint32 shadeControl_ = kDefaultShade;
    quint32 shadeWheel_ = kDefaultShade;
    int mousePointer_ = 0;
    QCursor mouseIcon_;
    bool hasMouseIcon_ = false;
    bool live_ = false;

    int spinFrames_ = 0;
    int frameIndex_ = 0;
    bool dragging_ = false;
    double lastX_ = 0, lastY_ = 0;
    int pressed_ = -1;  // button shown pressed
    int framesDrawn_ = 0;
    QTimer repeat_;
    QImage strip_;
    QImage picture_;
};

}  // namespace tw
