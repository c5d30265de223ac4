/*
 * The SPEED TRIAL window holds no trial logic of its own: it feeds the SpeedTrial object and
 * mirrors it. The start and stop box texts go into the trial through pushToTrial before each
 * start, countdown tick and tracking tick. Afterwards sync copies the trial's tick states,
 * results, enabled flags, AUTO START caption and light back onto the widgets. Live speed and RPM
 * come from the engine value set on every change and from a 50 ms timer, and the tracking tick
 * reads the speed label's text. Closing restores the refresh delay, stops all three timers and
 * shows the engine screen again, and it does this only once.
 */
#include "logs/ui/SpeedTrialWindow.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>

#include "common/ui/Fonts.h"
#include "common/ui/ScreenPlacement.h"
#include "common/ui/InputHold.h"
#include "common/ui/WindowOwner.h"

namespace tw {

// A traffic-light picture: three lamps in a dark housing, one of them lit.
class TrafficLight : public QWidget {
public:
    // The size is fixed at 32 by 32, because paintEvent draws in these pixel coordinates.
    explicit TrafficLight(QWidget* parent) : QWidget(parent) { setFixedSize(32, 32); }
    // The widget repaints only when the lamp really changes, so sync can call this on every update
    // without forcing redraws.
    void setLight(SpeedTrial::Light l) {
        if (light_ == l) return;
        light_ = l;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(QColor(40, 40, 40));
        // The housing is 15 px wide, centred in the 32 px width (8.5 to 23.5); the half-pixel
        // offsets put the 1 px outline on whole pixels.
        p.drawRoundedRect(QRectF(8.5, 0.5, 15, 31), 3, 3);
        const QColor on[3] = {QColor(255, 30, 30), QColor(255, 210, 0), QColor(0, 220, 60)};
        const QColor off[3] = {QColor(90, 20, 20), QColor(90, 80, 10), QColor(15, 80, 30)};
        // Index 0 is the top lamp (red) and 1 the middle one (yellow); any other light value
        // lights the bottom lamp.
        const int lit = light_ == SpeedTrial::Light::Red ? 0 : light_ == SpeedTrial::Light::Yellow ? 1 : 2;
        for (int i = 0; i < 3; ++i) {
            p.setBrush(i == lit ? on[i] : off[i]);
            // The lamps sit at y = 2, 12 and 22 and are each 8 px high, so the lowest ends at 30,
            // inside the housing that ends at 31.5.
            p.drawEllipse(QRectF(11, 2 + i * 10, 9, 8));
        }
    }

private:
    SpeedTrial::Light light_ = SpeedTrial::Light::Red;
};

namespace {

// A speed box: digits only, at most three, whole text selected on focus.
class SpeedBox : public QLineEdit {
public:
    SpeedBox(const QString& text, QWidget* parent) : QLineEdit(text, parent) {
        setMaxLength(3);
        // The pattern also allows an empty box, so the user can clear it before typing; the
        // three-digit cap repeats setMaxLength.
        setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,3}")), this));
        setAlignment(Qt::AlignCenter);
        setFixedWidth(56);
        setFont(PointFont(FontRole::Serif, 10, true));
    }

protected:
    void focusInEvent(QFocusEvent* e) override {
        QLineEdit::focusInEvent(e);
        // The call is queued so that selectAll runs after the focus-in handling has finished, not
        // in the middle of it.
        QMetaObject::invokeMethod(this, &QLineEdit::selectAll, Qt::QueuedConnection);
    }
};

}  // namespace

// The flags make a dialog-type window whose title bar has only a close button.
SpeedTrialWindow::SpeedTrialWindow(AppState& state, QWidget* engineScreen, QWidget* mainWindow,
                                   std::function<void(const QString&)> showRefreshDelay, cTimeIt::Clock clock,
                                   QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      state_(state),
      engineScreen_(engineScreen),
      mainWindow_(mainWindow),
      showRefreshDelay_(std::move(showRefreshDelay)),
      trial_(std::move(clock)) {
    setObjectName(QStringLiteral("frmSpeedTrial"));
    setWindowTitle(QStringLiteral("SPEED TRIAL"));
    // Closing also destroys the window, so closeEvent must do all of the undoing.
    setAttribute(Qt::WA_DeleteOnClose);
    setFont(PointFont(FontRole::Serif, 10, false));

    auto* outer = new QVBoxLayout(this);
    auto* panels = new QHBoxLayout;
    outer->addLayout(panels);

    // Left panel: five windows.
    auto* left = new QFrame(this);
    left->setObjectName(QStringLiteral("Frame3"));
    left->setFrameShape(QFrame::Box);
    leftPanel_ = left;
    auto* lg = new QGridLayout(left);
    auto* hStart = new QLabel(QStringLiteral("START"), left);
    auto* hStop = new QLabel(QStringLiteral("STOP"), left);
    hStart->setFont(Underlined(PointFont(FontRole::Serif, 12, true)));
    hStop->setFont(Underlined(PointFont(FontRole::Serif, 12, true)));
    lg->addWidget(hStart, 0, 1, Qt::AlignCenter);
    lg->addWidget(hStop, 0, 2, Qt::AlignCenter);
    // These are the default stop speeds, one per window: with the start boxes at "0", window 1
    // runs from 0 to 20 and window 5 from 0 to 100.
    const char* stopTexts[SpeedTrial::kWindows] = {"20", "40", "60", "80", "100"};
    for (int i = 0; i < SpeedTrial::kWindows; ++i) {
        checks_[std::size_t(i)] = new QCheckBox(left);
        checks_[std::size_t(i)]->setObjectName(QStringLiteral("Check%1").arg(i + 1));
        starts_[std::size_t(i)] = new SpeedBox(QStringLiteral("0"), left);
        starts_[std::size_t(i)]->setObjectName(QStringLiteral("txtStart%1").arg(i + 1));
        stops_[std::size_t(i)] = new SpeedBox(QString::fromLatin1(stopTexts[i]), left);
        stops_[std::size_t(i)]->setObjectName(QStringLiteral("txtStop%1").arg(i + 1));
        lg->addWidget(checks_[std::size_t(i)], i + 1, 0);
        lg->addWidget(starts_[std::size_t(i)], i + 1, 1);
        lg->addWidget(stops_[std::size_t(i)], i + 1, 2);
        // A user click records the new tick in the trial, unless a sync is running. sync then
        // redraws every box from the trial, so the box may end up in a state other than the one
        // clicked, such as partially checked.
        connect(checks_[std::size_t(i)], &QCheckBox::clicked, this, [this, i](bool on) {
            if (!syncing_) trial_.setTicked(i, on);
            sync();
        });
    }
    // A stretch on the row after the last window keeps the five rows packed at the top.
    lg->setRowStretch(SpeedTrial::kWindows + 1, 1);
    lg->setVerticalSpacing(12);
    panels->addWidget(left);

    // Middle panel: live speed and RPM.
    auto* mid = new QFrame(this);
    mid->setFrameShape(QFrame::Box);
    auto* mg = new QGridLayout(mid);
    speedHeading_ = new QLabel(QStringLiteral("SPEED"), mid);
    speedHeading_->setFont(Underlined(PointFont(FontRole::Serif, 12, true)));
    chkHideSpeed_ = new QCheckBox(QStringLiteral("HIDE"), mid);
    chkHideSpeed_->setObjectName(QStringLiteral("chkHideSpeed"));
    chkHideSpeed_->setFont(PointFont(FontRole::Serif, 6, true));
    lblSpeed_ = new QLabel(QStringLiteral("N/A"), mid);
    lblSpeed_->setObjectName(QStringLiteral("lblSpeed"));
    lblSpeed_->setFont(PointFont(FontRole::Serif, 36, true));
    lblSpeed_->setAlignment(Qt::AlignCenter);
    lblSpeed_->setMinimumWidth(170);
    lblWhatSpeed_ = new QLabel(QStringLiteral("MPH"), mid);
    lblWhatSpeed_->setObjectName(QStringLiteral("lblWhatSpeed"));
    lblWhatSpeed_->setFont(PointFont(FontRole::Serif, 12, true));
    auto* dashes = new QFrame(mid);
    dashes->setFrameShape(QFrame::HLine);
    dashes->setFrameShadow(QFrame::Sunken);
    rpmHeading_ = new QLabel(QStringLiteral("RPM"), mid);
    rpmHeading_->setFont(Underlined(PointFont(FontRole::Serif, 12, true)));
    chkHideRPM_ = new QCheckBox(QStringLiteral("HIDE"), mid);
    chkHideRPM_->setObjectName(QStringLiteral("chkHideRPM"));
    chkHideRPM_->setFont(PointFont(FontRole::Serif, 6, true));
    lblRPM_ = new QLabel(QStringLiteral("N/A"), mid);
    lblRPM_->setObjectName(QStringLiteral("lblRPM"));
    lblRPM_->setFont(PointFont(FontRole::Serif, 36, true));
    lblRPM_->setAlignment(Qt::AlignCenter);
    mg->addWidget(speedHeading_, 0, 0);
    mg->addWidget(chkHideSpeed_, 0, 1, Qt::AlignRight);
    mg->addWidget(lblSpeed_, 1, 0, 1, 2);
    mg->addWidget(lblWhatSpeed_, 2, 1, Qt::AlignRight);
    mg->addWidget(dashes, 3, 0, 1, 2);
    mg->addWidget(rpmHeading_, 4, 0);
    mg->addWidget(chkHideRPM_, 4, 1, Qt::AlignRight);
    mg->addWidget(lblRPM_, 5, 0, 1, 2);
    // Hidden values keep their place, so the layout does not jump.
    for (QWidget* w : {static_cast<QWidget*>(speedHeading_), static_cast<QWidget*>(lblSpeed_),
                       static_cast<QWidget*>(lblWhatSpeed_), static_cast<QWidget*>(rpmHeading_),
                       static_cast<QWidget*>(lblRPM_)}) {
        QSizePolicy sp = w->sizePolicy();
        sp.setRetainSizeWhenHidden(true);
        w->setSizePolicy(sp);
    }
    // Hiding removes the heading, the value and the unit together; the label texts still update
    // while they are hidden.
    connect(chkHideSpeed_, &QCheckBox::toggled, this, [this](bool hide) {
        speedHeading_->setVisible(!hide);
        lblSpeed_->setVisible(!hide);
        lblWhatSpeed_->setVisible(!hide);
    });
    connect(chkHideRPM_, &QCheckBox::toggled, this, [this](bool hide) {
        rpmHeading_->setVisible(!hide);
        lblRPM_->setVisible(!hide);
    });
    // Stretch factor 1 gives any spare width to the middle panel only.
    panels->addWidget(mid, 1);

    // Right panel: results.
    auto* right = new QFrame(this);
    right->setFrameShape(QFrame::Box);
    auto* rg = new QGridLayout(right);
    auto* seconds = new QLabel(QStringLiteral("SECONDS"), right);
    seconds->setFont(PointFont(FontRole::Serif, 12, true));
    rg->addWidget(seconds, 0, 1, Qt::AlignCenter);
    for (int i = 0; i < SpeedTrial::kWindows; ++i) {
        auto* caption = new QLabel(QStringLiteral("RESULT %1:").arg(i + 1), right);
        caption->setFont(PointFont(FontRole::Serif, 12, true));
        results_[std::size_t(i)] = new QLabel(QStringLiteral("N/A"), right);
        // The result names are numbered from lblResult8 to lblResult12, so "RESULT 1" is
        // lblResult8.
        results_[std::size_t(i)]->setObjectName(QStringLiteral("lblResult%1").arg(8 + i));
        results_[std::size_t(i)]->setFont(PointFont(FontRole::Serif, 12, true));
        results_[std::size_t(i)]->setAlignment(Qt::AlignCenter);
        results_[std::size_t(i)]->setMinimumWidth(80);
        rg->addWidget(caption, i + 1, 0);
        rg->addWidget(results_[std::size_t(i)], i + 1, 1);
    }
    panels->addWidget(right);

    // Bottom row.
    auto* bottom = new QHBoxLayout;
    lights_[0] = new TrafficLight(this);
    lights_[1] = new TrafficLight(this);
    cmdAutoStart_ = new QPushButton(QStringLiteral("AUTO START"), this);
    // The ampersands make S and C the keyboard mnemonics of these buttons.
    cmdStart_ = new QPushButton(QStringLiteral("&START"), this);
    cmdCancel_ = new QPushButton(QStringLiteral("&CANCEL"), this);
    for (QPushButton* b : {cmdAutoStart_, cmdStart_, cmdCancel_}) {
        b->setFont(PointFont(FontRole::Serif, 10, false));
        b->setMinimumSize(120, 32);
    }
    bottom->addWidget(lights_[0]);
    bottom->addStretch();
    bottom->addWidget(cmdAutoStart_);
    bottom->addWidget(cmdStart_);
    bottom->addWidget(cmdCancel_);
    bottom->addStretch();
    bottom->addWidget(lights_[1]);
    outer->addLayout(bottom);

    connect(cmdStart_, &QPushButton::clicked, this, &SpeedTrialWindow::cmdStart_Click);
    connect(cmdAutoStart_, &QPushButton::clicked, this, &SpeedTrialWindow::cmdAutoStart_Click);
    connect(cmdCancel_, &QPushButton::clicked, this, &SpeedTrialWindow::cmdCancel_Click);
    auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), this, nullptr, nullptr, Qt::WindowShortcut);
    // Escape goes through close(), and so through closeEvent, just like the title-bar close
    // button.
    connect(esc, &QShortcut::activated, this, &QWidget::close);

    // The live copy follows every decoded frame; the timer also notices a
    // lost link. Tracking runs on every frame and on its own timer.
    timer7_.setInterval(50);
    connect(&timer7_, &QTimer::timeout, this, &SpeedTrialWindow::liveCopy);
    // Each engine update copies the values first, so a tracking tick in the same pass sees the
    // fresh speed. The tick runs only while tracking is active.
    connect(&state_.Engine, &ValueSet::changed, this, [this] {
        liveCopy();
        if (timerStartTrack_.isActive()) trackingTick();
    });
    // The 10 ms tracking timer also ticks between frames.
    timerStartTrack_.setInterval(10);
    connect(&timerStartTrack_, &QTimer::timeout, this, &SpeedTrialWindow::trackingTick);
    autoTimer_.setInterval(1000);
    connect(&autoTimer_, &QTimer::timeout, this, &SpeedTrialWindow::autoTimerTick);

    // Opening.
    savedRefreshDelay_ = state_.Settings.RefreshDelayMs;
    // The delay is held at 0 for the window's lifetime; closeEvent writes the saved value back.
    state_.Settings.RefreshDelayMs = 0;
    if (showRefreshDelay_) showRefreshDelay_(RefreshDelayPanelText(0));
    // Any speed-unit setting other than exactly "KPH" shows MPH.
    lblWhatSpeed_->setText(state_.Settings.SpeedUnit == QLatin1String("KPH") ? QStringLiteral("KPH")
                                                                              : QStringLiteral("MPH"));
    // The hold on the main window is released in closeEvent.
    if (mainWindow_) HoldInput(mainWindow_, true, this);
    timer7_.start();
    // The first sync sets the boxes, buttons and lights from the trial's initial state before the
    // window is sized.
    sync();
    // The width is fixed at 620; the height is 360, or the layout's hint if that is taller.
    setFixedSize(620, std::max(360, sizeHint().height()));
    FixInPlace(this);
    FrameFit::centre(this);  // centred on the screen, its frame included
}

SpeedTrialWindow::~SpeedTrialWindow() = default;

void SpeedTrialWindow::pushToTrial() {
    for (int i = 0; i < SpeedTrial::kWindows; ++i) {
        // The raw texts are copied without being parsed, so the trial decides what an empty or odd
        // entry means.
        trial_.windows[std::size_t(i)].startText = starts_[std::size_t(i)]->text();
        trial_.windows[std::size_t(i)].stopText = stops_[std::size_t(i)]->text();
    }
}

void SpeedTrialWindow::sync() {
    syncing_ = true;
    for (int i = 0; i < SpeedTrial::kWindows; ++i) {
        const SpeedTrial::Window& w = trial_.windows[std::size_t(i)];
        QCheckBox* box = checks_[std::size_t(i)];
        // The box is tristate only while its value is 2, which shows as partially checked. Value 1
        // shows as checked and any other value as unchecked, so a user click can never produce the
        // partial state.
        box->setTristate(w.box == 2);
        box->setCheckState(w.box == 2 ? Qt::PartiallyChecked : w.box == 1 ? Qt::Checked : Qt::Unchecked);
        results_[std::size_t(i)]->setText(w.resultText);
    }
    // All five windows are enabled or disabled as one panel, as the trial decides.
    leftPanel_->setEnabled(trial_.panelEnabled());
    cmdStart_->setEnabled(trial_.startEnabled());
    cmdAutoStart_->setEnabled(trial_.autoStartEnabled());
    cmdAutoStart_->setText(trial_.autoCaption());
    cmdCancel_->setEnabled(trial_.cancelEnabled());
    lights_[0]->setLight(trial_.light());
    lights_[1]->setLight(trial_.light());
    syncing_ = false;
}

void SpeedTrialWindow::cmdStart_Click() {
    pushToTrial();
    // Tracking starts only if the trial accepts the start.
    if (trial_.start()) {
        timerStartTrack_.start();
        // A standing start, or no window ticked, acts on the first tick.
        QTimer::singleShot(0, this, [this] {
            // If a cancel or a close stopped the timer before this runs, the queued tick does
            // nothing.
            if (timerStartTrack_.isActive()) trackingTick();
        });
    }
    sync();
}

void SpeedTrialWindow::cmdAutoStart_Click() {
    autoTimer_.start();  // restarted: a full second before the next tick
    trial_.autoStartClick();
    sync();
}

void SpeedTrialWindow::autoTimerTick() {
    pushToTrial();
    // A true result ends the countdown. Tracking starts only if the trial is then in Timing, and
    // its first tick is queued just as START queues it.
    if (trial_.autoTick()) {
        autoTimer_.stop();
        if (trial_.phase() == SpeedTrial::Phase::Timing) {
            timerStartTrack_.start();
            QTimer::singleShot(0, this, [this] {
                if (timerStartTrack_.isActive()) trackingTick();
            });
        }
    }
    sync();
}

void SpeedTrialWindow::cmdCancel_Click() {
    // Tracking stops before the cancel, so no tick runs against the cancelled trial.
    timerStartTrack_.stop();
    trial_.cancel();
    sync();
}

void SpeedTrialWindow::liveCopy() {
    // After closing, nothing runs here, so the close below cannot be repeated.
    if (closed_) return;
    // A lost link stops the timers and closes the window; closeEvent then puts the refresh delay
    // and the main window back.
    if (!state_.LinkUp) {
        timerStartTrack_.stop();
        timer7_.stop();
        close();
        return;
    }
    lblRPM_->setText(state_.Engine.text(Eng::RPMpos));
    // The tracking tick reads this label's text, so the speed the trial sees is exactly what the
    // window shows.
    lblSpeed_->setText(state_.Engine.text(Eng::Speed));
}

void SpeedTrialWindow::trackingTick() {
    // A tick that arrives after timing has ended, from the queued first tick or an engine update,
    // only stops the timer.
    if (trial_.phase() != SpeedTrial::Phase::Timing) {
        timerStartTrack_.stop();
        return;
    }
    pushToTrial();
    // The speed goes in as its displayed text, "N/A" included, and the trial does the reading of
    // it.
    trial_.tick(lblSpeed_->text());
    // If this tick ended the timing, tracking stops before sync shows the result.
    if (trial_.phase() != SpeedTrial::Phase::Timing) timerStartTrack_.stop();
    sync();
}

void SpeedTrialWindow::closeEvent(QCloseEvent* event) {
    // Closing is always accepted, even while a trial is timing.
    event->accept();
    // The guard makes the undoing run once, so a later Escape or lost-link close does nothing
    // more.
    if (closed_) return;
    closed_ = true;
    // The engine signal is disconnected first, so no copy or tick can run after the restore below.
    disconnect(&state_.Engine, nullptr, this, nullptr);
    state_.Settings.RefreshDelayMs = savedRefreshDelay_;
    if (showRefreshDelay_) showRefreshDelay_(RefreshDelayPanelText(savedRefreshDelay_));
    timerStartTrack_.stop();
    timer7_.stop();
    autoTimer_.stop();
    // The engine screen is shown again only if it still exists; the QPointer is null once it has
    // been deleted.
    if (engineScreen_) engineScreen_->show();
    if (mainWindow_) HoldInput(mainWindow_, false, this);
}

}  // namespace tw
