/*
 * Holds the monitoring centre's rules as free functions over the per-channel tables below and the
 * shared MonitorSetup. The key filter, box lengths and captions read the tables by channel index.
 * Unticking and option clicks write MonitorSetup at once. ApplyMonitorCentre checks every ticked
 * input before it stores anything, so a bad ticked channel leaves the thresholds and MonitorOn as
 * they were.
 */
#include "displays/MonitorCentre.h"

#include "common/NumberFormat.h"

namespace tw {

namespace {
// Indexed by channel in MonitorChannelIndex order; every lookup checks ValidChannel first, so no
// index outside 0..MonChannelCount-1 reaches these arrays.
const char* const kCaptions[MonChannelCount] = {"COOLANT TEMPERATURE", "INTAKE AIR TEMPERATURE",
                                                "CAS POSITION (RPM)",  "VEHICLE SPEED",
                                                "TPS (VOLTS)",         "BATTERY (VOLTS)"};
const char* const kOptionWord[MonChannelCount] = {"TEMPERATURE", "TEMPERATURE", "RPM",
                                                  "SPEED",       "VOLTS",       "VOLTS"};
// Box lengths per channel: the speed box holds at most 3 characters and the TPS box 5.
constexpr int kMaxLength[MonChannelCount] = {4, 4, 5, 3, 5, 5};

bool ValidChannel(int c) { return c >= 0 && c < MonChannelCount; }
}  // namespace

QString MonitorCentreFailureText() {
    return QStringLiteral(
        "Check The Following In Order To Continue.\r\n"
        "\r\n"
        "* Input Value Is Not Known\r\n"
        "* Must Have At Least 1 Checkbox Selected To Turn On Monitor\r\n"
        "* Must Have One Of The Option Selected In The Selected Frame");
}

bool MonitorThresholdReadable(const QString& text) {
    // The same reading MonitorCheck gives a threshold.
    double v = 0;
    return ParseDisplayNumber(text, v);
}

bool MonitorKeyAccepted(int channel, QChar c) {
    // Backspace and the digits pass on every channel, including an invalid one, so a box can
    // always be edited and erased.
    if (c == QChar(8)) return true;
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) return true;
    // Only the temperature channels take '-' and only TPS and battery take '.'; RPM, speed and any
    // invalid channel fall to the default and get no extra character.
    switch (channel) {
        case MonCoolant:
        case MonIntake: return c == QLatin1Char('-');
        case MonTps:
        case MonBattery: return c == QLatin1Char('.');
        default: return false;
    }
}

int MonitorThresholdMaxLength(int channel) { return ValidChannel(channel) ? kMaxLength[channel] : 0; }

QString MonitorFrameCaption(int channel, const QString& tempUnit, const QString& speedUnit) {
    if (!ValidChannel(channel)) return {};
    QString caption = QString::fromLatin1(kCaptions[channel]);
    if (channel == MonCoolant || channel == MonIntake) {
        // Only the exact texts match, so a unit such as "c" or an empty text leaves the bare
        // caption.
        if (tempUnit == QLatin1String("C")) caption += QStringLiteral(" (Deg C)");
        else if (tempUnit == QLatin1String("F")) caption += QStringLiteral(" (Deg F)");
    } else if (channel == MonSpeed) {
        if (speedUnit == QLatin1String("MPH")) caption += QStringLiteral(" (MPH)");
        else if (speedUnit == QLatin1String("KPH")) caption += QStringLiteral(" (KPH)");
    }
    return caption;
}

QString MonitorOptionCaption(int channel, int mode) {
    if (!ValidChannel(channel)) return {};
    // Mode 1 gives ">=" and any other mode gives "<=", so RPM with mode 1 reads "IF RPM >=".
    return QStringLiteral("IF %1 %2").arg(QString::fromLatin1(kOptionWord[channel]),
                                          mode == 1 ? QStringLiteral(">=") : QStringLiteral("<="));
}

void MonitorUntick(MonitorSetup& setup, int channel) {
    if (!ValidChannel(channel)) return;
    // Selected and Mode are cleared, but the stored threshold is kept until the next APPLY.
    setup.Channels[std::size_t(channel)].Selected = false;
    setup.Channels[std::size_t(channel)].Mode = 0;
}

void MonitorOptionClicked(MonitorSetup& setup, int channel, int mode) {
    // Modes other than 1 and 2 are ignored and leave the stored mode unchanged.
    if (!ValidChannel(channel) || (mode != 1 && mode != 2)) return;
    setup.Channels[std::size_t(channel)].Mode = mode;
}

bool ApplyMonitorCentre(MonitorSetup& setup, const MonitorInputs& inputs) {
    // Validation first: one failure stores nothing.
    for (const MonitorChannelInput& in : inputs) {
        // Unticked channels are not checked, so an unreadable text in an unticked box does not
        // block APPLY.
        if (!in.ticked) continue;
        if (in.option != 1 && in.option != 2) return false;
        if (!MonitorThresholdReadable(in.text)) return false;
    }
    int ticked = 0;
    static constexpr int kStoreOrder[MonChannelCount] = {MonRpm, MonSpeed, MonTps, MonBattery, MonCoolant, MonIntake};
    for (int c : kStoreOrder) {
        const MonitorChannelInput& in = inputs[std::size_t(c)];
        MonitorChannel& ch = setup.Channels[std::size_t(c)];
        if (in.ticked) {
            ch.Threshold = in.text;
            ch.Selected = true;
            ch.Mode = in.option;
            ++ticked;
        } else {
            // An unticked channel only gets its threshold reset here; its Selected and Mode stay
            // as MonitorUntick left them.
            ch.Threshold = QStringLiteral("0");
        }
    }
    // This test runs only after the store loop, so when nothing is ticked every threshold has
    // already been written as "0" before false is returned.
    if (ticked == 0) return false;
    setup.MonitorOn = true;
    return true;
}

}  // namespace tw
