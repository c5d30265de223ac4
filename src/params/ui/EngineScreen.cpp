#include "params/ui/EngineScreen.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "link/ModuleSession.h"
#include "params/EngineValues.h"
#include "params/ParamCatalogue.h"
#include "params/UnitCaptions.h"
#include "params/ui/ScreenParts.h"
#include "shell/ui/ConnectionStates.h"
#include "shell/ui/MainWindow.h"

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

QFont sans(double points, bool bold) {
    QFont f(QStringLiteral("Liberation Sans"));
    f.setStyleHint(QFont::SansSerif);
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

QGroupBox* makeGroup(const QString& title, QWidget* parent) {
    auto* g = new QGroupBox(title, parent);
    g->setFont(sans(8.5, true));
    return g;
}

// The picture box `objectName` that fills `group` (6 px margins at the sides,
// 4 px above and below).
QWidget* groupPicture(QGroupBox* group, const QString& objectName) {
    QWidget* picture = MakeFramePicture(group, objectName);
    group->layout()->setContentsMargins(6, 4, 6, 4);
    return picture;
}

}  // namespace

const QVector<EngineScreen::Launch>& EngineScreen::Launches() {
    static const QVector<Launch> launches = {
        {"cmdActive", "&ACTIVE TEST", "frmActive", false, false},
        {"cmdCustomData", "CU&STOM DATA", "frmCustomData", false, false},
        {"cmdRecorder", "&RECORDER", "frmRecorder", false, false},
        {"cmdMinMax", "&MIN/MAX", "frmMinMax", false, true},
        {"cmdMultGuage", "&GAUGES 1", "frmMultGuage", true, false},
        {"cmdMultGuage2", "GAUGES &2", "frmMultGuage2", true, false},
        {"cmdLargeDisplay", "LARGE &DISPLAY", "frmLargeDisplay1", false, false},
        {"cmdBarDisplay", "&BAR DISPLAY", "frmBarDisplay", true, false},  // or frmCustomBar
        {"cmdDigitalGauge", "DIGI&TAL DISPLAY", "frmDigitalGauge", true, false},
        {"cmdSpeedTrial", "S&PEED TRIAL", "frmSpeedTrial", false, true},
        {"cmdMonitor", "MONITOR &CENTER", "frmMonitorCenter", false, false},
        {"cmdSkins", "S&KIN MODE", "FrmFrxGen", true, false},
        {"cmdScope", "SCO&PE", "frmScope", true, false},
        {"cmdBalanceTest", "BALANCE TEST", "frmBalanceTest", false, true},
    };
    return launches;
}

EngineScreen::EngineScreen(MainWindow& main, ModuleMenu* menu)
    : DataScreen(main, menu, QStringLiteral("frmEngine"), QStringLiteral("ENGINE"), kFrameSize) {
    bindValues(state().Engine);
    buildLayout();
}

QPushButton* EngineScreen::launchButton(const QString& name) const {
    for (QPushButton* b : buttons_)
        if (b->objectName() == name) return b;
    return nullptr;
}

QString EngineScreen::windowOf(int index) const {
    const Launch& l = Launches()[index];
    if (QLatin1String(l.button) == QLatin1String("cmdBarDisplay"))
        return state().Settings.BarCustomShow ? QStringLiteral("frmCustomBar") : QStringLiteral("frmBarDisplay");
    return QString::fromLatin1(l.window);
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
        b->setFont(sans(8.0, true));
        b->setFixedSize(140, 34);
        b->setEnabled(bool(WindowOpenerFor(windowOf(i))));
        connect(b, &QPushButton::clicked, this, [this, i] { launch(i); });
        buttons_.append(b);
        buttonColumn->addWidget(b);
    }
    buttonColumn->addStretch(1);
    columns->addLayout(buttonColumn);

    // DATA PARAMETER.
    auto* dataGroup = makeGroup(QStringLiteral("DATA PARAMETER"), picture1);
    QWidget* picture2 = groupPicture(dataGroup, QStringLiteral("Picture2"));
    auto* grid = new QGridLayout(picture2);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(2);
    int r = 0;
    for (const Row& row : kRows) {
        const ParamInfo& param = *ParamByRegister(EcuKind::Engine, row.reg);
        QLabel* caption = addCaption(EngineValues::CaptionOf(param.field), QString::fromLatin1(param.caption),
                                     picture2, Qt::AlignRight | Qt::AlignVCenter, 10.5);
        LampLabel* lamp = addPicture(row.reg, picture2);
        ValueField* field = addValueField(param.field, picture2, SerifFont(13.0, true), QSize(112, 24));
        auto* unit = new QLabel(QString::fromLatin1(row.unit), picture2);
        unit->setObjectName(row.unitName ? QString::fromLatin1(row.unitName)
                                         : ControlArrayName(QStringLiteral("lblUnit"), r));
        unit->setFont(SmallBoldFont(6.5));
        unit->setMinimumWidth(48);
        grid->addWidget(caption, r, 0);
        grid->addWidget(lamp, r, 1, Qt::AlignCenter);
        grid->addWidget(field, r, 2);
        grid->addWidget(unit, r, 3);
        ++r;
    }
    grid->setRowStretch(r, 1);
    grid->setColumnStretch(0, 1);
    columns->addWidget(dataGroup, 1);

    // INPUT / OUTPUT and M/R F/C MNT.
    auto* right = new QVBoxLayout;
    right->setSpacing(6);
    auto* ioGroup = makeGroup(QStringLiteral("INPUT / OUTPUT (REGISTER 13, 1E, 1F)"), picture1);
    QWidget* picture3 = groupPicture(ioGroup, QStringLiteral("Picture3"));
    auto* ioGrid = new QGridLayout(picture3);
    ioGrid->setContentsMargins(4, 2, 4, 2);
    ioGrid->setHorizontalSpacing(10);
    ioGrid->setVerticalSpacing(3);
    int gridRow = 0;
    for (int i = 0; i < Eng::SwitchCount; ++i) {
        if (i == 5 || i == 10) ioGrid->setRowMinimumHeight(gridRow++, 10);  // gap between the groups
        auto* caption = new QLabel(QString::fromLatin1(kSwitchCaptions[i]), picture3);
        caption->setFont(sans(8.0, true));
        LampLabel* lamp = addSwitch(i, picture3);
        lamp->setPicture(PicOff);
        ioGrid->addWidget(caption, gridRow, 0);
        ioGrid->addWidget(lamp, gridRow, 1, Qt::AlignRight | Qt::AlignVCenter);
        ++gridRow;
    }
    right->addWidget(ioGroup);

    auto* mrGroup = makeGroup(QStringLiteral("M/R F/C MNT (LEAN / RICH)"), picture1);
    QWidget* picture4 = groupPicture(mrGroup, QStringLiteral("Picture4"));
    auto* mrGrid = new QGridLayout(picture4);
    mrGrid->setContentsMargins(4, 2, 4, 2);
    mrGrid->setHorizontalSpacing(8);
    mrGrid->setVerticalSpacing(4);
    mrGrid->addWidget(addPicture(0x21, picture4), 0, 0, 2, 1, Qt::AlignCenter);
    const struct { const char* caption; int field; } banks[] = {{"BANK 1 - LH", Eng::Bank1LH},
                                                              {"BANK 1 - RH", Eng::Bank1RH}};
    int br = 0;
    for (const auto& bank : banks) {
        QLabel* caption = addCaption(EngineValues::CaptionOf(bank.field), QString::fromLatin1(bank.caption), picture4,
                                     Qt::AlignLeft | Qt::AlignVCenter, 10.5);
        ValueField* field = addValueField(bank.field, picture4, SerifFont(13.0, true), QSize(90, 24));
        mrGrid->addWidget(caption, br, 1);
        mrGrid->addWidget(field, br, 2);
        ++br;
    }
    mrGrid->setColumnStretch(3, 1);
    right->addWidget(mrGroup);
    right->addStretch(1);
    columns->addLayout(right);

    main->addWidget(MakeLegend(picture1));
}

void EngineScreen::resetScreen() {
    EngineValues& e = state().Engine;
    ValueSet::Batch batch(e);
    e.ResetEngineScreen();
    // A screen that loads starts with white fields; the monitor check paints
    // them from its next tick on.
    for (int f = 0; f < Eng::FieldCount; ++f) e.setColour(f, kColourWhite);
}

void EngineScreen::applyPlaybackMode() {
    for (QPushButton* b : buttons_) b->hide();
}

void EngineScreen::closeRequested() {
    // Monitoring ends with the screen.
    StopMonitoring(state(), mainWindow());
    if (ModuleSession* s = session()) {
        s->TimeMonitorMessage.stop();
        s->TimerMonitor.stop();
    }
    for (QPushButton* b : buttons_) b->setEnabled(false);
    state().Log.LogPlaybackMode = false;
}

void EngineScreen::finalClose() {
    // The recorder's sequence log and a log being played back are closed by
    // the hooks their subsystem registers for this screen.
}

void EngineScreen::afterUnload() {
    // The engine active-test window goes with the screen.
    const auto windows = QApplication::allWidgets();
    for (QWidget* w : windows)
        if (w->objectName() == QLatin1String("frmActive")) w->close();
}

void EngineScreen::launch(int index) {
    const Launch& l = Launches()[index];
    const QString window = windowOf(index);
    WindowOpener opener = WindowOpenerFor(window);
    if (!opener) return;
    if (l.stopsWatchdog) {
        if (ModuleSession* s = session()) s->SuspendWatchdog();
    }
    if (QLatin1String(l.button) == QLatin1String("cmdSkins")) mainWindow().hide();
    openWindow(opener, l.hidesScreen);
}

}  // namespace tw
