/*
 * Tracks the current, lowest and highest reading of one chosen engine or transmission value, kept
 * as display texts. The static helpers share the kEngine and kTrans tables. Entries lists their
 * names, EntryField and EntryUnits look up the entry at the same index, and an index outside the
 * table gives -1 or "UNITS". A tracker is reset by choose and then fed each new field text through
 * observe, which reports whether the text changed.
 */
#include "displays/MinMaxTracker.h"

#include "common/NumberFormat.h"
#include "displays/GaugeScale.h"
#include "params/EngineValues.h"
#include "params/OtherValues.h"

namespace tw {

namespace {

enum Units { Fixed, SpeedU, TempU };

struct Entry {
    const char* name;
    int field;
    Units units;
    const char* caption;
};

const Entry kEngine[21] = {
    {"CAS POSITION RPM", Eng::RPMpos, Fixed, "RPM"},
    {"CAS REFERENCE RPM", Eng::RPMref, Fixed, "RPM"},
    {"MAF (LH)", Eng::MAF, Fixed, "VOLTS"},
    {"MAF (RH)", Eng::MAFRH, Fixed, "VOLTS"},
    {"TPS", Eng::TPS, Fixed, "VOLTS"},
    {"O2 SENSOR (LH)", Eng::O2LH, Fixed, "VOLTS"},
    {"O2 SENSOR (RH)", Eng::O2RH, Fixed, "VOLTS"},
    {"VEHICLE SPEED", Eng::Speed, SpeedU, ""},
    {"BATTERY", Eng::VBatt, Fixed, "VOLTS"},
    {"COOLANT TEMPERATURE", Eng::Coolant, TempU, ""},
    {"FUEL TEMPERATURE", Eng::Fuel, TempU, ""},
    {"INTAKE AIR TEMPERATURE", Eng::Intake, TempU, ""},
    {"EXHAUST GAS TEMPERATURE", Eng::Exhaust, Fixed, "VOLTS"},
    {"INJECTION TIME (LH)", Eng::InjectLH, Fixed, "mS"},
    {"INJECTION TIME (RH)", Eng::InjectionRH, Fixed, "mS"},
    {"IGNITION TIMING", Eng::Timing, Fixed, "DEGREE"},
    {"IDLE AIR VALVE", Eng::AirValve, Fixed, "PERCENT"},
    {"A/F ALPHA (LH)", Eng::AlphaLH, Fixed, "PERCENT"},
    {"A/F ALPHA (RH)", Eng::AlphaRH, Fixed, "PERCENT"},
    {"A/F ALPHA (LH) SELF LEARN", Eng::LearnAlphaLH, Fixed, "PERCENT"},
    {"A/F ALPHA (RH) SELF LEARN", Eng::LearnAlphaRH, Fixed, "PERCENT"},
};

const Entry kTrans[10] = {
    {"VEHICLE/S SE-A/T", Trans::VehicleAT, SpeedU, ""},
    {"VEHICLE/S SE-MTR", Trans::VehicleMT, SpeedU, ""},
    {"TPS", Trans::TpsVolts, Fixed, "VOLTS"},
    {"FLUID TEMPERATURE", Trans::FluidTemp, Fixed, "VOLTS"},
    {"BATTERY VOLTAGE", Trans::Battery, Fixed, "VOLTS"},
    {"ENGINE SPEED", Trans::RPM, Fixed, "RPM"},
    {"VEHICLE SPEED", Trans::Speed, SpeedU, ""},
    {"TPS", Trans::Tps, Fixed, "%"},
    {"LINE PRESSURE DUTY", Trans::LinePress, Fixed, "%"},
    {"TCC S/V DUTY", Trans::Tcc, Fixed, "%"},
};

const Entry* Find(MinMaxKind kind, int entry) {
    if (kind == MinMaxKind::Engine) return entry >= 0 && entry < 21 ? &kEngine[entry] : nullptr;
    return entry >= 0 && entry < 10 ? &kTrans[entry] : nullptr;
}

}  // namespace

// Each list is built once, on the first call, in table order, so a list position is the entry
// index that the other helpers take.
const QStringList& MinMaxTracker::Entries(MinMaxKind kind) {
    static const QStringList engine = [] {
        QStringList l;
        for (const Entry& e : kEngine) l << QString::fromLatin1(e.name);
        return l;
    }();
    static const QStringList trans = [] {
        QStringList l;
        for (const Entry& e : kTrans) l << QString::fromLatin1(e.name);
        return l;
    }();
    return kind == MinMaxKind::Engine ? engine : trans;
}

int MinMaxTracker::EntryField(MinMaxKind kind, int entry) {
    const Entry* e = Find(kind, entry);
    return e ? e->field : -1;
}

QString MinMaxTracker::EntryUnits(MinMaxKind kind, int entry, const QString& tempUnit, const QString& speedUnit) {
    const Entry* e = Find(kind, entry);
    if (!e) return QStringLiteral("UNITS");
    switch (e->units) {
        // The speed unit text is returned exactly as given. Temperatures show DEG {F} only for
        // exactly "F"; every other text gives DEG {C}.
        case SpeedU: return speedUnit;
        case TempU: return tempUnit == QLatin1String("F") ? QStringLiteral("DEG {F}") : QStringLiteral("DEG {C}");
        case Fixed: break;
    }
    return QString::fromLatin1(e->caption);
}

void MinMaxTracker::choose(int entry) {
    // The sentinels make the first numeric reading both extremes if it lies above -1000 and below
    // 500000. A reading of -1000 or lower never becomes the maximum.
    nowLabel_ = minLabel_ = maxLabel_ = QStringLiteral("N/A");
    min_ = 500000;
    max_ = -1000;
    entry_ = entry;
}

bool MinMaxTracker::observe(const QString& fieldText) {
    // An unchanged text returns false at once, so the first "N/A" observed after choose counts as
    // unchanged.
    if (fieldText == nowLabel_) return false;
    nowLabel_ = fieldText;
    const QString now = CommaToPoint(fieldText);
    // A missing value is no extreme.
    const std::optional<double> v = ReadLeadingNumber(now);
    if (!v) return true;
    if (max_ < *v) {
        // The extreme labels keep the comma-converted text, while nowLabel_ keeps the raw text for
        // the change test. Comparisons are strict, so a later equal value keeps the earlier label:
        // after "25.0", a reading of "25" leaves "25.0" shown.
        maxLabel_ = now;
        max_ = *v;
    }
    if (min_ > *v) {
        minLabel_ = now;
        min_ = *v;
    }
    return true;
}

}  // namespace tw
