/*
 * Turns the engine and A/C tests into commands of id, value bytes and pacing form. Adjustable and
 * ON/OFF tests read their id and form from static tables and clamp the value or test number into
 * range. The cylinder cut, the A/C buttons, the set temperature and the air mix are built
 * directly. The helpers in the anonymous namespace keep only the low byte of each value.
 */
#include "diag/ActiveTestTables.h"

#include <algorithm>
#include <array>

namespace tw {

namespace {

QByteArray One(int v) { return QByteArray(1, char(quint8(v & 0xFF))); }
QByteArray Two(int hi, int lo) {
    QByteArray b;
    b.append(char(quint8(hi & 0xFF)));
    b.append(char(quint8(lo & 0xFF)));
    return b;
}
// High byte first: 800 is 0x0320 and gives the bytes 03 20.
QByteArray Word(int v) { return Two((v >> 8) & 0xFF, v & 0xFF); }

}  // namespace

const EngineAdjustInfo& EngineAdjustTest(EngineAdjust test) {
    // The rows follow the order of EngineAdjust, because each row is found by the enum's value.
    static const std::array<EngineAdjustInfo, kEngineAdjustCount> kTests = {{
        {QStringLiteral("COOLANT TEMP."), 0, 200, 100, 0x80, Pacing::A},
        {QStringLiteral("FUEL INJECTION SIGNAL"), 90, 110, 100, 0x81, Pacing::A},
        {QStringLiteral("IGNITION TIMING"), -15, 15, 0, 0x82, Pacing::A},
        {QStringLiteral("IACV-  AAC / V OPENING"), 0, 200, 100, 0x84, Pacing::E},
        {QStringLiteral("IACV OPENING"), 0, 200, 100, 0x85, Pacing::A},
    }};
    return kTests[std::size_t(test)];
}

ActiveTestCommand EngineAdjustCommand(EngineAdjust test, int value) {
    const EngineAdjustInfo& t = EngineAdjustTest(test);
    // A value outside the test's range goes out as the nearest end: 250 on COOLANT TEMP. sends
    // 200.
    const int clamped = std::clamp(value, t.min, t.max);
    // the timing goes out in two's complement: -15 gives F1
    return {t.id, One(clamped < 0 ? clamped + 256 : clamped), t.pacing};
}

const EngineSwitchInfo& EngineSwitchTest(int cycleNo) {
    // The rows are in cycle-number order, so row cycleNo - 1 holds test cycleNo.
    static const std::array<EngineSwitchInfo, kEngineSwitchCount> kTests = {{
        {1, QStringLiteral("COOLANT FAN HIGH"), 0x94},
        {2, QStringLiteral("COOLANT FAN LOW"), 0x93},
        {3, QStringLiteral("P / REG SOLENOID"), 0x8A},
        {4, QStringLiteral("IACV / FICD - SOLENOID"), 0x87},
        {5, QStringLiteral("FUEL PUMP RELAY"), 0x89},
        {6, QStringLiteral("BASE IDLE ADJUSTMENT"), 0x8C},
        {7, QStringLiteral("VALVE TIMING SOLENOID"), 0x8F},
        {8, QStringLiteral("MAP SWITCH SOLENOID"), 0x90},
        {9, QStringLiteral("SCV SOLENOID"), 0x92},
        {10, QStringLiteral("EGR SOLENOID"), 0x8D},
    }};
    // A number out of range falls to the nearest test: 0 gives test 1 and 11 gives test 10.
    return kTests[std::size_t(std::clamp(cycleNo, 1, kEngineSwitchCount) - 1)];
}

ActiveTestCommand EngineSwitchCommand(int cycleNo, bool on) {
    const EngineSwitchInfo& t = EngineSwitchTest(cycleNo);
    const Pacing pacing = (t.cycleNo == 1 && on) ? Pacing::B : Pacing::A;
    return {t.id, One(on ? 1 : 0), pacing};
}

quint8 CylinderCutValue(int cylinder, bool secondMethod) {
    if (cylinder < 1 || cylinder > 8) return 0;
    // For cylinder 3 the mask is 04 and the second method gives 03. A number outside 1..8 gives
    // 00, the same value as ALL CYLINDER.
    return secondMethod ? quint8(cylinder) : quint8(1u << (cylinder - 1));
}

ActiveTestCommand CylinderCutCommand(int cylinder, bool secondMethod) {
    return {kCylinderCutId, One(CylinderCutValue(cylinder, secondMethod)), Pacing::A};
}

ActiveTestCommand AllCylindersOnCommand() { return CylinderCutCommand(0); }

AutoScrollStep AutoScroll(const QString& direction, int value, int min, int max) {
    AutoScrollStep s;
    s.direction = direction;
    // Any direction other than "UP" (an empty one too) moves down.
    if (direction == QLatin1String("UP")) {
        // At the end the wheel keeps its value and only the direction turns. For example, UP at
        // 200 with max 200 sends nothing and gives DOWN, while UP at 199 gives 200.
        if (value >= max) {
            s.send = false;
            s.direction = QStringLiteral("DOWN");
            s.value = value;
        } else {
            s.value = value + 1;
        }
    } else {
        if (value <= min) {
            s.send = false;
            s.direction = QStringLiteral("UP");
            s.value = value;
        } else {
            s.value = value - 1;
        }
    }
    return s;
}

ActiveTestCommand ACButtonCommand(ACButton button) {
    switch (button) {
    case ACButton::ClutchOn: return {0x41, One(0x01), Pacing::B};
    case ACButton::ClutchOff: return {0x41, One(0x00), Pacing::B};
    case ACButton::IntakeIn: return {0x2E, Two(0x00, 0x00), Pacing::D};
    case ACButton::IntakeInOut: return {0x2E, Two(0x00, 0xF0), Pacing::D};
    case ACButton::IntakeOut: return {0x2E, Two(0x01, 0xE0), Pacing::D};
    case ACButton::ModeVent: return {0x2D, Two(0x00, 0x00), Pacing::C};
    case ACButton::ModeBL: return {0x2D, Two(0x01, 0x45), Pacing::C};
    case ACButton::ModeHeat: return {0x2D, Two(0x03, 0x30), Pacing::C};
    case ACButton::ModeDefrost: return {0x2D, Two(0x05, 0x28), Pacing::C};
    case ACButton::Blower0: return {0x2F, Two(0x00, 0x00), Pacing::C};
    case ACButton::Blower3: return {0x2F, Two(0x30, 0x00), Pacing::C};
    case ACButton::Blower6: return {0x2F, Two(0x60, 0x00), Pacing::C};
    case ACButton::Blower9: return {0x2F, Two(0x90, 0x00), Pacing::C};
    case ACButton::Blower12: return {0x2F, Two(0xC0, 0x00), Pacing::C};
    }
    // This default command (id 0, no value byte, form A) is reached only for a value outside the
    // enum.
    return {};
}

QString ACButtonCaption(ACButton button) {
    // The captions are in enum order, because each one is found by the button's value.
    static const std::array<const char*, kACButtonCount> kCaptions = {
        "ON", "OFF", "IN", "IN/OUT", "OUT", "VENT", "B/L", "HEAT", "DEFROST", "0 V", "3 V", "6 V", "9 V", "12 V"};
    return QString::fromLatin1(kCaptions[std::size_t(button)]);
}

ActiveTestCommand ACSetTempCommand(int value) {
    const int v = std::clamp(value, kSetTempMin, kSetTempMax);
    // Negative values carry FF as the high byte: -5 gives FF FB and 10 gives 00 0A.
    return {0x40, v < 0 ? Two(0xFF, v + 256) : Two(0x00, v), Pacing::C};
}

ActiveTestCommand ACAirMixCommand(int value) {
    const int v = std::clamp(value, kAirMixMin, kAirMixMax);
    // Only the two ends use fixed byte pairs; the values between go out as a plain word, so 128
    // gives 00 80.
    if (v == kAirMixMin) return {0x2B, Two(0xE0, 0xC0), Pacing::C};  // COOL, -8000
    if (v == kAirMixMax) return {0x2B, Two(0x1F, 0x40), Pacing::C};  // HOT, 8000
    return {0x2B, Word(v), Pacing::C};
}

QString ACAirMixText(int value) {
    // The labels follow ACAirMixCommand's ends, so 127 and 801 show COOL and HOT. Other values
    // show as numbers, even outside the range.
    if (value == kAirMixMax) return QStringLiteral("HOT");
    if (value == kAirMixMin) return QStringLiteral("COOL");
    return QString::number(value);
}

}  // namespace tw
