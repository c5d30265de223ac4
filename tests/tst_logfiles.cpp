// The two log formats byte for byte, the readers over damaged files, kind
// recognition and the frame cutter; the writers' answers to a file system's
// sync and write.
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>
#include <atomic>
#include <cerrno>
#include <dlfcn.h>
#include <unistd.h>

#include "common/UserFiles.h"
#include "logs/LogFiles.h"

using namespace tw;

// A file system that answers as a test says. The program is linked into this
// test, so its calls of fdatasync, fsync and pwrite come here first (and
// Qt's own as well); each goes on to the system unless a test has set an
// answer.
namespace {
// Zero lets every sync through to the system; any other value becomes the errno that each
// fdatasync and fsync call fails with.
std::atomic<int> gSyncAnswer{0};         // an errno: every sync fails with it
std::atomic<bool> gWriteTakesNothing{false};  // a write takes 0 bytes and names no cause

// RTLD_NEXT finds the next definition of the named function after this program's own, which is the
// system's, so a wrapper can pass the call on.
template <typename F>
F SystemCall(const char* name) {
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

// Sets errno to the chosen answer and returns -1, the failure form of fdatasync and fsync.
int SyncAnswer() {
    errno = gSyncAnswer.load();
    return -1;
}

// The answers set for as long as it lives.
struct FileSystemAnswers {
    FileSystemAnswers(int syncErrno, bool writeTakesNothing) {
        gSyncAnswer = syncErrno;
        gWriteTakesNothing = writeTakesNothing;
    }
    ~FileSystemAnswers() {
        gSyncAnswer = 0;
        gWriteTakesNothing = false;
    }
    // Copying is forbidden, so exactly one object resets the answers when its scope ends.
    FileSystemAnswers(const FileSystemAnswers&) = delete;
    FileSystemAnswers& operator=(const FileSystemAnswers&) = delete;
};
}  // namespace

extern "C" int fdatasync(int fd) {
    if (gSyncAnswer.load() != 0) return SyncAnswer();
    // The system's function is looked up on the first call that passes through, and kept in a
    // function-local static from then on.
    static const auto next = SystemCall<int (*)(int)>("fdatasync");
    return next(fd);
}

extern "C" int fsync(int fd) {
    if (gSyncAnswer.load() != 0) return SyncAnswer();
    static const auto next = SystemCall<int (*)(int)>("fsync");
    return next(fd);
}

extern "C" ssize_t pwrite(int fd, const void* bytes, size_t size, off_t offset) {
    // Returns zero bytes taken and leaves errno untouched, so the write names no cause.
    if (gWriteTakesNothing.load()) return 0;
    static const auto next = SystemCall<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
    return next(fd, bytes, size, offset);
}

namespace {

// Builds one sequence-log line: the value in double quotes, ended by CR LF.
QByteArray Line(const char* v) { return QByteArray("\"") + v + "\"\r\n"; }

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

void WriteAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Records count from 1 and are 128 bytes each, so record n starts at (n - 1) * 128; a record past
// the end comes back short or empty.
QByteArray Record(const QByteArray& file, int n) { return file.mid((n - 1) * 128, 128); }

// A text record as the format gives it: length word, characters, filler.
QByteArray TextRecord(const QByteArray& text) {
    // The length word is little-endian, low byte first, and the rest of the record stays zero.
    QByteArray r(128, '\0');
    r[0] = char(text.size() & 0xFF);
    r[1] = char(text.size() >> 8);
    r.replace(2, text.size(), text);
    return r;
}

// Only the listed registers are set; every other entry is false.
std::array<bool, kRegisterCount> Regs(std::initializer_list<int> regs) {
    std::array<bool, kRegisterCount> a{};
    for (int r : regs) a[std::size_t(r)] = true;
    return a;
}

}  // namespace

class TestLogFiles : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    QString path(const char* name) { return dir.filePath(QString::fromLatin1(name)); }

private slots:
    void sequenceEngineLogIsByteExact() {
        // Registers 00, 01, 08, 0B selected; 0E selected too but never streamed.
        const QStringList flags = RecordFlags(LogFamily::Engine, Regs({0x00, 0x01, 0x08, 0x0B, 0x0E}));
        SequenceLogWriter w;
        QString err;
        QVERIFY(w.open(path("e.log"), LogFamily::Engine, flags, &err));
        QVERIFY(w.appendFrame(QStringLiteral("00407A1E")));
        QVERIFY(w.appendFrame(QStringLiteral("01FF001E")));
        w.close();

        // Engine layout: a header line, one flag line for each register from 00 to 23 (36 in all),
        // then one quoted line per frame. Registers 0E, 10, 18, 19 and 20 are written NOT
        // SUPPORTED whatever the selection.
        QByteArray expected = Line("OBD TARN WELL NISSAN LOG");
        for (int r = 0; r < 36; ++r) {
            if (r == 0x0E || r == 0x10 || r == 0x18 || r == 0x19 || r == 0x20) expected += Line("NOT SUPPORTED");
            else if (r == 0x00 || r == 0x01 || r == 0x08 || r == 0x0B) expected += Line("TRUE");
            else expected += Line("FALSE");
        }
        expected += Line("00407A1E") + Line("01FF001E");
        QCOMPARE(ReadAll(path("e.log")), expected);
    }

    void sequenceTransLogIsByteExact() {
        const QStringList flags = RecordFlags(LogFamily::Trans, Regs({0x00, 0x05, 0x0C}));
        SequenceLogWriter w;
        QVERIFY(w.open(path("t.log"), LogFamily::Trans, flags, nullptr));
        w.close();
        // The trans log has 18 flag lines, and 05, 07 and 0B are always NOT SUPPORTED. Closed
        // before any frame, it holds only the header and the flags.
        QByteArray expected = Line("OBD TARN WELL NISSAN TRANS LOG");
        for (int r = 0; r < 18; ++r) {
            if (r == 0x05 || r == 0x07 || r == 0x0B) expected += Line("NOT SUPPORTED");
            else expected += Line(r == 0x00 || r == 0x0C ? "TRUE" : "FALSE");
        }
        QCOMPARE(ReadAll(path("t.log")), expected);
    }

    void randomLogIsByteExact() {
        const QStringList flags = RecordFlags(LogFamily::Engine, Regs({0x00, 0x01, 0x0B}));
        RandomLogWriter w;
        QVERIFY(w.open(path("r.log"), flags, QDate(2026, 3, 7), nullptr));
        QVERIFY(w.appendFrame(QStringLiteral("00401E")));
        QVERIFY(w.appendFrame(QStringLiteral("00411F")));
        QVERIFY(w.close());
        // Random layout: register r's flag is in record r + 1 (records 1 to 36), the header in
        // 100, the frame count in 101, the date in 102, and frame k in record 119 + k. The records
        // between stay zero.
        const QByteArray file = ReadAll(path("r.log"));
        QCOMPARE(file.size(), 121 * 128);  // last frame record padded to its 128 bytes
        QCOMPARE(Record(file, 100), TextRecord("OBD TARN WELL NISSAN RANDOM LOG"));
        QCOMPARE(Record(file, 101), TextRecord("2"));
        QByteArray date(128, '\0');
        // The date follows four leading bytes, written as month/day/year.
        date.replace(0, 14, QByteArray("\x08\x00\x0A\x00" "03/07/2026", 14));
        QCOMPARE(Record(file, 102), date);
        QCOMPARE(Record(file, 1), TextRecord("TRUE"));
        QCOMPARE(Record(file, 2), TextRecord("TRUE"));
        QCOMPARE(Record(file, 3), TextRecord("FALSE"));
        QCOMPARE(Record(file, 0x0E + 1), TextRecord("NOT SUPPORTED"));
        QCOMPARE(Record(file, 36), TextRecord("FALSE"));
        QCOMPARE(Record(file, 120), TextRecord("00401E"));
        QCOMPARE(Record(file, 121), TextRecord("00411F"));
        for (int n : {37, 99, 103, 119}) QCOMPARE(Record(file, n), QByteArray(128, '\0'));
    }

    void randomLogStoppedBeforeAnyFrame() {
        RandomLogWriter w;
        QVERIFY(w.open(path("r0.log"), RecordFlags(LogFamily::Engine, {}), QDate(2026, 1, 2), nullptr));
        QVERIFY(w.close());
        const QByteArray file = ReadAll(path("r0.log"));
        // With no frame, the file ends after the date record, and the count record reads 0.
        QCOMPARE(file.size(), 102 * 128);
        QCOMPARE(Record(file, 101), TextRecord("0"));
        RandomLogReader rd;
        QVERIFY(rd.open(path("r0.log"), nullptr));
        QCOMPARE(rd.frameCount().frames, qint64(0));
        QVERIFY(rd.frameCount().fromCountRecord);
    }

    void randomLogReplacesAnOldFile() {
        WriteAll(path("old.log"), QByteArray(200 * 128, 'x'));
        RandomLogWriter w;
        QVERIFY(w.open(path("old.log"), RecordFlags(LogFamily::Engine, {}), QDate(2026, 1, 2), nullptr));
        QVERIFY(w.appendFrame(QStringLiteral("AA")));
        QVERIFY(w.close());
        // None of the old 200 records of 'x' survive: one frame gives a file of exactly 119 + 1 =
        // 120 records.
        QCOMPARE(ReadAll(path("old.log")).size(), 120 * 128);
    }

    // One rule for a sync, for the logs and for the whole-file saves alike:
    // a file system without a sync of its own (EINVAL, ENOTSUP, EROFS) has
    // stored what it took, so a recording starts and a save commits there;
    // any other answer is a failure of the data, said in the system's words.
    void syncAnswers_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("stored");
        QTest::newRow("EINVAL") << EINVAL << true;
        QTest::newRow("ENOTSUP") << ENOTSUP << true;
        QTest::newRow("EROFS") << EROFS << true;
        QTest::newRow("EIO") << EIO << false;
        QTest::newRow("ENOSPC") << ENOSPC << false;
    }
    void syncAnswers() {
        QFETCH(int, answer);
        QFETCH(bool, stored);
        // A stored answer leaves the error string empty; a failure gives the system's text for
        // that errno.
        const QString cause = stored ? QString() : qt_error_string(answer);
        const QStringList flags = RecordFlags(LogFamily::Engine, Regs({0x00, 0x01}));
        const QString image = dir.filePath(QStringLiteral("sync-%1.bin").arg(QString::fromLatin1(QTest::currentDataTag())));
        SequenceLogWriter sequence;
        RandomLogWriter random;
        QString sequenceError, randomError, saveError;
        bool sequenceOpen = false, randomOpen = false, saved = false;
        {
            // The answers hold only inside this block, so the closes further down sync against the
            // real system.
            FileSystemAnswers fs(answer, false);
            sequenceOpen = sequence.open(path("sync-s.log"), LogFamily::Engine, flags, &sequenceError);
            randomOpen = random.open(path("sync-r.log"), flags, QDate(2026, 1, 2), &randomError);
            saved = SaveWholeFile(image, QByteArray("image"), &saveError);
        }
        QCOMPARE(sequenceOpen, stored);
        QCOMPARE(sequenceError, cause);
        QCOMPARE(randomOpen, stored);
        QCOMPARE(randomError, cause);
        QCOMPARE(saved, stored);
        QCOMPARE(saveError, cause);
        // A failed save leaves nothing at the image path; each row uses its own fresh name.
        QCOMPARE(QFileInfo::exists(image), stored);
        if (stored) QCOMPARE(ReadAll(image), QByteArray("image"));
        if (stored) QVERIFY(sequence.close() && random.close());
    }

    // A write the system takes no byte of, naming no cause, is a full disk,
    // for the logs as for every other writer.
    void aWriteOfNothingIsAFullDisk() {
        const QStringList flags = RecordFlags(LogFamily::Engine, {});
        const QString full = qt_error_string(ENOSPC);
        SequenceLogWriter sequence;
        RandomLogWriter random;
        QString sequenceError, randomError;
        {
            FileSystemAnswers fs(0, true);
            // Opening writes at once, so a write that takes nothing makes the open itself fail.
            QVERIFY(!sequence.open(path("nothing-s.log"), LogFamily::Engine, flags, &sequenceError));
            QVERIFY(!random.open(path("nothing-r.log"), flags, QDate(2026, 1, 2), &randomError));
        }
        QCOMPARE(sequenceError, full);
        QCOMPARE(randomError, full);
        // Both writers keep a record that their failure came from writing.
        QVERIFY(sequence.failedWriting() && random.failedWriting());
    }

    // The count record is current after every frame: a recording whose stop
    // never came reads back whole.
    void randomCountIsCurrentWhileRecording() {
        RandomLogWriter w;
        QVERIFY(w.open(path("live.log"), RecordFlags(LogFamily::Engine, {}), QDate(2026, 1, 2), nullptr));
        for (int i = 0; i < 5; ++i) QVERIFY(w.appendFrame(QStringLiteral("%1").arg(i, 2, 16, QLatin1Char('0'))));
        // Read while the writer is still open. The last of five frames, i = 4, sits in record 119
        // + 5 = 124.
        const QByteArray file = ReadAll(path("live.log"));  // read while still open
        QCOMPARE(Record(file, 101), TextRecord("5"));
        QCOMPARE(Record(file, 124), TextRecord("04"));
    }

    void randomCountFallsBack_data() {
        QTest::addColumn<QByteArray>("count101");
        QTest::addColumn<qint64>("frames");
        QTest::addColumn<bool>("fromRecord");
        // The count record is used only when it holds a plain decimal no larger than the frames
        // present. Otherwise the count comes from the file size: here 122 - 119 = 3 frames.
        QTest::newRow("kept") << TextRecord("3") << qint64(3) << true;
        QTest::newRow("fewer than present") << TextRecord("2") << qint64(2) << true;
        QTest::newRow("never written") << QByteArray(128, '\0') << qint64(3) << false;
        QTest::newRow("not a number") << TextRecord("abc") << qint64(3) << false;
        QTest::newRow("signed") << TextRecord("-1") << qint64(3) << false;
        QTest::newRow("beyond the file") << TextRecord("999999999") << qint64(3) << false;
        QTest::newRow("huge digits") << TextRecord("99999999999999999999999") << qint64(3) << false;
        QByteArray badLen(128, '\0');
        badLen[0] = char(0xFF);
        badLen[1] = char(0x7F);
        // A length word of 0x7FFF, far beyond the 126 characters a record can hold.
        QTest::newRow("length beyond 126") << badLen << qint64(3) << false;
    }
    void randomCountFallsBack() {
        QFETCH(QByteArray, count101);
        QFETCH(qint64, frames);
        QFETCH(bool, fromRecord);
        // 122 records: the header in record 100, the count under test in 101, and three frames in
        // records 120 to 122.
        QByteArray file(122 * 128, '\0');
        file.replace(99 * 128, 128, TextRecord("OBD TARN WELL NISSAN RANDOM LOG"));
        file.replace(100 * 128, 128, count101);
        for (int k = 0; k < 3; ++k) file.replace((119 + k) * 128, 128, TextRecord("0011"));
        WriteAll(path("cnt.log"), file);
        RandomLogReader rd;
        QVERIFY(rd.open(path("cnt.log"), nullptr));
        const RandomFrameCount c = rd.frameCount();
        QCOMPARE(c.frames, frames);
        QCOMPARE(c.fromCountRecord, fromRecord);
    }

    void randomRecordsAreBounded() {
        // A record whose length word runs past the end, or exceeds 126.
        QByteArray file(120 * 128 - 100, '\0');
        file.replace(119 * 128, 2, QByteArray("\x20\x00", 2));  // 32 chars, file ends after 26
        file.replace(0, 2, QByteArray("\x7F\x00", 2));          // 127 > 126
        WriteAll(path("bound.log"), file);
        RandomLogReader rd;
        // Open succeeds although the file has no header record; the bounds are enforced only when
        // a record is read.
        QVERIFY(rd.open(path("bound.log"), nullptr));
        QVERIFY(!rd.readText(1));
        QVERIFY(rd.readText(120).has_value() == false);
        // Record numbers outside the range from 1 to the last record present give no value.
        QVERIFY(!rd.readText(5000));
        QVERIFY(!rd.readText(0));
        QVERIFY(!rd.readText(-3));
    }

    // The value playback reads equals the copy-free value the CSV conversion
    // reads: both must read every line alike.
    void sequenceValues_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("value");
        // The rows show the rules. A quoted value is taken between the quotes, or up to the end
        // when the closing quote is missing. An unquoted value is cut at the first comma and
        // trimmed of plain spaces. Byte A0 counts as a character, not a blank.
        QTest::newRow("quoted") << QByteArray("\"TRUE\"\r\n") << QStringLiteral("TRUE");
        QTest::newRow("LF only") << QByteArray("\"00407A1E\"\n") << QStringLiteral("00407A1E");
        QTest::newRow("no closing quote") << QByteArray("\"AB") << QStringLiteral("AB");
        QTest::newRow("unquoted") << QByteArray("  FALSE , x\r\n") << QStringLiteral("FALSE");
        QTest::newRow("empty") << QByteArray("\r\n") << QString();
        QTest::newRow("quoted blanks kept") << QByteArray("\"NOT SUPPORTED\"") << QStringLiteral("NOT SUPPORTED");
        QTest::newRow("quoted Latin-1 blanks kept")
            << QByteArray("\"\xA0TRUE\xA0\"\r\n") << QStringLiteral("\u00A0TRUE\u00A0");
        QTest::newRow("unquoted Latin-1 blanks kept")
            << QByteArray("\xA0TRUE\xA0\r\n") << QStringLiteral("\u00A0TRUE\u00A0");
    }
    void sequenceValues() {
        QFETCH(QByteArray, line);
        QFETCH(QString, value);
        QCOMPARE(SequenceValueOfLine(line), value);
        const QByteArrayView got = SequenceValueView(line);
        // The view holds the line's raw bytes, so it is checked against the Latin-1 form of the
        // expected string.
        QCOMPARE(QByteArray(got.data(), got.size()), value.toLatin1());
    }

    void sequenceReaderBoundsLongLines() {
        QByteArray file = Line("OBD TARN WELL NISSAN LOG");
        file += "\"" + QByteArray(100000, 'A') + "\"\r\n";
        file += Line("NEXT");
        WriteAll(path("long.log"), file);
        SequenceLogReader rd;
        QVERIFY(rd.open(path("long.log"), nullptr));
        QCOMPARE(*rd.readValue(), QStringLiteral("OBD TARN WELL NISSAN LOG"));
        // The over-long value is cut to kSequenceLineMax - 1 characters. The rest of that line is
        // skipped, so the next read gives NEXT.
        QCOMPARE(rd.readValue()->size(), kSequenceLineMax - 1);
        QCOMPARE(*rd.readValue(), QStringLiteral("NEXT"));
        // At the end of the file, readValue gives an empty optional.
        QVERIFY(!rd.readValue());
    }

    void recognition_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("kind");
        // A sequence log is known by its exact first line, and case matters.
        QTest::newRow("engine") << Line("OBD TARN WELL NISSAN LOG") << int(LogKind::EngineSequence);
        QTest::newRow("trans") << Line("OBD TARN WELL NISSAN TRANS LOG") << int(LogKind::TransSequence);
        QTest::newRow("case differs") << Line("obd tarn well nissan log") << int(LogKind::Unknown);
        QTest::newRow("empty") << QByteArray() << int(LogKind::Unknown);
        QTest::newRow("text") << QByteArray("hello, world\r\n") << int(LogKind::Unknown);
        QByteArray random(102 * 128, '\0');
        random.replace(99 * 128, 128, TextRecord("OBD TARN WELL NISSAN RANDOM LOG"));
        random.replace(0, 128, TextRecord("TRUE"));  // the first value is no sequence header
        QTest::newRow("random") << random << int(LogKind::Random);
        // Cut 20 bytes into record 100, the header record is incomplete, so the bytes are not
        // recognised.
        QByteArray shortRandom = random.left(99 * 128 + 20);
        QTest::newRow("random cut inside its header") << shortRandom << int(LogKind::Unknown);
    }
    void recognition() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, kind);
        // Recognition from bytes and from a file on disk must agree for every row.
        QCOMPARE(int(RecogniseLogBytes(bytes)), kind);
        WriteAll(path("kind.log"), bytes);
        QCOMPARE(int(RecogniseLog(path("kind.log"), nullptr).value()), kind);
    }

    void recognitionOfAMissingFileFails() {
        QString err;
        // A missing file gives no kind at all, not Unknown, and fills in the error text.
        QVERIFY(!RecogniseLog(path("nope.log"), &err));
        QVERIFY(!err.isEmpty());
    }

    void readersOverrideForcedFlags() {
        QStringList flags = RecordFlags(LogFamily::Engine, Regs({0x08}));
        flags[0x0E] = QStringLiteral("TRUE");  // a file claiming 0E
        flags[0x09] = QStringLiteral("MAYBE");
        // ReadFlags takes the file's flags but never requests a register that the writers force to
        // NOT SUPPORTED.
        const LogFlags f = ReadFlags(LogFamily::Engine, flags);
        QVERIFY(f.requested[0x08]);
        QVERIFY(!f.requested[0x0E]);
        QVERIFY(!f.greyed[0x0E]);  // greyed only by FALSE / NOT SUPPORTED as written
        // MAYBE neither requests nor greys 09.
        QVERIFY(!f.requested[0x09] && !f.greyed[0x09]);
        // 0A was written FALSE, so it is greyed.
        QVERIFY(f.greyed[0x0A]);
        // So 0E takes no characters: 08's byte is the first of the frame.
        const auto cuts = CutFrame(u"7A", LogFamily::Engine, f.requested);
        QCOMPARE(cuts.size(), 1);
        QCOMPARE(cuts[0].reg, 0x08);
        QCOMPARE(int(cuts[0].first), 0x7A);

        QStringList t = RecordFlags(LogFamily::Trans, Regs({0x04}));
        t[0x05] = QStringLiteral("TRUE");
        // The same holds for 05, the trans family's forced register.
        QVERIFY(!ReadFlags(LogFamily::Trans, t).requested[0x05]);
    }

    void frameCutting_data() {
        QTest::addColumn<QString>("frame");
        QTest::addColumn<QString>("cut");  // reg:bytes or reg:- per register
        const QString f = QStringLiteral("frame");
        // Each requested register is listed in order, as reg:value, or reg:- when it has no value.
        QTest::newRow("pair, bytes") << QStringLiteral("00407A1E") << QStringLiteral("00:0040 08:7A 0B:1E");
        QTest::newRow("short line") << QStringLiteral("00407A") << QStringLiteral("00:0040 08:7A 0B:-");
        // With only two characters, the pair at 00 lacks its low byte, and every register after it
        // lacks a value as well.
        QTest::newRow("pair missing low byte") << QStringLiteral("00") << QStringLiteral("00:- 08:- 0B:-");
        // Bad hex drops only that register's value. Later registers keep their fixed places in the
        // frame, so 0B still reads 1E.
        QTest::newRow("not hex") << QStringLiteral("0040ZZ1E") << QStringLiteral("00:0040 08:- 0B:1E");
        QTest::newRow("lower case hex") << QStringLiteral("00407a1e") << QStringLiteral("00:0040 08:7A 0B:1E");
        QTest::newRow("empty") << QString() << QStringLiteral("00:- 08:- 0B:-");
        QTest::newRow("extra bytes ignored") << QStringLiteral("00407A1EFFFF") << QStringLiteral("00:0040 08:7A 0B:1E");
    }
    void frameCutting() {
        QFETCH(QString, frame);
        QFETCH(QString, cut);
        // 00 and 01 TRUE: four characters at 00; 01 never on its own.
        const auto cuts = CutFrame(frame, LogFamily::Engine, Regs({0x00, 0x01, 0x08, 0x0B}));
        QStringList got;
        for (const RegisterCut& c : cuts) {
            // Two uppercase hex digits for the register, then four digits for a pair (width 4) or
            // two for a single byte.
            QString s = QStringLiteral("%1:").arg(c.reg, 2, 16, QLatin1Char('0')).toUpper();
            if (!c.present) s += QLatin1Char('-');
            else if (c.width == 4) s += QStringLiteral("%1%2").arg(c.first, 2, 16, QLatin1Char('0')).arg(c.second, 2, 16, QLatin1Char('0')).toUpper();
            else s += QStringLiteral("%1").arg(c.first, 2, 16, QLatin1Char('0')).toUpper();
            got << s;
        }
        QCOMPARE(got.join(QLatin1Char(' ')), cut);
    }

    void pairCutWhateverThePartnerFlag() {
        // 22 TRUE, 23 FALSE (the 19-register limit fell between them): four
        // characters are still taken at 22.
        const auto cuts = CutFrame(u"1234", LogFamily::Engine, Regs({0x22}));
        QCOMPARE(cuts.size(), 1);
        QVERIFY(cuts[0].present);
        QCOMPARE(cuts[0].width, 4);
        QCOMPARE(int(cuts[0].second), 0x34);
        // The live stream then carries 22's byte only: no value, not 23's.
        QVERIFY(!CutFrame(u"12", LogFamily::Engine, Regs({0x22}))[0].present);
    }

    void logKindsOfEcuKinds() {
        // Only engine and trans units have a log family; every other kind gives an empty optional.
        QCOMPARE(LogFamilyOf(EcuKind::Engine), std::optional<LogFamily>(LogFamily::Engine));
        QCOMPARE(LogFamilyOf(EcuKind::Trans), std::optional<LogFamily>(LogFamily::Trans));
        for (EcuKind k : {EcuKind::Engine2, EcuKind::Hicas, EcuKind::AC, EcuKind::Airbag}) QVERIFY(!LogFamilyOf(k));
    }

    void transFramesCutOneBytePerRegister() {
        // Trans registers take two characters each, so 0C, the fourth one requested, reads
        // characters 6 and 7.
        const auto cuts = CutFrame(u"0102030A", LogFamily::Trans, Regs({0x00, 0x04, 0x06, 0x0C}));
        QCOMPARE(cuts.size(), 4);
        QCOMPARE(cuts[3].reg, 0x0C);
        QCOMPARE(int(cuts[3].first), 0x0A);
        QCOMPARE(cuts[0].width, 2);
    }
};

QTEST_GUILESS_MAIN(TestLogFiles)
#include "tst_logfiles.moc"
