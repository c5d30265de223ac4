#pragma once
// What the pages of the settings dialog and the initialisation-byte editor
// do to the shared settings and the store, without any widget: each APPLY
// takes the page's pending values, checks them, changes AppSettings /
// InitBytes and writes the keys of section "Settings" in their fixed order,
// all of one action in one save of the store. Only the four APPLY buttons of
// the settings dialog say a failed save; DEFAULT, the check boxes and the
// initialisation-byte editor pass over it (the store saves the keys with its
// next save, or at the program's end).
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

#include "common/AppState.h"

namespace tw {

// A message the dialog shows (exclamation icon).
struct SettingsMessage {
    QString text;
    QString title;
};

// ---- General page ("UNITS/DELAYS") ----------------------------------------------

struct GeneralPending {
    enum class Temp { None, Celsius, Fahrenheit };
    enum class Speed { None, Kph, Mph };
    Temp temp = Temp::None;
    Speed speed = Speed::None;
    QString timeOutText;       // seconds, as typed in the time-out list
    QString refreshDelayText;  // milliseconds
    bool displayWarningOff = false;  // "TURN OFF DISPLAY WARNING" ticked
    bool connectingLogOn = false;    // "ENABLE CONNECTING LOGS" ticked
};

// The page as loaded from the shared values.
GeneralPending LoadGeneralPage(const AppSettings& s);

// The time-out list's text for a time-out in milliseconds: the seconds as
// the shortest decimal text (10000 -> "10", 1500 -> "1.5").
QString TimeOutSecondsText(qint32 timeOutMs);

// The leading number of a stored text (LeadingNumber: "12abc" -> 12, "" -> 0)
// cut to a whole number toward zero and held within the 32-bit range, for
// the colour numbers and style numbers the pages show.
qint64 LeadingWhole(const QString& text);

// The time-out APPLY takes: the number of seconds the text begins with
// (LeadingNumber: "2.5" 2500 ms, "12abc" 12000, "30" 30000; the start-up
// repair brings a time-out outside 1 to 29 seconds back to 10 at the next
// start), times 1000, rounded to a whole number with ties to even. Returns
// the milliseconds, or nothing with `refusal` set when they would be 0 or
// less (no number, "0", a negative one: the no-data watchdog would fire at
// once) or the seconds exceed kMaxTimeOutSeconds (the milliseconds would not
// fit the setting).
inline constexpr int kMaxTimeOutSeconds = 2147483;
std::optional<qint32> ParseTimeOutSeconds(const QString& text, QString* refusal = nullptr);

enum class ApplyOutcome {
    Applied,       // shared values changed, every key written
    Refused,       // input refused: nothing changed, the page stays pending
    WriteFailed,   // shared values changed, a write failed (message set)
};

struct ApplyResult {
    ApplyOutcome outcome = ApplyOutcome::Applied;
    std::optional<SettingsMessage> message;
};

// APPLY of the general page: refresh delay 0..100 and time-out 1..29 s are
// checked first ("INVALID INPUT"); then units, the two check boxes, the
// time-out and the keys "Temp", "Speed", "TimeOut", "RefreshDelay",
// "Display Warning", "Connecting Log" in one save (a failure:
// "Registery Error").
ApplyResult ApplyGeneralPage(AppState& state, const GeneralPending& p);

// DEFAULT of the general page (after the user said Yes): units F and MPH,
// time-out 10 s, refresh delay 0, the four keys in one save (a failure
// passed over silently). Returns the page as it then shows.
GeneralPending DefaultGeneralPage(AppState& state, GeneralPending shown);

// The status bar's panel 4 for the current refresh delay.
QString RefreshDelayPanelText(const AppSettings& s);

// ---- Codes page ("CODES") ------------------------------------------------------------

struct CodesPending {
    bool userDatabase = false;              // "USER DATABASE" selected
    std::array<QString, 4> name;            // file titles, rows ENGINE, A/T, A/C, HICAS
    std::array<QString, 4> path;
    bool confirmClear = false;
};

CodesPending LoadCodesPage(const AppSettings& s);
// "FILENAME: " and the title.
QString CodeFileLabel(const QString& title);
// The file a chooser refuses: the editor's template name, compared exactly.
bool IsCodeTemplateName(const QString& fileTitle);
// APPLY of the codes page (the four rows, the option, the confirmation box).
ApplyResult ApplyCodesPage(AppState& state, const CodesPending& p);

// ---- Gauge page ("GAUGE") -------------------------------------------------------------

// (The draw-mode names and codes: GaugeDrawModeNames / GaugeDrawModeCode.)
// Red, green and blue of a colour number of 0 or more (red + 256 * green +
// 65536 * blue); a negative number gives 0, 0, 0.
std::array<int, 3> ColourParts(qint64 colour);
qint64 ColourFromParts(int red, int green, int blue);

// "Set Gauge Color" written at once by the check box. Returns false when the
// write failed (the shared value is changed all the same).
bool SetCustomGaugeColour(AppState& state, bool on);
ApplyResult ApplyGaugePage(AppState& state, qint64 fillColour, const QString& drawMode);

// ---- Bar page ("BAR") ------------------------------------------------------------------

struct BarPending {
    // BARBG1, BARBG2, BARFG1, BARFG2, BARForeColor, FrameBarBG, FrameBarBGFore.
    std::array<qint64, 7> colours{};
    QString blend, border, fade, fadeStyle;
};
BarPending LoadBarPage(const AppSettings& s);
bool SetCustomBarShow(AppState& state, bool on);
ApplyResult ApplyBarPage(AppState& state, const BarPending& p);

// ---- Initialisation-byte editor ------------------------------------------------------

// Rows ENGINE, A/T, HICAS, A/C, AIRBAG; three boxes each.
using InitBoxes = std::array<QString, 15>;
InitBoxes LoadInitBoxes(const InitBytes& ib);
// The row captions ("ENGINE:", ...).
QString InitRowCaption(int row);
// APPLY: every box must hold exactly two hex digits, or the first one that
// does not is named in a message and nothing changes. Then the five sets and
// the keys "EngineInit", "ATInit", "HicasInit", "ACInit", "AirbagInit" in
// one save (a failure is passed over).
std::optional<SettingsMessage> ApplyInitBoxes(AppState& state, const InitBoxes& boxes);
InitBoxes DefaultInitBoxes();
// The hidden test of DEFAULT: the ENGINE and A/T boxes each hold one digit
// of the fixed sequence.
bool IsPrioritySequence(const InitBoxes& boxes);

}  // namespace tw
