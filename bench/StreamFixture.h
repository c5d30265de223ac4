#pragma once
// A recorded stream of one register set and the receive path the program
// runs it through: frame assembly (AssembleStreamBytes with the hand-over of
// StreamReceiveEvent), the dispatcher of the module, the decoders and the
// value model, with the no-data watchdog restarted per frame as the module
// menu does and a screen-like listener on every value set.
#include <QByteArray>
#include <QList>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdint>
#include <memory>

#include "EcuProtocol.h"
#include "common/AppState.h"
#include "common/TimerHelpers.h"
#include "link/FrameDispatch.h"
#include "link/SerialLink.h"

namespace twbench {

struct StreamKind {
    const char* module;          // CurrentModule
    consultsim::EcuKind ecu;
    QList<int> registers;        // requested, ascending
    bool lengthProbe;            // the request is 9F F0 (A/T, HICAS)
    int frameDataBytes() const;  // N of each frame
    double lineRateFps() const { return 960.0 / (frameDataBytes() + 2); }
};

// ENGINE (19 registers), TRANS, HICAS, AC, ENGINE2 as the requests of a
// fully supported ECU take them.
const QList<StreamKind>& StreamKinds();

struct GeneratedStream {
    QByteArray bytes;
    int frames = 0;
};

// `frames` frames of the simulated ECU in its "rev" scenario (values change
// every frame), with junk (answer bytes, never FF) before about every eighth
// frame and one data byte forced to FF in about every sixteenth.
GeneratedStream GenerateStream(const StreamKind& kind, int frames, std::uint32_t seed = 1);

// `frames` copies of one clean frame: an engine holding steady, so no value
// text changes after the first frame.
GeneratedStream GenerateSteadyStream(const StreamKind& kind, int frames);

class Pipeline {
public:
    explicit Pipeline(const StreamKind& kind);
    ~Pipeline();

    // Feeds the bytes in reads of `chunk` bytes, as successive receive
    // events would deliver them.
    void feed(const QByteArray& bytes, int chunk);

    tw::AppState& state() { return *state_; }
    std::uint64_t framesDecoded() const { return frames_; }
    std::uint64_t screenUpdates() const { return updates_; }

private:
    QTemporaryDir dir_;
    std::unique_ptr<tw::AppState> state_;
    tw::SerialLink port_;  // never opened: RThreshold and the pause as the handler uses them
    QTimer watchdog_;
    // What the module session does with each frame: restart the watchdog.
    struct Listener : tw::FrameListener {
        QTimer* watchdog = nullptr;
        void onFrame(const QByteArray&) override { tw::RestartTimer(*watchdog); }
    } listener_;
    std::uint64_t frames_ = 0;
    std::uint64_t updates_ = 0;
};

}  // namespace twbench
