/*
 * Keeps seven channels of scrolling traces, each fed from one engine field through a per-entry
 * factor. select() fixes a channel's entry and its on state. tick() then reads the chosen fields
 * and stores each value and factor text. It scrolls the traces of the channels still on and writes
 * each channel's newest sample through Sample().
 */
#include "displays/ScopeSampler.h"

#include <cmath>
#include <limits>

#include "common/NumberFormat.h"
#include "displays/GaugeScale.h"
#include "params/EngineValues.h"

namespace tw {

namespace {

struct Entry {
    const char* name;
    int field;
    const char* factor;  // nullptr: depends on the units
};

// The index is the list entry. Entry 0 reads no field, and SPEED, COOLANT and INTAKE AIR take
// their factor from the unit branches of EntryFactor.
const Entry kEntries[21] = {
    {"            -SELECT-", -1, ""},
    {"RPM", Eng::RPMpos, "0.017"},
    {"MAF LH", Eng::MAF, "7"},
    {"MAF RH", Eng::MAFRH, "7"},
    {"TPS", Eng::TPS, "20"},
    {"O2 LH", Eng::O2LH, "100"},
    {"O2 RH", Eng::O2RH, "100"},
    {"SPEED", Eng::Speed, nullptr},
    {"BATTERY", Eng::VBatt, "5"},
    {"COOLANT", Eng::Coolant, nullptr},
    {"FUEL", Eng::Fuel, "0.01"},
    {"INTAKE AIR", Eng::Intake, nullptr},
    {"EXHAUST GAS", Eng::Exhaust, "20"},
    {"INJECT LH", Eng::InjectLH, "1.5"},
    {"INJECT RH", Eng::InjectionRH, "1.5"},
    {"TIMING", Eng::Timing, ".4"},
    {"IDLE AIR", Eng::AirValve, "1"},
    {"A/F ALPHA LH", Eng::AlphaLH, "0.4"},
    {"A/F ALPHA RH", Eng::AlphaRH, "0.4"},
    {"A/F SELF LEARN LH", Eng::LearnAlphaLH, "0.4"},
    {"A/F SELF LEARN RH", Eng::LearnAlphaRH, "0.4"},
};

bool Valid(int channel) { return channel >= 0 && channel < kScopeChannels; }

}  // namespace

const QStringList& ScopeSampler::Entries() {
    static const QStringList list = [] {
        QStringList l;
        for (const Entry& e : kEntries) l << QString::fromLatin1(e.name);
        return l;
    }();
    return list;
}

int ScopeSampler::EntryField(int entry) { return entry >= 0 && entry < 21 ? kEntries[entry].field : -1; }

QString ScopeSampler::EntryFactor(int entry, const QString& tempUnit, const QString& speedUnit) {
    if (entry < 0 || entry >= 21) return {};
    if (kEntries[entry].factor) return QString::fromLatin1(kEntries[entry].factor);
    // Entries 9 and 11 fall through to the temperature branch below. A unit text other than the
    // exact ones gives an empty factor.
    if (entry == 7) {  // SPEED
        if (speedUnit == QLatin1String("MPH")) return QStringLiteral(".63");
        if (speedUnit == QLatin1String("KPH")) return QStringLiteral(".4");
        return {};
    }
    // COOLANT, INTAKE AIR
    if (tempUnit == QLatin1String("C")) return QStringLiteral(".4");
    if (tempUnit == QLatin1String("F")) return QStringLiteral(".22");
    return {};
}

void ScopeSampler::select(int channel, int entry) {
    if (!Valid(channel)) return;
    // An entry outside 0..20 is treated as 0, so the channel goes off.
    selected_[channel] = (entry >= 0 && entry < 21) ? entry : 0;
    on_[channel] = selected_[channel] != 0;
}

qint32 ScopeSampler::Sample(const QString& valueText, const QString& factorText) {
    const double v = LeadingNumber(valueText) * LeadingNumber(factorText);
    // Nearest whole number, a half to the even neighbour.
    const double r = std::nearbyint(v);
    // Written as a negated range test so that a product that is not a number also fails it and
    // yields 0, as does one outside the qint32 range.
    if (!(r >= double(std::numeric_limits<qint32>::min()) && r <= double(std::numeric_limits<qint32>::max())))
        return 0;
    return qint32(r);
}

std::array<QString, kScopeChannels> ScopeSampler::tick(const ValueSet& engine, const QString& tempUnit,
                                                       const QString& speedUnit) {
    std::array<QString, kScopeChannels> shown;
    for (int k = 0; k < kScopeChannels; ++k) {
        const int entry = selected_[k];
        const int field = EntryField(entry);
        // Entry 0 has field -1, and a field past the set's count is skipped too. Then the label
        // stays empty, and valueText_ and factor_ keep what was last read for the channel.
        if (field >= 0 && field < engine.fieldCount()) {
            const QString& text = engine.text(field);
            shown[k] = text;
            valueText_[k] = CommaToPoint(text);
            factor_[k] = EntryFactor(entry, tempUnit, speedUnit);
        }
        // A channel switched off by "N/A" stays off until select() is called for it again, even
        // once the field reads a number.
        if (valueText_[k] == QLatin1String("N/A")) on_[k] = false;
    }
    for (int k = 0; k < kScopeChannels; ++k) {
        if (!on_[k]) continue;
        auto& t = trace_[k];
        // Shifts every sample one step left and drops the oldest one at index 0.
        for (int i = 0; i < kScopeSamples - 1; ++i) t[i] = t[i + 1];
    }
    // This loop covers every channel, on or off. An off channel therefore has its last slot
    // overwritten on each tick from its stored texts, while its older samples stay frozen.
    for (int k = 0; k < kScopeChannels; ++k) trace_[k][kScopeSamples - 1] = Sample(valueText_[k], factor_[k]);
    return shown;
}

}  // namespace tw
