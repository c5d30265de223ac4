/*
 * Builds a full-screen readout of fifteen engine values, three columns by five rows, from the
 * table kTileInfos. Each tile gets a painted outline, a value label, a title label and, for all
 * but RPM, a unit label. A change in the engine model schedules refresh(). refresh() walks the
 * tiles in kOrder, formats each field's text with DigitalTileText, and writes a label only when
 * its text changes. A switchable tile's title text decides which side it shows. A click on that
 * title reaches switchSide through eventFilter, which swaps the title, blanks the value and asks
 * for a refresh.
 */
#include "displays/ui/DigitalDisplay.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include "common/AppState.h"
#include "common/ui/Fonts.h"
#include "common/ui/ScreenPlacement.h"
#include "displays/GaugeScale.h"
#include "params/EngineValues.h"

namespace tw {

namespace {

// This is 15 twips to a pixel, rounded to the nearest pixel: 4815 twips give (4815 + 7) / 15 =
// 321.
int Px(int twips) { return (twips + 7) / 15; }

// row and col start at 1. fieldRH is -1 when rh is null. unitText is used only when unit is 0.
struct TileInfo {
    int row, col;
    const char* titleName;
    const char* valueName;
    const char* unitName;  // nullptr: no unit label
    const char* lh;
    const char* rh;        // nullptr: not switchable
    int fieldLH, fieldRH;
    ReadoutPattern pattern;
    int unit;              // 0 fixed, 1 temperature, 2 speed
    const char* unitText;
};

using P = ReadoutPattern;
// Each entry's position in this table is its tile number, used by tiles_, kOrder and the
// accessors.
const TileInfo kTileInfos[DigitalDisplay::kTiles] = {
    {1, 1, "lblCoolant", "lblCoolantV", "lblTemp1", "COOLANT TEMP", nullptr, Eng::Coolant, -1, P::Whole, 1, ""},
    {1, 2, "lblFuel", "lblFuelV", "lblTemp3", "FUEL TEMP", nullptr, Eng::Fuel, -1, P::Whole, 1, ""},
    {1, 3, "lblIntake", "lblIntakeV", "lblTemp2", "INTAKE AIR TEMP", nullptr, Eng::Intake, -1, P::Whole, 1, ""},
    {2, 1, "lblBattery", "lblBatteryV", "Label6", "BATTERY", nullptr, Eng::VBatt, -1, P::TwoDecimals, 0, "V"},
    {2, 2, "lblMaf", "lblMafV", "Label17", "MAF LH", "MAF RH", Eng::MAF, Eng::MAFRH, P::TwoDecimals, 0, "V"},
    {2, 3, "lblTPS", "lblTpsV", "Label22", "TPS", nullptr, Eng::TPS, -1, P::TwoDecimals, 0, "V"},
    {3, 1, "lblO2", "lblO2V", "Label10", "O2 SENSOR LH", "O2 SENSOR RH", Eng::O2LH, Eng::O2RH,
     P::ThreeNoLeadingZero, 0, "V"},
    {3, 2, "lblAF", "lblAFV", "Label18", "A/F ALPHA LH", "A/F ALPHA RH", Eng::AlphaLH, Eng::AlphaRH, P::Whole, 0,
     "%"},
    {3, 3, "lblAFSelf", "lblAFSelfV", "Label23", "A/F SELF LEARN LH", "A/F SELF LEARN RH", Eng::LearnAlphaLH,
     Eng::LearnAlphaRH, P::Whole, 0, "%"},
    {4, 1, "lblAirValve", "lblAirValveV", "Label14", "IDLE AIR VALVE", nullptr, Eng::AirValve, -1, P::Whole, 0,
     "%"},
    {4, 2, "lblInjection", "lblInjectionV", "Label19", "INJECTION LH", "INJECTION RH", Eng::InjectLH,
     Eng::InjectionRH, P::TwoDecimals, 0, "mS"},
    {4, 3, "lblTiming", "lblTimingV", "Label25", "IGNITION TIMING", nullptr, Eng::Timing, -1, P::Whole, 0, "BTDC"},
    {5, 1, "Label24", "lblExhaustV", "Label15", "EXHAUST GAS", nullptr, Eng::Exhaust, -1, P::TwoDecimals, 0, "V"},
    {5, 2, "Label26", "lblSpeedV", "lblSpeed1", "VEHICLE SPEED", nullptr, Eng::Speed, -1, P::Whole, 2, ""},
    {5, 3, "Label28", "lblRpmV", nullptr, "RPM", nullptr, Eng::RPMpos, -1, P::Whole, 0, ""},
};

// Update order: MAF, O2, A/F, A/F self-learn, injection, TPS, RPM, timing,
// speed, intake, IACV, coolant, battery, fuel, exhaust.
const int kOrder[DigitalDisplay::kTiles] = {4, 6, 7, 8, 10, 5, 14, 11, 13, 2, 9, 0, 3, 1, 12};

// Positions in twips, indexed by row - 1 and col - 1. For the TPS tile (row 2, column 3), the
// outline's top-left is 2340 and 10035 twips, which is pixel (669, 156).
const int kOutlineTop[5] = {120, 2340, 4560, 6795, 9030};
const int kValueTop[5] = {240, 2445, 4680, 6900, 9150};
const int kUnitTop[5] = {300, 2535, 4755, 7005, 9240};
const int kTitleTop[5] = {1530, 3750, 5970, 8190, 10425};
const int kOutlineLeft[3] = {165, 5100, 10035};
const int kValueLeft[3] = {285, 5220, 10155};
const int kUnitLeft[3] = {4275, 9225, 14130};

// The same pale green is used for the outlines, the value digits and the unit texts.
const QColor kPaleGreen(192, 255, 192);

// The outline of a tile: a rectangle border of width 5, no fill.
class TileOutline : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // A 5-pixel pen is centred on its path. Insetting the rectangle by 2.5 keeps the whole
        // stroke inside the widget.
        p.setPen(QPen(kPaleGreen, 5, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        p.drawRect(QRectF(rect()).adjusted(2.5, 2.5, -2.5, -2.5));
    }
};

// Every label is centred text on an opaque background; `border` adds a plain box frame.
QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, QColor bg, QColor fg, const QFont& font,
                  bool border) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setAlignment(Qt::AlignCenter);
    l->setAutoFillBackground(true);
    QPalette pal = l->palette();
    pal.setColor(QPalette::Window, bg);
    pal.setColor(QPalette::WindowText, fg);
    l->setPalette(pal);
    l->setFont(font);
    if (border) l->setFrameStyle(QFrame::Box | QFrame::Plain);
    return l;
}

}  // namespace

DigitalDisplay::DigitalDisplay(AppState& state, ValueSet& engine, QWidget* mainWindow, QWidget* parent)
    : DisplayBase(state, parent, Qt::Window | Qt::FramelessWindowHint), engine_(engine) {
    setObjectName(QStringLiteral("frmDigitalGauge"));
    setWindowTitle(QStringLiteral("DIGITAL DISPLAY"));
    // The main window's input is held until this window closes.
    cover(mainWindow);

    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    setAutoFillBackground(true);

    auto* frame = new QWidget(this);
    frame->setObjectName(QStringLiteral("Frame1"));
    frame->setFixedSize(Px(15120), Px(11475));
    auto* pic = new QWidget(frame);
    pic->setObjectName(QStringLiteral("Picture1"));
    pic->setGeometry(Px(45), Px(150), Px(15015), Px(11265));

    // Any TempUnit other than "C" shows Deg F, and any SpeedUnit other than "KPH" shows MPH.
    const QString temp = state_.Settings.TempUnit == QLatin1String("C") ? QStringLiteral("Deg C")
                                                                         : QStringLiteral("Deg F");
    const QString speed = state_.Settings.SpeedUnit == QLatin1String("KPH") ? QStringLiteral("KPH")
                                                                             : QStringLiteral("MPH");
    const QFont valueFont = PixelFont(FontRole::Serif, 75, false);
    const QFont titleFont = PixelFont(FontRole::Serif, 32, false);
    const QFont unitFont = PixelFont(FontRole::SmallSans, 8, true);
    const QColor grey64(64, 64, 64), grey192(192, 192, 192);

    for (int t = 0; t < kTiles; ++t) {
        const TileInfo& s = kTileInfos[t];
        const int r = s.row - 1, c = s.col - 1;
        auto* outline = new TileOutline(pic);
        // Clicks on the outline pass through it to the widgets below.
        outline->setAttribute(Qt::WA_TransparentForMouseEvents);
        outline->setGeometry(Px(kOutlineLeft[c]), Px(kOutlineTop[r]), Px(4815), Px(2115));
        Tile& tile = tiles_[t];
        tile.value = MakeLabel(pic, s.valueName, QStringLiteral("-"), grey64, kPaleGreen, valueFont, true);
        tile.value->setGeometry(Px(kValueLeft[c]), Px(kValueTop[r]), Px(4590), Px(1275));
        tile.title = MakeLabel(pic, s.titleName, QString::fromLatin1(s.lh), grey192, Qt::black, titleFont, true);
        tile.title->setGeometry(Px(kValueLeft[c]), Px(kTitleTop[r]), Px(4590), Px(600));
        // Only switchable titles get the hand cursor and the event filter, so only their clicks
        // reach eventFilter.
        if (s.rh) {
            tile.title->setCursor(Qt::PointingHandCursor);
            tile.title->installEventFilter(this);
        }
        if (s.unitName) {
            // The unit code picks the label text: 1 is temperature, 2 is speed, and 0 is the
            // table's fixed text.
            const QString unit = s.unit == 1 ? temp : s.unit == 2 ? speed : QString::fromLatin1(s.unitText);
            tile.unit = MakeLabel(pic, s.unitName, unit, grey64, kPaleGreen, unitFont, false);
            tile.unit->setGeometry(Px(kUnitLeft[c]), Px(kUnitTop[r]), Px(525), Px(210));
        }
    }

    // 15360 x 11520 twips is 1024 x 768 pixels.
    resize(Px(15360), Px(11520));
    centre(frame);
    CoverScreen(this);
    // refresh runs at most once per event-loop turn in which the engine values changed.
    follow(engine_, [this] { refresh(); });
    // One first refresh replaces the "-" placeholders without waiting for a change.
    scheduleRefresh();
}

void DigitalDisplay::switchSide(int t) {
    // An out-of-range tile, or one with no RH title, is ignored.
    if (t < 0 || t >= kTiles || !kTileInfos[t].rh) return;
    const TileInfo& s = kTileInfos[t];
    QLabel* title = tiles_[t].title;
    // Any title other than the LH text switches to LH, so a title that has somehow gone astray
    // recovers on the next click.
    title->setText(title->text() == QLatin1String(s.lh) ? QString::fromLatin1(s.rh) : QString::fromLatin1(s.lh));
    // The value is blanked so the old side's number does not stand under the new title until the
    // refresh.
    tiles_[t].value->setText(QStringLiteral("-"));
    scheduleRefresh();
}

void DigitalDisplay::refresh() {
    // A link found down closes the window here, and nothing is written.
    if (!linkStillUp()) return;
    for (int t : kOrder) {
        const TileInfo& s = kTileInfos[t];
        int field = s.fieldLH;
        if (s.rh) {
            const QString title = tiles_[t].title->text();
            // A title that matches neither side is skipped.
            if (title == QLatin1String(s.lh)) field = s.fieldLH;
            else if (title == QLatin1String(s.rh)) field = s.fieldRH;
            else continue;
        }
        // Guards against fields the engine model does not have.
        if (field < 0 || field >= engine_.fieldCount()) continue;
        // An empty result leaves the label showing its previous text.
        const auto text = DigitalTileText(s.pattern, engine_.text(field));
        if (text && tiles_[t].value->text() != *text) tiles_[t].value->setText(*text);
    }
}

bool DigitalDisplay::eventFilter(QObject* o, QEvent* e) {
    // A release on a title maps back to its tile by pointer. The event is not consumed, so the
    // label still receives it.
    if (e->type() == QEvent::MouseButtonRelease) {
        for (int t = 0; t < kTiles; ++t)
            if (o == tiles_[t].title) {
                switchSide(t);
                break;
            }
    }
    // The base filter still runs for every event, including the parent-resize handling set up by
    // coverParent.
    return DisplayBase::eventFilter(o, e);
}

}  // namespace tw
