/*
 * Builds the raw-value screen for the engine's second register set: a DECIMAL/HEX choice above a
 * grid of value fields taken from kCells, bound to state().Engine2. The two radio buttons write
 * the chosen base into state().RawDisplayBase, which the constructor first sets to DECIMAL.
 * activated() picks DECIMAL again and gives it the keyboard focus each time the screen is shown.
 * It does the same when the screen's window takes the focus back from another window of this
 * program, which focusWindowChanged detects by comparing the new focus window with
 * lastFocusWindow_.
 */
#include "params/ui/EngineExtendedScreen.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QVBoxLayout>
#include <QWindow>

#include "common/ui/Fonts.h"
#include "params/ui/ScreenParts.h"

namespace tw {

namespace {

// One grid entry; a negative field marks an empty cell, which the constructor skips without
// creating any widget.
struct Cell {
    int field;
    const char* caption;
};

// Four rows of five columns; the last row fills columns 2 to 4.
constexpr Cell kCells[4][5] = {
    {{Eng2::WasteGate, "WASTE GATE SOLENOID"},
     {Eng2::TurboBoost, "TURBO BOOST SENSOR"},
     {Eng2::EngineMount, "ENGINE MOUNT"},
     {Eng2::PositionCounter, "POSITION COUNTER"},
     {Eng2::EvapPress, "EVAP SYSTEM PRESSURE"}},
    {{Eng2::FuelSchedule, "B/FUEL SCHEDULE"},
     {Eng2::TankTemp, "TANK FUEL TEMPERATURE"},
     {Eng2::FPCM, "FPCM DR"},
     {Eng2::FuelGauge, "FUEL GAUGE"},
     {Eng2::IgnitionSW, "IGNITION SWITCH"}},
    {{Eng2::O2FR1, "FR O2 HEATER B1"},
     {Eng2::O2FR2, "FR O2 HEATER B2"},
     {Eng2::O2RR1, "RR O2 SENSOR B1"},
     {Eng2::O2RR2, "RR O2 SENSOR B2"},
     {Eng2::Cal, "CAL/LD VALUE"}},
    {{-1, nullptr},
     {Eng2::PurgeValve, "PURGE VOL. CONTROL VALVE"},
     {Eng2::TPS, "ABSOLUTE TPS"},
     {Eng2::Maf, "MAF"},
     {-1, nullptr}},
};

// The same strings are the button texts and the values stored in RawDisplayBase, so the checked
// button's text always matches the stored base.
const QString kDecimal = QStringLiteral("DECIMAL");
const QString kHex = QStringLiteral("HEX");

}  // namespace

EngineExtendedScreen::EngineExtendedScreen(ScreenHost& host, ModuleSession* session)
    : DataScreen(host, session, WindowKind::Engine2Data, QStringLiteral("ENGINE PART 2 (RAW VALUE)"),
                 QSize(960, 600)) {
    AppState& st = state();
    // Set directly because the button is checked before the toggled handlers are connected, so no
    // handler runs for that first check.
    st.RawDisplayBase = kDecimal;
    bindValues(st.Engine2);

    QWidget* picture1 = MakeContentPicture(*this, QStringLiteral("Picture1"), false);
    auto* body = new QVBoxLayout(picture1);
    body->setContentsMargins(0, 0, 0, 0);
    auto* options = new QHBoxLayout;
    optDecimal_ = new QRadioButton(kDecimal, picture1);
    optDecimal_->setObjectName(QStringLiteral("optDecimal"));
    optHex_ = new QRadioButton(kHex, picture1);
    optHex_->setObjectName(QStringLiteral("optHex"));
    // Both buttons have the same parent, so Qt's auto-exclusive radio buttons let only one be
    // checked at a time.
    for (QRadioButton* o : {optDecimal_, optHex_}) {
        o->setFont(PointFont(FontRole::Serif, 12, true));
        options->addWidget(o);
    }
    options->addStretch(1);
    optDecimal_->setChecked(true);
    // The keyboard given to the screen (at its load, when it is shown) goes
    // to DECIMAL, where the arrow keys choose the base.
    setFocusProxy(optDecimal_);
    // Checking one button also emits toggled(false) from the other; only the true edge writes, so
    // the stored base is never overwritten by the button that was just unchecked.
    connect(optDecimal_, &QRadioButton::toggled, this, [this](bool on) {
        if (on) state().RawDisplayBase = kDecimal;
    });
    connect(optHex_, &QRadioButton::toggled, this, [this](bool on) {
        if (on) state().RawDisplayBase = kHex;
    });
    body->addLayout(options);

    auto* frame1 = new QGroupBox(picture1);
    frame1->setObjectName(QStringLiteral("Frame1"));
    QWidget* picture2 = MakeFramePicture(frame1, QStringLiteral("Picture2"));
    auto* inner = new QVBoxLayout(picture2);
    inner->addWidget(MakeCaption(QStringLiteral("lblLogo_0"), QStringLiteral("ENGINE (REGISTER 28 - 39)"), picture2,
                                 Qt::AlignCenter, 16));
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(14);
    grid->setVerticalSpacing(10);
    // Rows 0 to 2 give five fields each and row 3 gives three, 18 in all; object names carry the
    // field index, e.g. lblCaption_<field>, so each is distinct.
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 5; ++c) {
            const Cell& cell = kCells[r][c];
            if (cell.field < 0) continue;
            auto* caption = MakeCaption(QStringLiteral("lblCaption_%1").arg(cell.field),
                                        QString::fromLatin1(cell.caption), picture2, Qt::AlignCenter, 10);
            ValueField* field = addValueField(cell.field, picture2, PointFont(FontRole::Serif, 18, false), QSize(150, 38));
            auto* unit = MakeUnitCaption(QStringLiteral("lblRaw_%1").arg(cell.field), QStringLiteral("Raw"), picture2,
                                         Qt::AlignCenter);
            grid->addLayout(MakeValueCell(caption, field, unit), r, c);
        }
    }
    inner->addLayout(grid);
    inner->addStretch(1);
    body->addWidget(frame1, 1);

    // The current focus window is recorded next, so the first change already has a previous window
    // to compare against.
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, &EngineExtendedScreen::focusWindowChanged);
    lastFocusWindow_ = QGuiApplication::focusWindow();
}

void EngineExtendedScreen::resetScreen() { state().Engine2.ResetEngineExtendedScreen(); }

// The base class handles the show first; DECIMAL is then chosen again, whatever base was chosen
// before the screen was hidden.
void EngineExtendedScreen::showEvent(QShowEvent* event) {
    DataScreen::showEvent(event);
    activated();
}

void EngineExtendedScreen::activated() {
    optDecimal_->setChecked(true);
    // setChecked(true) emits nothing when DECIMAL is already checked, so the base is written here
    // without relying on the toggled handler.
    state().RawDisplayBase = kDecimal;
    optDecimal_->setFocus();
}

// The main window comes back after another window of the program (a message
// box, a tool window); coming back from another application is no activation.
void EngineExtendedScreen::focusWindowChanged(QWindow* now) {
    // lastFocusWindow_ is updated on every change, including the early returns below, so the next
    // call compares against the true previous window.
    QWindow* before = lastFocusWindow_;
    lastFocusWindow_ = now;
    // A null previous window means the program had no focus window, as when the user returns from
    // another application, so nothing is reset. Example: a message box, then the main window,
    // leads to activated(); nothing, then the main window, does not.
    if (!now || !before || before == now || !isVisible()) return;
    if (window()->windowHandle() == now) activated();
}

// Returns the screen unloaded; the opener calls load().
DataScreen* CreateEngineExtendedScreen(ScreenHost& host, ModuleSession* session) {
    return new EngineExtendedScreen(host, session);
}

}  // namespace tw
