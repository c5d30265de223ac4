#pragma once
// The hand-held scanner of skin mode without its window: the menu states,
// the highlight cycles, what the three keys do, the unit options and the
// texts of the two data pages.
#include <QString>
#include <QStringList>
#include <array>

#include "common/AppState.h"

namespace tw {

class ScannerMenu {
public:
    enum class State { Splash, SelectModule, Menu, EngineParameter, InputOutput, Option, OptionTemperature, OptionSpeed };
    enum class Frame { Splash, Select, SubMenu, Option, Data };
    enum class ValueHighlight { None, Temperature, Speed };

    // Item indices of the three cycles (forward order).
    enum SelectItem { SelEngine, SelAT, SelHicas, SelAC, SelOption, SelExit, SelectCount };
    enum MenuItem { MenuBack, MenuDataP, MenuIOdata, MenuActive, MenuTC, MenuCount };
    enum OptionItem { OptBack, OptTemperature, OptSpeed, OptRestore, OptionCount };

    // Units are read and written in `settings` (TempUnit, SpeedUnit); they
    // are never saved. The window load shows the units as they are now.
    explicit ScannerMenu(AppSettings& settings);

    // The splash ends: "SELECT MODULE" with ENGINE highlighted.
    void SplashEnd();

    void Back();
    void Ok();
    void Forward();

    State state() const { return state_; }
    // The state name ("" during the splash, "SELECT MODULE", "MENU",
    // "ENGINE PARAMETER", "INPUT/OUTPUT ENGINE", "OPTION", "OPTION
    // TEMPERATURE", "OPTION SPEED").
    QString stateTag() const;
    // The title on the status line.
    QString title() const;
    Frame visibleFrame() const;
    bool escHintVisible() const { return state_ != State::Splash; }

    int selectIndex() const { return select_; }
    int menuIndex() const { return menu_; }
    int optionIndex() const { return option_; }
    // The item highlighted in the frame shown: an index into the cycle of
    // the current state (-1 in the data pages, the splash and while a unit
    // value is highlighted).
    int highlighted() const;
    ValueHighlight valueHighlight() const;

    QString tempValueText() const { return tempValue_; }   // "{F}" / "{C}"
    QString speedValueText() const { return speedValue_; } // "MPH" / "KPH"

    // Set when EXIT was chosen: the window leaves skin mode.
    bool exitRequested() const { return exit_; }
    // The data refresh runs (a data page is shown).
    bool dataRefreshOn() const { return state_ == State::EngineParameter || state_ == State::InputOutput; }

    static QString ItemText(Frame frame, int index);

private:
    void move(int step);

    AppSettings& settings_;
    State state_ = State::Splash;
    int select_ = SelEngine;
    int menu_ = MenuBack;
    int option_ = OptBack;
    QString tempValue_;
    QString speedValue_;
    bool exit_ = false;
};

// ---- The data pages ----------------------------------------------------------

inline constexpr int kScannerLines = 23;
inline constexpr int kScannerIoLines = 14;

enum class ScannerFormat { Whole, TwoDecimals, MilliVolts, Unchanged };

struct ScannerDataLine {
    const char* name;
    int engineField;
    ScannerFormat format;
    int unitKind;          // 0 none, 1 temperature, 2 speed, 3 fixed text
    const char* unitText;  // when unitKind is 3
};
const std::array<ScannerDataLine, kScannerLines>& ScannerDataLines();
// The unit text of data line `line` (0-based) for the units now.
QString ScannerDataUnit(int line, const QString& tempUnit, const QString& speedUnit);
// Name texts of the input/output page (lines 1..14).
const std::array<const char*, kScannerIoLines>& ScannerIoNames();

// What data line `line` shows after one refresh, given the engine field's
// text and what it showed before: "N/A" keeps the previous text, a text that
// is not a number is shown unchanged, a number is written with the line's
// pattern (volts x 1000 as "000" for the O2 lines).
QString ScannerDataText(int line, const QString& fieldText, const QString& previous);
// An input/output line: "ON" while the indicator is on, else "-".
inline QString ScannerIoText(bool on) { return on ? QStringLiteral("ON") : QStringLiteral("-"); }

}  // namespace tw
