// Self-diagnosis core: the reply decoders and their routing, the settings
// they keep, the built-in descriptions and the lookup, the SQLite code
// databases and the code-database editor's state machine on real files.
#include <QtTest>

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cerrno>
#include <sqlite3.h>

#include "TestSupport.h"
#include "diag/CodeDatabase.h"
#include "diag/CodeDescriptions.h"
#include "diag/DatabaseEngineFiles.h"
#include "diag/CodeEditorModel.h"
#include "diag/TroubleCodes.h"

using namespace tw;

namespace {

// Turns a hex literal into raw reply bytes, so "2105A801" gives the four bytes 0x21 0x05 0xA8
// 0x01.
QByteArray Bytes(const char* hex) { return QByteArray::fromHex(hex); }

// code|starts|description per row, joined by ";".
QString RowsText(const CodeListing& l) {
    // An empty listing joins to an empty string, which is how the "empty reply" row expects no
    // rows. Rows without a start count or description keep their empty fields, so "12||" is a
    // current code with no description.
    QStringList out;
    for (const CodeRow& r : l.rows) out << r.code + u'|' + r.starts + u'|' + r.description;
    return out.join(u';');
}

// Keeps the records in the order given, so each comparison also checks the order the database or
// editor returned.
QStringList Codes(const QList<CodeRecord>& records) {
    QStringList out;
    for (const CodeRecord& r : records) out << r.code;
    return out;
}

// Describes codes from the built-in table as the engine module does, with no database. The
// decoders call it once per code.
const CodeDescriber kBuiltin = [](const QString& c) {
    return LookupCodeDescription(c, DiagModule::Engine, false, nullptr);
};

// A code database in a temporary folder with the given records.
using Rows = QList<std::pair<QString, QString>>;

// Builds a fresh code database file inside its own temporary folder, so each test works on real
// files. Failures to create or open only warn, so a broken setup shows up in the test's own
// checks.
struct DbFile {
    QTemporaryDir dir;
    QString path;
    explicit DbFile(const QList<std::pair<QString, QString>>& rows = {}, const QString& name = "codes.sqlite") {
        path = dir.filePath(name);
        QString error;
        if (!CodeDatabase::Create(path, &error)) qWarning("create: %s", qPrintable(error));
        CodeDatabase db;
        // The records are written through a read-write connection in the order given, so their
        // rowids follow that order. Several tests index records by that order.
        if (!db.open(path, CodeDatabase::Mode::ReadWrite, &error)) qWarning("open: %s", qPrintable(error));
        for (const auto& [c, d] : rows) db.add(c, d);
    }
};

}  // namespace

// Each slot pair named x and x_data is a data-driven test: QtTest runs the slot once per newRow,
// and QFETCH reads that row's columns.
class TestDiagCodes : public QObject {
    Q_OBJECT

private slots:
    // ---- code text forms ----
    void codeForms_data() {
        QTest::addColumn<int>("byte");
        QTest::addColumn<QString>("two");
        QTest::addColumn<QString>("four");
        // The two-digit form writes each nibble as a decimal number, so 0xA1 is "10" then "1",
        // giving "101". The four-digit form pads each nibble to two digits, giving "10" "01",
        // which is "1001", and 0x12 becomes "0102".
        QTest::newRow("12") << 0x12 << "12" << "0102";
        QTest::newRow("A1") << 0xA1 << "101" << "1001";
        QTest::newRow("0B") << 0x0B << "011" << "0011";
        // 0xFF is the widest case, "1515" in both forms.
        QTest::newRow("FF") << 0xFF << "1515" << "1515";
        QTest::newRow("A3") << 0xA3 << "103" << "1003";
        QTest::newRow("55") << 0x55 << "55" << "0505";
        QTest::newRow("00") << 0x00 << "00" << "0000";
    }
    void codeForms() {
        QFETCH(int, byte);
        QFETCH(QString, two);
        QFETCH(QString, four);
        QCOMPARE(TwoDigitCode(quint8(byte)), two);
        QCOMPARE(FourDigitCode(quint8(byte)), four);
    }

    // ---- engine, current, A/T listings ----
    void listings_data() {
        QTest::addColumn<int>("command");
        QTest::addColumn<int>("module");
        QTest::addColumn<bool>("fourDigit");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("rows");
        QTest::addColumn<int>("total");
        QTest::addColumn<bool>("count");
        QTest::addColumn<QString>("key");
        // Modules go through int columns, so each row stores the enum as an int and the test
        // converts it back.
        const int E = int(DiagModule::Engine), E2 = int(DiagModule::Engine2), T = int(DiagModule::Trans),
                  A = int(DiagModule::AC);
        // Stored codes come in pairs of code byte then start count. 0x21 with 0x05 gives "21|05",
        // and 0xA8 with 0x01 gives code "108" with starts "01". total counts the pairs, and
        // showCount is set for engine listings.
        QTest::newRow("stored two-digit") << 0xD1 << E << false << Bytes("2105A801")
            << "21|05|NO IGNITION SIGNAL;108|01|EVAP VOLUME CONTROL" << 2 << true << "DTC";
        // The same bytes in four-digit form: 0x21 becomes "0201" and 0xA8 becomes "1008", and the
        // descriptions are looked up by those four-digit codes.
        QTest::newRow("stored four-digit") << 0xD1 << E << true << Bytes("2105A801")
            << "0201|05|INGITION SIGNAL PRIMARY;1008|01|PURGE VOLUME CONT/V" << 2 << true << "DTC";
        // An odd byte count leaves the last code without a start count, which is filled in as
        // "00".
        QTest::newRow("stored odd length") << 0xD1 << E << false << Bytes("110234")
            << "11|02|CAMSHAFT POSITION SENSOR;34|00|KNOCK SENSOR" << 2 << true << "DTC";
        // The start count is plain decimal, not the nibble form: 0x7B becomes 123.
        QTest::newRow("starts three digits") << 0xD1 << E2 << false << Bytes("557B")
            << "55|123|NO MALFUNCTION" << 1 << true << "DTC";
        // A reply to the clear command, 0xC1, decodes exactly like the stored-codes reply.
        QTest::newRow("clear codes like stored") << 0xC1 << E << false << Bytes("5500")
            << "55|00|NO MALFUNCTION" << 1 << true << "DTC";
        // A code missing from the table still gets a row, reading "NO DESCRIPTION".
        QTest::newRow("unknown code") << 0xD1 << E << false << Bytes("9901")
            << "99|01|NO DESCRIPTION" << 1 << true << "DTC";
        // In the current-codes reply every byte is a code with no start count. The reply is kept
        // under "DTC2" rather than "DTC".
        QTest::newRow("current") << 0x51 << E << false << Bytes("1255")
            << "12||MASS AIRFLOW SENSOR;55||NO MALFUNCTION" << 2 << true << "DTC2";
        QTest::newRow("current four-digit") << 0x51 << E << true << Bytes("55")
            << "0505||NO MALFUNCTION" << 1 << true << "DTC2";
        // For the A/C module the lookup returns an empty string, so the row's description is
        // empty.
        QTest::newRow("current other kind: no description") << 0x51 << A << false << Bytes("12")
            << "12||" << 1 << true << "DTC2";
        QTest::newRow("empty reply") << 0xD1 << E << false << QByteArray() << "" << 0 << true << "DTC";
        // For the transmission module a record is three bytes. Two bytes give the code as four hex
        // digits, one byte gives the start count, there is no description and showCount is off.
        QTest::newRow("A/T records of three bytes") << 0xD1 << T << false << Bytes("01120302A405")
            << "0112|03|;02A4|05|" << 2 << false << "DTCTrans";
        // A final record of only two bytes gets starts "00", as in the odd-length engine reply.
        QTest::newRow("A/T last record without starts") << 0xC1 << T << false << Bytes("0112030203")
            << "0112|03|;0203|00|" << 2 << false << "DTCTrans";
        // A single byte left over after whole records is dropped rather than becoming a code.
        QTest::newRow("A/T single trailing byte ignored") << 0xD1 << T << false << Bytes("01120307")
            << "0112|03|" << 1 << false << "DTCTrans";
    }
    void listings() {
        QFETCH(int, command);
        QFETCH(int, module);
        QFETCH(bool, fourDigit);
        QFETCH(QByteArray, data);
        QFETCH(QString, rows);
        QFETCH(int, total);
        QFETCH(bool, count);
        QFETCH(QString, key);
        const auto m = DiagModule(module);
        // The describer captures the row's module, so descriptions follow the same module rules as
        // the lookup test.
        const CodeReplyView v = DecodeCodeReply(quint8(command), data, m, fourDigit,
                                                [m](const QString& c) { return LookupCodeDescription(c, m, false, nullptr); });
        QCOMPARE(int(v.kind), int(CodeReplyView::Kind::Codes));
        QCOMPARE(RowsText(v.listing), rows);
        QCOMPARE(v.listing.total, total);
        QCOMPARE(v.listing.showCount, count);
        QCOMPARE(v.settingsKey, key);
    }

    void moreThanNineteenCodes() {
        QByteArray data;
        // Twenty stored pairs, which read as a current reply are forty single-byte codes.
        for (int i = 0; i < 20; ++i) data += Bytes("2101");
        const CodeListing l = DecodeStoredCodes(data, false, kBuiltin);
        // The listing keeps at most kCodeGridRows rows, while total still counts every code
        // decoded. A caller can therefore show that more codes were read than are listed.
        QCOMPARE(l.rows.size(), kCodeGridRows);
        QCOMPARE(l.total, 20);
        const CodeListing cur = DecodeCurrentCodes(data, false, kBuiltin);  // 40 codes
        QCOMPARE(cur.rows.size(), kCodeGridRows);
        QCOMPARE(cur.total, 40);
    }

    // These rows produce no code view: a stored or clear reply from HICAS or A/C, the self-learn
    // reply, and any other command. Each one decodes to Kind::None with no settings key.
    void routesNothing_data() {
        QTest::addColumn<int>("command");
        QTest::addColumn<int>("module");
        QTest::newRow("stored HICAS") << 0xD1 << int(DiagModule::Hicas);
        QTest::newRow("stored AC") << 0xC1 << int(DiagModule::AC);
        QTest::newRow("self-learn message") << 0x0A << int(DiagModule::Engine);
        QTest::newRow("other command") << 0x30 << int(DiagModule::Engine);
    }
    void routesNothing() {
        QFETCH(int, command);
        QFETCH(int, module);
        const CodeReplyView v = DecodeCodeReply(quint8(command), Bytes("2105"), DiagModule(module), false, kBuiltin);
        QCOMPARE(int(v.kind), int(CodeReplyView::Kind::None));
        QVERIFY(v.settingsKey.isEmpty());
    }

    void airbag() {
        // The airbag reply is not split into codes. It is kept as upper-case hex and as bits, each
        // byte written as eight binary digits and a space, so two bytes end in a trailing blank.
        const CodeReplyView v = DecodeCodeReply(0xD1, Bytes("05A0"), DiagModule::Airbag, false, kBuiltin);
        QCOMPARE(int(v.kind), int(CodeReplyView::Kind::Airbag));
        QCOMPARE(v.airbag.hex, QStringLiteral("05A0"));
        QCOMPARE(v.airbag.bits, QStringLiteral("00000101 10100000 "));
        QCOMPARE(v.settingsKey, QStringLiteral("DTCAirbag"));
        QCOMPARE(DecodeAirbagCodes(Bytes("FF01")).bits, QStringLiteral("11111111 00000001 "));
        // An empty reply gives an empty bits string, not a lone blank.
        QCOMPARE(DecodeAirbagCodes({}).bits, QString());
    }

    void ecuInfo_data() {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("module");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("maps");
        // The ECU information reply must be exactly 22 bytes; the 21-byte and 23-byte rows below
        // expect "-ERROR-" and no maps.
        QByteArray good(22, '\0');
        // Bytes 2 and 3 give the first part of the ECU number, written in hex as "1234". Bytes 17
        // to 21 give the text part.
        good[2] = char(0x12);
        good[3] = char(0x34);
        // The bytes at indexes 7, 10, 11 and 8 feed the four map registers checked in ecuInfo.
        good[7] = char(0x1F);
        good[8] = char(0xC0);
        good[10] = char(0xE3);
        good[11] = char(0x69);
        for (int i = 0; i < 5; ++i) good[17 + i] = "AB123"[i];
        QByteArray odd = good;
        odd[17] = char(0x07);  // bell
        odd[18] = char(0xC4);  // not ASCII
        odd[19] = char(0x00);
        QTest::newRow("engine") << good << int(DiagModule::Engine) << "ECU NUMBER:  1234-23710-AB123" << true;
        // The same reply from the second engine module still gives the number but shows no maps.
        QTest::newRow("engine2: no maps") << good << int(DiagModule::Engine2) << "ECU NUMBER:  1234-23710-AB123" << false;
        QTest::newRow("unprintable characters") << odd << int(DiagModule::Engine) << "ECU NUMBER:  1234-23710-???23" << true;
        QTest::newRow("21 bytes") << good.left(21) << int(DiagModule::Engine) << "ECU NUMBER:  -ERROR-" << false;
        QTest::newRow("23 bytes") << good + '\0' << int(DiagModule::Engine) << "ECU NUMBER:  -ERROR-" << false;
        QTest::newRow("empty") << QByteArray() << int(DiagModule::Engine) << "ECU NUMBER:  -ERROR-" << false;
    }
    void ecuInfo() {
        QFETCH(QByteArray, data);
        QFETCH(int, module);
        QFETCH(QString, label);
        QFETCH(bool, maps);
        // 0xD0 is the ECU information request. Its reply is shown but never stored, so no settings
        // key is set.
        const CodeReplyView v = DecodeCodeReply(0xD0, data, DiagModule(module), false, kBuiltin);
        QCOMPARE(int(v.kind), int(CodeReplyView::Kind::EcuInfo));
        QCOMPARE(v.ecu.numberLabel, label);
        QCOMPARE(v.showMaps, maps);
        QVERIFY(v.settingsKey.isEmpty());
        if (maps) {
            // registers 13, 1E, 1F, 21 from bytes 8, 11, 12, 9
            QCOMPARE(v.ecu.maps[0], quint8(0x1F));
            QCOMPARE(v.ecu.maps[1], quint8(0xE3));
            QCOMPARE(v.ecu.maps[2], quint8(0x69));
            QCOMPARE(v.ecu.maps[3], quint8(0xC0));
        }
    }

    void mapCaptions() {
        // MapBitCaption takes a register index from 0 to 3 and a bit number from 0 to 7.
        QCOMPARE(MapBitCaption(0, 7), QStringLiteral("UNKNOWN:"));
        QCOMPARE(MapBitCaption(0, 0), QStringLiteral("CLSD/THL POS:"));
        QCOMPARE(MapBitCaption(1, 7), QStringLiteral("COOLANT LOW:"));
        QCOMPARE(MapBitCaption(2, 3), QStringLiteral("IACV-FICD SOL:"));
        QCOMPARE(MapBitCaption(3, 6), QStringLiteral("RH BANK"));
        // Frame captions are not padded to one width: register 1E ends in two blanks and register
        // 21 in one, and the test pins both.
        QCOMPARE(MapFrameCaption(1), QStringLiteral("REGISTER 1E (ACTIVE):  "));
        QCOMPARE(MapFrameCaption(3), QStringLiteral("REGISTER 21 (ACTIVE): "));
    }

    void storesReplyText() {
        // The sandbox supplies its own settings store, so stored replies stay within the test.
        twtest::Sandbox box;
        SettingsStore& s = box.state->settings();
        // The input hex is lower case and the stored text is upper case: the raw bytes are written
        // back as upper-case hex.
        const QByteArray data = Bytes("2105a801");
        QVERIFY(StoreCodeReply(s, DecodeCodeReply(0xC1, data, DiagModule::Engine, false, kBuiltin), data));
        QCOMPARE(s.ReadSetting("Settings", "DTC", ""), QStringLiteral("2105A801"));
        // The current reply is kept under its own key, whichever digit form was used for display.
        QVERIFY(StoreCodeReply(s, DecodeCodeReply(0x51, Bytes("12"), DiagModule::Engine, true, kBuiltin), Bytes("12")));
        QCOMPARE(s.ReadSetting("Settings", "DTC2", ""), QStringLiteral("12"));
        QVERIFY(StoreCodeReply(s, DecodeCodeReply(0xD1, Bytes("011203"), DiagModule::Trans, false, kBuiltin), Bytes("011203")));
        QCOMPARE(s.ReadSetting("Settings", "DTCTrans", ""), QStringLiteral("011203"));
        QVERIFY(StoreCodeReply(s, DecodeCodeReply(0xD1, Bytes("05A0"), DiagModule::Airbag, false, kBuiltin), Bytes("05A0")));
        QCOMPARE(s.ReadSetting("Settings", "DTCAirbag", ""), QStringLiteral("05A0"));
        // the self-learn message keeps nothing
        QVERIFY(StoreCodeReply(s, DecodeCodeReply(0x0A, Bytes("99"), DiagModule::Engine, false, kBuiltin), Bytes("99")));
        QCOMPARE(s.ReadSetting("Settings", "DTC", ""), QStringLiteral("2105A801"));
    }

    // ---- descriptions ----
    void builtinTable() {
        // The table holds 133 entries and no code appears twice. The first entry is "11" and the
        // last describes the cooling fan.
        QCOMPARE(BuiltinCodeCount(), 133);
        QSet<QString> codes;
        for (int i = 0; i < BuiltinCodeCount(); ++i) codes.insert(QString::fromLatin1(BuiltinCodeAt(i).code));
        QCOMPARE(codes.size(), 133);
        QCOMPARE(QString::fromLatin1(BuiltinCodeAt(0).code), QStringLiteral("11"));
        QCOMPARE(QString::fromLatin1(BuiltinCodeAt(132).description), QStringLiteral("COOLING FAN"));
    }

    void lookup_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("module");
        QTest::addColumn<QString>("description");
        const int E = int(DiagModule::Engine);
        // The built-in lookup is an exact text match. Two-digit and four-digit codes both live in
        // the table, so "012", or "21" with a trailing blank, finds nothing.
        QTest::newRow("21") << "21" << E << "NO IGNITION SIGNAL";
        QTest::newRow("0201") << "0201" << E << "INGITION SIGNAL PRIMARY";
        // Descriptions are compared as spelt in the table, misspellings included. The second
        // engine module shares the engine table.
        QTest::newRow("0701 as spelt") << "0701" << int(DiagModule::Engine2) << "MULTIPLE CYCLINDER MISFIRE";
        QTest::newRow("0908") << "0908" << E << "COOLANT TEMPERATURE SENSOR";
        QTest::newRow("0807") << "0807" << E << "PURGE CONT/V & S/V";
        QTest::newRow("44") << "44" << E << "NO DTC STORED IN ECU";
        QTest::newRow("99 missing") << "99" << E << "NO DESCRIPTION";
        QTest::newRow("012 is not 12") << "012" << E << "NO DESCRIPTION";
        QTest::newRow("trailing blank") << "21 " << E << "NO DESCRIPTION";
        // For transmission and A/C the built-in lookup gives an empty string, not "NO
        // DESCRIPTION".
        QTest::newRow("TRANS") << "21" << int(DiagModule::Trans) << "";
        QTest::newRow("AC") << "21" << int(DiagModule::AC) << "";
    }
    void lookup() {
        QFETCH(QString, code);
        QFETCH(int, module);
        QFETCH(QString, description);
        QCOMPARE(LookupCodeDescription(code, DiagModule(module), false, nullptr), description);
    }

    void lookupInDatabase() {
        // Two records share code "12", and the lookup returns the one written first, "FIRST".
        DbFile f({{"12", "FIRST"}, {"21", "TWENTY ONE"}, {"12", "SECOND"}, {"0102", "FOUR"}});
        CodeDatabase db;
        QVERIFY(db.open(f.path, CodeDatabase::Mode::ReadOnly));
        // With the database in use the module no longer matters: every module gets the database
        // description.
        for (DiagModule m : {DiagModule::Engine, DiagModule::Trans, DiagModule::AC}) {
            QCOMPARE(LookupCodeDescription("12", m, true, &db), QStringLiteral("FIRST"));
            QCOMPARE(LookupCodeDescription("99", m, true, &db), QStringLiteral("NO DESCRIPTION"));
        }
        QCOMPARE(LookupCodeDescription("0102", DiagModule::Engine, true, &db), QStringLiteral("FOUR"));
        QCOMPARE(LookupCodeDescription("012", DiagModule::Engine, true, &db), QStringLiteral("NO DESCRIPTION"));
        // a quote in a code text is just a character
        QCOMPARE(LookupCodeDescription("1' OR '1'='1", DiagModule::Engine, true, &db), QStringLiteral("NO DESCRIPTION"));
        // no database open: every code reads NO DESCRIPTION
        QCOMPARE(LookupCodeDescription("12", DiagModule::Engine, true, nullptr), QStringLiteral("NO DESCRIPTION"));
        // After close the same object counts as no database, so lookups fall back to "NO
        // DESCRIPTION" instead of failing.
        db.close();
        QCOMPARE(LookupCodeDescription("12", DiagModule::Engine, true, &db), QStringLiteral("NO DESCRIPTION"));
    }

    // ---- databases ----
    void openRules() {
        QTemporaryDir dir;
        CodeDatabase db;
        QString error;
        // Opening never creates a file: a missing path fails in both modes and is still absent
        // afterwards.
        const QString missing = dir.filePath("missing.sqlite");
        QVERIFY(!db.open(missing, CodeDatabase::Mode::ReadOnly, &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!QFile::exists(missing));  // never created by a lookup
        QVERIFY(!db.open(missing, CodeDatabase::Mode::ReadWrite));
        QVERIFY(!QFile::exists(missing));

        const QString junk = dir.filePath("junk.sqlite");
        {
            QFile f(junk);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // This text is long enough to be read as a header but is not an SQLite file. The open
            // must fail and leave the object closed.
            f.write("this is not a database at all, just some text that is long enough");
        }
        QVERIFY(!db.open(junk, CodeDatabase::Mode::ReadOnly, &error));
        QVERIFY(!db.isOpen());

        // a database without the code table
        const QString other = dir.filePath("other.sqlite");
        {
            // A valid SQLite file made through its own named connection. It has no code table, so
            // CodeDatabase refuses it.
            QSqlDatabase s = QSqlDatabase::addDatabase("QSQLITE", "make-other");
            s.setDatabaseName(other);
            QVERIFY(s.open());
            QSqlQuery(s).exec("CREATE TABLE something (x TEXT)");
            s.close();
        }
        // The connection name is removed only after the QSqlDatabase handle has left its scope, as
        // Qt requires.
        QSqlDatabase::removeDatabase("make-other");
        QVERIFY(!db.open(other, CodeDatabase::Mode::ReadOnly, &error));

        // read-only connections cannot write
        DbFile f(Rows{{"11", "A"}});
        QVERIFY(db.open(f.path, CodeDatabase::Mode::ReadOnly));
        // A read-only connection refuses to add.
        QVERIFY(!db.add("12", "B"));
        CodeDatabase second;  // a second connection on the same file
        QVERIFY(second.open(f.path, CodeDatabase::Mode::ReadWrite));
        QVERIFY(second.add("12", "B"));
        // The record added through the second, read-write connection can be read through the
        // first. Both connections therefore work on the same file.
        QCOMPARE(db.describe("12").value_or(QString()), QStringLiteral("B"));
    }

    // The driver is never given a pipe, a folder or a device: refused at
    // once with why, in both modes, and the editor reports it as any other
    // failed open.
    void openRefusesWhatIsNoFile_data() { twtest::NoRegularFileRows(false); }
    void openRefusesWhatIsNoFile() {
        // The rows come from twtest::NoRegularFileRows; each gives a kind of non-regular node and
        // the reason text expected for it.
        QFETCH(twtest::BadFile, kind);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString path = dir.filePath("odd.sqlite");
        QVERIFY(twtest::MakeBadFile(path, kind));
        // The guard lives for the whole test, so the odd node stays in place through both open
        // attempts and the editor's.
        const twtest::PipeGuard guard(path);
        // The error gives the path with native separators, then ": ", then the reason.
        const QString expected = QDir::toNativeSeparators(path) + QStringLiteral(": ") + message;
        for (CodeDatabase::Mode mode : {CodeDatabase::Mode::ReadOnly, CodeDatabase::Mode::ReadWrite}) {
            CodeDatabase db;
            QString error;
            QVERIFY(!db.open(path, mode, &error));
            QCOMPARE(error, expected);
            QVERIFY(!db.isOpen());
        }
        QList<CodeEditorModel::Message> shown;
        CodeEditorModel m([&](const CodeEditorModel::Message& msg) { shown << msg; });
        // The editor reports the same refusal exactly once through its message callback, titled
        // "ERROR", and is left with no open database.
        QVERIFY(!m.openDatabase(path));
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].title, QStringLiteral("ERROR"));
        QVERIFY2(shown[0].text.contains(message), qPrintable(shown[0].text));
        QVERIFY(!m.database().isOpen());
    }

    // The engine's own file layer, as the driver meets it without the
    // editor's checks: a pipe, a folder or a device is refused before
    // anything waits on it, nothing is made through a link to nothing, and
    // the layer keeps the file and the cause of the refusal.
    void engineRefusesWhatIsNoFile_data() {
        // Adds a dangling link to the shared rows, because this test reaches the driver without
        // the editor's checks.
        twtest::NoRegularFileRows(false);
        QTest::newRow("a link to nothing") << twtest::BadFile::DanglingLink
                                           << QStringLiteral("Is a link to nothing, not a file");
    }
    void engineRefusesWhatIsNoFile() {
        QFETCH(twtest::BadFile, kind);
        QFETCH(QString, message);
        // Called before any connection is made on the odd path in this test.
        GuardDatabaseEngineFiles();
        QTemporaryDir dir;
        const QString path = dir.filePath("odd.sqlite");
        QVERIFY(twtest::MakeBadFile(path, kind));
        // The node's identity and the folder listing are taken before opening. This lets the test
        // prove afterwards that nothing was replaced, and nothing such as a journal was added
        // beside it.
        const QString node = twtest::NodeIdentity(path);
        const QStringList before = QDir(dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
        const twtest::PipeGuard guard(path);
        // Runs once read-only and once with no options, which opens read-write in the Qt SQLite
        // driver.
        for (const char* options : {"QSQLITE_OPEN_READONLY", ""}) {
            // Clears any cause recorded for this path, so the check after each open sees only the
            // cause from that open.
            ForgetDatabaseFileFailure(path);
            {
                QSqlDatabase s = QSqlDatabase::addDatabase("QSQLITE", "engine-odd");
                s.setDatabaseName(path);
                s.setConnectOptions(QString::fromLatin1(options));
                // An SQLite open can succeed before the file is read, so a query on sqlite_master
                // forces a read. A failure at either step counts as refused.
                const bool opened = s.open() && QSqlQuery(s).exec("SELECT count(*) FROM sqlite_master");
                QVERIFY2(!opened, options);
                s.close();
            }
            // Removed after the handle's scope ends, as Qt requires, so the same connection name
            // can be used again on the next pass.
            QSqlDatabase::removeDatabase("engine-odd");
            QCOMPARE(DatabaseFileFailureOf(path).cause, message);
        }
        // The guard reports it freed no reader, and the node and the folder listing are exactly as
        // before.
        QVERIFY(!guard.freedAReader());
        QCOMPARE(twtest::NodeIdentity(path), node);
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot), before);
    }

    // The engine removes its journals by name: only a regular file goes; a
    // link (to a file or to nothing), a pipe or a folder of that name stays
    // as it is, and so does the file a link names.
    void engineRemovesOnlyRegularFiles_data() {
        QTest::addColumn<twtest::BadFile>("kind");
        QTest::addColumn<bool>("link");  // a link to a file made so
        QTest::addColumn<bool>("removed");
        using twtest::BadFile;
        QTest::newRow("a file") << BadFile::Bytes << false << true;
        QTest::newRow("a link to a file") << BadFile::Bytes << true << false;
        QTest::newRow("a link to nothing") << BadFile::DanglingLink << false << false;
        QTest::newRow("a pipe") << BadFile::Pipe << false << false;
        QTest::newRow("a folder") << BadFile::Directory << false << false;
    }
    void engineRemovesOnlyRegularFiles() {
        QFETCH(twtest::BadFile, kind);
        QFETCH(bool, link);
        QFETCH(bool, removed);
        GuardDatabaseEngineFiles();
        QTemporaryDir dir;
        // A journal's name beside a database, so the deletion is the one the engine makes for its
        // journals.
        const QString path = dir.filePath("codes.sqlite-journal");
        const QString target = dir.filePath("elsewhere");
        // When link is set, the bytes go to a separate target and the journal name becomes a link
        // to that target.
        QVERIFY(twtest::MakeBadFile(link ? target : path, kind, "journal"));
        if (link) QVERIFY(QFile::link(target, path));
        const QString node = twtest::NodeIdentity(path);
        // Takes the default SQLite VFS and calls its delete directly. The final 0 asks for no
        // directory sync.
        sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
        QVERIFY(vfs);
        const int rc = vfs->xDelete(vfs, QFile::encodeName(path).constData(), 0);
        // Only a regular file yields SQLITE_OK and disappears; for every other kind the node stays
        // as it was.
        QCOMPARE(rc == SQLITE_OK, removed);
        QCOMPARE(twtest::NodeIdentity(path), removed ? QStringLiteral("missing") : node);
        // The link's target keeps its content, so removal never reaches through a link.
        if (link) {
            QFile f(target);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), QByteArray("journal"));
        }
    }

    // Every operation on a closed database, or on a rowid no record has,
    // fails with a reason and changes nothing.
    void refusedOperations_data() {
        QTest::addColumn<bool>("closed");
        QTest::newRow("closed database") << true;
        QTest::newRow("no such record") << false;
    }
    void refusedOperations() {
        QFETCH(bool, closed);
        DbFile f(Rows{{"11", "A"}});
        CodeDatabase db;
        QVERIFY(db.open(f.path, CodeDatabase::Mode::ReadWrite));
        QList<CodeRecord> before;
        QVERIFY(db.records(before));
        // Adding 100 to the only rowid gives a rowid with no record. In the closed case the real
        // rowid is used, so only the closed state explains the failure.
        const qint64 rowid = closed ? before[0].rowid : before[0].rowid + 100;
        if (closed) db.close();
        QString error;
        QVERIFY(!db.update(rowid, "12", "B", &error));
        QVERIFY(!error.isEmpty());
        error.clear();
        QVERIFY(!db.remove(rowid, &error));
        QVERIFY(!error.isEmpty());
        // record() gives an empty result both for a missing row and for a closed database.
        QVERIFY(!db.record(rowid));
        if (closed) {
            QList<CodeRecord> out;
            error.clear();
            QVERIFY(!db.add("12", "B", nullptr, &error));
            QVERIFY(!error.isEmpty());
            QVERIFY(!db.records(out));
            QVERIFY(!db.search("1", out));
            QVERIFY(!db.describe("11"));
            // Reopened read-only only to read the records back, proving the refused calls wrote
            // nothing.
            QVERIFY(db.open(f.path, CodeDatabase::Mode::ReadOnly));
        }
        QList<CodeRecord> after;
        QVERIFY(db.records(after));
        QCOMPARE(after.size(), 1);
        // The single record is unchanged in both cases.
        QCOMPARE(after[0].code + after[0].description, QStringLiteral("11A"));
    }

    // The search pattern: "*", "?", "#" and lists are patterns, every
    // other character ("%", "_", "\\", a quote) is itself; the codes found
    // begin with what the pattern matches. A list left open fails.
    void searchPattern_data() {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QStringList>("codes");
        // A plain pattern matches at the start of the code, so "1" finds the four codes beginning
        // with 1, in the order written, and not "21". "%" and "_" are literal characters.
        QTest::newRow("1") << "1" << true << QStringList{"11", "12", "1%", "1_2"};
        QTest::newRow("percent") << "1%" << true << QStringList{"1%"};
        QTest::newRow("underscore") << "1_" << true << QStringList{"1_2"};
        // A backslash and a quote are ordinary characters, and text meant to widen the match finds
        // nothing.
        QTest::newRow("backslash") << "\\" << true << QStringList{"\\x"};
        QTest::newRow("quote") << "'" << true << QStringList{"'q"};
        QTest::newRow("injection") << "' OR '1'='1" << true << QStringList{};
        // "*" matches any run of characters, so "*2" finds every code that has a 2 in it.
        QTest::newRow("star: any run") << "*2" << true << QStringList{"12", "21", "1_2"};
        // "?" matches exactly one character and "#" exactly one digit, so "1#" finds neither "1%"
        // nor "1_2".
        QTest::newRow("question mark: one character") << "?1" << true << QStringList{"11", "21"};
        QTest::newRow("hash: one digit") << "1#" << true << QStringList{"11", "12"};
        // Inside a list a backslash is an ordinary member, so "[2\\]" finds codes that begin with
        // 2 or with a backslash.
        QTest::newRow("list") << "[2\\]" << true << QStringList{"21", "\\x"};
        // A leading "!" negates the list and "a-b" is a range, so "1[!1-2]" finds codes with 1
        // followed by anything but 1 or 2.
        QTest::newRow("negated list with a range") << "1[!1-2]" << true << QStringList{"1%", "1_2"};
        QTest::newRow("a pattern character in a list") << "1[%*]" << true << QStringList{"1%"};
        // Letters match regardless of case, so "\\X" finds "\\x".
        QTest::newRow("letters regardless of case") << "\\X" << true << QStringList{"\\x"};
        // An unclosed list and an empty list both fail with an error and return no records.
        QTest::newRow("list left open") << "[1" << false << QStringList{};
        QTest::newRow("empty list") << "1[]" << false << QStringList{};
        QTest::newRow("none") << "9" << true << QStringList{};
        // An empty pattern lists every record in the order written.
        QTest::newRow("empty: all") << "" << true
                                    << QStringList{"11", "12", "21", "1%", "1_2", "\\x", "'q", "^", "-", "Z", "_"};
        // only "!" negates a list; "^" is a member wherever it stands
        QTest::newRow("caret and dash") << "[^-]" << true << QStringList{"^", "-"};
        QTest::newRow("caret twice") << "[^^]" << true << QStringList{"^"};
        QTest::newRow("caret alone") << "[^]" << true << QStringList{"^"};
        QTest::newRow("dash and caret") << "[-^]" << true << QStringList{"^", "-"};
        // The caret is a plain member and "1-1" is a range, so the list matches "^" or "1".
        QTest::newRow("caret first, then a range") << "[^1-1]" << true << QStringList{"11", "12", "1%", "1_2", "^"};
        // "^" and "_" are neighbours in ASCII, so this range holds just those two.
        QTest::newRow("range from a caret") << "[^-_]" << true << QStringList{"^", "_"};
        QTest::newRow("range to a caret") << "[\\-^]" << true << QStringList{"\\x", "^"};
        QTest::newRow("caret, a letter, a dash last") << "[^x-]" << true << QStringList{"^", "-"};
        // A negated caret matches any one character but "^", so every code except "^" is found.
        QTest::newRow("negated caret") << "[!^]" << true
                                       << QStringList{"11", "12", "21", "1%", "1_2", "\\x", "'q", "-", "Z", "_"};
        QTest::newRow("negated caret and dash") << "[!^-]" << true
                                                << QStringList{"11", "12", "21", "1%", "1_2", "\\x", "'q", "Z", "_"};
        // a range written high to low holds no character
        QTest::newRow("range high to low") << "[Z-A]" << true << QStringList{};
        QTest::newRow("range from a caret, high to low") << "[^-A]" << true << QStringList{};
        QTest::newRow("range high to low in a pattern") << "1[2-1]" << true << QStringList{};
        QTest::newRow("range high to low beside a member") << "[Z-A2]" << true << QStringList{"21"};
        // A negated empty range excludes nothing and matches any one character. With "2" after it
        // only "12" fits, since "1_2" has its 2 third.
        QTest::newRow("negated range high to low: any one") << "[!Z-A]2" << true << QStringList{"12"};
        // The list left open later still fails the whole pattern, even after an empty range.
        QTest::newRow("range high to low, then a list left open") << "[Z-A][1" << false << QStringList{};
    }
    void searchPattern() {
        QFETCH(QString, pattern);
        QFETCH(bool, ok);
        QFETCH(QStringList, codes);
        DbFile f({{"11", "A"}, {"12", "B"}, {"21", "C"}, {"1%", "D"}, {"1_2", "E"}, {"\\x", "F"}, {"'q", "G"},
                  {"^", "H"}, {"-", "I"}, {"Z", "J"}, {"_", "K"}});
        CodeDatabase db;
        QVERIFY(db.open(f.path, CodeDatabase::Mode::ReadOnly));
        QList<CodeRecord> found;
        QString error;
        // search returns false exactly when it sets an error, and the codes found are compared
        // only on success.
        QCOMPARE(db.search(pattern, found, &error), ok);
        QCOMPARE(error.isEmpty(), ok);
        if (ok) QCOMPARE(Codes(found), codes);
    }

    void createReplacesOnlyWhenBuilt() {
        DbFile f(Rows{{"11", "A"}});
        // the folder is missing: nothing is made
        QString error;
        // Create in a folder that does not exist fails with a reason.
        QVERIFY(!CodeDatabase::Create(f.dir.filePath("no/such/folder/x.sqlite"), &error));
        QVERIFY(!error.isEmpty());
        // replacing gives an empty, working database
        QVERIFY(CodeDatabase::Create(f.path, &error));
        CodeDatabase db;
        QVERIFY(db.open(f.path, CodeDatabase::Mode::ReadWrite));
        QList<CodeRecord> all;
        QVERIFY(db.records(all));
        QVERIFY(all.isEmpty());
        QVERIFY(!QFile::exists(f.path + ".new"));
    }

    // ---- the editor ----
    void editorOpenEmptyAndFailures() {
        QList<CodeEditorModel::Message> shown;
        CodeEditorModel m([&](const CodeEditorModel::Message& msg) { shown << msg; });
        // A new editor starts Closed, with add and search disabled but the file menu available.
        QCOMPARE(int(m.state()), int(CodeEditorModel::State::Closed));
        QVERIFY(!m.addEnabled());
        QVERIFY(!m.searchEnabled());
        QVERIFY(m.fileMenuEnabled());
        DbFile empty;
        // Opening a database with no records succeeds but shows one notice, with no icon. Add and
        // search become enabled.
        QVERIFY(m.openDatabase(empty.path));
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text, QStringLiteral("No Codes Found In Database"));
        QCOMPARE(shown[0].title, QStringLiteral("OBD TARNWELL NISSAN"));
        QCOMPARE(int(shown[0].icon), int(CodeEditorModel::Message::Icon::None));
        QVERIFY(m.list().isEmpty());
        QVERIFY(m.addEnabled());
        QVERIFY(m.searchEnabled());
        // The caption ends with the file name alone, without its folder.
        QCOMPARE(m.caption(), QStringLiteral("NISSAN CODE DATABASE - codes.sqlite"));

        // a failing open reports and leaves the editor on its database
        DbFile full(Rows{{"21", "X"}}, "full.sqlite");
        QVERIFY(m.openDatabase(full.path));
        shown.clear();
        // Opening a missing file fails with an "ERROR" message that names it. The editor keeps its
        // previous database, caption and list.
        QVERIFY(!m.openDatabase(full.dir.filePath("gone.sqlite")));
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].title, QStringLiteral("ERROR"));
        QVERIFY(shown[0].text.contains("gone.sqlite"));
        QCOMPARE(m.caption(), QStringLiteral("NISSAN CODE DATABASE - full.sqlite"));
        QCOMPARE(Codes(m.list()), QStringList{"21"});
        QVERIFY(m.database().isOpen());
        // Closing empties the list and disables adding. The caption keeps nothing after the dash.
        m.closeDatabase();
        QCOMPARE(m.caption(), QStringLiteral("NISSAN CODE DATABASE - "));
        QVERIFY(m.list().isEmpty());
        QVERIFY(!m.addEnabled());
    }

    void editorListAndSearch() {
        DbFile f({{"21", "C"}, {"12", "B"}, {"102", "E"}, {"11", "A"}});
        // An editor with an empty message callback; this test checks no messages.
        CodeEditorModel m({});
        QVERIFY(m.openDatabase(f.path));
        // The editor lists codes in text order, so "102" comes before "11".
        QCOMPARE(Codes(m.list()), (QStringList{"102", "11", "12", "21"}));
        // The search narrows the list by prefix. A text matching nothing, a quote included, leaves
        // the last list shown, and an empty text lists everything again.
        m.setSearchText("1");
        QCOMPARE(Codes(m.list()), (QStringList{"102", "11", "12"}));
        m.setSearchText("11");
        QCOMPARE(Codes(m.list()), (QStringList{"11"}));
        m.setSearchText("119");  // no match: the list stays
        QCOMPARE(Codes(m.list()), (QStringList{"11"}));
        m.setSearchText("'");
        QCOMPARE(Codes(m.list()), (QStringList{"11"}));
        m.setSearchText("");
        QCOMPARE(Codes(m.list()), (QStringList{"102", "11", "12", "21"}));
    }

    void editorAddEditDelete() {
        // Two records share code "12", so selection must follow the record, not the code text.
        DbFile f({{"11", "A"}, {"12", "B"}, {"12", "DUP"}, {"21", "C"}});
        QList<CodeEditorModel::Message> shown;
        CodeEditorModel m([&](const CodeEditorModel::Message& msg) { shown << msg; });
        QVERIFY(m.openDatabase(f.path));

        // add with an empty description: message, mode stays; then it adds
        m.beginAdd();
        // beginAdd enters Adding. The list and file menu are disabled and save/cancel is enabled
        // until a save succeeds or cancel is called.
        QCOMPARE(int(m.state()), int(CodeEditorModel::State::Adding));
        QVERIFY(!m.listEnabled() && !m.fileMenuEnabled() && m.saveCancelEnabled() && !m.addEnabled());
        // An empty field makes save fail with a critical "Error" message. The state stays Adding
        // so the entry can be corrected.
        QVERIFY(!m.save("33", ""));
        QCOMPARE(shown.last().text, QStringLiteral("All Fields Must Contain Data"));
        QCOMPARE(shown.last().title, QStringLiteral("Error"));
        QCOMPARE(int(shown.last().icon), int(CodeEditorModel::Message::Icon::Critical));
        QCOMPARE(int(m.state()), int(CodeEditorModel::State::Adding));
        // A successful save returns to Open, and the new record appears in code order.
        QVERIFY(m.save("33", "NEW"));
        QCOMPARE(int(m.state()), int(CodeEditorModel::State::Open));
        QCOMPARE(Codes(m.list()), (QStringList{"11", "12", "12", "21", "33"}));

        // the second of two "12" records is selected and edited
        m.select(2);
        QCOMPARE(m.descriptionBox(), QStringLiteral("DUP"));
        QVERIFY(m.editDeleteEnabled());
        // the search moves on; EDIT still acts on the record selected
        m.setSearchText("2");
        QCOMPARE(Codes(m.list()), (QStringList{"21"}));
        m.beginEdit();
        m.setSearchText("1");
        // The save updates the selected record in place, so "DUP" becomes "13" with "EDITED" while
        // the other "12" keeps "B".
        QVERIFY(m.save("13", "EDITED"));
        CodeDatabase check;
        QVERIFY(check.open(f.path, CodeDatabase::Mode::ReadOnly));
        QList<CodeRecord> all;
        QVERIFY(check.records(all));
        // Read through another connection, the records come in rowid order: 11, 12, the former DUP
        // now 13, 21, 33.
        QCOMPARE(all.size(), 5);
        QCOMPARE(all[1].code + all[1].description, QStringLiteral("12B"));
        QCOMPARE(all[2].code + all[2].description, QStringLiteral("13EDITED"));
        QCOMPARE(all[3].code, QStringLiteral("21"));
        // After a save the search is cleared and nothing stays selected, so edit and delete are
        // disabled.
        QCOMPARE(m.searchText(), QString());
        QVERIFY(!m.editDeleteEnabled());

        // delete the record selected, not what the search lists afterwards
        m.select(3);  // "21"
        // With the search cleared the list is 11, 12, 13, 21, 33 again, so index 3 is "21".
        QCOMPARE(m.codeBox(), QStringLiteral("21"));
        m.setSearchText("1");
        // Deletes the selected "21", even though the search now shows only codes beginning with 1.
        QVERIFY(m.deleteSelected());
        QVERIFY(check.records(all));
        QCOMPARE(Codes(all), (QStringList{"11", "12", "13", "33"}));
        // After a delete nothing is selected, while adding stays enabled.
        QVERIFY(!m.editDeleteEnabled());
        QVERIFY(m.addEnabled());

        // cancel adds nothing
        m.beginAdd();
        // cancel leaves Adding without writing, so four records remain.
        m.cancel();
        QVERIFY(check.records(all));
        QCOMPARE(all.size(), 4);

        // deleting the last code: the notice
        DbFile one(Rows{{"11", "A"}}, "one.sqlite");
        shown.clear();
        // Opening a second file replaces the editor's database. Deleting its only record shows the
        // empty-database notice once.
        QVERIFY(m.openDatabase(one.path));
        m.select(0);
        QVERIFY(m.deleteSelected());
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text, QStringLiteral("No Codes Found In Database"));
    }

    void editorTargetFolder() {
        // The target is the given folder plus the chosen file's name. ".sqlite" is added to a name
        // that lacks it.
        QCOMPARE(CodeDatabaseTarget("/data/Code Database", "/elsewhere/mine.sqlite"),
                 QStringLiteral("/data/Code Database/mine.sqlite"));
        QCOMPARE(CodeDatabaseTarget("/d", "/x/plain"), QStringLiteral("/d/plain.sqlite"));
    }
};

// QTEST_MAIN creates the application object and runs the private slots. The moc include provides
// the Q_OBJECT code for a class defined in this source file.
QTEST_MAIN(TestDiagCodes)
#include "tst_diag_codes.moc"
