#include "link/FrameDispatch.h"

#include "common/BitOperations.h"
#include "link/SerialLink.h"
#include "params/ParamCatalogue.h"

namespace tw {

namespace {

// Cursor over the frame's bytes for one walk.
struct Walker {
    const QByteArray& frame;
    qsizetype cursor = 0;

    // Cuts the next register of `width` bytes (1 or 2) into `out`. Returns
    // false, writing nothing, when the frame ends before the register does;
    // the cursor moves past the register either way.
    bool cut(int width, RegisterBytes& out) {
        const qsizetype at = cursor;
        cursor += width;
        if (frame.size() - at < width) return false;
        out.byte[0] = static_cast<std::uint8_t>(frame[at]);
        out.byte[1] = width == 2 ? static_cast<std::uint8_t>(frame[at + 1]) : 0;
        out.count = width;
        return true;
    }

    // HICAS: the byte after the one just cut, not consumed, as the second
    // byte; 0 past the end of the frame.
    void lookAhead(RegisterBytes& out) const {
        out.byte[1] = cursor < frame.size() ? static_cast<std::uint8_t>(frame[cursor]) : 0;
        out.count = 2;
    }
};

void EndFrame(AppState& state, const DispatchHooks& hooks) {
    state.Rx.Frame.resize(0);
    state.Rx.RxByteHex.resize(0);
    if (hooks.streamPort) hooks.streamPort->setRThreshold(1);
}

void AppendToLogs(AppState& state, const DispatchHooks& hooks, bool randomToo) {
    LogState& log = state.Log;
    if (log.SequenceRecording) {
        if (hooks.appendSequenceLog) hooks.appendSequenceLog(BytesHex(state.Rx.Frame));
        ++log.LogFrameCount;
        if (hooks.showFrameCount) hooks.showFrameCount(log.LogFrameCount);
    }
    if (randomToo && log.RandomRecording) {
        if (hooks.writeRandomLog) hooks.writeRandomLog(BytesHex(state.Rx.Frame));
        ++log.LogFrameCount;
        ++log.RandomRecordNo;
        if (hooks.showFrameCount) hooks.showFrameCount(log.LogFrameCount);
    }
}

// Walks the catalogue of `kind` over the frame: each requested register is
// cut and handed to its decoder. A register cut short by the end of the
// frame is not decoded (the partner's byte of an engine pair is read only as
// the second byte of its pair). HICAS: while 02 is requested every step also
// reads the byte that follows its own (02's value is its byte * 256 + that
// byte).
void Walk(AppState& state, EcuKind kind, ValueSet& set) {
    ValueSet::Batch batch(set);
    const auto& requested = state.Registers.RegisterRequested;
    const bool lookAhead = kind == EcuKind::Hicas && requested[0x02];
    Walker w{state.Rx.Frame};
    RegisterBytes in;
    for (const ParamInfo& p : ParamCatalogue(kind)) {
        if (!requested[std::size_t(p.reg)] || !w.cut(p.width, in)) continue;
        if (lookAhead) w.lookAhead(in);
        in.reg = p.reg;
        in.field = p.field;
        if (p.decoder) p.decoder(state, in);
    }
}

// The steps every stream frame shares: watchdog, log append, the walk, then
// the frame emptied and the port re-armed. A failure inside the log or the
// walk drops the rest of that frame only.
void DispatchFrame(AppState& state, const DispatchHooks& hooks, EcuKind kind, ValueSet& set, bool logSequence,
                   bool logRandom) {
    try {
        if (hooks.restartWatchdog) hooks.restartWatchdog();
        if (hooks.frameBytes) hooks.frameBytes(state.Rx.Frame);
        if (logSequence) AppendToLogs(state, hooks, logRandom);
        Walk(state, kind, set);
    } catch (...) {
        // the frame is lost; the stream goes on with the next one
    }
    EndFrame(state, hooks);
}

}  // namespace

void ProcessEngineFrame(AppState& state, const DispatchHooks& hooks) {
    DispatchFrame(state, hooks, EcuKind::Engine, state.Engine, true, true);
}

void ProcessTransFrame(AppState& state, const DispatchHooks& hooks) {
    DispatchFrame(state, hooks, EcuKind::Trans, state.Trans, true, false);
}

void ProcessHicasFrame(AppState& state, const DispatchHooks& hooks) {
    DispatchFrame(state, hooks, EcuKind::Hicas, state.Hicas, false, false);
}

void ProcessACFrame(AppState& state, const DispatchHooks& hooks) {
    DispatchFrame(state, hooks, EcuKind::AC, state.AC, false, false);
}

void ProcessEngine2Frame(AppState& state, const DispatchHooks& hooks) {
    DispatchFrame(state, hooks, EcuKind::Engine2, state.Engine2, false, false);
}

void ProcessStreamFrame(AppState& state, const DispatchHooks& hooks) {
    switch (state.CurrentModule) {
    case EcuKind::Engine: ProcessEngineFrame(state, hooks); break;
    case EcuKind::Trans: ProcessTransFrame(state, hooks); break;
    case EcuKind::Hicas: ProcessHicasFrame(state, hooks); break;
    case EcuKind::AC: ProcessACFrame(state, hooks); break;
    case EcuKind::Engine2: ProcessEngine2Frame(state, hooks); break;
    case EcuKind::Airbag: break;
    }
}

void ProcessCodeFrame(AppState& state, const CodeFrameHooks& hooks) {
    if (!state.LinkUp) return;
    DecodeState& d = state.Decode;
    d.ValueHex[0] = BytesHex(state.Rx.Frame);
    const QString& code = d.RegCode;
    const EcuKind module = state.CurrentModule;
    const int check = hooks.Check1State ? hooks.Check1State() : 0;
    const std::function<void()>* target = nullptr;
    if (code == QLatin1String("D0")) {
        target = &hooks.DecodeEcuInfo;
    } else if (code == QLatin1String("D1") || code == QLatin1String("C1")) {
        if (module == EcuKind::Engine || module == EcuKind::Engine2) {
            if (check == 0) target = &hooks.ShowStoredCodesTwoDigit;
            else if (check == 1) target = &hooks.ShowStoredCodesFourDigit;
        } else if (module == EcuKind::Trans) {
            target = &hooks.ShowTransCodes;
        } else if (module == EcuKind::Airbag) {
            target = &hooks.ShowAirbagCodes;
        }
    } else if (code == QLatin1String("51")) {
        if (check == 0) target = &hooks.ShowCurrentCodesTwoDigit;
        else if (check == 1) target = &hooks.ShowCurrentCodesFourDigit;
    }
    if (!target || !*target) return;
    try {
        (*target)();
    } catch (...) {
        // a failing code decoder loses this reply only
    }
}

}  // namespace tw
