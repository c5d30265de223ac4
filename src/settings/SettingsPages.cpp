/*
 * Turns the settings dialog's pages and the initialisation-byte editor into changes of the shared
 * AppSettings and InitBytes and into key writes under section "Settings". Each page has a Load
 * function that builds its pending values from the shared ones and an Apply function that checks
 * them, copies them back and writes the page's keys. WriteInOrder sends those keys as one list to
 * SettingsStore::WriteSettings, and Written turns a write error into ApplyOutcome::WriteFailed.
 * Checks run before any change, so a refused page leaves the shared values as they were. DEFAULT,
 * the check-box setters and ApplyInitBoxes write directly and never report a write failure as a
 * message.
 */
#include "settings/SettingsPages.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "common/BitOperations.h"
#include "common/NumberFormat.h"

namespace tw {

namespace {

// Every key of these pages is written under this one section name.
const QString kSection = QStringLiteral("Settings");

SettingsMessage RegistryError(const QString& description) {
    // An empty error text from the store is replaced by a fixed message, so the dialog never shows
    // a blank one.
    return {description.isEmpty() ? QStringLiteral("Cannot write the settings") : description,
            QStringLiteral("Registery Error")};
}

QList<SettingsStore::Write> KeysOf(std::initializer_list<std::pair<const char*, QString>> keys) {
    QList<SettingsStore::Write> writes;
    // The writes keep the order of the initializer list, so keys reach the store in the order a
    // page lists them.
    for (const auto& [key, value] : keys) writes.append({kSection, QString::fromLatin1(key), value});
    return writes;
}

// Writes the keys of one APPLY in one save (in the page's order); a failure
// is said.
std::optional<SettingsMessage> WriteInOrder(SettingsStore& store,
                                            std::initializer_list<std::pair<const char*, QString>> keys) {
    QString error;
    // The whole list goes in one WriteSettings call, so any failure produces one message for all
    // of it.
    if (!store.WriteSettings(KeysOf(keys), &error)) return RegistryError(error);
    return std::nullopt;
}

ApplyResult Written(std::optional<SettingsMessage> failure) {
    if (failure) return {ApplyOutcome::WriteFailed, failure};
    // No failure gives the default result: Applied with no message.
    return {};
}

}  // namespace

// ---- General page ----------------------------------------------------------------

GeneralPending LoadGeneralPage(const AppSettings& s) {
    GeneralPending p;
    // Any text other than exactly "F" or "C" leaves temp at None, and ApplyGeneralPage then keeps
    // the stored unit unchanged; the speed unit works the same way.
    if (s.TempUnit == QLatin1String("F")) p.temp = GeneralPending::Temp::Fahrenheit;
    else if (s.TempUnit == QLatin1String("C")) p.temp = GeneralPending::Temp::Celsius;
    if (s.SpeedUnit == QLatin1String("MPH")) p.speed = GeneralPending::Speed::Mph;
    else if (s.SpeedUnit == QLatin1String("KPH")) p.speed = GeneralPending::Speed::Kph;
    // The page shows the opposite of the stored flag: its box is ticked when the warning is off.
    p.displayWarningOff = !s.DisplayWarningOn;
    p.connectingLogOn = s.ConnectionLogOn;
    p.timeOutText = TimeOutSecondsText(s.TimeOutMs);
    p.refreshDelayText = QString::number(s.RefreshDelayMs);
    return p;
}

QString TimeOutSecondsText(qint32 timeOutMs) {
    // Whole seconds are printed as integers. Otherwise 'g' with 15 significant digits drops
    // trailing zeros, so 2250 gives "2.25".
    if (timeOutMs % 1000 == 0) return QString::number(timeOutMs / 1000);
    return QString::number(double(timeOutMs) / 1000.0, 'g', 15);
}

qint64 LeadingWhole(const QString& text) {
    const double v = std::trunc(LeadingNumber(text));
    // Clamping before the cast keeps the conversion defined for huge stored numbers, so
    // "99999999999" gives 2147483647.
    return qint64(std::clamp(v, double(std::numeric_limits<qint32>::min()), double(std::numeric_limits<qint32>::max())));
}

std::optional<qint32> ParseTimeOutSeconds(const QString& text, QString* refusal) {
    const double seconds = LeadingNumber(text);
    // This check runs before the multiplication so that seconds * 1000 stays within qint32: the
    // largest accepted whole number, 2147483, gives 2147483000 ms.
    if (seconds > kMaxTimeOutSeconds) {
        if (refusal) *refusal = QStringLiteral("Time Out Must Be At Most %1 Seconds").arg(kMaxTimeOutSeconds);
        return std::nullopt;
    }
    const double ms = std::nearbyint(seconds * 1000.0);  // ties to even
    // The test is written as !(ms >= 1.0) so that a NaN also fails. "0.0004" gives 0.4, which
    // rounds to 0 and is refused like "0" or "-3".
    if (!(ms >= 1.0)) {
        // no number, or one that gives no time: the no-data watchdog would
        // fire at once
        if (refusal) *refusal = QStringLiteral("Time Out Must Begin With A Number Above 0");
        return std::nullopt;
    }
    return qint32(ms);
}

QString RefreshDelayPanelText(const AppSettings& s) {
    // The two spaces after the colon are part of the panel text, so 25 ms gives "REFRESH DELAY:
    // 25".
    return QStringLiteral("REFRESH DELAY:  ") + QString::number(s.RefreshDelayMs);
}

ApplyResult ApplyGeneralPage(AppState& state, const GeneralPending& p) {
    const double r = LeadingNumber(p.refreshDelayText);
    // The refresh delay is checked before the time-out, so when both are bad only the
    // refresh-delay message shows. Fractions inside the range pass: "50.6" is stored as 51 below,
    // while "100.4" is refused.
    if (r < 0 || r > 100)
        return {ApplyOutcome::Refused,
                SettingsMessage{QStringLiteral("Refresh Delay Must Be In 0 to 100 Range"), QStringLiteral("INVALID INPUT")}};
    QString refusal;
    const std::optional<qint32> timeOut = ParseTimeOutSeconds(p.timeOutText, &refusal);
    // Both checks run before any shared value changes, so a refusal leaves AppSettings untouched.
    if (!timeOut) return {ApplyOutcome::Refused, SettingsMessage{refusal, QStringLiteral("INVALID INPUT")}};

    AppSettings& s = state.Settings;
    // nearbyint rounds with the current rounding mode, which is ties to even by default, so "2.5"
    // gives 2.
    s.RefreshDelayMs = qint16(std::nearbyint(r));
    if (p.temp == GeneralPending::Temp::Fahrenheit) s.TempUnit = QStringLiteral("F");
    else if (p.temp == GeneralPending::Temp::Celsius) s.TempUnit = QStringLiteral("C");
    if (p.speed == GeneralPending::Speed::Mph) s.SpeedUnit = QStringLiteral("MPH");
    else if (p.speed == GeneralPending::Speed::Kph) s.SpeedUnit = QStringLiteral("KPH");
    s.DisplayWarningOn = !p.displayWarningOff;
    s.ConnectionLogOn = p.connectingLogOn;
    s.TimeOutMs = *timeOut;

    // The written values are read from AppSettings after the update, so a unit left at None writes
    // the unit already stored.
    return Written(WriteInOrder(state.settings(), {{"Temp", s.TempUnit},
                                                   {"Speed", s.SpeedUnit},
                                                   {"TimeOut", QString::number(s.TimeOutMs)},
                                                   {"RefreshDelay", QString::number(s.RefreshDelayMs)},
                                                   {"Display Warning", BoolSettingText(s.DisplayWarningOn)},
                                                   {"Connecting Log", BoolSettingText(s.ConnectionLogOn)}}));
}

GeneralPending DefaultGeneralPage(AppState& state, GeneralPending shown) {
    // Only the units, time-out and refresh delay are reset; the two check boxes keep what the page
    // showed, and their keys are not written.
    shown.temp = GeneralPending::Temp::Fahrenheit;
    shown.speed = GeneralPending::Speed::Mph;
    shown.timeOutText = QStringLiteral("10");
    shown.refreshDelayText = QStringLiteral("0");
    AppSettings& s = state.Settings;
    s.TempUnit = QStringLiteral("F");
    s.SpeedUnit = QStringLiteral("MPH");
    s.TimeOutMs = 10000;
    s.RefreshDelayMs = 0;
    // in one save; a failure is passed over (the store tries again later)
    state.settings().WriteSettings(KeysOf({{"Temp", s.TempUnit},
                                           {"Speed", s.SpeedUnit},
                                           {"TimeOut", QString::number(s.TimeOutMs)},
                                           {"RefreshDelay", QString::number(s.RefreshDelayMs)}}));
    // These are the page values for the dialog to show; the shared values were already changed
    // above.
    return shown;
}

// ---- Codes page ------------------------------------------------------------------

CodesPending LoadCodesPage(const AppSettings& s) {
    CodesPending p;
    p.userDatabase = s.UseCodeDatabase;
    p.name = s.CodeDbName;
    p.path = s.CodeDbPath;
    p.confirmClear = s.ConfirmClear;
    return p;
}

QString CodeFileLabel(const QString& title) { return QStringLiteral("FILENAME: ") + title; }

bool IsCodeTemplateName(const QString& fileTitle) { return fileTitle == QLatin1String("Create.mdb"); }

ApplyResult ApplyCodesPage(AppState& state, const CodesPending& p) {
    AppSettings& s = state.Settings;
    // The option is always stored. The four names and paths replace the stored ones only when USER
    // DATABASE is selected; otherwise the stored ones are kept and written again unchanged.
    s.UseCodeDatabase = p.userDatabase;
    if (p.userDatabase) {
        s.CodeDbPath = p.path;
        s.CodeDbName = p.name;
    }
    s.ConfirmClear = p.confirmClear;
    // Each row writes its path and then its name, row 0 first; the suffixes 2, 3 and 4 name rows
    // 1, 2 and 3.
    return Written(WriteInOrder(state.settings(), {{"Database File Path", s.CodeDbPath[0]},
                                                   {"Database File Name", s.CodeDbName[0]},
                                                   {"Database File Path2", s.CodeDbPath[1]},
                                                   {"Database File Name2", s.CodeDbName[1]},
                                                   {"Database File Path3", s.CodeDbPath[2]},
                                                   {"Database File Name3", s.CodeDbName[2]},
                                                   {"Database File Path4", s.CodeDbPath[3]},
                                                   {"Database File Name4", s.CodeDbName[3]},
                                                   {"TypeDatabase", BoolSettingText(s.UseCodeDatabase)},
                                                   {"AlertClear", BoolSettingText(s.ConfirmClear)}}));
}

// ---- Gauge page ------------------------------------------------------------------

std::array<int, 3> ColourParts(qint64 colour) {
    // The colour is split into base-256 digits: 197121 = 1 + 2*256 + 3*65536 gives {1, 2, 3}. The
    // last % 256 drops anything above those three parts.
    if (colour < 0) return {0, 0, 0};
    return {int(colour % 256), int((colour / 256) % 256), int((colour / 65536) % 256)};
}

// This is the inverse of ColourParts for parts 0..255, so 1, 2, 3 gives 197121.
qint64 ColourFromParts(int red, int green, int blue) { return qint64(blue) * 65536 + green * 256 + red; }

bool SetCustomGaugeColour(AppState& state, bool on) {
    // The shared flag is changed before the write and stays changed if the write fails.
    state.Settings.CustomGaugeColor = on;
    return state.settings().WriteSetting(kSection, QStringLiteral("Set Gauge Color"), BoolSettingText(on));
}

ApplyResult ApplyGaugePage(AppState& state, qint64 fillColour, const QString& drawMode) {
    AppSettings& s = state.Settings;
    // The colour number is kept as its decimal text.
    s.GaugeFill = QString::number(fillColour);
    s.GaugeDrawMode = drawMode;
    return Written(WriteInOrder(state.settings(), {{"GaugeFillColor", s.GaugeFill}, {"Gauge Draw Mode", s.GaugeDrawMode}}));
}

// ---- Bar page --------------------------------------------------------------------

BarPending LoadBarPage(const AppSettings& s) {
    BarPending p;
    const QString* texts[7] = {&s.BarBG1, &s.BarBG2, &s.BarFG1, &s.BarFG2, &s.BarForeColor, &s.BarFrameBack, &s.BarFrameFore};
    // texts lists the seven fields in the order of BarPending::colours. Each stored text is read
    // with LeadingWhole, so an empty text gives 0.
    for (int i = 0; i < 7; ++i) p.colours[size_t(i)] = LeadingWhole(*texts[i]);
    p.blend = s.BarBlend;
    p.border = s.BarBorder;
    p.fade = s.BarFade;
    p.fadeStyle = s.BarFadeStyle;
    return p;
}

bool SetCustomBarShow(AppState& state, bool on) {
    state.Settings.BarCustomShow = on;
    return state.settings().WriteSetting(kSection, QStringLiteral("BarCustomeShow"), BoolSettingText(on));
}

ApplyResult ApplyBarPage(AppState& state, const BarPending& p) {
    AppSettings& s = state.Settings;
    // The fields must be listed in the same order as in LoadBarPage, so each colour goes back to
    // the field it came from.
    QString* texts[7] = {&s.BarBG1, &s.BarBG2, &s.BarFG1, &s.BarFG2, &s.BarForeColor, &s.BarFrameBack, &s.BarFrameFore};
    for (int i = 0; i < 7; ++i) *texts[i] = QString::number(p.colours[size_t(i)]);
    s.BarBlend = p.blend;
    s.BarBorder = p.border;
    s.BarFade = p.fade;
    s.BarFadeStyle = p.fadeStyle;
    // The last key writes the shared BarCustomShow flag as SetCustomBarShow left it, since
    // BarPending carries no value for it.
    return Written(WriteInOrder(state.settings(), {{"BARBG1", s.BarBG1},
                                                   {"BARBG2", s.BarBG2},
                                                   {"BARfG1", s.BarFG1},
                                                   {"BARfG2", s.BarFG2},
                                                   {"BARForeColor", s.BarForeColor},
                                                   {"BARBlend", s.BarBlend},
                                                   {"BARBorder", s.BarBorder},
                                                   {"BARFade", s.BarFade},
                                                   {"BARFadeStyle", s.BarFadeStyle},
                                                   {"FrameBarBG", s.BarFrameBack},
                                                   {"FrameBarBGFore", s.BarFrameFore},
                                                   {"BarCustomeShow", BoolSettingText(s.BarCustomShow)}}));
}

// ---- Initialisation-byte editor ----------------------------------------------------

namespace {
struct InitRow {
    const char* caption;
    const char* key;
    const char* defaults[3];
    // This pointer to the InitBytes member holding the row's bytes lets one table drive loading,
    // applying and writing.
    QStringList InitBytes::*set;
};
// The rows are in the editor's order, and row r owns boxes 3r to 3r+2.
const InitRow kInitRows[5] = {
    {"ENGINE:", "EngineInit", {"FF", "FF", "EF"}, &InitBytes::EngineInitBytes},
    {"A/T:", "ATInit", {"FF", "FF", "EA"}, &InitBytes::TransInitBytes},
    {"HICAS:", "HicasInit", {"FF", "FF", "E4"}, &InitBytes::HicasInitBytes},
    {"A/C:", "ACInit", {"FF", "FF", "DF"}, &InitBytes::ACInitBytes},
    {"AIRBAG:", "AirbagInit", {"FF", "FF", "DC"}, &InitBytes::AirbagInitBytes},
};
// The hidden sequence of DEFAULT, one digit per box.
const char kPrioritySequence[6] = {'1', '9', '9', '6', '0', '4'};
}  // namespace

InitBoxes LoadInitBoxes(const InitBytes& ib) {
    InitBoxes boxes;
    for (int r = 0; r < 5; ++r) {
        const QStringList& set = ib.*(kInitRows[r].set);
        // QStringList::value gives an empty string past the end, so a stored set shorter than
        // three bytes leaves its last boxes empty.
        for (int b = 0; b < 3; ++b) boxes[size_t(r * 3 + b)] = set.value(b);
    }
    return boxes;
}

QString InitRowCaption(int row) { return QString::fromLatin1(kInitRows[row].caption); }

std::optional<SettingsMessage> ApplyInitBoxes(AppState& state, const InitBoxes& boxes) {
    for (int i = 0; i < 15; ++i) {
        const QString& t = boxes[size_t(i)];
        // All fifteen boxes are checked before any change. The first bad one is named by row
        // caption and byte number; for example, box 7 gives "HICAS: Byte 2".
        if (t.size() != 2 || HexDigitValue(t[0]) < 0 || HexDigitValue(t[1]) < 0)
            return SettingsMessage{QStringLiteral("%1 Byte %2 Must Be Two Hex Digits (00 To FF)")
                                       .arg(InitRowCaption(i / 3))
                                       .arg(i % 3 + 1),
                                   QStringLiteral("INVALID INPUT")};
    }
    for (int r = 0; r < 5; ++r) {
        QStringList set;
        for (int b = 0; b < 3; ++b) set << boxes[size_t(r * 3 + b)];
        // Each row's set is replaced whole with its three boxes.
        state.Init.*(kInitRows[r].set) = set;
    }
    // in one save; a failure is passed over (the store tries again later)
    QList<SettingsStore::Write> writes;
    for (int r = 0; r < 5; ++r)
        writes.append({kSection, QString::fromLatin1(kInitRows[r].key), (state.Init.*(kInitRows[r].set)).join(QString())});
    // The write's result is not checked, and once validation has passed the function returns no
    // message.
    state.settings().WriteSettings(writes);
    return std::nullopt;
}

InitBoxes DefaultInitBoxes() {
    InitBoxes boxes;
    for (int r = 0; r < 5; ++r)
        for (int b = 0; b < 3; ++b) boxes[size_t(r * 3 + b)] = QString::fromLatin1(kInitRows[r].defaults[b]);
    return boxes;
}

bool IsPrioritySequence(const InitBoxes& boxes) {
    for (int i = 0; i < 6; ++i)
        if (boxes[size_t(i)] != QString(QLatin1Char(kPrioritySequence[i]))) return false;
    return true;
}

}  // namespace tw
