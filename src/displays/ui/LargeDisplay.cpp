/*
 * Builds the four-quadrant large display and keeps it in step with the engine value model. A fixed
 * table maps each list entry to an engine field and a unit kind. Entries, EntryField and EntryUnit
 * all read that table, so the combo boxes and refresh agree on indices. Each quadrant is a picture
 * area with four black bars around a large value label, plus a unit label and a selection list.
 * Changes to the model or to any list lead to refresh, which copies the chosen field's text and
 * unit into each quadrant or resets it to N/A.
 */
#include "displays/ui/LargeDisplay.h"

#include <QComboBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>

#include "common/ui/Fonts.h"
#include "common/AppState.h"
#include "params/EngineValues.h"

namespace tw {

namespace {

// Converts twips to pixels at 15 twips per pixel, rounded to nearest: 8 twips gives 1 pixel, 7
// gives 0, and 14670 gives 978.
int Px(int twips) { return (twips + 7) / 15; }

// One list row: the shown name, the engine field it reads (-1 for none), how its unit is chosen,
// and the fixed unit caption used when that kind is 0.
struct Entry {
    const char* name;
    int field;
    int unit;  // 0 fixed, 1 temperature, 2 speed
    const char* caption;
};

// Row 0 is the placeholder with no name and no field. Combo indices, rows here and Entries()
// positions are the same numbers, so reordering this table changes what every list index means.
const Entry kEntries[22] = {
    {nullptr, -1, 0, "UNITS"},
    {"RPM POSITION", Eng::RPMpos, 0, "RPM"},
    {"RPM REFERENCE", Eng::RPMref, 0, "RPM"},
    {"MAF LH", Eng::MAF, 0, "VOLTS"},
    {"MAF RH", Eng::MAFRH, 0, "VOLTS"},
    {"TPS", Eng::TPS, 0, "VOLTS"},
    {"O2 SENSOR LH", Eng::O2LH, 0, "VOLTS"},
    {"O2 SENSOR RH", Eng::O2RH, 0, "VOLTS"},
    {"VEHICLE SPEED", Eng::Speed, 2, ""},
    {"BATTERY", Eng::VBatt, 0, "VOLTS"},
    {"COOLANT TEMPERATURE", Eng::Coolant, 1, ""},
    {"FUEL TEMPERATURE", Eng::Fuel, 1, ""},
    {"INTAKE AIR TEMPERATURE", Eng::Intake, 1, ""},
    {"EXHAUST GAS TEMPERATURE", Eng::Exhaust, 0, "VOLTS"},
    {"INJECTION TIME LH", Eng::InjectLH, 0, "mS"},
    {"INJECT TIME RH", Eng::InjectionRH, 0, "mS"},
    {"IGNITION TIMING", Eng::Timing, 0, "BTDC"},
    {"IDLE AIR VALVE", Eng::AirValve, 0, "%"},
    {"A/F ALPHA LH", Eng::AlphaLH, 0, "%"},
    {"A/F ALPHA RH", Eng::AlphaRH, 0, "%"},
    {"A/F SELF LEARN LH", Eng::LearnAlphaLH, 0, "%"},
    {"A/F SELF LEARN RH", Eng::LearnAlphaRH, 0, "%"},
};

// A rectangle filled solid black with a white border of width 2.
QFrame* MakeBar(QWidget* parent, int x, int y, int w, int h) {
    auto* bar = new QFrame(parent);
    // Geometry is given in twips and converted here, like every other position in this file.
    bar->setGeometry(Px(x), Px(y), Px(w), Px(h));
    bar->setFrameStyle(QFrame::Box | QFrame::Plain);
    bar->setLineWidth(2);
    bar->setAutoFillBackground(true);
    QPalette pal = bar->palette();
    pal.setColor(QPalette::Window, Qt::black);
    pal.setColor(QPalette::WindowText, Qt::white);
    bar->setPalette(pal);
    return bar;
}

}  // namespace

const QStringList& LargeDisplay::Entries() {
    static const QStringList list = [] {
        QStringList l;
        // Row 0 gets its padded text here rather than from the table, where its name is null.
        l << QString(46, u' ') + QStringLiteral("-SELECT-") + QString(41, u' ');
        for (int i = 1; i < 22; ++i) l << QString::fromLatin1(kEntries[i].name);
        return l;
    }();
    return list;
}

// Indices outside 0..21 and the placeholder both give -1, which refresh treats as no value.
int LargeDisplay::EntryField(int entry) { return entry >= 0 && entry < 22 ? kEntries[entry].field : -1; }

QString LargeDisplay::EntryUnit(int entry, const QString& tempUnit, const QString& speedUnit) {
    // Example: a temperature row with setting "C" gives "DEG C", and one with any text other than
    // "C" or "F" gives an empty string. Speed rows pass "KPH" or "MPH" through unchanged.
    if (entry < 0 || entry >= 22) return QStringLiteral("UNITS");
    const Entry& e = kEntries[entry];
    if (e.unit == 1) {
        if (tempUnit == QLatin1String("C")) return QStringLiteral("DEG C");
        if (tempUnit == QLatin1String("F")) return QStringLiteral("DEG F");
        return {};
    }
    if (e.unit == 2) {
        if (speedUnit == QLatin1String("KPH") || speedUnit == QLatin1String("MPH")) return speedUnit;
        return {};
    }
    return QString::fromLatin1(e.caption);
}

LargeDisplay::LargeDisplay(AppState& state, ValueSet& engine, QWidget* engineScreen, QWidget* parent)
    : DisplayBase(state, parent), engine_(engine) {
    setObjectName(QStringLiteral("frmLargeDisplay1"));
    setWindowTitle(QStringLiteral("LARGE DISPLAY"));
    cover(engineScreen);
    // On a face of its own over the screen it covers.
    setAutoFillBackground(true);

    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("Frame1"));
    // 978 x 653 pixels, from 14670 x 9795 twips; the four quadrants are laid out inside it.
    frame->setFixedSize(Px(14670), Px(9795));

    struct Place {
        const char* frame;
        int x, y;
        int bars;
    };
    // Quadrant order is top-left, top-right, bottom-left, bottom-right, and q + 1 also numbers the
    // lblDisplay, lblUnit and cmbSelect names 1 to 4.
    const Place places[4] = {{"Frame2", 405, 315, 0}, {"Frame4", 7560, 315, 12}, {"Frame3", 420, 5235, 4},
                             {"Frame5", 7590, 5235, 8}};
    // Picture names follow their own order: the bottom-left quadrant holds Picture4 and the
    // bottom-right holds Picture3.
    const char* pictures[4] = {"Picture1", "Picture2", "Picture4", "Picture3"};
    for (int q = 0; q < 4; ++q) {
        auto* quad = new QFrame(frame);
        quad->setObjectName(QString::fromLatin1(places[q].frame));
        quad->setFrameStyle(QFrame::Box | QFrame::Sunken);
        quad->setGeometry(Px(places[q].x), Px(places[q].y), Px(6705), Px(4215));
        auto* pic = new QWidget(quad);
        pic->setObjectName(QString::fromLatin1(pictures[q]));
        pic->setGeometry(Px(105), Px(210), Px(6480), Px(2415));
        // Bars in the order top, bottom, left, right; the value label over them.
        MakeBar(pic, 795, 150, 4725, 180);
        MakeBar(pic, 795, 2100, 4725, 180);
        MakeBar(pic, 630, 150, 180, 2130);
        MakeBar(pic, 5505, 150, 180, 2130);
        Quadrant& qd = quads_[q];
        // The value label runs from 840 to 5430 twips across and from 375 to 2010 down, just
        // inside the left bar (ending at 810), the right bar (starting at 5505), the top bar and
        // the bottom bar.
        qd.value = new QLabel(QStringLiteral("N/A"), pic);
        qd.value->setObjectName(QStringLiteral("lblDisplay%1").arg(q + 1));
        qd.value->setGeometry(Px(840), Px(375), Px(4590), Px(1635));
        qd.value->setAlignment(Qt::AlignCenter);
        qd.value->setFrameStyle(QFrame::Box | QFrame::Plain);
        qd.value->setAutoFillBackground(true);
        QPalette white = qd.value->palette();
        white.setColor(QPalette::Window, Qt::white);
        white.setColor(QPalette::WindowText, Qt::black);
        qd.value->setPalette(white);
        qd.value->setFont(PixelFont(FontRole::Serif, 96));
        qd.unit = new QLabel(QStringLiteral("UNITS"), quad);
        qd.unit->setObjectName(QStringLiteral("lblUnit%1").arg(q + 1));
        qd.unit->setGeometry(Px(700), Px(2895), Px(5190), Px(345));
        qd.unit->setAlignment(Qt::AlignCenter);
        qd.unit->setFont(PixelFont(FontRole::Serif, 16));
        qd.list = new QComboBox(quad);
        qd.list->setObjectName(QStringLiteral("cmbSelect%1").arg(q + 1));
        qd.list->setGeometry(Px(700), Px(3548), Px(5190), Px(345));
        qd.list->setFont(PixelFont(FontRole::Serif, 13));
        qd.list->addItems(Entries());
        qd.list->setCurrentIndex(0);
        // The filter lets eventFilter close the window on Esc and drop typed characters for all
        // four lists.
        qd.list->installEventFilter(this);
        // A new choice is shown through the same scheduled refresh as a model change, not at once.
        connect(qd.list, &QComboBox::currentIndexChanged, this, [this] { scheduleRefresh(); });
    }

    // Takes the whole client area of the window it is shown in.
    coverParent(QSize(Px(15270), Px(10320)));
    centre(frame);
    showCaption();
    // refresh runs on each model change notification; the scheduled call below fills the quadrants
    // once before any notification arrives.
    follow(engine_, [this] { refresh(); });
    scheduleRefresh();
}

void LargeDisplay::refresh() {
    // With the link down nothing is updated.
    if (!linkStillUp()) return;
    for (Quadrant& q : quads_) {
        const int entry = q.list->currentIndex();
        const int field = EntryField(entry);
        // A row without a field, a list with no current item (index -1), or a field past the
        // model's count all fall back to N/A.
        if (entry >= 1 && entry <= 21 && field >= 0 && field < engine_.fieldCount()) {
            // Texts are set only when they differ, so unchanged labels are not touched on every
            // notification.
            if (q.value->text() != engine_.text(field)) q.value->setText(engine_.text(field));
            const QString unit = EntryUnit(entry, state_.Settings.TempUnit, state_.Settings.SpeedUnit);
            if (!unit.isEmpty() && q.unit->text() != unit) q.unit->setText(unit);
        } else {
            if (q.value->text() != QLatin1String("N/A")) q.value->setText(QStringLiteral("N/A"));
            if (q.unit->text() != QLatin1String("UNITS")) q.unit->setText(QStringLiteral("UNITS"));
        }
    }
}

bool LargeDisplay::eventFilter(QObject* o, QEvent* e) {
    if (e->type() == QEvent::KeyPress) {
        for (const Quadrant& q : quads_) {
            if (o != q.list) continue;
            auto* k = static_cast<QKeyEvent*>(e);
            // Only key presses on the four lists are handled here; Esc closes the display and is
            // consumed.
            if (k->key() == Qt::Key_Escape) {
                close();
                return true;
            }
            // Typed characters are discarded: the list cannot be typed into.
            if (!k->text().isEmpty() && k->text().at(0).isPrint()) return true;
        }
    }
    // Everything else, including events for other objects, goes to DisplayBase.
    return DisplayBase::eventFilter(o, e);
}

}  // namespace tw
