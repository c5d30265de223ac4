/*
 * Reads the startup settings from the "Settings" section into the shared AppState, holds or
 * repairs bad values, and collects the messages the caller is to show. LoadStartupSettings runs
 * its numbered steps in order through a Loader, which pairs each key with its default and converts
 * the stored text into the output field. Helpers check the desktop size, split the initialisation
 * bytes and build the paths of the two style marker files. Only a repaired time-out is written
 * back; the refresh delay is clamped for the run alone.
 */
#include "shell/StartupSettings.h"

#include <QDir>
#include <QFileInfo>

#include "common/BitOperations.h"

namespace tw {

namespace {

const QString kSection = QStringLiteral("Settings");

// Wraps the store so that each read names only the key, its default and the field that receives
// it.
class Loader {
public:
    explicit Loader(SettingsStore& s) : s_(s) {}

    void text(const char* key, const char* def, QString& out) {
        out = s_.ReadSetting(kSection, QString::fromLatin1(key), def);
    }
    void boolean(const char* key, bool def, bool& out) {
        SettingToBool(s_.ReadSetting(kSection, QString::fromLatin1(key), def), out);
    }
    void int32(const char* key, qint64 def, qint32& out) {
        SettingToInt32(s_.ReadSetting(kSection, QString::fromLatin1(key), def), out);
    }
    void int16(const char* key, qint64 def, qint16& out) {
        SettingToInt16(s_.ReadSetting(kSection, QString::fromLatin1(key), def), out);
    }
    void save(const char* key, const QString& value) {
        s_.WriteSetting(kSection, QString::fromLatin1(key), value);  // a failed repair save is ignored
    }

private:
    SettingsStore& s_;
};

// System colours are stored as their 32-bit code read as a signed number.
QString SystemColourText(quint32 code) { return QString::number(qint32(code)); }

}  // namespace

// An empty path counts as missing without asking the file system.
bool FileExists(const QString& path) { return !path.isEmpty() && QFileInfo::exists(path); }

// Both marker paths sit directly in the data folder; step 7 only tests whether they exist.
QString StyleOnManifestPath(const AppState& state) {
    return state.dataFolder() + QStringLiteral("/Tarnwell Nissan.exe.manifest");
}

QString StyleOffManifestPath(const AppState& state) {
    return state.dataFolder() + QStringLiteral("/Tarnwell NissanOFF.exe.manifest");
}

// Accepts exactly six hex digits and splits them into three two-character pieces, e.g. "FFFFEF"
// gives "FF", "FF", "EF"; on failure `bytes` is left untouched.
bool SplitInitBytes(const QString& text, QStringList& bytes) {
    if (text.size() != 6) return false;
    for (QChar c : text)
        if (HexDigitValue(c) < 0) return false;
    bytes = {text.mid(0, 2), text.mid(2, 2), text.mid(4, 2)};
    return true;
}

// No size gives the read-error message, any size other than exactly 1024×768 gives the alert, and
// only that size gives no message.
std::optional<StartupMessage> CheckDisplaySettings(const std::optional<QSize>& desktop) {
    if (!desktop)
        return StartupMessage{QString::fromLatin1(startup_text::DisplayReadError), QString::fromLatin1(kAppTitle),
                              StartupMessage::Icon::Information};
    if (desktop->width() != 1024 || desktop->height() != 768)
        return StartupMessage{QString::fromLatin1(startup_text::DisplayAlert), QStringLiteral("DISPLAY SETTING ALERT"),
                              StartupMessage::Icon::Information};
    return std::nullopt;
}

StartupResult LoadStartupSettings(AppState& state, const DesktopSizeSource& desktopSize) {
    StartupResult result;
    AppSettings& a = state.Settings;
    Loader l(state.settings());

    // 0. a settings file that cannot be used: the defaults, and why
    if (const QString why = state.settings().unusable(); !why.isEmpty())
        result.messages << StartupMessage{QString::fromLatin1(startup_text::SettingsFileUnusable)
                                              .arg(QDir::toNativeSeparators(state.settings().path()), why),
                                          QString::fromLatin1(kAppTitle), StartupMessage::Icon::Exclamation};

    // 1. units, time-out, refresh delay, port, warnings
    l.text("Temp", "F", a.TempUnit);
    l.text("Speed", "MPH", a.SpeedUnit);
    // The stored time-out is taken as it is here and checked only in step 4, after the other
    // reads.
    l.int32("TimeOut", 10000, a.TimeOutMs);
    l.int16("RefreshDelay", 0, a.RefreshDelayMs);
    // The frame wait is 0..100 ms; anything else stored is held to that range
    // for this run and left in the store as it is.
    if (a.RefreshDelayMs < 0) a.RefreshDelayMs = 0;
    // For example, a stored 250 runs as 100 and a stored -5 runs as 0.
    if (a.RefreshDelayMs > 100) a.RefreshDelayMs = 100;
    l.text("ComPort", "1", a.ComPortText);
    l.boolean("Display Warning", true, a.DisplayWarningOn);
    l.boolean("Connecting Log", true, a.ConnectionLogOn);

    // 2. desktop size
    if (a.DisplayWarningOn) {
        // The check runs only while warnings are on; with no size source the size counts as
        // unreadable and the read-error message is shown.
        if (auto m = CheckDisplaySettings(desktopSize ? desktopSize() : std::nullopt)) result.messages << *m;
    }

    // 3. code databases, clearing confirmation, gauge colour
    l.boolean("TypeDatabase", false, a.UseCodeDatabase);
    l.text("Database File Name", "", a.CodeDbName[0]);
    l.text("Database File Path", "", a.CodeDbPath[0]);
    l.text("Database File Name2", "", a.CodeDbName[1]);
    l.text("Database File Path2", "", a.CodeDbPath[1]);
    l.text("Database File Name3", "", a.CodeDbName[2]);
    l.text("Database File Path3", "", a.CodeDbPath[2]);
    l.text("Database File Name4", "", a.CodeDbName[3]);
    l.text("Database File Path4", "", a.CodeDbPath[3]);
    l.boolean("AlertClear", true, a.ConfirmClear);
    l.text("GaugeFillColor", "7143350", a.GaugeFill);
    l.boolean("Set Gauge Color", false, a.CustomGaugeColor);
    l.text("Gauge Draw Mode", "MASK PEN", a.GaugeDrawMode);

    // 4. time-out repair: 1000..29000 ms in whole seconds
    if (a.TimeOutMs < 1000 || a.TimeOutMs > 29000) {
        // An out-of-range value is reset to 10000 and saved; the whole-second test below then
        // passes, because 10000 is a multiple of 1000.
        a.TimeOutMs = 10000;
        l.save("TimeOut", QStringLiteral("10000"));
        result.timeOutRepaired = true;
    }
    if (a.TimeOutMs % 1000 != 0) {
        // Rounds down to whole seconds and saves the result, e.g. 2500 becomes 2000. After the
        // range test the value is at least 1000, so this never gives 0.
        a.TimeOutMs = a.TimeOutMs / 1000 * 1000;
        l.save("TimeOut", QString::number(a.TimeOutMs));
        result.timeOutRepaired = true;
    }

    // 5. bar display
    l.text("BARBG1", "12648447", a.BarBG1);
    l.text("BARBG2", "16777215", a.BarBG2);
    l.text("BARFG1", "16711680", a.BarFG1);
    l.text("BARFG2", "16761087", a.BarFG2);
    l.text("BARForeColor", "0", a.BarForeColor);
    l.text("BARBlend", "4", a.BarBlend);
    l.text("BARBorder", "3", a.BarBorder);
    l.text("BARFade", "2", a.BarFade);
    l.text("BARFadeStyle", "0", a.BarFadeStyle);
    l.boolean("BarCustomeShow", false, a.BarCustomShow);
    // The two frame colours are read straight from the store as text, with their defaults built by
    // SystemColourText.
    a.BarFrameBack = state.settings().ReadSetting(kSection, QStringLiteral("FrameBarBG"), SystemColourText(0x8000000F));
    a.BarFrameFore =
        state.settings().ReadSetting(kSection, QStringLiteral("FrameBarBGFore"), SystemColourText(0x80000012));

    // 6. initialisation bytes: all five sets or none
    QString texts[5];
    l.text("EngineInit", "FFFFEF", texts[0]);
    l.text("ATInit", "FFFFEA", texts[1]);
    l.text("Hicasinit", "FFFFE4", texts[2]);
    l.text("ACinit", "FFFFDF", texts[3]);
    l.text("Airbaginit", "FFFFDC", texts[4]);
    QStringList sets[5];
    bool allGood = true;
    // The call comes before && so that every set is split even after one fails; a single bad set
    // rejects all five.
    for (int i = 0; i < 5; ++i) allGood = SplitInitBytes(texts[i], sets[i]) && allGood;
    InitBytes& ib = state.Init;
    if (allGood) {
        ib.EngineInitBytes = sets[0];
        ib.TransInitBytes = sets[1];
        ib.HicasInitBytes = sets[2];
        ib.ACInitBytes = sets[3];
        ib.AirbagInitBytes = sets[4];
        result.initBytesLoaded = true;
    } else {
        // Resetting to a default-constructed InitBytes leaves no mix of loaded and earlier sets,
        // and initBytesLoaded stays false.
        ib = InitBytes{};
        result.messages << StartupMessage{QString::fromLatin1(startup_text::InitKeyError), QStringLiteral("Error"),
                                          StartupMessage::Icon::Exclamation};
    }

    // 7. which visual-style marker is present (the second test decides)
    if (FileExists(StyleOnManifestPath(state))) {
        result.xpStyleChecked = true;
        result.classicStyleChecked = false;
    }
    // With neither file present, both flags keep the values a new StartupResult starts with.
    if (FileExists(StyleOffManifestPath(state))) {
        result.xpStyleChecked = false;
        result.classicStyleChecked = true;
    }
    return result;
}

}  // namespace tw
