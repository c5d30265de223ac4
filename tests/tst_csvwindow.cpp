// The CONVERTING window and the View menu's conversion command: the end of
// the log, CANCEL, a failure, the question before a CSV is replaced, and the
// main window and the link flag given back afterwards.
#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <cerrno>

#include "common/ui/InputHold.h"
#include "TestSupport.h"
#include "common/ui/Prompter.h"
#include "logs/CsvExport.h"
#include "logs/ui/CsvCancelWindow.h"
#include "logs/ui/SpeedTrialWindow.h"

using namespace tw;

class TestCsvWindow : public QObject {
    Q_OBJECT

    static QString writeLog(const QString& path, LogFamily family, int frames, int flagLines = -1) {
        // Writes a log in sequence-line form: the family's header, then one flag line per
        // register, then `frames` identical frame lines, so each frame line becomes one CSV row in
        // the tests below.
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(SequenceLine(LogHeader(family)));
        // A negative flagLines means one flag line per register of the family (LogRegisterCount);
        // a smaller count gives a cut log, as failureShowsExportLogError does with 12 and no
        // frames.
        const int n = flagLines < 0 ? LogRegisterCount(family) : flagLines;
        // Only register 0x0C is flagged TRUE, so the CSV gets a single column: BATTERY VOLTS for
        // the engine family in convertsToTheEnd, GEAR for the transmission family in
        // asksBeforeReplacing.
        for (int r = 0; r < n; ++r) f.write(SequenceLine(r == 0x0C ? QStringLiteral("TRUE") : QStringLiteral("FALSE")));
        for (int i = 0; i < frames; ++i) f.write(SequenceLine(QStringLiteral("AF")));
        return path;
    }
    static QByteArray readAll(const QString& path) {
        QFile f(path);
        // A file that cannot be opened reads as an empty array, so a missing CSV and an empty one
        // compare alike; failureShowsExportLogError checks that the file exists separately for
        // that reason.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private slots:
    void convertsToTheEnd_data() {
        QTest::addColumn<bool>("linkUpBefore");
        QTest::newRow("disconnected") << false;
        QTest::newRow("connected") << true;  // the flag is given back, not dropped
    }
    // Checks the state twice: right after StartCsvConversion returns, while the window is alive,
    // and again after the window has deleted itself at the end of the log.
    void convertsToTheEnd() {
        QFETCH(bool, linkUpBefore);
        twtest::Sandbox box;
        AppState& s = *box.state;
        s.Settings.TempUnit = QStringLiteral("C");
        s.Settings.SpeedUnit = QStringLiteral("KPH");
        // LinkUp and CsvCancel are preset so the test can see the start hold LinkUp true and clear
        // the cancel flag, then give LinkUp back as it was in each data row.
        s.LinkUp = linkUpBefore;
        s.Log.CsvCancel = true;
        // A running stream's registers (the live walk cuts frames by them)
        // are not the log's and must stay as they are.
        s.Registers.RegisterRequested.fill(false);
        for (int r : {0x00, 0x01, 0x0B}) s.Registers.RegisterRequested[std::size_t(r)] = true;
        const auto liveRequested = s.Registers.RegisterRequested;
        // Three frame lines give three rows of 14.00 under the one header.
        const QString log = writeLog(box.dir.filePath(QStringLiteral("drive.LOG")), LogFamily::Engine, 3);
        RecordingPrompter prompter;
        // fileAnswers stands in for the open-file dialog; an empty queue reads as a cancelled
        // dialog, as unknownAndCancelledDialog relies on.
        prompter.fileAnswers << log;
        QWidget main;
        // The QPointer turns null when the window is destroyed, which is how the later QTRY_VERIFY
        // knows the conversion finished.
        QPointer<CsvCancelWindow> w = StartCsvConversion(s, prompter, &main);
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QStringLiteral("CONVERTING..."));
        QCOMPARE(w->cancelButton()->text(), QStringLiteral("&CANCEL"));
        // While converting, the main window takes no input and LinkUp is forced true whatever it
        // was before.
        QVERIFY(!TakesInput(&main));
        QVERIFY(s.LinkUp);
        QVERIFY(!s.Log.CsvCancel);
        QVERIFY(s.Registers.RegisterRequested == liveRequested);
        w->show();
        // QTRY_VERIFY runs the event loop while it polls, so the conversion steps get to run until
        // the window deletes itself.
        QTRY_VERIFY(w.isNull());
        QVERIFY(TakesInput(&main));
        QCOMPARE(s.LinkUp, linkUpBefore);
        QVERIFY(s.Registers.RegisterRequested == liveRequested);
        QVERIFY(prompter.messages.isEmpty());
        // The CSV takes the log's name with a lower-case csv suffix (drive.LOG gives drive.csv),
        // and every line ends in CRLF.
        QCOMPARE(readAll(box.dir.filePath(QStringLiteral("drive.csv"))),
                 QByteArray("BATTERY VOLTS\r\n14.00\r\n14.00\r\n14.00\r\n"));
    }

    // An existing CSV is replaced only when the user says yes.
    void asksBeforeReplacing() {
        twtest::Sandbox box;
        AppState& s = *box.state;
        const QString log = writeLog(box.dir.filePath(QStringLiteral("a.log")), LogFamily::Trans, 1);
        const QString csv = box.dir.filePath(QStringLiteral("a.csv"));
        QFile f(csv);
        f.open(QIODevice::WriteOnly);
        f.write("keep me");
        f.close();
        RecordingPrompter prompter;
        QWidget main;
        prompter.fileAnswers << log;
        // The No answer must make StartCsvConversion return null after exactly one question naming
        // a.csv, leaving "keep me" in the file and the main window usable.
        prompter.answers << QMessageBox::No;
        QVERIFY(!StartCsvConversion(s, prompter, &main));
        QCOMPARE(prompter.messages.size(), 1);
        QVERIFY(prompter.messages[0].text.contains(QStringLiteral("a.csv")));
        QCOMPARE(readAll(csv), QByteArray("keep me"));
        QVERIFY(TakesInput(&main));

        // Both queues are filled again for the second start, this time answering Yes, so the old
        // CSV is overwritten with the one transmission frame: GEAR then 176.
        prompter.fileAnswers << log;
        prompter.answers << QMessageBox::Yes;
        QPointer<CsvCancelWindow> w = StartCsvConversion(s, prompter, &main);
        QVERIFY(w);
        QTRY_VERIFY(w.isNull());
        QCOMPARE(readAll(csv), QByteArray("GEAR\r\n176\r\n"));
    }

    // The real question box is wide enough for its whole title in a title
    // bar (a bold caption beside the icon and the buttons): the window
    // manager does not shorten "OBD TARN WELL NISSAN".
    void replacePromptShowsItsTitle() {
        twtest::Sandbox box;
        const QString log = writeLog(box.dir.filePath(QStringLiteral("a.log")), LogFamily::Trans, 1);
        QFile f(box.dir.filePath(QStringLiteral("a.csv")));
        f.open(QIODevice::WriteOnly);
        f.write("keep me");
        f.close();
        // real boxes, the log chosen without a file dialog
        struct BoxesOnly : WidgetPrompter {
            QString path;
            using WidgetPrompter::WidgetPrompter;
            // Only the file dialog is replaced; the question still goes through WidgetPrompter, so
            // the test sees a real QMessageBox.
            QString openFileName(QWidget*, const QString&, const QString&, const QString&) override { return path; }
        };
        QWidget main;
        main.show();
        BoxesOnly prompter(&main);
        prompter.path = log;
        QString title;
        int width = 0;
        QTimer answer;
        answer.setInterval(10);
        // The question box is modal and blocks the StartCsvConversion call below, so this timer,
        // firing every 10 ms inside that box's event loop, records the title and width and then
        // clicks No.
        QObject::connect(&answer, &QTimer::timeout, [&] {
            auto* b = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!b || !b->isVisible()) return;
            title = b->windowTitle();
            width = b->width();
            b->button(QMessageBox::No)->click();
        });
        answer.start();
        QVERIFY(!StartCsvConversion(*box.state, prompter, &main));
        QCOMPARE(title, QStringLiteral("OBD TARN WELL NISSAN"));
        QFont caption = QApplication::font();
        caption.setBold(true);
        // The title's bold caption width plus 100 pixels for the icon and buttons; for a 200-pixel
        // caption the box must be at least 300 pixels wide.
        const int needed = QFontMetrics(caption).horizontalAdvance(title) + 100;
        QVERIFY2(width >= needed, qPrintable(QStringLiteral("%1 < %2").arg(width).arg(needed)));
    }

    void unknownAndCancelledDialog() {
        twtest::Sandbox box;
        RecordingPrompter prompter;
        QWidget main;
        // A live stream's request flag must survive a conversion that never starts.
        box.state->Registers.RegisterRequested[0x0B] = true;  // a stream running
        QVERIFY(!StartCsvConversion(*box.state, prompter, &main));  // dialog cancelled: no message
        QVERIFY(prompter.messages.isEmpty());
        QVERIFY(box.state->Registers.RegisterRequested[0x0B]);
        const QString other = box.dir.filePath(QStringLiteral("x.log"));
        QFile f(other);
        f.open(QIODevice::WriteOnly);
        // A header line that matches no log family gives "Unknown Data Type" under the Information
        // icon and no CSV.
        f.write("\"OBD TARN WELL NISSAN RANDOM LOG\"\r\n");
        f.close();
        prompter.fileAnswers << other;
        QVERIFY(!StartCsvConversion(*box.state, prompter, &main));
        QCOMPARE(prompter.messages.size(), 1);
        QCOMPARE(prompter.messages[0].text, QStringLiteral("Unknown Data Type"));
        QCOMPARE(prompter.messages[0].title, QStringLiteral("OBD TARN WELL NISSAN"));
        QCOMPARE(prompter.messages[0].icon, Prompter::Icon::Information);
        QVERIFY(!QFile::exists(box.dir.filePath(QStringLiteral("x.csv"))));
    }

    // A log that cannot be opened, or is no regular file: its description
    // under the program's title, no conversion, no CSV; a pipe is refused at
    // once, never waited on.
    void openFailures_data() { twtest::NoRegularFileRows(true); }
    void openFailures() {
        QFETCH(twtest::BadFile, kind);
        QFETCH(QString, message);
        twtest::Sandbox box;
        const QString log = box.dir.filePath(QStringLiteral("k.log"));
        QVERIFY(twtest::MakeBadFile(log, kind));
        const twtest::PipeGuard guard(log);
        RecordingPrompter prompter;
        prompter.fileAnswers << log;
        QWidget main;
        QVERIFY(!StartCsvConversion(*box.state, prompter, &main));
        QCOMPARE(prompter.messages.size(), 1);
        QCOMPARE(prompter.messages[0].text, message);
        QCOMPARE(prompter.messages[0].title, QStringLiteral("OBD TARN WELL NISSAN"));
        // Open failures use no icon, unlike the Information icon for an unknown type and the
        // Critical icon for an export error.
        QCOMPARE(prompter.messages[0].icon, Prompter::Icon::None);
        QVERIFY(main.isEnabled());
        QVERIFY(!QFile::exists(box.dir.filePath(QStringLiteral("k.csv"))));
    }

    // CANCEL stops before the next frame line; the rows so far are kept.
    void cancelKeepsRows() {
        twtest::Sandbox box;
        AppState& s = *box.state;
        // Three steps' worth of frames, so a single processEvents pass cannot reach the end of the
        // log before CANCEL is clicked.
        const QString log = writeLog(box.dir.filePath(QStringLiteral("big.log")), LogFamily::Engine,
                                     3 * CsvCancelWindow::kFramesPerStep);
        RecordingPrompter prompter;
        prompter.fileAnswers << log;
        QWidget main;
        QPointer<CsvCancelWindow> w = StartCsvConversion(s, prompter, &main);
        QVERIFY(w);
        w->show();
        QCoreApplication::processEvents();  // lets a step or so run, never the whole log
        // The row count is read just before the click; the CSV must hold exactly that many rows,
        // so the cancel writes nothing further.
        const qint64 before = w->exporter().rowsWritten();
        w->cancelButton()->click();
        QTRY_VERIFY(w.isNull());
        QVERIFY(TakesInput(&main));
        QVERIFY(!s.LinkUp);
        QVERIFY(prompter.messages.isEmpty());
        const QByteArray csv = readAll(box.dir.filePath(QStringLiteral("big.csv")));
        QVERIFY(csv.startsWith("BATTERY VOLTS\r\n14.00\r\n"));
        QVERIFY(csv.endsWith("\r\n"));
        // One newline per line, minus one for the header line; a header plus two rows gives 3
        // newlines and 2 rows.
        const qsizetype rows = csv.count('\n') - 1;
        QCOMPARE(rows, before);
        QVERIFY(rows < 3 * CsvCancelWindow::kFramesPerStep);
    }

    void failureShowsExportLogError() {
        twtest::Sandbox box;
        AppState& s = *box.state;
        // Twelve flag lines instead of the family's full count, and no frames: the window opens,
        // then the export fails.
        const QString log = writeLog(box.dir.filePath(QStringLiteral("cut.log")), LogFamily::Engine, 0, 12);
        RecordingPrompter prompter;
        prompter.fileAnswers << log;
        QWidget main;
        QPointer<CsvCancelWindow> w = StartCsvConversion(s, prompter, &main);
        QVERIFY(w);
        QTRY_VERIFY(w.isNull());
        // QTRY_COMPARE is used because the error message may arrive only after the window has
        // closed.
        QTRY_COMPARE(prompter.messages.size(), 1);
        QCOMPARE(prompter.messages[0].title, QStringLiteral("Export Log Error"));
        QCOMPARE(prompter.messages[0].icon, Prompter::Icon::Critical);
        QVERIFY(TakesInput(&main));
        // The failed export still leaves a CSV behind, but an empty one.
        QVERIFY(QFile::exists(box.dir.filePath(QStringLiteral("cut.csv"))));
        QCOMPARE(readAll(box.dir.filePath(QStringLiteral("cut.csv"))), QByteArray());
    }

    // Pictures of the two windows for a look (TW_SHOTS names a folder).
    void renders() {
        const QString shots = qEnvironmentVariable("TW_SHOTS");
        if (shots.isEmpty()) QSKIP("TW_SHOTS not set");
        twtest::Sandbox box;
        AppState& s = *box.state;
        s.Settings.SpeedUnit = QStringLiteral("MPH");
        // 200000 frames keep the conversion running while the window is grabbed.
        const QString log = writeLog(box.dir.filePath(QStringLiteral("r.log")), LogFamily::Engine, 200000);
        RecordingPrompter prompter;
        prompter.fileAnswers << log;
        QWidget main;
        QPointer<CsvCancelWindow> w = StartCsvConversion(s, prompter, &main);
        w->show();
        QVERIFY(w->grab().save(shots + QStringLiteral("/csv_converting.png")));
        w->close();
        // The speed trial window is shown with the link up, its first window box picked and START
        // clicked before the picture is taken.
        s.LinkUp = true;
        QPointer<SpeedTrialWindow> t = new SpeedTrialWindow(s, nullptr, &main, {});
        t->show();
        t->windowBox(0)->click();
        t->startButton()->click();
        QVERIFY(t->grab().save(shots + QStringLiteral("/speed_trial.png")));
        t->close();
    }
};

// QTEST_MAIN makes a QApplication, which the widgets in these tests need.
QTEST_MAIN(TestCsvWindow)
#include "tst_csvwindow.moc"
