// Value decoders of the A/T, HICAS and A/C register sets and the no-data
// resets of their screens and of the engine part 2 screen.
#include <QtTest>

#include "TestSupport.h"
#include "common/NumberFormat.h"
#include "params/ACDecoders.h"
#include "params/HicasDecoders.h"
#include "params/TransDecoders.h"

using namespace tw;

namespace {

// Everything a decoder can write, as one comparable text.
QString Snapshot(const ValueSet& set) {
    QStringList parts;
    for (int i = 0; i < set.fieldCount(); ++i)
        parts << set.text(i) + (set.enabled(i) ? QString() : QStringLiteral("(off)"));
    QString sw, lamps;
    for (int i = 0; i < set.switchCount(); ++i) sw += set.switchOn(i) ? '1' : '0';
    for (int i = 0; i < set.lampCount(); ++i) lamps += set.lampOn(i) ? '1' : '0';
    return parts.join('|') + " sw=" + sw + " lamps=" + lamps;
}

// Hands one register's bytes (given as decimal texts) over the way the frame
// walk does, then calls the decoder. A text that is empty or not a byte value
// hands no byte from there on; the word of a two-byte register is made by
// the decoder from the two bytes (`word` states it for the reader).
void Feed(AppState& s, Decoder d, const QString& dec0, const QString& dec1 = {}, const QString& word = {}) {
    // A null decoder fails the test here. QVERIFY then returns only from this helper, and no bytes
    // are handed over.
    QVERIFY(d);
    // The word is never parsed; the decoder builds it from the two bytes itself.
    Q_UNUSED(word);
    RegisterBytes in;
    for (const QString& t : {dec0, dec1}) {
        bool ok = false;
        const int v = t.toInt(&ok);
        // Parsing stops at the first text that fails. In the row "256", "-1", the count stays 0
        // even though the second text is never looked at.
        if (!ok || v < 0 || v > 255) break;
        // There are only two texts, so count ends as 0, 1 or 2 and byte holds at most two entries.
        in.byte[in.count++] = std::uint8_t(v);
    }
    d(s, in);
}

// Returns count switches from first on, as a 0/1 string, so whole indicator groups can be compared
// against one expected text.
QString Bits(const ValueSet& set, int first, int count) {
    QString out;
    for (int i = first; i < first + count; ++i) out += set.switchOn(i) ? '1' : '0';
    return out;
}

// Same as Bits, but for lamps, so a six-lamp P R N D 2 1 group can be checked in one compare.
QString Lamps(const ValueSet& set, int first, int count) {
    QString out;
    for (int i = first; i < first + count; ++i) out += set.lampOn(i) ? '1' : '0';
    return out;
}

}  // namespace

class TestDecodersOther : public QObject {
    Q_OBJECT
private slots:
    // ---- A/T -------------------------------------------------------------
    void transFields_data() {
        QTest::addColumn<int>("reg");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<int>("byte");
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("text");
        const QString kph = "KPH", mph = "MPH";
        QTest::newRow("A/T speed MPH 100") << 0x00 << mph << 100 << int(Trans::VehicleAT) << "62";
        QTest::newRow("A/T speed MPH 161") << 0x00 << mph << 161 << int(Trans::VehicleAT) << "100";
        QTest::newRow("A/T speed MPH 255") << 0x00 << mph << 255 << int(Trans::VehicleAT) << "158";
        QTest::newRow("A/T speed KPH 100") << 0x00 << kph << 100 << int(Trans::VehicleAT) << "100";
        QTest::newRow("MTR speed MPH 100") << 0x01 << mph << 100 << int(Trans::VehicleMT) << "62";
        QTest::newRow("vehicle speed KPH 0") << 0x0E << kph << 0 << int(Trans::Speed) << "0";
        QTest::newRow("vehicle speed MPH 161") << 0x0E << mph << 161 << int(Trans::Speed) << "100";
        QTest::newRow("TPS volts 25") << 0x02 << kph << 25 << int(Trans::TpsVolts) << "0.50";
        QTest::newRow("TPS volts 255") << 0x02 << kph << 255 << int(Trans::TpsVolts) << "5.10";
        QTest::newRow("fluid volts 25") << 0x03 << kph << 25 << int(Trans::FluidTemp) << "0.50";
        QTest::newRow("fluid volts 255") << 0x03 << kph << 255 << int(Trans::FluidTemp) << "5.10";
        // The battery value is byte × 8 / 100, so 150 gives "12.00" with two decimals.
        QTest::newRow("battery 150") << 0x04 << kph << 150 << int(Trans::Battery) << "12.00";
        // The engine speed is byte × 32, so 25 gives 800.
        QTest::newRow("engine speed 25") << 0x06 << kph << 25 << int(Trans::RPM) << "800";
        // The gear text is the byte plus one, so byte 3 shows "4".
        QTest::newRow("gear 0") << 0x0C << kph << 0 << int(Trans::Gear) << "1";
        QTest::newRow("gear 3") << 0x0C << kph << 3 << int(Trans::Gear) << "4";
        // TPS is byte / 2.55 rounded: 255 gives 100, and 128 gives 50.2, shown as "50".
        QTest::newRow("TPS 255") << 0x0F << kph << 255 << int(Trans::Tps) << "100";
        QTest::newRow("TPS 128") << 0x0F << kph << 128 << int(Trans::Tps) << "50";
        // The line pressure is byte × 64 / 100, so 255 gives 163.2, shown as "163".
        QTest::newRow("line pressure 255") << 0x10 << kph << 255 << int(Trans::LinePress) << "163";
        // The TCC field shows the byte unchanged.
        QTest::newRow("TCC 77") << 0x11 << kph << 77 << int(Trans::Tcc) << "77";
    }
    void transFields() {
        QFETCH(int, reg);
        QFETCH(QString, unit);
        QFETCH(int, byte);
        QFETCH(int, field);
        QFETCH(QString, text);
        twtest::Sandbox sb;
        AppState& s = *sb.state;
        s.Settings.SpeedUnit = unit;
        s.Settings.TempUnit = "F";  // the fluid sensor is shown in volts whatever this says
        // TransDecoderFor maps a register number to its decoder. A register without one would fail
        // inside Feed.
        Feed(s, TransDecoderFor(reg), QString::number(byte));
        QCOMPARE(s.Trans.text(field), text);
    }

    // Only the exact spellings "KPH" and "MPH" are handled. Any other unit leaves the earlier text
    // in place.
    void transSpeedUnknownUnitKeepsText() {
        twtest::Sandbox sb;
        AppState& s = *sb.state;
        s.Settings.SpeedUnit = "KPH";
        // Writes "40" under KPH first, so there is a known text to keep.
        Feed(s, &DecodeTransSpeedAT, "40");
        // Lower case, mixed case and empty unit strings must all leave "40". The match on the unit
        // is case-sensitive.
        for (const char* unit : {"kph", "Mph", ""}) {
            s.Settings.SpeedUnit = unit;
            Feed(s, &DecodeTransSpeedAT, "100");
            QCOMPARE(s.Trans.text(Trans::VehicleAT), QString("40"));
        }
    }

    // Register 08 writes indicators 0..7 and leaves 8..11 on. Register 09 writes indicators 8..11
    // and leaves 0..7 on.
    void transSwitches_data() {
        QTest::addColumn<int>("reg");
        QTest::addColumn<int>("byte");
        QTest::addColumn<QString>("indicators");  // Image3 0..11
        // 0xA5: OD, ASCD-CRUISE, POWER SHIFT, KICKDOWN on; the rest of 08 off
        QTest::newRow("08 A5") << 0x08 << 0xA5 << "101001011111";
        QTest::newRow("08 00") << 0x08 << 0x00 << "000000001111";
        // 0xF2: only SHIFT SOLENOID VALVE B; the high nibble is ignored
        QTest::newRow("09 F2") << 0x09 << 0xF2 << "111111110100";
        QTest::newRow("09 0F") << 0x09 << 0x0F << "111111111111";
    }
    void transSwitches() {
        QFETCH(int, reg);
        QFETCH(int, byte);
        QFETCH(QString, indicators);
        twtest::Sandbox sb;
        AppState& s = *sb.state;
        // Every indicator on first, so the test sees what the decoder turns off.
        for (int i = 0; i < Trans::SwitchCount; ++i) s.Trans.setSwitch(i, true);
        Feed(s, TransDecoderFor(reg), QString::number(byte));
        QCOMPARE(Bits(s.Trans, 0, Trans::SwitchCount), indicators);
    }

    // In register 0A, the top four bits each light part of group one (Park1 onward). In 0D, whole
    // byte values are matched, not bits.
    void transLamps_data() {
        QTest::addColumn<int>("reg");
        QTest::addColumn<int>("byte");
        QTest::addColumn<QString>("lamps");  // P R N D 2 1 of the register's group
        // 0xC0 has both 0x80 and 0x40 set; the 0x80 pattern is the one shown, and 0x40's lamp
        // stays off.
        QTest::newRow("0A C0: 0x80 wins") << 0x0A << 0xC0 << "101000";
        QTest::newRow("0A 80") << 0x0A << 0x80 << "101000";
        QTest::newRow("0A 40") << 0x0A << 0x40 << "000100";
        QTest::newRow("0A 20") << 0x0A << 0x20 << "000010";
        QTest::newRow("0A 10") << 0x0A << 0x10 << "000001";
        QTest::newRow("0A 0F: low bits ignored") << 0x0A << 0x0F << "000000";
        // In 0D, only the exact values 128, 129, 130, 131 and 135 light a lamp. 0x84 (132) and 0
        // clear the whole group.
        QTest::newRow("0D 131") << 0x0D << 131 << "101000";
        QTest::newRow("0D 130") << 0x0D << 130 << "000001";
        QTest::newRow("0D 129") << 0x0D << 129 << "000010";
        QTest::newRow("0D 128") << 0x0D << 128 << "000100";
        QTest::newRow("0D 135") << 0x0D << 135 << "010000";
        QTest::newRow("0D 0x84") << 0x0D << 0x84 << "000000";
        QTest::newRow("0D 0x00") << 0x0D << 0x00 << "000000";
    }
    void transLamps() {
        QFETCH(int, reg);
        QFETCH(int, byte);
        QFETCH(QString, lamps);
        twtest::Sandbox sb;
        AppState& s = *sb.state;
        // Every lamp starts on, so lamps the decoder clears show as 0 and the untouched group
        // shows as 1.
        for (int i = 0; i < Trans::LampCount; ++i) s.Trans.setLamp(i, true);
        Feed(s, TransDecoderFor(reg), QString::number(byte));
        // Register 0A drives the group that starts at Park1; 0D drives the group that starts at
        // Park.
        const bool groupA = reg == 0x0A;
        QCOMPARE(Lamps(s.Trans, groupA ? Trans::Park1 : Trans::Park, 6), lamps);
        // The other group is not touched.
        QCOMPARE(Lamps(s.Trans, groupA ? Trans::Park : Trans::Park1, 6), QString("111111"));
    }

    // The reset must put every field back to "N/A" and turn off every caption, lamp and switch. It
    // must keep the register pictures and the gear's enabled flag.
    void transReset() {
        twtest::Sandbox sb;
        AppState& s = *sb.state;
        s.Settings.SpeedUnit = "KPH";
        for (int f = 0; f < Trans::FieldCount; ++f) s.Trans.setEnabled(f, true);
        // Gear starts disabled, so the first reset shows that it is not turned on. The second
        // reset, further down, shows that it is not turned off.
        s.Trans.setEnabled(Trans::Gear, false);
        s.Trans.setPicture(0, PicStreamed);
        // These four decoders fill a field, indicators and both lamp groups, so the reset has
        // something to clear in each.
        Feed(s, &DecodeTransSpeedAT, "10");
        Feed(s, &DecodeTransReg08Bits, "255");
        Feed(s, &DecodeTransReg0DPosition, "131");
        Feed(s, &DecodeTransReg0APosition, "128");
        s.Trans.ResetTransScreen();
        for (int f = 0; f < Trans::FieldCount; ++f) {
            QCOMPARE(s.Trans.text(f), QString("N/A"));
            // Each field's caption is found through CaptionOf. The reset turns off the caption of
            // every field.
            QCOMPARE(s.Trans.captionEnabled(TransValues::CaptionOf(f)), false);
        }
        for (int f = 0; f < Trans::FieldCount; ++f)
            if (f != Trans::Gear) QVERIFY(!s.Trans.enabled(f));
        QCOMPARE(Lamps(s.Trans, 0, Trans::LampCount), QString(12, '0'));
        QCOMPARE(Bits(s.Trans, 0, Trans::SwitchCount), QString(12, '0'));
        QCOMPARE(s.Trans.picture(0), int(PicStreamed));  // register pictures stay
        // The gear keeps its enabled state either way.
        s.Trans.setEnabled(Trans::Gear, true);
        s.Trans.ResetTransScreen();
        QVERIFY(s.Trans.enabled(Trans::Gear));
    }

    // ---- HICAS -------------------------------------------------------------
    void hicasFields_data() {
        QTest::addColumn<int>("reg");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("dec0");
        QTest::addColumn<QString>("dec1");
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("text");
        QTest::newRow("02 01 2C") << 0x02 << "KPH" << "1" << "44" << int(Hicas::SteerAng1) << "150";
        QTest::newRow("02 00 00") << 0x02 << "KPH" << "0" << "0" << int(Hicas::SteerAng1) << "0";
        QTest::newRow("02 FF FE") << 0x02 << "KPH" << "255" << "254" << int(Hicas::SteerAng1) << "32767";
        QTest::newRow("02 00 01 half up") << 0x02 << "KPH" << "0" << "1" << int(Hicas::SteerAng1) << "1";
        // The one-byte angle is byte / 2, with halves rounded away from zero, so 201 gives 100.5,
        // shown as "101".
        QTest::newRow("03 200") << 0x03 << "KPH" << "200" << "" << int(Hicas::SteerAng2) << "100";
        QTest::newRow("03 201 half away") << 0x03 << "KPH" << "201" << "" << int(Hicas::SteerAng2) << "101";
        // The solenoid and PS values are byte × 8 / 500 with two decimals, so 125 gives "2.00" and
        // 255 gives "4.08".
        QTest::newRow("05 125") << 0x05 << "KPH" << "125" << "" << int(Hicas::HicasSolenoid) << "2.00";
        QTest::newRow("05 255") << 0x05 << "KPH" << "255" << "" << int(Hicas::HicasSolenoid) << "4.08";
        QTest::newRow("06 125") << 0x06 << "KPH" << "125" << "" << int(Hicas::PS) << "2.00";
        QTest::newRow("01 MPH 100") << 0x01 << "MPH" << "100" << "" << int(Hicas::Speed) << "62";
        QTest::newRow("01 KPH 100") << 0x01 << "KPH" << "100" << "" << int(Hicas::Speed) << "100";
    }
    void hicasFields() {
        QFETCH(int, reg);
        QFETCH(QString, unit);
        QFETCH(QString, dec0);
        QFETCH(QString, dec1);
        QFETCH(int, field);
        QFETCH(QString, text);
        twtest::Sandbox sb;
        AppState& s = *sb.state;
        s.Settings.SpeedUnit = unit;
        Feed(s, HicasDecoderFor(reg), dec0, dec1);
        QCOMPARE(s.Hicas.text(field), text);
    }

    // Across the rows, bit 0 drives indicator 4 and, inverted, indicator 5. Bits 1 to 4 set
    // indicators 0 to 3. A set bit 5 lights the right arrow, and a clear one lights the left.
    void hicasReg04_data() {
        QTest::addColumn<int>("byte");
        QTest::addColumn<QString>("indicators");  // Image3 0..5
        QTest::addColumn<QString>("arrows");      // left, right
        QTest::newRow("21") << 0x21 << "000010" << "01";
        QTest::newRow("00") << 0x00 << "000001" << "10";
        // Bits 6 and 7 are not read, so C0 gives the same result as 00.
        QTest::newRow("C0 as 00") << 0xC0 << "000001" << "10";
        QTest::newRow("1E") << 0x1E << "111101" << "10";
        QTest::newRow("3F") << 0x3F << "111110" << "01";
    }
    void hicasReg04() {
        QFETCH(int, byte);
        QFETCH(QString, indicators);
        QFETCH(QString, arrows);
        twtest::Sandbox sb;
        AppState& s = *sb.state;
        // All switches and both arrows start on, so the expected strings also show which ones the
        // decoder clears.
        for (int i = 0; i < Hicas::SwitchCount; ++i) s.Hicas.setSwitch(i, true);
        s.Hicas.setLamp(Hicas::LeftSteer, true);
        s.Hicas.setLamp(Hicas::RightSteer, true);
        Feed(s, HicasDecoderFor(0x04), QString::number(byte));
        QCOMPARE(Bits(s.Hicas, 0, Hicas::SwitchCount), indicators);
        QCOMPARE(Lamps(s.Hicas, 0, Hicas::LampCount), arrows);
    }

    void hicasReset() {
        twtest::Sandbox sb;
        AppState& s = *sb.state;
        s.Settings.SpeedUnit = "KPH";
        for (int f = 0; f < Hicas::FieldCount; ++f) s.Hicas.setEnabled(f, true);
        // The speed field and register 04's indicators and arrows are filled before the reset.
        Feed(s, &DecodeHicasSpeed, "50");
        Feed(s, &DecodeHicasReg04Bits, "63");
        s.Hicas.ResetHicasScreen();
        for (int f = 0; f < Hicas::FieldCount; ++f) {
            QCOMPARE(s.Hicas.text(f), QString("N/A"));
            QVERIFY(!s.Hicas.enabled(f));
        }
        QCOMPARE(Bits(s.Hicas, 0, Hicas::SwitchCount), QString("000000"));
        // Register 04 byte 63 (0x3F) set the right arrow. The reset leaves the arrows alone, so
        // "01" stays.
        QCOMPARE(Lamps(s.Hicas, 0, Hicas::LampCount), QString("01"));  // arrows untouched
    }

    // ---- A/C ---------------------------------------------------------------
    void acTemperature_data() {
        QTest::addColumn<int>("reg");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("text");
        QTest::newRow("372 C") << 0x20 << "C" << "372" << "23.25";
        QTest::newRow("372 F") << 0x20 << "F" << "372" << "74";
        QTest::newRow("40 C") << 0x27 << "C" << "40" << "2.5";
        // 40 / 16 = 2.5 °C, and 2.5 × 1.8 + 32 = 36.5, which rounds up to "37".
        QTest::newRow("40 F rounds 36.5 up") << 0x27 << "F" << "40" << "37";
        QTest::newRow("0 C") << 0x42 << "C" << "0" << "0";
        QTest::newRow("0 F") << 0x42 << "F" << "0" << "32";
        QTest::newRow("65535 C") << 0x2C << "C" << "65535" << "4095.9375";
        // 65535 / 16 = 4095.9375, and × 1.8 + 32 gives 7404.6875, shown as "7405".
        QTest::newRow("65535 F") << 0x2C << "F" << "65535" << "7405";
        // Blower motor volts are never converted as a temperature.
        QTest::newRow("blower 372 C") << 0x2F << "C" << "372" << "23.25";
        QTest::newRow("blower 372 F") << 0x2F << "F" << "372" << "23.25";
        QTest::newRow("blower 65535 F") << 0x2F << "F" << "65535" << "4095.9375";
        QTest::newRow("blower 0 F") << 0x2F << "F" << "0" << "0";
        QTest::newRow("blower other unit") << 0x2F << "K" << "40" << "2.5";
    }
    void acTemperature() {
        QFETCH(int, reg);
        QFETCH(QString, unit);
        QFETCH(QString, word);
        QFETCH(QString, text);
        twtest::Sandbox sb;
        AppState& s = *sb.state;
        s.Settings.TempUnit = unit;
        // The word is split into a high and a low byte, so 372 is fed as 1 and 116, the way the
        // frame walk hands them over.
        const int hi = word.toInt() >> 8, lo = word.toInt() & 0xFF;
        Feed(s, ACDecoderFor(reg), QString::number(hi), QString::number(lo), word);
        // FieldOfRegister maps the register to the field its decoder writes, so each row can check
        // the right text.
        QCOMPARE(s.AC.text(ACValues::FieldOfRegister(reg)), text);
    }

    void acTemperatureEveryRegister() {
        // Every temperature register writes its own field.
        twtest::Sandbox sb;
        AppState& s = *sb.state;
        s.Settings.TempUnit = "C";
        // Each register gets word 256 + reg (high byte 1, low byte reg). For 0x20 that is 288,
        // which gives 18 in Celsius.
        for (int reg : {0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x27, 0x29, 0x2A, 0x2B, 0x2C, 0x40, 0x42}) {
            Feed(s, ACDecoderFor(reg), "1", QString::number(reg), QString::number(256 + reg));
            QCOMPARE(s.AC.text(ACValues::FieldOfRegister(reg)).toDouble(), (256 + reg) / 16.0);
        }
        // Sunload and blower motor are not among these registers. They must still read "N/A",
        // which shows that no temperature decoder writes them.
        QCOMPARE(s.AC.text(AC::Sunload), QString("N/A"));
        QCOMPARE(s.AC.text(AC::BlowerMotor), QString("N/A"));
    }

    void acTemperatureUnknownUnitKeepsText() {
        twtest::Sandbox sb;
        AppState& s = *sb.state;
        s.Settings.TempUnit = "C";
        // 372 in Celsius gives 23.25, the text the lower-case unit must leave alone.
        Feed(s, &DecodeACAmbient, "1", "116", "372");
        s.Settings.TempUnit = "c";
        Feed(s, &DecodeACAmbient, "0", "40", "40");
        QCOMPARE(s.AC.text(AC::Ambient), QString("23.25"));
    }

    // The second byte changes between rows with no effect on the text, so these registers read
    // only the first byte.
    void acOneByte_data() {
        QTest::addColumn<int>("reg");
        QTest::addColumn<int>("byte");
        QTest::addColumn<int>("second");
        QTest::addColumn<QString>("text");
        // The sunload is byte / 160, rounded half up. 79 gives 0.49 and shows "0"; 80 gives 0.5
        // and shows "1"; 240 gives 1.5 and shows "2".
        QTest::newRow("sunload 79") << 0x26 << 79 << 255 << "0";
        QTest::newRow("sunload 80") << 0x26 << 80 << 0 << "1";
        QTest::newRow("sunload 239") << 0x26 << 239 << 255 << "1";
        QTest::newRow("sunload 240") << 0x26 << 240 << 0 << "2";
        QTest::newRow("mode door PRB") << 0x28 << 7 << 200 << "7";
        QTest::newRow("mode door angle") << 0x2D << 255 << 1 << "255";
        QTest::newRow("intake door angle") << 0x2E << 0 << 99 << "0";
    }
    void acOneByte() {
        QFETCH(int, reg);
        QFETCH(int, byte);
        QFETCH(int, second);
        QFETCH(QString, text);
        twtest::Sandbox sb;
        AppState& s = *sb.state;
        s.Settings.TempUnit = "F";
        Feed(s, ACDecoderFor(reg), QString::number(byte), QString::number(second),
             QString::number(byte * 256 + second));
        QCOMPARE(s.AC.text(ACValues::FieldOfRegister(reg)), text);
    }

    // 0 shows OFF and any other value shows ON, except 2. Byte 2 keeps the earlier text, which is
    // still "N/A" if nothing came before it.
    void acCompressor_data() {
        QTest::addColumn<QStringList>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << QStringList{"0"} << "OFF";
        QTest::newRow("1") << QStringList{"1"} << "ON";
        QTest::newRow("3") << QStringList{"3"} << "ON";
        QTest::newRow("255") << QStringList{"255"} << "ON";
        QTest::newRow("2 after ON") << QStringList{"1", "2"} << "ON";
        QTest::newRow("2 after OFF") << QStringList{"0", "2"} << "OFF";
        QTest::newRow("2 first") << QStringList{"2"} << "N/A";
    }
    void acCompressor() {
        QFETCH(QStringList, bytes);
        QFETCH(QString, text);
        twtest::Sandbox sb;
        AppState& s = *sb.state;
        // The bytes are fed one after another into the same state, so a 2 sees whatever the byte
        // before it wrote.
        for (const QString& b : bytes) Feed(s, ACDecoderFor(0x41), b);
        QCOMPARE(s.AC.text(AC::Compressor), text);
    }

    // 0x84 and 0x03 both clear indicators 0 and 1 while register 43 runs, so those two are kept as
    // they were.
    void acBits_data() {
        QTest::addColumn<int>("reg");
        QTest::addColumn<int>("byte");
        QTest::addColumn<QString>("indicators");  // Image3 0..7
        // start: all on; 43 writes 7..2, 47 writes 1..0
        QTest::newRow("43 84") << 0x43 << 0x84 << "11100001";
        QTest::newRow("43 03") << 0x43 << 0x03 << "11000000";
        QTest::newRow("43 FC") << 0x43 << 0xFC << "11111111";
        QTest::newRow("47 03") << 0x47 << 0x03 << "11111111";
        // Register 47 reads only bits 0 and 1. Bit i goes to indicator i, so 02 lights only
        // indicator 1, and FC clears both.
        QTest::newRow("47 FC") << 0x47 << 0xFC << "00111111";
        QTest::newRow("47 02") << 0x47 << 0x02 << "01111111";
    }
    void acBits() {
        QFETCH(int, reg);
        QFETCH(int, byte);
        QFETCH(QString, indicators);
        twtest::Sandbox sb;
        AppState& s = *sb.state;
        for (int i = 0; i < AC::SwitchCount; ++i) s.AC.setSwitch(i, true);
        Feed(s, ACDecoderFor(reg), QString::number(byte));
        QCOMPARE(Bits(s.AC, 0, AC::SwitchCount), indicators);
    }

    void acReset() {
        twtest::Sandbox sb;
        AppState& s = *sb.state;
        s.Settings.TempUnit = "C";
        // The fields are enabled, a temperature is filled and register 43's indicators are set, so
        // the reset has all three kinds of state to clear.
        for (int f = 0; f < AC::FieldCount; ++f) s.AC.setEnabled(f, true);
        Feed(s, &DecodeACAmbient, "1", "116", "372");
        Feed(s, &DecodeACReg43Bits, "255");
        s.AC.ResetACScreen();
        for (int f = 0; f < AC::FieldCount; ++f) {
            QCOMPARE(s.AC.text(f), QString("N/A"));
            QVERIFY(!s.AC.enabled(f));
        }
        // The reset clears all 8 indicators, including those that register 47 writes.
        QCOMPARE(Bits(s.AC, 0, AC::SwitchCount), QString(8, '0'));
    }

    // ---- engine part 2 -------------------------------------------------------
    void engine2Reset() {
        twtest::Sandbox sb;
        AppState& s = *sb.state;
        // Every field gets a non-default text and is enabled, so the reset is seen changing both.
        for (int f = 0; f < Eng2::FieldCount; ++f) {
            s.Engine2.setText(f, "10");
            s.Engine2.setEnabled(f, true);
        }
        s.Engine2.ResetEngineExtendedScreen();
        for (int f = 0; f < Eng2::FieldCount; ++f) {
            QCOMPARE(s.Engine2.text(f), QString("N/A"));
            QVERIFY(!s.Engine2.enabled(f));
        }
    }

    // ---- register tables -----------------------------------------------------
    void registerTables() {
        // Registers without a decoder.
        for (int reg : {0x05, 0x07, 0x0B, 0x12, -1}) QVERIFY(!TransDecoderFor(reg));
        for (int reg : {0x00, 0x07}) QVERIFY(!HicasDecoderFor(reg));
        for (int reg : {0x1F, 0x30, 0x3F, 0x44, 0x45, 0x46, 0x48}) QVERIFY(!ACDecoderFor(reg));
        int trans = 0, hicas = 0, ac = 0;
        // Counts every register from 0 to kRegisterCount - 1 that has a decoder, so adding or
        // removing an entry in a table changes the total.
        for (int reg = 0; reg < kRegisterCount; ++reg) {
            trans += TransDecoderFor(reg) != nullptr;
            hicas += HicasDecoderFor(reg) != nullptr;
            ac += ACDecoderFor(reg) != nullptr;
        }
        QCOMPARE(trans, 15);
        QCOMPARE(hicas, 6);
        QCOMPARE(ac, 21);
        // Field per register, as the requests enable them.
        QCOMPARE(TransValues::FieldOfRegister(0x0C), int(Trans::Gear));
        // Register 0D lights lamps only, so it has no field (-1). The same holds for HICAS 04 and
        // A/C 47.
        QCOMPARE(TransValues::FieldOfRegister(0x0D), -1);
        QCOMPARE(TransValues::CaptionOf(Trans::Gear), 1);
        // CaptionOf gives a caption index per field, and it need not follow the field order.
        QCOMPARE(TransValues::CaptionOf(Trans::VehicleAT), 36);
        QCOMPARE(HicasValues::FieldOfRegister(0x04), -1);
        QCOMPARE(HicasValues::FieldOfRegister(0x06), int(Hicas::PS));
        QCOMPARE(ACValues::FieldOfRegister(0x2F), int(AC::BlowerMotor));
        QCOMPARE(ACValues::FieldOfRegister(0x42), int(AC::UserSet));
        QCOMPARE(ACValues::FieldOfRegister(0x47), -1);
        QCOMPARE(Engine2Values::FieldOfRegister(0x2A), int(Eng2::EngineMount));
        // The Engine2 table has no field for 2B or 3A. The fields for 2A, 2E and 39 show where its
        // entries are.
        QCOMPARE(Engine2Values::FieldOfRegister(0x2B), -1);
        QCOMPARE(Engine2Values::FieldOfRegister(0x2E), int(Eng2::PositionCounter));
        QCOMPARE(Engine2Values::FieldOfRegister(0x39), int(Eng2::EvapPress));
        QCOMPARE(Engine2Values::FieldOfRegister(0x3A), -1);
    }

    // ---- missing or bad input --------------------------------------------------
    void badInputLeavesValuesUnchanged_data() {
        QTest::addColumn<QString>("dec0");
        QTest::addColumn<QString>("dec1");
        QTest::addColumn<QString>("word");
        QTest::newRow("all empty") << "" << "" << "";
        QTest::newRow("not numbers") << "xx" << "yy" << "zz";
        QTest::newRow("out of range") << "256" << "-1" << "65536";
    }
    void badInputLeavesValuesUnchanged() {
        QFETCH(QString, dec0);
        QFETCH(QString, dec1);
        QFETCH(QString, word);
        twtest::Sandbox sb;
        AppState& s = *sb.state;
        s.Settings.SpeedUnit = "KPH";
        s.Settings.TempUnit = "C";
        // The switches alternate on and off, and a few lamps and A/C switches are set, so the test
        // catches a decoder that sets or clears anything.
        for (int i = 0; i < Trans::SwitchCount; i += 2) s.Trans.setSwitch(i, true);
        s.Trans.setLamp(Trans::Reverse, true);
        s.Trans.setLamp(Trans::Drive1, true);
        s.Hicas.setSwitch(0, true);
        s.AC.setSwitch(7, true);
        s.AC.setSwitch(0, true);
        const QString trans = Snapshot(s.Trans), hicas = Snapshot(s.Hicas), ac = Snapshot(s.AC);
        // Every decoder of all three tables runs on the empty input. Any decoder that writes
        // without a byte changes a snapshot.
        for (int reg = 0; reg < kRegisterCount; ++reg) {
            for (Decoder d : {TransDecoderFor(reg), HicasDecoderFor(reg), ACDecoderFor(reg)})
                if (d) Feed(s, d, dec0, dec1, word);
        }
        QCOMPARE(Snapshot(s.Trans), trans);
        QCOMPARE(Snapshot(s.Hicas), hicas);
        QCOMPARE(Snapshot(s.AC), ac);
    }

    void hicasSteerAngleWithoutFollowingByte() {
        // Register 02 last in the frame: no byte follows, the field keeps its text.
        twtest::Sandbox sb;
        AppState& s = *sb.state;
        Feed(s, &DecodeHicasSteerAngle1, "1", "44");
        // The "" hands over only byte 2. The two-byte decoder needs both bytes, so it keeps the
        // text from 1 and 44: 300 / 2 = 150.
        Feed(s, &DecodeHicasSteerAngle1, "2", "");
        QCOMPARE(s.Hicas.text(Hicas::SteerAng1), QString("150"));
    }

    // The texts are built with integer arithmetic; they must be what the
    // patterns give for the floating-point formulas, for every input.
    void sameAsPatternsForEveryInput() {
        twtest::Sandbox sb;
        AppState& s = *sb.state;
        s.Settings.SpeedUnit = "MPH";
        // Each x is paired with 255 - x in the second byte, so the two-byte angle takes values
        // across the whole word range.
        for (int x = 0; x <= 255; ++x) {
            const RegisterBytes in = TwoBytes(x, 255 - x);
            DecodeTransSpeedAT(s, in);
            DecodeTransTpsVolts(s, in);
            DecodeTransBatteryVolts(s, in);
            DecodeTransEngineSpeed(s, in);
            DecodeTransTps(s, in);
            DecodeTransLinePressureDuty(s, in);
            DecodeTransGear(s, in);
            DecodeHicasSpeed(s, in);
            DecodeHicasSteerAngle1(s, in);
            DecodeHicasSteerAngle2(s, in);
            DecodeHicasSolenoid(s, in);
            DecodeACSunload(s, in);
            QCOMPARE(s.Trans.text(Trans::VehicleAT), FormatFixed(x * 0.621, 0));
            QCOMPARE(s.Trans.text(Trans::TpsVolts), FormatFixed(x / 50.0, 2));
            QCOMPARE(s.Trans.text(Trans::Battery), FormatFixed(x * 8 / 100.0, 2));
            QCOMPARE(s.Trans.text(Trans::RPM), FormatFixed(x * 32.0, 0));
            QCOMPARE(s.Trans.text(Trans::Tps), FormatFixed(x / 2.55, 0));
            QCOMPARE(s.Trans.text(Trans::LinePress), FormatFixed(x * 64 / 100.0, 0));
            QCOMPARE(s.Trans.text(Trans::Gear), QString::number(x + 1));
            QCOMPARE(s.Hicas.text(Hicas::Speed), FormatFixed(x * 0.621, 0));
            // The first byte is the high byte: x × 256 + (255 - x), halved and rounded.
            QCOMPARE(s.Hicas.text(Hicas::SteerAng1), FormatFixed((x * 256 + (255 - x)) / 2.0, 0));
            QCOMPARE(s.Hicas.text(Hicas::SteerAng2), FormatFixed(x / 2.0, 0));
            QCOMPARE(s.Hicas.text(Hicas::HicasSolenoid), FormatFixed(x * 8 / 500.0, 2));
            QCOMPARE(s.AC.text(AC::Sunload), FormatFixed(x / 160.0, 0));
        }
        // All 65536 words are checked, each in both units, so the integer formatting matches
        // FormatShortest and FormatFixed at every value.
        for (int w = 0; w <= 65535; ++w) {
            const RegisterBytes in = WordBytes(w);
            s.Settings.TempUnit = "C";
            DecodeACAmbient(s, in);
            QCOMPARE(s.AC.text(AC::Ambient), FormatShortest(w / 16.0));
            // The stored number must match the leading number parsed from the text, so the number
            // and the text cannot differ.
            QCOMPARE(s.AC.number(AC::Ambient), LeadingNumber(s.AC.text(AC::Ambient)));
            s.Settings.TempUnit = "F";
            DecodeACAmbient(s, in);
            QCOMPARE(s.AC.text(AC::Ambient), FormatFixed(w / 16.0 * 1.8 + 32, 0));
        }
    }

    void oneChangeSignalPerSwitchByte() {
        // A switch register updates its screen once, not once per bit.
        twtest::Sandbox sb;
        AppState& s = *sb.state;
        // QSignalSpy counts every changed emission from each value set.
        QSignalSpy trans(&s.Trans, &ValueSet::changed);
        QSignalSpy ac(&s.AC, &ValueSet::changed);
        Feed(s, &DecodeTransReg08Bits, "255");
        Feed(s, &DecodeTransReg0DPosition, "131");
        Feed(s, &DecodeACReg43Bits, "252");
        // One signal from register 08 and one from 0D, even though 255 sets eight bits.
        QCOMPARE(trans.count(), 2);
        QCOMPARE(ac.count(), 1);
    }
};

// QTEST_MAIN builds the main function that runs each private slot, and each _data row, in turn.
QTEST_MAIN(TestDecodersOther)
#include "tst_decoders_other.moc"
