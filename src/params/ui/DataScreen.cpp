/*
 * Owns the unload delay, the legend, the value field, the unit captions and the DataScreen base:
 * loading into the host's client area, repainting from a value model, and closing in two phases.
 * Subclasses pass their kind, caption and frame size, build controls into the content frame and
 * call bindValues before any add helper. They override the virtual steps that load and closeEvent
 * call in a fixed order. Model changes arrive through ValueSet::changed and are folded by a
 * zero-interval single-shot timer into one refresh pass over every bound widget.
 */
#include "params/ui/DataScreen.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLayout>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>

#include "common/ui/Fonts.h"
#include "common/TimerHelpers.h"
#include "common/ui/CentredScroll.h"
#include "link/ModuleSession.h"
#include "params/UnitCaptions.h"
#include "params/ui/ScreenParts.h"

namespace tw {

namespace {
// A function-local static, so every screen built after setUnloadDelay uses the new delay; screens
// already built keep the interval read in their constructor.
int& unloadDelayMs() {
    static int ms = DataScreen::kUnloadDelayMs;
    return ms;
}
}  // namespace

void DataScreen::setUnloadDelay(int ms) { unloadDelayMs() = ms; }
int DataScreen::unloadDelay() { return unloadDelayMs(); }

// ---- Building blocks ---------------------------------------------------------------

QWidget* MakeLegend(QWidget* parent, const QStringList& imageNames) {
    auto* legend = new QWidget(parent);
    legend->setObjectName(QStringLiteral("legend"));
    auto* row = new QHBoxLayout(legend);
    row->setContentsMargins(6, 2, 6, 2);
    row->setSpacing(6);
    // Pictures and texts in legend order; entry i takes the lamp name imageNames[i].
    const struct { int picture; const char* text; } items[] = {
        {PicNotUsed, "NOT USED/INACTIVE"},
        {PicSupported, "SUPPORTED - DISABLED"},
        {PicStreamed, "SUPPORTED - ENABLED"},
        {PicOn, "ACTIVE"},
    };
    const QFont f = PointFont(FontRole::SmallSans, 7.0, true);
    int i = 0;
    for (const auto& item : items) {
        auto* lamp = new LampLabel(legend);
        // QStringList::value yields an empty string past the end, so fewer than four names leaves
        // the later lamps unnamed rather than failing.
        lamp->setObjectName(imageNames.value(i));
        lamp->setPicture(item.picture);
        auto* text = new QLabel(QString::fromLatin1(item.text), legend);
        text->setFont(f);
        row->addWidget(lamp);
        row->addWidget(text);
        row->addSpacing(18);
        ++i;
    }
    row->addStretch(1);
    return legend;
}

ValueField::ValueField(const QString& objectName, QWidget* parent) : QLabel(parent) {
    setObjectName(objectName);
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(1);
    setAlignment(Qt::AlignCenter);
    setAutoFillBackground(true);
    setText(QStringLiteral("N/A"));
    setBackground(kColourWhite);
}

void ValueField::setBackground(quint32 rgb) {
    if (rgb == rgb_) return;
    rgb_ = rgb;
    QPalette pal = palette();
    // The low 24 bits are read as 0xRRGGBB and any top byte is ignored; 0xFF0000 gives pure red.
    const QColor c(int((rgb >> 16) & 0xFF), int((rgb >> 8) & 0xFF), int(rgb & 0xFF));
    // The background is set in all three groups so a disabled field keeps its colour and only its
    // text turns grey.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) pal.setColor(group, QPalette::Window, c);
    pal.setColor(QPalette::Active, QPalette::WindowText, Qt::black);
    pal.setColor(QPalette::Inactive, QPalette::WindowText, Qt::black);
    pal.setColor(QPalette::Disabled, QPalette::WindowText, QColor(128, 128, 128));
    setPalette(pal);
}

void SetUnitCaptions(QWidget* screen, const AppState& st) {
    if (!screen) return;
    const UnitCaptionPlan plan = PlanUnitCaptions(st.CurrentModule, st.Settings.TempUnit, st.Settings.SpeedUnit);
    // Does nothing when the plan names no screen, has no captions, or belongs to another screen
    // than the one passed.
    if (plan.screen.isEmpty() || plan.captions.isEmpty() || screen->objectName() != plan.screen) return;
    for (const UnitCaptionTarget& t : plan.captions) {
        const auto labels = screen->findChildren<QLabel*>(t.objectName);
        for (QLabel* l : labels) l->setText(t.text);
    }
}

void SetUnitCaptions(ScreenHost& host) {
    WindowKind kind;
    // Returns quietly when CurrentModule has no data screen kind.
    if (!WindowRegistry::dataScreenOf(host.state().CurrentModule, &kind)) return;
    SetUnitCaptions(host.windows().find(kind), host.state());
}

// ---- The data screen -----------------------------------------------------------------

DataScreen::DataScreen(ScreenHost& host, ModuleSession* session, WindowKind kind, const QString& caption,
                       QSize frameSize)
    : QWidget(nullptr), host_(host), state_(host.state()), kind_(kind), session_(session) {
    // The object name comes from the window kind, which is how SetUnitCaptions and the registry
    // match this screen.
    setObjectName(WindowRegistry::objectName(kind));
    setWindowTitle(caption);
    setAttribute(Qt::WA_DeleteOnClose);
    // The screen's own face, not the workspace grey of the client area.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QApplication::palette().color(QPalette::Window));
    setPalette(pal);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(MakeCaptionBar(caption, this, this));

    // The frame sits centred; a client area smaller than the frame scrolls
    // instead of cutting the frame off.
    frame_ = new QFrame;
    frame_->setObjectName(QStringLiteral("frameTab1"));
    frame_->setFixedSize(frameSize);
    scroll_ = MakeCentredScroll(frame_, this);
    outer->addWidget(scroll_, 1);

    TimerUnload.setObjectName(QStringLiteral("TimerUnload"));
    TimerUnload.setInterval(unloadDelay());
    // Phase two: the timer stops so it fires once, UnloadNow lets the next closeEvent run to the
    // end, and close() starts it.
    connect(&TimerUnload, &QTimer::timeout, this, [this] {
        TimerUnload.stop();
        UnloadNow = true;
        close();
    });

    // Zero-interval single shot: every change in one event pass sets it off once, so the widgets
    // repaint once after the burst.
    refreshTimer_.setSingleShot(true);
    refreshTimer_.setInterval(0);
    connect(&refreshTimer_, &QTimer::timeout, this, &DataScreen::refresh);

    auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    esc->setContext(Qt::WidgetWithChildrenShortcut);
    connect(esc, &QShortcut::activated, this, &QWidget::close);
}

DataScreen::~DataScreen() = default;

ModuleSession* DataScreen::session() const { return session_.data(); }

// Order matters: tracked and shown first, then reset, menus off, captions and playback rule
// applied before the watchdog and the first repaint.
void DataScreen::load() {
    host_.windows().track(kind_, this);
    host_.showChild(this);
    fitToClientArea();
    show();
    resetScreen();
    host_.MainMenusOff();
    SetUnitCaptions(this, state_);
    const bool playback = state_.Log.LogPlaybackMode;
    if (playback) applyPlaybackMode();
    if (ModuleSession* s = session()) {
        s->ApplyTimeOut();
        // The watchdog starts only for screens that ask for it, with the link up and no log
        // playback.
        if (startsWatchdogOnLoad() && state_.LinkUp && !playback) s->StartWatchdog();
    }
    refresh();
    setFocus(Qt::OtherFocusReason);
}

void DataScreen::fitToClientArea() {
    // A host without a layout of its own: follow its size.
    QWidget* host = parentWidget();
    // A host with a layout places the screen itself; otherwise the screen takes the host's rect
    // and follows its resizes through eventFilter.
    if (!host || host->layout()) return;
    setGeometry(host->rect());
    host->installEventFilter(this);
}

bool DataScreen::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

// Runs on every close request, the final one included, so closeRequested, SuspendWatchdog and
// StopStream are called twice over a normal two-phase close.
void DataScreen::firstPhase() {
    closeRequested();
    if (ModuleSession* s = session()) {
        // No frame follows the stop byte: the watchdog stays off.
        s->SuspendWatchdog();
        s->StopStream();
    }
}

void DataScreen::closeEvent(QCloseEvent* event) {
    // After the final phase any further close is accepted at once, with no second round of steps.
    if (unloaded_) {
        event->accept();
        return;
    }
    firstPhase();
    // A first request with neither flag set leaves the screen open and stopped; TimerUnload brings
    // the final phase.
    if (!UnloadNow && !forceUnload_) {
        // The screen stays on view, stopped, until TimerUnload fires.
        EnableIfIdle(TimerUnload);
        event->ignore();
        return;
    }
    TimerUnload.stop();
    host_.MainMenusOn();
    // Cleared before the final steps so the flag does not carry over.
    UnloadNow = false;
    finalClose();
    WindowRegistry& windows = host_.windows();
    windows.runCloseSteps(kind_, state_);
    // A screen of a connection hands back to its module menu.
    if (session_) {
        if (state_.LinkUp) host_.showModuleMenuAgain();
        else host_.closeModuleMenu();
    }
    event->accept();
    unloaded_ = true;
    // The screen leaves the registry before unloaded is emitted and before its companion windows
    // are closed.
    windows.forget(this);
    emit unloaded();
    afterUnload();
    // The windows that go with this screen.
    windows.closeWith(kind_);
}

void DataScreen::unloadImmediately() {
    // The flag holds just for this close call, so both phases run without the wait; it is cleared
    // again afterwards.
    forceUnload_ = true;
    close();
    forceUnload_ = false;
}

QWidget* DataScreen::openWindow(WindowKind kind) { return host_.windows().open(kind, this, session()); }

// ---- Value binding ----------------------------------------------------------------------

void DataScreen::bindValues(ValueSet& values) {
    // Rebinding drops every connection from the old model to this screen so it no longer schedules
    // repaints.
    if (values_) disconnect(values_, nullptr, this, nullptr);
    values_ = &values;
    connect(values_, &ValueSet::changed, this, &DataScreen::scheduleRefresh);
}

void DataScreen::bindField(QLabel* label, int field) { fields_.append({label, field}); }
void DataScreen::bindCaption(QWidget* caption, int captionIndex) { captions_.append({caption, captionIndex}); }
void DataScreen::bindPicture(LampLabel* lamp, int pictureIndex) { pictures_.append({lamp, pictureIndex}); }
void DataScreen::bindSwitch(LampLabel* lamp, int switchIndex) { switches_.append({lamp, switchIndex}); }
void DataScreen::bindLamp(int lampIndex, std::function<void(bool)> show) { lamps_.append({lampIndex, std::move(show)}); }

ValueField* DataScreen::addValueField(int field, QWidget* parent, const QFont& font, QSize size) {
    // Reads the field name from values_, so bindValues must come first; a null model here is
    // dereferenced.
    auto* f = new ValueField(values_->fieldName(field), parent);
    f->setFont(font);
    f->setFixedSize(size);
    bindField(f, field);
    return f;
}

QLabel* DataScreen::addCaption(int captionIndex, const QString& text, QWidget* parent, Qt::Alignment align,
                               qreal points) {
    QLabel* caption =
        MakeCaption(ControlArrayName(QStringLiteral("Label1"), captionIndex), text, parent, align, points);
    bindCaption(caption, captionIndex);
    return caption;
}

LampLabel* DataScreen::addPicture(int pictureIndex, QWidget* parent) {
    auto* lamp = new LampLabel(parent);
    lamp->setObjectName(ControlArrayName(QStringLiteral("Image1"), pictureIndex));
    bindPicture(lamp, pictureIndex);
    return lamp;
}

void DataScreen::addHiddenPictures(std::initializer_list<int> pictureIndices, QWidget* parent) {
    for (int index : pictureIndices) addPicture(index, parent)->hide();
}

LampLabel* DataScreen::addSwitch(int switchIndex, QWidget* parent) {
    auto* lamp = new LampLabel(parent);
    lamp->setObjectName(ControlArrayName(QStringLiteral("Image3"), switchIndex));
    bindSwitch(lamp, switchIndex);
    return lamp;
}

void DataScreen::scheduleRefresh() {
    if (!refreshTimer_.isActive()) refreshTimer_.start();
}

void DataScreen::refresh() {
    if (!values_) return;
    const ValueSet& v = *values_;
    for (const FieldBinding& b : fields_) {
        // Field indexes outside the model's range are skipped, leaving that label as it was.
        if (b.field < 0 || b.field >= v.fieldCount()) continue;
        // Text is set only when it differs, avoiding needless relayout of the label.
        if (b.label->text() != v.text(b.field)) b.label->setText(v.text(b.field));
        b.label->setEnabled(v.enabled(b.field));
        if (auto* vf = qobject_cast<ValueField*>(b.label)) vf->setBackground(v.colour(b.field));
    }
    for (const IndexBinding& b : captions_) b.widget->setEnabled(v.captionEnabled(b.index));
    for (const IndexBinding& b : pictures_) static_cast<LampLabel*>(b.widget)->setPicture(v.picture(b.index));
    for (const IndexBinding& b : switches_) {
        // An out-of-range switch index shows as off.
        const bool on = b.index >= 0 && b.index < v.switchCount() && v.switchOn(b.index);
        static_cast<LampLabel*>(b.widget)->setPicture(on ? PicOn : PicOff);
    }
    // Each lamp callback receives the model's on state for its index and draws it in its own way.
    for (const LampBinding& b : lamps_) b.show(v.lampOn(b.index));
}

}  // namespace tw
