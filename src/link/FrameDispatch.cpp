#include "link/FrameDispatch.h"

#include "common/BitOperations.h"
#include "link/SerialLink.h"
#include "params/ACDecoders.h"
#include "params/EngineDecoders.h"
#include "params/HicasDecoders.h"
#include "params/ParamCatalogue.h"
#include "params/TransDecoders.h"

namespace tw {

namespace {

// The texts of DecodeState are rewritten in place for every register of every
// frame; resize/append keep their capacity, so a walk allocates nothing once
// the first frame has been decoded.
void SetText(QString& s, QStringView from) {
    s.resize(0);
    s.append(from);
}

void SetDecimal(QString& s, unsigned v) {
    char buf[4];
    int n = 0;
    if (v >= 100) buf[n++] = char('0' + v / 100);
    if (v >= 10) buf[n++] = char('0' + (v / 10) % 10);
    buf[n++] = char('0' + v % 10);
    s.resize(0);
    s.append(QLatin1StringView(buf, n));
}

void SetRegCode(QString& s, int reg) {
    s.resize(0);
    AppendByteHex(s, std::uint8_t(reg));
}

bool IsHexText(const QString& text) {
    for (QChar c : text)
        if (HexDigitValue(c) < 0) return false;
    return true;
}

// Cursor over FrameHex for one walk.
struct Walker {
    AppState& state;
    qsizetype cursor = 0;

    // Cuts the next register of `width` characters (2 or 4) into DecodeState.
    // Returns false, writing nothing, when the frame ends before the register
    // does; the cursor moves past the register either way.
    bool cut(int width) {
        const QString& frame = state.Rx.FrameHex;
        const qsizetype at = cursor;
        cursor += width;
        if (at < 0 || frame.size() - at < width) return false;
        const QStringView bytes = QStringView(frame).mid(at, width);
        DecodeState& d = state.Decode;
        if (width == 4) {
            SetText(d.ValueHex[1], bytes.mid(2, 2));
            d.ByteValue = HexToByte(d.ValueHex[1], d.HexError);
            SetDecimal(d.ValueDec[1], d.ByteValue);
        }
        SetText(d.ValueHex[0], bytes.first(2));
        d.ByteValue = HexToByte(d.ValueHex[0], d.HexError);
        SetDecimal(d.ValueDec[0], d.ByteValue);
        return true;
    }

    // HICAS: the byte after the one just cut, not consumed; "0" past the end.
    void lookAhead() {
        const QString& frame = state.Rx.FrameHex;
        QStringView next;
        if (cursor >= 0 && cursor < frame.size()) next = QStringView(frame).mid(cursor, 2);
        DecodeState& d = state.Decode;
        d.ByteValue = HexToByte(next, d.HexError);
        SetDecimal(d.ValueDec[1], d.ByteValue);
    }
};

void BeginFrame(AppState& state, const DispatchHooks& hooks) {
    if (hooks.restartWatchdog) hooks.restartWatchdog();
    DecodeState& d = state.Decode;
    d.ValueHex[0].resize(0);
    d.ValueHex[1].resize(0);
    d.ValueDec[0].resize(0);
    d.ValueDec[1].resize(0);
}

void EndFrame(AppState& state, const DispatchHooks& hooks) {
    state.Rx.FrameHex.resize(0);
    state.Rx.RxByteHex.resize(0);
    if (hooks.streamPort) hooks.streamPort->setRThreshold(1);
}

void AppendToLogs(AppState& state, const DispatchHooks& hooks, bool randomToo) {
    LogState& log = state.Log;
    if (log.SequenceRecording) {
        if (hooks.appendSequenceLog) hooks.appendSequenceLog(state.Rx.FrameHex);
        ++log.LogFrameCount;
        if (hooks.showFrameCount) hooks.showFrameCount(log.LogFrameCount);
    }
    if (randomToo && log.RandomRecording) {
        if (hooks.writeRandomLog) hooks.writeRandomLog(state.Rx.FrameHex);
        ++log.LogFrameCount;
        ++log.RandomRecordNo;
        if (hooks.showFrameCount) hooks.showFrameCount(log.LogFrameCount);
    }
}

// The steps every stream frame shares: watchdog, cleared hand-over record,
// log append, the walk, then the frame text emptied and the port re-armed. A
// frame whose text is not hex is dropped before it reaches the log or a
// decoder; a failure inside the log or the walk drops the rest of that frame
// only.
template <typename WalkFn>
void DispatchFrame(AppState& state, const DispatchHooks& hooks, bool logSequence, bool logRandom, WalkFn walk) {
    try {
        BeginFrame(state, hooks);
        if (IsHexText(state.Rx.FrameHex)) {
            if (logSequence) AppendToLogs(state, hooks, logRandom);
            Walker w{state};
            walk(w);
        }
    } catch (...) {
        // the frame is lost; the stream goes on with the next one
    }
    EndFrame(state, hooks);
}

}  // namespace

void ProcessEngineFrame(AppState& state, const DispatchHooks& hooks) {
    DispatchFrame(state, hooks, true, true, [&state](Walker& w) {
        ValueSet::Batch batch(state.Engine);
        const auto& requested = state.Registers.RegisterRequested;
        DecodeState& d = state.Decode;
        for (const ParamInfo& p : ParamCatalogue(EcuKind::Engine)) {
            d.RegCode.resize(0);
            // The partner's byte is read only as the second byte of its pair;
            // a pair cut short by the end of the frame is not decoded.
            if (requested[std::size_t(p.reg)] && w.cut(2 * p.width)) {
                SetRegCode(d.RegCode, p.reg);
                if (p.decoder) p.decoder(state);
            }
        }
    });
}

void ProcessTransFrame(AppState& state, const DispatchHooks& hooks) {
    DispatchFrame(state, hooks, true, false, [&state](Walker& w) {
        ValueSet::Batch batch(state.Trans);
        const auto& requested = state.Registers.RegisterRequested;
        DecodeState& d = state.Decode;
        for (const ParamInfo& p : ParamCatalogue(EcuKind::Trans)) {
            d.RegCode.resize(0);
            if (requested[std::size_t(p.reg)] && w.cut(2 * p.width)) {
                SetRegCode(d.RegCode, p.reg);
                if (p.decoder) p.decoder(state);
            }
        }
    });
}

void ProcessHicasFrame(AppState& state, const DispatchHooks& hooks) {
    DispatchFrame(state, hooks, false, false, [&state](Walker& w) {
        ValueSet::Batch batch(state.Hicas);
        const auto& requested = state.Registers.RegisterRequested;
        DecodeState& d = state.Decode;
        const bool steerWord = requested[0x02];
        for (const ParamInfo& p : ParamCatalogue(EcuKind::Hicas)) {
            d.RegCode.resize(0);
            if (!requested[std::size_t(p.reg)]) continue;
            if (!w.cut(2 * p.width)) continue;
            // While register 02 is requested every step also reads the byte
            // that follows its own: 02's value is its byte * 256 + that byte.
            if (steerWord) w.lookAhead();
            SetRegCode(d.RegCode, p.reg);
            if (p.decoder) p.decoder(state);
        }
    });
}

void ProcessACFrame(AppState& state, const DispatchHooks& hooks) {
    DispatchFrame(state, hooks, false, false, [&state](Walker& w) {
        ValueSet::Batch batch(state.AC);
        const auto& requested = state.Registers.RegisterRequested;
        DecodeState& d = state.Decode;
        for (const ParamInfo& p : ParamCatalogue(EcuKind::AC)) {
            d.RegCode.resize(0);
            if (!requested[std::size_t(p.reg)] || !w.cut(2 * p.width)) continue;
            // First byte * 256 + second byte; a missing digit counts 0.
            const QString& hi = d.ValueHex[0];
            const QString& lo = d.ValueHex[1];
            auto digit = [](const QString& s, qsizetype i) {
                const int v = i < s.size() ? HexDigitValue(s[i]) : 0;
                return unsigned(v < 0 ? 0 : v);
            };
            const unsigned word = digit(hi, 0) * 4096 + digit(hi, 1) * 256 + digit(lo, 0) * 16 + digit(lo, 1);
            d.ACWordText.setNum(word);
            SetRegCode(d.RegCode, p.reg);
            if (p.decoder) p.decoder(state);
        }
    });
}

void ProcessEngine2Frame(AppState& state, const DispatchHooks& hooks) {
    DispatchFrame(state, hooks, false, false, [&state](Walker& w) {
        ValueSet::Batch batch(state.Engine2);
        const auto& requested = state.Registers.RegisterRequested;
        DecodeState& d = state.Decode;
        const bool hex = state.RawDisplayBase == QLatin1String("HEX");
        const bool dec = state.RawDisplayBase == QLatin1String("DECIMAL");
        for (const ParamInfo& p : ParamCatalogue(EcuKind::Engine2)) {
            d.RegCode.resize(0);
            if (!requested[std::size_t(p.reg)] || !w.cut(2 * p.width)) continue;
            SetRegCode(d.RegCode, p.reg);
            const int field = p.field;
            if (field < 0) continue;
            if (hex) state.Engine2.setText(field, d.ValueHex[0]);
            if (dec) state.Engine2.setText(field, d.ValueDec[0]);
        }
    });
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
    d.ValueHex[0] = state.Rx.FrameHex;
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
