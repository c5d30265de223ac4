/*
 * Runs the scope display. ScopePlot only reads the sampler and draws the trace of each switched-on
 * channel against its own baseline. ScopeWindow holds a list, a name label and a value label per
 * channel, plus the interval bar. Its timer, whose interval follows the bar from 50 to 120, calls
 * tick(): the sampler samples the engine values, changed value texts are written and the plot is
 * repainted. Every list choice goes through choose(), which keeps the list, the sampler and the
 * name label in step.
 */
#include "displays/ui/ScopeWindow.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>

#include "common/AppState.h"
#include "common/ui/Fonts.h"
#include "params/ValueSet.h"

namespace tw {

namespace {

// Converts twips to pixels at 15 twips a pixel, rounding from 8 upward. Px(9615) = 9622 / 15 =
// 641, Px(7) = 0 and Px(8) = 1.
int Px(int twips) { return (twips + 7) / 15; }

// The top of each channel's name and value labels, in twips.
constexpr int kLabelHeights[kScopeChannels] = {810, 1710, 2610, 3510, 4425, 5325, 6225};

// Drawing units onto the plot: 2.6 pixels a sample from 4 pixels in (the
// newest at 394, left of the channel labels), 0.6 pixels a unit downwards
// (baselines 100 .. 700 at 60 .. 420 pixels).
constexpr double kXStep = 2.6;
constexpr double kXStart = 4.0;
constexpr double kYScale = 0.6;

// The interval bar. The style draws no focus frame on a scroll bar, so the
// bar marks the keyboard itself, as the style marks a focused box: an
// outline in the darkened highlight colour round its edge, with a faint
// second line inside it.
class IntervalBar : public QScrollBar {
public:
    using QScrollBar::QScrollBar;

protected:
    // Draws the focus outline only while the bar has the keyboard. A highlight lighter than 160 is
    // set to lightness 160, so the outline stays dark.
    void paintEvent(QPaintEvent* e) override {
        QScrollBar::paintEvent(e);
        if (!hasFocus()) return;
        QColor outline = palette().color(QPalette::Highlight).darker(125);
        if (outline.value() > 160) outline.setHsl(outline.hue(), outline.saturation(), 160);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The half-pixel shift puts the one-pixel lines on pixel centres, so they are not smeared
        // across two pixels.
        p.translate(0.5, 0.5);
        p.setBrush(Qt::NoBrush);
        p.setPen(outline);
        p.drawRoundedRect(QRectF(rect()).adjusted(0, 0, -1, -1), 2, 2);
        QColor soft = outline;
        soft.setAlpha(110);
        p.setPen(soft);
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -2, -2), 1.7, 1.7);
    }
};

}  // namespace

// ---- Plot ----------------------------------------------------------------------

ScopePlot::ScopePlot(const ScopeSampler& sampler, QWidget* parent) : QWidget(parent), sampler_(sampler) {
    setObjectName(QStringLiteral("picGraph"));
    // paintEvent() fills the whole widget black, so Qt need not clear it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFixedSize(Px(9615), Px(7500));
}

// Sample index and value to plot position: Map(10, 100) = (4 + 26, 60) = (30, 60).
QPointF ScopePlot::Map(int i, double y) { return {kXStart + kXStep * i, kYScale * y}; }

void ScopePlot::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    // Faint baselines help reading the traces.
    p.setPen(QPen(QColor(40, 40, 40), 1, Qt::DotLine));
    for (int k = 0; k < kScopeChannels; ++k) {
        const double y = Map(0, ScopeSampler::Baseline(k)).y();
        p.drawLine(QPointF(Map(0, 0).x(), y), QPointF(Map(kScopeSamples - 1, 0).x(), y));
    }
    // Plain one-pixel lines: antialiased wide pens cost milliseconds for
    // jagged traces.
    std::array<QPointF, kScopeSamples> pts;
    for (int k = 0; k < kScopeChannels; ++k) {
        if (!sampler_.channelOn(k)) continue;
        const auto& s = sampler_.trace(k);
        const int base = ScopeSampler::Baseline(k);
        // Samples are taken from the baseline, so larger samples draw higher. Baseline 100 with
        // sample 40 gives y = 0.6 * 60 = 36.
        for (int i = 0; i < kScopeSamples; ++i) pts[i] = Map(i, double(base) - double(s[i]));
        // A width of 0 is Qt's cosmetic one-pixel pen.
        p.setPen(QPen(ScopeWindow::ChannelColour(k), 0));
        p.drawPolyline(pts.data(), kScopeSamples);
    }
}

// ---- Window --------------------------------------------------------------------

QColor ScopeWindow::ChannelColour(int channel) {
    static const QColor colours[kScopeChannels] = {QColor(192, 192, 255), QColor(255, 0, 255), QColor(255, 255, 0),
                                                   QColor(255, 255, 255), QColor(0, 0, 255),   QColor(0, 255, 0),
                                                   QColor(255, 0, 0)};
    // channel must be 0 to kScopeChannels - 1; there is no range check.
    return colours[channel];
}

ScopeWindow::ScopeWindow(AppState& state, ValueSet& engine, ScopeSampler& sampler, QWidget* engineScreen,
                         QWidget* parent)
    : DisplayBase(state, parent), engine_(engine), sampler_(sampler) {
    setObjectName(QStringLiteral("frmScope"));
    setWindowTitle(QStringLiteral("SCOPE"));
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    black.setColor(QPalette::WindowText, Qt::white);
    setPalette(black);
    setAutoFillBackground(true);
    cover(engineScreen);

    auto* frame = new QWidget(this);
    frame->setObjectName(QStringLiteral("Picture1"));
    // The frame adds 20 pixels either side of the plot (placed at x 20) and 150 pixels for the
    // header and the two rows of lists.
    frame->setFixedSize(Px(9615) + 40, Px(7500) + 150);

    auto* caption = new QLabel(QStringLiteral("TIMER INTERVALS:"), frame);
    caption->setFont(PixelFont(FontRole::Sans, 12, true));
    caption->setGeometry(frame->width() - 360, 6, 130, 20);
    interval_ = new QLabel(QStringLiteral("50"), frame);
    interval_->setObjectName(QStringLiteral("lblRefreshValue"));
    interval_->setFont(PixelFont(FontRole::Sans, 12, true));
    interval_->setGeometry(frame->width() - 228, 6, 36, 20);
    scroll_ = new IntervalBar(Qt::Horizontal, frame);
    scroll_->setObjectName(QStringLiteral("HScroll1"));
    scroll_->setRange(50, 120);
    scroll_->setPageStep(5);
    scroll_->setSingleStep(1);
    scroll_->setValue(50);
    scroll_->setGeometry(frame->width() - 188, 6, 168, 18);
    scroll_->setFocusPolicy(Qt::StrongFocus);  // the keyboard reaches it as it reaches the lists

    plot_ = new ScopePlot(sampler_, frame);
    plot_->move(20, 32);
    for (int k = 0; k < kScopeChannels; ++k) {
        const QColor c = ChannelColour(k);
        QPalette pal = black;
        pal.setColor(QPalette::WindowText, c);
        names_[k] = new QLabel(QStringLiteral("N/A"), plot_);
        names_[k]->setObjectName(QStringLiteral("Label1_%1").arg(k));
        names_[k]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        names_[k]->setPalette(pal);
        names_[k]->setFont(PixelFont(FontRole::Sans, 11, true));
        // The name sits right-aligned, ending 4 pixels left of where its value label starts.
        names_[k]->setGeometry(Px(7950) - 132, Px(kLabelHeights[k]), 128, 16);
        // Labels on the plot let clicks pass through to it.
        names_[k]->setAttribute(Qt::WA_TransparentForMouseEvents);
        values_[k] = new QLabel(QStringLiteral("-"), plot_);
        values_[k]->setObjectName(QStringLiteral("Label14_%1").arg(k));
        values_[k]->setPalette(pal);
        values_[k]->setFont(PixelFont(FontRole::Sans, 11, true));
        values_[k]->setGeometry(Px(7950), Px(kLabelHeights[k]), plot_->width() - Px(7950) - 2, 16);
        values_[k]->setAttribute(Qt::WA_TransparentForMouseEvents);

        auto* list = new QComboBox(frame);
        list->setObjectName(QStringLiteral("cmbSelect1_%1").arg(k));
        QPalette lp = list->palette();
        for (auto role : {QPalette::Base, QPalette::Button, QPalette::Window}) lp.setColor(role, Qt::black);
        for (auto role : {QPalette::Text, QPalette::ButtonText, QPalette::WindowText}) lp.setColor(role, c);
        list->setPalette(lp);
        list->setFont(PixelFont(FontRole::Sans, 12, true));
        list->addItems(ScopeSampler::Entries());
        // Lists 0 to 3 fill the first row and lists 4 to 6 the second, each a quarter of the plot
        // wide. List 5 is row 1, column 1, at x = 20 + w.
        const int row = k < 4 ? 0 : 1, col = k < 4 ? k : k - 4;
        const int w = (plot_->width()) / 4;
        list->setGeometry(20 + col * w, plot_->y() + plot_->height() + 10 + row * 30, w - 6, 24);
        list->installEventFilter(this);
        // activated fires only on user choices, so the setCurrentIndex() inside choose() does not
        // call choose() again.
        connect(list, &QComboBox::activated, this, [this, k](int entry) { choose(k, entry); });
        lists_[k] = list;
    }

    connect(scroll_, &QScrollBar::valueChanged, this, [this](int v) {
        timer_.setInterval(v);
        interval_->setText(QString::number(v));
    });

    for (int k = 0; k < kScopeChannels; ++k) {
        // Every channel starts on entry 0 through choose(), so the sampler and the labels agree
        // from the start.
        lists_[k]->setCurrentIndex(0);
        choose(k, 0);
    }
    // Takes the whole client area of the window it is shown in.
    coverParent(frame->size());
    centre(frame);
    showCaption();
    // The bar's value was set before this connection existed, so the interval is copied over
    // explicitly.
    timer_.setInterval(scroll_->value());
    connect(&timer_, &QTimer::timeout, this, &ScopeWindow::tick);
    timer_.start();
}

void ScopeWindow::choose(int k, int entry) {
    // Out-of-range channels are ignored. The list is moved only when it differs, then the sampler
    // is told, then the labels follow the sampler's on state.
    if (k < 0 || k >= kScopeChannels) return;
    if (lists_[k]->currentIndex() != entry) lists_[k]->setCurrentIndex(entry);
    sampler_.select(k, entry);
    if (sampler_.channelOn(k)) {
        names_[k]->setText(lists_[k]->itemText(entry));
    } else {
        values_[k]->setText(QStringLiteral("-"));
        names_[k]->setText(QStringLiteral("N/A"));
    }
}

void ScopeWindow::tick() {
    // A closed window takes no samples, even if a timeout is still queued.
    if (isClosed()) return;
    const auto shown = sampler_.tick(engine_, state_.Settings.TempUnit, state_.Settings.SpeedUnit);
    for (int k = 0; k < kScopeChannels; ++k)
        if (sampler_.selected(k) != 0 && values_[k]->text() != shown[k]) values_[k]->setText(shown[k]);
    plot_->update();
}

// Filters key presses on the lists: Esc closes the window, and printable text is swallowed. Every
// other event goes to DisplayBase.
bool ScopeWindow::eventFilter(QObject* o, QEvent* e) {
    if (e->type() == QEvent::KeyPress) {
        for (QComboBox* list : lists_) {
            if (o != list) continue;
            auto* k = static_cast<QKeyEvent*>(e);
            if (k->key() == Qt::Key_Escape) {
                close();
                return true;
            }
            // Typed characters are discarded: the lists cannot be typed into.
            // Tab, Shift+Tab and the arrow keys move on and choose as usual.
            if (!k->text().isEmpty() && k->text().at(0).isPrint()) return true;
        }
    }
    return DisplayBase::eventFilter(o, e);
}

}  // namespace tw
