/*
 * Provides the shared frame of the active-test windows and the engine active-test window. The
 * frame is a fixed-size window whose content frame holds a MINIMIZE / banner / MAXIMIZE row and
 * one tab page for a subclass to fill. While open, the frame holds the input of the given main
 * window. runClosingSteps runs once: it calls closing() and then sendClosingMessage(), each
 * guarded against exceptions, then releases the main window. The engine window fills the page with
 * ON / OFF switch frames, cylinder buttons, option check boxes, STOP / EXIT and five adjust
 * wheels, and passes every press to an EngineActiveTests object. That object's cyclingChanged
 * signal switches the test buttons off and STOP on, and back again.
 */
#include "diag/ui/ActiveTestWindow.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>

#include "common/ui/ScreenPlacement.h"
#include "common/AppState.h"
#include "common/ui/Fonts.h"
#include "common/ui/InputHold.h"
#include "common/ui/WindowOwner.h"
#include "diag/ui/ActiveTestParts.h"
#include "diag/ui/Wheel.h"
#include "link/SerialLink.h"
#include "link/StreamRequests.h"

namespace tw {

// ---- the shared frame -------------------------------------------------------------

ActiveTestFrameWindow::ActiveTestFrameWindow(std::unique_ptr<CommandWire> wire, QWidget* disableWhileOpen,
                                             const QString& title, QSize windowTwips, QSize frameTwips)
    : QWidget(nullptr, kOwnedWindowWithMinimise | Qt::MSWindowsFixedSizeDialogHint),
      wire_(std::move(wire)),
      disabled_(disableWhileOpen) {
    setWindowTitle(title);
    setFont(PixelFont(FontRole::SmallSans, 10));
    // Twip sizes are turned into pixels by Px. The fixed size also fixes the height that MINIMIZE
    // later saves.
    setFixedSize(Px(windowTwips.width()), Px(windowTwips.height()));
    // centred on the screen with its frame once; MINIMIZE shrinks it in place
    FrameFit::centre(this, true);

    // The content frame has a fixed size and sits outside any layout; resizeEvent positions it by
    // hand.
    frame_ = new QFrame(this);
    frame_->setObjectName(QStringLiteral("frameTab2"));
    frame_->setFixedSize(Px(frameTwips.width()), Px(frameTwips.height()));
    auto* v = new QVBoxLayout(frame_);
    v->setContentsMargins(4, 4, 4, 4);
    v->setSpacing(4);
    auto* top = new QHBoxLayout;
    // The top row is kept so that onMinimize can measure where it ends.
    topRow_ = top;
    cmdMin_ = new QPushButton(QStringLiteral("&MINIMIZE"), frame_);
    cmdMin_->setObjectName(QStringLiteral("cmdMin"));
    cmdMax_ = new QPushButton(QStringLiteral("MAXIMI&ZE"), frame_);
    cmdMax_->setObjectName(QStringLiteral("cmdMax"));
    // Exactly one of MINIMIZE and MAXIMIZE is enabled at a time. MAXIMIZE starts disabled because
    // the window opens at full height.
    cmdMax_->setEnabled(false);
    for (QPushButton* b : {cmdMin_, cmdMax_}) {
        b->setFixedSize(96, 26);
        b->setAutoDefault(false);
    }
    auto* logo = new QLabel(QStringLiteral("ECU May Not Support These Active Test."), frame_);
    logo->setObjectName(QStringLiteral("lblLogo"));
    logo->setAlignment(Qt::AlignCenter);
    logo->setFont(PixelFont(FontRole::Serif, 20, true));
    top->addWidget(cmdMin_);
    top->addWidget(logo, 1);
    top->addWidget(cmdMax_);
    v->addLayout(top);
    tabs_ = new QTabWidget(frame_);
    tabs_->setObjectName(QStringLiteral("SSTab1"));
    page_ = new QWidget;
    v->addWidget(tabs_, 1);
    // A single tab with empty text; each subclass names it in its build.
    tabs_->addTab(page_, QString());

    connect(cmdMin_, &QPushButton::clicked, this, &ActiveTestFrameWindow::onMinimize);
    connect(cmdMax_, &QPushButton::clicked, this, &ActiveTestFrameWindow::onMaximize);

    // load: the main window takes no input while this one is open
    if (disabled_) HoldInput(disabled_, true, this);
}

ActiveTestFrameWindow::~ActiveTestFrameWindow() {
    // The input is released here only if the closing steps never ran, since those steps release it
    // themselves.
    if (!closed_ && disabled_) HoldInput(disabled_, false, this);
}

void ActiveTestFrameWindow::runClosingSteps() {
    if (closed_) return;
    // The flag is set before any step, so a second call from closeEvent or a destructor does
    // nothing.
    closed_ = true;
    // each step goes on whatever the one before did
    try {
        closing();
    } catch (...) {
    }
    try {
        sendClosingMessage();
    } catch (...) {
    }
    // The main window is released even when a step threw.
    if (disabled_) HoldInput(disabled_, false, this);
}

void ActiveTestFrameWindow::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // the content frame centred in the client area (at full height)
    const int h = savedHeight_ > 0 ? savedHeight_ : height();
    // std::max keeps the frame's top from going above the client area when the window is shorter
    // than the frame.
    frame_->move((width() - frame_->width()) / 2, std::max(0, (h - frame_->height()) / 2));
}

void ActiveTestFrameWindow::onMinimize() {
    // Saved before the height changes; onMaximize restores it, and resizeEvent uses it meanwhile.
    savedHeight_ = height();
    cmdMax_->setEnabled(true);
    cmdMin_->setEnabled(false);
    // only the top row (MINIMIZE, the banner, MAXIMIZE) stays in view: the
    // window ends a margin below it, the tab strip and the rows go out of view
    frame_->layout()->activate();
    // The row bottom is inclusive, hence the +1. Adding the frame's y turns it into window
    // coordinates.
    const int rowBottom = frame_->y() + topRow_->geometry().bottom() + 1;
    setFixedHeight(rowBottom + frame_->layout()->contentsMargins().bottom());
    // What is out of view takes no key (no Tab, access key, Space or Enter):
    // a test button nobody sees must not command the ECU. MAXIMIZE is the one
    // control left.
    tabs_->setEnabled(false);
    cmdMax_->setFocus(Qt::OtherFocusReason);
}

void ActiveTestFrameWindow::onMaximize() {
    tabs_->setEnabled(true);
    cmdMin_->setEnabled(true);
    cmdMax_->setEnabled(false);
    // Restores the saved height. Resetting savedHeight_ to 0 then tells resizeEvent the window is
    // at full height again.
    setFixedHeight(savedHeight_);
    savedHeight_ = 0;
}

// The default closing message goes straight over the wire; the engine window overrides this.
void ActiveTestFrameWindow::sendClosingMessage() { SendClosingMessage(*wire_); }

void ActiveTestFrameWindow::closeEvent(QCloseEvent* e) {
    runClosingSteps();
    // The close is accepted after the steps, so a failing step never keeps the window open.
    e->accept();
}

// ---- the engine window ------------------------------------------------------------------

ActiveTestWindow::ActiveTestWindow(std::unique_ptr<CommandWire> wire, QWidget* disableWhileOpen)
    : ActiveTestFrameWindow(std::move(wire), disableWhileOpen, QStringLiteral("ACTIVE TEST (ENGINE)"),
                            QSize(10980, 7140), QSize(10730, 6975)) {
    // The tests use the same wire as the window and exist before build connects buttons to them.
    tests_ = std::make_unique<EngineActiveTests>(this->wire());
    build();
    // While solenoids cycle, every test button is off and only STOP can end the cycle; when
    // cycling stops, the reverse holds.
    connect(tests_.get(), &EngineActiveTests::cyclingChanged, this, [this](bool cycling) {
        setTestButtonsEnabled(!cycling);
        cmdStopCycle_->setEnabled(cycling);
    });
}

ActiveTestWindow::~ActiveTestWindow() { runClosingSteps(); }

ActiveTestWindow* ActiveTestWindow::Create(AppState& state, SerialLink& port, QWidget* mainWindow,
                                           StreamEndingFn ending) {
    auto* w = new ActiveTestWindow(
        std::make_unique<SerialCommandWire>(state, port, RequestEngineStream, std::move(ending)), mainWindow);
    w->setAttribute(Qt::WA_DeleteOnClose);
    return w;
}

// Cycle numbers are 1-based. Column 0 is ON and column 1 is OFF, so switchButton(3, false) returns
// switches_[2][1]. A number out of range gives nullptr.
QPushButton* ActiveTestWindow::switchButton(int cycleNo, bool on) const {
    if (cycleNo < 1 || cycleNo > kEngineSwitchCount) return nullptr;
    return switches_[std::size_t(cycleNo - 1)][on ? 0 : 1];
}

void ActiveTestWindow::build() {
    tabs()->setTabText(0, QStringLiteral("ON / OFF CONTROLS - CYLINDER BALANCE TEST - SCALE ADJUST TEST"));
    auto* grid = new QGridLayout(page());
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(3);

    // ON/OFF frames: cycle number -> (row, column)
    struct Place {
        int cycleNo, row, col;
        const char* on;
        const char* off;
    };
    // Cycle numbers 1 to 10 each appear once, so each switch pair is stored exactly once.
    const Place places[] = {
        {1, 0, 0, "Command1", "Command2"},   {2, 0, 1, "Command3", "Command4"},   {9, 0, 2, "Command24", "Command26"},
        {3, 1, 0, "Command13", "Command14"}, {4, 1, 1, "Command9", "Command10"},  {10, 1, 2, "Command22", "Command21"},
        {5, 2, 0, "Command15", "Command16"}, {6, 2, 1, "Command7", "Command8"},
        {7, 3, 0, "Command11", "Command12"}, {8, 3, 1, "Command5", "Command6"},
    };
    for (const Place& p : places) {
        const EngineSwitchInfo& info = EngineSwitchTest(p.cycleNo);
        QPushButton* on = nullptr;
        QPushButton* off = nullptr;
        QGroupBox* box = activeparts::OnOffFrame(info.frame, QString::fromLatin1(p.on), QString::fromLatin1(p.off), on, off);
        box->setMaximumWidth(134);
        grid->addWidget(box, p.row, p.col);
        // Stored at cycleNo - 1 so that switchButton can find the pair.
        switches_[std::size_t(p.cycleNo - 1)] = {on, off};
        const int k = p.cycleNo;
        // The cycle option is read at click time, not when the button is built.
        connect(on, &QPushButton::clicked, this, [this, k] { tests_->pressSwitch(k, true, chkCycle_->isChecked()); });
        connect(off, &QPushButton::clicked, this, [this, k] { tests_->pressSwitch(k, false, chkCycle_->isChecked()); });
    }

    // cylinder frames (columns 4..6)
    struct Cyl {
        int cylinder, row, col;
        const char* name;
    };
    // Cylinder 0 is the "ALL CYLINDER" frame with an ON button; cylinders 1 to 8 get OFF buttons.
    // cylinders_ is indexed by cylinder number.
    const Cyl cyls[] = {
        {1, 0, 4, "Command31"}, {2, 0, 5, "Command25"}, {3, 0, 6, "Command27"},
        {4, 1, 4, "Command29"}, {0, 1, 5, "Command17"}, {5, 1, 6, "Command19"},
        {6, 2, 4, "Command18"}, {7, 2, 5, "Command23"}, {8, 2, 6, "Command20"},
    };
    for (const Cyl& c : cyls) {
        const QString caption = c.cylinder == 0 ? QStringLiteral("ALL CYLINDER") : QStringLiteral("CYLINDER %1").arg(c.cylinder);
        QPushButton* b = nullptr;
        QGroupBox* box = activeparts::OneButtonFrame(caption, c.cylinder == 0 ? QStringLiteral("ON") : QStringLiteral("OFF"),
                                                     QString::fromLatin1(c.name), b);
        box->setFixedWidth(76);
        grid->addWidget(box, c.row, c.col);
        cylinders_[std::size_t(c.cylinder)] = b;
        const int n = c.cylinder;
        // The power-balance option is read at click time.
        connect(b, &QPushButton::clicked, this, [this, n] { tests_->pressCylinder(n, chkBalance2nd_->isChecked()); });
    }

    // the check boxes (row 3) and STOP / EXIT (row 4) in the middle
    auto* checks = new QVBoxLayout;
    checks->setSpacing(2);
    chkCycle_ = new QCheckBox(QStringLiteral("CYCLE SOLENOIDS"));
    chkCycle_->setObjectName(QStringLiteral("chkCycle"));
    chkIncrement_ = new QCheckBox(QStringLiteral("AUTO SCROLL SCALE"));
    chkIncrement_->setObjectName(QStringLiteral("chkIncrement"));
    chkBalance2nd_ = new QCheckBox(QStringLiteral("USE 2ND METHOD (POWER BALANCE)"));
    chkBalance2nd_->setObjectName(QStringLiteral("chkBalance2nd"));
    QFont narrow = PixelFont(FontRole::SmallSans, 10);
    // The pixel size of 9 replaces the font's size so the long captions fit in the middle columns.
    narrow.setPixelSize(9);
    for (QCheckBox* c : {chkCycle_, chkIncrement_, chkBalance2nd_}) {
        c->setFont(narrow);
        checks->addWidget(c);
    }
    grid->addLayout(checks, 2, 2, 1, 2);
    auto* buttons = new QHBoxLayout;
    cmdStopCycle_ = new QPushButton(QStringLiteral("&STOP"));
    cmdStopCycle_->setObjectName(QStringLiteral("cmdStopCycle"));
    cmdStopCycle_->setEnabled(false);
    cmdExit_ = new QPushButton(QStringLiteral("E&XIT"));
    cmdExit_->setObjectName(QStringLiteral("cmdExit"));
    for (QPushButton* b : {cmdStopCycle_, cmdExit_}) {
        b->setFixedHeight(30);
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    grid->addLayout(buttons, 3, 2, 1, 2);
    connect(cmdStopCycle_, &QPushButton::clicked, this, [this] {
        // STOP turns itself off first, then stops the cycle and turns the test buttons back on.
        cmdStopCycle_->setEnabled(false);
        tests_->stopCycle();
        setTestButtonsEnabled(true);
    });
    connect(cmdExit_, &QPushButton::clicked, this, &QWidget::close);

    // adjustable tests: IACV-AAC/V at the right of row 4, the others in row 5
    const char* wheelNames[kEngineAdjustCount] = {"Slider1", "Slider2", "Slider3", "Slider4", "Slider5"};
    const char* labelNames[kEngineAdjustCount] = {"lblCoolantAdjust", "lblFuelAdjust", "lblTimingAdjust",
                                                  "lblIdleAirAdjust1", "lblIdleAirAdjust2"};
    const char* startNames[kEngineAdjustCount] = {"cmdCoolant", "cmdFuelInjection", "cmdTiming", "cmdIdle1", "cmdIdle2"};
    QGroupBox* adjustBoxes[kEngineAdjustCount] = {};
    for (int i = 0; i < kEngineAdjustCount; ++i) {
        const auto test = EngineAdjust(i);
        const EngineAdjustInfo& info = EngineAdjustTest(test);
        Wheel* w = nullptr;
        QLabel* l = nullptr;
        QPushButton* s = nullptr;
        adjustBoxes[i] = activeparts::WheelFrame(info.frame, QString::fromLatin1(wheelNames[i]),
                                                 QString::fromLatin1(labelNames[i]), QString::fromLatin1(startNames[i]),
                                                 info.min, info.max, info.start, QString::number(info.start), w, l, s);
        wheels_[std::size_t(i)] = w;
        labels_[std::size_t(i)] = l;
        starts_[std::size_t(i)] = s;
        // Each label follows its own wheel.
        connect(w, &Wheel::change, this, [w, l] { l->setText(QString::number(w->Value())); });
        // The scroll direction is shared by all wheels: the last wheel spun sets it, and
        // pressStart uses it for auto scroll.
        connect(w, &Wheel::spinLess, this, [this] { scrollDirection_ = QStringLiteral("DOWN"); });
        connect(w, &Wheel::spinMore, this, [this] { scrollDirection_ = QStringLiteral("UP"); });
        // The wheel that last had focus decides which START the Enter key presses in
        // keyPressEvent.
        connect(w, &Wheel::gotFocus, this, [this, s] { defaultStart_ = s; });
        connect(s, &QPushButton::clicked, this, [this, test] { pressStart(test); });
    }
    // The IACV-AAC/V box goes to the right of row 3 across columns 4 to 6. The other four boxes
    // share row 4 with equal stretch.
    grid->addWidget(adjustBoxes[int(EngineAdjust::IdleAirAac)], 3, 4, 1, 3);
    auto* bottom = new QHBoxLayout;
    bottom->setSpacing(4);
    for (EngineAdjust t : {EngineAdjust::FuelInjection, EngineAdjust::IdleAir, EngineAdjust::Timing, EngineAdjust::Coolant})
        bottom->addWidget(adjustBoxes[int(t)], 1);
    grid->addLayout(bottom, 4, 0, 1, 7);
    // the room left goes to the middle, where the long check box captions are
    grid->setColumnStretch(2, 1);
}

// Without auto scroll, the wheel's current value is sent. With auto scroll, AutoScroll gives the
// next step from the shared direction and the wheel range. When it says not to send, only the
// direction is updated and nothing is sent; otherwise the wheel is moved to the step value first.
void ActiveTestWindow::pressStart(EngineAdjust test) {
    Wheel* w = wheels_[std::size_t(test)];
    if (chkIncrement_->isChecked()) {
        const AutoScrollStep step = AutoScroll(scrollDirection_, w->Value(), w->Min(), w->Max());
        if (!step.send) {
            scrollDirection_ = step.direction;
            return;
        }
        // the wheel's events update the label and the direction
        w->setValue(step.value);
    }
    // The value is read back from the wheel, so it is the value that setValue actually applied.
    tests_->sendAdjust(test, w->Value());
}

// Covers every START, switch and cylinder button and the cycle check box. STOP, EXIT and the other
// check boxes keep their state.
void ActiveTestWindow::setTestButtonsEnabled(bool on) {
    for (QPushButton* b : starts_) b->setEnabled(on);
    for (const auto& pair : switches_)
        for (QPushButton* b : pair) b->setEnabled(on);
    for (QPushButton* b : cylinders_) b->setEnabled(on);
    chkCycle_->setEnabled(on);
}

// The engine window has nothing to do before its closing message.
void ActiveTestWindow::closing() {}

// cycling ends first (no further tick), then 30 and the stream request
void ActiveTestWindow::sendClosingMessage() { tests_->close(); }

void ActiveTestWindow::keyPressEvent(QKeyEvent* e) {
    // Enter presses the START of the wheel that last had the focus; a
    // focused button keeps Enter to itself
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && defaultStart_) {
        // A focused button handles Enter itself. Otherwise Enter is consumed even when that START
        // is disabled, so the key does not fall through to the base handler.
        if (!qobject_cast<QPushButton*>(focusWidget())) {
            if (defaultStart_->isEnabled()) defaultStart_->click();
            e->accept();
            return;
        }
    }
    // Every other key, and Enter when no wheel has had focus yet, goes to the default handling.
    QWidget::keyPressEvent(e);
}

}  // namespace tw
