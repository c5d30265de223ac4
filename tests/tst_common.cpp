// Hex and bit helpers, the stopwatch, number patterns and the settings store.
#include <QSettings>
#include <QtTest>

#include "FileSizeLimit.h"
#include "TestSupport.h"
#include "common/BitOperations.h"
#include "common/NumberFormat.h"
#include "common/SettingsStore.h"
#include "common/TimeIt.h"
#include "common/UserFiles.h"
#include "logs/DataFile.h"
#include "logs/LogFiles.h"
#include "memtools/MemFiles.h"
#include "shell/ConnectionLog.h"

#include <cerrno>

using namespace tw;

// A Qt Test case: QTEST_MAIN runs every private slot as a test, and each slot ending in _data
// fills a table whose rows the slot of the same name reads one at a time with QFETCH, so a failure
// names its row. The tests cover the hex and bit helpers, the stopwatch, number formatting and
// reading, the INI settings store checked byte for byte against QSettings, and how names the user
// gives are checked and opened for reading and writing.
class TestCommon : public QObject {
    Q_OBJECT
private slots:
    // Each row gives the text, the byte HexToByte should return and the error flag it should set.
    // Two hex digits of either case read in full, "1G" still reads as 1 without an error, "ZZ" and
    // the empty text flag an error, and "0FF" is accepted because its value fits in a byte.
    void hexToByte_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("value");
        QTest::addColumn<bool>("error");
        QTest::newRow("00") << "00" << 0 << false;
        QTest::newRow("single 0") << "0" << 0 << true;
        QTest::newRow("empty") << "" << 0 << true;
        QTest::newRow("FF") << "FF" << 255 << false;
        QTest::newRow("ff") << "ff" << 255 << false;
        QTest::newRow("A") << "A" << 10 << false;
        QTest::newRow("not hex") << "ZZ" << 0 << true;
        QTest::newRow("leading digits") << "1G" << 1 << false;
        QTest::newRow("three digits in range") << "0FF" << 255 << false;
    }
    void hexToByte() {
        QFETCH(QString, text);
        QFETCH(int, value);
        QFETCH(bool, error);
        // The flag starts as the opposite of the expected result, so the test fails if HexToByte
        // leaves it untouched instead of setting it either way.
        bool err = !error;
        QCOMPARE(int(HexToByte(text, err)), value);
        QCOMPARE(err, error);
    }
    // "100" is 256, one past the largest byte; unlike "0FF" (255) it does not set the flag but
    // throws HexOverflow.
    void hexToByteOverflow() {
        bool err = false;
        QVERIFY_THROWS_EXCEPTION(HexOverflow, HexToByte(u"100", err));
    }
    // Rows pair a byte with its bits as text, most significant first: 0xA5 is 1010 0101, so
    // "10100101".
    void bits_data() {
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("bits");
        QTest::newRow("0") << 0 << "00000000";
        QTest::newRow("1") << 1 << "00000001";
        QTest::newRow("80") << 0x80 << "10000000";
        QTest::newRow("FF") << 0xFF << "11111111";
        QTest::newRow("A5") << 0xA5 << "10100101";
    }
    void bits() {
        QFETCH(int, value);
        QFETCH(QString, bits);
        // Every flag is set before the call, so any bit ByteToBits fails to clear shows up as a
        // wrong character.
        BitFlags f;
        f.fill(true);
        ByteToBits(quint8(value), f);
        QCOMPARE(BitsToString(f), bits);
        // Index 0 holds the top bit (0x80) and index 7 the bottom bit (0x01), the same order
        // BitsToString prints.
        QCOMPARE(f[0], (value & 0x80) != 0);
        QCOMPARE(f[7], (value & 0x01) != 0);
    }
    // ByteHex gives exactly two uppercase digits, with a leading zero below 0x10.
    void byteHex() {
        QCOMPARE(ByteHex(0x0A), QStringLiteral("0A"));
        QCOMPARE(ByteHex(0xFF), QStringLiteral("FF"));
        QCOMPARE(ByteHex(0), QStringLiteral("00"));
    }
    // The stopwatch takes its clock as a function here, so the test moves time by changing now
    // instead of sleeping.
    void stopwatch() {
        qint64 now = 1000;
        cTimeIt t([&now] { return now; });
        QCOMPARE(t.Result(), -1.0);
        t.StopNow();  // never started: measures from 0
        // From a start of 0 to a stop at 1000 units is 0.000001 s, which rounds to 0.0 at four
        // decimals.
        QCOMPARE(t.Result(), 0.0);
        t.Start();
        // Start clears the last measure, so Result is -1.0 again until the next stop.
        QCOMPARE(t.Result(), -1.0);
        now += 1'234'560'000;  // 1.23456 s
        t.StopNow();
        // The 1,234,560,000 units added read as 1.23456 s, so one clock unit is a nanosecond;
        // Result keeps four decimals, giving 1.2346.
        QCOMPARE(t.Result(), 1.2346);
        now += 1'000'000'000;
        // A second stop without a new Start still measures from the same start: 2.23456 s rounds
        // to 2.2346.
        t.StopNow();
        QCOMPARE(t.Result(), 2.2346);
    }
    // With no clock given the stopwatch reads the system's clock; a 20 ms sleep must measure at
    // least 0.019 s, leaving one millisecond of slack.
    void stopwatchMonotonic() {
        cTimeIt t;
        t.Start();
        QThread::msleep(20);
        t.StopNow();
        QVERIFY(t.Result() >= 0.019);
    }
    // Rows give a value, a number of decimals and the text FormatFixed must give. Halves round
    // away from zero (12.5 gives "13", -2.5 gives "-3"), a carry can add a digit (9.999 at two
    // decimals gives "10.00"), and a negative value that rounds to zero, like -0.4, prints "0"
    // with no minus sign.
    void fixedPatterns_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("text");
        QTest::newRow("rpm 1000") << 80 * 12.5 << 0 << "1000";
        QTest::newRow("rpm w=1") << 12.5 << 0 << "13";
        QTest::newRow("310.5") << 310.5 << 0 << "311";
        QTest::newRow("-2.5") << -2.5 << 0 << "-3";
        QTest::newRow("maf 3*5") << (3 * 5) * 0.001 << 2 << "0.02";
        QTest::newRow("battery 150") << (150 * 80) * 0.001 << 2 << "12.00";
        QTest::newRow("o2 45") << (45 * 10) * 0.001 << 3 << "0.450";
        QTest::newRow("inj 2.91") << 291 / 100.0 << 2 << "2.91";
        QTest::newRow("rounds up carry") << 9.999 << 2 << "10.00";
        QTest::newRow("small") << 0.004 << 2 << "0.00";
        QTest::newRow("half small") << 0.005 << 2 << "0.01";
        QTest::newRow("zero") << 0.0 << 0 << "0";
        QTest::newRow("big") << 819187.5 << 0 << "819188";
        QTest::newRow("negative tiny") << -0.4 << 0 << "0";
        // (140 - 50) * 1.8 + 32 is 162 + 32, so 194 with no decimals.
        QTest::newRow("F temp") << (140 - 50) * 1.8 + 32 << 0 << "194";
        // 510 * 0.621 is 316.71, which rounds to "317".
        QTest::newRow("mph 255") << (255 + 255) * 0.621 << 0 << "317";
    }
    void fixedPatterns() {
        QFETCH(double, value);
        QFETCH(int, decimals);
        QFETCH(QString, text);
        QCOMPARE(FormatFixed(value, decimals), text);
    }
    // FormatShortest prints a whole value without a point (74) and keeps a sign; 0.1 + 0.2 is not
    // exactly 0.3 as a double, yet it must print "0.3", so the function does not print every digit
    // needed to tell the two doubles apart.
    void shortest() {
        QCOMPARE(FormatShortest(23.25), QStringLiteral("23.25"));
        QCOMPARE(FormatShortest(74), QStringLiteral("74"));
        QCOMPARE(FormatShortest(-0.5), QStringLiteral("-0.5"));
        QCOMPARE(FormatShortest(0.1 + 0.2), QStringLiteral("0.3"));
    }
    // The one reading of a text's leading number, which every value reader
    // shares (fields, displays, stored colour and style numbers).
    void leadingNumber_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("has");
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("end");  // index after the number
        // Reading rules the rows set: blanks before the number are spaces, tabs and line feeds
        // only, a sign must touch the digits, the number ends at the first character it cannot
        // take (a comma, a second point, a space), and end is the index just past the last
        // character read, or -1 where nothing is read.
        QTest::newRow("whole") << "100" << true << 100.0 << 3;
        QTest::newRow("two decimals") << "12.00" << true << 12.0 << 5;
        QTest::newRow("three decimals") << "0.450" << true << 0.45 << 5;
        QTest::newRow("leading point") << ".450" << true << 0.45 << 4;
        QTest::newRow("trailing point") << "7." << true << 7.0 << 2;
        QTest::newRow("negative") << "-10" << true << -10.0 << 3;
        QTest::newRow("plus") << "+2.5" << true << 2.5 << 4;
        QTest::newRow("comma stops") << "12,50" << true << 12.0 << 2;
        QTest::newRow("second point stops") << "1.2.3" << true << 1.2 << 3;
        QTest::newRow("trailing text") << "62 MPH" << true << 62.0 << 2;
        QTest::newRow("spaces") << "  5" << true << 5.0 << 3;
        QTest::newRow("tab") << "\t5" << true << 5.0 << 2;
        QTest::newRow("line feed") << "\n5" << true << 5.0 << 2;
        QTest::newRow("spaces tabs lf") << " \t\n-3.5x" << true << -3.5 << 7;
        // A carriage return before the number counts as text, so "\r5" yields no number, while one
        // after it ("14.2\r\n") just ends the number at index 4.
        QTest::newRow("carriage return is no blank") << "\r5" << false << 0.0 << -1;
        QTest::newRow("blank after the sign") << "- 5" << false << 0.0 << -1;
        QTest::newRow("CR LF after the number") << "14.2\r\n" << true << 14.2 << 4;
        // An exponent is read only when digits follow the e and its optional sign; otherwise the
        // number ends before the e, so "7e" and "7e-x" both give 7 with end 1.
        QTest::newRow("exponent") << "1.5E2" << true << 150.0 << 5;
        QTest::newRow("small exponent") << "25e-1 V" << true << 2.5 << 5;
        QTest::newRow("exponent with plus") << "3e+2" << true << 300.0 << 4;
        QTest::newRow("bare e") << "7e" << true << 7.0 << 1;
        QTest::newRow("e and a sign only") << "7e-x" << true << 7.0 << 1;
        // A value beyond the range of a double gives no number at all, whether it comes from the
        // exponent or from 400 nines; a value too small to hold reads as 0 with the whole text
        // consumed (end 6).
        QTest::newRow("overflow") << "1e400" << false << 0.0 << -1;
        QTest::newRow("overflow in digits") << QString(400, u'9') << false << 0.0 << -1;
        QTest::newRow("underflow") << "1e-400" << true << 0.0 << 6;
        // Long digit runs that fit are read in full: "1" and 60 zeros is 1e60 with end 61; 80
        // leading zeros and "12.5" end at 84; "0." with 70 zeros and a 5 is 5e-71, ending at 73.
        QTest::newRow("many digits") << QStringLiteral("1") + QString(60, u'0') << true << 1e60 << 61;
        QTest::newRow("many leading zeros")
            << QString(80, u'0') + QStringLiteral("12.5") << true << 12.5 << 84;
        QTest::newRow("many fraction zeros")
            << QStringLiteral("0.") + QString(70, u'0') + QStringLiteral("5") << true << 5e-71 << 73;
        // "-0" counts as a number, reading as zero, with both characters consumed.
        QTest::newRow("zero") << "-0" << true << 0.0 << 2;
        QTest::newRow("N/A") << "N/A" << false << 0.0 << -1;
        QTest::newRow("empty") << "" << false << 0.0 << -1;
        QTest::newRow("word") << "LEAN" << false << 0.0 << -1;
        QTest::newRow("sign only") << "-" << false << 0.0 << -1;
        QTest::newRow("point only") << "." << false << 0.0 << -1;
    }
    // Both readers run on each row: ReadLeadingNumber with the index past the number, and
    // LeadingNumber, which gives 0.0 wherever no number is read, as the value column of the
    // failing rows holds.
    void leadingNumber() {
        QFETCH(QString, text);
        QFETCH(bool, has);
        QFETCH(double, value);
        QFETCH(int, end);
        // -1 is what the failing rows expect to find here after the call.
        qsizetype after = -1;
        const std::optional<double> v = ReadLeadingNumber(text, &after);
        QCOMPARE(v.has_value(), has);
        if (has) QCOMPARE(*v, value);
        QCOMPARE(after, qsizetype(end));
        QCOMPARE(LeadingNumber(text), value);
    }
    // Unlike the leading-number reader, which stops at a comma, ParseDisplayNumber takes "12,50"
    // as 12.5, so a comma works as the decimal point; it returns false for "N/A" and for a null
    // string.
    void parseNumber() {
        double v = 0;
        QVERIFY(ParseDisplayNumber(QStringLiteral("12,50"), v));
        QCOMPARE(v, 12.5);
        QVERIFY(ParseDisplayNumber(QStringLiteral("12.50"), v));
        QVERIFY(!ParseDisplayNumber(QStringLiteral("N/A"), v));
        QVERIFY(!ParseDisplayNumber(QString(), v));
    }
    // Sections and keys match whatever their case. A key not in the file reads as its default
    // turned into text, an int as its digits and true as "True". The inner scope ends the first
    // store before a second opens the same path, so the second reads only what reached the file.
    void settingsCaseInsensitive() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("s.ini"));
        {
            SettingsStore s(path);
            // The folder is new and holds no file yet, so the default comes back as text.
            QCOMPARE(s.ReadSetting("Settings", "BARFG1", 16711680), QStringLiteral("16711680"));
            QVERIFY(s.WriteSetting("Settings", "BARfG1", "255"));
            // "settings" names the same section as "Settings", so the second store finds both keys
            // through "Settings".
            QVERIFY(s.WriteSetting("settings", "HicasInit", "FFFFE4"));
            QCOMPARE(s.ReadSetting("Settings", "BARFG1", 0), QStringLiteral("255"));
        }
        SettingsStore again(path);
        QCOMPARE(again.ReadSetting("SETTINGS", "barfg1", 0), QStringLiteral("255"));
        QCOMPARE(again.ReadSetting("Settings", "Hicasinit", "x"), QStringLiteral("FFFFE4"));
        QCOMPARE(again.ReadSetting("Settings", "Display Warning", true), QStringLiteral("True"));
        // a later write in another case replaces the one value
        QVERIFY(again.WriteSetting("Settings", "barFG1", "1"));
        QCOMPARE(again.ReadSetting("Settings", "BARFG1", 0), QStringLiteral("1"));
    }
    // The settings file is the INI text Qt's settings class writes: a value
    // written there (by earlier versions of the program) reads back the
    // same, and a value the store writes gives the very bytes Qt writes for
    // it, so a file the store writes reads the same with Qt as well.
    void settingsFileFormat_data() {
        // Each row holds a section, key and value with something the INI text must escape, quote
        // or encode: blanks, commas, quotes, backslashes, signs, control characters, non-ASCII
        // text, a leading @, or a section placed before or after the existing ones.
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        const QString s = QStringLiteral("Settings");
        // Saves repeating QTest::newRow and the three values on each row.
        auto row = [](const char* name, const QString& section, const QString& key, const QString& value) {
            QTest::newRow(name) << section << key << value;
        };
        row("plain", s, QStringLiteral("Temp"), QStringLiteral("C"));
        // A null value must give the same line Qt writes for an empty one.
        row("empty", s, QStringLiteral("Database File Path"), QString());
        row("blanks inside", s, QStringLiteral("Gauge Draw Mode"), QStringLiteral("MASK PEN"));
        row("blanks at the ends", s, QStringLiteral("Database File Name"), QStringLiteral("  ENGINE codes \t "));
        row("a comma", s, QStringLiteral("Database File Name2"), QStringLiteral("A/T, 4-speed"));
        row("commas only", s, QStringLiteral("x"), QStringLiteral(",,"));
        row("quotes", s, QStringLiteral("x"), QStringLiteral("say \"hi\" \""));
        row("backslashes", s, QStringLiteral("Database File Path"), QStringLiteral("C:\\Program Files\\codes.mdb\\"));
        row("equals signs", s, QStringLiteral("x"), QStringLiteral("a=b=="));
        row("semicolons", s, QStringLiteral("x"), QStringLiteral("; not a comment;"));
        row("all of them", s, QStringLiteral("x"), QStringLiteral(" \"a\\b\", c=d; e "));
        row("non-ASCII", s, QStringLiteral("x"), QStringLiteral("Überdruck ✓ 😀 ¼"));
        row("control characters", s, QStringLiteral("DTC"), QStringLiteral("a\tb\nc\rd\x01" "e\x1f\x7f" "f\a\b\f\v"));
        row("a control character before hex digits", s, QStringLiteral("x"), QStringLiteral("\x01" "1aF9g"));
        row("a NUL character", s, QStringLiteral("x"), QString(QChar(0)) + QStringLiteral("12ab"));
        // In Qt's INI text a value starting with @ marks a typed value, so these rows test that
        // the store writes a leading @ as Qt does and reads it back as plain text.
        row("a leading @", s, QStringLiteral("x"), QStringLiteral("@Invalid()"));
        row("a leading @@", s, QStringLiteral("x"), QStringLiteral("@@String(x)"));
        row("a negative colour", s, QStringLiteral("FrameBarBG"), QStringLiteral("-2147483633"));
        row("a key with blanks", s, QStringLiteral("Display Warning"), QStringLiteral("False"));
        row("a key with signs", s, QStringLiteral("a=b;c,d \"e\" %41 [x]"), QStringLiteral("1"));
        row("a key with a backslash", s, QStringLiteral("a\\b"), QStringLiteral("1"));
        // A slash in a QSettings key separates groups, and Qt writes it in the file as a
        // backslash; the store must give the same bytes and read the key back as "a/b".
        row("a key with a slash", s, QStringLiteral("a/b"), QStringLiteral("1"));
        row("a key of letters Qt keeps", s, QStringLiteral("Key_1-2.x"), QStringLiteral("1"));
        row("a non-ASCII key", s, QStringLiteral("Größe ✓"), QStringLiteral("1"));
        row("a section with blanks", QStringLiteral("MEMScan Delay Settings"), QStringLiteral("Delay1"), QStringLiteral("20"));
        // Qt keeps keys outside any group in a section called General, so a group whose name
        // matches that but for case must come out as Qt writes it.
        row("a section named general", QStringLiteral("general"), QStringLiteral("k"), QStringLiteral("v"));
        row("a non-ASCII section", QStringLiteral("Réglages ✓"), QStringLiteral("k"), QStringLiteral("v"));
        // Qt writes sections in sorted order, so the new section must land before or after the
        // base file's "Delay Settings" and "Settings" just where Qt puts it.
        row("a section sorted first", QStringLiteral("Aa"), QStringLiteral("k"), QStringLiteral("v"));
        row("a section sorted last", QStringLiteral("zz"), QStringLiteral("k"), QStringLiteral("v"));
    }
    // The same base keys go into two files through QSettings; Qt then writes the row's key into
    // one and the store into the other, and both files must hold the same bytes. The store must
    // also read the Qt-written file: unusable() gives an empty text for a file it accepts, and
    // both the row's key and a base key read back.
    void settingsFileFormat() {
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QTemporaryDir dir;
        const QString byQt = dir.filePath(QStringLiteral("qt.ini")), byStore = dir.filePath(QStringLiteral("store.ini"));
        // a file of the old store with some keys already
        auto base = [](QSettings& q) {
            q.setValue(QStringLiteral("Settings/Temp"), QStringLiteral("F"));
            q.setValue(QStringLiteral("Settings/Speed"), QStringLiteral("KPH"));
            q.setValue(QStringLiteral("Delay Settings/Delay1"), QStringLiteral("10"));
        };
        {
            QSettings q(byStore, QSettings::IniFormat);
            base(q);
        }
        {
            QSettings q(byQt, QSettings::IniFormat);
            base(q);
            q.setValue(section + QLatin1Char('/') + key, value);
        }
        // No row's value is this text, so a key the store misses shows as a mismatch.
        const QString none = QStringLiteral("<none>");
        SettingsStore read(byQt);
        QCOMPARE(read.unusable(), QString());
        QCOMPARE(read.ReadSetting(section, key, none), value);
        QCOMPARE(read.ReadSetting(QStringLiteral("Delay Settings"), QStringLiteral("Delay1"), none), QStringLiteral("10"));
        {
            SettingsStore written(byStore);
            QVERIFY(written.WriteSetting(section, key, value));
        }
        QFile a(byQt), b(byStore);
        QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
        QCOMPARE(b.readAll(), a.readAll());
    }

    // A settings file edited by hand (or by another tool) reads as Qt's
    // settings class read it; a write of another key keeps each value as Qt
    // reads it, of the same kind: values Qt kept as no text (lists) and
    // bytes (which need be no UTF-8) included.
    void settingsFileReading_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        // Most rows use section "Settings" and key "k"; whatever Qt reads for each text is the
        // expected value, so the rows need no expected column.
        auto row = [](const char* name, const QByteArray& text, const char* section = "Settings", const char* key = "k") {
            QTest::newRow(name) << text << QString::fromUtf8(section) << QString::fromUtf8(key);
        };
        row("comments", "; first\n[Settings] ; the section\nk = v ; the value\n;k=w\n");
        row("Windows lines", "[Settings]\r\nk=v\r\nj=w\r\n");
        row("a byte-order mark", "\xEF\xBB\xBF[Settings]\nk=v\n");
        row("blanks around", "  [ Settings ]  \n\t k \t=\t v w \t\n");
        row("quoted", "[Settings]\nk=\" a;b, c=d \"\n");
        row("quoted in parts", "[Settings]\nk=\"a\" b \"c\"  \n");
        row("quotes over lines", "[Settings]\nk=\"a\nb\"\n");
        row("a line going on", "[Settings]\nk=a\\\nb\n");
        row("escapes", "[Settings]\nk=\\x41\\x4g\\101\\8\\q\\\"\\?\\'\n");
        row("an escape at the end", "[Settings]\nk=ab\\x\n");
        row("a key twice", "[Settings]\nk=1\nk=2\n");
        row("a section twice", "[Settings]\nk=1\n[Other]\nj=2\n[Settings]\nk=3\n");
        row("a section named again in another case", "[settings]\nk=1\n[Settings]\nk=2\n");
        // Qt reads "a, b" as a list rather than text, so its kind must come through a rewrite
        // unchanged.
        row("a list", "[Settings]\nk=a, b\n");
        row("a list with a quoted part", "[Settings]\nk=\"a\", b\n");
        row("no value", "[Settings]\nk=@Invalid()\n");
        row("a byte array", "[Settings]\nk=@ByteArray(caf\\xc3\\xa9)\n");
        row("bytes that are no UTF-8", "[Settings]\nk=@ByteArray(\\xff\\x80" "ab)\n");
        row("bytes with a NUL", "[Settings]\nk=@ByteArray(\\0\\x1\\x2)\n");
        row("bytes quoted", "[Settings]\nk=\"@ByteArray(a;b)\"\n");
        row("an unknown escape before blanks", "[Settings]\nk=a \\q  \n");
        row("an unknown escape before a tab", "[Settings]\nk=a\\q\t\n");
        row("a string", "[Settings]\nk=@String(x)\n");
        row("a doubled @", "[Settings]\nk=@@x\n");
        row("a rectangle", "[Settings]\nk=@Rect(1 2 3 4)\n");
        row("no rectangle", "[Settings]\nk=@Rect(1 2)\n");
        row("an @ alone", "[Settings]\nk=@x\n");
        // The section and key columns give the names as Qt reads them after its % escapes; in the
        // wide-character row they are written as UTF-8 bytes.
        row("escaped names", "[Delay%20Settings]\nDelay%201=5\n", "Delay Settings", "Delay 1");
        row("escaped wide names", "[%U00e9]\n%U2713=5\n", "\xC3\xA9", "\xE2\x9C\x93");
        // Qt reads a backslash in a key as the slash that separates groups, so the key is asked
        // for as "a/b".
        row("a slash in a key", "[Settings]\na\\b=5\n", "Settings", "a/b");
        row("the general section", "[General]\nk=top\n[%General]\nk=named\n", "General");
        row("a line without =", "[Settings]\nnothing here\nk=v\n");
        // An empty section means a key outside any group; the test then asks for the key alone.
        row("no section", "k=v\n", "", "k");
        row("a section not closed", "[Settings\nk=v\n");
        row("non-ASCII text", "[Settings]\nk=Gr\xC3\xB6\xC3\x9F" "e\n");
        row("a cut UTF-8 sequence", "[Settings]\nk=ab\xC3\n");
    }
    // The file holds the row's bytes exactly. Qt's reading of the key, as text and as a typed
    // value, is taken first; the store must read the same text before and after writing an
    // unrelated key, and once the store is gone Qt must read the same text and the same kind of
    // value from the rewritten file, and a new store must agree.
    void settingsFileReading() {
        QFETCH(QByteArray, text);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("settings.ini"));
        QVERIFY(twtest::MakeBadFile(path, twtest::BadFile::Bytes, text));
        const QString full = section.isEmpty() ? key : section + QLatin1Char('/') + key;
        const QString none = QStringLiteral("<none>");
        // Each call builds its own QSettings on the path, so it reads the file as it stands at
        // that moment.
        auto byQtValue = [&] {
            QSettings q(path, QSettings::IniFormat);
            return q.value(full);
        };
        auto byQt = [&] {
            const QVariant v = byQtValue();
            return v.isValid() ? v.toString() : none;
        };
        const QString expected = byQt();
        const QVariant kept = byQtValue();
        {
            SettingsStore store(path);
            QCOMPARE(store.ReadSetting(section, key, none), expected);
            QVERIFY(store.WriteSetting(QStringLiteral("Another"), QStringLiteral("one"), QStringLiteral("1")));
            QCOMPARE(store.ReadSetting(section, key, none), expected);
        }
        QCOMPARE(byQt(), expected);
        const QVariant keptAfter = byQtValue();
        // Comparing the type names first makes a value rewritten as another kind, a list kept as
        // text for one, fail by name.
        QCOMPARE(keptAfter.metaType().name(), kept.metaType().name());
        QCOMPARE(keptAfter, kept);
        SettingsStore again(path);
        QCOMPARE(again.ReadSetting(section, key, none), expected);
    }

    // Sections whose names differ only in case (a file edited by hand, or
    // written by another tool): a key is found in whichever of them holds it
    // (the first in sorted order where several do), and written back there;
    // a key none holds goes with the program's other keys, to the one
    // spelled as the program spells it, or else to the first of them.
    void settingsCaseTwinSections_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("read");  // the value read, before the write
        QTest::addColumn<QByteArray>("written");  // the file once "new" is written there
        // The written files show sections in sorted byte order (upper case before lower), a blank
        // line between them and keys sorted inside each section; a key keeps the spelling it has
        // in the file.
        QTest::newRow("the key in the second section") << QByteArray("[SETTINGS]\nOther=1\n[Settings]\nTemp=C\n")
            << "Settings" << "Temp" << "C" << QByteArray("[SETTINGS]\nOther=1\n\n[Settings]\nTemp=new\n");
        QTest::newRow("the key in the second section, asked in the first's case")
            << QByteArray("[Settings]\nTemp=C\n[SETTINGS]\nOther=1\n") << "SETTINGS" << "temp" << "C"
            << QByteArray("[SETTINGS]\nOther=1\n\n[Settings]\nTemp=new\n");
        QTest::newRow("the key in the first section") << QByteArray("[SETTINGS]\nOther=1\n[Settings]\nTemp=C\n")
            << "settings" << "OTHER" << "1" << QByteArray("[SETTINGS]\nOther=new\n\n[Settings]\nTemp=C\n");
        // Temp is in "settings" and "Settings"; "Settings" sorts first because upper case sorts
        // before lower, so B is read and that line replaced, while "settings" keeps A.
        QTest::newRow("the key in three sections")
            << QByteArray("[settings]\nTemp=A\n[Settings]\nTemp=B\n[SETTINGS]\nX=1\n") << "Settings" << "Temp" << "B"
            << QByteArray("[SETTINGS]\nX=1\n\n[Settings]\nTemp=new\n\n[settings]\nTemp=A\n");
        QTest::newRow("the key in no section") << QByteArray("[SETTINGS]\nOther=1\n[Settings]\nTemp=C\n")
            << "Settings" << "Speed" << "<none>" << QByteArray("[SETTINGS]\nOther=1\n\n[Settings]\nSpeed=new\nTemp=C\n");
        // No section is spelled "Settings", so Speed goes to the first in sorted order,
        // "SETTINGS", beside Other.
        QTest::newRow("the key in no section, none spelled as asked")
            << QByteArray("[settings]\nTemp=C\n[SETTINGS]\nOther=1\n") << "Settings" << "Speed" << "<none>"
            << QByteArray("[SETTINGS]\nOther=1\nSpeed=new\n\n[settings]\nTemp=C\n");
        // Both sections hold the key in different case; the first in sorted order, "Settings",
        // wins, and its key is written back as TEMP, keeping the file's spelling.
        QTest::newRow("twin keys in twin sections") << QByteArray("[Settings]\nTEMP=C\n[settings]\ntemp=F\n")
            << "SETTINGS" << "Temp" << "C" << QByteArray("[Settings]\nTEMP=new\n\n[settings]\ntemp=F\n");
    }
    // The store reads the old value, writes "new" and reads it back; once it is destroyed the file
    // must equal the row's bytes exactly and a new store must read "new".
    void settingsCaseTwinSections() {
        QFETCH(QByteArray, text);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, read);
        QFETCH(QByteArray, written);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("settings.ini"));
        QVERIFY(twtest::MakeBadFile(path, twtest::BadFile::Bytes, text));
        {
            SettingsStore store(path);
            QCOMPARE(store.ReadSetting(section, key, "<none>"), read);
            QVERIFY(store.WriteSetting(section, key, QStringLiteral("new")));
            QCOMPARE(store.ReadSetting(section, key, "<none>"), QStringLiteral("new"));
        }
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), written);
        SettingsStore again(path);
        QCOMPARE(again.ReadSetting(section, key, "<none>"), QStringLiteral("new"));
    }
    // Nothing can be created under /proc on Linux, so the save must fail, return false and fill
    // the error text.
    void settingsWriteFailure() {
        SettingsStore s(QStringLiteral("/proc/no-such-dir/settings.ini"));
        QString err;
        QVERIFY(!s.WriteSetting("Settings", "Temp", "C", &err));
        QVERIFY(!err.isEmpty());
    }
    // The writes that failed saves could not take wait for the next save,
    // one a key however often it failed: the last value, in the spelling
    // first written, in the order of the last writes.
    void settingsUnsavedKeepTheLastOfEachKey() {
        // unsaved lists the pending writes as section/key=value, in the store's order.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("settings.ini"));
        SettingsStore s(path);
        auto unsaved = [&s] {
            QStringList out;
            for (const SettingsStore::Write& w : s.unsavedWrites()) out << w.section + "/" + w.key + "=" + w.value;
            return out;
        };
        {
            twtest::FileSizeLimit full(0);  // every save fails
            QVERIFY(full.ok());
            // Trace: Temp=C, Speed=KPH and D1=5 fail; then TEMP=F under "settings" replaces Temp,
            // keeps the spelling "Settings/Temp" and moves it after D1; the two Speed=MPH writes
            // leave one Speed, moved last. Hence D1, Temp, Speed.
            QVERIFY(!s.WriteSetting("Settings", "Temp", "C"));
            QVERIFY(!s.WriteSettings({{"Settings", "Speed", "KPH"}, {"Delay Settings", "D1", "5"}}));
            QVERIFY(!s.WriteSetting("settings", "TEMP", "F"));
            QVERIFY(!s.WriteSetting("Settings", "Speed", "MPH"));
            QVERIFY(!s.WriteSetting("Settings", "Speed", "MPH"));
            QCOMPARE(unsaved(), QStringList({"Delay Settings/D1=5", "Settings/Temp=F", "Settings/Speed=MPH"}));
            // A read sees the pending value even though no save took it.
            QCOMPARE(s.ReadSetting("SETTINGS", "temp", ""), QStringLiteral("F"));
        }
        // Once saves work again, the next write saves the pending writes along with it and empties
        // the list; the file holds all four keys, with the blank in the section name written as
        // %20.
        QVERIFY(s.WriteSetting("Settings", "RefreshDelay", "7"));
        QCOMPARE(unsaved(), QStringList());
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("[Delay%20Settings]\nD1=5\n\n[Settings]\nRefreshDelay=7\nSpeed=MPH\nTemp=F\n"));
    }
    // A file the user names is read only when it is a regular file (or a
    // link to one); anything else is refused at once with why, a pipe
    // without a writer included (a waiting open would hang here).
    void userFileOpening_data() {
        QTest::addColumn<twtest::BadFile>("kind");
        QTest::addColumn<bool>("link");  // a symbolic link to the file made so
        QTest::addColumn<QString>("error");  // empty: opens, reads the bytes
        using twtest::BadFile;
        const QString pipe = twtest::kPipeText;
        const QString device = twtest::kDeviceText;
        QTest::newRow("a file") << BadFile::Bytes << false << QString();
        QTest::newRow("a link to a file") << BadFile::Bytes << true << QString();
        // A missing name and a folder give the system's text for the errno value, as
        // qt_error_string gives it; a pipe and a device give the fixed texts of the test support.
        QTest::newRow("missing") << BadFile::Missing << false << qt_error_string(ENOENT);
        QTest::newRow("a dangling link") << BadFile::Missing << true << qt_error_string(ENOENT);
        QTest::newRow("a pipe") << BadFile::Pipe << false << pipe;
        QTest::newRow("a link to a pipe") << BadFile::Pipe << true << pipe;
        QTest::newRow("a folder") << BadFile::Directory << false << qt_error_string(EISDIR);
        QTest::newRow("a link to a folder") << BadFile::Directory << true << qt_error_string(EISDIR);
        QTest::newRow("a device") << BadFile::Device << false << device;
    }
    // The target is made of the row's kind and reached directly or through a symbolic link;
    // OpenUserFileForReading and CheckUserFile under the existing-file rule must both accept or
    // both refuse it, with the same words.
    void userFileOpening() {
        QFETCH(twtest::BadFile, kind);
        QFETCH(bool, link);
        QFETCH(QString, error);
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("target"));
        const QString path = link ? dir.filePath(QStringLiteral("link")) : target;
        QVERIFY(twtest::MakeBadFile(target, kind, "bytes\r\n"));
        if (link) QVERIFY(QFile::link(target, path));
        // The guard is asked after the open whether it freed a reader; it must not have.
        const twtest::PipeGuard guard(path);

        QFile f;
        // "untouched" shows whether the call wrote an error text; on success it must stay as it
        // is.
        QString why = QStringLiteral("untouched");
        QCOMPARE(OpenUserFileForReading(f, path, &why), error.isEmpty());
        QVERIFY(!guard.freedAReader());  // the open never waited
        QString checked;
        QCOMPARE(CheckUserFile(path, FileRule::ExistingFile, &checked), error.isEmpty());
        if (!error.isEmpty()) {
            QCOMPARE(why, error);
            QCOMPARE(checked, error);
            QVERIFY(!f.isOpen());
            return;
        }
        QCOMPARE(why, QStringLiteral("untouched"));
        QCOMPARE(::fcntl(f.handle(), F_GETFL) & O_NONBLOCK, 0);  // reads wait for the disk as ever
        // Seven bytes: "bytes" and CR LF; reading after a seek to 2 gives the rest unchanged, CR
        // LF kept as bytes.
        QCOMPARE(f.size(), 7);
        QCOMPARE(f.readAll(), QByteArray("bytes\r\n"));
        QVERIFY(f.atEnd());
        QVERIFY(f.seek(2));
        QCOMPARE(f.readAll(), QByteArray("tes\r\n"));
    }

    // The one check of a name, by its rule: what each takes of a link and of
    // a name that holds nothing; a pipe, a folder and a name whose folder is
    // a file are refused under every rule with the readers' words.
    void fileRules_data() {
        QTest::addColumn<twtest::BadFile>("kind");
        QTest::addColumn<bool>("link");  // a symbolic link to the name made so
        QTest::addColumn<QStringList>("answers");  // per rule: empty when taken, else why
        using twtest::BadFile;
        // ok is empty, which the answers column reads as taken.
        const QString ok, none = qt_error_string(ENOENT), linkText = QStringLiteral("Is a link, not a file"),
                          dangling = QStringLiteral("Is a link to nothing, not a file"), pipe = twtest::kPipeText,
                          folder = qt_error_string(EISDIR), notDir = qt_error_string(ENOTDIR);
        // ExistingFile, FileOrNew, FileOrNothing, FileOrNothingNoLinks
        QTest::newRow("a file") << BadFile::Bytes << false << QStringList{ok, ok, ok, ok};
        // Only FileOrNothingNoLinks refuses a link, even one to a regular file.
        QTest::newRow("a link to a file") << BadFile::Bytes << true << QStringList{ok, ok, ok, linkText};
        // A name with nothing there is refused only by ExistingFile.
        QTest::newRow("nothing") << BadFile::Missing << false << QStringList{none, ok, ok, ok};
        // A dangling link is taken by FileOrNew alone; FileOrNothing refuses it with its own
        // words, unlike a name with nothing there.
        QTest::newRow("a link to nothing") << BadFile::Missing << true << QStringList{none, ok, dangling, linkText};
        QTest::newRow("a pipe") << BadFile::Pipe << false << QStringList{pipe, pipe, pipe, pipe};
        QTest::newRow("a link to a pipe") << BadFile::Pipe << true << QStringList{pipe, pipe, pipe, linkText};
        QTest::newRow("a folder") << BadFile::Directory << false << QStringList{folder, folder, folder, folder};
        // The name gets "/x" added in the test, so its folder part is a regular file and every
        // rule gives ENOTDIR's text.
        QTest::newRow("below a file") << BadFile::Bytes << false << QStringList{notDir, notDir, notDir, notDir};
    }
    void fileRules() {
        QFETCH(twtest::BadFile, kind);
        QFETCH(bool, link);
        QFETCH(QStringList, answers);
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("target"));
        QString path = link ? dir.filePath(QStringLiteral("link")) : target;
        QVERIFY(twtest::MakeBadFile(target, kind, "bytes"));
        if (link) QVERIFY(QFile::link(target, path));
        // Only this row looks below the target; it is picked by its data tag.
        if (QString::fromLatin1(QTest::currentDataTag()) == QLatin1String("below a file")) path += QStringLiteral("/x");
        // The guard watches the target itself, the pipe where there is one, even when the name
        // checked is a link.
        const twtest::PipeGuard guard(target);
        const FileRule rules[] = {FileRule::ExistingFile, FileRule::FileOrNew, FileRule::FileOrNothing,
                                  FileRule::FileOrNothingNoLinks};
        // The four rules run in the order of the answers column.
        for (int i = 0; i < 4; ++i) {
            QString why;
            QCOMPARE(CheckUserFile(path, rules[i], &why), answers[i].isEmpty());
            QCOMPARE(why, answers[i]);
        }
        QVERIFY(!guard.freedAReader());
    }

    // A writer that streams into a file the user names (a recording, a
    // memory scan) writes regular files only: a pipe, with or without a
    // reader, a folder or a device is refused at once with why, never
    // waited on; a file there already is emptied, a missing one made.
    void userFileWriting_data() {
        // 0: the opening alone; 1: a sequence log; 2: a memory scan; 3: a
        // random log; 4: a data file; 5: the connection log
        QTest::addColumn<int>("writer");
        QTest::addColumn<twtest::BadFile>("kind");
        QTest::addColumn<bool>("reader");  // the pipe is open for reading meanwhile
        QTest::addColumn<QString>("error");  // empty: written
        using twtest::BadFile;
        const QString pipe = twtest::kPipeText;
        QTest::newRow("a file") << 0 << BadFile::Bytes << false << QString();
        QTest::newRow("missing") << 0 << BadFile::Missing << false << QString();
        QTest::newRow("a pipe") << 0 << BadFile::Pipe << false << pipe;
        QTest::newRow("a pipe with a reader") << 0 << BadFile::Pipe << true << pipe;
        QTest::newRow("a link to a pipe") << 0 << BadFile::LinkToPipe << false << pipe;
        QTest::newRow("a folder") << 0 << BadFile::Directory << false << qt_error_string(EISDIR);
        QTest::newRow("a device") << 0 << BadFile::Device << false << twtest::kDeviceText;
        QTest::newRow("a device node") << 0 << BadFile::DeviceNode << false << twtest::kDeviceText;
        QTest::newRow("sequence log, a file") << 1 << BadFile::Bytes << false << QString();
        QTest::newRow("sequence log, a pipe") << 1 << BadFile::Pipe << false << pipe;
        QTest::newRow("sequence log, a pipe with a reader") << 1 << BadFile::Pipe << true << pipe;
        QTest::newRow("memory scan, a file") << 2 << BadFile::Bytes << false << QString();
        QTest::newRow("memory scan, a pipe with a reader") << 2 << BadFile::Pipe << true << pipe;
        // a random log deletes an old file of its name, and nothing else
        QTest::newRow("random log, a file") << 3 << BadFile::Bytes << false << QString();
        QTest::newRow("random log, missing") << 3 << BadFile::Missing << false << QString();
        QTest::newRow("random log, a pipe") << 3 << BadFile::Pipe << false << pipe;
        QTest::newRow("random log, a pipe with a reader") << 3 << BadFile::Pipe << true << pipe;
        QTest::newRow("random log, a link to a pipe") << 3 << BadFile::LinkToPipe << false << pipe;
        QTest::newRow("random log, a folder") << 3 << BadFile::Directory << false << qt_error_string(EISDIR);
        QTest::newRow("random log, a link to a device") << 3 << BadFile::Device << false << twtest::kDeviceText;
        QTest::newRow("random log, a device node") << 3 << BadFile::DeviceNode << false << twtest::kDeviceText;
        QTest::newRow("data file, a file") << 4 << BadFile::Bytes << false << QString();
        QTest::newRow("data file, a pipe with a reader") << 4 << BadFile::Pipe << true << pipe;
        QTest::newRow("data file, a link to a device") << 4 << BadFile::Device << false << twtest::kDeviceText;
        QTest::newRow("connection log, a file") << 5 << BadFile::Bytes << false << QString();
        QTest::newRow("connection log, a pipe with a reader") << 5 << BadFile::Pipe << true << pipe;
        QTest::newRow("connection log, a link to a device") << 5 << BadFile::Device << false << twtest::kDeviceText;
    }
    void userFileWriting() {
        QFETCH(int, writer);
        QFETCH(twtest::BadFile, kind);
        QFETCH(bool, reader);
        QFETCH(QString, error);
        // The row is skipped where the test support reports that no device node can be made.
        if (kind == twtest::BadFile::DeviceNode && !twtest::CanMakeDeviceNode()) QSKIP("no device node can be made here");
        QTemporaryDir dir;
        const QString path = dir.filePath(writer == 2 ? QStringLiteral("scan.txt") : QStringLiteral("out.log"));
        // The old content is longer than anything written, so what is left shows whether a writer
        // emptied, overwrote or appended to the file.
        QVERIFY(twtest::MakeBadFile(path, kind, "old bytes, longer than what is written\r\n"));
        // The identity of what the name stands for is taken before any writer runs, to check after
        // a refusal that nothing was deleted or replaced.
        const QString node = twtest::NodeIdentity(path);
        // Opening a pipe read-only with O_NONBLOCK returns at once even with no writer, and gives
        // the pipe a reader while the writers are tried; these rows check that a pipe is refused
        // even so.
        const int readEnd = reader ? ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK) : -1;
        if (reader) QVERIFY(readEnd >= 0);
        // Closes the read end on every way out of the test, QVERIFY's early returns included.
        const auto closeReadEnd = qScopeGuard([readEnd] {
            if (readEnd >= 0) ::close(readEnd);
        });

        QString why = QStringLiteral("untouched");
        QFile f;
        SequenceLogWriter log;
        MemScanWriter scan;
        RandomLogWriter random;
        // The date the random log writes into its date record.
        const QDate date(2026, 12, 13);
        DataFile data;
        ConnectionLog connections;
        bool opened = false;
        QByteArray expected;
        switch (writer) {
            case 0:
                // Truncate empties the old file, so only "new" remains.
                opened = OpenUserFileForWriting(f, path, QIODevice::WriteOnly | QIODevice::Truncate, &why);
                if (opened) QCOMPARE(f.write("new"), 3);
                f.close();
                expected = "new";
                break;
            case 1:
                opened = log.open(path, LogFamily::Engine, {}, &why);
                log.close();
                // The sequence log's open writes its header line, so after close the file holds
                // only that.
                expected = SequenceLine(LogHeader(LogFamily::Engine));
                break;
            case 2:
                // Nothing is written and expected stays empty: the scan writer's open must leave
                // the old file empty.
                opened = scan.open(path, 0x8000, &why);
                scan.close();
                break;
            case 3:
                opened = random.open(path, {}, date, &why);
                QVERIFY(random.close());
                // no byte of the old file: records 100, 101 and 102 only
                expected = QByteArray((kRandomHeaderRecord - 1) * kLogRecordSize, '\0') +
                           RandomTextRecord(QString::fromLatin1(kRandomLogHeader)) +
                           RandomTextRecord(QStringLiteral("0")) + RandomDateRecord(date);
                break;
            case 5:
                opened = connections.open(path, &why);
                connections.WriteEntry(QStringLiteral("new"));
                connections.close();
                // The connection log appends: the old bytes stay and the entry follows in quotes
                // with CR LF.
                expected = QByteArray("old bytes, longer than what is written\r\n\"new\"\r\n");
                break;
            default:
                // The data file reports failure by throwing DataFileError, whose text becomes why.
                data.setFilename(path);
                try {
                    data.OpenFile();
                    data.WriteStrFixed(QStringLiteral("new"));
                    opened = true;
                } catch (const DataFileError& e) {
                    why = QString::fromStdString(e.what());
                }
                // The data file writes over the start of the old bytes without emptying the file,
                // so the three new bytes replace the first three old ones.
                expected = QByteArray("new") + QByteArray("old bytes, longer than what is written\r\n").mid(3);
                break;
        }
        // Every writer must open exactly when the row expects it to, and on refusal give the row's
        // text.
        QCOMPARE(opened, error.isEmpty());
        if (!error.isEmpty()) {
            QCOMPARE(why, error);
            // the name stands for what it stood for: nothing deleted or
            // put in its place
            QCOMPARE(twtest::NodeIdentity(path), node);
            return;
        }
        QFile back(path);
        QVERIFY(back.open(QIODevice::ReadOnly));
        QCOMPARE(back.readAll(), expected);
    }

    // SettingToBool takes true and false in any case and the numbers 0 and -1; for a text it
    // refuses, the target keeps its value. SettingToInt16 refuses 40000, past 32767, keeping 7;
    // SettingToInt32 refuses letters but takes -2147483633, within its range.
    void settingKinds() {
        bool b = true;
        QVERIFY(SettingToBool("false", b)); QCOMPARE(b, false);
        QVERIFY(SettingToBool("TRUE", b)); QCOMPARE(b, true);
        QVERIFY(SettingToBool("0", b)); QCOMPARE(b, false);
        QVERIFY(SettingToBool("-1", b)); QCOMPARE(b, true);
        b = true;
        QVERIFY(!SettingToBool("yes", b)); QCOMPARE(b, true);
        qint16 s16 = 7;
        QVERIFY(!SettingToInt16("40000", s16)); QCOMPARE(s16, qint16(7));
        QVERIFY(SettingToInt16("40", s16)); QCOMPARE(s16, qint16(40));
        qint32 s32 = 0;
        QVERIFY(!SettingToInt32("abc", s32));
        QVERIFY(SettingToInt32("-2147483633", s32)); QCOMPARE(s32, qint32(-2147483633));
    }
};

// QTEST_MAIN supplies main, which runs this class's tests; the moc include is needed because a
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestCommon)
#include "tst_common.moc"
