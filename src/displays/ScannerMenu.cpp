/*
 * Drives the scanner screen as a state machine. Back, Ok and Forward change state_ and the three
 * highlight indices. The read-only accessors map state_ to the tag, title, frame and highlight
 * that the window draws. Unit choices are written straight into the shared AppSettings and
 * mirrored in tempValue_ and speedValue_, which give both the shown texts and the toggle
 * decisions. The second half holds the data-page tables and turns one engine field text into the
 * text that a data line shows.
 */
#include "displays/ScannerMenu.h"

#include <cmath>

#include "common/NumberFormat.h"
#include "params/EngineValues.h"

namespace tw {

ScannerMenu::ScannerMenu(AppSettings& settings) : settings_(settings) {
    // Temperature is shown in braces, so a stored "C" reads "{C}"; speed is shown as stored.
    speedValue_ = settings_.SpeedUnit;
    tempValue_ = QStringLiteral("{") + settings_.TempUnit + QStringLiteral("}");
}

void ScannerMenu::SplashEnd() {
    // Ignored outside the splash, so a repeated call does not reset a menu position that is
    // already in use.
    if (state_ != State::Splash) return;
    state_ = State::SelectModule;
    select_ = SelEngine;
}

void ScannerMenu::move(int step) {
    // Adding n before the second modulo keeps the index non-negative. On SELECT MODULE with ENGINE
    // (0) highlighted, a step of -1 gives ((-1 % 6) + 6) % 6 = 5, which is EXIT.
    auto wrap = [step](int& i, int n) { i = ((i + step) % n + n) % n; };
    switch (state_) {
        case State::SelectModule: wrap(select_, SelectCount); break;
        case State::Menu: wrap(menu_, MenuCount); break;
        case State::Option: wrap(option_, OptionCount); break;
        // The data pages and the unit value states ignore movement, so Forward does nothing there.
        default: break;
    }
}

void ScannerMenu::Forward() { move(+1); }

void ScannerMenu::Back() {
    switch (state_) {
        case State::SelectModule:
        case State::Menu:
        case State::Option: move(-1); break;
        case State::EngineParameter:
        // Both data pages return to MENU with the menu highlight left where it was.
        case State::InputOutput: state_ = State::Menu; break;
        case State::OptionTemperature:
            // Leaving a unit value returns to OPTION with that unit's item highlighted again.
            state_ = State::Option;
            option_ = OptTemperature;
            break;
        case State::OptionSpeed:
            state_ = State::Option;
            option_ = OptSpeed;
            break;
        // Back on the splash is ignored; only SplashEnd leaves it.
        case State::Splash: break;
    }
}

void ScannerMenu::Ok() {
    switch (state_) {
        case State::SelectModule:
            if (select_ == SelEngine) {
                state_ = State::Menu;
                // Entering a sub-cycle always starts on <BACK>, whatever was highlighted there
                // before.
                menu_ = MenuBack;
            } else if (select_ == SelOption) {
                state_ = State::Option;
                option_ = OptBack;
            } else if (select_ == SelExit) {
                // A/T, S-HICAS and A/C have no branch, so OK on them changes nothing. EXIT only
                // raises the flag and leaves the state as it is.
                exit_ = true;
            }
            break;
        case State::Menu:
            if (menu_ == MenuBack) state_ = State::SelectModule;
            else if (menu_ == MenuDataP) state_ = State::EngineParameter;
            else if (menu_ == MenuIOdata) state_ = State::InputOutput;
            // ACTIVE TEST and TROUBLE CODES have no branch, and OK on them does nothing.
            break;
        case State::Option:
            if (option_ == OptBack) {
                state_ = State::SelectModule;
            } else if (option_ == OptTemperature) {
                state_ = State::OptionTemperature;
            } else if (option_ == OptSpeed) {
                state_ = State::OptionSpeed;
            } else if (option_ == OptRestore) {
                // Restore writes both the shown texts and the settings, and stays in OPTION with
                // RESTORE DEFAULT highlighted.
                tempValue_ = QStringLiteral("{F}");
                speedValue_ = QStringLiteral("MPH");
                settings_.SpeedUnit = QStringLiteral("MPH");
                settings_.TempUnit = QStringLiteral("F");
            }
            break;
        case State::OptionTemperature:
            // Each OK toggles the unit. "{C}" turns to F, and any other text, including "{F}",
            // turns to C; the settings and the shown text are written together so they stay in
            // step.
            if (tempValue_ == QLatin1String("{C}")) {
                settings_.TempUnit = QStringLiteral("F");
                tempValue_ = QStringLiteral("{F}");
            } else {
                settings_.TempUnit = QStringLiteral("C");
                tempValue_ = QStringLiteral("{C}");
            }
            break;
        case State::OptionSpeed:
            // Same toggle for speed: "MPH" turns to KPH and any other text turns to MPH.
            if (speedValue_ == QLatin1String("MPH")) {
                settings_.SpeedUnit = QStringLiteral("KPH");
                speedValue_ = QStringLiteral("KPH");
            } else {
                settings_.SpeedUnit = QStringLiteral("MPH");
                speedValue_ = QStringLiteral("MPH");
            }
            break;
        default: break;
    }
}

QString ScannerMenu::stateTag() const {
    switch (state_) {
        case State::Splash: return {};
        case State::SelectModule: return QStringLiteral("SELECT MODULE");
        case State::Menu: return QStringLiteral("MENU");
        case State::EngineParameter: return QStringLiteral("ENGINE PARAMETER");
        // On the data pages the tag differs from title(), which reads "DATA PARAMETER" and
        // "INPUT/OUTPUT" there.
        case State::InputOutput: return QStringLiteral("INPUT/OUTPUT ENGINE");
        case State::Option: return QStringLiteral("OPTION");
        case State::OptionTemperature: return QStringLiteral("OPTION TEMPERATURE");
        case State::OptionSpeed: return QStringLiteral("OPTION SPEED");
    }
    return {};
}

QString ScannerMenu::title() const {
    switch (state_) {
        case State::Splash: return {};
        case State::SelectModule: return QStringLiteral("SELECT MODULE");
        case State::Menu: return QStringLiteral("MENU");
        case State::EngineParameter: return QStringLiteral("DATA PARAMETER");
        case State::InputOutput: return QStringLiteral("INPUT/OUTPUT");
        case State::Option:
        case State::OptionTemperature:
        case State::OptionSpeed: return QStringLiteral("OPTION");
    }
    return {};
}

ScannerMenu::Frame ScannerMenu::visibleFrame() const {
    switch (state_) {
        case State::Splash: return Frame::Splash;
        case State::SelectModule: return Frame::Select;
        case State::Menu: return Frame::SubMenu;
        case State::EngineParameter:
        case State::InputOutput: return Frame::Data;
        case State::Option:
        case State::OptionTemperature:
        case State::OptionSpeed: return Frame::Option;
    }
    return Frame::Splash;
}

int ScannerMenu::highlighted() const {
    switch (state_) {
        case State::SelectModule: return select_;
        case State::Menu: return menu_;
        case State::Option: return option_;
        // The unit value states also return -1 here; their highlight is reported by valueHighlight
        // instead.
        default: return -1;
    }
}

ScannerMenu::ValueHighlight ScannerMenu::valueHighlight() const {
    if (state_ == State::OptionTemperature) return ValueHighlight::Temperature;
    if (state_ == State::OptionSpeed) return ValueHighlight::Speed;
    return ValueHighlight::None;
}

// Returns an empty text for an index outside the frame's cycle, and for the Splash and Data
// frames, which have no item list.
QString ScannerMenu::ItemText(Frame frame, int index) {
    static const char* const select[] = {"ENGINE", "A/T TRANSMISSION", "S-HICAS", "A/C", "OPTION", "EXIT"};
    static const char* const menu[] = {"<BACK>", "DATA PARAMETER", "INPUT/OUTPUT DATA", "ACTIVE TEST", "TROUBLE CODES"};
    static const char* const option[] = {"<BACK>", "TEMPERATURE", "SPEED", "RESTORE DEFAULT"};
    switch (frame) {
        case Frame::Select: return (index >= 0 && index < SelectCount) ? QString::fromLatin1(select[index]) : QString();
        case Frame::SubMenu: return (index >= 0 && index < MenuCount) ? QString::fromLatin1(menu[index]) : QString();
        case Frame::Option: return (index >= 0 && index < OptionCount) ? QString::fromLatin1(option[index]) : QString();
        default: return {};
    }
}

// ---- Data pages -----------------------------------------------------------------

namespace {
using F = ScannerFormat;
// clang-format off
const std::array<ScannerDataLine, kScannerLines> kLines = {{
    {"COOLANT TEMPERATURE..",   Eng::Coolant,      F::Whole,       1, ""},
    {"INTAKE TEMPERATURE...",   Eng::Intake,       F::Whole,       1, ""},
    {"MAF(LH)..............",   Eng::MAF,          F::TwoDecimals, 3, "V"},
    {"MAF(RH)..............",   Eng::MAFRH,        F::TwoDecimals, 3, "V"},
    {"TPS...................",  Eng::TPS,          F::TwoDecimals, 3, "V"},
    {"O2(LH)SENSOR..........",  Eng::O2LH,         F::MilliVolts,  3, "mV"},
    {"O2(RH)SENSOR..........",  Eng::O2RH,         F::MilliVolts,  3, "mV"},
    {"INJECTION TIME(LH)....",  Eng::InjectLH,     F::TwoDecimals, 3, "mS"},
    {"INJECTION TIME(RH)....",  Eng::InjectionRH,  F::TwoDecimals, 3, "mS"},
    {"IDLE AIR VALVE........",  Eng::AirValve,     F::Whole,       3, "%"},
    {"BATTERY.............  ",  Eng::VBatt,        F::TwoDecimals, 3, "V"},
    {"VEHICLE SPEED.........",  Eng::Speed,        F::Whole,       2, ""},
    {"RPM POSITION........",    Eng::RPMpos,       F::Whole,       0, ""},
    {"RPM REFERENCE.......",    Eng::RPMref,       F::Whole,       0, ""},
    {"A/F ALPHA(LH).........",  Eng::AlphaLH,      F::Whole,       3, "%"},
    {"A/F ALPHA(RH).........",  Eng::AlphaRH,      F::Whole,       3, "%"},
    {"A/F ALPHA LEARN(LH)...",  Eng::LearnAlphaLH, F::Whole,       3, "%"},
    {"A/F ALPHA LEARN(RH)...",  Eng::LearnAlphaRH, F::Whole,       3, "%"},
    {"IGNITION TIMING.......",  Eng::Timing,       F::Whole,       3, "BTDC"},
    {"EXHAUST TEMPERATURE..",   Eng::Exhaust,      F::TwoDecimals, 3, "V"},
    {"FUEL TEMPERATURE.....",   Eng::Fuel,         F::Whole,       1, ""},
    {"BANK 1(LH)...........",   Eng::Bank1LH,      F::Unchanged,   0, ""},
    {"BANK 1(RH)...........",   Eng::Bank1RH,      F::Unchanged,   0, ""},
}};
// clang-format on
const std::array<const char*, kScannerIoLines> kIoNames = {
    "A/C SWITCH...........", "POWER STEERING.......", "PARK/NEUTRAL.........", "START/CRANKING.......",
    "CLOSED THROTTLE......", "A/C RELAY............", "FUEL PUMP RELAY......", "VTC SOLENOID.........",
    "COOLANT FAN LOW......", "COOLANT FAN HIGH.....", "P/REG VALVE..........", "WASTEGATE SOLENOID...",
    "IACV-FICD SOLENOID...", "EGR SOLENOID.........",
};
}  // namespace

// The line index is the table position, so ScannerDataUnit(2, …) and ScannerDataText(2, …) both
// refer to MAF(LH).
const std::array<ScannerDataLine, kScannerLines>& ScannerDataLines() { return kLines; }
const std::array<const char*, kScannerIoLines>& ScannerIoNames() { return kIoNames; }

QString ScannerDataUnit(int line, const QString& tempUnit, const QString& speedUnit) {
    if (line < 0 || line >= kScannerLines) return {};
    const ScannerDataLine& l = kLines[std::size_t(line)];
    switch (l.unitKind) {
        case 1: return tempUnit;
        case 2: return speedUnit;
        case 3: return QString::fromLatin1(l.unitText);
        default: return {};
    }
}

QString ScannerDataText(int line, const QString& fieldText, const QString& previous) {
    // The checks run in order. A bad line index or "N/A" keeps the previous text. BANK lines
    // (Unchanged) pass the text through before any parsing. A text that does not parse is shown as
    // read.
    if (line < 0 || line >= kScannerLines) return previous;
    if (fieldText == QLatin1String("N/A")) return previous;
    const ScannerDataLine& l = kLines[std::size_t(line)];
    if (l.format == ScannerFormat::Unchanged) return fieldText;
    double v = 0;
    if (!ParseDisplayNumber(fieldText, v)) return fieldText;
    switch (l.format) {
        case ScannerFormat::Whole: return FormatFixed(v, 0);
        case ScannerFormat::TwoDecimals: return FormatFixed(v, 2);
        case ScannerFormat::MilliVolts: {
            // The O2 lines show volts as at least three digits of millivolts: 0.45 gives "450",
            // 0.012 gives "012" and 1.2 gives "1200".
            QString digits = FormatFixed(std::fabs(v * 1000.0), 0);
            while (digits.size() < 3) digits.prepend(QLatin1Char('0'));
            // The sign is decided on the unrounded product, so -0.012 gives "-012" while -0.0004
            // (product -0.4) gets no minus sign.
            const bool negative = v * 1000.0 <= -0.5;
            return negative ? QStringLiteral("-") + digits : digits;
        }
        case ScannerFormat::Unchanged: break;
    }
    // Reached by the Unchanged case of the switch, which the earlier check has already returned
    // for.
    return fieldText;
}

}  // namespace tw
