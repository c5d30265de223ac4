// The tests' watchdog (FunctionWatch.h) counts each test function from its
// own start: functions that one after another run past the limit, each
// within it, run on; a function that runs past the limit itself, or whose
// rows together do, ends the binary with the function named and how long it
// ran. Run on the probe binary (probes/function_watch_probe.cpp) with a short
// limit.
#include <QProcess>
#include <QtTest>

#include "TestSupport.h"

class TestFunctionWatch : public QObject {
    Q_OBJECT
private slots:
    void limitPerFunction_data();
    void limitPerFunction();
};

void TestFunctionWatch::limitPerFunction_data() {
    QTest::addColumn<QStringList>("functions");
    QTest::addColumn<int>("limitMs");
    // empty: every function passes
    QTest::addColumn<QString>("overrun");

    // QtTest's own watchdog (Qt 6.4) ended the second here, counting it
    // from the first's start
    QTest::newRow("two functions in turn, together past the limit")
        << QStringList{QStringLiteral("first"), QStringLiteral("second")} << 4000 << QString();
    QTest::newRow("a function past the limit") << QStringList{QStringLiteral("overruns")} << 1500
                                               << QStringLiteral("overruns");
    QTest::newRow("the rows of a function together past the limit")
        << QStringList{QStringLiteral("rowsTogether")} << 1500 << QStringLiteral("rowsTogether");
}

void TestFunctionWatch::limitPerFunction() {
    QFETCH(QStringList, functions);
    QFETCH(int, limitMs);
    QFETCH(QString, overrun);

    QProcess probe;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TW_FUNCTION_TIMEOUT"), QString::number(limitMs));
    env.insert(QStringLiteral("QTEST_FUNCTION_TIMEOUT"), QString::number(limitMs));
    probe.setProcessEnvironment(env);
    probe.setProcessChannelMode(QProcess::MergedChannels);
    probe.start(QStringLiteral(TW_FUNCTION_WATCH_PROBE), functions);
    QVERIFY2(probe.waitForStarted(twtest::kPatientMs), qPrintable(probe.errorString()));
    // an overrun may take QtTest's report of the crash a while (a stack)
    const bool ended = probe.waitForFinished(twtest::kPatientMs);
    if (!ended) {
        probe.kill();
        probe.waitForFinished();
    }
    const QString out = QString::fromLocal8Bit(probe.readAll());
    QVERIFY2(ended, qPrintable(QStringLiteral("the probe did not end:\n") + out));

    if (overrun.isEmpty()) {
        QVERIFY2(probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0, qPrintable(out));
        for (const QString& f : functions)
            QVERIFY2(out.contains(QStringLiteral("PASS   : FunctionWatchProbe::%1()").arg(f)), qPrintable(out));
    } else {
        QVERIFY2(probe.exitStatus() == QProcess::CrashExit || probe.exitCode() != 0, qPrintable(out));
        const QRegularExpression said(
            QStringLiteral("Test function %1\\(\\) has run (\\d+) ms, past its limit of %2 ms")
                .arg(overrun)
                .arg(limitMs));
        const auto m = said.match(out);
        QVERIFY2(m.hasMatch(), qPrintable(out));
        QVERIFY2(m.captured(1).toInt() >= limitMs, qPrintable(out));
    }
}

QTEST_GUILESS_MAIN(TestFunctionWatch)
#include "tst_function_watch.moc"
