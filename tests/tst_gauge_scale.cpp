// Dial scales and needle geometry of the two gauge screens.
#include <QtTest>
#include <cmath>

#include "displays/GaugeScale.h"

using namespace tw;

// Registering both enums with the meta-type system lets QTest::addColumn and QFETCH carry them as
// column types in the data-driven tests below.
Q_DECLARE_METATYPE(tw::GaugeStyle)
Q_DECLARE_METATYPE(tw::GaugeScaleKind)

class TstGaugeScale : public QObject {
    Q_OBJECT
private slots:
    // Each row gives a style, a scale and the reading's text, with the needle position in scale
    // units that GaugeScaleValue must return. The rows fit a Plain dial that runs from 0 to 40
    // units and a Skinned dial that runs from 0 to 60, with readings past either end held at the
    // end. Plain coolant maps -50..350 onto 0..40, which is 0.1 unit per degree, so 0 lands on 5
    // and 351 stays at 40.
    void scale_data() {
        QTest::addColumn<GaugeStyle>("style");
        QTest::addColumn<GaugeScaleKind>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("units");
        const auto P = GaugeStyle::Plain;
        const auto S = GaugeStyle::Skinned;
        using K = GaugeScaleKind;
        QTest::newRow("plain coolant low") << P << K::Coolant << "-50" << 0.0;
        QTest::newRow("plain coolant high") << P << K::Coolant << "350" << 40.0;
        QTest::newRow("plain coolant above") << P << K::Coolant << "351" << 40.0;
        QTest::newRow("plain coolant below") << P << K::Coolant << "-51" << 0.0;
        QTest::newRow("plain coolant mid") << P << K::Coolant << "150" << 20.0;
        QTest::newRow("plain coolant zero") << P << K::Coolant << "0" << 5.0;
        QTest::newRow("plain intake zero") << P << K::Intake << "0" << 10.0;
        QTest::newRow("plain intake min") << P << K::Intake << "-40" << 0.0;
        // The Plain battery rows fit 8 V at 0 and 12 V at 20, which is 5 units per volt, and "N/A"
        // rests at 0.
        QTest::newRow("plain battery 12") << P << K::Battery << "12.00" << 20.0;
        QTest::newRow("plain battery 7.9") << P << K::Battery << "7.9" << 0.0;
        QTest::newRow("plain battery N/A") << P << K::Battery << "N/A" << 0.0;
        // Plain alpha fits 50 at 0 and 210 at 40, so 130 gives 20 and both 49 and 211 are held at
        // the ends.
        QTest::newRow("plain alpha 49") << P << K::Alpha << "49" << 0.0;
        QTest::newRow("plain alpha 50") << P << K::Alpha << "50" << 0.0;
        QTest::newRow("plain alpha 130") << P << K::Alpha << "130" << 20.0;
        QTest::newRow("plain alpha 211") << P << K::Alpha << "211" << 40.0;
        QTest::newRow("plain O2 .8") << P << K::O2 << "0.800" << 20.0;
        QTest::newRow("plain O2 1.6") << P << K::O2 << "1.600" << 40.0;
        QTest::newRow("plain O2 1.7") << P << K::O2 << "1.7" << 40.0;
        QTest::newRow("plain rpm 1000") << P << K::RPM << "1000" << 5.0;
        QTest::newRow("plain rpm 8000") << P << K::RPM << "8000" << 40.0;
        QTest::newRow("plain rpm 9000") << P << K::RPM << "9000" << 40.0;
        QTest::newRow("plain timing -2") << P << K::Timing << "-2" << 0.0;
        QTest::newRow("plain iacv 50") << P << K::IACV << "50" << 20.0;
        // Injection's units equal the reading, so 12.5 stays 12.5.
        QTest::newRow("plain inj 12.5") << P << K::Injection << "12.5" << 12.5;
        QTest::newRow("plain speed 80") << P << K::Speed << "80" << 20.0;
        QTest::newRow("plain tps 4") << P << K::TPS << "4.00" << 20.0;
        QTest::newRow("plain maf 2.5") << P << K::MAF << "2.5" << 12.5;
        // Four-decimal rounding decides the limits, the formula takes v itself.
        QTest::newRow("plain coolant 350.00004") << P << K::Coolant << "350.00004" << 40.000004;
        // 7.99996 rounds to 8.0000 and passes the lower limit, but the formula uses the raw value,
        // so (7.99996 - 8) * 5 gives -0.0002. Likewise 350.00004 above rounds to 350.0000, giving
        // 40 + 0.00004 * 0.1.
        QTest::newRow("plain battery 7.99996") << P << K::Battery << "7.99996" << -0.0002;
        // 7.99994 rounds to 7.9999, which is below 8, so it is held at 0.
        QTest::newRow("plain battery 7.99994") << P << K::Battery << "7.99994" << 0.0;
        // Skinned battery fits 10..16 V onto 0..60, which is 10 units per volt, so 13 lands on 30.
        QTest::newRow("skinned battery 9.99") << S << K::Battery << "9.99" << 0.0;
        QTest::newRow("skinned battery 16.01") << S << K::Battery << "16.01" << 60.0;
        QTest::newRow("skinned battery 13") << S << K::Battery << "13" << 30.0;
        QTest::newRow("skinned alpha 170") << S << K::Alpha << "170" << 60.0;
        QTest::newRow("skinned alpha 171") << S << K::Alpha << "171" << 60.0;
        QTest::newRow("skinned rpm 6000") << S << K::RPM << "6000" << 30.0;
        QTest::newRow("skinned timing -2") << S << K::Timing << "-2" << 0.0;
        QTest::newRow("skinned coolant 250") << S << K::Coolant << "250" << 60.0;
        QTest::newRow("skinned coolant 251") << S << K::Coolant << "251" << 60.0;
        QTest::newRow("skinned coolant zero") << S << K::Coolant << "0" << 10.0;
        QTest::newRow("skinned intake zero") << S << K::Intake << "0" << 10.0;
        QTest::newRow("skinned O2 .6") << S << K::O2 << "0.6" << 30.0;
        QTest::newRow("skinned speed 60") << S << K::Speed << "60" << 30.0;
        QTest::newRow("skinned iacv 50") << S << K::IACV << "50" << 30.0;
    }
    void scale() {
        QFETCH(GaugeStyle, style);
        QFETCH(GaugeScaleKind, kind);
        QFETCH(QString, text);
        QFETCH(double, units);
        // A tolerance is used rather than exact equality, and on failure the actual value is
        // printed to 17 significant digits so that the last bits show.
        QVERIFY2(std::abs(GaugeScaleValue(style, kind, text) - units) < 1e-9,
                 qPrintable(QString::number(GaugeScaleValue(style, kind, text), 'g', 17)));
    }

    // "N/A" rests every needle at the scale start: intake and coolant through
    // the scale minimum the screens put in its place.
    void naRestsAtStart() {
        // The loop checks every dial in both styles, each after GaugeWorkingText has turned "N/A"
        // into its working text.
        for (auto style : {GaugeStyle::Plain, GaugeStyle::Skinned})
            for (const GaugeDialInfo& d : GaugeDials())
                QCOMPARE(GaugeScaleValue(style, d.scale, GaugeWorkingText(d.scale, QStringLiteral("N/A"))), 0.0);
        // GaugeWorkingText also turns a decimal comma into a point.
        QCOMPARE(GaugeWorkingText(GaugeScaleKind::Battery, QStringLiteral("12,5")), QStringLiteral("12.5"));
    }

    // Both styles put the needle's centre at (1920, 1920). The rows fit x = 1920 + L*cos(angle)
    // and y = 1920 + L*sin(angle), so y grows downward. For Plain 0, the angle is 2.36 and L is
    // about 1187.9, which gives about (1077, 2757). For Plain 20, the angle is 20/8.5 + 2.36,
    // about 4.713, which points straight up to y = 732.
    void needle_data() {
        QTest::addColumn<GaugeStyle>("style");
        QTest::addColumn<double>("units");
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("y");
        QTest::newRow("plain 0") << GaugeStyle::Plain << 0.0 << 1077.0 << 2757.0;
        QTest::newRow("plain 20") << GaugeStyle::Plain << 20.0 << 1921.0 << 732.0;
        QTest::newRow("plain 40") << GaugeStyle::Plain << 40.0 << 2762.0 << 2758.0;
        QTest::newRow("skinned 0") << GaugeStyle::Skinned << 0.0 << 574.0 << 2693.0;
        QTest::newRow("skinned 30") << GaugeStyle::Skinned << 30.0 << 1917.0 << 368.0;
        QTest::newRow("skinned 60") << GaugeStyle::Skinned << 60.0 << 3268.0 << 2688.0;
    }
    void needle() {
        QFETCH(GaugeStyle, style);
        QFETCH(double, units);
        QFETCH(double, x);
        QFETCH(double, y);
        NeedleGeometry g = GaugeNeedleSetUp(style);
        QCOMPARE(g.NeedleCentreX, 1920.0f);
        QCOMPARE(g.NeedleCentreY, 1920.0f);
        const QPointF end = g.place(style, units);
        // The point may be off by up to one pixel on each axis.
        QVERIFY2(std::abs(end.x() - x) < 1.0 && std::abs(end.y() - y) < 1.0,
                 qPrintable(QStringLiteral("%1, %2").arg(end.x()).arg(end.y())));
        // After place, the geometry's NeedleAngle must equal the angle GaugeNeedleAngle gives for
        // the same units.
        QCOMPARE(g.NeedleAngle, GaugeNeedleAngle(style, units));
    }

    // The length, the angles and the end point are compared exactly, so the single-precision
    // values must be kept as shown.
    void needleSinglePrecision() {
        NeedleGeometry g = GaugeNeedleSetUp(GaugeStyle::Plain);
        QCOMPARE(g.NeedleLength, float(std::sqrt(840.0 * 840.0 * 2)));
        // A0 is 2.36 itself, stored in single precision.
        QCOMPARE(GaugeNeedleAngle(GaugeStyle::Plain, 0), 2.36f);
        QCOMPARE(GaugeNeedleAngle(GaugeStyle::Skinned, 0), 2.62f);
        // The Plain angle is units / 8.5 + 2.36, worked out in double and then stored as float;
        // for 17 units that is 2 + 2.36.
        QCOMPARE(GaugeNeedleAngle(GaugeStyle::Plain, 17), float(17 / 8.5 + 2.36));
        const QPointF end = g.place(GaugeStyle::Plain, 0);
        // The end point must come from the float centre and length widened to double, with cos
        // taken of the float angle widened to double, not of 2.36 as a double.
        QCOMPARE(end.x(), double(g.NeedleCentreX) + double(g.NeedleLength) * std::cos(double(2.36f)));
    }

    // Every printed number stands where the needle points for its value.
    void printedNumbersAgree() {
        // The twelve kinds are reached by casting 0..11, so the test assumes GaugeScaleKind's
        // values run contiguously from 0.
        for (auto style : {GaugeStyle::Plain, GaugeStyle::Skinned}) {
            for (int k = 0; k < 12; ++k) {
                const auto kind = GaugeScaleKind(k);
                const GaugeScaleInfo& s = GaugeScaleOf(style, kind);
                // IACV prints 5 numbers. The others print 9 on Plain, which is every 5 units over
                // 40, and 7 on Skinned, which is every 10 units over 60.
                const int expected = kind == GaugeScaleKind::IACV ? 5 : (style == GaugeStyle::Plain ? 9 : 7);
                QCOMPARE(s.numbers.size(), expected);
                for (int i = 0; i < s.numbers.size(); ++i) {
                    double v = LeadingNumber(s.numbers[i]);
                    // RPM labels are printed in hundreds on Plain and in thousands on Skinned, so
                    // each label is scaled back to rpm before it is placed.
                    if (kind == GaugeScaleKind::RPM) v *= style == GaugeStyle::Plain ? 100 : 1000;
                    QVERIFY2(std::abs(GaugeScaleValue(style, kind, QString::number(v)) - s.numberUnits[i]) < 1e-9,
                             qPrintable(s.numbers[i]));
                }
            }
        }
        // O2 labels drop the leading zero, while "0" and "1.00" are printed as shown.
        QCOMPARE(GaugeScaleOf(GaugeStyle::Plain, GaugeScaleKind::O2).numbers,
                 QStringList({"0", ".20", ".40", ".60", ".80", "1.00", "1.20", "1.40", "1.60"}));
        QCOMPARE(GaugeScaleOf(GaugeStyle::Plain, GaugeScaleKind::TPS).numbers.mid(0, 3),
                 QStringList({"0", "1.0", "2.0"}));
        QCOMPARE(GaugeScaleOf(GaugeStyle::Skinned, GaugeScaleKind::RPM).numbers,
                 QStringList({"0", "2", "4", "6", "8", "10", "12"}));
        QCOMPARE(GaugeScaleOf(GaugeStyle::Plain, GaugeScaleKind::Coolant).numbers.first(), QStringLiteral("-50"));
    }

    void readout_data() {
        // The pattern travels as an int, since ReadoutPattern has no meta-type declaration here.
        QTest::addColumn<int>("pattern");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        // ThreeNoLeadingZero pads to three decimals and drops the zero before the point, so "0"
        // becomes ".000".
        QTest::newRow("o2 no leading zero") << int(ReadoutPattern::ThreeNoLeadingZero) << "0.456" << ".456";
        QTest::newRow("o2 zero") << int(ReadoutPattern::ThreeNoLeadingZero) << "0" << ".000";
        // Digits past the pattern's precision are rounded, not cut, so 2.56 gives 2.6.
        QTest::newRow("inj one decimal") << int(ReadoutPattern::OneDecimal) << "2.56" << "2.6";
        QTest::newRow("comma") << int(ReadoutPattern::TwoDecimals) << "12,60" << "12.60";
        QTest::newRow("whole") << int(ReadoutPattern::Whole) << "750" << "750";
        // Text that is not a number, such as "N/A" or a word, passes through unchanged.
        QTest::newRow("N/A unchanged") << int(ReadoutPattern::Whole) << "N/A" << "N/A";
        QTest::newRow("word unchanged") << int(ReadoutPattern::Whole) << "LEAN" << "LEAN";
    }
    void readout() {
        QFETCH(int, pattern);
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(GaugeReadout(ReadoutPattern(pattern), text), shown);
    }

    void drawModes_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("code");
        // The names must match in upper case. "xor pen" and an empty name both get 9, the same
        // code that "MASK PEN" gets.
        QTest::newRow("not merge") << "NOT MERGE PEN" << 2;
        QTest::newRow("mask not") << "MASK NOT PEN" << 3;
        QTest::newRow("mask pen not") << "MASK PEN NOT" << 5;
        QTest::newRow("xor") << "XOR PEN" << 7;
        QTest::newRow("mask") << "MASK PEN" << 9;
        QTest::newRow("not xor") << "NOT XOR PEN" << 10;
        QTest::newRow("merge not") << "MERGE NOT PEN" << 12;
        QTest::newRow("merge pen not") << "MERGE PEN NOT" << 14;
        QTest::newRow("merge") << "MERGE PEN" << 15;
        QTest::newRow("lower case") << "xor pen" << 9;
        QTest::newRow("empty") << "" << 9;
    }
    void drawModes() {
        QFETCH(QString, name);
        QFETCH(int, code);
        QCOMPARE(GaugeDrawModeCode(name), code);
    }

    void fillColour() {
        // The text is read as a number and rounded half to even, so 2.5 gives 2 and 3.5 gives 4.
        // Text that is not a number gives 0.
        QCOMPARE(GaugeFillColour(QStringLiteral("7143350")), 7143350u);
        QCOMPARE(GaugeFillColour(QStringLiteral("2.5")), 2u);  // half to even
        QCOMPARE(GaugeFillColour(QStringLiteral("3.5")), 4u);
        QCOMPARE(GaugeFillColour(QStringLiteral("red")), 0u);
        // A negative value wraps into 32 bits: -2147483633 + 2^32 = 2147483663, which is
        // 0x8000000F.
        QCOMPARE(GaugeFillColour(QStringLiteral("-2147483633")), 0x8000000Fu);
    }

    void unitCaptions() {
        // In these rows, 6 and 10 give temperature captions, with "C" giving DEG C and any other
        // letter, even "K", giving DEG F.
        QCOMPARE(GaugeUnitCaption(GaugeStyle::Plain, 6, "C", "KPH"), QStringLiteral("DEG C"));
        QCOMPARE(GaugeUnitCaption(GaugeStyle::Plain, 10, "F", "KPH"), QStringLiteral("DEG F"));
        QCOMPARE(GaugeUnitCaption(GaugeStyle::Plain, 10, "K", "KPH"), QStringLiteral("DEG F"));
        // Row 5 shows "KPH" when it is given and otherwise shows MPH.
        QCOMPARE(GaugeUnitCaption(GaugeStyle::Plain, 5, "C", "KPH"), QStringLiteral("KPH"));
        QCOMPARE(GaugeUnitCaption(GaugeStyle::Plain, 5, "C", "x"), QStringLiteral("MPH"));
        // The RPM caption's factor matches the label scaling in printedNumbersAgree: X 100 on
        // Plain and X 1000 on Skinned.
        QCOMPARE(GaugeUnitCaption(GaugeStyle::Plain, 2, "C", "x"), QStringLiteral("X 100"));
        QCOMPARE(GaugeUnitCaption(GaugeStyle::Skinned, 2, "C", "x"), QStringLiteral("X 1000"));
    }
};

// The tests run without a GUI application, since nothing here draws.
QTEST_GUILESS_MAIN(TstGaugeScale)
#include "tst_gauge_scale.moc"
