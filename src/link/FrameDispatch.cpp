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

void EndFrame(AppState& state, SerialLink* streamPort) {
    state.Rx.Frame.resize(0);
    state.Rx.RxByteHex.resize(0);
    if (streamPort) streamPort->setRThreshold(1);
}

void AppendToLogs(AppState& state, FrameListener* listener, bool randomToo) {
    LogState& log = state.Log;
    if (log.SequenceRecording) {
        if (listener) listener->onSequenceLog(BytesHex(state.Rx.Frame));
        ++log.LogFrameCount;
        if (listener) listener->onLogFrameCount(log.LogFrameCount);
    }
    if (randomToo && log.RandomRecording) {
        if (listener) listener->onRandomLog(BytesHex(state.Rx.Frame));
        ++log.LogFrameCount;
        ++log.RandomRecordNo;
        if (listener) listener->onLogFrameCount(log.LogFrameCount);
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
void DispatchFrame(AppState& state, FrameListener* listener, SerialLink* streamPort, EcuKind kind, ValueSet& set,
                   bool logSequence, bool logRandom) {
    try {
        if (listener) listener->onFrame(state.Rx.Frame);
        if (logSequence) AppendToLogs(state, listener, logRandom);
        Walk(state, kind, set);
        ++state.Rx.FramesDecoded;
    } catch (...) {
        // the frame is lost; the stream goes on with the next one
    }
    EndFrame(state, streamPort);
}

}  // namespace

void ProcessEngineFrame(AppState& state, FrameListener* listener, SerialLink* streamPort) {
    DispatchFrame(state, listener, streamPort, EcuKind::Engine, state.Engine, true, true);
}

void ProcessTransFrame(AppState& state, FrameListener* listener, SerialLink* streamPort) {
    DispatchFrame(state, listener, streamPort, EcuKind::Trans, state.Trans, true, false);
}

void ProcessHicasFrame(AppState& state, FrameListener* listener, SerialLink* streamPort) {
    DispatchFrame(state, listener, streamPort, EcuKind::Hicas, state.Hicas, false, false);
}

void ProcessACFrame(AppState& state, FrameListener* listener, SerialLink* streamPort) {
    DispatchFrame(state, listener, streamPort, EcuKind::AC, state.AC, false, false);
}

void ProcessEngine2Frame(AppState& state, FrameListener* listener, SerialLink* streamPort) {
    DispatchFrame(state, listener, streamPort, EcuKind::Engine2, state.Engine2, false, false);
}

void ProcessStreamFrame(AppState& state, FrameListener* listener, SerialLink* streamPort) {
    switch (state.CurrentModule) {
    case EcuKind::Engine: ProcessEngineFrame(state, listener, streamPort); break;
    case EcuKind::Trans: ProcessTransFrame(state, listener, streamPort); break;
    case EcuKind::Hicas: ProcessHicasFrame(state, listener, streamPort); break;
    case EcuKind::AC: ProcessACFrame(state, listener, streamPort); break;
    case EcuKind::Engine2: ProcessEngine2Frame(state, listener, streamPort); break;
    case EcuKind::Airbag: break;
    }
}

CodeReply RouteCodeReply(EcuKind module, int command, int fourDigit) {
    switch (command) {
    case 0xD0: return CodeReply::EcuInfo;
    case 0xD1:
    case 0xC1:
        if (module == EcuKind::Engine || module == EcuKind::Engine2) {
            if (fourDigit == 0) return CodeReply::StoredTwoDigit;
            if (fourDigit == 1) return CodeReply::StoredFourDigit;
            return CodeReply::None;
        }
        if (module == EcuKind::Trans) return CodeReply::Trans;
        if (module == EcuKind::Airbag) return CodeReply::Airbag;
        return CodeReply::None;
    case 0x51:
        if (fourDigit == 0) return CodeReply::CurrentTwoDigit;
        if (fourDigit == 1) return CodeReply::CurrentFourDigit;
        return CodeReply::None;
    default: return CodeReply::None;
    }
}

}  // namespace tw
