#pragma once
// The monitoring centre's rules without its window: the threshold key
// filter, the box lengths, the frame captions, what the check boxes and
// options write at once, and APPLY's validation and store.
#include <QString>
#include <QStringList>
#include <array>

#include "common/AppState.h"
#include "link/ModuleSession.h"

namespace tw {

// What the window shows for one channel when APPLY is pressed.
struct MonitorChannelInput {
    bool ticked = false;
    int option = 0;  // 0 none selected, 1 ">=", 2 "<="
    QString text;    // the threshold box
};
using MonitorInputs = std::array<MonitorChannelInput, MonChannelCount>;  // MonitorChannelIndex order

// The failure message, lines joined by CR LF.
QString MonitorCentreFailureText();

// True when a threshold text reads as a number the way the monitor check
// reads it (the whole text, so "1-2", "--5", "1.2.3", "", "-" and "." do not).
bool MonitorThresholdReadable(const QString& text);

// The key filter of a threshold box: Backspace, the digits and the
// channel's extra character ("-" for coolant and intake, "." for TPS and
// battery).
bool MonitorKeyAccepted(int channel, QChar c);
// Characters a threshold box holds at most.
int MonitorThresholdMaxLength(int channel);

// Frame caption of a channel: the design caption, with " (Deg C)" / " (Deg F)"
// on coolant and intake and " (MPH)" / " (KPH)" on speed for the exact unit
// texts.
QString MonitorFrameCaption(int channel, const QString& tempUnit, const QString& speedUnit);
// Captions of the ">=" and "<=" options.
QString MonitorOptionCaption(int channel, int mode);

// Immediate writes: unticking a box clears the channel's selection and
// mode; clicking an option sets the mode.
void MonitorUntick(MonitorSetup& setup, int channel);
void MonitorOptionClicked(MonitorSetup& setup, int channel, int mode);

// APPLY. Returns false (nothing stored, MonitorOn unchanged) when a ticked
// channel has no option or a threshold that does not read as a number, or
// when no channel is ticked (then the unticked limits are already "0").
// On success every ticked channel is stored selected with its mode and its
// threshold as typed, and MonitorOn becomes true.
bool ApplyMonitorCentre(MonitorSetup& setup, const MonitorInputs& inputs);

}  // namespace tw
