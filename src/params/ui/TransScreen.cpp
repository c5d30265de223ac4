/*
 * Builds the A/T data screen in three columns on the content picture. The left column holds the
 * RECORDER and MIN/MAX launch buttons. The middle holds the DATA PARAMETER value rows with the two
 * position-lamp frames below them. The right column holds the switch indicators of registers 08
 * and 09 and the gear label. The tables kRows, kSwitchCaptions, kLetters and kLampNames drive the
 * loops that create the widgets; each lamp gets a callback through bindLamp and the gear label is
 * tied to its value through bindField. resetScreen puts the shared A/T value set back to its
 * opening look, while applyPlaybackMode and closeRequested act only on the two buttons.
 */
#include "params/ui/TransScreen.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/ui/Fonts.h"
#include "params/ui/ArrowLamps.h"
#include "params/ui/ScreenParts.h"

namespace tw {

namespace {

// Top to bottom, as the frame "DATA PARAMETER" shows them.
constexpr RegisterValueSpec kRows[] = {
    {0x00, "VEHICLE/S SE-A/T", 36, Trans::VehicleAT, {"lblMilesS", 13, "KPH"}},
    {0x01, "VEHICLE/S SE-MTR", 35, Trans::VehicleMT, {"lblMilesS", 12, "KPH"}},
    {0x02, "TPS", 0, Trans::TpsVolts, {"lblTpsS", 2, "Volts"}},
    {0x03, "FLUID TEMPERATURE", 11, Trans::FluidTemp, {"lblVoltsS", 3, "Volts"}},
    {0x04, "BATTERY VOLTAGE", 10, Trans::Battery, {"lblVoltsS", 9, "Volts"}},
    {0x06, "ENGINE SPEED", 9, Trans::RPM, {"lblRpmS", 8, "RPM"}},
    {0x0E, "VEHICLE SPEED", 8, Trans::Speed, {"lblMilesS", 6, "KPH"}},
    {0x0F, "TPS", 7, Trans::Tps, {"lblPercentS", 7, "%"}},
    {0x10, "LINE PRESSURE DUTY", 6, Trans::LinePress, {"lblPercentS", 5, "%"}},
    {0x11, "TCC S/V DUTY", 5, Trans::Tcc, {"lblPercentS", 4, "%"}},
};

// The array is indexed by switch number; entry i captions the widget that addSwitch(i) creates,
// and entries 8 onward are placed after a gap in the grid.
const char* const kSwitchCaptions[Trans::SwitchCount] = {
    "OD SWITCH",          "R-POSITION SWITCH",      "ASCD-CRUISE",          "ASCD-OD CUT",
    "W/O THROTTLE / P-SWITCH", "POWER SHIFT SWITCH", "CLOSED THROTTLE SWITCH", "KICKDOWN SWITCH",
    "SHIFT SOLENOID VALVE A", "SHIFT SOLENOID VALVE B", "OVERRUN / C SOLENOID VALVE", "HOLD SWITCH",
};

// A position lamp's row: the arrow and its capital letter.
constexpr int kLampRowHeight = 34;

constexpr const char* kLetters[6] = {"P", "R", "N", "D", "2", "1"};
constexpr const char* kLampNames[6] = {"imgPark", "imgReverse", "imgNeutral", "imgDrive", "img2nd", "img1st"};

}  // namespace

TransScreen::TransScreen(ScreenHost& host, ModuleSession* session)
    : DataScreen(host, session, WindowKind::TransData, QStringLiteral("TRANSMISSION"), QSize(960, 600)) {
    AppState& st = state();
    // The screen is bound to the shared A/T values before any caption, picture, field or lamp of
    // them is added below.
    bindValues(st.Trans);

    // The picture fills the content frame, with the lamp legend below it by MakeContentPicture's
    // default.
    QWidget* picture1 = MakeContentPicture(*this, QStringLiteral("Picture1"));
    auto* columns = new QHBoxLayout(picture1);
    columns->setContentsMargins(0, 0, 0, 0);

    // Buttons.
    auto* buttons = new QVBoxLayout;
    cmdRecorder_ = MakeLaunchButton(*this, QStringLiteral("cmdRecorder"), QStringLiteral("&RECORDER"),
                                    WindowKind::Recorder, picture1);
    cmdMinMax_ = MakeLaunchButton(*this, QStringLiteral("cmdMinMax"), QStringLiteral("&MIN/MAX"),
                                  WindowKind::MinMax, picture1);
    // Both buttons get the same minimum size and stack at the top of the left column; the stretch
    // after them takes the spare height.
    for (QPushButton* b : {cmdRecorder_, cmdMinMax_}) {
        b->setMinimumSize(110, 40);
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
    columns->addLayout(buttons);

    // "DATA PARAMETER": the value rows, then the two lamp frames.
    auto* middle = new QVBoxLayout;
    auto* dataFrame = MakeFrame(QStringLiteral("FrameData"), QStringLiteral("DATA PARAMETER"), picture1);
    QWidget* picture2 = MakeFramePicture(dataFrame, QStringLiteral("Picture2"));
    auto* grid = new QGridLayout(picture2);
    grid->setContentsMargins(4, 2, 4, 2);
    grid->setVerticalSpacing(2);
    // Icons 5 and 7..13 exist but are never shown.
    addHiddenPictures({5, 7, 8, 9, 10, 11, 12, 13}, picture2);
    int row = 0;
    // Each row fills grid columns 0 to 3 with the caption, the register's status picture, the
    // value field and the unit caption. For example, row 0 holds Label1 index 36, the picture of
    // register 0x00, field Trans::VehicleAT and lblMilesS index 13 reading "KPH".
    for (const RegisterValueSpec& r : kRows) {
        QLabel* caption = addCaption(r.label1, QString::fromLatin1(r.caption), picture2);
        LampLabel* icon = addPicture(r.reg, picture2);
        ValueField* field = addValueField(r.field, picture2, PointFont(FontRole::Serif, 15.75, false), QSize(120, 26));
        QLabel* unit = MakeUnitCaption(r.unit, picture2);
        grid->addWidget(caption, row, 0);
        grid->addWidget(icon, row, 1);
        grid->addWidget(field, row, 2);
        grid->addWidget(unit, row, 3);
        ++row;
    }
    // Only the caption column stretches, so any extra width goes to the captions and not to the
    // fields or unit captions.
    grid->setColumnStretch(0, 1);
    middle->addWidget(dataFrame);

    auto* lampFrames = new QHBoxLayout;
    const struct {
        const char* title;
        const char* suffix;
        int first;
    } groups[] = {{"REGISTER 0D", "", Trans::Park}, {"REGISTER 0A", "1", Trans::Park1}};
    for (const auto& g : groups) {
        // The object name is "Frame" followed by the title with its spaces removed, for example
        // "FrameREGISTER0D".
        auto* frame = MakeFrame(QStringLiteral("Frame") + QString::fromLatin1(g.title).remove(' '),
                                QString::fromLatin1(g.title), picture1);
        auto* lamps = new QGridLayout(frame);
        lamps->setVerticalSpacing(0);
        for (int i = 0; i < 6; ++i) {
            auto* arrow = new ArrowLamp(QString::fromLatin1(kLampNames[i]) + QString::fromLatin1(g.suffix), false,
                                        frame);
            auto* letter = new QLabel(QString::fromLatin1(kLetters[i]), frame);
            letter->setFont(PointFont(FontRole::Serif, 27.75, false));
            // as high as the capital needs, not the font's whole line: the
            // six rows leave the value rows above their room
            letter->setFixedHeight(kLampRowHeight);
            letter->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            lamps->addWidget(arrow, i, 0);
            lamps->addWidget(letter, i, 1);
            // For D in the first frame i is 3, so value Trans::Park + 3 lights the arrow named
            // imgDrive.
            bindLamp(g.first + i, [arrow](bool on) { arrow->setLit(on); });
        }
        lampFrames->addWidget(frame);
    }
    middle->addLayout(lampFrames);
    middle->addStretch(1);
    columns->addLayout(middle, 1);

    // "REGISTER 08, 09" and the gear.
    auto* right = new QVBoxLayout;
    auto* switchFrame = MakeFrame(QStringLiteral("FrameSwitches"), QStringLiteral("REGISTER 08, 09"), picture1);
    QWidget* picture3 = MakeFramePicture(switchFrame, QStringLiteral("Picture3"));
    auto* switches = new QGridLayout(picture3);
    switches->setVerticalSpacing(6);
    for (int i = 0; i < Trans::SwitchCount; ++i) {
        // Switches 0 to 7 take rows 0 to 7, switch 8 goes to row 9 and switch 11 to row 12, which
        // leaves row 8 empty.
        const int gridRow = i < 8 ? i : i + 1;  // a gap before the solenoid rows
        switches->addWidget(MakeCaption(QStringLiteral("lblSwitch_%1").arg(i), QString::fromLatin1(kSwitchCaptions[i]),
                                        picture3, Qt::AlignLeft | Qt::AlignVCenter, 10),
                            gridRow, 0);
        switches->addWidget(addSwitch(i, picture3), gridRow, 1);
    }
    // An empty grid row takes no height of its own, so row 8 is given a minimum height to make the
    // gap visible.
    switches->setRowMinimumHeight(8, 12);
    right->addWidget(switchFrame);

    auto* gearFrame = new QGroupBox(picture1);
    gearFrame->setObjectName(QStringLiteral("FrameGear"));
    auto* gearLayout = new QVBoxLayout(gearFrame);
    QLabel* gearCaption = addCaption(1, QStringLiteral("GEAR"), gearFrame, Qt::AlignCenter, 24);
    // This replaces whatever font addCaption set with a non-bold 24-point serif, matching the gear
    // label below.
    gearCaption->setFont(PointFont(FontRole::Serif, 24, false));
    auto* gear = new QLabel(gearFrame);
    // The label takes its object name from the value set's name for Trans::Gear, and bindField
    // then ties it to that value.
    gear->setObjectName(st.Trans.fieldName(Trans::Gear));
    gear->setFont(PointFont(FontRole::Serif, 24, false));
    gear->setAlignment(Qt::AlignCenter);
    gearLayout->addWidget(gearCaption);
    gearLayout->addWidget(gear);
    bindField(gear, Trans::Gear);
    right->addWidget(gearFrame);
    right->addStretch(1);
    columns->addLayout(right);
}

void TransScreen::resetScreen() {
    // A screen opens with black register icons, dark lamps and the gear field
    // enabled, whatever an earlier screen left in the value set.
    TransValues& v = state().Trans;
    // All the changes below are made while this batch object is alive.
    ValueSet::Batch batch(v);
    // The loop covers every picture index the value set has, including the hidden ones.
    for (int i = 0; i < v.pictureCount(); ++i) v.setPicture(i, PicNotUsed);
    v.setEnabled(Trans::Gear, true);
    // This runs after the pictures and gear are set, inside the same batch.
    v.ResetTransScreen();
}

void TransScreen::applyPlaybackMode() {
    // Outside playback mode both buttons stay as they were created.
    if (!state().Log.LogPlaybackMode) return;
    cmdRecorder_->hide();
    cmdMinMax_->hide();
}

void TransScreen::closeRequested() {
    // Both launch buttons are disabled here, and nothing in this file enables them again.
    cmdRecorder_->setEnabled(false);
    cmdMinMax_->setEnabled(false);
}

DataScreen* CreateTransScreen(ScreenHost& host, ModuleSession* session) { return new TransScreen(host, session); }

}  // namespace tw
