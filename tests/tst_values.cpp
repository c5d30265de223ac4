// The value model: each field keeps its text and the number it shows.
#include <QSignalSpy>
#include <QtTest>

#include "TestSupport.h"
#include "common/NumberFormat.h"
#include "params/EngineValues.h"

#include <cmath>

using namespace tw;

class TestValues : public QObject {
    Q_OBJECT
private slots:
    // Each row gives a text, the number the field should show for it and whether it counts as a
    // value: the number is the leading numeric part, so "12,50" stops at the comma (12) and
    // "1.2.3" at the second point (1.2), while "LEAN" holds a value whose number is 0.
    void numberFollowsText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("number");
        QTest::addColumn<bool>("hasValue");
        QTest::newRow("whole") << "1000" << 1000.0 << true;
        QTest::newRow("decimals") << "12.50" << 12.5 << true;
        QTest::newRow("negative") << "-58" << -58.0 << true;
        QTest::newRow("comma stops") << "12,50" << 12.0 << true;
        QTest::newRow("second point stops") << "1.2.3" << 1.2 << true;
        QTest::newRow("word") << "LEAN" << 0.0 << true;
        QTest::newRow("no data") << "N/A" << 0.0 << false;
        QTest::newRow("empty") << "" << 0.0 << false;
    }
    void numberFollowsText() {
        QFETCH(QString, text);
        QFETCH(double, number);
        QFETCH(bool, hasValue);
        EngineValues set;
        QVERIFY(!set.hasValue(Eng::RPMpos));  // a new set reads "N/A"
        // Writing "7" first means every row replaces a value already held, so the "N/A" and empty
        // rows show that the number and hasValue are cleared, not left over.
        set.setText(Eng::Coolant, QStringLiteral("7"));
        set.setText(Eng::Coolant, text);
        QCOMPARE(set.text(Eng::Coolant), text);
        QCOMPARE(set.number(Eng::Coolant), number);
        QCOMPARE(set.hasValue(Eng::Coolant), hasValue);
        // the Latin-1 path keeps the same model
        set.setText(Eng::Speed, QLatin1StringView(text.toLatin1()));
        QCOMPARE(set.text(Eng::Speed), text);
        QCOMPARE(set.number(Eng::Speed), number);
        QCOMPARE(set.hasValue(Eng::Speed), hasValue);
    }

    // The fixed-pattern texts carry their number; it must be the number the
    // text reads back as.
    void fixedUnitsCarryTheirNumber() {
        // Sweeps -70000..70000 in steps of 7 for each decimal count, e.g. u = -5 with 2 decimals
        // must give "-0.05", with number -0.05 read back from that text.
        for (int decimals : {0, 2, 3, 4}) {
            for (long long u = -70000; u <= 70000; u += 7) {
                const FixedChars t = FixedUnits(u, decimals);
                QCOMPARE(t.number, LeadingNumber(QString::fromLatin1(t.data, t.len)));
                QCOMPARE(QString::fromLatin1(t.data, t.len), FormatFixed(double(u) / std::pow(10.0, decimals), decimals));
            }
        }
        // Spot checks past the swept range and at small magnitudes that need leading zeros, such
        // as 5 at 3 decimals giving "0.005".
        QCOMPARE(QString::fromLatin1(FixedUnits(819188, 0).view()), QStringLiteral("819188"));
        QCOMPARE(QString::fromLatin1(FixedUnits(5, 3).view()), QStringLiteral("0.005"));
        QCOMPARE(QString::fromLatin1(FixedUnits(-5, 2).view()), QStringLiteral("-0.05"));
        QCOMPARE(QString::fromLatin1(FixedUnits(0, 2).view()), QStringLiteral("0.00"));
    }

    // An unchanged text changes nothing and signals nothing.
    void unchangedTextIsSilent() {
        EngineValues set;
        set.setText(Eng::TPS, QLatin1StringView("0.46"));
        // The spy is attached after the first write, so only the later writes are counted.
        QSignalSpy spy(&set, &ValueSet::changed);
        set.setText(Eng::TPS, QLatin1StringView("0.46"));
        // The same text through the QString path must be silent as well.
        set.setText(Eng::TPS, QStringLiteral("0.46"));
        QCOMPARE(spy.count(), 0);
        set.setText(Eng::TPS, QLatin1StringView("0.48"));
        QCOMPARE(spy.count(), 1);
        QCOMPARE(set.number(Eng::TPS), 0.48);
        // Resetting the engine screen returns the field to no value with number 0.
        set.ResetEngineScreen();
        QVERIFY(!set.hasValue(Eng::TPS));
        QCOMPARE(set.number(Eng::TPS), 0.0);
    }
};

// The tests need no widgets, so they run under a non-GUI application.
QTEST_GUILESS_MAIN(TestValues)
#include "tst_values.moc"
