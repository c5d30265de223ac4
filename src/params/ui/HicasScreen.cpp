/*
 * Builds the HICAS data screen from two tables and binds it to state().Hicas. Each kCells entry
 * becomes a small grid holding the register icon and caption, then the value field, then the unit
 * caption, placed by its column and row. Each kSwitches entry becomes a caption and a switch lamp
 * in a pair of grid columns. Two arrow lamps are driven through bindLamp by Hicas::LeftSteer and
 * Hicas::RightSteer. SimulatedDrive sends an active test through the session and names
 * RequestHicasStream as the request that follows it.
 */
#include "params/ui/HicasScreen.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/ui/Fonts.h"
#include "diag/ActiveTestCommand.h"
#include "link/ModuleSession.h"
#include "link/StreamRequests.h"
#include "params/UnitCaptions.h"
#include "params/ui/ArrowLamps.h"
#include "params/ui/ScreenParts.h"

namespace tw {

namespace {

// A value and its place in the grid.
struct ValueCell {
    // In order: register, caption, Label1 control index, value field and unit caption spec, as
    // read back through v.reg, v.caption, v.label1, v.field and v.unit.
    RegisterValueSpec value;
    // Column and row of the cell in the grid; the five entries fill two columns over three rows,
    // and column 1 of row 2 stays empty.
    int column;
    int row;
};

// The unit triple is passed whole to MakeUnitCaption; the third number only names the caption
// control (Label1_<n>).
constexpr ValueCell kCells[] = {
    {{0x01, "VEHICLE SPEED", 36, Hicas::Speed, {"lblMilesS", 13, "KPH"}}, 0, 0},
    {{0x02, "STEERING ANGLE", 35, Hicas::SteerAng1, {"lblMilesS", 12, "Degree"}}, 1, 0},
    {{0x03, "STEERING ANGLE", 0, Hicas::SteerAng2, {"lblTpsS", 2, "Degree"}}, 0, 1},
    {{0x05, "HICAS SOLENOID", 11, Hicas::HicasSolenoid, {"lblVoltsS", 3, "AMPS"}}, 1, 1},
    {{0x06, "POWER STEERING SOLENOID", 10, Hicas::PS, {"lblVoltsS", 9, "AMPS"}}, 0, 2},
};

// Image3 index, caption, column, row.
constexpr struct {
    // The switch index chooses the lamp given by addSwitch and is also the number in the caption's
    // object name.
    int index;
    const char* caption;
    int column;
    int row;
} kSwitches[] = {
    {0, "NEUTRAL SIGNAL", 0, 0},  {1, "STOP LAMP SWITCH", 0, 1},    {2, "PKB/CLUTCH SWITCH", 0, 2},
    {3, "WOT/P-SWITCH", 1, 0},    {4, "ENGINE SPEED > 1500", 1, 1}, {5, "ENGINE SPEED < 1500", 1, 2},
};

}  // namespace

HicasScreen::HicasScreen(ScreenHost& host, ModuleSession* session)
    : DataScreen(host, session, WindowKind::HicasData, QStringLiteral("HICAS"), QSize(900, 600)) {
    bindValues(state().Hicas);

    QWidget* picture2 = MakeContentPicture(*this, QStringLiteral("Picture2"));
    auto* columns = new QHBoxLayout(picture2);
    columns->setContentsMargins(0, 0, 0, 0);
    auto* buttons = new QVBoxLayout;
    cmdSimulatedActive_ = new QPushButton(QStringLiteral("&SIMULATED DRIVE"), picture2);
    cmdSimulatedActive_->setObjectName(QStringLiteral("cmdSimulatedActive"));
    cmdSimulatedActive_->setMinimumSize(140, 40);
    connect(cmdSimulatedActive_, &QPushButton::clicked, this, &HicasScreen::SimulatedDrive);
    buttons->addWidget(cmdSimulatedActive_);
    buttons->addStretch(1);
    columns->addLayout(buttons);

    auto* dataFrame = MakeFrame(QStringLiteral("FrameData"), QStringLiteral("DATA PARAMETER"), picture2);
    QWidget* picture1 = MakeFramePicture(dataFrame, QStringLiteral("Picture1"));
    auto* body = new QVBoxLayout(picture1);

    // Icons 0 and 4 exist but are never shown.
    addHiddenPictures({0, 4}, picture1);

    // The spacing sits between cells; the gaps inside a cell are set to 2 in the loop.
    auto* cells = new QGridLayout;
    cells->setHorizontalSpacing(30);
    cells->setVerticalSpacing(10);
    for (const ValueCell& c : kCells) {
        const RegisterValueSpec& v = c.value;
        auto* cell = new QGridLayout;
        cell->setSpacing(2);
        // The icon is chosen by register number, so the icon index matches the register in the
        // table.
        LampLabel* icon = addPicture(v.reg, picture1);
        auto* caption = MakeCaption(ControlArrayName(QStringLiteral("Label1"), v.label1),
                                    QString::fromLatin1(v.caption), picture1, Qt::AlignLeft | Qt::AlignVCenter);
        ValueField* field = addValueField(v.field, picture1, PointFont(FontRole::Serif, 27.75, false), QSize(240, 50));
        QLabel* unit = MakeUnitCaption(v.unit, picture1, Qt::AlignRight | Qt::AlignTop);
        auto* captionRow = new QHBoxLayout;
        captionRow->addWidget(icon);
        captionRow->addWidget(caption, 1);
        // The unit caption gets the field's width, so its right-aligned text ends at the field's
        // right edge.
        unit->setFixedWidth(field->width());
        cell->addLayout(captionRow, 0, 0);
        cell->addWidget(field, 1, 0, Qt::AlignLeft);
        cell->addWidget(unit, 2, 0, Qt::AlignLeft);
        cells->addLayout(cell, c.row, c.column);
    }
    body->addLayout(cells);

    auto* switches = new QGridLayout;
    switches->setHorizontalSpacing(30);
    for (const auto& s : kSwitches) {
        auto* caption = MakeCaption(QStringLiteral("lblSwitch_%1").arg(s.index), QString::fromLatin1(s.caption),
                                    picture1, Qt::AlignLeft | Qt::AlignVCenter);
        LampLabel* lamp = addSwitch(s.index, picture1);
        // Table column 0 takes grid columns 0 and 1, and column 1 takes grid columns 2 and 3:
        // caption first, then lamp.
        switches->addWidget(caption, s.row, s.column * 2);
        switches->addWidget(lamp, s.row, s.column * 2 + 1);
    }
    body->addSpacing(12);
    body->addLayout(switches);

    auto* steering = new QHBoxLayout;
    auto* left = new ArrowLamp(QStringLiteral("imgLeftSteer"), true, picture1, 64, 40);
    auto* right = new ArrowLamp(QStringLiteral("imgRightSteer"), false, picture1, 64, 40);
    steering->addStretch(1);
    steering->addWidget(left);
    steering->addWidget(MakeCaption(QStringLiteral("lblSteering"), QStringLiteral("STEERING DIRECTION"), picture1,
                                    Qt::AlignCenter));
    steering->addWidget(right);
    steering->addStretch(1);
    // The lambdas hold the arrow pointers; both arrows are children of picture1 and so live as
    // long as the screen.
    bindLamp(Hicas::LeftSteer, [left](bool on) { left->setLit(on); });
    bindLamp(Hicas::RightSteer, [right](bool on) { right->setLit(on); });
    body->addSpacing(12);
    body->addLayout(steering);
    body->addStretch(1);
    columns->addWidget(dataFrame, 1);
}

void HicasScreen::resetScreen() {
    // A screen opens with black register icons and both steering arrows grey
    // until the first register-04 value, whatever an earlier screen left.
    HicasValues& v = state().Hicas;
    // The batch is held for the whole reset, so the picture clears, the lamp clears and
    // ResetHicasScreen all happen inside the same batch scope.
    ValueSet::Batch batch(v);
    for (int i = 0; i < v.pictureCount(); ++i) v.setPicture(i, PicNotUsed);
    for (int i = 0; i < v.lampCount(); ++i) v.setLamp(i, false);
    v.ResetHicasScreen();
}

// No code in this file enables the button again once the screen starts closing.
void HicasScreen::closeRequested() { cmdSimulatedActive_->setEnabled(false); }

void HicasScreen::SimulatedDrive() {
    ModuleSession* s = session();
    // Without a session nothing is sent.
    if (!s) return;
    // The close disables this button before it closes the port, so the port
    // is open here. 30 0A 01 01, a pause after each byte, then the HICAS
    // stream request; a write that fails ends the command.
    SendActiveTest(state(), s->NissanComAuto, {0x01, QByteArray("\x01", 1), Pacing::B}, RequestHicasStream);
}

// Returns the screen unloaded; the opener calls load().
DataScreen* CreateHicasScreen(ScreenHost& host, ModuleSession* session) { return new HicasScreen(host, session); }

}  // namespace tw
