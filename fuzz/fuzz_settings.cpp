// Settings: the value readers (SettingToInt32, SettingToInt16, SettingToBool)
// over any text, and the start-up load of section "Settings" over a settings
// file built from the input.
//
// Input: [mode] then
//   mode 0: one text for the value readers;
//   mode 1: [options] then values, one a line, given in turn to the keys the
//           start-up load reads (a settings file the way the program writes it,
//           with whatever values a user or a broken disk left in it);
//   mode 2: a settings file as it is.
//
// Checked: the readers change nothing when they fail and agree with each
// other; after the load the time-out is 1000..29000 ms in whole seconds, the
// refresh delay 0..100 ms, and the initialisation bytes are all five sets of
// three hex bytes or none.
#include <QFile>
#include <QSize>
#include <QStringList>

#include "FuzzSupport.h"
#include "common/AppState.h"
#include "common/BitOperations.h"
#include "common/SettingsStore.h"

#if __has_include("shell/StartupSettings.h")
#include "shell/StartupSettings.h"
#define TW_FUZZ_STARTUP 1
#endif

namespace {

using namespace tw;

void CheckReaders(const QString& text) {
    qint32 i32 = 0x5A5A5A5A;
    const bool ok32 = SettingToInt32(text, i32);
    if (!ok32) TW_FUZZ_CHECK(i32 == 0x5A5A5A5A);
    qint16 i16 = 0x5A5A;
    const bool ok16 = SettingToInt16(text, i16);
    if (!ok16) TW_FUZZ_CHECK(i16 == 0x5A5A);
    // A value that fits 16 bits fits 32 bits, with the same number.
    if (ok16) TW_FUZZ_CHECK(ok32 && i32 == i16);
    if (ok32 && i32 >= -32768 && i32 <= 32767) TW_FUZZ_CHECK(ok16);
    bool b = true;
    const bool okBool = SettingToBool(text, b);
    if (!okBool) TW_FUZZ_CHECK(b);
    // A number is a Boolean: zero is false.
    if (ok32) TW_FUZZ_CHECK(okBool && b == (i32 != 0));
    // What the store writes for a Boolean reads back as that Boolean.
    bool back = !b;
    TW_FUZZ_CHECK(SettingToBool(BoolSettingText(b), back) && back == b);
}

#ifdef TW_FUZZ_STARTUP
// The keys the start-up load reads, in its order.
const char* const kKeys[] = {
    "Temp", "Speed", "TimeOut", "RefreshDelay", "ComPort", "Display Warning", "Connecting Log", "TypeDatabase",
    "Database File Name", "Database File Path", "Database File Name2", "Database File Path2", "Database File Name3",
    "Database File Path3", "Database File Name4", "Database File Path4", "AlertClear", "GaugeFillColor",
    "Set Gauge Color", "Gauge Draw Mode", "BARBG1", "BARBG2", "BARFG1", "BARFG2", "BARForeColor", "BARBlend",
    "BARBorder", "BARFade", "BARFadeStyle", "BarCustomeShow", "FrameBarBG", "FrameBarBGFore", "EngineInit",
    "ATInit", "Hicasinit", "ACinit", "Airbaginit"};
constexpr int kKeyCount = int(sizeof(kKeys) / sizeof(kKeys[0]));

QByteArray BuildIni(twfuzz::Input& in) {
    const std::uint8_t opt = in.byte();
    const int first = in.byte() % kKeyCount;  // where the values start
    QByteArray ini = (opt & 0x01) ? QByteArray("[settings]\n") : QByteArray("[Settings]\n");
    const QList<QByteArray> values = QByteArray(in.rest(), qsizetype(in.restSize())).split('\n');
    for (qsizetype i = 0; i < values.size() && i < 2 * kKeyCount; ++i) {
        QByteArray key = kKeys[(first + i) % kKeyCount];
        if (opt & 0x02) key = key.toUpper();  // keys are matched without regard to case
        ini += key + '=' + values[i] + '\n';
    }
    return ini;
}

void CheckLoad(const QByteArray& ini, std::uint8_t desktopChoice) {
    // One file, rewritten for each input (the store reads it when made).
    const QString path = twfuzz::InFolder("settings.ini");
    {
        QFile f(path);
        TW_FUZZ_CHECK(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        TW_FUZZ_CHECK(f.write(ini) == ini.size() && f.flush());
    }
    {
        AppState state(path, twfuzz::InFolder("data"));
        const DesktopSizeSource desktop = [desktopChoice]() -> std::optional<QSize> {
            if (desktopChoice % 3 == 0) return std::nullopt;
            if (desktopChoice % 3 == 1) return QSize(1024, 768);
            return QSize(1920, 1080);
        };
        const StartupResult r = LoadStartupSettings(state, desktop);
        const AppSettings& a = state.Settings;
        TW_FUZZ_CHECK(a.TimeOutMs >= 1000 && a.TimeOutMs <= 29000 && a.TimeOutMs % 1000 == 0);
        TW_FUZZ_CHECK(a.RefreshDelayMs >= 0 && a.RefreshDelayMs <= 100);
        const InitBytes& ib = state.Init;
        for (const QStringList* set : {&ib.EngineInitBytes, &ib.TransInitBytes, &ib.HicasInitBytes,
                                       &ib.ACInitBytes, &ib.AirbagInitBytes}) {
            if (!r.initBytesLoaded) {
                TW_FUZZ_CHECK(set->isEmpty());
                continue;
            }
            TW_FUZZ_CHECK(set->size() == 3);
            for (const QString& b : *set) {
                TW_FUZZ_CHECK(b.size() == 2);
                for (QChar c : b) TW_FUZZ_CHECK(HexDigitValue(c) >= 0);
            }
        }
        TW_FUZZ_CHECK(!(r.xpStyleChecked && r.classicStyleChecked));
    }
    QFile::remove(path);
}
#endif

}  // namespace

TW_FUZZ_TARGET(in) {
    const std::uint8_t mode = in.byte();
    switch (mode % 3) {
    case 0:
        CheckReaders(QString::fromUtf8(in.rest(), qsizetype(in.restSize())));
        break;
#ifdef TW_FUZZ_STARTUP
    case 1: {
        const std::uint8_t desktop = in.byte();
        CheckLoad(BuildIni(in), desktop);
        break;
    }
    case 2: {
        const std::uint8_t desktop = in.byte();
        CheckLoad(QByteArray(in.rest(), qsizetype(in.restSize())), desktop);
        break;
    }
#endif
    default:
        break;
    }
}
