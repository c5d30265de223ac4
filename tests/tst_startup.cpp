// Start-up load of section "Settings": defaults, repairs, the init-byte rule,
// the desktop check and the visual-style markers; the connection log format;
// the priority classes.
#include <QFile>
#include <QSettings>
#include <QtTest>

#include "TestSupport.h"
#include "shell/ConnectionLog.h"
#include "shell/Priority.h"
#include "shell/StartupSettings.h"

using namespace tw;

namespace {

// Desktop reader that always reports 1024 x 768. The display check accepts that size without a
// message, so tests that are not about the display check use it to keep their message list clear.
std::optional<QSize> Xga() { return QSize(1024, 768); }

// What the INI file holds for a key of section "Settings" (any letter case);
// null when absent.
QString Stored(const QString& iniPath, const QString& key) {
    // Reads the INI file straight from disk rather than through the program's settings, so a check
    // sees only what the load actually wrote back.
    QSettings ini(iniPath, QSettings::IniFormat);
    // Group and key names are both compared without regard to letter case, so a key is found
    // whatever case the editor or the load used when writing it.
    for (const QString& g : ini.childGroups()) {
        if (g.compare(QLatin1String("Settings"), Qt::CaseInsensitive) != 0) continue;
        // The group must be entered before childKeys lists only its keys. endGroup is called
        // before the next group is tried, in case a second "Settings" group in another letter case
        // exists.
        ini.beginGroup(g);
        for (const QString& k : ini.childKeys())
            if (k.compare(key, Qt::CaseInsensitive) == 0) return ini.value(k).toString();
        ini.endGroup();
    }
    // A null string, not an empty one, so a caller can tell an absent key from a key stored empty.
    // The first test relies on isNull.
    return QString();
}

// Writes through the program's own settings store, as the editor would. A failed write is recorded
// by QtTest and returns only from Put.
void Put(twtest::Sandbox& sb, const QString& key, const QString& value) {
    QVERIFY(sb.state->settings().WriteSetting(QStringLiteral("Settings"), key, value));
}

}  // namespace

class TestStartup : public QObject {
    Q_OBJECT
private slots:
    // The sandbox starts with no stored settings. Every field must then take its default, the load
    // must raise no message, and it must write nothing back.
    void emptyStoreGivesEveryDefault() {
        twtest::Sandbox sb;
        const StartupResult r = LoadStartupSettings(*sb.state, Xga);
        const AppSettings& a = sb.state->Settings;
        QCOMPARE(a.TempUnit, QStringLiteral("F"));
        QCOMPARE(a.SpeedUnit, QStringLiteral("MPH"));
        QCOMPARE(a.TimeOutMs, 10000);
        QCOMPARE(a.RefreshDelayMs, qint16(0));
        QCOMPARE(a.ComPortText, QStringLiteral("1"));
        QVERIFY(a.DisplayWarningOn);
        QVERIFY(a.ConnectionLogOn);
        QVERIFY(!a.UseCodeDatabase);
        // All four code-database slots stay empty by default.
        for (int i = 0; i < 4; ++i) {
            QVERIFY(a.CodeDbName[size_t(i)].isEmpty());
            QVERIFY(a.CodeDbPath[size_t(i)].isEmpty());
        }
        QVERIFY(a.ConfirmClear);
        QCOMPARE(a.GaugeFill, QStringLiteral("7143350"));
        QVERIFY(!a.CustomGaugeColor);
        QCOMPARE(a.GaugeDrawMode, QStringLiteral("MASK PEN"));
        QCOMPARE(a.BarBG1, QStringLiteral("12648447"));
        QCOMPARE(a.BarBG2, QStringLiteral("16777215"));
        QCOMPARE(a.BarFG1, QStringLiteral("16711680"));
        QCOMPARE(a.BarFG2, QStringLiteral("16761087"));
        QCOMPARE(a.BarForeColor, QStringLiteral("0"));
        QCOMPARE(a.BarBlend, QStringLiteral("4"));
        QCOMPARE(a.BarBorder, QStringLiteral("3"));
        QCOMPARE(a.BarFade, QStringLiteral("2"));
        QCOMPARE(a.BarFadeStyle, QStringLiteral("0"));
        QVERIFY(!a.BarCustomShow);
        QCOMPARE(a.BarFrameBack, QStringLiteral("-2147483633"));
        QCOMPARE(a.BarFrameFore, QStringLiteral("-2147483630"));
        // Each default init string is split into three two-character hex parts.
        const InitBytes& ib = sb.state->Init;
        QCOMPARE(ib.EngineInitBytes, QStringList({"FF", "FF", "EF"}));
        QCOMPARE(ib.TransInitBytes, QStringList({"FF", "FF", "EA"}));
        QCOMPARE(ib.HicasInitBytes, QStringList({"FF", "FF", "E4"}));
        QCOMPARE(ib.ACInitBytes, QStringList({"FF", "FF", "DF"}));
        QCOMPARE(ib.AirbagInitBytes, QStringList({"FF", "FF", "DC"}));
        QVERIFY(r.messages.isEmpty());
        QVERIFY(!r.timeOutRepaired);
        QVERIFY(!r.xpStyleChecked);
        QVERIFY(!r.classicStyleChecked);
        // nothing was written back
        QVERIFY(!QFile::exists(sb.settingsPath()) || Stored(sb.settingsPath(), "TimeOut").isNull());
    }

    // TimeOut must lie in 1000..29000. Anything outside that range, unreadable or negative is
    // replaced by 10000. An in-range value is cut down to whole seconds, for example 12500 becomes
    // 12000 and 1500 becomes 1000. The replacement is also written back to the store.
    void timeOutRepair_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("used");
        QTest::addColumn<QString>("savedAfter");  // the store's text after the load
        QTest::newRow("below range") << "500" << 10000 << "10000";
        QTest::newRow("above range") << "30000" << 10000 << "10000";
        QTest::newRow("upper bound kept") << "29000" << 29000 << "29000";
        QTest::newRow("lower bound kept") << "1000" << 1000 << "1000";
        QTest::newRow("part second") << "12500" << 12000 << "12000";
        QTest::newRow("one and a half") << "1500" << 1000 << "1000";
        QTest::newRow("letters") << "abc" << 10000 << "10000";
        QTest::newRow("negative") << "-3000" << 10000 << "10000";
    }
    void timeOutRepair() {
        QFETCH(QString, stored);
        QFETCH(int, used);
        QFETCH(QString, savedAfter);
        twtest::Sandbox sb;
        Put(sb, "TimeOut", stored);
        const StartupResult r = LoadStartupSettings(*sb.state, Xga);
        QCOMPARE(sb.state->Settings.TimeOutMs, used);
        QCOMPARE(Stored(sb.settingsPath(), "TimeOut"), savedAfter);
        // The repaired flag is set exactly when the text on disk changed. So "29000" and "1000",
        // kept as they are, give false.
        QCOMPARE(r.timeOutRepaired, stored != savedAfter);
    }

    // Held to 0..100 for the run, never written back.
    void refreshDelayClamp_data() {
        // Values above 100 become 100 and negatives become 0. "40000" does not fit a 16-bit value,
        // so it is treated like letters and gives 0, not 100.
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("used");
        QTest::newRow("in range") << "55" << 55;
        QTest::newRow("upper bound") << "100" << 100;
        QTest::newRow("above range") << "150" << 100;
        QTest::newRow("largest 16-bit") << "32767" << 100;
        QTest::newRow("negative") << "-5" << 0;
        QTest::newRow("does not fit 16 bits") << "40000" << 0;
        QTest::newRow("letters") << "fast" << 0;
    }
    void refreshDelayClamp() {
        QFETCH(QString, stored);
        QFETCH(int, used);
        twtest::Sandbox sb;
        Put(sb, "RefreshDelay", stored);
        LoadStartupSettings(*sb.state, Xga);
        QCOMPARE(int(sb.state->Settings.RefreshDelayMs), used);
        // The clamp affects only this run: the stored text is left exactly as it was.
        QCOMPARE(Stored(sb.settingsPath(), "RefreshDelay"), stored);
    }

    // An init key is accepted only as six hex digits, which are split into three pairs. A wrong
    // length or a non-hex character rejects it.
    void initBytes_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("loaded");
        QTest::newRow("five characters") << "EngineInit" << "FFFFE" << false;
        QTest::newRow("seven characters") << "ACinit" << "FFFFDF0" << false;
        QTest::newRow("empty") << "Airbaginit" << "" << false;
        // not hex digits: treated like a wrong length, never sent as 00
        QTest::newRow("letters not hex") << "ATInit" << "GHIJKL" << false;
        // Six characters long, but the blank is not a hex digit, so the value is rejected despite
        // its length.
        QTest::newRow("blank inside") << "ATInit" << "FF FEA" << false;
        QTest::newRow("lower case hex") << "ATInit" << "ffffea" << true;
        // the editor writes "HicasInit", the load reads "Hicasinit"
        QTest::newRow("other letter case") << "HicasInit" << "FFFF12" << true;
    }
    void initBytes() {
        QFETCH(QString, key);
        QFETCH(QString, stored);
        QFETCH(bool, loaded);
        twtest::Sandbox sb;
        Put(sb, key, stored);
        const StartupResult r = LoadStartupSettings(*sb.state, Xga);
        QCOMPARE(r.initBytesLoaded, loaded);
        const InitBytes& ib = sb.state->Init;
        // After a good key, the sets that were not stored keep their defaults; the engine set
        // stands for them here.
        if (loaded) {
            QVERIFY(r.messages.isEmpty());
            QCOMPARE(ib.EngineInitBytes, QStringList({"FF", "FF", "EF"}));
            if (key == QLatin1String("HicasInit")) QCOMPARE(ib.HicasInitBytes, QStringList({"FF", "FF", "12"}));
            if (key == QLatin1String("ATInit")) QCOMPARE(ib.TransInitBytes, QStringList({"ff", "ff", "ea"}));
        } else {
            // One bad key yields a single error message and empties all five sets, not just the
            // one that failed.
            QCOMPARE(r.messages.size(), 1);
            QCOMPARE(r.messages[0].text,
                     QStringLiteral("Initialization Configuration Error.  Please Recheck Settings Under Advance Button"));
            QCOMPARE(r.messages[0].title, QStringLiteral("Error"));
            QCOMPARE(r.messages[0].icon, StartupMessage::Icon::Exclamation);
            for (const QStringList* set : {&ib.EngineInitBytes, &ib.TransInitBytes, &ib.HicasInitBytes,
                                           &ib.ACInitBytes, &ib.AirbagInitBytes})
                QVERIFY(set->isEmpty());
        }
    }

    // Each key is written in an odd letter case and must still be read. The Boolean texts "0" and
    // "false" read as off, and "TRUE" reads as on.
    void keysInAnyLetterCase() {
        twtest::Sandbox sb;
        Put(sb, "temp", "C");
        Put(sb, "SPEED", "KPH");
        Put(sb, "BARfG1", "255");
        Put(sb, "display warning", "0");
        Put(sb, "CONNECTING LOG", "false");
        Put(sb, "barcustomeshow", "TRUE");
        LoadStartupSettings(*sb.state, Xga);
        const AppSettings& a = sb.state->Settings;
        QCOMPARE(a.TempUnit, QStringLiteral("C"));
        QCOMPARE(a.SpeedUnit, QStringLiteral("KPH"));
        QCOMPARE(a.BarFG1, QStringLiteral("255"));
        QVERIFY(!a.DisplayWarningOn);
        QVERIFY(!a.ConnectionLogOn);
        QVERIFY(a.BarCustomShow);
    }

    // A Boolean that does not convert keeps the value from before the load.
    void unreadableBooleanKeepsField() {
        // ConfirmClear is preset to false, the opposite of its default true. An unconvertible
        // value must leave that false in place rather than reset the field to the default.
        twtest::Sandbox sb;
        Put(sb, "AlertClear", "perhaps");
        sb.state->Settings.ConfirmClear = false;
        LoadStartupSettings(*sb.state, Xga);
        QVERIFY(!sb.state->Settings.ConfirmClear);
    }

    // Only exactly 1024 x 768 passes; both larger and smaller desktops raise the alert. A desktop
    // that cannot be read gives a different title and text. With the warning off, the desktop is
    // never asked for.
    void displayCheck_data() {
        QTest::addColumn<QString>("warning");
        QTest::addColumn<QSize>("desktop");  // invalid size: cannot be read
        QTest::addColumn<QString>("title");  // empty: no message
        QTest::newRow("1024 x 768") << "True" << QSize(1024, 768) << "";
        QTest::newRow("larger desktop") << "True" << QSize(1280, 1024) << "DISPLAY SETTING ALERT";
        QTest::newRow("offscreen 800 x 600") << "True" << QSize(800, 600) << "DISPLAY SETTING ALERT";
        QTest::newRow("cannot read") << "True" << QSize() << "OBD TARN WELL (NISSAN)";
        QTest::newRow("warning off") << "False" << QSize(1280, 1024) << "";
    }
    void displayCheck() {
        QFETCH(QString, warning);
        QFETCH(QSize, desktop);
        QFETCH(QString, title);
        twtest::Sandbox sb;
        Put(sb, "Display Warning", warning);
        int asked = 0;
        // The lambda counts its calls: once when the warning is "True", never when it is "False".
        // An invalid QSize stands for an unreadable desktop.
        const StartupResult r = LoadStartupSettings(*sb.state, [&]() -> std::optional<QSize> {
            ++asked;
            if (!desktop.isValid()) return std::nullopt;
            return desktop;
        });
        QCOMPARE(asked, warning == QLatin1String("True") ? 1 : 0);
        if (title.isEmpty()) {
            QVERIFY(r.messages.isEmpty());
            return;
        }
        QCOMPARE(r.messages.size(), 1);
        QCOMPARE(r.messages[0].title, title);
        QCOMPARE(r.messages[0].icon, StartupMessage::Icon::Information);
        if (desktop.isValid())
            QCOMPARE(r.messages[0].text,
                     QStringLiteral("OBD TARN WELL Has Not Detected 1024 X 768 Display.  Please Adjust Your Display "
                                    "Setting To View Properly.\n\nTo Disable This Message Go Under Settings"));
        else
            QCOMPARE(r.messages[0].text, QStringLiteral("Error Evaluating The Current Display Settings"));
    }

    // Display alert first, then the init-key message.
    void messagesKeepTheirOrder() {
        // "FF" is too short to be an init key, and 1920 x 1080 is not the accepted size, so both
        // messages arise in one load.
        twtest::Sandbox sb;
        Put(sb, "EngineInit", "FF");
        const StartupResult r = LoadStartupSettings(*sb.state, [] { return std::optional<QSize>(QSize(1920, 1080)); });
        QCOMPARE(r.messages.size(), 2);
        QCOMPARE(r.messages[0].title, QStringLiteral("DISPLAY SETTING ALERT"));
        QCOMPARE(r.messages[1].title, QStringLiteral("Error"));
    }

    // Two marker files in the data folder set the style flags. When both exist, the off-marker is
    // tested second and wins, so only the classic flag is set.
    void styleMarkers_data() {
        QTest::addColumn<bool>("onFile");
        QTest::addColumn<bool>("offFile");
        QTest::addColumn<bool>("xp");
        QTest::addColumn<bool>("classic");
        QTest::newRow("neither") << false << false << false << false;
        QTest::newRow("styles on") << true << false << true << false;
        QTest::newRow("styles off") << false << true << false << true;
        QTest::newRow("both: the second test decides") << true << true << false << true;
    }
    void styleMarkers() {
        QFETCH(bool, onFile);
        QFETCH(bool, offFile);
        QFETCH(bool, xp);
        QFETCH(bool, classic);
        twtest::Sandbox sb;
        // The data folder is created first so the markers can be placed in it. Opening a file
        // WriteOnly creates it empty; only its presence counts.
        QDir().mkpath(sb.state->dataFolder());
        if (onFile) QVERIFY(QFile(StyleOnManifestPath(*sb.state)).open(QIODevice::WriteOnly));
        if (offFile) QVERIFY(QFile(StyleOffManifestPath(*sb.state)).open(QIODevice::WriteOnly));
        const StartupResult r = LoadStartupSettings(*sb.state, Xga);
        QCOMPARE(r.xpStyleChecked, xp);
        QCOMPARE(r.classicStyleChecked, classic);
    }

    // The clock is injected so the header's date is fixed. An entry written before open is
    // dropped.
    void connectionLogBytes() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("TWsystem/log.dat"));
        ConnectionLog log([] { return QDate(2024, 3, 7); });
        log.WriteEntry(QStringLiteral("not open: nothing written"));
        QVERIFY(log.open(path));
        log.WriteHeader();
        log.WriteEntry(QStringLiteral("100 100 100 25 25 20\r\n"));
        log.WriteEntry(QStringLiteral("say \"hi\""));
        log.WriteEntry(ConnectionLog::DashLine());
        log.WriteEntry(ConnectionLog::StarLine());
        log.close();
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Each entry is wrapped in double quotes and ended by CRLF. Inner quotes are not doubled,
        // and an entry's own CRLF stays inside the quotes. The header is a quoted line break, a
        // line of 62 stars, the date and the version; the dash line is 28 characters.
        const QByteArray stars(62, '*');
        const QByteArray expected = QByteArray("\"\r\n\r\n\"\r\n") + "\"" + stars + "\"\r\n" +
                                    "\"DATE:  03 07 2024\"\r\n" + "\"SOFTWARE VERSION:  1.32\"\r\n" +
                                    "\"100 100 100 25 25 20\r\n\"\r\n" + "\"say \"hi\"\"\r\n" + "\"" +
                                    QByteArray(28, '-') + "\"\r\n" + "\"" + stars + "\"\r\n";
        QCOMPARE(f.readAll(), expected);
        // a second opening appends
        QVERIFY(log.open(path));
        log.WriteEntry(QStringLiteral("x"));
        log.close();
        // Opening the log again appends rather than truncates: "x" is written as quote, x, quote,
        // CR, LF, exactly 5 more bytes.
        QCOMPARE(QFileInfo(path).size(), qint64(expected.size() + 5));
    }

    // nice 0, 19 and -10 map to classes 32, 64 and 128. Values between them map to the
    // below-normal and above-normal classes, which have no name and give an empty string.
    void priorityClasses_data() {
        QTest::addColumn<int>("nice");
        QTest::addColumn<int>("priorityClass");
        QTest::addColumn<QString>("name");
        QTest::newRow("normal") << 0 << 32 << "Normal";
        QTest::newRow("idle") << 19 << 64 << "Idle";
        QTest::newRow("high") << -10 << 128 << "High";
        QTest::newRow("below normal") << 5 << int(kPriorityBelowNormal) << "";
        QTest::newRow("above normal") << -3 << int(kPriorityAboveNormal) << "";
    }
    void priorityClasses() {
        QFETCH(int, nice);
        QFETCH(int, priorityClass);
        QFETCH(QString, name);
        QCOMPARE(PriorityClassForNice(nice), priorityClass);
        QCOMPARE(PriorityClassName(priorityClass), name);
    }

    // Realtime is neither mapped to a nice value nor applied; both calls must return false.
    void realtimeIsNeverRequested() {
        int nice = 0;
        QVERIFY(!NiceForPriorityClass(kPriorityRealtime, nice));
        QVERIFY(!SetProcessPriority(kPriorityRealtime));
        // The Normal round trip is checked only when the process already runs at Normal.
        if (GetProcessPriority() != kPriorityNormal) QSKIP("the test runs at a lowered priority");
        QVERIFY(SetProcessPriority(kPriorityNormal));
        QCOMPARE(GetPriorityName(), QStringLiteral("Normal"));
        QCOMPARE(PriorityMessageText(true), QStringLiteral("Priority Set!\nCurrent Priority is Normal"));
    }
};

// Runs without widgets. The desktop size is never read from a screen, only from the function
// passed to the load.
QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
