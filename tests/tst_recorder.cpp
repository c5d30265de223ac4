// The recorder core (start, frames, stop, a recording that never stops) and
// the LOG CONTROLLER window with its states, texts, dialogs and refusals.
#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QThread>
#include <QtTest>
#include <cerrno>
#include <csignal>
#include <memory>
#include <optional>
#include <cstdio>

#include "common/ui/InputHold.h"
#include "FileSizeLimit.h"
#include "FullDisk.h"
#include "TestSupport.h"
#include "logs/LogFiles.h"
#include "logs/LogRecorder.h"
#include "logs/ui/RecorderWindow.h"
#include "common/ui/Prompter.h"
#include "shell/StartupSettings.h"

using namespace tw;

namespace {

// Reads the whole file as raw bytes, so tests can check the exact header text and the CRLF line
// endings that the value reader hides.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// Returns the frame values of a sequence log by skipping one leading value plus flagLines flag
// values (36 for an engine log, 18 for A/T) and collecting the rest. An engine log with two frames
// skips 37 values and returns 2. An unopenable file gives a one-item marker list, so any
// comparison fails and shows why.
QStringList SequenceFrames(const QString& path, int flagLines) {
    SequenceLogReader rd;
    if (!rd.open(path, nullptr)) return {QStringLiteral("<unreadable>")};
    for (int i = 0; i < 1 + flagLines; ++i) rd.readValue();
    QStringList frames;
    while (auto v = rd.readValue()) frames << *v;
    return frames;
}

// Clears both register arrays and then marks each listed register as both selected and requested.
// This makes the selection and the stream agree, which the later tests deliberately break apart.
void SelectEngine(AppState& s, std::initializer_list<int> regs) {
    s.Registers.RegisterSelected.fill(false);
    s.Registers.RegisterRequested.fill(false);
    for (int r : regs) s.Registers.RegisterSelected[std::size_t(r)] = s.Registers.RegisterRequested[std::size_t(r)] = true;
}

// Builds the three-byte frame 00 40 xx, where xx is the low byte of i. For example, i = 39 gives
// hex 27 and the frame "004027". Indexes from 256 upward wrap back to 00, and every frame keeps
// the same length.
QByteArray FrameBytes(int i) { return QByteArray::fromHex(QStringLiteral("0040%1").arg(i & 0xFF, 2, 16, QLatin1Char('0')).toLatin1()); }

// Child mode: records frames into a sequence and a random log, says so, then
// waits to be killed.
int RunRecordingChild(const QString& folder, int frames) {
    // The sandbox provides the app state and a scratch folder; the recordings themselves go to the
    // folder the parent passed in.
    twtest::Sandbox box;
    AppState& s = *box.state;
    SelectEngine(s, {0x00, 0x01, 0x0B});
    LogRecorder seq(s), rnd(s);
    // Exit code 2 means a start failed; the parent then sees the child stop running before it ever
    // prints "written".
    if (!seq.startSequence(folder + QStringLiteral("/kill_seq.log"), LogFamily::Engine)) return 2;
    if (!rnd.startRandom(folder + QStringLiteral("/kill_rnd.log"), QDate(2026, 5, 1))) return 2;
    for (int i = 0; i < frames; ++i) {
        seq.recordFrame(FrameBytes(i));
        rnd.recordFrame(FrameBytes(i));
    }
    // The flush is needed because stdout is a pipe to the parent and may be buffered. Without it,
    // "written" could sit unsent while the child sleeps, and the parent would time out.
    std::printf("written\n");
    std::fflush(stdout);
    // Sleeps forever, so the child only ends when it is killed. No destructor, stop or exit-time
    // flush can then run, which is the case the parent test checks.
    for (;;) QThread::sleep(1);
}

// A recorder window over a link that is up, with no data screen, main
// window or watchdog, kept (not deleted) when it closes.
struct WindowRig {
    // Member order matters here: s binds to the sandbox state, rec is built from s, and w uses all
    // of them. Each member must therefore be declared after the ones it uses.
    twtest::Sandbox box;
    AppState& s = *box.state;
    RecordingPrompter prompter;
    LogRecorder rec{s};
    std::unique_ptr<RecorderWindow> w;

    // The link is set up before the window is built, because the window reads the link state when
    // it loads to decide which RECORD buttons are enabled (see loadStates).
    explicit WindowRig(LogFamily family) {
        s.LinkUp = true;
        w = std::make_unique<RecorderWindow>(s, prompter, rec, family, nullptr, nullptr,
                                             std::function<void(bool)>{});
        // The unique_ptr owns the window. If the window deleted itself on close as well, the
        // object would be destroyed twice when the rig went out of scope.
        w->setAttribute(Qt::WA_DeleteOnClose, false);
    }
};

}  // namespace

// Each private slot is one test function for Qt Test; a slot ending in _data supplies the table
// rows for the test of the same name.
class TestRecorder : public QObject {
    Q_OBJECT

private slots:
    void sequenceRecordingWritesEveryFrame() {
        twtest::Sandbox box;
        AppState& s = *box.state;
        // Four engine registers are selected; with the engine family the header carries 36 flag
        // lines, which SequenceFrames skips below.
        SelectEngine(s, {0x00, 0x01, 0x08, 0x0B});
        LogRecorder rec(s);
        const QString path = box.dir.filePath(QStringLiteral("s.log"));
        QVERIFY(rec.startSequence(path, LogFamily::Engine));
        QVERIFY(s.Log.SequenceRecording);
        // A frame is given once as bytes and once as a hex string; both paths count, so the count
        // reaches 2.
        rec.recordFrame(QByteArray::fromHex("00407A1E"));
        rec.recordFrameHex(QStringLiteral("00417B1F"));
        QCOMPARE(rec.frameCount(), qint64(2));
        // stop returns the frame count as text and clears the sequence flag in the shared state.
        QCOMPARE(rec.stop(), QStringLiteral("2"));
        QVERIFY(!s.Log.SequenceRecording);
        rec.recordFrameHex(QStringLiteral("FFFFFFFF"));  // after STOP: nothing
        // Only the two frames recorded before STOP are in the log; the FFFFFFFF frame sent after
        // STOP is absent.
        QCOMPARE(SequenceFrames(path, 36), (QStringList{QStringLiteral("00407A1E"), QStringLiteral("00417B1F")}));
        // The file ends exactly at the last frame line, which is quoted and ends in CRLF.
        QVERIFY(ReadAll(path).endsWith("\"00417B1F\"\r\n"));
    }

    void randomRecordingKeepsRecordNumbers() {
        twtest::Sandbox box;
        AppState& s = *box.state;
        SelectEngine(s, {0x0B});
        LogRecorder rec(s);
        const QString path = box.dir.filePath(QStringLiteral("r.log"));
        // startRandom takes the date explicitly, so the header does not depend on the clock.
        QVERIFY(rec.startRandom(path, QDate(2026, 12, 12)));
        // After start, the next record number in the shared state is 120; the header occupies the
        // records before it.
        QCOMPARE(s.Log.RandomRecordNo, 120);
        // Records the one-byte frames "10", "11" and "12".
        for (int i = 0; i < 3; ++i) rec.recordFrameHex(QStringLiteral("1%1").arg(i));
        QCOMPARE(rec.stop(), QStringLiteral("3"));
        RandomLogReader rd;
        QVERIFY(rd.open(path, nullptr));
        // Random records are read back by number; record 101 holds the count "3", the same text
        // stop returned.
        QCOMPARE(*rd.readText(101), QStringLiteral("3"));
        QCOMPARE(*rd.readText(122), QStringLiteral("12"));
        QCOMPARE(*rd.readText(12), QStringLiteral("TRUE"));
    }

    // The A/T stream takes every register the scan found valid; the log never
    // carries 05, 07 and 0B, so their bytes stay out of each line.
    void transLinesMatchTheirFlags() {
        twtest::Sandbox box;
        AppState& s = *box.state;
        // Only the selection is cleared here; the requested flags are set together with it for the
        // six listed registers.
        s.Registers.RegisterSelected.fill(false);
        for (int r : {0x00, 0x04, 0x05, 0x06, 0x0B, 0x0C}) {
            s.Registers.RegisterSelected[std::size_t(r)] = true;
            s.Registers.RegisterRequested[std::size_t(r)] = true;
        }
        LogRecorder rec(s);
        const QString path = box.dir.filePath(QStringLiteral("t.log"));
        QVERIFY(rec.startSequence(path, LogFamily::Trans));
        // The frame has one byte per listed register, in register order: 00→0A, 04→0B, 05→0C,
        // 06→0D, 0B→0E, 0C→0F. Dropping the bytes of 05 and 0B leaves "0A0B0D0F".
        rec.recordFrame(QByteArray::fromHex("0A0B0C0D0E0F"));
        rec.stop();
        QCOMPARE(SequenceFrames(path, 18), QStringList{QStringLiteral("0A0B0D0F")});
        // And a reader cuts it as the live screen did.
        SequenceLogReader rd;
        QVERIFY(rd.open(path, nullptr));
        // Skips the title value that comes before the 18 A/T flags.
        rd.readValue();
        QStringList flags;
        for (int i = 0; i < 18; ++i) flags << *rd.readValue();
        QCOMPARE(flags[0x05], QStringLiteral("NOT SUPPORTED"));
        // CutFrame splits the line using the requested mask that ReadFlags rebuilds from the flag
        // lines. This gives four pieces: 00→0A, 04→0B, 06→0D and 0C→0F, so piece 2 is register 06
        // and piece 3 is register 0C.
        const auto cuts = CutFrame(u"0A0B0D0F", LogFamily::Trans, ReadFlags(LogFamily::Trans, flags).requested);
        QCOMPARE(cuts.size(), 4);
        QCOMPARE(cuts[2].reg, 0x06);
        QCOMPARE(int(cuts[2].first), 0x0D);
        QCOMPARE(cuts[3].reg, 0x0C);
        QCOMPARE(int(cuts[3].first), 0x0F);
    }

    // The flags describe the registers the frames carry: an A/T stream takes
    // every valid register whatever the selection says, so a register the
    // stream carries but the selection lacks is TRUE, and a selected one the
    // stream does not carry is FALSE; the log cuts as the live walk did.
    void flagsFollowTheStreamNotTheSelection() {
        twtest::Sandbox box;
        AppState& s = *box.state;
        s.Registers.RegisterSelected.fill(false);
        s.Registers.RegisterRequested.fill(false);
        // Requested registers are 00 and 06, which is what the stream carries. Selected registers
        // are 06 and 0C, which is what the user picked.
        for (int r : {0x00, 0x06}) s.Registers.RegisterRequested[std::size_t(r)] = true;
        s.Registers.RegisterSelected[0x06] = s.Registers.RegisterSelected[0x0C] = true;
        LogRecorder rec(s);
        const QString path = box.dir.filePath(QStringLiteral("t.log"));
        QVERIFY(rec.startSequence(path, LogFamily::Trans));
        // Two bytes, one for each requested register: 00→0A and 06→0D.
        rec.recordFrame(QByteArray::fromHex("0A0D"));
        rec.stop();
        SequenceLogReader rd;
        QVERIFY(rd.open(path, nullptr));
        rd.readValue();
        QStringList flags;
        for (int i = 0; i < 18; ++i) flags << *rd.readValue();
        // Register 00 is TRUE although it is not selected, because the stream carries it.
        QCOMPARE(flags[0x00], QStringLiteral("TRUE"));
        QCOMPARE(flags[0x06], QStringLiteral("TRUE"));
        // Register 0C is FALSE although it is selected, because the stream carries no byte for it.
        QCOMPARE(flags[0x0C], QStringLiteral("FALSE"));
        // The value after the 18 flags is the single frame line "0A0D".
        const auto cuts = CutFrame(*rd.readValue(), LogFamily::Trans, ReadFlags(LogFamily::Trans, flags).requested);
        QCOMPARE(cuts.size(), 2);
        QCOMPARE(cuts[0].reg, 0x00);
        QCOMPARE(int(cuts[0].first), 0x0A);
        QCOMPARE(cuts[1].reg, 0x06);
        QCOMPARE(int(cuts[1].first), 0x0D);
    }

    void lineForFrame_data() {
        QTest::addColumn<bool>("engine");
        QTest::addColumn<QList<int>>("requested");
        QTest::addColumn<QString>("frame");
        QTest::addColumn<QString>("line");
        // Engine frames are written unchanged when no dropped register is requested.
        QTest::newRow("engine as is") << true << QList<int>{0x00, 0x01, 0x0B} << "00401E" << "00401E";
        // Requested 0B, 0E and 0F map to 1E, 22 and 33; the byte of 0E is dropped, leaving "1E33".
        QTest::newRow("engine 0E streamed") << true << QList<int>{0x0B, 0x0E, 0x0F} << "1E2233" << "1E33";
        QTest::newRow("A/T as is") << false << QList<int>{0x00, 0x04} << "0A0B" << "0A0B";
        // Requested 05, 06, 07, 0B and 0C map to bytes 01 through 05. Dropping those of 05, 07 and
        // 0B (01, 03, 04) leaves "0205".
        QTest::newRow("A/T 05 07 0B") << false << QList<int>{0x05, 0x06, 0x07, 0x0B, 0x0C} << "0102030405" << "0205";
        // Requested 04, 05 and 06 against a two-byte frame: 04 keeps 0A, 05's 0B is dropped, and
        // 06 has no byte. The line is simply "0A", with no error.
        QTest::newRow("A/T short frame") << false << QList<int>{0x04, 0x05, 0x06} << "0A0B" << "0A";
    }
    void lineForFrame() {
        QFETCH(bool, engine);
        QFETCH(QList<int>, requested);
        QFETCH(QString, frame);
        QFETCH(QString, line);
        // Builds the request mask from the row's list; LineForFrame is static and needs no
        // recorder or file.
        std::array<bool, kRegisterCount> req{};
        for (int r : requested) req[std::size_t(r)] = true;
        QCOMPARE(LogRecorder::LineForFrame(engine ? LogFamily::Engine : LogFamily::Trans, frame, req), line);
    }

    void failedStartLeavesNothingRecording() {
        twtest::Sandbox box;
        AppState& s = *box.state;
        LogRecorder rec(s);
        QString err;
        // The folder does not exist, so the open fails. The error text is filled in and neither
        // the recorder nor the shared state reports recording.
        QVERIFY(!rec.startSequence(box.dir.filePath(QStringLiteral("no/such/dir/x.log")), LogFamily::Engine, &err));
        QVERIFY(!err.isEmpty());
        QVERIFY(!rec.recording());
        QVERIFY(!s.Log.SequenceRecording);
        QVERIFY(!rec.startRandom(box.dir.filePath(QStringLiteral("no/such/dir/y.log")), QDate(2026, 1, 1), &err));
        QVERIFY(!s.Log.RandomRecording);
        // A full disk: the header cannot be written.
        if (QFile::exists(QStringLiteral("/dev/full"))) {
            err.clear();
            QVERIFY(!rec.startSequence(QStringLiteral("/dev/full"), LogFamily::Engine, &err));
            QVERIFY(!err.isEmpty());
            QVERIFY(!rec.recording());
        }
    }

    // The recorder object goes away without STOP: both logs read back whole.
    void destroyedWithoutStop() {
        twtest::Sandbox box;
        AppState& s = *box.state;
        SelectEngine(s, {0x00, 0x01, 0x0B});
        const QString sp = box.dir.filePath(QStringLiteral("d_seq.log"));
        const QString rp = box.dir.filePath(QStringLiteral("d_rnd.log"));
        {
            LogRecorder seq(s), rnd(s);
            QVERIFY(seq.startSequence(sp, LogFamily::Engine));
            QVERIFY(rnd.startRandom(rp, QDate(2026, 1, 1)));
            for (int i = 0; i < 7; ++i) {
                seq.recordFrame(FrameBytes(i));
                rnd.recordFrame(FrameBytes(i));
            }
        }
        // The seven frames are all in the sequence log, after its 36 flag lines.
        QCOMPARE(SequenceFrames(sp, 36).size(), 7);
        RandomLogReader rd;
        QVERIFY(rd.open(rp, nullptr));
        QCOMPARE(rd.frameCount().frames, qint64(7));
        // The count comes from the random log's count record, so destroying the recorder brought
        // that record up to date even without STOP.
        QVERIFY(rd.frameCount().fromCountRecord);
    }

    // A disk that fills mid-recording: the recorder says once which file
    // failed and why, counts a frame only when its whole line (record) is
    // in the file, and stops there: frames after it are not recorded, even
    // when room comes back. The file holds exactly the counted frames, each
    // whole (a random log its count too).
    void fullDiskKeepsCountEqualToFile_data() {
        QTest::addColumn<bool>("random");
        QTest::newRow("sequence") << false;
        QTest::newRow("random") << true;
    }
    void fullDiskKeepsCountEqualToFile() {
        QFETCH(bool, random);
        twtest::Sandbox box;
        AppState& s = *box.state;
        SelectEngine(s, {0x00, 0x01, 0x0B});
        LogRecorder rec(s);
        QStringList failures;
        // Collects each writeFailed detail; the test expects exactly one in total, however many
        // frames fail.
        connect(&rec, &LogRecorder::writeFailed, this, [&](const QString& d) { failures << d; });
        const QString path = box.dir.filePath(QStringLiteral("full.log"));
        QVERIFY(random ? rec.startRandom(path, QDate(2026, 5, 1)) : rec.startSequence(path, LogFamily::Engine));
        QStringList expected;
        // Records frame i, and lists it as expected only if it should survive; the expected text
        // is upper-case hex, as in the file.
        auto frame = [&](int i, bool kept) {
            rec.recordFrame(FrameBytes(i));
            if (kept) expected << QString::fromLatin1(FrameBytes(i).toHex().toUpper());
        };
        for (int i = 0; i < 3; ++i) frame(i, true);
        {
            // Room for two more frames and half of a third.
            const qint64 unit = random ? kLogRecordSize : SequenceLine(QStringLiteral("004000")).size();
            // The cap is the current size plus 2.5 frame units. Frames 3 and 4 fit, and frame 5
            // would cross the cap halfway through, so i < 5 marks only 3 and 4 as kept. The count
            // stops at 5 (frames 0 to 4).
            twtest::FileSizeLimit limit(QFileInfo(path).size() + 2 * unit + unit / 2);
            QVERIFY(limit.ok());
            for (int i = 3; i < 8; ++i) frame(i, i < 5);
        }
        QCOMPARE(rec.frameCount(), qint64(5));
        QCOMPARE(failures.size(), 1);
        // Writing past the process file size limit fails with EFBIG, and the detail includes that
        // error text and the file name.
        QVERIFY2(failures[0].contains(qt_error_string(EFBIG)), qPrintable(failures[0]));
        QVERIFY2(failures[0].contains(QStringLiteral("full.log")), qPrintable(failures[0]));
        QVERIFY(!rec.recording());
        QVERIFY(!s.Log.SequenceRecording && !s.Log.RandomRecording);
        // The limit has been lifted by now, yet frames 8 and 9 still go unrecorded, because
        // recording ended at the failure.
        for (int i = 8; i < 10; ++i) frame(i, false);
        QCOMPARE(rec.frameCount(), qint64(5));
        // stop after a failure still returns the count that was kept.
        QCOMPARE(rec.stop(), QStringLiteral("5"));
        QCOMPARE(failures.size(), 1);

        QStringList inFile;
        if (random) {
            RandomLogReader rd;
            QVERIFY(rd.open(path, nullptr));
            const RandomFrameCount count = rd.frameCount();
            QVERIFY(count.fromCountRecord);
            for (qint64 k = 0; k < count.frames; ++k)
                inFile << rd.readText(kRandomFirstFrameRecord + k).value_or(QString());
        } else {
            inFile = SequenceFrames(path, 36);
            // The sequence file ends with a closing quote and CRLF, so no half line was left
            // behind by frame 5.
            QVERIFY(ReadAll(path).endsWith("\"\r\n"));
        }
        QCOMPARE(inFile, expected);
    }

    // The window after a write that failed mid-recording: once the box has
    // told it, the recorder reads and acts as after STOP (panel 1 "STATUS:
    // STOP", panel 3 empty, STOP disabled, RECORD enabled) and Esc closes it.
    void windowStopsAtAFailedWrite_data() {
        QTest::addColumn<bool>("random");
        QTest::newRow("sequence") << false;
        QTest::newRow("random") << true;
    }
    void windowStopsAtAFailedWrite() {
        QFETCH(bool, random);
        WindowRig rig(LogFamily::Engine);
        // The window is shown so that the Esc key at the end reaches a visible window.
        rig.w->show();
        SelectEngine(rig.s, {0x00, 0x01, 0x0B});
        const QString path = rig.box.dir.filePath(QStringLiteral("full.log"));
        // The prompter answers the next file dialog with this path.
        rig.prompter.fileAnswers << path;
        (random ? rig.w->recordRandomButton() : rig.w->recordSequenceButton())->click();
        QVERIFY(rig.rec.recording());
        QCOMPARE(rig.w->panel(1), QStringLiteral("STATUS:  RECORDING..."));
        QString panel1AtBox;
        // Captures panel 1 at the moment the box appears, to show that the window already reads
        // STOP before the user dismisses it.
        rig.prompter.onMessage = [&](const Prompter::Message&) { panel1AtBox = rig.w->panel(1); };
        {
            // Three bytes of room is less than one line or record, so the very first frame fails.
            twtest::FileSizeLimit limit(QFileInfo(path).size() + 3);
            QVERIFY(limit.ok());
            rig.rec.recordFrame(FrameBytes(0));
        }
        // QTRY_COMPARE processes events while it waits, so a box raised later from the event loop
        // is still counted.
        QTRY_COMPARE(rig.prompter.messages.size(), 1);
        QVERIFY(rig.prompter.messages[0].text.contains(QStringLiteral("full.log")));
        QCOMPARE(panel1AtBox, QStringLiteral("STATUS:  STOP"));
        QCOMPARE(rig.w->panel(1), QStringLiteral("STATUS:  STOP"));
        QCOMPARE(rig.w->panel(3), QString());
        QVERIFY(!rig.w->stopButton()->isEnabled());
        QVERIFY(rig.w->recordSequenceButton()->isEnabled());
        QVERIFY(rig.w->recordRandomButton()->isEnabled());
        QTest::keyClick(rig.w.get(), Qt::Key_Escape);
        QTRY_VERIFY(!rig.w->isVisible());
        // Closing the window raises no second box.
        QCOMPARE(rig.prompter.messages.size(), 1);
    }

    // A log that cannot be written gives the one box, at START as
    // mid-recording: the file and the cause, the program's title, OK only
    // and no icon.
    void writeFailureGivesOneBox_data() {
        QTest::addColumn<bool>("atStart");
        QTest::newRow("at START") << true;
        QTest::newRow("mid-recording") << false;
    }
    void writeFailureGivesOneBox() {
        QFETCH(bool, atStart);
        WindowRig rig(LogFamily::Engine);
        SelectEngine(rig.s, {0x00, 0x01, 0x0B});
        const QString path = rig.box.dir.filePath(QStringLiteral("full.log"));
        rig.prompter.fileAnswers << path;
        if (atStart) {
            // A cap of 10 bytes is smaller than the engine header, whose 36 flag lines each end in
            // CRLF, so START itself fails.
            twtest::FileSizeLimit limit(10);
            QVERIFY(limit.ok());
            rig.w->recordSequenceButton()->click();
        } else {
            rig.w->recordSequenceButton()->click();
            QVERIFY(rig.rec.recording());
            // Room for three more bytes only, so the first frame after start fails.
            twtest::FileSizeLimit limit(QFileInfo(path).size() + 3);
            QVERIFY(limit.ok());
            rig.rec.recordFrame(FrameBytes(0));
        }
        QTRY_COMPARE(rig.prompter.messages.size(), 1);
        const Prompter::Message& box = rig.prompter.messages[0];
        // The box names only the file name, not its folder, followed by the system text for the
        // error.
        QCOMPARE(box.text, QStringLiteral("The log file full.log could not be written: %1.").arg(qt_error_string(EFBIG)));
        QCOMPARE(box.title, QString::fromLatin1(kAppTitle));
        QCOMPARE(box.icon, Prompter::Icon::None);
        QVERIFY(!rig.rec.recording());
    }

    // A process killed mid-recording (SIGKILL: no destructor, no flush at
    // exit) leaves logs that read back with every frame written before.
    void killedProcessKeepsItsFrames() {
        QTemporaryDir dir;
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The variable makes main run this same binary in child mode, recording into the temporary
        // folder.
        env.insert(QStringLiteral("TW_RECORDER_CHILD"), dir.path());
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForStarted());
        QByteArray said;
        QObject::connect(&child, &QProcess::readyReadStandardOutput, [&] { said += child.readAllStandardOutput(); });
        // Waits for the child to report "written", or for it to exit early. The check that follows
        // tells these two cases apart.
        QTRY_VERIFY_WITH_TIMEOUT(said.contains("written") || child.state() == QProcess::NotRunning,
                                 twtest::kPatientMs);
        // A child that already stopped means a start failed (exit code 2) rather than reaching the
        // kill.
        QCOMPARE(child.state(), QProcess::Running);
        // On Unix, kill sends SIGKILL, so the child gets no chance to run any cleanup.
        child.kill();
        QVERIFY(child.waitForFinished());

        const QStringList frames = SequenceFrames(dir.filePath(QStringLiteral("kill_seq.log")), 36);
        // main starts the child with 40 frames; the last is FrameBytes(39), which is "004027".
        QCOMPARE(frames.size(), 40);
        QCOMPARE(frames.last(), QStringLiteral("004027"));
        RandomLogReader rd;
        QVERIFY(rd.open(dir.filePath(QStringLiteral("kill_rnd.log")), nullptr));
        QCOMPARE(rd.frameCount().frames, qint64(40));
        // Random frames begin at record 120 (see the random test), so the 40 frames fill records
        // 120 through 159, and record 159 holds the last one.
        QCOMPARE(*rd.readText(159), QStringLiteral("004027"));
    }

    // ---- the window ----------------------------------------------------------

    void loadStates_data() {
        QTest::addColumn<bool>("engine");
        QTest::addColumn<bool>("linkUp");
        QTest::addColumn<bool>("seq");
        QTest::addColumn<bool>("rnd");
        QTest::newRow("engine, link up") << true << true << true << true;
        // The A/T window offers only the sequence recording.
        QTest::newRow("A/T, link up") << false << true << true << false;
        // With the link down, an engine window offers only the random recording.
        QTest::newRow("engine, link down") << true << false << false << true;
    }
    void loadStates() {
        QFETCH(bool, engine);
        QFETCH(bool, linkUp);
        QFETCH(bool, seq);
        QFETCH(bool, rnd);
        twtest::Sandbox box;
        box.state->LinkUp = linkUp;
        RecordingPrompter prompter;
        LogRecorder rec(*box.state);
        QWidget screen, main;
        // Passes real screen and main widgets so the test can see their input held while the
        // window is open.
        auto* w = new RecorderWindow(*box.state, prompter, rec, engine ? LogFamily::Engine : LogFamily::Trans,
                                     &screen, &main, {});
        QCOMPARE(w->windowTitle(), QStringLiteral("LOG CONTROLLER"));
        QCOMPARE(w->recordSequenceButton()->isEnabled(), seq);
        QCOMPARE(w->recordRandomButton()->isEnabled(), rnd);
        QVERIFY(!w->stopButton()->isEnabled());
        QCOMPARE(w->panel(1), QStringLiteral("STATUS:  -----"));
        QCOMPARE(w->panel(2), QStringLiteral("FRAME:"));
        QCOMPARE(w->panel(3), QString());
        // The & marks the keyboard accelerator letter in each button label.
        QCOMPARE(w->recordSequenceButton()->text(), QStringLiteral("&RECORD SEQUENCE"));
        QCOMPARE(w->recordRandomButton()->text(), QStringLiteral("RECORD  RAN&DOM"));
        QCOMPARE(w->stopButton()->toolTip(), QStringLiteral("STOP"));
        // While the window is open, neither the data screen nor the main window takes input;
        // closing the window gives input back to both.
        QVERIFY(!TakesInput(&screen));
        QVERIFY(!TakesInput(&main));
        QVERIFY(w->close());
        QVERIFY(TakesInput(&screen));
        QVERIFY(TakesInput(&main));
    }

    void recordRandomFromTheWindow() {
        twtest::Sandbox box;
        AppState& s = *box.state;
        s.LinkUp = true;
        SelectEngine(s, {0x0B});
        RecordingPrompter prompter;
        LogRecorder rec(s);
        QWidget screen, main;
        QStringList watchdog;
        // Logs each watchdog call as "on" or "off".
        auto* w = new RecorderWindow(s, prompter, rec, LogFamily::Engine, &screen, &main,
                                     [&](bool on) { watchdog << (on ? QStringLiteral("on") : QStringLiteral("off")); });
        // Replaces the window's date source so the random header date is fixed.
        w->today = [] { return QDate(2026, 12, 12); };
        const QString path = box.dir.filePath(QStringLiteral("drive.log"));
        prompter.fileAnswers << path;
        w->recordRandomButton()->click();
        // RECORD turns the watchdog off and back on exactly once, leaving it on while recording.
        QCOMPARE(watchdog, (QStringList{QStringLiteral("off"), QStringLiteral("on")}));
        QCOMPARE(w->panel(1), QStringLiteral("STATUS:  RECORDING..."));
        QCOMPARE(w->panel(3), QStringLiteral("RANDOM"));
        QCOMPARE(w->windowTitle(), QStringLiteral("Log Controller - drive.log"));
        QVERIFY(!w->recordSequenceButton()->isEnabled() && !w->recordRandomButton()->isEnabled());
        QVERIFY(w->stopButton()->isEnabled());
        for (int i = 0; i < 3; ++i) rec.recordFrameHex(QStringLiteral("2%1").arg(i));
        // Panel 2 follows the recorder's frame count as frames arrive.
        QCOMPARE(w->panel(2), QStringLiteral("FRAME:  3"));

        // Esc while recording: refused without a message.
        QTest::keyClick(w, Qt::Key_Escape);
        // close returns false while recording, and no message box is raised.
        QVERIFY(!w->close());
        QVERIFY(prompter.messages.isEmpty());

        w->stopButton()->click();
        QCOMPARE(w->panel(1), QStringLiteral("STATUS:  STOP"));
        // After STOP, the frame count and the titled file name remain on display.
        QCOMPARE(w->panel(2), QStringLiteral("FRAME:  3"));
        QCOMPARE(w->panel(3), QString());
        QCOMPARE(w->windowTitle(), QStringLiteral("Log Controller - drive.log"));
        QVERIFY(w->recordRandomButton()->isEnabled() && w->recordSequenceButton()->isEnabled());
        QVERIFY(!w->stopButton()->isEnabled());
        QCOMPARE(watchdog.last(), QStringLiteral("on"));
        RandomLogReader rd;
        QVERIFY(rd.open(path, nullptr));
        // Record 101 holds the count of the three frames.
        QCOMPARE(*rd.readText(101), QStringLiteral("3"));
        QVERIFY(w->close());
        QVERIFY(TakesInput(&screen) && TakesInput(&main));
    }

    void sequenceFromTheATScreen() {
        WindowRig rig(LogFamily::Trans);
        const QString path = rig.box.dir.filePath(QStringLiteral("at.log"));
        rig.prompter.fileAnswers << path;
        // Calls the RECORD slot directly, without a button click.
        rig.w->cmdRecordLog_Click();
        QCOMPARE(rig.w->panel(3), QStringLiteral("SEQUENCE"));
        rig.w->cmdStopLog_Click();
        // The random recording stays unavailable in the A/T window after STOP.
        QVERIFY(!rig.w->recordRandomButton()->isEnabled());
        const QByteArray file = ReadAll(path);
        QVERIFY(file.startsWith("\"OBD TARN WELL NISSAN TRANS LOG\"\r\n"));
        // The title line plus 18 A/T flag lines, with no frames, gives 19 lines.
        QCOMPARE(file.count("\r\n"), 19);
    }

    void cancelAndFailure() {
        WindowRig rig(LogFamily::Engine);
        // With no queued answer the file dialog counts as cancelled, so no box appears and nothing
        // changes.
        rig.w->cmdRecordLog_Click();  // no answer queued: cancelled
        QVERIFY(rig.prompter.messages.isEmpty());
        QVERIFY(!rig.rec.recording());
        QCOMPARE(rig.w->panel(1), QStringLiteral("STATUS:  -----"));

        // A path in a missing folder gets past the dialog but fails to open, so exactly one box
        // appears and the buttons return to idle.
        rig.prompter.fileAnswers << rig.box.dir.filePath(QStringLiteral("missing/dir/x.log"));
        rig.w->cmdRecordLogRandom_Click();
        QCOMPARE(rig.prompter.messages.size(), 1);
        QCOMPARE(rig.prompter.messages[0].icon, Prompter::Icon::None);
        QVERIFY(!rig.rec.recording());
        QVERIFY(rig.w->recordSequenceButton()->isEnabled());
        QVERIFY(!rig.w->stopButton()->isEnabled());
    }

    // A disk that has no room for the header at START: the box names the
    // file and the cause, as a failed frame write does, and nothing records.
    void fullDiskAtStartNamesTheFile_data() {
        QTest::addColumn<bool>("random");
        QTest::addColumn<bool>("tmpfs");
        // Each mode is tried on a filled tmpfs disk (ENOSPC) and under a file size limit (EFBIG).
        for (bool random : {false, true}) {
            QTest::addRow("%s, a full disk", random ? "RANDOM" : "SEQUENCE") << random << true;
            QTest::addRow("%s, past the file size limit", random ? "RANDOM" : "SEQUENCE") << random << false;
        }
    }
    void fullDiskAtStartNamesTheFile() {
        QFETCH(bool, random);
        QFETCH(bool, tmpfs);
        // Mounts a small tmpfs; the tmpfs rows are skipped where none can be mounted.
        twtest::FullDisk disk;
        if (tmpfs && !disk.ok()) QSKIP("no tmpfs can be mounted here");
        WindowRig rig(LogFamily::Engine);
        const QString path = (tmpfs ? disk.path() : rig.box.dir.path()) + QStringLiteral("/drive.log");
        // The disk is filled before RECORD is clicked, so not even the header fits.
        if (tmpfs) QVERIFY(disk.fill());
        rig.prompter.fileAnswers << path;
        {
            // The size limit exists only for the non-tmpfs rows, and it is released when this
            // scope ends, after the click.
            std::optional<twtest::FileSizeLimit> limit;
            if (!tmpfs) limit.emplace(100);
            QVERIFY(tmpfs || limit->ok());
            if (random) rig.w->recordRandomButton()->click();
            else rig.w->recordSequenceButton()->click();
        }
        QCOMPARE(rig.prompter.messages.size(), 1);
        QCOMPARE(rig.prompter.messages[0].text, QStringLiteral("The log file drive.log could not be written: %1.")
                                                    .arg(qt_error_string(tmpfs ? ENOSPC : EFBIG)));
        QCOMPARE(rig.prompter.messages[0].icon, Prompter::Icon::None);
        QVERIFY(!rig.rec.recording());
        QVERIFY(!rig.s.Log.SequenceRecording && !rig.s.Log.RandomRecording);
        QVERIFY(!rig.w->stopButton()->isEnabled());
        // Panel 1 keeps its idle "-----" text rather than "STOP", since nothing was ever
        // recording.
        QCOMPARE(rig.w->panel(1), QStringLiteral("STATUS:  -----"));
    }

    // A name that is no regular file: both RECORD buttons refuse it at once
    // with the same box, nothing records, and the name keeps what it stood
    // for (nothing deleted, nothing put in its place).
    void recordRefusesWhatIsNoFile_data() {
        QTest::addColumn<bool>("random");
        QTest::addColumn<twtest::BadFile>("kind");
        QTest::addColumn<QString>("message");
        using twtest::BadFile;
        const struct {
            const char* name;
            BadFile kind;
            QString message;
        } kinds[] = {
            {"a pipe", BadFile::Pipe, twtest::kPipeText},
            {"a link to a pipe", BadFile::LinkToPipe, twtest::kPipeText},
            {"a device node", BadFile::DeviceNode, twtest::kDeviceText},
            {"a link to a device", BadFile::Device, twtest::kDeviceText},
            {"a folder", BadFile::Directory, qt_error_string(EISDIR)},
        };
        // Each kind of bad name is tried with both RECORD buttons.
        for (bool random : {false, true}) {
            for (const auto& k : kinds) {
                QTest::addRow("%s, %s", random ? "RANDOM" : "SEQUENCE", k.name) << random << k.kind << k.message;
            }
        }
    }
    void recordRefusesWhatIsNoFile() {
        QFETCH(bool, random);
        QFETCH(twtest::BadFile, kind);
        QFETCH(QString, message);
        // Making a device node may need rights the test does not have, in which case that row is
        // skipped.
        if (kind == twtest::BadFile::DeviceNode && !twtest::CanMakeDeviceNode()) QSKIP("no device node can be made here");
        WindowRig rig(LogFamily::Engine);
        const QString path = rig.box.dir.filePath(QStringLiteral("drive.log"));
        QVERIFY(twtest::MakeBadFile(path, kind));
        // Records the node's identity before RECORD, to prove afterward that the name still points
        // at the same node.
        const QString node = twtest::NodeIdentity(path);
        rig.prompter.fileAnswers << path;
        if (random) rig.w->recordRandomButton()->click();
        else rig.w->recordSequenceButton()->click();

        QCOMPARE(rig.prompter.messages.size(), 1);
        QCOMPARE(rig.prompter.messages[0].text, message);
        QCOMPARE(rig.prompter.messages[0].icon, Prompter::Icon::None);
        QVERIFY(!rig.rec.recording());
        QVERIFY(!rig.s.Log.SequenceRecording && !rig.s.Log.RandomRecording);
        QVERIFY(!rig.w->stopButton()->isEnabled());
        QVERIFY(rig.w->recordSequenceButton()->isEnabled() && rig.w->recordRandomButton()->isEnabled());
        QCOMPARE(rig.w->panel(1), QStringLiteral("STATUS:  -----"));
        QCOMPARE(twtest::NodeIdentity(path), node);
        // The name is still not a regular file: no file was created in its place.
        QVERIFY(!QFileInfo(path).isFile());
    }

    void watchdogShutdownStopsAndCloses() {
        twtest::Sandbox box;
        AppState& s = *box.state;
        s.LinkUp = true;
        RecordingPrompter prompter;
        LogRecorder rec(s);
        QWidget screen;
        // A QPointer turns null once the window is destroyed, which shows that stopAndClose both
        // closed and deleted it.
        QPointer<RecorderWindow> w = new RecorderWindow(s, prompter, rec, LogFamily::Engine, &screen, nullptr, {});
        w->show();
        prompter.fileAnswers << box.dir.filePath(QStringLiteral("wd.log"));
        w->cmdRecordLog_Click();
        // One frame is recorded, so stopAndClose has a recording in progress to end.
        rec.recordFrameHex(QStringLiteral("00"));
        w->stopAndClose();
        QTRY_VERIFY(w.isNull());
        QVERIFY(!rec.recording());
        // The data screen takes input again once the window has gone.
        QVERIFY(TakesInput(&screen));
    }

    void renderPicture() {
        WindowRig rig(LogFamily::Engine);
        rig.w->show();
        // A picture is saved only when TW_RENDER_DIR is set; otherwise the test checks only the
        // width.
        const QString out = qEnvironmentVariable("TW_RENDER_DIR");
        if (!out.isEmpty()) rig.w->grab().save(out + QStringLiteral("/recorder.png"));
        // The window is at least three RECORD buttons wide, so the row of buttons fits.
        QVERIFY(rig.w->width() >= rig.w->recordSequenceButton()->sizeHint().width() * 3);
    }
};

int main(int argc, char** argv) {
    // When TW_RECORDER_CHILD is set, the binary acts as the recording child used by
    // killedProcessKeepsItsFrames instead of running the tests.
    const QString child = qEnvironmentVariable("TW_RECORDER_CHILD");
    if (!child.isEmpty()) {
        QCoreApplication app(argc, argv);
        // The child needs no widgets, so a QCoreApplication is enough; its 40 frames match the
        // counts that the parent checks.
        return RunRecordingChild(child, 40);
    }
    // The tests build widgets, so they need a QApplication.
    QApplication app(argc, argv);
    TestRecorder t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_recorder.moc"
