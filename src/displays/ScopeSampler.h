#pragma once
// Sample store of the seven-channel scope. One object lives for the whole
// run (the traces survive closing the scope window); the window chooses the
// channels and calls tick() on its refresh timer.
#include <QString>
#include <QStringList>
#include <array>

namespace tw {

class ValueSet;

inline constexpr int kScopeChannels = 7;
inline constexpr int kScopeSamples = 151;

class ScopeSampler {
public:
    // Channel list entries: 0 "            -SELECT-", 1 "RPM" ... 20
    // "A/F SELF LEARN RH".
    static const QStringList& Entries();
    static int EntryCount() { return 21; }
    // Engine value field of an entry (-1 for entry 0).
    static int EntryField(int entry);
    // Factor text of an entry for the units in force ("" for entry 0).
    static QString EntryFactor(int entry, const QString& tempUnit, const QString& speedUnit);
    // Baseline of channel k (0-based) in drawing units: 100 x (k + 1).
    static int Baseline(int channel) { return 100 * (channel + 1); }

    // A channel's list choice: an entry 1..20 switches the channel on, entry 0
    // switches it off. Samples are kept in either case.
    void select(int channel, int entry);
    int selected(int channel) const { return selected_[channel]; }

    // One refresh: reads the chosen fields of `engine`, switches off channels
    // whose field reads "N/A", scrolls the traces of the channels that are on
    // and writes every channel's newest sample (value x factor, rounded half
    // to even). Returns the value label texts per channel: the field text as
    // read, or an empty text where nothing was read (entry 0).
    std::array<QString, kScopeChannels> tick(const ValueSet& engine, const QString& tempUnit,
                                             const QString& speedUnit);

    bool channelOn(int channel) const { return on_[channel]; }
    const QString& valueText(int channel) const { return valueText_[channel]; }
    const QString& factor(int channel) const { return factor_[channel]; }
    const std::array<qint32, kScopeSamples>& trace(int channel) const { return trace_[channel]; }

    // The sample a value text and a factor text give.
    static qint32 Sample(const QString& valueText, const QString& factorText);

private:
    std::array<bool, kScopeChannels> on_{};
    std::array<int, kScopeChannels> selected_{};
    std::array<QString, kScopeChannels> valueText_;
    std::array<QString, kScopeChannels> factor_;
    std::array<std::array<qint32, kScopeSamples>, kScopeChannels> trace_{};
};

}  // namespace tw
