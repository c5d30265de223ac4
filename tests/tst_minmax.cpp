// Minimum/maximum tracking of one chosen value.
#include <QtTest>

#include "displays/MinMaxTracker.h"
#include "params/EngineValues.h"
#include "params/OtherValues.h"

using namespace tw;

// Checks MinMaxTracker's entry tables, its unit choice, and how minimum and maximum labels follow
// observed texts.
class TstMinMax : public QObject {
    Q_OBJECT
private slots:
    void entries() {
        QCOMPARE(MinMaxTracker::Entries(MinMaxKind::Engine).size(), 21);
        QCOMPARE(MinMaxTracker::Entries(MinMaxKind::Trans).size(), 10);
        // Entry 15 of the engine table is timing, the entry the sequence rows track.
        QCOMPARE(MinMaxTracker::EntryField(MinMaxKind::Engine, 15), int(Eng::Timing));
        QCOMPARE(MinMaxTracker::EntryField(MinMaxKind::Trans, 2), int(Trans::TpsVolts));
        QCOMPARE(MinMaxTracker::EntryField(MinMaxKind::Trans, 7), int(Trans::Tps));
        QCOMPARE(MinMaxTracker::EntryUnits(MinMaxKind::Trans, 7, "F", "MPH"), QStringLiteral("%"));
        // The temperature letter picks the unit: "F" gives DEG {F}, and "C" and also "X" give DEG
        // {C}. Speed entries take the speed unit passed in, KPH here.
        QCOMPARE(MinMaxTracker::EntryUnits(MinMaxKind::Engine, 9, "F", "MPH"), QStringLiteral("DEG {F}"));
        QCOMPARE(MinMaxTracker::EntryUnits(MinMaxKind::Engine, 11, "C", "MPH"), QStringLiteral("DEG {C}"));
        QCOMPARE(MinMaxTracker::EntryUnits(MinMaxKind::Engine, 10, "X", "MPH"), QStringLiteral("DEG {C}"));
        QCOMPARE(MinMaxTracker::EntryUnits(MinMaxKind::Engine, 7, "F", "KPH"), QStringLiteral("KPH"));
        QCOMPARE(MinMaxTracker::EntryUnits(MinMaxKind::Trans, 0, "F", "MPH"), QStringLiteral("MPH"));
        // Transmission data has a min/max kind, while Engine2 has none.
        QCOMPARE(MinMaxKindOf(EcuKind::Trans), std::optional<MinMaxKind>(MinMaxKind::Trans));
        QVERIFY(!MinMaxKindOf(EcuKind::Engine2).has_value());
    }

    void sequences_data() {
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QString>("min");
        QTest::addColumn<QString>("max");
        QTest::newRow("first of equals stays") << QStringList{"10", "12", "8", "12"} << "8" << "12";
        QTest::newRow("N/A from the start") << QStringList{"N/A", "N/A"} << "N/A" << "N/A";
        QTest::newRow("first number is both") << QStringList{"N/A", "7"} << "7" << "7";
        // A missing value never becomes the minimum; later values still count.
        QTest::newRow("N/A after values") << QStringList{"10", "20", "N/A", "5", "30"} << "5" << "30";
        QTest::newRow("N/A then higher") << QStringList{"10", "N/A", "15"} << "10" << "15";
        // Bounds decide what counts. 500000 never becomes a minimum and -1000 never a maximum,
        // while 499999 and -999 are accepted.
        QTest::newRow("500000 is no minimum") << QStringList{"500000"} << "N/A" << "500000";
        QTest::newRow("-1000 is no maximum") << QStringList{"-1000"} << "-1000" << "N/A";
        QTest::newRow("just inside bounds") << QStringList{"499999", "-999"} << "-999" << "499999";
        // A comma is read as a decimal point and shown as one.
        QTest::newRow("comma shown as point") << QStringList{"12,60", "12,40"} << "12.40" << "12.60";
        QTest::newRow("negative timing") << QStringList{"-2", "4"} << "-2" << "4";
    }
    void sequences() {
        QFETCH(QStringList, texts);
        QFETCH(QString, min);
        QFETCH(QString, max);
        // Every row tracks engine entry 15. The now label is always the last text observed.
        MinMaxTracker t(MinMaxKind::Engine);
        t.choose(15);
        for (const QString& s : texts) t.observe(s);
        QCOMPARE(t.minLabel(), min);
        QCOMPARE(t.maxLabel(), max);
        QCOMPARE(t.nowLabel(), texts.last());
    }

    // Only a change of the shown text is compared; choosing again starts over.
    void changeDrivenAndReset() {
        MinMaxTracker t(MinMaxKind::Trans);
        QCOMPARE(t.entry(), 0);
        // The now label starts as "N/A", so observing "N/A" changes nothing and returns false.
        QVERIFY(!t.observe(QStringLiteral("N/A")));
        QVERIFY(t.observe(QStringLiteral("40")));
        QVERIFY(!t.observe(QStringLiteral("40")));
        QVERIFY(t.observe(QStringLiteral("60")));
        QCOMPARE(t.minLabel(), QStringLiteral("40"));
        // Choosing resets all three labels to "N/A" even when the same entry is chosen again.
        t.choose(0);
        QCOMPARE(t.nowLabel(), QStringLiteral("N/A"));
        QCOMPARE(t.minLabel(), QStringLiteral("N/A"));
        QCOMPARE(t.maxLabel(), QStringLiteral("N/A"));
        QVERIFY(t.observe(QStringLiteral("60")));
        QCOMPARE(t.minLabel(), QStringLiteral("60"));
    }
};

QTEST_GUILESS_MAIN(TstMinMax)
#include "tst_minmax.moc"
