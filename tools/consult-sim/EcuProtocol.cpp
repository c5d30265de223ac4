/*
 * Answers a Consult tester one byte at a time: receive() takes each byte the program sends and
 * returns what the ECU says back, driven by a state machine in state_. While idle it matches the
 * last three bytes against each answering kind's wake-up bytes, then acknowledges commands and
 * takes their argument bytes, collecting registers and memory addresses in items_ and the request
 * kind in pending_. F0 hands these to startStream(), after which the caller keeps calling
 * nextFrame() while streaming() holds, until a stop byte ends the stream. Frame data comes from
 * the scenario engine (engineAt, transAt) through registerBytes(), with pinned values, cut-rpm
 * overrides, reply overrides and faults laid over it; each frame moves tick_ and the DriveCycle on
 * by the frame's line time.
 */
#include "EcuProtocol.h"

#include <QFile>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace consultsim {

namespace {

// While idle the stop byte is answered with kStopAck; while streaming it ends the stream, and
// every byte other than this one is ignored.
constexpr quint8 kStop = 0x30;
constexpr quint8 kStopAck = 0xCF;
constexpr quint8 kFrameStart = 0xFF;

// Rounds to the nearest whole number and then clamps, so out-of-range values saturate instead of
// wrapping: a coolant of -60 °C plus the 50 offset gives 0, and 300 gives 255.
quint8 clampByte(double v) {
    const long r = std::lround(v);
    return quint8(std::clamp<long>(r, 0, 255));
}

// Big-endian pair of bytes from a value that is rounded and clamped to 0..65535. For example, 800
// rpm / 12.5 = 64 gives 00 40, and 1000 gives 03 E8.
QByteArray word(double v) {
    const long r = std::clamp<long>(std::lround(v), 0, 65535);
    QByteArray b;
    b.append(char(quint8(r >> 8)));
    b.append(char(quint8(r & 0xFF)));
    return b;
}

// Inclusive from..to, with the listed values left out: range(0, 3, {1}) gives 0, 2, 3.
QList<int> range(int from, int to, std::initializer_list<int> except = {}) {
    QList<int> out;
    for (int r = from; r <= to; ++r)
        if (std::find(except.begin(), except.end(), r) == except.end()) out.append(r);
    return out;
}

// Engine state of the scenario at frame `t`.
struct EngineNow {
    double rpm, mafVolts, coolantC, intakeC, speedKph, batteryVolts, tpsVolts, injectionMs, timingDeg, aacPercent;
};

// The engine of the drive: air, fuel and spark follow the throttle and the
// engine speed; the fuel is cut while the car runs in gear with the
// throttle shut.
EngineNow driveEngine(const DriveCycle::Now& d) {
    // rise goes from 0 at idle up to 1 at 5760 rpm (3260 rpm gives 0.5). At full throttle, load
    // then runs from 0.35 up to 1.
    const double rise = std::clamp((d.rpm - DriveCycle::kIdleRpm) / 5000, 0.0, 1.0);
    const double load = d.throttle * (0.35 + 0.65 * rise);
    // Overrun fuel cut, in gear with the throttle shut above 1800 rpm; the injection time below
    // becomes 0 for it.
    const bool fuelCut = d.throttle == 0 && d.gear > 0 && d.rpm > 1800;
    return {d.rpm,
            1.35 + 3.0 * load + 0.3 * rise,
            86,
            30,
            d.speedKph,
            14.1,
            0.46 + 3.6 * d.throttle,
            fuelCut ? 0 : 2.4 + 6.0 * load,
            15 + 20 * rise - 8 * load,
            d.gear == 0 ? 32.0 : 25.0};
}

// What one frame of `bytes` bytes takes on a 9600-baud line, with the
// ECU's short pause after it: the simulator's time step.
double lineSeconds(qsizetype bytes) { return double(bytes) * 10 / 9600 + 0.002; }

// t counts frames, not seconds, so the Idle, Rev and WarmUp values move on only as frames are
// sent. Only Drive reads the DriveCycle's position; every scenario uses its cut drop.
EngineNow engineAt(Scenario s, quint64 tick, const DriveCycle& drive) {
    const double t = double(tick);
    EngineNow e{};
    switch (s) {
    case Scenario::Drive:
        e = driveEngine(drive.now());
        break;
    case Scenario::Idle:
        e = {800 + 12 * std::sin(t * 0.3), 1.35 + 0.02 * std::sin(t * 0.3), 85, 32, 0, 14.2, 0.46, 2.4, 15, 32};
        break;
    case Scenario::Rev: {
        // free revs in neutral: up to 6500 rpm and back, every 240 frames
        const double phase = double(tick % 240) / 240.0;
        // f is a triangle from 0 up to 1 and back within 240 frames: tick 60 gives phase 0.25, f
        // 0.5, and 800 + 2850 = 3650 rpm.
        const double f = phase < 0.5 ? phase * 2 : (1 - phase) * 2;
        e = {800 + 5700 * f, 1.35 + 3.2 * f, 88, 35, 0, 14.0 - 0.2 * f, 0.46 + 3.6 * f, 2.4 + 6.0 * f, 15 + 20 * f, 32};
        break;
    }
    case Scenario::WarmUp: {
        // Warm-up finishes after 1500 frames. At tick 750, p is 0.5, the coolant is 52.5 °C and
        // the engine speed is 1050 rpm.
        const double p = std::min(1.0, t / 1500.0);
        e = {1300 - 500 * p, 1.8 - 0.45 * p, 20 + 65 * p, 15 + 12 * p, 0, 14.4, 0.46, 3.5 - 1.1 * p, 12 + 3 * p, 55 - 23 * p};
        break;
    }
    }
    // The drive's own engine speed follows a cylinder cut already; in the
    // other scenarios each cut cylinder takes its own drop off the speed.
    if (s != Scenario::Drive) e.rpm = std::max(0.0, e.rpm - drive.cutDropNow());
    return e;
}

// The automatic gearbox: in the drive it follows the car (the drive's gear,
// range D while the car moves, P/N while it stands, the fluid warming as the
// car runs, the line pressure with the throttle, the converter locked up at
// a steady part throttle in the top gears); in the other scenarios the car
// stands in P/N with warm fluid.
struct TransNow {
    int gear = 1;           // 1 ..
    bool driving = false;   // range D, else P/N
    double throttle = 0;    // 0 .. 1
    double fluidC = 72;
    bool lockUp = false;
};

TransNow transAt(Scenario s, const EngineNow& e, const DriveCycle& drive) {
    TransNow a;
    // Maps the TPS voltage to 0..1, with 0.46 V shut and 4.06 V wide open. Outside Drive this is
    // the only field that is computed.
    a.throttle = std::clamp((e.tpsVolts - 0.46) / 3.6, 0.0, 1.0);
    if (s != Scenario::Drive) return a;
    const DriveCycle::Now d = drive.now();
    // The drive's gear 0 (clutch down) is reported as first gear.
    a.gear = std::max(1, d.gear);
    a.driving = d.speedKph > 0 || d.gear > 0;
    a.throttle = d.throttle;
    // The fluid goes from 40 °C toward 80 °C with a time constant of 240 s of simulator time:
    // after 240 s it is about 65.3 °C.
    a.fluidC = 40 + 40 * (1 - std::exp(-drive.seconds() / 240));
    a.lockUp = a.driving && d.gear >= 4 && d.throttle > 0 && d.throttle < 0.6;
    return a;
}

}  // namespace

// Gives names that parseKind() accepts back.
QString kindName(EcuKind kind) {
    switch (kind) {
    case EcuKind::Engine: return QStringLiteral("engine");
    case EcuKind::Trans: return QStringLiteral("at");
    case EcuKind::Hicas: return QStringLiteral("hicas");
    case EcuKind::AC: return QStringLiteral("ac");
    case EcuKind::Airbag: return QStringLiteral("airbag");
    }
    return {};
}

// Ignores case and surrounding spaces and accepts a few spellings for each kind. An unknown name
// gives nullopt.
std::optional<EcuKind> parseKind(const QString& name) {
    const QString n = name.trimmed().toLower();
    if (n == u"engine" || n == u"engine2") return EcuKind::Engine;
    if (n == u"at" || n == u"a/t" || n == u"trans") return EcuKind::Trans;
    if (n == u"hicas") return EcuKind::Hicas;
    if (n == u"ac" || n == u"a/c") return EcuKind::AC;
    if (n == u"airbag") return EcuKind::Airbag;
    return std::nullopt;
}

std::optional<Scenario> parseScenario(const QString& name) {
    const QString n = name.trimmed().toLower();
    if (n == u"idle") return Scenario::Idle;
    if (n == u"rev") return Scenario::Rev;
    if (n == u"warmup" || n == u"warm-up") return Scenario::WarmUp;
    if (n == u"drive") return Scenario::Drive;
    return std::nullopt;
}

// By default every kind answers its wake-up bytes FF FF plus its own third byte. Each kind starts
// with the default register set and "no codes" stored, and only the kinds set below get codes of
// their own.
EcuProtocol::EcuProtocol() {
    answering_.fill(true);
    const quint8 third[kEcuKindCount] = {0xEF, 0xEA, 0xE4, 0xDF, 0xDC};
    for (int k = 0; k < kEcuKindCount; ++k) {
        init_[k] = {0xFF, 0xFF, third[k]};
        supported_[k] = defaultSupportedRegisters(EcuKind(k));
        stored_[k] = noCodes(EcuKind(k));
        cleared_[k] = noCodes(EcuKind(k));
    }
    stored_[idx(EcuKind::Engine)] = QByteArray::fromHex("21053401");  // 21 x5, 34 x1
    current_[idx(EcuKind::Engine)] = QByteArray::fromHex("21");
    stored_[idx(EcuKind::Trans)] = QByteArray::fromHex("011203");      // 0112 x3
    stored_[idx(EcuKind::Airbag)] = QByteArray::fromHex("05A0");
    ident_ = defaultEcuIdentification();
}

// Replaces the whole set: an empty list leaves no ECU that answers a wake-up, and repeated kinds
// are harmless.
void EcuProtocol::setAnsweringKinds(const QList<EcuKind>& kinds) {
    answering_.fill(false);
    for (EcuKind k : kinds) answering_[idx(k)] = true;
}

QList<EcuKind> EcuProtocol::answeringKinds() const {
    QList<EcuKind> out;
    for (int k = 0; k < kEcuKindCount; ++k)
        if (answering_[k]) out.append(EcuKind(k));
    return out;
}

void EcuProtocol::setInitBytes(EcuKind kind, quint8 i1, quint8 i2, quint8 i3) { init_[idx(kind)] = {i1, i2, i3}; }

// Kept sorted and without duplicates, so a stream-all request sends registers in ascending order.
void EcuProtocol::setSupportedRegisters(EcuKind kind, const QList<int>& regs) {
    QList<int> sorted = regs;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    supported_[idx(kind)] = sorted;
}

QList<int> EcuProtocol::supportedRegisters(EcuKind kind) const { return supported_[idx(kind)]; }

bool EcuProtocol::supports(EcuKind kind, int reg) const { return supported_[idx(kind)].contains(reg); }

QList<int> EcuProtocol::defaultSupportedRegisters(EcuKind kind) {
    switch (kind) {
    case EcuKind::Engine:
        // 00-23 less the registers this engine lacks, and the second part
        // 25-39 less 2B-2D
        return range(0x00, 0x23, {0x0E, 0x10, 0x18, 0x19, 0x20}) + range(0x25, 0x39, {0x2B, 0x2C, 0x2D});
    case EcuKind::Trans: return range(0x00, 0x11);
    case EcuKind::Hicas: return range(0x01, 0x06);
    case EcuKind::AC: return range(0x20, 0x2F) + range(0x40, 0x43) + QList<int>{0x47};
    case EcuKind::Airbag: return {};
    }
    return {};
}

// Every A/C register is two bytes wide except 41, 43 and 47; every register of the other kinds is
// one byte.
int EcuProtocol::registerWidth(EcuKind kind, int reg) {
    if (kind == EcuKind::AC && reg != 0x41 && reg != 0x43 && reg != 0x47) return 2;
    return 1;
}

// The key is the kind's index times 256 plus the register, which keeps kinds apart only for
// registers 0..255.
void EcuProtocol::setRegisterValue(EcuKind kind, int reg, quint8 value) {
    pinned_.insert(idx(kind) * 256 + reg, QByteArray(1, char(value)));
}

void EcuProtocol::setRegisterBytes(EcuKind kind, int reg, const QByteArray& bytes) {
    pinned_.insert(idx(kind) * 256 + reg, bytes);
}

void EcuProtocol::clearRegisterValues() { pinned_.clear(); }

// The scenario bytes are padded with zeros or cut to the register's width, and pinned bytes then
// overwrite them from the front. A one-byte pin on a two-byte A/C register therefore replaces only
// the high byte, and pinned bytes beyond the width are ignored.
QByteArray EcuProtocol::registerBytes(EcuKind kind, int reg) const {
    const int width = registerWidth(kind, reg);
    QByteArray bytes = scenarioBytes(kind, reg).leftJustified(width, '\0', true);
    const auto it = pinned_.constFind(idx(kind) * 256 + reg);
    if (it != pinned_.cend()) {
        for (int i = 0; i < width && i < it->size(); ++i) bytes[i] = it->at(i);
    }
    return bytes;
}

QByteArray EcuProtocol::scenarioBytes(EcuKind kind, int reg) const {
    EngineNow e = engineAt(scenario_, tick_, drive_);
    // A cut-rpm setting for the present cylinder-cut mask replaces the scenario's engine speed in
    // every register derived from it.
    e.rpm = engineRpm(e.rpm);
    const double t = double(tick_);
    auto one = [](double v) { return QByteArray(1, char(clampByte(v))); };
    switch (kind) {
    case EcuKind::Engine: {
        const double inj = e.injectionMs * 100;
        switch (reg) {
        // Register pairs carry the high and low bytes of one word: 800 rpm / 12.5 = 64 gives 00 in
        // register 00 and 40 in register 01.
        case 0x00: return word(e.rpm / 12.5).left(1);
        case 0x01: return word(e.rpm / 12.5).mid(1);
        case 0x02: return word(e.rpm / 8).left(1);
        case 0x03: return word(e.rpm / 8).mid(1);
        case 0x04: case 0x06: return word(e.mafVolts * 200).left(1);
        case 0x05: case 0x07: return word(e.mafVolts * 200).mid(1);
        // Offset of 50: 86 °C is sent as 136.
        case 0x08: return one(e.coolantC + 50);
        case 0x09: return one(45 + 40 * std::sin(t * 0.9));
        case 0x0A: return one(45 - 40 * std::sin(t * 0.9));
        case 0x0B: return one(e.speedKph / 2);
        case 0x0C: return one(e.batteryVolts * 12.5);
        case 0x0D: return one(e.tpsVolts * 50);
        case 0x0F: return one(30 + 50);
        case 0x11: return one(e.intakeC + 50);
        case 0x12: return one(80);
        case 0x13: return one((e.tpsVolts < 0.6 ? 0x01 : 0x00) | 0x04);
        case 0x14: case 0x22: return word(inj).left(1);
        case 0x15: case 0x23: return word(inj).mid(1);
        // Sent as 110 minus the degrees: 15° is sent as 95.
        case 0x16: return one(110 - e.timingDeg);
        case 0x17: return one(e.aacPercent * 2);
        case 0x1A: return one(100 + 3 * std::sin(t * 0.5));
        case 0x1B: return one(100 - 3 * std::sin(t * 0.5));
        case 0x1C: case 0x1D: return one(100);
        case 0x1E: return one(0x40 | (e.coolantC > 95 ? 0x02 : 0x00));
        case 0x1F: return one(0);
        // Switches between its two values every four frames.
        case 0x21: return one((tick_ / 4) % 2 ? 0x80 : 0x40);
        // second part
        case 0x26: return one(70);
        case 0x29: return one(100);
        case 0x2E: return one(50);
        case 0x2F: return one(120);
        case 0x30: case 0x31: return one(45 + 40 * std::sin(t * 0.9));
        case 0x32: return one(1);
        case 0x33: return one(0x10);
        case 0x34: return one(0x50);
        case 0x35: case 0x36: return one(60);
        case 0x37: return one(e.tpsVolts * 50);
        case 0x38: return one(e.mafVolts * 50);
        case 0x39: return one(100);
        default: return one(0);
        }
    }
    case EcuKind::Trans: {
        const TransNow a = transAt(scenario_, e, drive_);
        switch (reg) {
        case 0x00: case 0x01: case 0x0E: return one(e.speedKph);  // km/h, unlike the engine's 0B
        case 0x02: return one(e.tpsVolts * 50);
        // At 72 °C of fluid: (2.3 - 0.9) * 50 = 70.
        case 0x03: return one((2.3 - 0.0125 * a.fluidC) * 50);  // sensor volts x 50: lower as it warms
        case 0x04: return one(e.batteryVolts * 12.5);
        case 0x06: return one(e.rpm / 32);
        case 0x08: return one(e.tpsVolts < 0.6 ? 0x40 : 0x00);
        case 0x09: return one(0x01);
        case 0x0A: return one(a.driving ? 0x40 : 0x80);  // D, or P and N
        case 0x0C: return one(a.gear - 1);
        case 0x0D: return one(a.driving ? 0x80 : 0x83);  // D, or P and N
        case 0x0F: return one((e.tpsVolts - 0.46) / 3.6 * 255);
        // With the throttle shut: 25 * 100 / 64 = 39.06, sent as 39.
        case 0x10: return one((25 + 65 * a.throttle) * 100 / 64);  // duty percent x 100 / 64
        case 0x11: return one(a.lockUp ? 94 : 0);
        default: return one(0);
        }
    }
    case EcuKind::Hicas:
        switch (reg) {
        case 0x01: return one(e.speedKph);
        case 0x03: return one(10 + 6 * std::sin(t * 0.1));
        case 0x05: return one(31);
        case 0x06: return one(19);
        default: return one(0);
        }
    case EcuKind::AC:
        switch (reg) {
        // Sixteenths of a degree in two bytes: 22.5 * 16 = 360 is sent as 01 68.
        case 0x20: return word(22.5 * 16);
        case 0x21: return word(24 * 16);
        case 0x22: return word(25 * 16);
        case 0x23: return word(30 * 16);
        case 0x24: return word(12 * 16);
        case 0x25: return word(35 * 16);
        case 0x26: return one(40) + one(0);
        case 0x27: return word(e.coolantC * 16);
        case 0x28: return one(120) + one(0);
        case 0x29: return word(18 * 16);
        case 0x2A: return word(30 * 16);
        case 0x2B: case 0x2C: return word(40 * 16);
        case 0x2D: return one(80) + one(0);
        case 0x2E: return one(20) + one(0);
        case 0x2F: return word(8 * 16);
        case 0x40: return word(0);
        case 0x41: return one(0x01);
        case 0x42: return word(22 * 16);
        case 0x43: return one(0x84);
        // Two zero bytes for any unlisted two-byte register, or one zero byte for 47.
        default: return QByteArray(registerWidth(kind, reg), '\0');
        }
    case EcuKind::Airbag: return one(0);
    }
    return {};
}

void EcuProtocol::setStoredCodes(EcuKind kind, const QByteArray& data) { stored_[idx(kind)] = data; }

void EcuProtocol::setCurrentCodes(EcuKind kind, const QByteArray& data) { current_[idx(kind)] = data; }

// Every kind other than the engine and the airbag gets an empty list.
QByteArray EcuProtocol::noCodes(EcuKind kind) {
    // code 55: no malfunction
    if (kind == EcuKind::Engine) return QByteArray::fromHex("5500");
    if (kind == EcuKind::Airbag) return QByteArray::fromHex("0000");
    return {};
}

QByteArray EcuProtocol::defaultEcuIdentification() {
    QByteArray d(22, '\0');
    d[0] = char(0x00);
    d[1] = char(0x01);
    d[2] = char(0x12);  // ECU number 1234-23710-...
    d[3] = char(0x34);
    d[7] = char(0x1F);   // supported bits of register 13
    d[8] = char(0xC0);   // register 21
    d[10] = char(0xE3);  // register 1E
    d[11] = char(0x69);  // register 1F
    // Only the five characters are copied, to bytes 17..21, and the terminating NUL is left out.
    const char tail[] = "2U402";
    for (int i = 0; i < 5; ++i) d[17 + i] = tail[i];
    return d;
}

// A byte set by setMemoryByte or an image takes precedence; any other address gets a value
// computed from the address alone, the same each time it is read.
quint8 EcuProtocol::memoryByte(quint16 address) const {
    const auto it = memory_.constFind(address);
    return it != memory_.cend() ? *it : defaultMemoryByte(address);
}

// Bytes that would fall past FFFF are dropped: base FFF0 with 32 bytes stores only 16 of them.
void EcuProtocol::setMemoryImage(quint16 base, const QByteArray& bytes) {
    for (qsizetype i = 0; i < bytes.size() && base + i <= 0xFFFF; ++i)
        memory_.insert(quint16(base + i), quint8(bytes[i]));
}

// Reads at most 64 KiB. The result is false only when the file cannot be opened, so an empty file
// still gives true and changes nothing.
bool EcuProtocol::loadMemoryImage(const QString& path, quint16 base) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    setMemoryImage(base, f.read(0x10000));
    return true;
}

quint8 EcuProtocol::defaultMemoryByte(quint16 address) {
    const unsigned a = address;
    if (a >= 0x8000) return quint8((a * 37u + (a >> 8) * 11u + 0x5Au) & 0xFFu);  // program memory
    return quint8((a & 0xFFu) ^ (a >> 8));                                       // RAM and registers
}

// The acknowledgement is the bitwise complement of the command: 5A is answered with A5, or A4
// under the wrongAck fault.
QByteArray EcuProtocol::ack(quint8 command) const {
    return QByteArray(1, char(quint8(~command) ^ (faults_.wrongAck ? 0x01 : 0x00)));
}

QByteArray EcuProtocol::echo(quint8 byte) const {
    return QByteArray(1, char(byte ^ (faults_.wrongEcho ? 0x01 : 0x00)));
}

// A silent ECU answers nothing but still counts the stop bytes it hears while idle or streaming.
// An override for the byte replaces whatever react() gave, even an empty reply, in any state.
QByteArray EcuProtocol::receive(quint8 byte) {
    if (faults_.silent) {
        if (byte == kStop && (state_ == State::Idle || state_ == State::Streaming)) ++stopBytes_;
        return {};
    }
    QByteArray reply = react(byte);
    const auto it = overrides_.constFind(byte);
    if (it != overrides_.cend()) reply = *it;
    return reply;
}

QByteArray EcuProtocol::react(quint8 byte) {
    switch (state_) {
    case State::Streaming: {
        // a streaming ECU listens for the stop byte only; CF follows the
        // frame in progress (the caller queues it behind that frame)
        if (byte != kStop) return {};
        // The first frame (or the one-shot reply) starts as soon as F0 is
        // in: a stop byte that came before the sender got round to it (a
        // busy machine ran this thread late) still finds it on the line
        // ahead of CF.
        QByteArray reply = firstFramePending_ ? nextFrame() : QByteArray();
        firstFramePending_ = false;
        ++stopBytes_;
        state_ = State::Idle;
        oneShot_ = false;
        // Clearing the wake-up history keeps bytes heard before the stream from adding to a
        // wake-up match after it.
        streamItems_.clear();
        history_.clear();
        return reply.append(char(kStopAck));
    }
    case State::AwaitRegister:
        state_ = State::Idle;
        // Either way the state returns to Idle, so the next byte is read as a command again.
        if (!awake_ || !supports(*awake_, byte))
            return unsupportedReply_ >= 0 ? QByteArray(1, char(quint8(unsupportedReply_))) : QByteArray();
        items_.append(Item{false, byte, 0});
        pending_ = Pending::Items;
        return echo(byte);
    case State::AwaitAddressHigh:
        addressHigh_ = byte;
        state_ = State::AwaitAddressLow;
        return echo(byte);
    case State::AwaitAddressLow:
        // The two address bytes form one memory item, with the high byte first.
        items_.append(Item{true, 0, quint16(addressHigh_ << 8 | byte)});
        pending_ = Pending::Items;
        state_ = State::Idle;
        return echo(byte);
    case State::AwaitTestId:
        testId_ = byte;
        testValue_.clear();
        // A/C tests take two value bytes, except test 41; every other test takes one.
        testValuesNeeded_ = (awake_ == EcuKind::AC && byte != 0x41) ? 2 : 1;
        state_ = State::AwaitTestValue;
        return echo(byte);
    case State::AwaitTestValue:
        // value bytes are data, even 30 or 5A
        testValue_.append(char(byte));
        if (testValue_.size() >= testValuesNeeded_) {
            tests_.append(ActiveTest{*awake_, testId_, testValue_});
            // Engine test 88 stores its value as the cut mask and pulls the drive's car over to
            // idle.
            if (awake_ == EcuKind::Engine && testId_ == 0x88) {
                cylinderCut_ = quint8(testValue_[0]);
                drive_.cylinderCut(cylinderCut_);
            }
            // Engine test 8B counts as a self-learn clear only when its value is the single byte
            // 00.
            if (awake_ == EcuKind::Engine && testId_ == 0x8B && testValue_ == QByteArray(1, '\0')) ++selfLearnClears_;
            state_ = State::Idle;
        }
        return {};
    case State::Idle:
        break;
    }

    // wake-up: the last three bytes received while idle
    history_.append(char(byte));
    if (history_.size() > 3) history_.remove(0, 1);
    if (history_.size() == 3) {
        for (int k = 0; k < kEcuKindCount; ++k) {
            if (!answering_[k]) continue;
            const auto& ib = init_[k];
            // The kinds are checked in enum order, so when two answering kinds share wake-up bytes
            // the first of them wakes.
            if (quint8(history_[0]) == ib[0] && quint8(history_[1]) == ib[1] && quint8(history_[2]) == ib[2]) {
                awake_ = EcuKind(k);
                items_.clear();
                pending_ = Pending::None;
                history_.clear();
                // The reply is the complement of the third wake-up byte, with its low bit flipped
                // under the wrongInitReply fault.
                return QByteArray(1, char(quint8(~ib[2]) ^ (faults_.wrongInitReply ? 0x01 : 0x00)));
            }
        }
    }

    // Stop bytes are counted before anything is awake, but only an awake ECU answers them or any
    // command.
    if (byte == kStop) ++stopBytes_;
    if (!awake_) return {};

    switch (byte) {
    // A stop byte while idle drops the collected request and is acknowledged.
    case kStop:
        items_.clear();
        pending_ = Pending::None;
        return QByteArray(1, char(kStopAck));
    case 0x5A:
        state_ = State::AwaitRegister;
        return ack(byte);
    case 0xC9:
        state_ = State::AwaitAddressHigh;
        return ack(byte);
    case 0x0A:
        state_ = State::AwaitTestId;
        return ack(byte);
    case 0x9F:
        items_.clear();
        pending_ = Pending::StreamAll;
        return ack(byte);
    case 0xD0:
    case 0xD1:
    case 0x51:
    case 0xC1:
        items_.clear();
        pending_ = Pending::Diag;
        diagCommand_ = byte;
        return ack(byte);
    // F0 itself gets no answer; the first frame follows through nextFrame().
    case 0xF0:
        startStream();
        return {};
    default:
        return {};
    }
}

// F0 has no effect when nothing is pending. Items become a repeating stream, stream-all streams
// the supported registers, and a diagnostic command becomes one frame of data.
void EcuProtocol::startStream() {
    const EcuKind kind = *awake_;
    switch (pending_) {
    case Pending::None:
        return;
    case Pending::Items:
        streamItems_ = items_;
        oneShot_ = false;
        break;
    case Pending::StreamAll:
        streamItems_.clear();
        for (int r : supported_[idx(kind)]) {
            // the engine's second part is requested register by register
            if (kind == EcuKind::Engine && r > 0x23) continue;
            streamItems_.append(Item{false, r, 0});
        }
        oneShot_ = false;
        break;
    case Pending::Diag:
        // Clearing copies the cleared list over the stored codes before diagData() reads them, so
        // the reply already shows the cleared state.
        if (diagCommand_ == 0xC1) {
            stored_[idx(kind)] = cleared_[idx(kind)];
            ++codeClears_;
        }
        oneShotData_ = diagData(diagCommand_);
        oneShot_ = true;
        break;
    }
    items_.clear();
    pending_ = Pending::None;
    // An empty item list starts no stream: the ECU stays idle.
    if (!oneShot_ && streamItems_.isEmpty()) return;
    state_ = State::Streaming;
    firstFramePending_ = true;
}

QByteArray EcuProtocol::diagData(quint8 command) const {
    const EcuKind kind = *awake_;
    switch (command) {
    case 0xD0: return ident_;
    case 0x51: return current_[idx(kind)];
    default: return stored_[idx(kind)];  // D1, C1 (after clearing)
    }
}

// The silent and noFrames faults make this false, which keeps nextFrame() from building any frame.
bool EcuProtocol::streaming() const { return state_ == State::Streaming && !faults_.silent && !faults_.noFrames; }

QByteArray EcuProtocol::nextFrame() {
    if (!streaming()) return {};
    // The engine ran on while the ECU did not stream (a command and a new
    // stream request going out at the adaptor's pace): the first frame of a
    // stream shows it settled for that real time.
    const qint64 nowNs =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
    // The engine settles only before a stream's first frame, and only once some frame has been
    // sent before.
    if (firstFramePending_ && lastFrameNs_ > 0) drive_.settle(double(nowNs - lastFrameNs_) / 1e9);
    lastFrameNs_ = nowNs;
    QByteArray data;
    if (oneShot_) {
        data = oneShotData_;
    } else {
        for (const Item& it : streamItems_)
            data += it.memory ? QByteArray(1, char(memoryByte(it.address))) : registerBytes(*awake_, it.reg);
    }
    // The ffInData fault replaces the first data byte with the frame-start byte.
    if (faults_.ffInData && !data.isEmpty()) data[0] = char(kFrameStart);
    QByteArray frame = faults_.garbageBetweenFrames;
    frame.append(char(kFrameStart));
    // The length byte counts the data only. lengthDelta applies to streams, not to one-shot
    // replies, and the sum wraps modulo 256.
    frame.append(char(quint8(data.size() + (oneShot_ ? 0 : faults_.lengthDelta))));
    frame.append(data);
    ++framesSent_;
    ++tick_;
    // The frame's line time moves the drive on: a frame of 12 bytes takes 12 * 10 / 9600 + 0.002 =
    // 0.0145 s.
    drive_.advance(lineSeconds(frame.size()));
    firstFramePending_ = false;
    // A one-shot reply is a single frame; after it the ECU goes back to Idle.
    if (oneShot_) {
        oneShot_ = false;
        state_ = State::Idle;
    }
    return frame;
}

// Resets only the conversation. The counters, the recorded tests, tick_, the drive, the codes and
// the memory are all kept.
void EcuProtocol::sleep() {
    awake_.reset();
    state_ = State::Idle;
    pending_ = Pending::None;
    items_.clear();
    streamItems_.clear();
    oneShot_ = false;
    firstFramePending_ = false;
    history_.clear();
}

double EcuProtocol::engineRpm(double scenarioRpm) const {
    // The override is looked up by the present cut mask, so a value set for mask 00 replaces the
    // engine speed even when no cylinder is cut.
    const auto it = cutRpm_.constFind(cylinderCut_);
    return it != cutRpm_.cend() ? *it : scenarioRpm;
}

}  // namespace consultsim
