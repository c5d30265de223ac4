// Memory data files (.twm memory files, .txt dumps) and the memory viewer:
// the lines byte for byte, the scan writer, the reader's refusals and
// bounds, OPEN and SAVE of the viewer with its invalid-data count, and the
// viewer's grid shown whole whatever the frame's caption.
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QScreen>
#include <QScrollBar>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

#include "TestSupport.h"
#include "common/BitOperations.h"
#include "memtools/MemFiles.h"
#include "memtools/RomFiles.h"
#include "memtools/ui/MemViewer.h"
#include "common/ui/Prompter.h"

using namespace tw;

namespace {
// Spaces are dropped before decoding, so "36 80 00" gives the three bytes 0x36, 0x80 and 0x00.
QByteArray Hex(const char* text) { return QByteArray::fromHex(QByteArray(text).replace(' ', "")); }
// A file that cannot be opened reads as the text "<missing>" rather than as empty bytes. A
// comparison against expected contents then fails visibly instead of matching an empty file by
// chance.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}
// A failed open writes nothing and reports nothing. Any effect shows only through what the viewer
// or reader does with the path afterwards.
void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(bytes);
}
// Builds a memory file as the writer lays it out: the header lines for the first address, then one
// quoted value per line ending in CRLF. An empty value gives a line of just two quotes.
QByteArray MemFile(int first, const QList<QByteArray>& values) {
    QByteArray b = MemFileHeaderLines(first);
    for (const QByteArray& v : values) b += '"' + v + "\"\r\n";
    return b;
}
}  // namespace

// Each slot is one Qt Test case. A slot ending in _data supplies rows that QFETCH reads back in
// the slot of the same name without the suffix.
class TestMem : public QObject {
    Q_OBJECT
private slots:
    void lines();
    void kinds_data();
    void kinds();
    void scanWriter();
    void readerCases_data();
    void readerCases();
    void readerBounds();
    void viewerOpenMemoryFile();
    void viewerOpenRefusals();
    void viewerOpenFailureKeepsGrid_data();
    void viewerOpenFailureKeepsGrid();
    void viewerRawImages();
    void viewerSave();
    void viewerAsksBeforeReplacing_data();
    void viewerAsksBeforeReplacing();
    void viewerKindsByTheLastThreeCharacters_data();
    void viewerKindsByTheLastThreeCharacters();
    void viewerGridShowsWhole_data();
    void viewerGridShowsWhole();
    void renderViewer();
};

// The header's second and third lines are the high and low byte of the first address in decimal,
// so 0x8000 gives "128" and "0". MemScanValue takes the sixth byte of a reply, 0x3C here. A
// five-byte reply, or one with FE where FF stands, gives no value.
void TestMem::lines() {
    QCOMPARE(MemFileHeaderLines(0x8000), QByteArray("\"OBD TARN WELL MEMORY DATA\"\r\n\"128\"\r\n\"0\"\r\n"));
    QCOMPARE(MemValueLine(QStringLiteral("3C")), Hex("22 33 43 22 0D 0A"));
    QCOMPARE(MemValueLine(QString()), Hex("22 22 0D 0A"));
    // The address is four upper-case hex digits followed by two spaces, and each byte is followed
    // by one space. No bytes leave just the address and its two spaces.
    QCOMPARE(MemDumpLine(0x8000, Hex("36 80 00 FF 01 3C")), QByteArray("\"8000:  36 80 00 FF 01 3C \"\r\n"));
    QCOMPARE(MemDumpLine(0x00AB, QByteArray()), QByteArray("\"00AB:  \"\r\n"));
    QCOMPARE(MemScanValue(Hex("36 80 00 FF 01 3C")).value_or(0), quint8(0x3C));
    QVERIFY(!MemScanValue(Hex("36 80 00 FF 01")));
    QVERIFY(!MemScanValue(Hex("36 80 00 FE 01 3C")));
}

// The kind is the last three characters of the name, compared exactly.
void TestMem::kinds_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("kind");
    QTest::newRow("twm") << "/m/a.twm" << int(FileKind::Twm);
    QTest::newRow("txt") << "/m/a.txt" << int(FileKind::Txt);
    QTest::newRow("bin") << "/m/a.bin" << int(FileKind::Bin);
    QTest::newRow("rom") << "/m/a.rom" << int(FileKind::Rom);
    QTest::newRow("no dot") << "/m/dumptwm" << int(FileKind::Twm);
    QTest::newRow("the name alone") << "/m/bin" << int(FileKind::Bin);
    QTest::newRow("TWM") << "/m/a.TWM" << int(FileKind::Unknown);
    QTest::newRow("Bin") << "/m/a.Bin" << int(FileKind::Unknown);
    QTest::newRow("ROM") << "/m/a.ROM" << int(FileKind::Unknown);
    QTest::newRow("a folder named so") << "/m.twm/a" << int(FileKind::Unknown);
    QTest::newRow("short") << "/m/om" << int(FileKind::Unknown);
    QTest::newRow("other") << "/m/a.dat" << int(FileKind::Unknown);
}

// FileKind is compared as an int so the enum needs no QTest registration.
void TestMem::kinds() {
    QFETCH(QString, path);
    QFETCH(int, kind);
    QCOMPARE(int(FileKindOf(path)), kind);
}

// One writer is reused for a memory file and then for a dump. After close the memory file parses
// back to three values, and the empty one is counted as invalid.
void TestMem::scanWriter() {
    QTemporaryDir dir;
    MemScanWriter w;
    QVERIFY(w.open(dir.filePath(QStringLiteral("s.twm")), 0x8000));
    QVERIFY(w.write(0x8000, Hex("36 80 00 FF 01 3C")));
    // An empty reply still writes a line, the quoted empty value. The reader later counts that
    // line as invalid data.
    QVERIFY(w.write(0x8001, QByteArray()));
    QVERIFY(w.write(0x8002, Hex("36 80 02 FF 01 00")));
    // what was written is in the file before the scan ends
    QCOMPARE(ReadAll(dir.filePath(QStringLiteral("s.twm"))),
             MemFile(0x8000, {"3C", "", "00"}));
    w.close();
    const MemFileRead r = ParseMemFile(ReadAll(dir.filePath(QStringLiteral("s.twm"))));
    QCOMPARE(r.firstAddress, 0x8000);
    QCOMPARE(r.values, (QVector<QString>{QStringLiteral("3C"), QString(), QStringLiteral("00")}));
    QCOMPARE(r.invalidCount, 1);
    // In the .txt dump each reply is written whole. This keeps the bytes after the sixth, such as
    // 11 22 33, that the memory file drops.
    QVERIFY(w.open(dir.filePath(QStringLiteral("d.txt")), 0x0000));
    QVERIFY(w.write(0x0000, QByteArray()));
    QVERIFY(w.write(0x0001, Hex("36 00 01 FF 01 3C 11 22 33")));
    w.close();
    QCOMPARE(ReadAll(dir.filePath(QStringLiteral("d.txt"))),
             QByteArray("\"0000:  \"\r\n\"0001:  36 00 01 FF 01 3C 11 22 33 \"\r\n"));
    QString error;
    // The suffix is matched exactly, so "TXT" is refused like ".dat". Neither refusal leaves a
    // file behind.
    for (const char* name : {"x.dat", "x.TXT"}) {
        QVERIFY(!w.open(dir.filePath(QString::fromLatin1(name)), 0, &error));
        QVERIFY(!QFile::exists(dir.filePath(QString::fromLatin1(name))));
    }
}

// The header's first line is matched case-sensitively. Its two address lines must each be a number
// from 0 to 255, otherwise the status is UnknownDataType. Fewer than three header lines is
// Corrupted, while a header alone is Ok with no values.
void TestMem::readerCases_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("values");
    using S = MemFileRead::Status;
    QTest::newRow("header case") << QByteArray("\"OBD TARN WELL Memory DATA\"\r\n\"0\"\r\n\"0\"\r\n") << int(S::UnknownDataType) << 0 << 0;
    QTest::newRow("high 300") << QByteArray("\"OBD TARN WELL MEMORY DATA\"\r\n\"300\"\r\n\"0\"\r\n") << int(S::UnknownDataType) << 0 << 0;
    QTest::newRow("high -1") << QByteArray("\"OBD TARN WELL MEMORY DATA\"\r\n\"-1\"\r\n\"0\"\r\n") << int(S::UnknownDataType) << 0 << 0;
    QTest::newRow("low 256") << QByteArray("\"OBD TARN WELL MEMORY DATA\"\r\n\"0\"\r\n\"256\"\r\n") << int(S::UnknownDataType) << 0 << 0;
    QTest::newRow("high 256") << QByteArray("\"OBD TARN WELL MEMORY DATA\"\r\n\"256\"\r\n\"0\"\r\n") << int(S::UnknownDataType) << 0 << 0;
    QTest::newRow("not a number") << QByteArray("\"OBD TARN WELL MEMORY DATA\"\r\n\"x\"\r\n\"0\"\r\n") << int(S::UnknownDataType) << 0 << 0;
    QTest::newRow("ends at line 2") << QByteArray("\"OBD TARN WELL MEMORY DATA\"\r\n\"0\"\r\n") << int(S::Corrupted) << 0 << 0;
    QTest::newRow("empty") << QByteArray() << int(S::Corrupted) << 0 << 0;
    QTest::newRow("header alone") << MemFile(0x1234, {}) << int(S::Ok) << 0x1234 << 0;
    QTest::newRow("single 0000") << MemFile(0, {"AB"}) << int(S::Ok) << 0 << 1;
    // Quotes are optional, LF alone ends a line, and " 1 " is trimmed. The first address is
    // therefore 128 * 256 + 1 = 0x8001. The last value is read even with no line ending after it.
    QTest::newRow("unquoted, LF") << QByteArray("\"OBD TARN WELL MEMORY DATA\"\n128\n 1 \nAB\n\"\"\nCD") << int(S::Ok) << 0x8001 << 3;
    QByteArray full = MemFileHeaderLines(0);
    // Each value is i truncated to a byte and shown as two hex digits. Only the count of 65536
    // matters.
    for (int i = 0; i < 65536; ++i) full += MemValueLine(ByteHex(quint8(i)));
    QTest::newRow("full space") << full << int(S::Ok) << 0 << 65536;
    // A value beyond the 65536 addresses is refused, and the 65536 already read are kept.
    QTest::newRow("one too many") << (full + MemValueLine(QStringLiteral("00"))) << int(S::TooManyValues) << 0 << 65536;
    // From 0xFFFE only two values fit, at FFFE and FFFF, so the third makes the file
    // TooManyValues.
    QTest::newRow("past FFFF") << MemFile(0xFFFE, {"01", "02", "03"}) << int(S::TooManyValues) << 0xFFFE << 2;
}

// firstAddress is compared only when the header was read. One row is picked by its tag for the
// extra checks on values and the invalid count.
void TestMem::readerCases() {
    QFETCH(QByteArray, file);
    QFETCH(int, status);
    QFETCH(int, first);
    QFETCH(int, values);
    const MemFileRead r = ParseMemFile(file);
    QCOMPARE(int(r.status), status);
    QCOMPARE(r.values.size(), values);
    if (r.headerRead) QCOMPARE(r.firstAddress, first);
    if (QByteArray(QTest::currentDataTag()) == "unquoted, LF") {
        QCOMPARE(r.values, (QVector<QString>{QStringLiteral("AB"), QString(), QStringLiteral("CD")}));
        QCOMPARE(r.invalidCount, 1);
    }
}

// A line longer than kMemMaxLineLength after a good value makes the file Corrupted. The header and
// the value before it are still kept.
void TestMem::readerBounds() {
    QByteArray f = MemFile(0x8000, {"11"});
    f += QByteArray(kMemMaxLineLength + 10, 'x');
    const MemFileRead r = ParseMemFile(f);
    QCOMPARE(int(r.status), int(MemFileRead::Status::Corrupted));
    QVERIFY(r.headerRead);
    QCOMPARE(r.values.size(), 1);
    // A long run with no line break at the start is reported as UnknownDataType, not Corrupted.
    QCOMPARE(int(ParseMemFile(QByteArray(100000, 'x')).status), int(MemFileRead::Status::UnknownDataType));
}

// A fresh viewer shows 256 rows labelled from "00". Each opened value lands at the address it
// follows from the header. The frame's caption gives the invalid count after two spaces.
void TestMem::viewerOpenMemoryFile() {
    twtest::Sandbox box;
    RecordingPrompter prompter;
    MemViewer v(*box.state, prompter);
    QCOMPARE(v.windowTitle(), QStringLiteral("MEMORY VIEWER"));
    QCOMPARE(v.grid().rowCount(), 256);
    QCOMPARE(v.grid().headerData(0, Qt::Vertical).toString(), QStringLiteral("00"));
    const QString path = box.dir.filePath(QStringLiteral("scan.twm"));
    WriteFile(path, MemFile(0x8000, {"3C", "", "00"}));
    // The queued path stands for the file chosen in the open dialog for the next OPEN.
    prompter.fileAnswers << path;
    v.cmdOpen->click();
    QVERIFY(prompter.messages.isEmpty());
    QCOMPARE(v.windowTitle(), QStringLiteral("MEMORY VIEWER - scan.twm"));
    QCOMPARE(v.grid().cell(0x8000), QStringLiteral("3C"));
    QCOMPARE(v.grid().cell(0x8001), QString());
    QCOMPARE(v.grid().cell(0x8002), QStringLiteral("00"));
    int filled = 0;
    // Only two cells are filled, because the empty value at 0x8001 leaves its cell empty.
    for (const QString& c : v.grid().cells()) filled += !c.isEmpty();
    QCOMPARE(filled, 2);
    QCOMPARE(v.Frame1->title(), QStringLiteral("FOUND INVALID DATA:  1"));
    // header alone: an empty grid, the file named, 0 invalid
    WriteFile(path, MemFile(0x8000, {}));
    prompter.fileAnswers << path;
    v.cmdOpen->click();
    // The earlier 3C at 0x8000 is gone, so OPEN clears the grid before filling it.
    QCOMPARE(v.grid().cell(0x8000), QString());
    QCOMPARE(v.Frame1->title(), QStringLiteral("FOUND INVALID DATA:  0"));
    QCOMPARE(v.windowTitle(), QStringLiteral("MEMORY VIEWER - scan.twm"));
    // values past FFFF: those that fit stay, a message names the failure
    WriteFile(path, MemFile(0xFFFF, {"01", "02"}));
    prompter.fileAnswers << path;
    v.cmdOpen->click();
    // 01 fits at FFFF and 02 does not. The failure is reported once, with no icon.
    QCOMPARE(v.grid().cell(0xFFFF), QStringLiteral("01"));
    QCOMPARE(prompter.messages.size(), 1);
    QCOMPARE(prompter.messages[0].icon, Prompter::Icon::None);
}

void TestMem::viewerOpenRefusals() {
    twtest::Sandbox box;
    RecordingPrompter prompter;
    MemViewer v(*box.state, prompter);
    // The marker at 0x0010 shows whether a refused file changed the grid.
    v.grid().setCell(0x0010, QStringLiteral("EE"));
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* text;
        Prompter::Icon icon;
    };
    const QList<Case> cases = {
        {"a.twm", "\"OBD TARN WELL MEMORY data\"\r\n\"0\"\r\n\"0\"\r\n\"11\"\r\n", "Unknown Data Type", Prompter::Icon::Information},
        {"b.twm", "\"OBD TARN WELL MEMORY DATA\"\r\n\"256\"\r\n\"0\"\r\n\"11\"\r\n", "Unknown Data Type", Prompter::Icon::Information},
        {"c.twm", "\"OBD TARN WELL MEMORY DATA\"\r\n\"0\"\r\n", "Found Error/Corrupted In File.", Prompter::Icon::None},
        {"d.dat", "whatever", "Unknown File Type", Prompter::Icon::Exclamation},
        {"e.TWM", "\"OBD TARN WELL MEMORY DATA\"\r\n\"0\"\r\n\"0\"\r\n\"11\"\r\n", "Unknown File Type",
         Prompter::Icon::Exclamation},
        {"f.BIN", "\x11", "Unknown File Type", Prompter::Icon::Exclamation},
    };
    // Each case is judged by the latest message. A refusal also leaves the window title without a
    // file name.
    for (const Case& c : cases) {
        const QString path = box.dir.filePath(QString::fromLatin1(c.name));
        WriteFile(path, c.bytes);
        prompter.fileAnswers << path;
        v.cmdOpen->click();
        QCOMPARE(prompter.messages.last().text, QString::fromLatin1(c.text));
        QCOMPARE(prompter.messages.last().icon, c.icon);
        QCOMPARE(v.grid().cell(0x0010), QStringLiteral("EE"));  // grid unchanged
        QCOMPARE(v.windowTitle(), QStringLiteral("MEMORY VIEWER"));
    }
    // No queued path means the dialog was cancelled. The message count then still equals one per
    // case.
    v.cmdOpen->click();  // cancelled: nothing
    QCOMPARE(prompter.messages.size(), cases.size());
}

// A file that fails before anything of it was taken leaves the grid, the
// caption and the invalid count as they were.
void TestMem::viewerOpenFailureKeepsGrid_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<twtest::BadFile>("kind");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");  // empty: the failure's description
    // Files that are empty or hold only the header's first line give kRomCorrupted. Missing files,
    // folders and failed reads give a description that must not be empty.
    const QString corrupted = QString::fromLatin1(kRomCorrupted);
    using twtest::BadFile;
    QTest::newRow(".twm empty") << "empty.twm" << BadFile::Bytes << QByteArray() << corrupted;
    QTest::newRow(".twm header alone") << "header.twm" << BadFile::Bytes
                                       << QByteArray("\"OBD TARN WELL MEMORY DATA\"\r\n") << corrupted;
    QTest::newRow(".twm missing") << "missing.twm" << BadFile::Missing << QByteArray() << QString();
    QTest::newRow(".twm a folder") << "folder.twm" << BadFile::Directory << QByteArray() << QString();
    QTest::newRow(".twm read fails") << "fails.twm" << BadFile::ReadFails << QByteArray() << QString();
    QTest::newRow(".bin missing") << "missing.bin" << BadFile::Missing << QByteArray() << QString();
    QTest::newRow(".bin a folder") << "folder.bin" << BadFile::Directory << QByteArray() << QString();
    QTest::newRow(".bin read fails") << "fails.bin" << BadFile::ReadFails << QByteArray() << QString();
    // Refused at once, never waited on.
    const QString pipe = twtest::kPipeText;
    QTest::newRow(".twm a pipe") << "pipe.twm" << BadFile::Pipe << QByteArray() << pipe;
    QTest::newRow(".bin a pipe") << "pipe.bin" << BadFile::Pipe << QByteArray() << pipe;
    QTest::newRow(".twm a link to a pipe") << "link.twm" << BadFile::LinkToPipe << QByteArray() << pipe;
    QTest::newRow(".bin a device") << "null.bin" << BadFile::Device << QByteArray()
                                   << twtest::kDeviceText;
}

// A good memory file is opened first so there is content to keep. The cells, title and frame
// caption are then snapshotted for comparison after the failure.
void TestMem::viewerOpenFailureKeepsGrid() {
    QFETCH(QString, name);
    QFETCH(twtest::BadFile, kind);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    twtest::Sandbox box;
    RecordingPrompter prompter;
    MemViewer v(*box.state, prompter);
    const QString scan = box.dir.filePath(QStringLiteral("scan.twm"));
    WriteFile(scan, MemFile(0x8000, {"3C", "", "00"}));
    prompter.fileAnswers << scan;
    v.cmdOpen->click();
    QVERIFY(prompter.messages.isEmpty());
    const QVector<QString> shown = v.grid().cells();
    const QString title = v.windowTitle();
    const QString frame = v.Frame1->title();
    const QString path = box.dir.filePath(name);
    QVERIFY(twtest::MakeBadFile(path, kind, bytes));
    // The guard lives until the end of the case.
    const twtest::PipeGuard guard(path);

    prompter.fileAnswers << path;
    v.cmdOpen->click();
    // Exactly one message is shown, and the progress bar is hidden again after the failure.
    QCOMPARE(prompter.messages.size(), 1);
    if (!message.isEmpty()) QCOMPARE(prompter.messages[0].text, message);
    QVERIFY(!prompter.messages[0].text.isEmpty());
    QCOMPARE(v.grid().cells(), shown);
    QCOMPARE(v.windowTitle(), title);
    QCOMPARE(v.Frame1->title(), frame);
    QVERIFY(v.ProgressBar1->isHidden());
}

// A raw image fills addresses from 0000 in order, one byte per cell. Raw images leave the
// invalid-data caption empty.
void TestMem::viewerRawImages() {
    twtest::Sandbox box;
    RecordingPrompter prompter;
    MemViewer v(*box.state, prompter);
    const QString rom = box.dir.filePath(QStringLiteral("rom.bin"));
    WriteFile(rom, QByteArray(32768, '\x42'));
    prompter.fileAnswers << rom;
    v.cmdOpen->click();
    QCOMPARE(v.grid().cell(0x0000), QStringLiteral("42"));
    QCOMPARE(v.grid().cell(0x7FFF), QStringLiteral("42"));
    // A 32768-byte image stops at 7FFF, so 8000 stays empty.
    QCOMPARE(v.grid().cell(0x8000), QString());
    QCOMPARE(v.Frame1->title(), QString());
    const QString big = box.dir.filePath(QStringLiteral("big.bin"));
    QByteArray bytes(70000, '\0');
    for (int i = 0; i < bytes.size(); ++i) bytes[i] = char(i * 7);
    WriteFile(big, bytes);
    prompter.fileAnswers << big;
    v.cmdOpen->click();
    // Only the first 65536 of 70000 bytes are taken. Cell FFFF holds 65535 * 7 = 458745 truncated
    // to a byte, which is 0xF9.
    QCOMPARE(v.grid().cell(0xFFFF), ByteHex(quint8(0xFFFF * 7)));
    const QString empty = box.dir.filePath(QStringLiteral("empty.bin"));
    WriteFile(empty, QByteArray());
    prompter.fileAnswers << empty;
    v.cmdOpen->click();
    // An empty image empties the grid. None of the three opens shows a message.
    QCOMPARE(v.grid().cell(0x0000), QString());
    QVERIFY(prompter.messages.isEmpty());
}

void TestMem::viewerSave() {
    twtest::Sandbox box;
    RecordingPrompter prompter;
    MemViewer v(*box.state, prompter);
    const QString raw = box.dir.filePath(QStringLiteral("raw.bin"));
    // The file starts longer than an image, so the save must shorten it to exactly 65536 bytes.
    WriteFile(raw, QByteArray(100000, 'z'));  // longer than an image
    prompter.fileAnswers << raw;
    v.cmdSave->click();
    QCOMPARE(ReadAll(raw), QByteArray(65536, '\0'));  // empty grid: zeros
    v.grid().setCell(0x0001, QStringLiteral("7E"));
    // "*" at 0x0002 is written as 00 below, while "100" later is refused.
    v.grid().setCell(0x0002, QStringLiteral("*"));
    v.grid().setCell(0x8000, QStringLiteral("A5"));
    v.grid().setCell(0xFFFF, QStringLiteral("5A"));
    prompter.fileAnswers << raw;
    v.cmdSave->click();
    const QByteArray image = ReadAll(raw);
    QCOMPARE(image.size(), 65536);
    QCOMPARE(image.mid(0, 3), Hex("00 7E 00"));
    QCOMPARE(quint8(image[0x8000]), quint8(0xA5));
    // opened again: cells with two digits come back, empty ones as 00
    v.InitMemViewerGrid();
    prompter.fileAnswers << raw;
    v.cmdOpen->click();
    QCOMPARE(v.grid().cell(0x0001), QStringLiteral("7E"));
    // Cell 0x0003 was empty when saved and returns as 00, because a raw image has a byte at every
    // address.
    QCOMPARE(v.grid().cell(0x0003), QStringLiteral("00"));
    // ROM text of 8000..FFFF, which the ROM reader takes at the same addresses
    const QString rom = box.dir.filePath(QStringLiteral("half.rom"));
    prompter.fileAnswers << rom;
    v.cmdSave->click();
    // The ROM text covers 8000 to FFFF, so its cells[0] is address 0x8000 and cells[0x7FFF] is
    // 0xFFFF.
    const RomTextRead r = ReadRomTextFile(rom);
    QCOMPARE(int(r.status), int(RomTextRead::Status::Ok));
    QCOMPARE(r.cells[0], QStringLiteral("A5"));
    QCOMPARE(r.cells[0x7FFF], QStringLiteral("5A"));
    // a name without extension is saved as a raw image
    prompter.fileAnswers << box.dir.filePath(QStringLiteral("noext"));
    v.cmdSave->click();
    QCOMPARE(ReadAll(box.dir.filePath(QStringLiteral("noext.bin"))).size(), 65536);
    // a cell that is no byte: refused with its address, the old image kept
    v.grid().setCell(0x1234, QStringLiteral("100"));
    prompter.fileAnswers << raw;
    v.cmdSave->click();
    // This is the first message of the whole case, so the earlier saves, noext included, asked
    // nothing.
    QCOMPARE(prompter.messages.size(), 1);
    QVERIFY(prompter.messages[0].text.contains(QStringLiteral("1234")));
    // The refused save leaves the image written before it byte for byte.
    QCOMPARE(ReadAll(raw), image);
}

// A name without extension is saved as NAME.bin, which the save dialog did
// not ask about: asked here, the file kept unless the answer is Yes.
void TestMem::viewerAsksBeforeReplacing_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("replaced");
    QTest::newRow("No keeps the file") << int(QMessageBox::No) << false;
    QTest::newRow("Yes replaces it") << int(QMessageBox::Yes) << true;
}

void TestMem::viewerAsksBeforeReplacing() {
    QFETCH(int, answer);
    QFETCH(bool, replaced);
    twtest::Sandbox box;
    RecordingPrompter prompter;
    MemViewer v(*box.state, prompter);
    const QString taken = box.dir.filePath(QStringLiteral("image.bin"));
    // The existing image.bin holds three bytes, so a replacement would show as 65536 zero bytes
    // from the empty grid.
    WriteFile(taken, QByteArray("old"));
    prompter.fileAnswers << box.dir.filePath(QStringLiteral("image"));
    prompter.answers << QMessageBox::StandardButton(answer);
    v.cmdSave->click();
    QCOMPARE(prompter.messages.size(), 1);
    QCOMPARE(prompter.messages[0].text, QStringLiteral("image.bin already exists.\nDo you want to replace it?"));
    QCOMPARE(prompter.messages[0].title, QStringLiteral("ECU MEMORY DATA"));
    QCOMPARE(prompter.messages[0].icon, Prompter::Icon::Exclamation);
    // Yes writes the empty grid as zeros, and No leaves "old" in place.
    QCOMPARE(ReadAll(taken), replaced ? QByteArray(65536, '\0') : QByteArray("old"));
}

// OPEN and SAVE take the kind from the last three characters of the name,
// compared exactly: no dot is needed, and capitals name no kind. SAVE writes
// a name that names no kind as a raw image with ".bin" added.
void TestMem::viewerKindsByTheLastThreeCharacters_data() {
    QTest::addColumn<bool>("save");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("written");  // SAVE: the file written
    QTest::addColumn<int>("kind");         // what was read or written
    QTest::newRow("open a memory file without a dot") << false << "scantwm" << "" << int(FileKind::Twm);
    QTest::newRow("open a raw image without a dot") << false << "imagebin" << "" << int(FileKind::Bin);
    QTest::newRow("save rom without a dot") << true << "halfrom" << "halfrom" << int(FileKind::Rom);
    QTest::newRow("save bin without a dot") << true << "imagebin" << "imagebin" << int(FileKind::Bin);
    QTest::newRow("save ROM in capitals") << true << "half.ROM" << "half.ROM.bin" << int(FileKind::Bin);
    QTest::newRow("save BIN in capitals") << true << "image.BIN" << "image.BIN.bin" << int(FileKind::Bin);
    QTest::newRow("save another extension") << true << "other.dat" << "other.dat.bin" << int(FileKind::Bin);
}

void TestMem::viewerKindsByTheLastThreeCharacters() {
    QFETCH(bool, save);
    QFETCH(QString, name);
    QFETCH(QString, written);
    QFETCH(int, kind);
    twtest::Sandbox box;
    RecordingPrompter prompter;
    MemViewer v(*box.state, prompter);
    // A fresh folder makes entryList show exactly the one file a save wrote.
    const QDir folder(box.dir.filePath(QStringLiteral("out")));
    QVERIFY(folder.mkpath(QStringLiteral(".")));
    const QString path = folder.filePath(name);
    if (!save) {
        // A memory file puts 3C at 0x8000, while a one-byte raw image puts 42 at 0000.
        WriteFile(path, kind == int(FileKind::Twm) ? MemFile(0x8000, {"3C"}) : QByteArray("\x42"));
        prompter.fileAnswers << path;
        v.cmdOpen->click();
        QVERIFY(prompter.messages.isEmpty());
        QCOMPARE(v.windowTitle(), QStringLiteral("MEMORY VIEWER - ") + name);
        if (kind == int(FileKind::Twm)) QCOMPARE(v.grid().cell(0x8000), QStringLiteral("3C"));
        else QCOMPARE(v.grid().cell(0x0000), QStringLiteral("42"));
        return;
    }
    v.grid().setCell(0x8000, QStringLiteral("A5"));
    prompter.fileAnswers << path;
    v.cmdSave->click();
    QVERIFY(prompter.messages.isEmpty());
    // The folder holds only the expected name, so no second file or other suffix was written.
    QCOMPARE(folder.entryList(QDir::Files), QStringList{written});
    const QString out = folder.filePath(written);
    if (kind == int(FileKind::Bin)) {
        const QByteArray image = ReadAll(out);
        QCOMPARE(image.size(), 65536);
        QCOMPARE(quint8(image[0x8000]), quint8(0xA5));
    } else {
        // A ROM text starts at 0x8000, so the A5 set there is its first cell.
        const RomTextRead r = ReadRomTextFile(out);
        QCOMPARE(int(r.status), int(RomTextRead::Status::Ok));
        QCOMPARE(r.cells[0], QStringLiteral("A5"));
    }
}

// The grid as the window shows it on the screen: in place and whole, its
// last row not cut, before and after OPEN; the frame's caption ("FOUND
// INVALID DATA:") moves nothing.
void TestMem::viewerGridShowsWhole_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("caption");
    QTest::newRow("memory file: the caption shows") << "scan.twm" << "FOUND INVALID DATA:  1";
    QTest::newRow("raw image, then CLEAR") << "image.bin" << "";
}
void TestMem::viewerGridShowsWhole() {
    QFETCH(QString, file);
    QFETCH(QString, caption);
    twtest::Sandbox box;
    RecordingPrompter prompter;
    MemViewer v(*box.state, prompter);
    v.show();
    QVERIFY(QTest::qWaitForWindowExposed(&v));
    QTableView* grid = v.GridECURom;
    // Gives the grid's rectangle in the window's coordinates, so positions before and after OPEN
    // can be compared.
    const auto place = [&] { return QRect(grid->mapTo(&v, QPoint(0, 0)), grid->size()); };
    // Returns an empty string when the grid is shown whole. Otherwise it returns a description
    // that QCOMPARE prints on failure.
    const auto shownWhole = [&]() -> QString {
        const QRect g = place();
        // inside the frame, under its caption, and inside the window
        const QRect inFrame(v.Frame1->mapTo(&v, v.Frame1->contentsRect().topLeft()), v.Frame1->contentsRect().size());
        if (!inFrame.contains(g) || !v.rect().contains(g))
            return QStringLiteral("grid %1,%2 %3x%4 outside the frame").arg(g.x()).arg(g.y()).arg(g.width()).arg(g.height());
        // whole rows: the rows on view fill the grid's viewport exactly
        const int row = grid->verticalHeader()->defaultSectionSize();
        // The viewport height must be a whole multiple of the row height. With rows of 20 px, 400
        // passes and 410 fails.
        if (grid->viewport()->height() % row != 0)
            return QStringLiteral("a row cut: %1 px of rows of %2").arg(grid->viewport()->height()).arg(row);
        return {};
    };
    QCOMPARE(shownWhole(), QString());
    const QRect before = place();

    const QString path = box.dir.filePath(file);
    // The .twm gets three values at 8000 and sets a caption. The other file is a 300-byte raw
    // image of 0x11, which leaves the caption empty.
    WriteFile(path, file.endsWith(QLatin1String(".twm")) ? MemFile(0x8000, {"3C", "", "00"}) : QByteArray(300, '\x11'));
    prompter.fileAnswers << path;
    v.cmdOpen->click();
    QVERIFY(prompter.messages.isEmpty());
    QCOMPARE(v.Frame1->title(), caption);
    // Events are processed so a layout change caused by the caption takes effect before the grid
    // is measured.
    QCoreApplication::processEvents();  // laid out again
    QCOMPARE(shownWhole(), QString());
    QCOMPARE(place(), before);
    // scrolled to its end, the last row and column show whole
    grid->scrollToBottom();
    grid->horizontalScrollBar()->setValue(grid->horizontalScrollBar()->maximum());
    // Row 255, column 255 is address FFFF, the grid's last cell.
    const QRect last = grid->visualRect(grid->model()->index(255, 255));
    QVERIFY2(grid->viewport()->rect().contains(last), qPrintable(QStringLiteral("FF/FF at %1,%2, viewport %3x%4")
                                                                   .arg(last.x()).arg(last.y())
                                                                   .arg(grid->viewport()->width()).arg(grid->viewport()->height())));
    // CLEAR must leave the grid in the same place and whole.
    v.cmdClearRom->click();
    QCoreApplication::processEvents();
    QCOMPARE(shownWhole(), QString());
    QCOMPARE(place(), before);
}

void TestMem::renderViewer() {
    twtest::Sandbox box;
    RecordingPrompter prompter;
    MemViewer v(*box.state, prompter);
    v.resize(1024, 720);
    const QString path = box.dir.filePath(QStringLiteral("scan.twm"));
    QList<QByteArray> values;
    // Indices where i % 37 is 5, such as 5, 42 and 79, are left empty. Every other value is i * 13
    // truncated to a byte, so i = 20 gives 260, which is "04".
    for (int i = 0; i < 700; ++i) values << (i % 37 == 5 ? QByteArray() : ByteHex(quint8(i * 13)).toLatin1());
    WriteFile(path, MemFile(0x0000, values));
    prompter.fileAnswers << path;
    v.cmdOpen->click();
    v.show();
    const QString out = qEnvironmentVariable("TW_RENDER_DIR");
    // A picture is saved only when TW_RENDER_DIR is set. Otherwise only the Escape behaviour is
    // checked.
    if (!out.isEmpty()) QVERIFY(v.grab().save(QDir(out).filePath(QStringLiteral("mem_viewer.png"))));
    // Escape on the grid hides the viewer.
    QTest::keyClick(v.GridECURom, Qt::Key_Escape);
    QVERIFY(!v.isVisible());
}

QTEST_MAIN(TestMem)
#include "tst_mem.moc"
