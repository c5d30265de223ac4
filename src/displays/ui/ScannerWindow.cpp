/*
 * Runs the skin-mode scanner window. build() lays out five frames over the same display rectangle,
 * the menu labels, a data page of name, value and unit rows in two columns, the status line and
 * three keys. showState() then shows the one frame, the highlights and the texts that the
 * ScannerMenu reports. Key presses call into the menu first and, when its state changed, fill the
 * data or input/output page before redrawing. Engine value changes go through scheduleRefresh()
 * and a zero-interval single-shot timer, so a burst of changes ends in one refreshData(). Closing
 * stops both timers and calls the hooks.
 */
#include "displays/ui/ScannerWindow.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QShortcut>

#include "common/ui/Fonts.h"
#include "common/ui/WindowOwner.h"
#include "displays/ui/BarDisplay.h"  // Px
#include "displays/ui/SkinArtwork.h"

namespace tw {

namespace {
// kNormal marks a plain menu item and kHighlight the selected one. IsHighlighted() compares a
// label's whole style sheet with kHighlight, so these exact strings carry the highlight state.
const char* const kNormal = "background-color: #00FF00; color: #000000;";
const char* const kHighlight = "background-color: #000000; color: #00FF00;";
// Transparent background: the frame's green shows through the title, the line names and the units.
const char* const kPlain = "background-color: transparent; color: #102010;";

// Display frame position and size (twips 1245, 1260; 9405 x 3585).
const QRect kDisplayRect(Px(1245), Px(1260), Px(9405), Px(3585));
constexpr int kLineY[12] = {30, 315, 615, 900, 1200, 1485, 1770, 2070, 2355, 2655, 2940, 3240};

// Draws one key face into a transparent pixmap of the key's size. Kind 1 gets a green gradient and
// the text OK. Any other kind gets a grey gradient and a triangle, which points back only for kind
// 0.
QPixmap KeyPicture(int kind) {
    // 0 back, 1 OK, 2 forward: a rounded key with its symbol.
    const QSize size(Px(825), Px(585));
    QPixmap pm(size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, size.height());
    g.setColorAt(0, kind == 1 ? QColor(0x3C, 0xB0, 0x4A) : QColor(0xD0, 0xD5, 0xDC));
    g.setColorAt(1, kind == 1 ? QColor(0x1E, 0x6E, 0x28) : QColor(0x8A, 0x92, 0x9C));
    p.setBrush(g);
    p.setPen(QPen(QColor(0x10, 0x12, 0x14), 1.5));
    p.drawRoundedRect(QRectF(1, 1, size.width() - 2, size.height() - 2), 9, 9);
    p.setPen(Qt::NoPen);
    p.setBrush(kind == 1 ? QColor(Qt::white) : QColor(0x20, 0x24, 0x28));
    const QPointF c(size.width() / 2.0, size.height() / 2.0);
    if (kind == 1) {
        p.setPen(Qt::white);
        p.setFont(PointFont(FontRole::SmallSans, 11, true));
        p.drawText(QRectF(QPointF(0, 0), QSizeF(size)), Qt::AlignCenter, QStringLiteral("OK"));
    } else {
        // d mirrors the triangle. With d = 1 the tip is 9 pixels right of the centre and the base
        // 7 pixels left of it, so it points forward; d = -1 flips it to point back.
        const double d = kind == 0 ? -1 : 1;
        QPolygonF tri;
        tri << QPointF(c.x() + d * 9, c.y()) << QPointF(c.x() - d * 7, c.y() - 9) << QPointF(c.x() - d * 7, c.y() + 9);
        p.drawPolygon(tri);
    }
    return pm;
}
}  // namespace

ScannerWindow::ScannerWindow(AppState& state, ScannerHooks hooks, QWidget* parent)
    : DisplayBase(state, parent, Qt::Window | Qt::FramelessWindowHint | Qt::Tool),
      hooks_(std::move(hooks)),
      menu_(state.Settings) {
    setObjectName(QStringLiteral("FrmTest"));
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        setAttribute(Qt::WA_TranslucentBackground);  // no window shapes there: see-through instead
    // No border and no caption under any X window manager, also one that
    // decorates every window it manages whatever the window asks: this one
    // is not managed. It takes the keyboard when it is shown (the registry
    // activates it) and again when the user presses on it.
    if (QGuiApplication::platformName() == QLatin1String("xcb")) setWindowFlag(Qt::BypassWindowManagerHint);
    // build() must come before the value texts below are set, because it creates lblSpeedValue_
    // and lblTempValue_.
    build();

    timerSplash_.setSingleShot(true);
    // The splash lasts 2200 ms. showEvent() starts this timer on the first show only, and
    // splashEnd() then moves the menu on.
    timerSplash_.setInterval(2200);
    connect(&timerSplash_, &QTimer::timeout, this, &ScannerWindow::splashEnd);
    TimerDataPar.setSingleShot(true);
    // A zero interval with single shot: scheduleRefresh() starts the timer only while it is idle,
    // so every change queued before the event loop comes round leads to one refreshData().
    TimerDataPar.setInterval(0);
    connect(&TimerDataPar, &QTimer::timeout, this, &ScannerWindow::refreshData);
    connect(&state_.Engine, &ValueSet::changed, this, &ScannerWindow::scheduleRefresh);
    watchLink([this] { linkLost(); });

    // Window load: unit values, data frame hidden, splash shown.
    lblSpeedValue_->setText(menu_.speedValueText());
    lblTempValue_->setText(menu_.tempValueText());
    // Puts the menu's starting state on screen; build() left every frame hidden.
    showState();
}

// This path covers a window destroyed while still open, so the main window comes back here too. On
// a normal close, closing() makes that call.
ScannerWindow::~ScannerWindow() {
    if (!isClosed() && hooks_.showMainWindow) hooks_.showMainWindow();
}

void ScannerWindow::build() {
    // Each frame starts hidden and only showState() makes one visible. The object-name selector
    // keeps the green background on the frame itself, even though its labels are QFrames too.
    auto makeFrame = [this](const char* name) {
        auto* f = new QFrame(this);
        f->setObjectName(QString::fromLatin1(name));
        f->setFrameShape(QFrame::NoFrame);
        f->setGeometry(kDisplayRect);
        f->setStyleSheet(QStringLiteral("QFrame#%1 { background-color: #00FF00; }").arg(QString::fromLatin1(name)));
        f->setAttribute(Qt::WA_StyledBackground);
        f->hide();
        return f;
    };
    frSplash_ = makeFrame("frSplash");
    frSelect_ = makeFrame("frSelect");
    frSubMenu_ = makeFrame("frSubMenu");
    frOption_ = makeFrame("frOption");
    frDATA_ = makeFrame("frDATA");

    auto* title = new QLabel(QStringLiteral("OBD TARN WELL"), frSplash_);
    title->setFont(PointFont(FontRole::Monospace, 34, true));
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(QString::fromLatin1(kPlain));
    title->setGeometry(frSplash_->rect());

    // Menu item factory: a bold 13-point label, 30 pixels high, in the normal style. x, y and w
    // are plain pixels, not Px-converted.
    auto item = [](QFrame* parent, const char* name, const QString& text, int x, int y, int w) {
        auto* l = new QLabel(text, parent);
        l->setObjectName(QString::fromLatin1(name));
        l->setFont(PointFont(FontRole::Monospace, 13, true));
        l->setStyleSheet(QString::fromLatin1(kNormal));
        l->setGeometry(x, y, w, 30);
        l->setIndent(4);
        return l;
    };
    using M = ScannerMenu;
    const char* selNames[] = {"lblEngine", "lblAT", "lblHicas", "lblAC", "lblOption"};
    // Select items stack 42 pixels apart from y 20, so item 4 sits at 20 + 4 * 42 = 188.
    for (int i = 0; i < 5; ++i)
        selectItems_[std::size_t(i)] = item(frSelect_, selNames[i], M::ItemText(M::Frame::Select, i), 24, 20 + i * 42, 300);
    // The Exit item is placed on its own at the top right, at index SelExit.
    selectItems_[M::SelExit] = item(frSelect_, "lblExit", M::ItemText(M::Frame::Select, M::SelExit), 520, 20, 80);
    const char* menuNames[] = {"lblBack", "lblDataP", "lblIOdata", "lblActive", "lblTC"};
    for (int i = 0; i < M::MenuCount; ++i)
        menuItems_[std::size_t(i)] = item(frSubMenu_, menuNames[i], M::ItemText(M::Frame::SubMenu, i), 24, 20 + i * 42, 340);
    const char* optNames[] = {"lblBackOption", "lblTemperature", "lblSpeed", "lblrestoreD"};
    for (int i = 0; i < M::OptionCount; ++i)
        optionItems_[std::size_t(i)] = item(frOption_, optNames[i], M::ItemText(M::Frame::Option, i), 24, 20 + i * 50, 300);
    // The value labels line up with option rows 1 and 2 (y 70 and 120), where optNames puts
    // Temperature and Speed.
    lblTempValue_ = item(frOption_, "lblTempValue", QString(), 360, 20 + 50, 90);
    lblSpeedValue_ = item(frOption_, "lblSpeedValue", QString(), 360, 20 + 100, 90);

    // The data page: two columns of name, value and unit.
    const QFont small = PointFont(FontRole::Monospace, 7.5, false);
    for (int i = 0; i < kScannerLines; ++i) {
        const bool left = i < 12;
        const int y = Px(kLineY[left ? i : i - 12]);
        // Left column x positions are 90, 3540 and 4080 twips; the right column uses 4725, 8205
        // and 8835. Each name box stops 2 pixels short of the value position.
        const int nameX = Px(left ? 90 : 4725), valueX = Px(left ? 3540 : 8205), unitX = Px(left ? 4080 : 8835);
        auto* n = new QLabel(frDATA_);
        n->setFont(small);
        n->setStyleSheet(QString::fromLatin1(kPlain));
        n->setGeometry(nameX, y, valueX - nameX - 2, 18);
        auto* v = new QLabel(frDATA_);
        v->setObjectName(QStringLiteral("lblInput%1").arg(i + 1));
        v->setFont(small);
        v->setStyleSheet(QString::fromLatin1(kHighlight));
        v->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        v->setIndent(2);  // the last glyph keeps clear of the box's right edge
        // The value box runs from 8 pixels left of valueX to 4 pixels short of unitX.
        v->setGeometry(valueX - 8, y, unitX - valueX + 4, 18);
        auto* u = new QLabel(frDATA_);
        u->setFont(small);
        u->setStyleSheet(QString::fromLatin1(kPlain));
        // The unit label runs to the right edge of the data frame.
        u->setGeometry(unitX, y, Px(9405) - unitX, 18);
        names_[std::size_t(i)] = n;
        values_[std::size_t(i)] = v;
        units_[std::size_t(i)] = u;
    }

    // The status line belongs to the window, not to a frame, so it stays put across frame
    // switches; showState() alone decides whether it is visible.
    lblStatus_ = new QLabel(this);
    lblStatus_->setObjectName(QStringLiteral("lblStatus"));
    lblStatus_->setFont(PointFont(FontRole::Monospace, 8, true));
    lblStatus_->setStyleSheet(QString::fromLatin1(kHighlight));
    lblStatus_->setAlignment(Qt::AlignCenter);
    lblStatus_->setGeometry(Px(5055) - 30, Px(1035) - 4, 180, 17);

    lblESCExit_ = new QLabel(QStringLiteral("ESC TO EXIT"), this);
    lblESCExit_->setObjectName(QStringLiteral("lblESCExit"));
    lblESCExit_->setFont(PointFont(FontRole::Monospace, 7, true));
    lblESCExit_->setStyleSheet(QString::fromLatin1(kNormal));
    // The label is sized to its text before it is placed, since it gets no explicit width.
    lblESCExit_->adjustSize();
    lblESCExit_->move(Px(5407) - 10, Px(4875) - 2);
    lblESCExit_->hide();

    // The keys take the keyboard: Tab, Shift+Tab and the arrow keys go from
    // key to key, Space and Enter press the one with the keyboard, which a
    // ring in the display's green shows.
    constexpr int kRing = 2;
    // Key factory: a flat button whose icon is the key picture and whose border becomes the focus
    // ring.
    auto key = [this](const char* name, int kind, int x) {
        auto* b = new QPushButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setFlat(true);
        b->setFocusPolicy(Qt::StrongFocus);
        b->setIcon(QIcon(KeyPicture(kind)));
        // The icon shrinks by 2 * kRing each way, so the ring fits inside the key's size without
        // covering the picture.
        b->setIconSize(QSize(Px(825) - 2 * kRing, Px(585) - 2 * kRing));
        b->setStyleSheet(QStringLiteral("QPushButton { border: %1px solid transparent; border-radius: 6px;"
                                        " background: transparent; padding: 0; }"
                                        "QPushButton:focus { border-color: #00FF00; }")
                             .arg(kRing));
        b->setGeometry(Px(x), Px(5955), Px(825), Px(585));
        return b;
    };
    cmdBack_ = key("cmdBack", 0, 4335);
    cmdOk_ = key("cmdOk", 1, 5475);
    cmdForward_ = key("cmdForward", 2, 6615);
    cmdOk_->setFocus();  // the keyboard starts on OK
    connect(cmdBack_, &QPushButton::clicked, this, &ScannerWindow::pressBack);
    connect(cmdOk_, &QPushButton::clicked, this, &ScannerWindow::pressOk);
    connect(cmdForward_, &QPushButton::clicked, this, &ScannerWindow::pressForward);

    // Esc works anywhere in the window, including while a key has the keyboard.
    auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    esc->setContext(Qt::WindowShortcut);
    connect(esc, &QShortcut::activated, this, &ScannerWindow::exitSkinMode);

    resize(Px(11055), Px(7335));  // until the skin gives the size
}

void ScannerWindow::setSkin(const QImage& picture) {
    // On a translucent window (set for Wayland in the constructor), SkinWithTransparency gets the
    // picture's top-left pixel colour. Everywhere else the picture is used as given.
    skin_ = testAttribute(Qt::WA_TranslucentBackground) ? SkinWithTransparency(picture, picture.pixel(0, 0))
                                                        : picture;
    // The fixed size comes from the picture and replaces build()'s provisional size.
    setFixedSize(picture.size());
    update();
}

// Maps each Frame value to its frame. Only a value outside the enum gives nullptr.
QFrame* ScannerWindow::frame(ScannerMenu::Frame f) const {
    switch (f) {
        case ScannerMenu::Frame::Splash: return frSplash_;
        case ScannerMenu::Frame::Select: return frSelect_;
        case ScannerMenu::Frame::SubMenu: return frSubMenu_;
        case ScannerMenu::Frame::Option: return frOption_;
        case ScannerMenu::Frame::Data: return frDATA_;
    }
    return nullptr;
}

// Gives nullptr for the Splash and Data frames and for any index outside the frame's item count,
// so callers must check the result.
QLabel* ScannerWindow::item(ScannerMenu::Frame f, int index) const {
    switch (f) {
        case ScannerMenu::Frame::Select:
            return index >= 0 && index < ScannerMenu::SelectCount ? selectItems_[std::size_t(index)] : nullptr;
        case ScannerMenu::Frame::SubMenu:
            return index >= 0 && index < ScannerMenu::MenuCount ? menuItems_[std::size_t(index)] : nullptr;
        case ScannerMenu::Frame::Option:
            return index >= 0 && index < ScannerMenu::OptionCount ? optionItems_[std::size_t(index)] : nullptr;
        default: return nullptr;
    }
}

// A null label counts as not highlighted.
bool ScannerWindow::IsHighlighted(const QLabel* l) {
    return l && l->styleSheet() == QLatin1String(kHighlight);
}

void ScannerWindow::showState() {
    using M = ScannerMenu;
    const M::Frame visible = menu_.visibleFrame();
    for (M::Frame f : {M::Frame::Splash, M::Frame::Select, M::Frame::SubMenu, M::Frame::Option, M::Frame::Data})
        frame(f)->setVisible(f == visible);
    lblStatus_->setText(menu_.title());
    // An empty title hides the status line entirely.
    lblStatus_->setVisible(!menu_.title().isEmpty());
    lblESCExit_->setVisible(menu_.escHintVisible());

    auto mark = [](QLabel* l, bool on) { l->setStyleSheet(QString::fromLatin1(on ? kHighlight : kNormal)); };
    // Each menu keeps its highlight while another is shown.
    for (int i = 0; i < M::SelectCount; ++i) mark(selectItems_[std::size_t(i)], i == menu_.selectIndex());
    for (int i = 0; i < M::MenuCount; ++i) mark(menuItems_[std::size_t(i)], i == menu_.menuIndex());
    const M::ValueHighlight vh = menu_.valueHighlight();
    // While the menu is editing a value (vh not None), no option item is marked. The Temperature
    // or Speed value label carries the highlight instead.
    for (int i = 0; i < M::OptionCount; ++i)
        mark(optionItems_[std::size_t(i)], vh == M::ValueHighlight::None && i == menu_.optionIndex());
    mark(lblTempValue_, vh == M::ValueHighlight::Temperature);
    mark(lblSpeedValue_, vh == M::ValueHighlight::Speed);
    // The value texts are reset on every redraw, so a unit change made through the options shows
    // at once.
    lblTempValue_->setText(menu_.tempValueText());
    lblSpeedValue_->setText(menu_.speedValueText());
}

// Resets every line to N/A, with its name and the unit for the current settings. A unit shows only
// for lines whose unitKind is non-zero. refreshData() writes the values afterwards.
void ScannerWindow::showDataParameterPage() {
    const auto& lines = ScannerDataLines();
    for (int i = 0; i < kScannerLines; ++i) {
        values_[std::size_t(i)]->setText(QStringLiteral("N/A"));
        values_[std::size_t(i)]->show();
        names_[std::size_t(i)]->setText(QString::fromLatin1(lines[std::size_t(i)].name));
        names_[std::size_t(i)]->show();
        const QString unit = ScannerDataUnit(i, state_.Settings.TempUnit, state_.Settings.SpeedUnit);
        units_[std::size_t(i)]->setText(unit);
        units_[std::size_t(i)]->setVisible(lines[std::size_t(i)].unitKind != 0);
    }
}

// Only the first kScannerIoLines lines are used, each with a name and N/A. The other lines and all
// units are hidden.
void ScannerWindow::showInputOutputPage() {
    const auto& io = ScannerIoNames();
    for (int i = 0; i < kScannerLines; ++i) {
        const bool used = i < kScannerIoLines;
        values_[std::size_t(i)]->setText(QStringLiteral("N/A"));
        values_[std::size_t(i)]->setVisible(used);
        names_[std::size_t(i)]->setText(used ? QString::fromLatin1(io[std::size_t(i)]) : QString());
        names_[std::size_t(i)]->setVisible(used);
        units_[std::size_t(i)]->setText(QString());
        units_[std::size_t(i)]->hide();
    }
}

void ScannerWindow::splashEnd() {
    // Stopping first means a direct call to this public slot cannot be followed by a second run
    // from the timer.
    timerSplash_.stop();
    menu_.SplashEnd();
    showState();
}

void ScannerWindow::pressBack() {
    menu_.Back();
    // After Back the menu may no longer want data, so a pending refresh is cancelled.
    if (!menu_.dataRefreshOn()) TimerDataPar.stop();
    showState();
}

void ScannerWindow::pressOk() {
    // Pages are rebuilt only when Ok() changes the state. Pressing OK again on the same page
    // therefore keeps its values instead of resetting them to N/A.
    const ScannerMenu::State before = menu_.state();
    menu_.Ok();
    if (menu_.exitRequested()) {
        // The window closes here, so nothing more is drawn.
        exitSkinMode();
        return;
    }
    if (menu_.state() != before) {
        if (menu_.state() == ScannerMenu::State::EngineParameter) showDataParameterPage();
        else if (menu_.state() == ScannerMenu::State::InputOutput) showInputOutputPage();
        // Fills the new page at once instead of waiting for the next engine change.
        if (menu_.dataRefreshOn()) refreshData();
    }
    showState();
}

void ScannerWindow::pressForward() {
    menu_.Forward();
    showState();
}

void ScannerWindow::scheduleRefresh() {
    // No refresh is queued for a closed window or for a page without live data.
    if (!isClosed() && menu_.dataRefreshOn() && !TimerDataPar.isActive()) TimerDataPar.start();
}

void ScannerWindow::refreshData() {
    // Nothing is written while linkStillUp() reports false.
    if (!linkStillUp()) return;
    if (menu_.state() == ScannerMenu::State::EngineParameter) {
        const auto& lines = ScannerDataLines();
        for (int i = 0; i < kScannerLines; ++i) {
            QLabel* v = values_[std::size_t(i)];
            // ScannerDataText receives the label's current text as well, so the result can depend
            // on what the line shows now.
            v->setText(ScannerDataText(i, state_.Engine.text(lines[std::size_t(i)].engineField), v->text()));
        }
    } else if (menu_.state() == ScannerMenu::State::InputOutput) {
        // Only the input/output lines get values, each from the on/off state of the switch with
        // the same index.
        for (int i = 0; i < kScannerIoLines; ++i)
            values_[std::size_t(i)]->setText(ScannerIoText(state_.Engine.switchOn(i)));
    }
}

void ScannerWindow::exitSkinMode() {
    // exiting_ tells closing() that the user left skin mode, the only case that sets the unit
    // captions; linkLost() leaves it false.
    exiting_ = true;
    close();
}

void ScannerWindow::linkLost() {
    TimerDataPar.stop();
    close();
}

void ScannerWindow::showEvent(QShowEvent* e) {
    DisplayBase::showEvent(e);
    // The splash runs only on the first show, so hiding and showing the window again does not
    // replay it.
    if (!activated_) {
        activated_ = true;
        timerSplash_.start();
    }
}

void ScannerWindow::closing() {
    timerSplash_.stop();
    TimerDataPar.stop();
    if (exiting_ && hooks_.setUnitCaptions) hooks_.setUnitCaptions();
    if (hooks_.showMainWindow) hooks_.showMainWindow();
}

void ScannerWindow::mousePressEvent(QMouseEvent* e) {
    // The window is not managed under X, so it takes the keyboard itself when pressed.
    if (!isActiveWindow()) ActivateNow(this);
    // Only the window's own picture starts a drag, not a key, label or the display.
    if (e->button() == Qt::LeftButton && !childAt(e->position().toPoint())) {
        dragging_ = true;
        pressPoint_ = e->position();
    }
}

void ScannerWindow::mouseMoveEvent(QMouseEvent* e) {
    if (!dragging_) return;
    // pressPoint_ is the grab point within the window. Moving by the offset puts that point back
    // under the cursor: a press at (100, 50) with the cursor now at (110, 53) moves the window by
    // (10, 3).
    const QPointF d = e->position() - pressPoint_;
    move(pos() + d.toPoint());
}

// Any button release ends a drag.
void ScannerWindow::mouseReleaseEvent(QMouseEvent*) { dragging_ = false; }

void ScannerWindow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The display face is drawn over the skin picture. The black rule is drawn without
    // antialiasing, so its 7-pixel flat-capped edges stay sharp.
    if (!skin_.isNull()) p.drawImage(0, 0, skin_);
    p.setRenderHint(QPainter::Antialiasing);
    // The display face behind the status line and the display frames.
    p.setPen(QPen(QColor(0x9C, 0xFF, 0x9C), 3));
    p.setBrush(QColor(0x00, 0xFF, 0x00));
    p.drawRoundedRect(QRectF(Px(1095), Px(795), Px(9720), Px(4245)), 18, 18);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(QColor(0, 0, 0), 7, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(Px(1605), Px(1005), Px(10185), Px(1005));
}

}  // namespace tw
