#include "params/ui/DataScreen.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHash>
#include <QLayout>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>

#include "common/TimerHelpers.h"
#include "link/ModuleSession.h"
#include "link/ui/ModuleMenu.h"
#include "params/UnitCaptions.h"
#include "params/ui/ScreenParts.h"
#include "shell/ui/MainWindow.h"

namespace tw {

// ---- Registries --------------------------------------------------------------------

namespace {
QHash<QString, WindowOpener>& openers() {
    static QHash<QString, WindowOpener> map;
    return map;
}
QHash<EcuKind, DataScreenFactory>& screenFactories() {
    static QHash<EcuKind, DataScreenFactory> map;
    return map;
}
QHash<QString, QHash<QString, ScreenCloseHook>>& closeHooks() {
    static QHash<QString, QHash<QString, ScreenCloseHook>> map;
    return map;
}
}  // namespace

void RegisterScreenCloseHook(const QString& screenName, const QString& hookName, ScreenCloseHook hook) {
    if (hook) closeHooks()[screenName].insert(hookName, std::move(hook));
    else closeHooks()[screenName].remove(hookName);
}

void RegisterWindowOpener(const QString& windowName, WindowOpener opener) {
    if (opener) openers().insert(windowName, std::move(opener));
    else openers().remove(windowName);
}

WindowOpener WindowOpenerFor(const QString& windowName) { return openers().value(windowName); }

void RegisterDataScreen(EcuKind module, DataScreenFactory factory) {
    if (factory) screenFactories().insert(module, std::move(factory));
    else screenFactories().remove(module);
}

DataScreenFactory DataScreenFor(EcuKind module) { return screenFactories().value(module); }

// ---- Building blocks ---------------------------------------------------------------

QLabel* MakeCaptionBar(const QString& caption, QWidget* parent) {
    auto* bar = new QLabel(caption, parent);
    bar->setObjectName(QStringLiteral("captionBar"));
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPointSizeF(9.0);
    f.setBold(true);
    bar->setFont(f);
    bar->setFixedHeight(22);
    bar->setContentsMargins(8, 0, 8, 0);
    bar->setStyleSheet(QStringLiteral(
        "QLabel#captionBar { color: white; background: qlineargradient(x1:0, y1:0, x2:1, y2:0,"
        " stop:0 #0a246a, stop:1 #a6caf0); }"));
    return bar;
}

QWidget* MakeLegend(QWidget* parent, const QStringList& imageNames) {
    auto* legend = new QWidget(parent);
    legend->setObjectName(QStringLiteral("legend"));
    auto* row = new QHBoxLayout(legend);
    row->setContentsMargins(6, 2, 6, 2);
    row->setSpacing(6);
    const struct { int picture; const char* text; } items[] = {
        {PicNotUsed, "NOT USED/INACTIVE"},
        {PicSupported, "SUPPORTED - DISABLED"},
        {PicStreamed, "SUPPORTED - ENABLED"},
        {PicOn, "ACTIVE"},
    };
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPointSizeF(7.0);
    f.setBold(true);
    int i = 0;
    for (const auto& item : items) {
        auto* lamp = new LampLabel(legend);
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
    const QColor c(int((rgb >> 16) & 0xFF), int((rgb >> 8) & 0xFF), int(rgb & 0xFF));
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) pal.setColor(group, QPalette::Window, c);
    pal.setColor(QPalette::Active, QPalette::WindowText, Qt::black);
    pal.setColor(QPalette::Inactive, QPalette::WindowText, Qt::black);
    pal.setColor(QPalette::Disabled, QPalette::WindowText, QColor(128, 128, 128));
    setPalette(pal);
}

void SetUnitCaptions(MainWindow& main) {
    const AppState& st = main.state();
    const UnitCaptionPlan plan = PlanUnitCaptions(st.CurrentModule, st.Settings.TempUnit, st.Settings.SpeedUnit);
    if (plan.screen.isEmpty() || plan.captions.isEmpty()) return;
    const auto screens = main.findChildren<QWidget*>(plan.screen);
    for (QWidget* screen : screens) {
        for (const UnitCaptionTarget& t : plan.captions) {
            const auto labels = screen->findChildren<QLabel*>(t.objectName);
            for (QLabel* l : labels) l->setText(t.text);
        }
    }
}

// ---- The data screen -----------------------------------------------------------------

DataScreen::DataScreen(MainWindow& main, ModuleMenu* menu, const QString& objectName, const QString& caption,
                       QSize frameSize)
    : QWidget(nullptr), main_(main), state_(main.state()), menu_(menu) {
    setObjectName(objectName);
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
    outer->addWidget(MakeCaptionBar(caption, this));

    // The frame sits centred; a client area smaller than the frame scrolls
    // instead of cutting the frame off.
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("clientScroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setAlignment(Qt::AlignCenter);
    scroll_->setWidgetResizable(false);
    frame_ = new QFrame;
    frame_->setObjectName(QStringLiteral("frameTab1"));
    frame_->setFixedSize(frameSize);
    scroll_->setWidget(frame_);
    outer->addWidget(scroll_, 1);

    TimerUnload.setObjectName(QStringLiteral("TimerUnload"));
    TimerUnload.setInterval(1000);
    connect(&TimerUnload, &QTimer::timeout, this, [this] {
        TimerUnload.stop();
        UnloadNow = true;
        close();
    });

    refreshTimer_.setSingleShot(true);
    refreshTimer_.setInterval(0);
    connect(&refreshTimer_, &QTimer::timeout, this, &DataScreen::refresh);

    auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    esc->setContext(Qt::WidgetWithChildrenShortcut);
    connect(esc, &QShortcut::activated, this, &QWidget::close);
}

DataScreen::~DataScreen() = default;

ModuleMenu* DataScreen::moduleMenu() const { return menu_.data(); }

ModuleSession* DataScreen::session() const { return menu_ ? &menu_->session() : nullptr; }

void DataScreen::load() {
    main_.showChild(this);
    fitToClientArea();
    show();
    resetScreen();
    main_.MainMenusOff();
    SetUnitCaptions(main_);
    const bool playback = state_.Log.LogPlaybackMode;
    if (playback) applyPlaybackMode();
    if (ModuleSession* s = session()) {
        s->ApplyTimeOut();
        if (startsWatchdogOnLoad() && state_.LinkUp && !playback) s->StartWatchdog();
    }
    refresh();
    setFocus(Qt::OtherFocusReason);
}

void DataScreen::fitToClientArea() {
    // A host without a layout of its own: follow its size.
    QWidget* host = parentWidget();
    if (!host || host->layout()) return;
    setGeometry(host->rect());
    host->installEventFilter(this);
}

bool DataScreen::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void DataScreen::firstPhase() {
    closeRequested();
    if (ModuleSession* s = session()) {
        s->TimeOutEngine.stop();
        s->StopStream();
    }
}

void DataScreen::closeEvent(QCloseEvent* event) {
    if (unloaded_) {
        event->accept();
        return;
    }
    firstPhase();
    if (!UnloadNow && !forceUnload_) {
        // The screen stays on view, stopped, until TimerUnload fires.
        EnableIfIdle(TimerUnload);
        event->ignore();
        return;
    }
    TimerUnload.stop();
    main_.MainMenusOn();
    UnloadNow = false;
    finalClose();
    for (const ScreenCloseHook& hook : closeHooks().value(objectName())) hook(state_);
    if (ModuleMenu* menu = menu_.data()) {
        if (state_.LinkUp) menu->showAgain();
        else menu->close();
    }
    event->accept();
    unloaded_ = true;
    emit unloaded();
    afterUnload();
}

void DataScreen::unloadImmediately() {
    forceUnload_ = true;
    close();
    forceUnload_ = false;
}

void DataScreen::openWindow(const WindowOpener& opener, bool hidesScreen) {
    if (hidesScreen) hide();
    LaunchContext ctx{main_, state_, this, session()};
    opener(ctx);
}

// ---- Value binding ----------------------------------------------------------------------

void DataScreen::bindValues(ValueSet& values) {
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
        if (b.field < 0 || b.field >= v.fieldCount()) continue;
        if (b.label->text() != v.text(b.field)) b.label->setText(v.text(b.field));
        b.label->setEnabled(v.enabled(b.field));
        if (auto* vf = qobject_cast<ValueField*>(b.label)) vf->setBackground(v.colour(b.field));
    }
    for (const IndexBinding& b : captions_) b.widget->setEnabled(v.captionEnabled(b.index));
    for (const IndexBinding& b : pictures_) static_cast<LampLabel*>(b.widget)->setPicture(v.picture(b.index));
    for (const IndexBinding& b : switches_) {
        const bool on = b.index >= 0 && b.index < v.switchCount() && v.switchOn(b.index);
        static_cast<LampLabel*>(b.widget)->setPicture(on ? PicOn : PicOff);
    }
    for (const LampBinding& b : lamps_) b.show(v.lampOn(b.index));
}

}  // namespace tw
