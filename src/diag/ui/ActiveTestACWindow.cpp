/*
 * Builds the A/C active-test page inside the shared active-test frame. It holds four groups of
 * command buttons, two wheels, each with a value label and START button, and an EXIT button. A
 * button click hands its command to SendActiveTest over the window's wire; a START click sends the
 * command for its wheel's value at that moment. Create builds the wire on the serial port with
 * RequestACStream and makes the window delete itself once closed. The shared closing steps run
 * from the close event or, failing that, from the destructor.
 */
#include "diag/ui/ActiveTestACWindow.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

#include "diag/ui/ActiveTestParts.h"
#include "diag/ui/Wheel.h"
#include "link/StreamRequests.h"

namespace tw {

// The two sizes are in twips, for the whole window and for the content frame. build runs after the
// base has made the tab page it fills.
ActiveTestACWindow::ActiveTestACWindow(std::unique_ptr<CommandWire> wire, QWidget* disableWhileOpen)
    : ActiveTestFrameWindow(std::move(wire), disableWhileOpen, QStringLiteral("ACTIVE TEST (A/C)"),
                            QSize(10770, 5400), QSize(10560, 5220)) {
    build();
}

// The closing steps run while this object is still whole. If a close event already ran them,
// runClosingSteps returns at once.
ActiveTestACWindow::~ActiveTestACWindow() { runClosingSteps(); }

// The caller receives a window that owns itself. The main window takes no input until it closes.
ActiveTestACWindow* ActiveTestACWindow::Create(AppState& state, SerialLink& port, QWidget* mainWindow,
                                               StreamEndingFn ending) {
    auto* w = new ActiveTestACWindow(
        std::make_unique<SerialCommandWire>(state, port, RequestACStream, std::move(ending)), mainWindow);
    w->setAttribute(Qt::WA_DeleteOnClose);
    return w;
}

void ActiveTestACWindow::build() {
    tabs()->setTabText(0, QStringLiteral("A/C ACTIVE TEST"));
    auto* grid = new QGridLayout(page());
    grid->setContentsMargins(6, 6, 6, 6);
    grid->setSpacing(6);

    // A frame caption plus, for each of its buttons, the button kind and its object name.
    struct Group {
        const char* caption;
        QList<QPair<ACButton, const char*>> buttons;
    };
    // Each button is stored in buttons_ at its enum index, which is how button(ACButton) finds it.
    auto makeGroup = [this](const Group& g) {
        auto* box = new QGroupBox(QString::fromLatin1(g.caption));
        auto* h = new QHBoxLayout(box);
        h->setContentsMargins(6, 4, 6, 6);
        h->setSpacing(4);
        for (const auto& [which, name] : g.buttons) {
            auto* b = new QPushButton(ACButtonCaption(which));
            b->setObjectName(QString::fromLatin1(name));
            b->setAutoDefault(false);
            b->setFixedHeight(26);
            b->setMinimumWidth(44);
            h->addWidget(b);
            buttons_[std::size_t(which)] = b;
            // A plain copy, captured by value, so each lambda keeps its own button kind.
            const ACButton w = which;
            // A click sends the command at once, with no confirmation step.
            connect(b, &QPushButton::clicked, this, [this, w] { SendActiveTest(wire(), ACButtonCommand(w)); });
        }
        return box;
    };
    // Row 0 holds three groups side by side. The blower group sits in row 2 across all three
    // columns. Row 1 is left for the wheels and EXIT.
    grid->addWidget(makeGroup({"A/C CLUTCH OPERATION", {{ACButton::ClutchOn, "Command1"}, {ACButton::ClutchOff, "Command2"}}}), 0, 0);
    grid->addWidget(makeGroup({"INTAKE DOOR OPERATION",
                               {{ACButton::IntakeIn, "Command11"}, {ACButton::IntakeInOut, "Command12"}, {ACButton::IntakeOut, "Command9"}}}),
                    0, 1);
    grid->addWidget(makeGroup({"MODE DOOR OPERATION",
                               {{ACButton::ModeVent, "Command14"}, {ACButton::ModeBL, "Command15"},
                                {ACButton::ModeHeat, "Command10"}, {ACButton::ModeDefrost, "Command13"}}}),
                    0, 2);
    grid->addWidget(makeGroup({"BLOWER MOTOR VOLTAGE",
                               {{ACButton::Blower0, "Command4"}, {ACButton::Blower3, "Command3"}, {ACButton::Blower6, "Command6"},
                                {ACButton::Blower9, "Command5"}, {ACButton::Blower12, "Command7"}}}),
                    2, 0, 1, 3);

    // Range and start come from the set-temperature constants. The label starts at "0" until the
    // wheel first changes.
    QGroupBox* temp = activeparts::WheelFrame(QStringLiteral("SET TEMPERATURE ADJUST"), QStringLiteral("Slider1"),
                                              QStringLiteral("lblSetTempAdjust"), QStringLiteral("cmdActiveSetTemp"),
                                              kSetTempMin, kSetTempMax, kSetTempStart, QStringLiteral("0"), slider1_,
                                              lblSetTemp_, cmdSetTemp_);
    // The label text "128" is passed as given; it is not computed from kAirMixStart.
    QGroupBox* mix = activeparts::WheelFrame(QStringLiteral("AIR MIX DOOR OPERATION"), QStringLiteral("Slider2"),
                                             QStringLiteral("lblAirMix"), QStringLiteral("cmdActiveAirMix"), kAirMixMin,
                                             kAirMixMax, kAirMixStart, QStringLiteral("128"), slider2_, lblAirMix_,
                                             cmdAirMix_);
    grid->addWidget(temp, 1, 0);
    grid->addWidget(mix, 1, 1);
    cmdExit_ = new QPushButton(QStringLiteral("E&XIT"));
    cmdExit_->setObjectName(QStringLiteral("cmdExit"));
    cmdExit_->setAutoDefault(false);
    cmdExit_->setFixedSize(120, 34);
    grid->addWidget(cmdExit_, 1, 2, Qt::AlignCenter);

    // Each label follows its wheel on every change. The air-mix value is worded by ACAirMixText
    // rather than shown as a number.
    connect(slider1_, &Wheel::change, this, [this] { lblSetTemp_->setText(QString::number(slider1_->Value())); });
    connect(slider2_, &Wheel::change, this, [this] { lblAirMix_->setText(ACAirMixText(slider2_->Value())); });
    // START reads the wheel value when clicked, so the command uses whatever the wheel shows then.
    connect(cmdSetTemp_, &QPushButton::clicked, this,
            [this] { SendActiveTest(wire(), ACSetTempCommand(slider1_->Value())); });
    connect(cmdAirMix_, &QPushButton::clicked, this,
            [this] { SendActiveTest(wire(), ACAirMixCommand(slider2_->Value())); });
    // Closing goes through the base close handling, which runs the closing steps. With
    // WA_DeleteOnClose the window is then deleted.
    connect(cmdExit_, &QPushButton::clicked, this, &QWidget::close);
}

}  // namespace tw
