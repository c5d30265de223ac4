// The CSV conversion of sequence logs: every column rule over the cases of
// both units, the name rule, the bit and position columns, short and broken
// frame lines, cancel, failures, and rows that always line up with the header.
#include <QLocale>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>
#include <cerrno>

#include "FileSizeLimit.h"
#include "TestSupport.h"
#include "common/NumberFormat.h"
#include "logs/CsvExport.h"

using namespace tw;

namespace {

// Builds a sequence log in memory: the family's header line, one TRUE or FALSE flag line per
// register, then the frame lines, each passed through SequenceLine. A negative flagLines means
// every register gets a flag line. A smaller count cuts the log off inside the flag block, as
// logEndingInsideFlags does with 10. For example, Engine with trueRegs {0x0B} and frames {"32"}
// gives the header, flags with only register 0x0B TRUE, and one frame line "32".
QByteArray LogText(LogFamily family, const QList<int>& trueRegs, const QStringList& frames, int flagLines = -1) {
    const int count = LogRegisterCount(family);
    if (flagLines < 0) flagLines = count;
    QByteArray out = SequenceLine(LogHeader(family));
    for (int r = 0; r < flagLines; ++r)
        out += SequenceLine(trueRegs.contains(r) ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
    for (const QString& f : frames) out += SequenceLine(f);
    return out;
}

// Returns an empty array when the file cannot be opened, so a missing CSV and an empty one look
// the same to callers; convert turns both into no lines.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

}  // namespace

// Every test writes into the one temporary directory, which lives as long as the test object.
// Names such as t.log are reused, so each writeLog overwrites the previous test's file.
class TestCsvExport : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

    // Writes text over any file of that name in the shared directory and returns its path; the
    // matching CSV path comes from CsvPathForLog.
    QString writeLog(const QString& name, const QByteArray& text) {
        const QString path = dir.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(text);
        return path;
    }

    // Converts and returns the CSV's lines (CR LF checked and stripped).
    QList<QByteArray> convert(LogFamily family, const QByteArray& log, CsvUnits units,
                              CsvExporter::Result* result = nullptr) {
        const QString path = writeLog(QStringLiteral("t.log"), log);
        CsvExporter ex;
        // start may already finish or fail; only a More result needs run to drive the rest of the
        // conversion.
        CsvExporter::Result r = ex.start(path, CsvPathForLog(path), family, units);
        if (r == CsvExporter::Result::More) r = ex.run();
        if (result) *result = r;
        const QByteArray csv = ReadAll(CsvPathForLog(path));
        if (csv.isEmpty()) return {};
        // QVERIFY returns from its enclosing function on failure, which a function returning a
        // list cannot do, so it sits in a void lambda: a failure is recorded and the lines are
        // still returned.
        [&] { QVERIFY(csv.endsWith("\r\n")); }();
        // chopped(1) drops only the final LF, so every line, the last included, still ends in CR;
        // the loop checks and strips it. For example, "A\r\nB\r\n" becomes "A\r" and "B\r".
        QList<QByteArray> lines = csv.chopped(1).split('\n');
        for (QByteArray& l : lines) {
            [&] { QVERIFY(l.endsWith('\r')); }();
            l.chop(1);
        }
        return lines;
    }

private slots:
    // Only a .log extension, in any letter case, is replaced, and the new extension is always
    // lower-case ".csv". Any other extension, or none, gets ".csv" appended.
    void nameRule_data() {
        QTest::addColumn<QString>("log");
        QTest::addColumn<QString>("csv");
        QTest::newRow("lower") << "/d/drive.log" << "/d/drive.csv";
        QTest::newRow("upper") << "/d/DRIVE.LOG" << "/d/DRIVE.csv";
        QTest::newRow("mixed") << "/d/Drive.Log" << "/d/Drive.csv";
        QTest::newRow("txt") << "/d/drive.txt" << "/d/drive.txt.csv";
        QTest::newRow("none") << "/d/drive" << "/d/drive.csv";
    }
    void nameRule() {
        QFETCH(QString, log);
        QFETCH(QString, csv);
        QCOMPARE(CsvPathForLog(log), csv);
    }

    // One register (or pair) requested, one frame line: header and row.
    void columns_data() {
        QTest::addColumn<int>("family");  // 0 engine, 1 A/T
        QTest::addColumn<QList<int>>("regs");
        QTest::addColumn<bool>("imperial");  // F and MPH
        QTest::addColumn<QString>("frame");
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<QByteArray>("row");
        const QList<int> none;
        // e and t add rows for the engine and A/T families, so each case reads as name, registers,
        // imperial flag, frame, header and row.
        auto e = [](const char* name, QList<int> regs, bool imp, const char* frame, const char* h, const char* r) {
            QTest::newRow(name) << 0 << regs << imp << QString::fromLatin1(frame) << QByteArray(h) << QByteArray(r);
        };
        auto t = [](const char* name, QList<int> regs, bool imp, const char* frame, const char* h, const char* r) {
            QTest::newRow(name) << 1 << regs << imp << QString::fromLatin1(frame) << QByteArray(h) << QByteArray(r);
        };
        // Registers 00 and 01 form one pair: 0x0BB8 = 3000, and 3000 × 12.5 = 37500. The last
        // byte, 12, feeds the five 0x13 bit columns.
        e("rpm + bits", {0x00, 0x01, 0x13}, false, "0BB812",
          "RPM POSITION,A/C SWITCH,POWER STEERING SWITCH,PARK NEUTRAL SWITCH,START SIGNAL,CLOSED/TPS",
          "37500,ON,OFF,OFF,ON,OFF");
        // With only 00 TRUE, the pair still takes four characters and gives 37500.
        e("rpm pair, partner FALSE", {0x00}, false, "0BB8", "RPM POSITION", "37500");
        // 0x0100 = 256, and 256 × 8 = 2048.
        e("rpm ref", {0x02}, false, "0100", "RPM REFERENCE", "2048");
        // 0x03E8 = 1000, and 1000 × 5 × 0.001 = 5.00.
        e("maf lh", {0x04}, false, "03E8", "MAF VOLTS LH", "5.00");
        e("maf rh odd", {0x06}, false, "0001", "MAF VOLTS RH", "0.01");
        // Celsius is the byte minus 50: 0x00 gives -50, 0x5A = 90 gives 40.
        e("coolant C 00", {0x08}, false, "00", "COOLANT TEMP C", "-50");
        e("coolant C 5A", {0x08}, false, "5A", "COOLANT TEMP C", "40");
        // Fahrenheit converts that: -50 C gives -58 F; 0xFF gives 205 C, and 205 × 9/5 + 32 = 401.
        e("coolant F 00", {0x08}, true, "00", "COOLANT TEMP F", "-58");
        e("coolant F FF", {0x08}, true, "FF", "COOLANT TEMP F", "401");
        // 0x4B = 75 gives 0.750, so hundredths with three decimals; 0xFF gives 2.550.
        e("o2 lh", {0x09}, false, "4B", "O2 SENSOR VOLTS LH", "0.750");
        e("o2 rh", {0x0A}, false, "FF", "O2 SENSOR VOLTS RH", "2.550");
        // 0x32 = 50, doubled, gives 100 km/h, shown as 62 in MPH.
        e("speed kph", {0x0B}, false, "32", "VEHICLE SPEED KPH", "100");
        e("speed mph", {0x0B}, true, "32", "VEHICLE SPEED MPH", "62");
        // 0xAF = 175, and 175 × 0.08 = 14.00.
        e("battery", {0x0C}, false, "AF", "BATTERY VOLTS", "14.00");
        // 0x19 = 25, and 25 × 0.02 = 0.50.
        e("tps", {0x0D}, false, "19", "TPS", "0.50");
        e("fuel temp F", {0x0F}, true, "5A", "FUEL TEMPERATURE F", "104");
        e("intake C", {0x11}, false, "32", "INTAKE AIR TEMPERATURE C", "0");
        // 0xFF = 255, and 255 × 0.02 = 5.100, the same step as TPS but with three decimals.
        e("egt three decimals", {0x12}, false, "FF", "EXHAUST GAS TEMPERATURE", "5.100");
        // Each injector is a pair (14 with 15, 22 with 23): 0x00FA = 250, divided by 100, gives
        // 2.50.
        e("injectors", {0x14, 0x22}, false, "00FA00FA", "INJECTOR TIME LH,INJECTOR TIME RH", "2.50,2.50");
        // Timing is 110 minus the byte: 110 − 150 = -40.
        e("timing", {0x16}, false, "96", "IGNITION TIMING", "-40");
        // 3 / 2 = 1.5 rounds up to 2.
        e("aac half rounds up", {0x17}, false, "03", "AAC VALVE", "2");
        e("alpha", {0x1A, 0x1B, 0x1C, 0x1D}, false, "64656667",
          "A/F ALPHA LH,A/F ALPHA RH,A/F ALPHA LH (SELF LEARN),A/F ALPHA RH (SELF LEARN)", "100,101,102,103");
        e("relays", {0x1E}, false, "C1",
          "A/C RELAY,FUEL PUMP RELAY,VTC SOLENOID,COOLANT FAN LOW,COOLANT FAN HIGH", "ON,ON,OFF,OFF,ON");
        e("solenoids", {0x1F}, false, "48",
          "P/REG CONTROL VALVE,WASTEGATE SOLENOID,IACV - FICD SOLENOID,EGR SOLENOID", "ON,OFF,ON,OFF");
        e("bank", {0x21}, false, "80", "BANK - LH,BANK - RH", "LEAN,RICH");
        // 01 without 00 gives no column, so both the header and the row are empty.
        e("partner alone", {0x01}, false, "12", "", "");
        // Registers the recorder writes as "NOT SUPPORTED", asked for by a
        // hand-edited log: each takes its two characters and gives its own
        // column ("N/A" for 10, nameless for the others) with empty cells.
        e("hand-edited 10", {0x0D, 0x10, 0x11}, false, "32FF5A", "TPS,N/A,INTAKE AIR TEMPERATURE C", "1.00,,40");
        e("hand-edited 0E", {0x0D, 0x0E, 0x0F}, true, "32FF5A", "TPS,,FUEL TEMPERATURE F", "1.00,,104");
        e("hand-edited 18 19", {0x17, 0x18, 0x19, 0x1A}, false, "030000FF", "AAC VALVE,,,A/F ALPHA LH", "2,,,255");
        e("hand-edited 20 between bits", {0x1F, 0x20, 0x21}, false, "48FF80",
          "P/REG CONTROL VALVE,WASTEGATE SOLENOID,IACV - FICD SOLENOID,EGR SOLENOID,,BANK - LH,BANK - RH",
          "ON,OFF,ON,OFF,,LEAN,RICH");
        e("hand-edited 20 before a pair", {0x1D, 0x20, 0x22, 0x23}, false, "64FF00FA",
          "A/F ALPHA RH (SELF LEARN),,INJECTOR TIME RH", "100,,2.50");
        // Unlike a nameless first column, "N/A" stays first and gives a leading empty cell.
        e("hand-edited 10 first", {0x10, 0x11}, false, "FF5A", "N/A,INTAKE AIR TEMPERATURE C", ",40");
        // A nameless first column joins to nothing, in the header and the rows.
        e("hand-edited 0E first", {0x0E, 0x0F}, false, "FF5A", "FUEL TEMPERATURE C", "40");
        // Of five unsupported registers, 0E is nameless and first, so it drops. That leaves four
        // columns, "N/A" and three nameless ones, each with an empty cell.
        e("hand-edited, all five", {0x0E, 0x10, 0x18, 0x19, 0x20}, false, "0102030405", "N/A,,,", ",,,");
        // No register requested: an empty header and an empty row, whatever the frame holds.
        e("none", none, false, "1234", "", "");
        // Hex digits are read in either case: 0xff = 255, doubled, gives 510.
        e("lower-case hex", {0x0B}, false, "ff", "VEHICLE SPEED KPH", "510");

        // A/T speed 0x19 = 25 doubles to 50 KPH (31 MPH). Gear byte 01 shows as 2. Position 0x83
        // sets only POS P/N to ON; the other four stay N/A.
        t("speed gear pos kph", {0x00, 0x0C, 0x0D}, false, "190183",
          "VEHICLE/S SE-AT KPH,GEAR,POS D,POS 2,POS 1,POS P/N,POS R", "50,2,N/A,N/A,N/A,ON,N/A");
        t("speed gear pos mph", {0x00, 0x0C, 0x0D}, true, "190183",
          "VEHICLE/S SE-AT MPH,GEAR,POS D,POS 2,POS 1,POS P/N,POS R", "31,2,N/A,N/A,N/A,ON,N/A");
        // 0x0A = 10 doubles to 20.
        t("mtr speed", {0x01}, false, "0A", "VEHICLE/S SE-MTR KPH", "20");
        t("switches", {0x08}, false, "41",
          "KICKDOWN SWITCH,CLOSED THROTTLE SWITCH,POWER SHIFT SWITCH,W/O THROTTLE / P-SWITCH,ASCD-OD CUT,"
          "ASCD-CRUISE,R-POSITION SWITCH,OD SWITCH",
          "OFF,ON,OFF,OFF,OFF,OFF,OFF,ON");
        t("solenoids", {0x09}, false, "0A",
          "HOLD SWITCH,OVERRUN / C SOLENOID VALVE,SHIFT SOLENOID VALVE B,SHIFT SOLENOID VALVE A", "ON,OFF,ON,OFF");
        t("range bits", {0x0A}, false, "C0", "POS P/N,POS D,POS 2,POS 1", "ON,ON,OFF,OFF");
        // Position 0x86 turns no column ON, so all five read N/A; 0x87 turns on POS R.
        t("position other", {0x0D}, false, "86", "POS D,POS 2,POS 1,POS P/N,POS R", "N/A,N/A,N/A,N/A,N/A");
        t("position R", {0x0D}, false, "87", "POS D,POS 2,POS 1,POS P/N,POS R", "N/A,N/A,N/A,N/A,ON");
        // 0xFF is full scale and gives 100 percent.
        t("tps %", {0x0F}, false, "FF", "TPS %", "100");
        t("line pressure", {0x10}, false, "80", "LINE PRESSURE DUTY", "82");
        // 0x9C = 156, and 156 × 0.08 = 12.48.
        t("battery", {0x04}, false, "9C", "BATTERY", "12.48");
        t("tps volts", {0x02}, false, "64", "TPS VOLTS", "2.00");
        t("fluid", {0x03}, false, "7D", "FLUID TEMPERATURE", "2.50");
        // 0xFF = 255, and 255 × 32 = 8160.
        t("engine speed", {0x06}, false, "FF", "ENGINE SPEED", "8160");
        t("gear 00", {0x0C}, false, "00", "GEAR", "1");
        // 0x64 = 100 doubles to 200 km/h, shown as 124 MPH.
        t("vehicle speed mph", {0x0E}, true, "64", "VEHICLE SPEED MPH", "124");
        t("tcc", {0x11}, false, "7F", "TCC S/V DUTY", "127");
        // 05 uses its two characters, AA, for a nameless empty column, so ENGINE SPEED reads 0x10
        // = 16 × 32 = 512.
        t("hand-edited 05", {0x04, 0x05, 0x06}, false, "9CAA10", "BATTERY,,ENGINE SPEED", "12.48,,512");
        t("hand-edited 07", {0x06, 0x07, 0x08}, false, "10FF41",
          "ENGINE SPEED,,KICKDOWN SWITCH,CLOSED THROTTLE SWITCH,POWER SHIFT SWITCH,W/O THROTTLE / P-SWITCH,"
          "ASCD-OD CUT,ASCD-CRUISE,R-POSITION SWITCH,OD SWITCH",
          "512,,OFF,ON,OFF,OFF,OFF,OFF,OFF,ON");
        t("hand-edited 0B", {0x0A, 0x0B, 0x0C}, true, "C0FF02", "POS P/N,POS D,POS 2,POS 1,,GEAR", "ON,ON,OFF,OFF,,3");
        // All three nameless registers lead, so they all drop and only GEAR (02 gives 3) is left.
        t("hand-edited 05 07 0B first", {0x05, 0x07, 0x0B, 0x0C}, false, "AABBCC02", "GEAR", "3");
    }
    void columns() {
        QFETCH(int, family);
        QFETCH(QList<int>, regs);
        QFETCH(bool, imperial);
        QFETCH(QString, frame);
        QFETCH(QByteArray, header);
        QFETCH(QByteArray, row);
        const LogFamily fam = family == 0 ? LogFamily::Engine : LogFamily::Trans;
        // German formatting would use a comma as the decimal separator. The default locale is
        // switched and then restored before any comparison, so a failed case cannot leave it set
        // for later tests.
        const QLocale saved;
        QLocale::setDefault(QLocale(QLocale::German));  // cells keep "." whatever the locale
        CsvExporter::Result r{};
        // One flag sets both units, so an imperial case is Fahrenheit and MPH together.
        const QList<QByteArray> lines = convert(fam, LogText(fam, regs, {frame}), CsvUnits{imperial, imperial}, &r);
        QLocale::setDefault(saved);
        QCOMPARE(r, CsvExporter::Result::Finished);
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0], header);
        QCOMPARE(lines[1], row);
    }

    // The two-byte values in whole units give the text of their formula in
    // double precision, over every value.
    void pairFormulasOverEveryValue() {
        // Each case pairs a register with its formula on the raw 16-bit value and the decimals the
        // cell must show.
        struct Case {
            int reg;
            double (*f)(double);
            int decimals;
        };
        const Case cases[] = {
            {0x00, [](double v) { return v * 12.5; }, 0},
            {0x02, [](double v) { return v * 8; }, 0},
            {0x04, [](double v) { return v * 5 * 0.001; }, 2},
            {0x14, [](double v) { return v / 100; }, 2},
        };
        // That is 4 × 65536 calls to CsvCells, each given the high and low bytes apart; 0x0BB8,
        // for example, is passed as 0x0B and 0xB8.
        for (const Case& c : cases)
            for (int v = 0; v < 65536; ++v) {
                const QByteArray got = CsvCells(LogFamily::Engine, c.reg, {}, quint8(v >> 8), quint8(v & 0xFF));
                const QByteArray want = FormatFixed(c.f(v), c.decimals).toLatin1();
                // Stops at the first mismatch and reports the register, the value and both texts,
                // rather than thousands of failures.
                if (got != want) QFAIL(qPrintable(QStringLiteral("reg %1 v %2: %3 vs %4").arg(c.reg).arg(v).arg(
                    QString::fromLatin1(got), QString::fromLatin1(want))));
            }
    }

    // Short lines and bytes that are not hex give empty cells and the
    // conversion goes on; the columns stay in place.
    void shortAndBrokenLines_data() {
        QTest::addColumn<int>("family");
        QTest::addColumn<QList<int>>("regs");
        QTest::addColumn<QString>("frame");
        QTest::addColumn<QByteArray>("row");
        // An empty frame line on A/T gives one empty cell per one-byte register: ",,".
        QTest::newRow("empty line, one-byte") << 1 << QList<int>{0x00, 0x03, 0x0C} << "" << QByteArray(",,");
        QTest::newRow("empty line, pair") << 0 << QList<int>{0x00, 0x0B} << "" << QByteArray(",");
        // 00 reads "00FA" = 250 × 12.5 = 3125. The 14 pair finds only "01", a single byte, so its
        // cell is empty.
        QTest::newRow("pair missing low byte") << 0 << QList<int>{0x00, 0x14} << "00FA01" << QByteArray("3125,");
        // 14 reads 00FA = 2.50. The 22 pair finds only "00" and takes nothing from earlier
        // characters, so its cell is empty.
        QTest::newRow("pair never borrows") << 0 << QList<int>{0x14, 0x22} << "00FA00" << QByteArray("2.50,");
        // 0B reads "32" = 100; 0C finds a lone "5", which is not a full byte, so its cell is
        // empty.
        QTest::newRow("odd last char") << 0 << QList<int>{0x0B, 0x0C} << "325" << QByteArray("100,");
        // "ZZ" empties only 0B's cell; 0C still reads its own "AF" at its place and gives 14.00.
        QTest::newRow("not hex") << 0 << QList<int>{0x08, 0x0B, 0x0C} << "5AZZAF" << QByteArray("40,,14.00");
        // The missing bit byte empties all five 0x13 columns.
        QTest::newRow("bits missing") << 0 << QList<int>{0x0B, 0x13} << "32" << QByteArray("100,,,,,");
        // Characters past the last requested register are ignored.
        QTest::newRow("long line") << 0 << QList<int>{0x0B} << "32FFFFFF" << QByteArray("100");
    }
    void shortAndBrokenLines() {
        QFETCH(int, family);
        QFETCH(QList<int>, regs);
        QFETCH(QString, frame);
        QFETCH(QByteArray, row);
        const LogFamily fam = family == 0 ? LogFamily::Engine : LogFamily::Trans;
        CsvExporter::Result r{};
        // The same broken frame appears twice, showing that a bad line neither stops the run nor
        // shifts the next row.
        const QList<QByteArray> lines = convert(fam, LogText(fam, regs, {frame, frame}), {}, &r);
        QCOMPARE(r, CsvExporter::Result::Finished);
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines[1], row);
        QCOMPARE(lines[2], row);
        // A row with empty cells still has as many commas as the header.
        QCOMPARE(lines[1].count(','), lines[0].count(','));
    }

    void flagEdgeCases() {
        // Lower-case "true" requests nothing; a "TRUE" on 0E takes its
        // characters and gives its nameless, empty column.
        QByteArray log = SequenceLine(QString::fromLatin1(kEngineLogHeader));
        // Writes 36 flag lines by hand after the engine header. Register 08 gets lower-case
        // "true", so it takes no characters.
        for (int r = 0; r < 36; ++r)
            log += SequenceLine(r == 0x08 ? QStringLiteral("true") : r == 0x0E || r == 0x0B ? QStringLiteral("TRUE")
                                                                                              : QStringLiteral("FALSE"));
        // 0B reads "32" = 100 and 0E takes "FF" into an empty column. That column is not first, so
        // it keeps its comma in the header and in the row.
        log += SequenceLine(QStringLiteral("32FF"));
        const QList<QByteArray> lines = convert(LogFamily::Engine, log, {});
        QCOMPARE(lines, (QList<QByteArray>{"VEHICLE SPEED KPH,", "100,"}));
        // No frame line: the header row only.
        QCOMPARE(convert(LogFamily::Engine, LogText(LogFamily::Engine, {0x0B}, {}), {}),
                 (QList<QByteArray>{"VEHICLE SPEED KPH"}));
        // No TRUE at all: empty lines.
        QCOMPARE(convert(LogFamily::Trans, LogText(LogFamily::Trans, {}, {"00", "01"}), {}),
                 (QList<QByteArray>{"", "", ""}));
    }

    void logEndingInsideFlags() {
        for (LogFamily fam : {LogFamily::Engine, LogFamily::Trans}) {
            // The log ends after ten flag lines. Any older CSV is removed first, so the zero-size
            // check sees a file that start itself created.
            const QString path = writeLog(QStringLiteral("short.log"), LogText(fam, {1}, {}, 10));
            const QString csv = CsvPathForLog(path);
            QFile::remove(csv);
            CsvExporter ex;
            QCOMPARE(ex.start(path, csv, fam, {}), CsvExporter::Result::Failed);
            QVERIFY(!ex.error().isEmpty());
            QVERIFY(QFile::exists(csv));
            QCOMPARE(QFileInfo(csv).size(), 0);
        }
    }

    // The exporter takes a regular file only: a pipe or folder of the log's
    // name fails at once with why, and no CSV is made.
    void startRefusesWhatIsNoFile_data() {
        QTest::addColumn<twtest::BadFile>("kind");
        QTest::addColumn<QString>("why");
        QTest::newRow("a pipe") << twtest::BadFile::Pipe << twtest::kPipeText;
        // A folder is reported with the system's text for EISDIR.
        QTest::newRow("a folder") << twtest::BadFile::Directory << qt_error_string(EISDIR);
    }
    void startRefusesWhatIsNoFile() {
        QFETCH(twtest::BadFile, kind);
        QFETCH(QString, why);
        QTemporaryDir here;
        const QString path = here.filePath(QStringLiteral("odd.log"));
        QVERIFY(twtest::MakeBadFile(path, kind));
        const twtest::PipeGuard guard(path);
        const QString csv = CsvPathForLog(path);
        CsvExporter ex;
        QCOMPARE(ex.start(path, csv, LogFamily::Engine, {}), CsvExporter::Result::Failed);
        QCOMPARE(ex.error(), why);
        QVERIFY(!QFile::exists(csv));
        // SequenceLogKind refuses the same path with the same reason.
        QString err;
        QVERIFY(!SequenceLogKind(path, &err));
        QCOMPARE(err, why);
    }

    void unwritableCsvFails() {
        const QString path = writeLog(QStringLiteral("ok.log"), LogText(LogFamily::Engine, {0x0B}, {"32"}));
        CsvExporter ex;
        // The CSV's folder does not exist, so start fails at once, before any row.
        QCOMPARE(ex.start(path, dir.filePath(QStringLiteral("no/such/dir/x.csv")), LogFamily::Engine, {}),
                 CsvExporter::Result::Failed);
        // the file and the cause, as every writer says them
        QVERIFY2(ex.error().startsWith(QStringLiteral("The CSV file x.csv could not be written: ")), qPrintable(ex.error()));
        // The cause after the colon must not be empty.
        QVERIFY(!ex.error().endsWith(QStringLiteral(": .")));
    }

    // A disk that fills while the CSV is written (in the header row, in the
    // middle of a row): nothing is committed, the older CSV of that name
    // stays as it was, no temporary file is left, and the error names the
    // file and the cause.
    void fullDiskCommitsNothing_data() {
        QTest::addColumn<qint64>("limit");
        // The header row is 19 bytes, so the first limit, 9, cuts it in half.
        const qint64 header = qint64(qstrlen("VEHICLE SPEED KPH\r\n"));
        QTest::newRow("inside the header") << header / 2;
        // 19 + 10 × 5 + 2 = 71 bytes, which ends two bytes into the eleventh "100" row.
        QTest::newRow("inside a row") << header + 10 * qint64(qstrlen("100\r\n")) + 2;
    }
    void fullDiskCommitsNothing() {
        QFETCH(qint64, limit);
        // 200 frames of 0x32; each gives the row "100".
        const QStringList frames(200, QStringLiteral("32"));
        const QString path = writeLog(QStringLiteral("full.log"), LogText(LogFamily::Engine, {0x0B}, frames));
        const QString csv = CsvPathForLog(path);
        {
            QFile old(csv);
            QVERIFY(old.open(QIODevice::WriteOnly | QIODevice::Truncate));
            // An older CSV of the same name that the failed conversion must leave alone.
            old.write("OLD\r\n");
        }
        CsvExporter ex;
        CsvExporter::Result r;
        {
            // The size limit covers only this block, so the second conversion below runs without
            // it.
            twtest::FileSizeLimit fsize(limit);
            QVERIFY(fsize.ok());
            r = ex.start(path, csv, LogFamily::Engine, {});
            if (r == CsvExporter::Result::More) r = ex.run();
        }
        QCOMPARE(r, CsvExporter::Result::Failed);
        QCOMPARE(ex.error(), QStringLiteral("The CSV file full.csv could not be written: %1.").arg(qt_error_string(EFBIG)));
        QCOMPARE(ReadAll(csv), QByteArray("OLD\r\n"));
        // Hidden files count too, so any temporary file left next to the CSV would show up here.
        QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("full.csv*")}, QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("full.csv")});

        // With room, the same conversion replaces it whole.
        CsvExporter again;
        QCOMPARE(again.start(path, csv, LogFamily::Engine, {}), CsvExporter::Result::More);
        QCOMPARE(again.run(), CsvExporter::Result::Finished);
        QCOMPARE(ReadAll(csv).count("100\r\n"), 200);
    }

    // A cancel before frame k+1 keeps the header and rows 1..k, committed.
    void cancelKeepsFinishedRows() {
        QStringList frames;
        // Frames "00" to "63", the hex forms of 0 to 99; row k comes from frame k−1.
        for (int i = 0; i < 100; ++i) frames << QStringLiteral("%1").arg(i, 2, 16, QLatin1Char('0')).toUpper();
        const QString path = writeLog(QStringLiteral("c.log"), LogText(LogFamily::Engine, {0x0B}, frames));
        const QString csv = CsvPathForLog(path);
        CsvExporter ex;
        QCOMPARE(ex.start(path, csv, LogFamily::Engine, {}), CsvExporter::Result::More);
        bool cancel = false;
        // The first step converts seven frames and returns More.
        QCOMPARE(ex.step(7, &cancel), CsvExporter::Result::More);
        cancel = true;
        // With cancel already set, the next step stops before any row.
        QCOMPARE(ex.step(10, &cancel), CsvExporter::Result::Cancelled);
        QVERIFY(!cancel);  // cleared when the conversion stops on it
        const QList<QByteArray> lines = ReadAll(csv).split('\n');
        QCOMPARE(lines.size(), 1 + 7 + 1);  // header, 7 rows, nothing after the last CR LF
        // The eighth line is frame "06": 6 × 2 = 12 km/h.
        QCOMPARE(lines[7], QByteArray("12\r"));
    }

    void sequenceKind() {
        QString err;
        QCOMPARE(SequenceLogKind(writeLog(QStringLiteral("e.log"), LogText(LogFamily::Engine, {}, {})), &err),
                 std::optional<LogFamily>(LogFamily::Engine));
        QCOMPARE(SequenceLogKind(writeLog(QStringLiteral("a.log"), LogText(LogFamily::Trans, {}, {})), &err),
                 std::optional<LogFamily>(LogFamily::Trans));
        // A first line that is neither family's header gives no kind.
        QVERIFY(!SequenceLogKind(writeLog(QStringLiteral("r.log"), "\"obd tarn well nissan log\"\r\n"), &err));
        QVERIFY(!SequenceLogKind(dir.filePath(QStringLiteral("missing.log")), &err));
        QVERIFY(!err.isEmpty());
    }

    // A large log with every kind of register and some broken lines: read
    // back, every row has the header's column count; streamed in steps.
    void everyRowMatchesHeader() {
        QList<int> regs;
        // Requests all 36 registers of the engine log.
        for (int r = 0; r < 36; ++r) regs << r;
        QByteArray log = LogText(LogFamily::Engine, regs, {});
        // A fixed seed gives the same log on every run.
        QRandomGenerator rng(7);
        for (int i = 0; i < 20000; ++i) {
            // 72 hex characters give one byte for each of the 36 registers.
            QByteArray frame(72, '0');
            for (char& c : frame) c = "0123456789ABCDEF"[rng.bounded(16)];
            // Every 97th frame is cut short and every 89th gets a non-hex character, so empty
            // cells occur all through the file.
            if (i % 97 == 0) frame.truncate(rng.bounded(72));
            if (i % 89 == 0) frame[rng.bounded(int(frame.size()) + 1) % qMax(1, int(frame.size()))] = 'x';
            log += SequenceLine(QString::fromLatin1(frame));
        }
        const QString path = writeLog(QStringLiteral("big.LOG"), log);
        CsvExporter ex;
        QCOMPARE(ex.start(path, CsvPathForLog(path), LogFamily::Engine, {}), CsvExporter::Result::More);
        CsvExporter::Result r;
        // Steps of 333 frames until the result is no longer More, as a windowed conversion would
        // run.
        while ((r = ex.step(333)) == CsvExporter::Result::More) {}
        QCOMPARE(r, CsvExporter::Result::Finished);
        QCOMPARE(ex.rowsWritten(), 20000);
        QFile f(CsvPathForLog(path));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const int columns = int(f.readLine().count(',')) + 1;
        QCOMPARE(columns, 42);  // 37 value columns and the five registers never streamed
        int rows = 0;
        while (!f.atEnd()) {
            const QByteArray line = f.readLine();
            QVERIFY(line.endsWith("\r\n"));
            QCOMPARE(int(line.count(',')) + 1, columns);
            ++rows;
        }
        QCOMPARE(rows, 20000);
    }
};

QTEST_GUILESS_MAIN(TestCsvExport)
#include "tst_csvexport.moc"
