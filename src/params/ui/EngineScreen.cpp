#include "params/ui/EngineScreen.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "common/ui/Fonts.h"
#include "link/ModuleSession.h"
#include "params/EngineValues.h"
#include "params/ParamCatalogue.h"
#include "params/UnitCaptions.h"
#include "params/ui/CustomDataScreen.h"
#include "params/ui/ScreenParts.h"

namespace tw {

namespace {

// Content frame 14415 x 9615 twips.
constexpr QSize kFrameSize(961, 641);

// Top to bottom; caption and value field come from the parameter catalogue.
struct Row {
    int reg;               // register; Image1 index = register number
    const char* unitName;  // object name of a unit caption that follows the settings, or nullptr
    const char* unit;      // design text of the unit caption
};

const Row kRows[] = {
    {0x00, nullptr, "RPM"},          {0x02, nullptr, "RPM"},
    {0x04, nullptr, "Volts"},        {0x06, nullptr, "Volts"},
    {0x0D, nullptr, "Volts"},        {0x09, nullptr, "Volts"},
    {0x0A, nullptr, "Volts"},        {0x0B, "lblKph_7", "KPH"},
    {0x0C, nullptr, "Volts"},        {0x08, "lblDegree_4", "Deg {C}"},
    {0x0F, "lblDegree_3", "Deg {C}"}, {0x11, "lblDegree_2", "Deg {C}"},
    {0x12, nullptr, "Volts"},        {0x14, nullptr, "mS"},
    {0x22, nullptr, "mS"},           {0x16, nullptr, "BTDC"},
    {0x17, nullptr, "%"},            {0x1A, nullptr, "%"},
    {0x1B, nullptr, "%"},            {0x1C, nullptr, "%"},
    {0x1D, nullptr, "%"},
};

const char* const kSwitchCaptions[Eng::SwitchCount] = {
    "A/C ON SWITCH",         "POWER STEERING SWITCH", "PARK/NEUTRAL SWITCH",  "START SIGNAL (CRANKING)",
    "CLOSED / THROTTLE POSITION", "A/C RELAY",       "FUEL PUMP RELAY",      "VTC SOLENOID",
    "COOLANT FAN LOW",       "COOLANT FAN HIGH",      "P / REG CONTROL VALVE", "WASTEGATE SOLENOID",
    "IACV - FICD SOLENOID",  "EGR SOLENOID",
};

struct Group {
    QGroupBox* box;
    QWidget* picture;
    QGridLayout* grid;
};

// A group box with a bold title, filled by the picture box `pictureName`
// (6 px margins at the sides, 4 px above and below), and the grid of that
// picture box.
Group makeGroup(const QString& title, const QString& pictureName, QWidget* parent, const QMargins& gridMargins,
                int horizontalSpacing, int verticalSpacing) {
    auto* box = new QGroupBox(title, parent);
    box->setFont(PointFont(FontRole::Sans, 8.5, true));
    QWidget* picture = MakeFramePicture(box, pictureName);
    box->layout()->setContentsMargins(6, 4, 6, 4);
    auto* grid = new QGridLayout(picture);
    grid->setContentsMargins(gridMargins);
    grid->setHorizontalSpacing(horizontalSpacing);
    grid->setVerticalSpacing(verticalSpacing);
    return {box, picture, grid};
}

}  // namespace

const QVector<EngineScreen::Launch>& EngineScreen::Launches() {
    using K = WindowKind;
    static const QVector<Launch> launches = {
        {"cmdActive", "&ACTIVE TEST", K::Active},
        {"cmdCustomData", "CU&STOM DATA", K::CustomData},
        {"cmdRecorder", "&RECORDER", K::Recorder},
        {"cmdMinMax", "&MIN/MAX", K::MinMax},
        {"cmdMultGuage", "&GAUGES 1", K::MultGuage},
        {"cmdMultGuage2", "GAUGES &2", K::MultGuage2},
        {"cmdLargeDisplay", "LARGE &DISPLAY", K::LargeDisplay},
        {"cmdBarDisplay", "&BAR DISPLAY", K::BarDisplay},  // or the custom bars
        {"cmdDigitalGauge", "DIGI&TAL DISPLAY", K::DigitalGauge},
        {"cmdSpeedTrial", "S&PEED TRIAL", K::SpeedTrial},
        {"cmdMonitor", "MONITOR &CENTER", K::MonitorCenter},
        {"cmdSkins", "S&KIN MODE", K::SkinMode},
        {"cmdScope", "SCO&PE", K::Scope},
        {"cmdBalanceTest", "BALANCE TEST", K::BalanceTest},
    };
    return launches;
}

EngineScreen::EngineScreen(ScreenHost& host, ModuleSession* session)
    : DataScreen(host, session, WindowKind::EngineData, QStringLiteral("ENGINE"), kFrameSize) {
    bindValues(state().Engine);
    buildLayout();
}

QPushButton* EngineScreen::launchButton(const QString& name) const {
    for (QPushButton* b : buttons_)
        if (b->objectName() == name) return b;
    return nullptr;
}

WindowKind EngineScreen::windowOf(int index) const {
    const Launch& l = Launches()[index];
    if (l.window == WindowKind::BarDisplay && state().Settings.BarCustomShow) return WindowKind::CustomBar;
    return l.window;
}

void EngineScreen::buildLayout() {
    QFrame* frame = contentFrame();
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    auto* picture1 = new QWidget(frame);
    picture1->setObjectName(QStringLiteral("Picture1"));
    frameLayout->addWidget(picture1);

    auto* main = new QVBoxLayout(picture1);
    main->setContentsMargins(8, 6, 8, 4);
    main->setSpacing(4);
    auto* columns = new QHBoxLayout;
    columns->setSpacing(8);
    main->addLayout(columns, 1);

    // Launch buttons.
    auto* buttonColumn = new QVBoxLayout;
    buttonColumn->setSpacing(4);
    const auto& launches = Launches();
    for (int i = 0; i < launches.size(); ++i) {
        auto* b = new QPushButton(QString::fromLatin1(launches[i].caption), picture1);
        b->setObjectName(QString::fromLatin1(launches[i].button));
        b->setFont(PointFont(FontRole::Sans, 8.0, true));
        b->setFixedSize(140, 34);
        b->setEnabled(host().windows().has(windowOf(i)));
        connect(b, &QPushButton::clicked, this, [this, i] { launch(i); });
        buttons_.append(b);
        buttonColumn->addWidget(b);
    }
    buttonColumn->addStretch(1);
    columns->addLayout(buttonColumn);

    // DATA PARAMETER.
    const Group data =
        makeGroup(QStringLiteral("DATA PARAMETER"), QStringLiteral("Picture2"), picture1, QMargins(0, 0, 0, 0), 6, 2);
    QWidget* picture2 = data.picture;
    QGridLayout* grid = data.grid;
    int r = 0;
    for (const Row& row : kRows) {
        const ParamInfo& param = *ParamByRegister(EcuKind::Engine, row.reg);
        QLabel* caption = addCaption(EngineValues::CaptionOf(param.field), QString::fromLatin1(param.caption),
                                     picture2, Qt::AlignRight | Qt::AlignVCenter, 10.5);
        LampLabel* lamp = addPicture(row.reg, picture2);
        ValueField* field = addValueField(param.field, picture2, PointFont(FontRole::Serif, 13.0, true), QSize(112, 24));
        auto* unit = new QLabel(QString::fromLatin1(row.unit), picture2);
        unit->setObjectName(row.unitName ? QString::fromLatin1(row.unitName)
                                         : ControlArrayName(QStringLiteral("lblUnit"), r));
        unit->setFont(PointFont(FontRole::SmallSans, 6.5, true));
        unit->setMinimumWidth(48);
        grid->addWidget(caption, r, 0);
        grid->addWidget(lamp, r, 1, Qt::AlignCenter);
        grid->addWidget(field, r, 2);
        grid->addWidget(unit, r, 3);
        ++r;
    }
    grid->setRowStretch(r, 1);
    grid->setColumnStretch(0, 1);
    columns->addWidget(data.box, 1);

    // INPUT / OUTPUT and M/R F/C MNT.
    auto* right = new QVBoxLayout;
    right->setSpacing(6);
    const Group io = makeGroup(QStringLiteral("INPUT / OUTPUT (REGISTER 13, 1E, 1F)"), QStringLiteral("Picture3"),
                               picture1, QMargins(4, 2, 4, 2), 10, 3);
    QWidget* picture3 = io.picture;
    QGridLayout* ioGrid = io.grid;
    int gridRow = 0;
    for (int i = 0; i < Eng::SwitchCount; ++i) {
        if (i == 5 || i == 10) ioGrid->setRowMinimumHeight(gridRow++, 10);  // gap between the groups
        auto* caption = new QLabel(QString::fromLatin1(kSwitchCaptions[i]), picture3);
        caption->setFont(PointFont(FontRole::Sans, 8.0, true));
        LampLabel* lamp = addSwitch(i, picture3);
        lamp->setPicture(PicOff);
        ioGrid->addWidget(caption, gridRow, 0);
        ioGrid->addWidget(lamp, gridRow, 1, Qt::AlignRight | Qt::AlignVCenter);
        ++gridRow;
    }
    right->addWidget(io.box);

    const Group mr = makeGroup(QStringLiteral("M/R F/C MNT (LEAN / RICH)"), QStringLiteral("Picture4"), picture1,
                               QMargins(4, 2, 4, 2), 8, 4);
    QWidget* picture4 = mr.picture;
    QGridLayout* mrGrid = mr.grid;
    mrGrid->addWidget(addPicture(0x21, picture4), 0, 0, 2, 1, Qt::AlignCenter);
    const struct { const char* caption; int field; } banks[] = {{"BANK 1 - LH", Eng::Bank1LH},
                                                              {"BANK 1 - RH", Eng::Bank1RH}};
    int br = 0;
    for (const auto& bank : banks) {
        QLabel* caption = addCaption(EngineValues::CaptionOf(bank.field), QString::fromLatin1(bank.caption), picture4,
                                     Qt::AlignLeft | Qt::AlignVCenter, 10.5);
        ValueField* field = addValueField(bank.field, picture4, PointFont(FontRole::Serif, 13.0, true), QSize(90, 24));
        mrGrid->addWidget(caption, br, 1);
        mrGrid->addWidget(field, br, 2);
        ++br;
    }
    mrGrid->setColumnStretch(3, 1);
    right->addWidget(mr.box);
    right->addStretch(1);
    columns->addLayout(right);

    main->addWidget(MakeLegend(picture1));
}

void EngineScreen::resetScreen() {
    EngineValues& e = state().Engine;
    ValueSet::Batch batch(e);
    // Every register status picture starts as "not used", whatever the
    // previous loading (another scan, another stream) left in the value set.
    for (int i = 0; i < e.pictureCount(); ++i) e.setPicture(i, PicNotUsed);
    e.ResetEngineScreen();
    // A screen that loads starts with white fields; the monitor check paints
    // them from its next tick on.
    for (int f = 0; f < Eng::FieldCount; ++f) e.setColour(f, kColourWhite);
}

void EngineScreen::applyPlaybackMode() {
    for (QPushButton* b : buttons_) b->hide();
}

void EngineScreen::closeRequested() {
    // Its custom data list goes first, as CANCEL: the stream is stopping
    // and the list's OK would start it again.
    CloseCustomDataList(host(), this);
    // Monitoring ends with the screen.
    host().stopMonitoring();
    if (ModuleSession* s = session()) {
        s->StopMonitorTimers();
    }
    for (QPushButton* b : buttons_) b->setEnabled(false);
    state().Log.LogPlaybackMode = false;
}

void EngineScreen::finalClose() {
    // The recorder's sequence log and a log being played back are closed by
    // the hooks their subsystem registers for this screen.
}

void EngineScreen::launch(int index) {
    // The registry applies the window's traits: the watchdog stopped, this
    // screen or the main window hidden.
    openWindow(windowOf(index));
}

}  // namespace tw
