// Bar scaling: the 21-row table, the update rule over limits, offsets and
// factors, the unit captions and the stored bar style with its fallbacks.
#include <QtTest>

#include "DisplayRig.h"
#include "displays/BarScaling.h"
#include "displays/BarStyle.h"

using namespace tw;
using twtest::BarRowOf;

class TestBarScaling : public QObject {
    Q_OBJECT
private slots:
    // Each row gives the bar name, the text as it arrives, the expected bar value, and whether the
    // reading counts as in range.
    void update_data() {
        QTest::addColumn<QString>("bar");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        QTest::addColumn<bool>("inRange");

        QTest::newRow("N/A on coolant is the bottom") << "pbCoolant" << "N/A" << 0.0 << false;
        QTest::newRow("N/A on timing") << "pbTiming" << "N/A" << 0.0 << false;
        // Only the exact text N/A empties the bar; any other non-number reads as 0, which on
        // coolant is 50 above the -50 floor.
        QTest::newRow("n/a is not N/A: reads 0") << "pbCoolant" << "n/a" << 50.0 << true;
        // Coolant maps -50..350 onto 0..400 by adding 50; one step past either limit pins to the
        // nearer end and is out of range.
        QTest::newRow("coolant 350 full, in range") << "pbCoolant" << "350" << 400.0 << true;
        QTest::newRow("coolant 351 upper bound") << "pbCoolant" << "351" << 400.0 << false;
        QTest::newRow("coolant -50 empty, in range") << "pbCoolant" << "-50" << 0.0 << true;
        QTest::newRow("coolant -51 lower bound") << "pbCoolant" << "-51" << 0.0 << false;
        QTest::newRow("coolant 0") << "pbCoolant" << "0" << 50.0 << true;
        // Coolant does not turn a comma into a point, so 12,5 reads as 12, which is 62 after the
        // offset; the MAF and O2 rows do read the comma.
        QTest::newRow("coolant comma not cleaned") << "pbCoolant" << "12,5" << 62.0 << true;
        QTest::newRow("coolant word reads 0") << "pbCoolant" << "LEAN" << 50.0 << true;
        // Intake and fuel add 40: intake 120 gives 160 and fuel 20 gives 60.
        QTest::newRow("intake 120") << "pbIntake" << "120" << 160.0 << true;
        QTest::newRow("intake -40") << "pbIntake" << "-40" << 0.0 << true;
        QTest::newRow("intake -41") << "pbIntake" << "-41" << 0.0 << false;
        QTest::newRow("fuel 20") << "pbFuelTemp" << "20" << 60.0 << true;
        // MAF is held x100, so 5.10 gives 510, the top of its bar.
        QTest::newRow("MAF 5.10 full") << "pbMafLH" << "5.10" << 510.0 << true;
        QTest::newRow("MAF 5.11 upper bound") << "pbMafLH" << "5.11" << 510.0 << false;
        QTest::newRow("MAF comma cleaned") << "pbMafRH" << "2,55" << 255.0 << true;
        QTest::newRow("O2 1.600") << "pbO2LH" << "1.600" << 160.0 << true;
        QTest::newRow("O2 1.601 upper bound") << "pbO2RH" << "1.601" << 160.0 << false;
        QTest::newRow("O2 0.455") << "pbO2LH" << "0.455" << 45.5 << true;
        QTest::newRow("O2 0,455") << "pbO2RH" << "0,455" << 45.5 << true;
        QTest::newRow("battery 20.40") << "pbBatt" << "20.40" << 2040.0 << true;
        QTest::newRow("battery 12.60") << "pbBatt" << "12.60" << 1260.0 << true;
        QTest::newRow("battery 20.41 upper bound") << "pbBatt" << "20.41" << 2040.0 << false;
        QTest::newRow("injection 55.00") << "pbInjectLH" << "55.00" << 55.0 << true;
        // Injection tops out at 55, so 60.00 pins there and is out of range.
        QTest::newRow("injection 60.00 upper bound") << "pbInjectRH" << "60.00" << 55.0 << false;
        // Timing below 0 empties the bar and counts as out of range.
        QTest::newRow("timing -5 empties") << "pbTiming" << "-5" << 0.0 << false;
        QTest::newRow("timing 100 fills") << "pbTiming" << "100" << 100.0 << true;
        // Speed exactly 160 is still in range; 200 pins at 160 and is out of range.
        QTest::newRow("speed 200 fills") << "pbVS" << "200" << 160.0 << false;
        QTest::newRow("speed 160 fills in range") << "pbVS" << "160" << 160.0 << true;
        QTest::newRow("alpha 255") << "pbAlphaLH" << "255" << 255.0 << true;
        QTest::newRow("alpha 0") << "pbAFAlphaRH" << "0" << 0.0 << true;
        QTest::newRow("RPM 10000") << "pbRPMcas" << "10000" << 10000.0 << true;
        QTest::newRow("RPM 12000") << "pbRpmREF" << "12000" << 10000.0 << false;
        QTest::newRow("TPS 0.45") << "pbTPS" << "0.45" << 45.0 << true;
        QTest::newRow("exhaust 5.10") << "pbExhaust" << "5.10" << 510.0 << true;
        QTest::newRow("idle 50") << "pbIdle" << "50" << 50.0 << true;
    }
    void update() {
        QFETCH(QString, bar);
        QFETCH(QString, text);
        QFETCH(double, value);
        QFETCH(bool, inRange);
        const int row = BarRowOf(bar.toLatin1().constData());
        QVERIFY(row >= 0);
        // BarRowOf gives -1 for an unknown name, which the check above catches before it is used
        // as an index.
        const BarUpdate u = ComputeBarUpdate(BarRows()[std::size_t(row)], text);
        QCOMPARE(u.value, value);
        QCOMPARE(u.inRange, inRange);
    }

    // Every in-range value stays within the bar; the limits map onto 0 and
    // the bar's upper bound (the battery's 20.40 onto 2040).
    void limitsMapOntoTheBar() {
        for (const BarRow& r : BarRows()) {
            QCOMPARE(ComputeBarUpdate(r, QString::number(r.lower)).value, 0.0);
            // The battery row is fed the text 20.40 instead of its upper limit printed by
            // QString::number.
            const QString top = QLatin1String(r.barName) == QLatin1String("pbBatt") ? QStringLiteral("20.40")
                                                                                   : QString::number(r.upper);
            // The x100 scaling works in floating point, so the top is compared within 1e-9.
            QVERIFY2(std::fabs(ComputeBarUpdate(r, top).value - r.barMax) < 1e-9, r.barName);
        }
    }

    // The bounds are read from the bar: a bar with other bounds gets those.
    void boundsComeFromTheBar() {
        const BarRow& vs = BarRows()[std::size_t(BarRowOf("pbVS"))];
        // Bounds passed in replace the bar's own: speed 200 is still past its 160 limit, but pins
        // to the given 10000, and -1 pins to the given 5.
        QCOMPARE(ComputeBarUpdate(vs, QStringLiteral("200"), 0, 10000).value, 10000.0);
        QCOMPARE(ComputeBarUpdate(vs, QStringLiteral("-1"), 5, 10000).value, 5.0);
    }

    void grid() {
        QSet<int> seen;
        for (int r = 0; r < 7; ++r)
            for (int c = 0; c < 3; ++c) seen.insert(BarGridRow(r, c));
        QCOMPARE(seen.size(), kBarCount);
        QCOMPARE(BarRows()[std::size_t(BarGridRow(0, 0))].barName, "pbRPMcas");
        QCOMPARE(BarRows()[std::size_t(BarGridRow(6, 2))].barName, "pbExhaust");
        QCOMPARE(BarRows()[std::size_t(BarGridRow(3, 2))].barName, "pbIntake");
        const auto& order = BarSettingsOrder();
        // The settings order is also a full permutation of the rows.
        QCOMPARE(QSet<int>(order.begin(), order.end()).size(), kBarCount);
        QCOMPARE(BarRows()[std::size_t(order[1])].barName, "pbMafLH");
        QCOMPARE(BarRows()[std::size_t(order[20])].barName, "pbExhaust");
    }

    void captions_data() {
        QTest::addColumn<QString>("temp");
        QTest::addColumn<QString>("speed");
        QTest::addColumn<QString>("coolant");
        QTest::addColumn<QString>("vs");
        QTest::newRow("C KPH") << "C" << "KPH" << "COOLANT TEMPERATURE (Deg C)" << "VEHICLE SPEED (KPH)";
        QTest::newRow("F MPH") << "F" << "MPH" << "COOLANT TEMPERATURE (Deg F)" << "VEHICLE SPEED (MPH)";
        // Only the exact strings C and KPH switch the units; lower case keeps the F and MPH
        // captions.
        QTest::newRow("unknown keeps design") << "c" << "kph" << "COOLANT TEMPERATURE (Deg F)" << "VEHICLE SPEED (MPH)";
    }
    void captions() {
        QFETCH(QString, temp);
        QFETCH(QString, speed);
        QFETCH(QString, coolant);
        QFETCH(QString, vs);
        QCOMPARE(BarPanelCaption(BarRowOf("pbCoolant"), temp, speed), coolant);
        QCOMPARE(BarPanelCaption(BarRowOf("pbVS"), temp, speed), vs);
        QCOMPARE(BarPanelCaption(BarRowOf("pbBatt"), temp, speed), QStringLiteral("BATTERY VOLTAGE (VOLTS)"));
        // Only the prefix is checked, because the fuel caption's unit changes with the data row.
        QVERIFY(BarPanelCaption(BarRowOf("pbFuelTemp"), temp, speed).startsWith(QLatin1String("FUEL TEMPERATURE (Deg ")));
    }

    void roundToFour() {
        // Rounding to four decimals removes float error from the x100 scaling, such as
        // 1260.0000000000002.
        QCOMPARE(RoundToFourDecimals(45.50000001), 45.5);
        QCOMPARE(RoundToFourDecimals(1260.0000000000002), 1260.0);
    }

    // Stored colour numbers: blue * 65536 + green * 256 + red; high bit a
    // system colour.
    void storedColours() {
        const StoredColour blue = DecodeStoredColour(16711680);
        QVERIFY(!blue.system);
        // 16711680 is 0xFF0000, and because blue is the high part of the stored number, it lands
        // as 0x0000FF in rgb.
        QCOMPARE(blue.rgb, 0x0000FFu);
        QCOMPARE(DecodeStoredColour(12648447).rgb, 0xFFFFC0u);
        QCOMPARE(DecodeStoredColour(16761087).rgb, 0xFFC0FFu);
        const StoredColour face = DecodeStoredColour(-2147483633);
        QVERIFY(face.system);
        // With the system flag set, the low byte is kept as the index, 0x0F here.
        QCOMPARE(face.index, 0x0F);
        QCOMPARE(EncodeStoredColour(0x0000FFu), 16711680);
    }

    // A stored setting that is not a whole number falls back to its default.
    void styleFallbacks() {
        // 5 and " 1 " parse, the spaces trimmed; abc, 1.5, 12,5, the int-overflowing 99999999999
        // and an empty string fall back to their defaults; 0x10 is not read as hex.
        AppSettings s;
        s.BarBorder = QStringLiteral("5");
        s.BarBlend = QStringLiteral("abc");
        s.BarFade = QStringLiteral(" 1 ");
        s.BarFadeStyle = QString();
        s.BarBG1 = QStringLiteral("255");
        s.BarBG2 = QStringLiteral("1.5");
        s.BarFG1 = QStringLiteral("99999999999");
        s.BarFG2 = QStringLiteral("-2147483633");
        s.BarForeColor = QStringLiteral("0x10");
        s.BarFrameBack = QStringLiteral("12,5");
        s.BarFrameFore = QStringLiteral("65280");
        const BarStyle b = BarStyleFromSettings(s);
        QCOMPARE(b.border, 5);
        QCOMPARE(b.blend, 4);
        QCOMPARE(b.fade, 1);
        // An empty fade style falls back to 0.
        QCOMPARE(b.fadeStyle, 0);
        QCOMPARE(b.bg1, 255);
        QCOMPARE(b.bg2, 16777215);
        QCOMPARE(b.fg1, 16711680);
        QCOMPARE(b.fg2, -2147483633);
        QCOMPARE(b.fore, 0);
        // qint32(0x8000000F) is the same number as -2147483633, the default frame back colour.
        QCOMPARE(b.frameBack, qint32(0x8000000Fu));
        QCOMPARE(b.frameFore, 65280);
    }
};

QTEST_GUILESS_MAIN(TestBarScaling)
#include "tst_bar_scaling.moc"
