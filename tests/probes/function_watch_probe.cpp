// Test functions that run as long as tst_function_watch asks, each counted
// on a clock of its own, under the tests' watchdog (FunctionWatch.h) with a
// short limit: run by that test, never by ctest itself.
#include <QElapsedTimer>
#include <QtTest>

#include "FunctionWatch.h"

namespace {

// The limit the watchdog holds each function to.
int Limit() { return twtest::FunctionLimitMs(); }

// Runs until `done` holds, looking every few ms.
template <typename Done>
void RunUntil(Done done) {
    while (!done()) QTest::qSleep(5);
}

QElapsedTimer& SinceFirst() {
    static QElapsedTimer t;
    return t;
}

}  // namespace

class FunctionWatchProbe : public QObject {
    Q_OBJECT
private slots:
    // Half the limit.
    void first() {
        SinceFirst().start();
        QElapsedTimer own;
        own.start();
        RunUntil([&] { return own.elapsed() >= Limit() / 2; });
    }
    // Begins as the first ends and runs until the limit and a tenth have
    // passed since the first began: the two together run past the limit,
    // neither alone does.
    void second() {
        QVERIFY(SinceFirst().isValid());
        RunUntil([] { return SinceFirst().elapsed() >= Limit() + Limit() / 10; });
    }
    // Never ends.
    void overruns() {
        RunUntil([] { return false; });
    }
    // Each row runs four tenths of the limit: all three past it.
    void rowsTogether_data() {
        QTest::addColumn<int>("row");
        QTest::newRow("one") << 1;
        QTest::newRow("two") << 2;
        QTest::newRow("three") << 3;
    }
    void rowsTogether() {
        QElapsedTimer own;
        own.start();
        RunUntil([&] { return own.elapsed() >= Limit() * 4 / 10; });
    }
};

QTEST_APPLESS_MAIN(FunctionWatchProbe)
#include "function_watch_probe.moc"
