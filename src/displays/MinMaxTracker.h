#pragma once
// The minimum/maximum tracker's entries and its comparison of each new value
// text with the extremes seen since the entry was chosen.
#include <QString>
#include <QStringList>
#include <optional>

#include "common/EcuKind.h"

namespace tw {

// Which data screen the tracker serves.
enum class MinMaxKind { Engine, Trans };

// The tracker's kind for an ECU kind: engine and A/T only.
inline std::optional<MinMaxKind> MinMaxKindOf(EcuKind kind) {
    if (kind == EcuKind::Engine) return MinMaxKind::Engine;
    if (kind == EcuKind::Trans) return MinMaxKind::Trans;
    return std::nullopt;
}

class MinMaxTracker {
public:
    explicit MinMaxTracker(MinMaxKind kind) : kind_(kind) { choose(0); }

    MinMaxKind kind() const { return kind_; }

    // The list entries of a kind (21 engine, 10 A/T).
    static const QStringList& Entries(MinMaxKind kind);
    // The value field (Eng:: or Trans:: field) of an entry, -1 when unknown.
    static int EntryField(MinMaxKind kind, int entry);
    // Units caption of an entry for the units in force.
    static QString EntryUnits(MinMaxKind kind, int entry, const QString& tempUnit, const QString& speedUnit);

    // Choosing an entry (also the one already chosen) starts over: the
    // three labels read "N/A", the minimum starts at 500000 and the maximum
    // at -1000.
    void choose(int entry);
    int entry() const { return entry_; }
    int field() const { return EntryField(kind_, entry_); }

    // The current value text of the chosen field. Returns true when the text
    // differs from the one shown (only then it is compared): a strictly
    // larger number becomes the maximum, a strictly smaller one the minimum.
    // A text without a leading number ("N/A") is a missing value: it is
    // shown as the current value but never becomes an extreme.
    bool observe(const QString& fieldText);

    const QString& nowLabel() const { return nowLabel_; }  // as the field reads
    const QString& minLabel() const { return minLabel_; }  // "," shown as "."
    const QString& maxLabel() const { return maxLabel_; }

private:
    MinMaxKind kind_;
    int entry_ = 0;
    QString nowLabel_, minLabel_, maxLabel_;
    double min_ = 500000;
    double max_ = -1000;
};

}  // namespace tw
