// File compare: the comparison in the core (same, different, cancelled,
// failed; in blocks, with progress) and its window.
#include <QDir>
#include <cerrno>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include "TestSupport.h"
#include "memtools/FileCompare.h"
#include "memtools/ui/FileCompareDialog.h"
#include "common/ui/Prompter.h"

using namespace tw;
using Outcome = FileComparer::Outcome;

namespace {
// Writes `bytes` to the file `name` inside `dir` and returns its path. If the open fails, nothing
// is written but the path is still returned, so the comparison then meets a missing file.
QString Write(const QTemporaryDir& dir, const char* name, const QByteArray& bytes) {
    const QString p = dir.filePath(QString::fromLatin1(name));
    QFile f(p);
    if (f.open(QIODevice::WriteOnly)) f.write(bytes);
    return p;
}
}  // namespace

// Each `*_data` slot feeds the test slot of the same name, and QtTest runs that test once per row.
class TestCompare : public QObject {
    Q_OBJECT
private slots:
    void outcomes_data();
    void outcomes();
    void progressAndCancel();
    void unreadableFileFails_data();
    void unreadableFileFails();
    void window();
    void windowCancelAndClose();
};

void TestCompare::outcomes_data() {
    QTest::addColumn<QByteArray>("a");
    QTest::addColumn<QByteArray>("b");
    QTest::addColumn<int>("outcome");
    // A 70000-byte image of one repeated byte, with copies whose last or first byte is zeroed.
    // This checks that a difference at either end of the data is found.
    const QByteArray img(70000, '\x5A');
    QByteArray last = img;
    last[last.size() - 1] = 0;
    QByteArray first = img;
    first[0] = 0;
    QTest::newRow("same") << img << img << int(Outcome::Same);
    // Two empty files count as Same, while an empty file against a one-byte file is Different.
    QTest::newRow("both empty") << QByteArray() << QByteArray() << int(Outcome::Same);
    QTest::newRow("last byte") << img << last << int(Outcome::Different);
    QTest::newRow("first byte") << img << first << int(Outcome::Different);
    // A 100-byte prefix of the image matches it byte for byte up to its end, so only the differing
    // length can make the outcome Different.
    QTest::newRow("lengths") << img << img.left(100) << int(Outcome::Different);
    QTest::newRow("one empty") << QByteArray() << QByteArray("x") << int(Outcome::Different);
}

void TestCompare::outcomes() {
    QFETCH(QByteArray, a);
    QFETCH(QByteArray, b);
    QFETCH(int, outcome);
    QTemporaryDir dir;
    // CompareFilesNow runs the whole comparison before returning. The outcome is compared as an
    // int because the data column holds ints.
    QCOMPARE(int(CompareFilesNow(Write(dir, "a", a), Write(dir, "b", b))), outcome);
}

void TestCompare::progressAndCancel() {
    QTemporaryDir dir;
    const QByteArray img(10000, '\x11');
    const QString a = Write(dir, "a", img), b = Write(dir, "b", img);
    FileComparer c;
    // A block size of 100 over 10000 bytes gives a hundred blocks, so progress is reported many
    // times in one run.
    c.setBlockSize(100);
    QList<qint64> values;
    qint64 maximum = 0;
    connect(&c, &FileComparer::progress, [&](qint64 v, qint64 m) {
        maximum = m;
        values << v;
    });
    QSignalSpy done(&c, &FileComparer::finished);
    c.start(a, b);
    QTRY_COMPARE(done.count(), 1);
    QCOMPARE(done.at(0).at(0).value<Outcome>(), Outcome::Same);
    // The maximum is one more than the file size (10000 bytes give 10001). The first report is
    // already 1, the last equals the maximum, and the values never decrease in between.
    QCOMPARE(maximum, qint64(10001));
    QCOMPARE(values.first(), qint64(1));
    QCOMPARE(values.last(), qint64(10001));
    QVERIFY(std::is_sorted(values.begin(), values.end()));
    // cancel mid-way: stops before the next block; a new start begins afresh
    c.setBlockSize(1);
    c.start(a, b);
    // The test waits for more than 50 units of progress so that the cancel comes mid-run rather
    // than before the first block.
    QTRY_VERIFY(c.progressValue() > 50);
    c.cancel();
    QTRY_COMPARE(done.count(), 2);
    QCOMPARE(done.at(1).at(0).value<Outcome>(), Outcome::Cancelled);
    // Progress stays short of the 10001 maximum, which shows that no further block was read after
    // the cancel.
    QVERIFY(c.progressValue() < 10001);
    // The third run must report Same from the beginning, with a different block size, rather than
    // carry on from the cancelled run.
    c.setBlockSize(4096);
    c.start(a, b);
    QTRY_COMPARE(done.count(), 3);
    QCOMPARE(done.at(2).at(0).value<Outcome>(), Outcome::Same);
}

// Either file missing or no regular file: failed, the message naming the
// file and why. A pipe is refused at once, never waited on.
void TestCompare::unreadableFileFails_data() {
    QTest::addColumn<twtest::BadFile>("firstKind");
    QTest::addColumn<twtest::BadFile>("secondKind");
    QTest::addColumn<QString>("failing");  // the name the message gives
    QTest::addColumn<QString>("why");
    using twtest::BadFile;
    // kPipeText and kDeviceText are the reasons expected for a pipe or a device. The missing and
    // directory rows expect the system error strings for ENOENT and EISDIR.
    const QString pipe = twtest::kPipeText;
    QTest::newRow("second missing") << BadFile::Bytes << BadFile::Missing << "second" << qt_error_string(ENOENT);
    QTest::newRow("second a folder") << BadFile::Bytes << BadFile::Directory << "second" << qt_error_string(EISDIR);
    QTest::newRow("first a pipe") << BadFile::Pipe << BadFile::Bytes << "first" << pipe;
    QTest::newRow("second a pipe") << BadFile::Bytes << BadFile::Pipe << "second" << pipe;
    // With both files bad, the message names the first, so the first file's check comes before the
    // second's.
    QTest::newRow("both pipes") << BadFile::Pipe << BadFile::Pipe << "first" << pipe;
    QTest::newRow("second a link to a pipe") << BadFile::Bytes << BadFile::LinkToPipe << "second" << pipe;
    QTest::newRow("first a device") << BadFile::Device << BadFile::Device << "first"
                                    << twtest::kDeviceText;
}

void TestCompare::unreadableFileFails() {
    QFETCH(twtest::BadFile, firstKind);
    QFETCH(twtest::BadFile, secondKind);
    QFETCH(QString, failing);
    QFETCH(QString, why);
    QTemporaryDir dir;
    const QString first = dir.filePath(QStringLiteral("first"));
    const QString second = dir.filePath(QStringLiteral("second"));
    QVERIFY(twtest::MakeBadFile(first, firstKind, "abc"));
    QVERIFY(twtest::MakeBadFile(second, secondKind, "abc"));
    // Guards are made for both paths whatever kind of file was created, and they last until the
    // test ends.
    const twtest::PipeGuard guardFirst(first);
    const twtest::PipeGuard guardSecond(second);
    QString error;
    QCOMPARE(CompareFilesNow(first, second, &error), Outcome::Failed);
    // The expected text is the failing file's path with native separators, then ": ", then the
    // reason. For example, the "second missing" row gives the path of `second` followed by the
    // ENOENT text.
    QCOMPARE(error, QDir::toNativeSeparators(dir.filePath(failing)) + QStringLiteral(": ") + why);
}

void TestCompare::window() {
    twtest::Sandbox box;
    // The prompter hands out the queued fileAnswers in order and records each dialog's initial
    // filter. With no answer queued, the file dialog counts as cancelled, as at the first
    // cmdCompare2 click.
    RecordingPrompter prompter;
    FileCompareDialog w(*box.state, prompter);
    w.show();
    QCOMPARE(w.windowTitle(), QStringLiteral("FILE COMPARE"));
    // Before any file is chosen the caption reads N/A and START is disabled.
    QCOMPARE(w.LABELfile0->title(), QStringLiteral("N/A"));
    QVERIFY(!w.BUTTONCompare->isEnabled());
    const QString a = Write(box.dir, "one.rom", QByteArray(5000, 'a'));
    const QString b = Write(box.dir, "two.rom", QByteArray(5000, 'a'));
    // The third file is one byte shorter than the other two, so comparing it with the first gives
    // NOT SAME.
    const QString c = Write(box.dir, "three.bin", QByteArray(4999, 'a'));
    prompter.fileAnswers << a;
    w.cmdCompare1->click();
    // the dialog starts on the binary files
    QCOMPARE(prompter.initialFilters, QStringList{QStringLiteral("Binary (*.bin)")});
    // The caption shows only the file name, not the full path, and one chosen file is not enough
    // to enable START.
    QCOMPARE(w.LABELfile0->title(), QStringLiteral("one.rom"));
    QVERIFY(!w.BUTTONCompare->isEnabled());
    w.cmdCompare2->click();  // cancelled: START stays off, the first kept
    QCOMPARE(prompter.initialFilters.size(), 2);
    QCOMPARE(prompter.initialFilters.last(), QStringLiteral("Binary (*.bin)"));
    QVERIFY(!w.BUTTONCompare->isEnabled());
    QCOMPARE(w.firstPath(), a);
    prompter.fileAnswers << b;
    w.cmdCompare2->click();
    QVERIFY(w.BUTTONCompare->isEnabled());
    w.BUTTONCompare->click();
    QTRY_COMPARE(w.lblResult->text(), QStringLiteral("GOOD!"));
    QVERIFY(w.BUTTONCompare->isEnabled());
    // A finished comparison leaves the progress bar at its maximum and START enabled for another
    // run.
    QCOMPARE(w.theProgressBar->value(), w.theProgressBar->maximum());
    // a further dialog cancelled: START off though both captions show files
    w.cmdCompare2->click();
    QVERIFY(!w.BUTTONCompare->isEnabled());
    QCOMPARE(w.lblResult->text(), QString());
    prompter.fileAnswers << c;
    w.cmdCompare2->click();
    w.BUTTONCompare->click();
    QTRY_COMPARE(w.lblResult->text(), QStringLiteral("NOT SAME!"));
    // The window is saved as an image only when TW_RENDER_DIR is set; otherwise this step is
    // skipped.
    const QString out = qEnvironmentVariable("TW_RENDER_DIR");
    if (!out.isEmpty()) QVERIFY(w.grab().save(QDir(out).filePath(QStringLiteral("file_compare.png"))));
    // the first file deleted: ERROR message, no verdict
    QFile::remove(a);
    w.BUTTONCompare->click();
    QTRY_VERIFY(!w.Comparing());
    QCOMPARE(w.lblResult->text(), QString());
    QCOMPARE(prompter.messages.size(), 1);
    QCOMPARE(prompter.messages[0].title, QStringLiteral("ERROR"));
    QCOMPARE(prompter.messages[0].icon, Prompter::Icon::Critical);
    QVERIFY2(prompter.messages[0].text.contains(QDir::toNativeSeparators(a)), qPrintable(prompter.messages[0].text));
}

void TestCompare::windowCancelAndClose() {
    twtest::Sandbox box;
    RecordingPrompter prompter;
    FileCompareDialog w(*box.state, prompter);
    w.show();
    // 200000 bytes compared one byte per block keeps the comparison running long enough for
    // Escape, close() and Cancel to act mid-way.
    const QByteArray big(200000, 'q');
    prompter.fileAnswers << Write(box.dir, "a.bin", big) << Write(box.dir, "b.bin", big);
    w.cmdCompare1->click();
    w.cmdCompare2->click();
    w.comparer().setBlockSize(1);  // slow enough to act mid-way
    w.BUTTONCompare->click();
    // The result text changes to COMPARING... at once on the click, before any block has been
    // compared.
    QCOMPARE(w.lblResult->text(), QStringLiteral("COMPARING..."));
    QTRY_VERIFY(w.comparer().progressValue() > 10);
    // Escape and close() are both refused while the comparison runs, and the window stays visible.
    QTest::keyClick(&w, Qt::Key_Escape);
    QVERIFY(w.isVisible());  // refused while comparing
    QVERIFY(!w.close());
    // cmdCancel stops the run, empties the result and enables START again, so a new comparison can
    // start at once.
    w.cmdCancel->click();
    QTRY_VERIFY(!w.Comparing());
    QCOMPARE(w.lblResult->text(), QString());
    QVERIFY(w.BUTTONCompare->isEnabled());
    w.comparer().setBlockSize(65536);
    w.BUTTONCompare->click();
    QTRY_COMPARE(w.lblResult->text(), QStringLiteral("GOOD!"));
    // Once nothing is running, Escape closes the window.
    QTest::keyClick(&w, Qt::Key_Escape);
    QVERIFY(!w.isVisible());
}

QTEST_MAIN(TestCompare)
#include "tst_compare.moc"
