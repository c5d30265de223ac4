// Engine value decoders: formulas, units, patterns, switch and mixture bits,
// and the inputs that must leave a field unchanged.
#include <QtTest>

#include "TestSupport.h"
#include "common/NumberFormat.h"
#include "params/EngineDecoders.h"
#include "params/ParamCatalogue.h"

using namespace tw;

namespace {

// The bytes as the frame walk hands them over for a register: one byte, or a
// pair's high and low byte.
RegisterBytes SetOneByte(int x) { return OneByte(x); }
// A two-byte register gets w's high and low byte, as the frame walk delivers them.
RegisterBytes SetTwoBytes(int w) { return WordBytes(w); }

// A sandboxed state that shows values in `temp` and `speed` units.
struct UnitSandbox : twtest::Sandbox {
    // The unit texts are compared exactly; the unchanged rows show that "K", "c", "KMH" and an
    // empty text are not accepted.
    UnitSandbox(const QString& temp, const QString& speed) {
        state->Settings.TempUnit = temp;
        state->Settings.SpeedUnit = speed;
    }
};

}  // namespace

class TestDecodersEngine : public QObject {
    Q_OBJECT
private slots:
    void values_data() {
        QTest::addColumn<int>("reg");
        QTest::addColumn<int>("input");  // x, or w for a two-byte register
        QTest::addColumn<QString>("temp");
        QTest::addColumn<QString>("speed");
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("text");
        const QString C = "C", F = "F", K = "KPH", M = "MPH";
        // RPM position is w × 12.5 rounded half up: 80 gives 1000, 1 gives 12.5 and so 13, and
        // 65535 gives 819187.5 and so 819188.
        QTest::newRow("00 w=80") << 0x00 << 80 << C << K << int(Eng::RPMpos) << "1000";
        QTest::newRow("00 w=1 half up") << 0x00 << 1 << C << K << int(Eng::RPMpos) << "13";
        QTest::newRow("00 w=65535") << 0x00 << 65535 << C << K << int(Eng::RPMpos) << "819188";
        // The reference RPM is w × 8: 100 gives 800.
        QTest::newRow("02 w=100") << 0x02 << 100 << C << K << int(Eng::RPMref) << "800";
        // MAF is w × 5 mV: 3 gives 0.015 V, shown as 0.02 after rounding up.
        QTest::newRow("04 MAF 0.015 rounds up") << 0x04 << 3 << C << K << int(Eng::MAF) << "0.02";
        QTest::newRow("06 MAF RH w=1000") << 0x06 << 1000 << C << K << int(Eng::MAFRH) << "5.00";
        // Coolant is x − 50 °C, or (x − 50) × 1.8 + 32 °F: 140 gives 90 C and 194 F, and 0 gives
        // −50 C and −58 F.
        QTest::newRow("08 140 C") << 0x08 << 140 << C << K << int(Eng::Coolant) << "90";
        QTest::newRow("08 140 F") << 0x08 << 140 << F << K << int(Eng::Coolant) << "194";
        QTest::newRow("08 0 C") << 0x08 << 0 << C << K << int(Eng::Coolant) << "-50";
        QTest::newRow("08 0 F") << 0x08 << 0 << F << K << int(Eng::Coolant) << "-58";
        QTest::newRow("08 255 C") << 0x08 << 255 << C << K << int(Eng::Coolant) << "205";
        QTest::newRow("08 255 F") << 0x08 << 255 << F << K << int(Eng::Coolant) << "401";
        QTest::newRow("0F fuel 50 C") << 0x0F << 50 << C << K << int(Eng::Fuel) << "0";
        QTest::newRow("11 intake 40 F") << 0x11 << 40 << F << K << int(Eng::Intake) << "14";
        QTest::newRow("09 45") << 0x09 << 45 << C << K << int(Eng::O2LH) << "0.450";
        QTest::newRow("0A 0") << 0x0A << 0 << C << K << int(Eng::O2RH) << "0.000";
        // Speed is 2x km/h, times 0.621 for MPH: 50 gives 100 and 62.1, shown as 62; 255 gives 510
        // and 316.71, shown as 317.
        QTest::newRow("0B 50 KPH") << 0x0B << 50 << C << K << int(Eng::Speed) << "100";
        QTest::newRow("0B 50 MPH") << 0x0B << 50 << C << M << int(Eng::Speed) << "62";
        QTest::newRow("0B 255 KPH") << 0x0B << 255 << C << K << int(Eng::Speed) << "510";
        QTest::newRow("0B 255 MPH") << 0x0B << 255 << C << M << int(Eng::Speed) << "317";
        // Battery volts are x × 80 mV: 150 gives 12.00.
        QTest::newRow("0C 150") << 0x0C << 150 << C << K << int(Eng::VBatt) << "12.00";
        QTest::newRow("0D 255") << 0x0D << 255 << C << K << int(Eng::TPS) << "5.10";
        QTest::newRow("12 exhaust 1") << 0x12 << 1 << C << K << int(Eng::Exhaust) << "0.02";
        QTest::newRow("14 w=291") << 0x14 << 291 << C << K << int(Eng::InjectLH) << "2.91";
        QTest::newRow("22 w=65535") << 0x22 << 65535 << C << K << int(Eng::InjectionRH) << "655.35";
        // Timing is 110 − x: 110 gives 0 and 120 gives −10.
        QTest::newRow("16 110") << 0x16 << 110 << C << K << int(Eng::Timing) << "0";
        QTest::newRow("16 120") << 0x16 << 120 << C << K << int(Eng::Timing) << "-10";
        QTest::newRow("17 1") << 0x17 << 1 << C << K << int(Eng::AirValve) << "1";
        // The idle air valve is x / 2 rounded: 255 gives 127.5 and so 128.
        QTest::newRow("17 255") << 0x17 << 255 << C << K << int(Eng::AirValve) << "128";
        QTest::newRow("1A alpha as is") << 0x1A << 100 << C << K << int(Eng::AlphaLH) << "100";
        QTest::newRow("1D learn alpha") << 0x1D << 7 << C << K << int(Eng::LearnAlphaRH) << "7";
    }
    void values() {
        QFETCH(int, reg);
        QFETCH(int, input);
        QFETCH(QString, temp);
        QFETCH(QString, speed);
        QFETCH(int, field);
        QFETCH(QString, text);
        UnitSandbox box(temp, speed);
        AppState& s = *box.state;
        // These six registers take two bytes; every other register takes one.
        const bool pair = reg == 0x00 || reg == 0x02 || reg == 0x04 || reg == 0x06 || reg == 0x14 || reg == 0x22;
        const RegisterBytes in = pair ? SetTwoBytes(input) : SetOneByte(input);
        Decoder d = EngineDecoderFor(reg);
        QVERIFY(d);
        d(s, in);
        QCOMPARE(s.Engine.text(field), text);
    }

    // The texts are built with integer arithmetic; they must be what the
    // patterns give for the floating-point formulas, for every input byte.
    void sameAsPatternsForEveryByte() {
        twtest::Sandbox box;
        AppState& s = *box.state;
        for (int x = 0; x <= 255; ++x) {
            const RegisterBytes in = SetOneByte(x);
            // The units are set again on each pass, with the F and MPH branches chosen.
            s.Settings.TempUnit = "F";
            s.Settings.SpeedUnit = "MPH";
            DecodeCoolantTemp(s, in);
            DecodeVehicleSpeed(s, in);
            DecodeO2LH(s, in);
            DecodeBatteryVolts(s, in);
            DecodeTpsVolts(s, in);
            DecodeIdleAirValve(s, in);
            QCOMPARE(s.Engine.text(Eng::Coolant), FormatFixed((x - 50) * 1.8 + 32, 0));
            QCOMPARE(s.Engine.text(Eng::Speed), FormatFixed((x + x) * 0.621, 0));
            QCOMPARE(s.Engine.text(Eng::O2LH), FormatFixed((x * 10) * 0.001, 3));
            QCOMPARE(s.Engine.text(Eng::VBatt), FormatFixed((x * 80) * 0.001, 2));
            QCOMPARE(s.Engine.text(Eng::TPS), FormatFixed((x * 20) * 0.001, 2));
            QCOMPARE(s.Engine.text(Eng::AirValve), FormatFixed(x / 2.0, 0));
        }
        // Every seventh word from 0 to 65535 keeps the loop short while still spanning the full
        // range.
        for (int w = 0; w <= 65535; w += 7) {
            const RegisterBytes in = SetTwoBytes(w);
            DecodeCasPosition(s, in);
            DecodeMafLH(s, in);
            DecodeInjectionTimeLH(s, in);
            QCOMPARE(s.Engine.text(Eng::RPMpos), FormatFixed(w * 12.5, 0));
            QCOMPARE(s.Engine.text(Eng::MAF), FormatFixed((w * 5) * 0.001, 2));
            QCOMPARE(s.Engine.text(Eng::InjectLH), FormatFixed(w / 100.0, 2));
        }
    }

    void switches_data() {
        QTest::addColumn<int>("reg");
        QTest::addColumn<int>("x");
        QTest::addColumn<QString>("expected");  // indicators 0..13; '.' = untouched (off at start)
        // For register 0x13, bit i lights indicator i: 17 is binary 10001, so indicators 0 and 4
        // light.
        QTest::newRow("13 x=17") << 0x13 << 17 << "10001.........";
        QTest::newRow("13 x=0x0E") << 0x13 << 0x0E << "01110.........";
        QTest::newRow("1E all listed bits") << 0x1E << 0xE3 << ".....11111....";
        QTest::newRow("1E unlisted bits only") << 0x1E << 0x1C << ".....00000....";
        // Register 0x1F reaches only indicators 10 to 13.
        QTest::newRow("1F 0x49") << 0x1F << 0x49 << "..........1011";
    }
    void switches() {
        QFETCH(int, reg);
        QFETCH(int, x);
        QFETCH(QString, expected);
        twtest::Sandbox box;
        AppState& s = *box.state;
        // indicators of other registers stay as they were: light them first
        for (int i = 0; i < Eng::SwitchCount; ++i) s.Engine.setSwitch(i, expected[i] == QLatin1Char('.'));
        EngineDecoderFor(reg)(s, SetOneByte(x));
        for (int i = 0; i < Eng::SwitchCount; ++i) {
            const bool want = expected[i] == QLatin1Char('.') || expected[i] == QLatin1Char('1');
            QVERIFY2(s.Engine.switchOn(i) == want, qPrintable(QString("indicator %1").arg(i)));
        }
    }

    void mixture_data() {
        QTest::addColumn<int>("x");
        QTest::addColumn<QString>("lh");
        QTest::addColumn<QString>("rh");
        // LH reads LEAN when bit 7 is set and RH when bit 6 is set: 0x80 gives LEAN/RICH and 0x7F
        // gives RICH/LEAN.
        QTest::newRow("192") << 192 << "LEAN" << "LEAN";
        QTest::newRow("0") << 0 << "RICH" << "RICH";
        QTest::newRow("0x80") << 0x80 << "LEAN" << "RICH";
        QTest::newRow("0x7F") << 0x7F << "RICH" << "LEAN";
    }
    void mixture() {
        QFETCH(int, x);
        QFETCH(QString, lh);
        QFETCH(QString, rh);
        twtest::Sandbox box;
        AppState& s = *box.state;
        DecodeMixtureMonitor(s, SetOneByte(x));
        QCOMPARE(s.Engine.text(Eng::Bank1LH), lh);
        QCOMPARE(s.Engine.text(Eng::Bank1RH), rh);
    }

    // Empty input, unknown unit texts: the field (or the indicators) keep
    // what they showed.
    void unchanged_data() {
        QTest::addColumn<int>("reg");
        QTest::addColumn<QString>("temp");
        QTest::addColumn<QString>("speed");
        QTest::addColumn<bool>("emptyInput");
        // One empty-input row for each register that has a decoder.
        for (int reg = 0; reg < 0x24; ++reg) {
            if (!EngineDecoderFor(reg)) continue;
            QTest::addRow("empty input %02X", reg) << reg << "C" << "KPH" << true;
        }
        QTest::newRow("08 unit K") << 0x08 << "K" << "KPH" << false;
        QTest::newRow("0F unit empty") << 0x0F << "" << "KPH" << false;
        QTest::newRow("11 unit lower c") << 0x11 << "c" << "KPH" << false;
        QTest::newRow("0B unit KMH") << 0x0B << "C" << "KMH" << false;
    }
    void unchanged() {
        QFETCH(int, reg);
        QFETCH(QString, temp);
        QFETCH(QString, speed);
        QFETCH(bool, emptyInput);
        UnitSandbox box(temp, speed);
        AppState& s = *box.state;
        for (int f = 0; f < Eng::FieldCount; ++f) s.Engine.setText(f, QStringLiteral("old"));
        for (int i = 0; i < Eng::SwitchCount; ++i) s.Engine.setSwitch(i, i % 2 == 0);
        // no bytes at all, or a byte the unit rule cannot show
        const RegisterBytes in = emptyInput ? RegisterBytes{} : SetOneByte(0x55);
        // Besides the unchanged texts and indicators, the decoder must not emit the changed signal
        // at all.
        QSignalSpy spy(&s.Engine, &ValueSet::changed);
        EngineDecoderFor(reg)(s, in);
        QCOMPARE(spy.count(), 0);
        for (int f = 0; f < Eng::FieldCount; ++f) QCOMPARE(s.Engine.text(f), QStringLiteral("old"));
        for (int i = 0; i < Eng::SwitchCount; ++i) QCOMPARE(s.Engine.switchOn(i), i % 2 == 0);
    }

    // A two-byte decoder given only its first byte counts the second as 0.
    void missingSecondByteCountsZero() {
        twtest::Sandbox box;
        AppState& s = *box.state;
        // The single byte 0x01 is read as the high byte with a low byte of 0, so w is 256 and 256
        // × 8 gives 2048.
        DecodeCasReference(s, OneByte(0x01));
        QCOMPARE(s.Engine.text(Eng::RPMref), QStringLiteral("2048"));
    }

    void table() {
        QVERIFY(EngineDecoderFor(0x00) == &DecodeCasPosition);
        QVERIFY(EngineDecoderFor(0x22) == &DecodeInjectionTimeRH);
        // The second bytes of pairs and the unused registers have no decoder, and neither do
        // out-of-range numbers such as −1 and 0x47.
        for (int reg : {0x01, 0x03, 0x05, 0x07, 0x0E, 0x10, 0x15, 0x18, 0x19, 0x20, 0x23, 0x24, -1, 0x47})
            QVERIFY2(!EngineDecoderFor(reg), qPrintable(QString::number(reg, 16)));
        int count = 0;
        for (int reg = 0; reg < 0x24; ++reg) count += EngineDecoderFor(reg) ? 1 : 0;
        // 25 of the 36 registers from 0x00 to 0x23 have a decoder.
        QCOMPARE(count, 25);
    }
};

// No widgets are used here, so no GUI application is created.
QTEST_GUILESS_MAIN(TestDecodersEngine)
#include "tst_decoders_engine.moc"
