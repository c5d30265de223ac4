// Stream path: frame assembly with the hand-over of the stream receive event,
// then the dispatcher, decoders and value model of every register set.
//
// Input: [module] [options] [9 bytes: requested registers 00..47]
//        [length byte] [link-drop frame] [read size] then the bytes of the
// port (or, in playback mode, one frame text as a log would hand it back).
//
// Checked: only frames with the announced length are handed over, the frame
// text a recording stores is exactly the frame's data in hex, each frame
// ends with the frame text emptied and receive events re-armed, and every
// value field holds a short printable text.
#include <QTimer>
#include <functional>
#include <memory>

#include "FuzzSupport.h"
#include "common/AppState.h"
#include "common/TimerHelpers.h"
#include "link/FrameAssembler.h"
#include "link/FrameDispatch.h"
#include "link/SerialLink.h"
#include "params/ParamCatalogue.h"

namespace {

using namespace tw;

constexpr EcuKind kModules[] = {EcuKind::Engine, EcuKind::Trans, EcuKind::Hicas, EcuKind::AC, EcuKind::Engine2, EcuKind::Airbag};

// The frame length the request of `module` announces for these registers:
// the bytes of every requested register of its catalogue.
int AnnouncedLength(EcuKind module, const RegisterFlags& flags) {
    int n = 0;
    for (const ParamInfo& p : ParamCatalogue(module))
        if (flags.RegisterRequested[std::size_t(p.reg)]) n += p.width;
    return n;
}

bool IsUpperHex(const QString& s) {
    for (QChar c : s) {
        const char16_t u = c.unicode();
        if (!((u >= '0' && u <= '9') || (u >= 'A' && u <= 'F'))) return false;
    }
    return true;
}

void CheckFields(const ValueSet& set) {
    for (int i = 0; i < set.fieldCount(); ++i) {
        const QString& t = set.text(i);
        TW_FUZZ_CHECK(t.size() <= 24);
        for (QChar c : t) TW_FUZZ_CHECK(c.unicode() >= 0x20 && c.unicode() < 0x7F);
    }
}

}  // namespace

TW_FUZZ_TARGET(in) {
    AppState state(twfuzz::InFolder("settings.ini"), twfuzz::InFolder("data"));
    SerialLink port([](int) { return QString(); });  // never opened
    QTimer watchdog;
    watchdog.setInterval(10000);

    state.CurrentModule = kModules[in.byte() % 6];
    const std::uint8_t opt = in.byte();
    state.Settings.TempUnit = (opt & 0x01) ? QStringLiteral("F") : QStringLiteral("C");
    state.Settings.SpeedUnit = (opt & 0x02) ? QStringLiteral("MPH") : QStringLiteral("KPH");
    if (opt & 0x04) {  // unit texts that match neither choice
        state.Settings.TempUnit = QStringLiteral("K");
        state.Settings.SpeedUnit.clear();
    }
    state.RawDisplayBase = (opt & 0x08) ? QStringLiteral("HEX") : QStringLiteral("DECIMAL");
    state.Log.SequenceRecording = opt & 0x10;
    state.Log.RandomRecording = opt & 0x20;
    const bool rawLength = opt & 0x40;
    const bool playback = opt & 0x80;
    for (int b = 0; b < 9; ++b) {
        const std::uint8_t bits = in.byte();
        for (int k = 0; k < 8; ++k) state.Registers.RegisterRequested[std::size_t(b * 8 + k)] = (bits >> k) & 1;
    }
    const std::uint8_t lengthByte = in.byte();
    state.Rx.ExpectedFrameLength = rawLength ? lengthByte : AnnouncedLength(state.CurrentModule, state.Registers);
    const int dropAfter = in.byte();  // frames before the link goes down; 0 never
    const int readSize = 1 + in.byte() * 4;
    state.LinkUp = true;
    // The airbag kind streams nothing: its frames have no dispatcher.
    const bool dispatched = state.CurrentModule != EcuKind::Airbag;

    int logged = 0;
    // What the module session does with a frame: the watchdog restart and
    // the log writes (checked here).
    struct Listener : FrameListener {
        std::function<void()> frame;
        std::function<void(const QString&)> log;
        void onFrame(const QByteArray&) override { frame(); }
        void onSequenceLog(const QString& f) override { log(f); }
        void onRandomLog(const QString& f) override { log(f); }
    } listener;
    listener.frame = [&] { RestartTimer(watchdog); };
    listener.log = [&](const QString& frameHex) {
        ++logged;
        if (playback) return;
        TW_FUZZ_CHECK(frameHex.size() == 2 * qsizetype(state.Rx.ExpectedFrameLength));
        TW_FUZZ_CHECK(IsUpperHex(frameHex));
    };

    if (playback) {
        // A frame as playback hands it over: whatever the file held.
        state.Rx.Frame = QByteArray(in.rest(), qsizetype(std::min<std::size_t>(in.restSize(), 300)));
        ProcessStreamFrame(state, &listener, &port);
        if (dispatched) TW_FUZZ_CHECK(state.Rx.Frame.isEmpty());
    } else {
        int frames = 0;
        // The hand-over of StreamReceiveEvent, with the dispatcher of the
        // module as the module session wires it.
        auto onFrame = [&]() -> bool {
            if (!state.LinkUp) return false;
            TW_FUZZ_CHECK(state.Rx.FrameLength == state.Rx.ExpectedFrameLength);
            TW_FUZZ_CHECK(state.Rx.Frame.size() == qsizetype(state.Rx.FrameLength));
            const HandOver h =
                HandOverStreamFrame(state, port, [&] { ProcessStreamFrame(state, &listener, &port); });
            TW_FUZZ_CHECK(h == HandOver::Continue);  // refresh delay 0
            if (dispatched) {
                TW_FUZZ_CHECK(state.Rx.Frame.isEmpty());
                TW_FUZZ_CHECK(port.RThreshold() == 1);
            }
            if (++frames == dropAfter) state.LinkUp = false;
            return true;
        };
        const char* bytes = in.rest();
        const std::size_t total = in.restSize();
        for (std::size_t at = 0; at < total && state.LinkUp; at += std::size_t(readSize)) {
            const std::size_t n = std::min(std::size_t(readSize), total - at);
            if (n > 900 && !state.Rx.InFrame) {  // the flush of a full input buffer
                state.Rx.SawFrameStart = false;
                state.Rx.Frame.resize(0);
                continue;
            }
            AssembleStreamBytes(state.Rx, bytes + at, qsizetype(n), onFrame);
            TW_FUZZ_CHECK(state.Rx.FrameBytesCollected >= 0 && state.Rx.FrameBytesCollected <= 255);
        }
    }
    TW_FUZZ_CHECK(state.Log.LogFrameCount == logged);
    CheckFields(state.Engine);
    CheckFields(state.Trans);
    CheckFields(state.Hicas);
    CheckFields(state.AC);
    CheckFields(state.Engine2);
}
