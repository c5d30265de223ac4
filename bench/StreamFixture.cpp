/*
 * Builds byte streams from a simulated ECU for each register set and runs them through the
 * program's receive path. StreamKinds lists the register sets. GenerateStream and
 * GenerateSteadyStream wake a fresh simulator with StartStream and collect its frames. Pipeline
 * owns an AppState in a temporary directory, set up to expect exactly the registers of one kind.
 * Its feed cuts the bytes into reads and hands each read to AssembleStreamBytes, whose hand-over
 * dispatches complete frames and counts them. A Pipeline should be fed only streams generated from
 * the same kind, or the expected frame length will not match.
 */
#include "StreamFixture.h"

#include <random>

#include "common/TimerHelpers.h"
#include "link/FrameAssembler.h"

namespace twbench {

using SimKind = consultsim::EcuKind;
using consultsim::EcuProtocol;

namespace {

// Both ends are included and any value in `except` is skipped, so Range(0x00, 0x13, {0x0E, 0x10})
// gives 20 - 2 = 18 registers, and ENGINE's added 0x16 makes 19.
QList<int> Range(int first, int last, const QList<int>& except = {}) {
    QList<int> out;
    for (int r = first; r <= last; ++r)
        if (!except.contains(r)) out << r;
    return out;
}

}  // namespace

// The width of each register comes from the simulator's protocol, so a two-byte register adds 2.
// The sum is the N that Pipeline sets as ExpectedFrameLength; for N = 19, lineRateFps gives 960 /
// 21 ≈ 45.7.
int StreamKind::frameDataBytes() const {
    int n = 0;
    for (int r : registers) n += EcuProtocol::registerWidth(ecu, r);
    return n;
}

// The list is built once, on the first call. The benchmarks pick a kind by its index, so
// reordering these entries changes what each argument means.
const QList<StreamKind>& StreamKinds() {
    static const QList<StreamKind> kinds = {
        // 00-13 less 0E and 10 (not fitted), then 16: the 19 the engine
        // request takes when everything is selected (14/15 does not fit).
        {"ENGINE", SimKind::Engine, Range(0x00, 0x13, {0x0E, 0x10}) + QList<int>{0x16}, false},
        {"TRANS", SimKind::Trans, Range(0x00, 0x11), true},
        {"HICAS", SimKind::Hicas, Range(0x01, 0x06), true},
        // 20-2F, 40, 41, 42: the limit of 19 leaves out 43 and 47
        {"AC", SimKind::AC, Range(0x20, 0x2F) + QList<int>{0x40, 0x41, 0x42}, false},
        {"ENGINE2", SimKind::Engine, Range(0x25, 0x39, {0x2B, 0x2C, 0x2D}), false},
    };
    return kinds;
}

namespace {

// The simulated ECU, woken and streaming the registers of `kind`.
void StartStream(EcuProtocol& ecu, const StreamKind& kind) {
    ecu.setScenario(consultsim::Scenario::Rev);
    // The wake-up bytes are fed one at a time, as the simulator would receive them from the line.
    for (quint8 b : ecu.initBytes(kind.ecu)) ecu.receive(b);
    // Kinds with a length probe send only 9F, never their register list; the others send one 5A
    // plus register pair for each register, in ascending order.
    if (kind.lengthProbe) {
        ecu.receive(0x9F);
    } else {
        for (int r : kind.registers) {
            ecu.receive(0x5A);
            ecu.receive(quint8(r));
        }
    }
    // Frames come from nextFrame only once the closing F0 has been received.
    ecu.receive(0xF0);
}

}  // namespace

GeneratedStream GenerateStream(const StreamKind& kind, int frames, std::uint32_t seed) {
    EcuProtocol ecu;
    StartStream(ecu, kind);
    // The default seed of 1 makes every run produce the same bytes.
    std::minstd_rand rng(seed);
    static constexpr quint8 kAnswers[] = {0xA5, 0x60, 0xCF, 0x10, 0x00, 0x5A};
    GeneratedStream out;
    const int n = kind.frameDataBytes();
    for (int i = 0; i < frames; ++i) {
        QByteArray frame = ecu.nextFrame();
        if (rng() % 8 == 0) {
            const int junk = 1 + int(rng() % 6);
            for (int j = 0; j < junk; ++j) {
                // answer bytes or any byte but FF
                const quint8 b = rng() % 2 ? kAnswers[rng() % 6] : quint8(rng() % 0xFF);
                out.bytes.append(char(b));
            }
        }
        // Frame bytes 0 and 1 come before the data, so the forced FF lands at data index 0 to N-1.
        // The n > 0 test keeps the modulo from dividing by zero.
        if (rng() % 16 == 0 && n > 0) frame[2 + int(rng() % unsigned(n))] = char(0xFF);
        out.bytes.append(frame);
        ++out.frames;
    }
    return out;
}

GeneratedStream GenerateSteadyStream(const StreamKind& kind, int frames) {
    EcuProtocol ecu;
    StartStream(ecu, kind);
    // Only the first frame is taken, so every copy carries the same values.
    const QByteArray frame = ecu.nextFrame();
    GeneratedStream out;
    out.bytes = frame.repeated(frames);
    out.frames = frames;
    return out;
}

// dir_ is declared before state_, so the temporary directory exists when AppState receives its
// paths.
Pipeline::Pipeline(const StreamKind& kind)
    : state_(std::make_unique<tw::AppState>(dir_.filePath(QStringLiteral("settings.ini")),
                                             dir_.filePath(QStringLiteral("data")))),
      port_([](int) { return QString(); }) {
    tw::AppState& s = *state_;
    // The module text must be one EcuKindFromText knows; the optional is dereferenced without a
    // check.
    s.CurrentModule = *tw::EcuKindFromText(QString::fromLatin1(kind.module));
    s.LinkUp = true;
    s.Settings.TempUnit = QStringLiteral("C");
    s.Settings.SpeedUnit = QStringLiteral("KPH");
    s.Settings.RefreshDelayMs = 0;
    s.RawDisplayBase = QStringLiteral("HEX");
    for (int r : kind.registers) {
        s.Registers.RegisterValid[std::size_t(r)] = true;
        s.Registers.RegisterSelected[std::size_t(r)] = true;
        s.Registers.RegisterRequested[std::size_t(r)] = true;
    }
    // This must equal the N of the generated frames, or the assembler will split them wrongly.
    s.Rx.ExpectedFrameLength = kind.frameDataBytes();

    watchdog_.setSingleShot(false);
    watchdog_.setInterval(10000);
    listener_.watchdog = &watchdog_;

    // The data screens listen for changes and repaint later, once per frame.
    for (tw::ValueSet* set : {static_cast<tw::ValueSet*>(&s.Engine), static_cast<tw::ValueSet*>(&s.Trans),
                              static_cast<tw::ValueSet*>(&s.Hicas), static_cast<tw::ValueSet*>(&s.AC),
                              static_cast<tw::ValueSet*>(&s.Engine2)})
        QObject::connect(set, &tw::ValueSet::changed, [this] { ++updates_; });
}

// The watchdog is stopped before the members are destroyed, so it cannot fire during destruction.
Pipeline::~Pipeline() { watchdog_.stop(); }

void Pipeline::feed(const QByteArray& bytes, int chunk) {
    tw::AppState& state = *state_;
    tw::RxState& rx = state.Rx;
    tw::SerialLink& port = port_;
    const std::function<void()> dispatch = [this] {
        tw::ProcessStreamFrame(*state_, &listener_, &port_);
        ++frames_;
    };
    const char* data = bytes.constData();
    const qsizetype size = bytes.size();
    // `chunk` must be positive, or `at` never advances. The last read can be short: 100 bytes in
    // chunks of 16 are read as six reads of 16 and one of 4.
    for (qsizetype at = 0; at < size; at += chunk) {
        const qsizetype n = std::min<qsizetype>(chunk, size - at);
        // The hand-over of StreamReceiveEvent, step for step.
        tw::AssembleStreamBytes(rx, data + at, n,
                                [&]() -> bool {
                                    // Assembly goes on only while the hand-over answers Continue.
                                    return tw::HandOverStreamFrame(state, port, dispatch) == tw::HandOver::Continue;
                                });
    }
}

}  // namespace twbench
