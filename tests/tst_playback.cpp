// Sequence and random playback through the decoders, and the playback
// controller window with its refusals, pause, timeline, repeat and close.
#include <QCheckBox>
#include <QFileInfo>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QtTest>
#include <cerrno>

#include "common/ui/InputHold.h"
#include "TestSupport.h"
#include "logs/LogFiles.h"
#include "logs/LogPlayer.h"
#include "logs/ui/LogPlayWindow.h"
#include "common/ui/Prompter.h"

using namespace tw;

namespace {

// Every register starts false from the value-initialised array and only the listed ones are set,
// so Regs({}) gives a record with no register carried; each listed number must be below
// kRegisterCount, as it indexes the array directly.
std::array<bool, kRegisterCount> Regs(std::initializer_list<int> regs) {
    std::array<bool, kRegisterCount> a{};
    for (int r : regs) a[std::size_t(r)] = true;
    return a;
}

// Returns the path so a caller can build the file and get its name in one expression; an empty
// string means the writer could not open the file, which later makes Ready fail because the player
// cannot open it.
QString WriteSequence(const QString& path, LogFamily fam, const QStringList& flags, const QStringList& frames) {
    SequenceLogWriter w;
    if (!w.open(path, fam, flags, nullptr)) return {};
    // Each frame is given as a hex string of the bytes of one frame, in the order the registers
    // are flagged.
    for (const QString& f : frames) w.appendFrame(f);
    return path;
}

// frame(i) is called with the 0-based index, so [](int i) { return QStringLiteral("0%1").arg(i +
// 1); } with 3 frames writes "01", "02" and "03".
QString WriteRandom(const QString& path, std::initializer_list<int> regs, int frames,
                    const std::function<QString(int)>& frame) {
    RandomLogWriter w;
    // Random logs are always written as engine-family files with a fixed date, so the open checks
    // treat them as engine logs; this is why a random log is refused when the A/T is current.
    if (!w.open(path, RecordFlags(LogFamily::Engine, Regs(regs)), QDate(2026, 1, 1), nullptr)) return {};
    for (int i = 0; i < frames; ++i) w.appendFrame(frame(i));
    w.close();
    return path;
}

// Fixed units make the expected texts independent of the sandbox's settings: with KPH a speed byte
// of 0x1E reads "60".
void Units(AppState& s) {
    s.Settings.SpeedUnit = QStringLiteral("KPH");
    s.Settings.TempUnit = QStringLiteral("C");
}

// `path` opened for `family` and set to play without a frame delay, over
// and over when `repeat`.
bool Ready(LogPlayer& p, const QString& path, LogFamily family, bool repeat = false) {
    // Anything but OpenResult::Ok, including a wrong-kind refusal, makes the helper return false,
    // so a QVERIFY on it stops the test before start().
    if (p.open(path, family) != LogPlayer::OpenResult::Ok) return false;
    // A zero delay lets the tests wait only on the player's own timer steps, so QTRY waits end
    // quickly.
    p.setFrameDelay(0);
    if (repeat) p.setRepeat(true);
    return true;
}

// Record 101 emptied, as a recording that never stopped leaves it.
bool DropCountRecord(const QString& path) {
    // Records are 128 bytes, so record 101 starts at byte 100 * 128 = 12800; the helper succeeds
    // only when the open, the seek and the full 128-byte write all succeed.
    QFile f(path);
    return f.open(QIODevice::ReadWrite) && f.seek(100 * 128) && f.write(QByteArray(128, '\0')) == 128;
}

// The length word of `record` set to `length`.
bool SetRecordLength(const QString& path, int record, int length) {
    // The word is little-endian and records are numbered from 1: record 122 starts at 121 * 128 =
    // 15488, and a length of 127 is written as 7F 00, 0xFFFF as FF FF.
    QFile f(path);
    const char le[2] = {char(length & 0xFF), char((length >> 8) & 0xFF)};
    return f.open(QIODevice::ReadWrite) && f.seek(qint64(record - 1) * 128) && f.write(le, 2) == 2;
}

// The playback window over `s` (no data screen or main window), kept when
// it closes, and PLAY with a file chosen.
struct PlayRig {
    // Answers the window's messages and file questions from lists, and records every message
    // shown, so tests can check title, text and icon.
    RecordingPrompter prompter;
    // Built without a data screen, a main window or a close callback, so nothing else takes or
    // gives back input here.
    LogPlayWindow w;

    explicit PlayRig(AppState& s, LogFamily family = LogFamily::Engine)
        : w(s, prompter, family, nullptr, nullptr, {}) {
        // The window is a member of the rig, not a heap object, so letting Qt delete it on close
        // would free memory the rig still owns.
        w.setAttribute(Qt::WA_DeleteOnClose, false);
    }
    void play(const QString& path) {
        // The answer must be queued before the click, as PLAY asks for the file during
        // cmdPlayLog_Click.
        prompter.fileAnswers << path;
        w.cmdPlayLog_Click();
    }
};

// A file of one kind at `path`: 0 an engine sequence log, 1 an A/T one, 2 a
// random log (none with frames), 3 a file of `other` bytes.
void WriteKind(const QString& path, int fileKind, const QByteArray& other) {
    // Only the header and flag lines matter for the open checks, so kinds 0 to 2 carry no frames
    // and their flags are all unset.
    if (fileKind == 0) WriteSequence(path, LogFamily::Engine, RecordFlags(LogFamily::Engine, {}), {});
    if (fileKind == 1) WriteSequence(path, LogFamily::Trans, RecordFlags(LogFamily::Trans, {}), {});
    if (fileKind == 2) WriteRandom(path, {}, 0, {});
    // Kind 3 ignores a failed open, and the `other` bytes are written only for this kind.
    if (fileKind == 3) {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(other);
    }
}

}  // namespace

// Each private slot is one test; the slots whose names end in _data give rows to the slot of the
// same name without the suffix.
class TestPlayback : public QObject {
    Q_OBJECT

private slots:
    void engineFrameThroughTheDecoders() {
        twtest::Sandbox box;
        AppState& s = *box.state;
        Units(s);
        // One frame of bytes 00 40 7A 1E: 00 and 40 go to the RPM pair 00/01, 7A to register 08
        // and 1E to 0B; 0x0040 = 64 and 0x1E = 30, so the expected 800 and 60 are 12.5 and 2 times
        // those.
        const QString path = WriteSequence(box.dir.filePath(QStringLiteral("e.log")), LogFamily::Engine,
                                           RecordFlags(LogFamily::Engine, Regs({0x00, 0x01, 0x08, 0x0B})),
                                           {QStringLiteral("00407A1E")});
        LogPlayer p(s);
        QVERIFY(Ready(p, path, LogFamily::Engine));
        QSignalSpy ended(&p, &LogPlayer::ended);
        QSignalSpy numbers(&p, &LogPlayer::frameNumber);
        QVERIFY(p.start());
        // ended fires once for a single pass, as repeat is off, and frameNumber fires once for the
        // one frame.
        QTRY_COMPARE(ended.size(), 1);
        QCOMPARE(numbers.size(), 1);
        QCOMPARE(s.Engine.text(Eng::RPMpos), QStringLiteral("800"));
        QCOMPARE(s.Engine.text(Eng::Speed), QStringLiteral("60"));
        QVERIFY(s.Engine.text(Eng::Coolant) != QStringLiteral("N/A"));
        // MAF is not flagged in the file, so its field keeps "N/A" and stays disabled.
        QCOMPARE(s.Engine.text(Eng::MAF), QStringLiteral("N/A"));
        QVERIFY(s.Engine.enabled(Eng::RPMpos));
        QVERIFY(!s.Engine.enabled(Eng::MAF));  // "FALSE": greyed
        // The flags of the file become the requested registers, so 08 is requested and 02, left
        // unset, is not.
        QVERIFY(s.Registers.RegisterRequested[0x08]);
        QVERIFY(s.Registers.RegisterRequested[0x01] && !s.Registers.RegisterRequested[0x02]);
        QVERIFY(!p.playing());
    }

    // Damaged lines decode what they hold; a two-byte value without its
    // second byte is "no value", and playback goes on.
    void damagedLinesShowNoValue() {
        twtest::Sandbox box;
        AppState& s = *box.state;
        Units(s);
        // Frame by frame: "00401E" gives RPM 800 and speed 60; "00" gives only the RPM high byte,
        // so both read "N/A"; "ZZZZ0A" cannot read its RPM, but its 0A gives speed 20; "0050"
        // gives RPM 0x0050 = 80, i.e. 1000, and no speed byte.
        const QString path = WriteSequence(box.dir.filePath(QStringLiteral("d.log")), LogFamily::Engine,
                                           RecordFlags(LogFamily::Engine, Regs({0x00, 0x01, 0x0B})),
                                           {QStringLiteral("00401E"), QStringLiteral("00"), QStringLiteral("ZZZZ0A"),
                                            QStringLiteral("0050")});
        LogPlayer p(s);
        QVERIFY(Ready(p, path, LogFamily::Engine));
        QStringList rpm, speed;
        // Captures the texts after each frame is decoded, since the state holds only the latest
        // frame by the time ended fires.
        connect(&p, &LogPlayer::frameDecoded, this, [&] {
            rpm << s.Engine.text(Eng::RPMpos);
            speed << s.Engine.text(Eng::Speed);
        });
        QSignalSpy ended(&p, &LogPlayer::ended);
        QVERIFY(p.start());
        QTRY_COMPARE(ended.size(), 1);
        QCOMPARE(rpm, (QStringList{"800", "N/A", "N/A", "1000"}));
        QCOMPARE(speed, (QStringList{"60", "N/A", "20", "N/A"}));
    }

    void transLogOnTheTransScreen() {
        twtest::Sandbox box;
        AppState& s = *box.state;
        Units(s);
        // Only 06 (RPM) and 0E (speed) are set from the helper; the frame "1005" has one byte for
        // each of them.
        QStringList flags = RecordFlags(LogFamily::Trans, Regs({0x06, 0x0E}));
        // Register 05 takes no byte despite its flag, so 0x10 reaches RPM and 0x05 reaches speed.
        flags[0x05] = QStringLiteral("TRUE");  // claimed by the file, never carried
        const QString path = WriteSequence(box.dir.filePath(QStringLiteral("t.log")), LogFamily::Trans, flags,
                                           {QStringLiteral("1005")});
        LogPlayer p(s);
        QVERIFY(Ready(p, path, LogFamily::Trans));
        QSignalSpy ended(&p, &LogPlayer::ended);
        QVERIFY(p.start());
        QTRY_COMPARE(ended.size(), 1);
        QCOMPARE(s.Trans.text(Trans::RPM), QStringLiteral("512"));  // 0x10 * 32
        QCOMPARE(s.Trans.text(Trans::Speed), QStringLiteral("5"));
    }

    // A hand-edited log that says "TRUE" for a register the recorder writes
    // as "NOT SUPPORTED": playback treats it as not supported, so it takes
    // no characters and the next register reads the byte after the last
    // one taken (the CSV conversion reads such a log otherwise).
    void handEditedFlagsOnNeverStreamedRegisters_data() {
        QTest::addColumn<bool>("trans");
        QTest::addColumn<QList<int>>("trueRegs");
        QTest::addColumn<QString>("frame");
        QTest::addColumn<QList<int>>("fields");
        QTest::addColumn<QStringList>("texts");
        // 0D takes 32 (TPS 1.00), 10 takes nothing, and 11 takes FF (Intake 205); the trailing 5A
        // is left over.
        QTest::newRow("engine 10") << false << QList<int>{0x0D, 0x10, 0x11} << "32FF5A"
                                   << QList<int>{Eng::TPS, Eng::Intake} << QStringList{"1.00", "205"};
        // 0D, 17, 1A and 21 take 32, 03, 64 and C0 in turn, so AlphaLH reads 0x64 = 100; the four
        // never-streamed registers take none.
        QTest::newRow("engine 0E 18 19 20")
            << false << QList<int>{0x0D, 0x0E, 0x17, 0x18, 0x19, 0x1A, 0x20, 0x21} << "320364C0"
            << QList<int>{Eng::TPS, Eng::AirValve, Eng::AlphaLH, Eng::Bank1LH, Eng::Bank1RH}
            << QStringList{"1.00", "2", "100", "LEAN", "LEAN"};
        // 04 takes 9C (Battery 12.48) and 06 takes AA, giving RPM 170 * 32 = 5440; the trailing 10
        // is left over.
        QTest::newRow("A/T 05") << true << QList<int>{0x04, 0x05, 0x06} << "9CAA10"
                                << QList<int>{Trans::Battery, Trans::RPM} << QStringList{"12.48", "5440"};
        // 06, 0C and 0E take 10, 10 and 02, so RPM reads 0x10 * 32 = 512, Gear 17 and Speed 2.
        QTest::newRow("A/T 07 0B") << true << QList<int>{0x06, 0x07, 0x0B, 0x0C, 0x0E} << "101002"
                                   << QList<int>{Trans::RPM, Trans::Gear, Trans::Speed}
                                   << QStringList{"512", "17", "2"};
    }
    void handEditedFlagsOnNeverStreamedRegisters() {
        QFETCH(bool, trans);
        QFETCH(QList<int>, trueRegs);
        QFETCH(QString, frame);
        QFETCH(QList<int>, fields);
        QFETCH(QStringList, texts);
        twtest::Sandbox box;
        AppState& s = *box.state;
        Units(s);
        const LogFamily fam = trans ? LogFamily::Trans : LogFamily::Engine;
        // All flags start unset, and only the row's registers are marked TRUE, including the
        // never-streamed ones the row is about.
        QStringList flags = RecordFlags(fam, {});
        for (int r : trueRegs) flags[r] = QStringLiteral("TRUE");
        const QString path = WriteSequence(box.dir.filePath(QStringLiteral("h.log")), fam, flags, {frame});
        LogPlayer p(s);
        QVERIFY(Ready(p, path, fam));
        QSignalSpy ended(&p, &LogPlayer::ended);
        QVERIFY(p.start());
        QTRY_COMPARE(ended.size(), 1);
        const QList<int> neverStreamed = trans ? QList<int>{0x05, 0x07, 0x0B} : QList<int>{0x0E, 0x10, 0x18, 0x19, 0x20};
        // A register counts as requested exactly when the file says TRUE and it is not one of the
        // family's never-streamed registers, checked over every register the family's log holds.
        for (int r = 0; r < LogRegisterCount(fam); ++r)
            QCOMPARE(bool(s.Registers.RegisterRequested[std::size_t(r)]),
                     trueRegs.contains(r) && !neverStreamed.contains(r));
        QStringList got;
        for (int f : fields) got << (trans ? s.Trans.text(f) : s.Engine.text(f));
        QCOMPARE(got, texts);
    }

    void repeatCountsAgainFromOne() {
        twtest::Sandbox box;
        AppState& s = *box.state;
        const QString path = WriteSequence(box.dir.filePath(QStringLiteral("r.log")), LogFamily::Engine,
                                           RecordFlags(LogFamily::Engine, Regs({0x0B})),
                                           {QStringLiteral("01"), QStringLiteral("02")});
        LogPlayer p(s);
        QVERIFY(Ready(p, path, LogFamily::Engine, /*repeat=*/true));
        QList<qint64> numbers;
        connect(&p, &LogPlayer::frameNumber, this, [&](qint64 n) {
            numbers << n;
            // Stopping inside the handler on the fifth number keeps the list at five, so a pass
            // can only restart on the rows checked.
            if (numbers.size() == 5) p.stop();
        });
        QVERIFY(p.start());
        QTRY_COMPARE(numbers.size(), 5);
        // Two frames per pass: the third number is the first frame of the second pass and starts
        // from 1 again.
        QCOMPARE(numbers, (QList<qint64>{1, 2, 1, 2, 1}));
    }

    // REPEAT: the first frame of a pass plays one frame delay after the last
    // frame of the pass before, as each frame plays one delay after the one
    // before it: one step of the player's timer between any two frames.
    void repeatWaitsOneDelayBetweenPasses_data() {
        QTest::addColumn<bool>("random");
        QTest::addColumn<int>("delay");
        QTest::newRow("sequence, 0 ms") << false << 0;
        QTest::newRow("sequence, 5 ms") << false << 5;
        QTest::newRow("random, 0 ms") << true << 0;
        QTest::newRow("random, 5 ms") << true << 5;
    }
    void repeatWaitsOneDelayBetweenPasses() {
        QFETCH(bool, random);
        QFETCH(int, delay);
        twtest::Sandbox box;
        const QString path =
            random ? WriteRandom(box.dir.filePath(QStringLiteral("r2.log")), {0x0B}, 2,
                                 [](int i) { return QStringLiteral("0%1").arg(i + 1); })
                   : WriteSequence(box.dir.filePath(QStringLiteral("s2.log")), LogFamily::Engine,
                                   RecordFlags(LogFamily::Engine, Regs({0x0B})), {QStringLiteral("01"), QStringLiteral("02")});
        LogPlayer p(*box.state);
        QVERIFY(Ready(p, path, LogFamily::Engine, /*repeat=*/true));
        p.setFrameDelay(delay);
        int steps = 0;
        // Counts every timeout of the player's step timer, the only clock between frames when the
        // delay is set.
        connect(&p.stepTimer(), &QTimer::timeout, this, [&] { ++steps; });
        QList<int> stepsAtFrame;  // the timer's steps counted when each frame is decoded
        connect(&p, &LogPlayer::frameDecoded, this, [&] {
            stepsAtFrame << steps;
            // The interval must still equal the chosen delay at each frame, including the first
            // frame of a new pass, so a pass restart cannot reset it.
            QCOMPARE(p.stepTimer().interval(), delay);
            if (stepsAtFrame.size() == 6) p.stop();
        });
        QVERIFY(p.start());
        QTRY_COMPARE(stepsAtFrame.size(), 6);  // three passes of two frames
        // Adjacent decodes differ by exactly one timer step, including across the pass boundaries
        // between frames 2 and 3 and between 4 and 5; with a 0 ms delay this still holds.
        for (int i = 1; i < stepsAtFrame.size(); ++i) QCOMPARE(stepsAtFrame[i] - stepsAtFrame[i - 1], 1);
    }

    void emptySequenceLogWithRepeatPassesUntilStop() {
        twtest::Sandbox box;
        const QString path = WriteSequence(box.dir.filePath(QStringLiteral("empty.log")), LogFamily::Engine,
                                           RecordFlags(LogFamily::Engine, Regs({0x0B})), {});
        LogPlayer p(*box.state);
        QVERIFY(Ready(p, path, LogFamily::Engine, /*repeat=*/true));
        QSignalSpy passes(&p, &LogPlayer::passStarted);
        QSignalSpy decoded(&p, &LogPlayer::frameDecoded);
        QVERIFY(p.start());
        // A log without frames still starts pass after pass while repeat is on, yet decodes
        // nothing.
        QTRY_VERIFY(passes.size() >= 3);
        QCOMPARE(decoded.size(), 0);
        p.stop();
        const int after = int(passes.size());
        // No pass may start after stop(); the short wait gives a queued step the chance to show
        // one.
        QTest::qWait(10);
        QCOMPARE(int(passes.size()), after);
    }

    // A REPEAT that finds another header says so; one that finds a pipe
    // where the log was fails with why, at once.
    void repeatFindsAnotherFile_data() {
        QTest::addColumn<bool>("pipe");
        QTest::addColumn<QString>("failure");  // empty: "Unknown Data Type"
        QTest::newRow("another header") << false << QString();
        QTest::newRow("a pipe") << true << twtest::kPipeText;
    }
    void repeatFindsAnotherFile() {
        QFETCH(bool, pipe);
        QFETCH(QString, failure);
        twtest::Sandbox box;
        AppState& s = *box.state;
        const QString path = WriteSequence(box.dir.filePath(QStringLiteral("x.log")), LogFamily::Engine,
                                           RecordFlags(LogFamily::Engine, Regs({0x0B})), {QStringLiteral("01")});
        LogPlayer p(s);
        QVERIFY(Ready(p, path, LogFamily::Engine, /*repeat=*/true));
        QSignalSpy unknown(&p, &LogPlayer::repeatFoundUnknown);
        QSignalSpy failed(&p, &LogPlayer::failed);
        const twtest::PipeGuard guard(path);
        // The file is swapped after the first frame, so the next pass's reopen finds it changed;
        // the isFile check keeps a later decode from replacing the pipe.
        connect(&p, &LogPlayer::frameDecoded, this, [&] {
            if (!QFileInfo(path).isFile()) return;  // the pipe is there already
            if (pipe) {
                QVERIFY(QFile::remove(path) && twtest::MakeBadFile(path, twtest::BadFile::Pipe));
                return;
            }
            QFile f(path);
            f.open(QIODevice::WriteOnly | QIODevice::Truncate);
            // A quoted first line that is not the log's header, so the repeat sees a file of
            // unknown kind.
            f.write("\"SOMETHING ELSE\"\r\n");
        });
        QVERIFY(p.start());
        // Exactly one outcome is allowed: the unknown-header signal or a failure, never both.
        QTRY_COMPARE(unknown.size() + failed.size(), 1);
        QCOMPARE(failed.size(), failure.isEmpty() ? 0 : 1);
        if (!failure.isEmpty()) QCOMPARE(failed[0][0].toString(), failure);
    }

    void tooFewFlagLinesFail() {
        twtest::Sandbox box;
        AppState& s = *box.state;
        const QString path = box.dir.filePath(QStringLiteral("few.log"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // A header and a single flag line: open reads only the header and succeeds, while start
        // needs one flag line per register and runs out.
        f.write("\"OBD TARN WELL NISSAN LOG\"\r\n\"TRUE\"\r\n");
        f.close();
        LogPlayer p(s);
        QCOMPARE(p.open(path, LogFamily::Engine), LogPlayer::OpenResult::Ok);
        QSignalSpy failed(&p, &LogPlayer::failed);
        // start returns false and reports the failure once through the failed signal.
        QVERIFY(!p.start());
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed[0][0].toString(), QStringLiteral("Input past end of file"));
    }

    void openRefusals_data() {
        QTest::addColumn<int>("fileKind");  // 0 engine seq, 1 trans seq, 2 random, 3 other
        QTest::addColumn<bool>("engineCurrent");
        QTest::addColumn<int>("result");
        using R = LogPlayer::OpenResult;
        // engineCurrent false means the A/T is current; random logs are engine-family, so they get
        // the same refusal as engine logs.
        QTest::newRow("engine log, A/T current") << 0 << false << int(R::WrongKindEngine);
        QTest::newRow("random log, A/T current") << 2 << false << int(R::WrongKindEngine);
        QTest::newRow("A/T log, engine current") << 1 << true << int(R::WrongKindTrans);
        QTest::newRow("other file") << 3 << true << int(R::Unknown);
        QTest::newRow("engine log, engine") << 0 << true << int(R::Ok);
        QTest::newRow("random log, engine") << 2 << true << int(R::Ok);
        QTest::newRow("A/T log, A/T") << 1 << false << int(R::Ok);
    }
    void openRefusals() {
        QFETCH(int, fileKind);
        QFETCH(bool, engineCurrent);
        QFETCH(int, result);
        twtest::Sandbox box;
        const QString path = box.dir.filePath(QStringLiteral("k.log"));
        // The bytes are used only by kind 3, which has no header line, so it opens as Unknown.
        WriteKind(path, fileKind, "hello\r\n");
        LogPlayer p(*box.state);
        QCOMPARE(int(p.open(path, engineCurrent ? LogFamily::Engine : LogFamily::Trans)), result);
    }

    void randomLogPlaysItsFramesAndTimeline() {
        twtest::Sandbox box;
        AppState& s = *box.state;
        Units(s);
        const QString path = WriteRandom(box.dir.filePath(QStringLiteral("r3.log")), {0x0B}, 3,
                                         [](int i) { return QStringLiteral("0%1").arg(i + 1); });
        LogPlayer p(s);
        QVERIFY(Ready(p, path, LogFamily::Engine));
        // Three frames counted from the file's count record, read at open.
        QCOMPARE(p.frameTotal(), qint64(3));
        QSignalSpy range(&p, &LogPlayer::timelineRange);
        QList<qint64> numbers, positions;
        connect(&p, &LogPlayer::frameNumber, this, [&](qint64 n) { numbers << n; });
        connect(&p, &LogPlayer::timelinePosition, this, [&](qint64 n) { positions << n; });
        QSignalSpy ended(&p, &LogPlayer::ended);
        QVERIFY(p.start());
        QTRY_COMPARE(ended.size(), 1);
        // The timeline runs over 0-based frame indexes, so three frames give a maximum of 2.
        QCOMPARE(range[0][0].toLongLong(), qint64(2));
        QCOMPARE(numbers, (QList<qint64>{1, 2, 3}));
        QCOMPARE(positions, (QList<qint64>{0, 0, 1, 2}));  // the start sets 0 first
        // The last frame "03" stays on screen: 3 * 2 = 6.
        QCOMPARE(s.Engine.text(Eng::Speed), QStringLiteral("6"));
    }

    void pausedSeekGoesOnFromTheChosenFrame() {
        twtest::Sandbox box;
        AppState& s = *box.state;
        const QString path = WriteRandom(box.dir.filePath(QStringLiteral("r100.log")), {0x0B}, 100,
                                         [](int i) { return QStringLiteral("%1").arg(i, 2, 16, QLatin1Char('0')).toUpper(); });
        LogPlayer p(s);
        QVERIFY(Ready(p, path, LogFamily::Engine));
        QStringList decoded;
        connect(&p, &LogPlayer::frameDecoded, this, [&](const QString& f) {
            decoded << f;
            // Pausing from inside the handler on the tenth frame stops playback at a known point.
            if (decoded.size() == 10) p.setPaused(true);
        });
        QVERIFY(p.start());
        QTRY_COMPARE(decoded.size(), 10);
        QVERIFY(p.paused());
        // Seek only sets the next frame while paused; decoding resumes from it after the unpause.
        p.seek(49);
        QTest::qWait(20);  // nothing decodes while paused
        QCOMPARE(decoded.size(), 10);
        p.setPaused(false);
        QTRY_VERIFY(decoded.size() >= 11);
        // The frame after the seek is frame index 49, held in record 169.
        QCOMPARE(decoded[10], QStringLiteral("31"));  // frame 49: record 169
        p.stop();
    }

    void randomWithoutCountFallsBack() {
        twtest::Sandbox box;
        AppState& s = *box.state;
        const QString path = WriteRandom(box.dir.filePath(QStringLiteral("nc.log")), {0x0B}, 4,
                                         [](int i) { return QStringLiteral("0%1").arg(i); });
        QVERIFY(DropCountRecord(path));
        LogPlayer p(s);
        QVERIFY(Ready(p, path, LogFamily::Engine));
        // With the count record emptied, the player counts the four frame records itself and says
        // so through countFromRecord.
        QCOMPARE(p.frameTotal(), qint64(4));
        QVERIFY(!p.countFromRecord());
        QSignalSpy ended(&p, &LogPlayer::ended);
        QSignalSpy decoded(&p, &LogPlayer::frameDecoded);
        QVERIFY(p.start());
        QTRY_COMPARE(ended.size(), 1);
        QCOMPARE(decoded.size(), 4);
    }

    void emptyRandomLogWithRepeatStaysResponsive() {
        twtest::Sandbox box;
        const QString path = WriteRandom(box.dir.filePath(QStringLiteral("e0.log")), {}, 0, {});
        LogPlayer p(*box.state);
        QVERIFY(Ready(p, path, LogFamily::Engine, /*repeat=*/true));
        QSignalSpy decoded(&p, &LogPlayer::frameDecoded);
        QSignalSpy range(&p, &LogPlayer::timelineRange);
        QVERIFY(p.start());
        // An empty random log gives a timeline of 0 rather than a negative maximum.
        QCOMPARE(range[0][0].toLongLong(), qint64(0));
        QTest::qWait(30);
        QCOMPARE(decoded.size(), 0);
        // With repeat on, the player stays playing with nothing to decode, and stop() still ends
        // it.
        QVERIFY(p.playing());
        p.stop();
        QVERIFY(!p.playing());
    }

    // ---- the window ----------------------------------------------------------

    void windowLoads() {
        twtest::Sandbox box;
        RecordingPrompter prompter;
        QWidget screen, main;
        // Given a screen and a main window, the window takes input from both while open and gives
        // it back on close.
        auto* w = new LogPlayWindow(*box.state, prompter, LogFamily::Engine, &screen, &main, {});
        QCOMPARE(w->windowTitle(), QStringLiteral("LOG CONTROLLER"));
        // The speed shown is the frame delay in milliseconds, 50 by default, and the slider value
        // becomes the delay as it is.
        QCOMPARE(w->speedText(), QStringLiteral("50"));
        QCOMPARE(w->player().frameDelay(), 50);
        QCOMPARE(w->timelineText(), QStringLiteral("N/A"));
        QVERIFY(!w->timelineSlider()->isEnabled());
        QVERIFY(w->playButton()->isEnabled());
        QVERIFY(!w->stopButton()->isEnabled() && !w->pauseButton()->isEnabled());
        QCOMPARE(w->pauseButton()->text(), QStringLiteral("PA&USE"));
        // Panel 1 holds the status and panel 2 the frame number; both start with no playback.
        QCOMPARE(w->panel(1), QStringLiteral("STATUS:  -----"));
        QCOMPARE(w->panel(2), QStringLiteral("FRAME:"));
        QVERIFY(!TakesInput(&screen) && !TakesInput(&main));
        w->speedSlider()->setValue(120);
        QCOMPARE(w->speedText(), QStringLiteral("120"));
        QCOMPARE(w->player().frameDelay(), 120);
        w->close();
        QVERIFY(TakesInput(&screen) && TakesInput(&main));
    }

    void windowRefusals_data() {
        QTest::addColumn<int>("fileKind");
        QTest::addColumn<bool>("engineCurrent");
        QTest::addColumn<QString>("message");
        QTest::newRow("engine log for the A/T")
            << 0 << false << QStringLiteral("Cannot View Engine Logs, Log In To Engine Module or Go To Main Menu.");
        QTest::newRow("random log for the A/T")
            << 2 << false << QStringLiteral("Cannot View Engine Logs, Log In To Engine Module or Go To Main Menu.");
        QTest::newRow("A/T log for the engine")
            << 1 << true
            << QStringLiteral("Cannot View Transmission Logs, Log In To Transmission Module or Go To Main Menu.");
        QTest::newRow("other") << 3 << true << QStringLiteral("Unknown Data Type");
    }
    void windowRefusals() {
        QFETCH(int, fileKind);
        QFETCH(bool, engineCurrent);
        QFETCH(QString, message);
        twtest::Sandbox box;
        const QString path = box.dir.filePath(QStringLiteral("k.log"));
        // A quoted first line that is not the log's header, so kind 3 is "Unknown Data Type";
        // kinds 0 to 2 ignore it.
        WriteKind(path, fileKind, "\"OBD TARN WELL NISSAN\"\r\n");
        PlayRig rig(*box.state, engineCurrent ? LogFamily::Engine : LogFamily::Trans);
        rig.play(path);
        QCOMPARE(rig.prompter.messages.size(), 1);
        QCOMPARE(rig.prompter.messages[0].text, message);
        // Wrong-kind and unknown files are told with the information icon, while open failures use
        // the exclamation icon.
        QCOMPARE(rig.prompter.messages[0].icon, Prompter::Icon::Information);
        QVERIFY(rig.w.playButton()->isEnabled());
        QVERIFY(!box.state->Log.LogPlaybackMode);
    }

    // PLAY of a file that cannot be opened, or of no regular file: its
    // description with the exclamation icon, nothing plays; a pipe is
    // refused at once, never waited on.
    void windowOpenFailures_data() { twtest::NoRegularFileRows(true); }
    void windowOpenFailures() {
        // The rows of NoRegularFileRows give each kind of file that cannot be played and the
        // message expected for it.
        QFETCH(twtest::BadFile, kind);
        QFETCH(QString, message);
        twtest::Sandbox box;
        const QString path = box.dir.filePath(QStringLiteral("k.log"));
        QVERIFY(twtest::MakeBadFile(path, kind));
        const twtest::PipeGuard guard(path);
        PlayRig rig(*box.state);
        rig.play(path);
        QCOMPARE(rig.prompter.messages.size(), 1);
        QCOMPARE(rig.prompter.messages[0].text, message);
        QCOMPARE(rig.prompter.messages[0].icon, Prompter::Icon::Exclamation);
        QVERIFY(rig.w.playButton()->isEnabled());
        QVERIFY(!rig.w.stopButton()->isEnabled());
        QCOMPARE(rig.w.windowTitle(), QStringLiteral("LOG CONTROLLER"));
        QVERIFY(!box.state->Log.LogPlaybackMode);
    }

    void windowPlaysToTheEnd() {
        twtest::Sandbox box;
        AppState& s = *box.state;
        const QString path = WriteSequence(box.dir.filePath(QStringLiteral("drive.log")), LogFamily::Engine,
                                           RecordFlags(LogFamily::Engine, Regs({0x0B})),
                                           {QStringLiteral("01"), QStringLiteral("02"), QStringLiteral("03")});
        PlayRig rig(s);
        // Slider value 0 means no delay between frames, so the three frames play at once.
        rig.w.speedSlider()->setValue(0);
        rig.play(path);
        QCOMPARE(rig.w.windowTitle(), QStringLiteral("Log Controller - drive.log"));
        // Panel 3 names the kind of log, here a sequence log.
        QCOMPARE(rig.w.panel(3), QStringLiteral("SEQUENCE"));
        QVERIFY(s.Log.LogPlaybackMode);
        QVERIFY(!rig.w.playButton()->isEnabled());
        // At the end the status shows STOP and the frame panel keeps the last frame, 3.
        QTRY_COMPARE(rig.w.panel(1), QStringLiteral("STATUS:  STOP"));
        QCOMPARE(rig.w.panel(2), QStringLiteral("FRAME:  3"));
        QVERIFY(rig.w.playButton()->isEnabled());
        QVERIFY(!rig.w.stopButton()->isEnabled() && !rig.w.pauseButton()->isEnabled());
        QVERIFY(!s.Log.LogPlaybackMode);
        QVERIFY(rig.prompter.messages.isEmpty());
    }

    void pauseMovesTheTimelineOfRandomLogsOnly_data() {
        QTest::addColumn<bool>("random");
        QTest::newRow("sequence") << false;
        QTest::newRow("random") << true;
    }
    void pauseMovesTheTimelineOfRandomLogsOnly() {
        QFETCH(bool, random);
        twtest::Sandbox box;
        AppState& s = *box.state;
        const QString path = box.dir.filePath(QStringLiteral("p.log"));
        if (random) WriteRandom(path, {0x0B}, 50, [](int) { return QStringLiteral("01"); });
        else WriteSequence(path, LogFamily::Engine, RecordFlags(LogFamily::Engine, Regs({0x0B})), QStringList(50, "01"));
        PlayRig rig(s);
        rig.w.speedSlider()->setValue(250);
        rig.play(path);
        // For random logs the timeline caption shows the frame total, 50.
        if (random) QCOMPARE(rig.w.timelineText(), QStringLiteral("50"));
        rig.w.cmdPause_Click();
        QCOMPARE(rig.w.panel(1), QStringLiteral("STATUS:  PAUSED..."));
        QCOMPARE(rig.w.pauseButton()->text(), QStringLiteral("UNPA&USE"));
        QVERIFY(!rig.w.playButton()->isEnabled() && !rig.w.stopButton()->isEnabled());
        // Only random logs can be moved on the timeline, and only while paused.
        QCOMPARE(rig.w.timelineSlider()->isEnabled(), random);
        if (random) {
            rig.w.timelineSlider()->setValue(29);
            // Slider value 29 is the 0-based index of frame 30, which is what the panel shows and
            // the next frame to play.
            QCOMPARE(rig.w.panel(2), QStringLiteral("FRAME:  30"));
            QCOMPARE(rig.w.player().nextIndex(), qint64(29));
        }
        rig.w.cmdPause_Click();
        QCOMPARE(rig.w.panel(1), QStringLiteral("STATUS:  PLAYING..."));
        QVERIFY(rig.w.stopButton()->isEnabled());
        QVERIFY(!rig.w.timelineSlider()->isEnabled());
        // Stops playback so the window does not keep playing after the test.
        rig.w.cmdStopLog_Click();
    }

    void windowSaysWhenTheCountIsMissing() {
        twtest::Sandbox box;
        AppState& s = *box.state;
        const QString path = WriteRandom(box.dir.filePath(QStringLiteral("crash.log")), {0x0B}, 3,
                                         [](int) { return QStringLiteral("01"); });
        // With the count gone, the window tells the user how many frame records it counted and
        // plays those.
        QVERIFY(DropCountRecord(path));
        PlayRig rig(s);
        rig.w.speedSlider()->setValue(0);
        rig.play(path);
        QCOMPARE(rig.prompter.messages.size(), 1);
        QCOMPARE(rig.prompter.messages[0].icon, Prompter::Icon::Information);
        QVERIFY(rig.prompter.messages[0].text.contains(QStringLiteral("3 frame records")));
        // The timeline caption takes the counted total when the count record is missing.
        QCOMPARE(rig.w.timelineText(), QStringLiteral("3"));
        QTRY_COMPARE(rig.w.panel(1), QStringLiteral("STATUS:  STOP"));
        QCOMPARE(rig.w.panel(2), QStringLiteral("FRAME:  3"));
    }

    // A frame record whose length word cannot fit its 128-byte record: the
    // frames before it are shown, then playback stops there with the error
    // (STOP and PAUSE on, as after any error while playing) until STOP.
    void damagedRandomRecordStopsWithAnError_data() {
        QTest::addColumn<int>("length");
        QTest::newRow("127") << 127;
        QTest::newRow("FFFF") << 0xFFFF;
    }
    void damagedRandomRecordStopsWithAnError() {
        QFETCH(int, length);
        twtest::Sandbox box;
        AppState& s = *box.state;
        Units(s);
        const QString path = WriteRandom(box.dir.filePath(QStringLiteral("dmg.log")), {0x0B}, 5,
                                         [](int i) { return QStringLiteral("0%1").arg(i + 1); });
        // Frame index k sits in record 120 + k, so record 122 holds the third frame, "03".
        QVERIFY(SetRecordLength(path, 122, length));  // frame 3
        PlayRig rig(s);
        rig.w.speedSlider()->setValue(0);
        QStringList decoded;
        connect(&rig.w.player(), &LogPlayer::frameDecoded, this, [&](const QString& f) { decoded << f; });
        rig.play(path);
        QTRY_COMPARE(rig.prompter.messages.size(), 1);
        QCOMPARE(rig.prompter.messages[0].text, QStringLiteral("Bad record length"));
        QCOMPARE(rig.prompter.messages[0].icon, Prompter::Icon::Exclamation);
        QCOMPARE(decoded, (QStringList{QStringLiteral("01"), QStringLiteral("02")}));
        QCOMPARE(rig.w.panel(2), QStringLiteral("FRAME:  2"));
        // The second frame's byte 02 gives speed 2 * 2 = 4, which stays after the error.
        QCOMPARE(s.Engine.text(Eng::Speed), QStringLiteral("4"));  // frame 2 stays on screen
        QVERIFY(rig.w.stopButton()->isEnabled() && rig.w.pauseButton()->isEnabled());
        QVERIFY(s.Log.LogPlaybackMode);
        // The wait shows that nothing more is decoded and no second message is shown while the
        // player waits for STOP.
        QTest::qWait(30);
        QCOMPARE(decoded.size(), 2);
        QCOMPARE(rig.prompter.messages.size(), 1);
        // STOP is what ends the errored playback and gives back the PLAY button and normal mode.
        rig.w.cmdStopLog_Click();
        QVERIFY(rig.w.playButton()->isEnabled());
        QVERIFY(!s.Log.LogPlaybackMode);
    }

    void closingDuringPlaybackEndsIt() {
        twtest::Sandbox box;
        AppState& s = *box.state;
        const QString path = WriteSequence(box.dir.filePath(QStringLiteral("c.log")), LogFamily::Engine,
                                           RecordFlags(LogFamily::Engine, Regs({0x0B})), QStringList(100, "01"));
        RecordingPrompter prompter;
        QWidget screen, main;
        int closedScreens = 0;
        // PlayRig turns deletion on close off, while this window is heap-allocated and left to
        // delete itself, so the QPointer tells when it has gone.
        QPointer<LogPlayWindow> w =
            new LogPlayWindow(s, prompter, LogFamily::Engine, &screen, &main, [&] { ++closedScreens; });
        w->show();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        prompter.fileAnswers << path;
        w->cmdPlayLog_Click();
        QVERIFY(s.Log.LogPlaybackMode);
        // Esc closes the window while it is playing; the close ends playback and calls the
        // callback once.
        QTest::keyClick(w, Qt::Key_Escape);
        QTRY_VERIFY(w.isNull());
        QCOMPARE(closedScreens, 1);
        QVERIFY(!s.Log.LogPlaybackMode);
        // Both the screen and the main window take input again after the close during playback.
        QVERIFY(TakesInput(&screen) && TakesInput(&main));
    }

    void renderPicture() {
        twtest::Sandbox box;
        PlayRig rig(*box.state);
        rig.w.show();
        const QString out = qEnvironmentVariable("TW_RENDER_DIR");
        if (!out.isEmpty()) rig.w.grab().save(out + QStringLiteral("/logplay.png"));
        // Playing a random log, paused: the longest texts the panels take.
        const QString path = WriteRandom(box.dir.filePath(QStringLiteral("pic.log")), {0x0B}, 20000,
                                         [](int) { return QStringLiteral("01"); });
        rig.w.speedSlider()->setValue(250);
        rig.play(path);
        rig.w.cmdPause_Click();
        // Index 12344 is shown as frame 12345, the widest text the frame panel takes here.
        rig.w.timelineSlider()->setValue(12344);
        QCOMPARE(rig.w.panel(2), QStringLiteral("FRAME:  12345"));
        if (!out.isEmpty()) rig.w.grab().save(out + QStringLiteral("/logplay_paused.png"));
        rig.w.close();
        // A loose layout check: the window must be wider than three PLAY buttons.
        QVERIFY(rig.w.width() > rig.w.playButton()->width() * 3);
    }
};

// Creates the application object the widgets need and runs every private slot of TestPlayback.
QTEST_MAIN(TestPlayback)
#include "tst_playback.moc"
