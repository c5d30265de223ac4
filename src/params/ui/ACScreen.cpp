/*
 * Builds the A/C data screen and binds state().AC as its value set before any widget is added. An
 * active-test button sits above a frame. Inside the frame, a 4x5 grid of caption, value and unit
 * cells is built from kCells. Below the grid are two columns of switch indicators from
 * kIndicators. resetScreen hands the reset to the AC value set.
 */
#include "params/ui/ACScreen.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/ui/Fonts.h"
#include "params/ui/ScreenParts.h"

namespace tw {

namespace {

// unitBase and unitIndex name the unit label, and unitText is its first text. The lblTemp indices
// 0 to 12 are the labels PlanUnitCaptions lists for the A/C kind, so "Deg {C}" is only the
// starting text.
struct Cell {
    int field;
    const char* caption;
    const char* unitBase;  // nullptr: no unit caption
    int unitIndex;
    const char* unitText;
};

// Four rows of five columns, as the frame shows them.
constexpr Cell kCells[4][5] = {
    {{AC::Ambient, "AMBIENT TEMP", "lblTemp", 0, "Deg {C}"},
     {AC::ICH, "IN CAR - HEAD", "lblTemp", 1, "Deg {C}"},
     {AC::ICF, "IN CAR - FOOT", "lblTemp", 2, "Deg {C}"},
     {AC::Defrost, "DEFROST DUCT", "lblTemp", 3, "Deg {C}"},
     {AC::FloorDuct, "FLOOR DUCT", "lblTemp", 5, "Deg {C}"}},
    {{AC::VentDuct, "VENT DUCT", "lblTemp", 4, "Deg {C}"},
     {AC::Sunload, "SUNLOAD", nullptr, 0, nullptr},
     {AC::Coolant, "COOLANT TEMP", "lblTemp", 6, "Deg {C}"},
     {AC::PRB, "MODE DOOR PRB", "lblVolts", 1, "Raw"},
     {AC::TempHead, "OBJECTIVE TEMP HEAD", "lblTemp", 7, "Deg {C}"}},
    {{AC::FootTemp, "OBJECTIVE TEMP FOOT", "lblTemp", 12, "Deg {C}"},
     {AC::AMD1, "AIR MIX DOOR 1", "lblTemp", 10, "Deg {C}"},
     {AC::AMD2, "AIR MIX DOOR 2", "lblTemp", 11, "Deg {C}"},
     {AC::DoorAngle, "MODE DOOR ANGLE", "lblDegree", 1, "Raw"},
     {AC::IntakeDoor, "INTAKE DOOR ANGLE", "lblDegree", 0, "Raw"}},
    {{AC::BlowerMotor, "BLOWER MOTOR", "lblVolts", 0, "Volts"},
     {AC::UserSet, "USER SET TEMP", "lblTemp", 8, "Deg {C}"},
     {AC::Compressor, "COMPRESSOR", nullptr, 0, nullptr},
     {AC::TempAdjust, "TEMP ADJUST", "lblTemp", 9, "Deg {C}"},
     {-1, nullptr, nullptr, 0, nullptr}},
};

// Image3 index and caption per column, top to bottom.
constexpr struct {
    // The indicator's switch index in the AC value set; it also forms the caption's object name,
    // for example lblMode_7.
    int index;
    const char* caption;
} kIndicators[2][4] = {
    {{7, "AUTO MODE"}, {6, "DEFROST MODE"}, {5, "ECONOMY MODE"}, {4, "RECIRCULATION MODE"}},
    {{1, "TEMP UP SWITCH"}, {0, "TEMP DOWN SWITCH"}, {3, "FAN HIGH MODE"}, {2, "FAN LOW MODE"}},
};

}  // namespace

ACScreen::ACScreen(ScreenHost& host, ModuleSession* session)
    : DataScreen(host, session, WindowKind::ACData, QStringLiteral("A/C"), QSize(960, 600)) {
    bindValues(state().AC);

    QWidget* picture1 = MakeContentPicture(*this, QStringLiteral("Picture1"));
    auto* column = new QVBoxLayout(picture1);
    column->setContentsMargins(0, 0, 0, 0);
    auto* buttons = new QHBoxLayout;
    cmdActive_ = MakeLaunchButton(*this, QStringLiteral("cmdActive"), QStringLiteral("&ACTIVE TEST"),
                                  WindowKind::ActiveAC, picture1);
    cmdActive_->setMinimumSize(120, 36);
    buttons->addWidget(cmdActive_);
    buttons->addStretch(1);
    column->addLayout(buttons);

    auto* frame1 = new QGroupBox(picture1);
    frame1->setObjectName(QStringLiteral("Frame1"));
    QWidget* picture2 = MakeFramePicture(frame1, QStringLiteral("Picture2"));
    auto* body = new QVBoxLayout(picture2);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(14);
    grid->setVerticalSpacing(8);
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 5; ++c) {
            const Cell& cell = kCells[r][c];
            // Only the last cell of the last row has field -1, so the grid holds 19 cells and
            // leaves a gap at the bottom right.
            if (cell.field < 0) continue;
            // The caption's object name carries the value field's index, not the grid position.
            auto* caption = MakeCaption(QStringLiteral("lblCaption_%1").arg(cell.field),
                                        QString::fromLatin1(cell.caption), picture2, Qt::AlignCenter, 9.5);
            ValueField* field = addValueField(cell.field, picture2, PointFont(FontRole::Serif, 18, false), QSize(150, 38));
            // A nullptr unitBase, used for SUNLOAD and COMPRESSOR, gives the cell no unit caption.
            QLabel* unit = MakeUnitCaption({cell.unitBase, cell.unitIndex, cell.unitText}, picture2, Qt::AlignCenter);
            grid->addLayout(MakeValueCell(caption, field, unit), r, c);
        }
    }
    body->addLayout(grid);

    auto* indicators = new QHBoxLayout;
    indicators->addStretch(1);
    // Each column gets its own grid, with 60 pixels of spacing after it, the last column included,
    // so the trailing stretch follows that spacing.
    for (const auto& column : kIndicators) {
        auto* g = new QGridLayout;
        int row = 0;
        // Rows follow the array order, so the first column runs from AUTO MODE (switch 7) at the
        // top to RECIRCULATION MODE (switch 4) at the bottom.
        for (const auto& ind : column) {
            g->addWidget(MakeCaption(QStringLiteral("lblMode_%1").arg(ind.index), QString::fromLatin1(ind.caption),
                                     picture2, Qt::AlignRight | Qt::AlignVCenter, 11),
                         row, 0);
            g->addWidget(addSwitch(ind.index, picture2), row, 1);
            ++row;
        }
        indicators->addLayout(g);
        indicators->addSpacing(60);
    }
    indicators->addStretch(1);
    body->addSpacing(10);
    body->addLayout(indicators);
    body->addStretch(1);
    column->addWidget(frame1, 1);
}

void ACScreen::resetScreen() { state().AC.ResetACScreen(); }

// Only the active-test button is disabled here, so the ActiveAC window can no longer be launched
// from this screen.
void ACScreen::closeRequested() { cmdActive_->setEnabled(false); }

DataScreen* CreateACScreen(ScreenHost& host, ModuleSession* session) { return new ACScreen(host, session); }

}  // namespace tw
