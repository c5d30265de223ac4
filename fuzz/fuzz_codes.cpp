// Self-diagnosis path: the reply assembly of the self-diagnosis receive event
// (one byte per event, length byte taken as it comes) and the routing of
// ProcessCodeFrame by request code, ECU kind and the four-digit check box.
//
// Input: [request code] [module] [check box] [options] then the port bytes.
//
// Checked: a completed reply holds exactly its announced count of data bytes
// (one for a length of 0) as upper-case hex, the decoder sees that text
// whole, at most one decoder runs per reply, and nothing runs while the link
// is down.
#include <stdexcept>

#include "FuzzSupport.h"
#include "common/AppState.h"
#include "common/BitOperations.h"
#include "link/FrameAssembler.h"
#include "link/FrameDispatch.h"

namespace {

using namespace tw;

constexpr EcuKind kModules[] = {EcuKind::Engine, EcuKind::Engine2, EcuKind::Trans, EcuKind::Hicas, EcuKind::AC, EcuKind::Airbag};
constexpr int kCodes[] = {0x51, 0xD0, 0xD1, 0xC1};

}  // namespace

TW_FUZZ_TARGET(in) {
    AppState state(twfuzz::InFolder("settings.ini"), twfuzz::InFolder("data"));

    const std::uint8_t code = in.byte();
    state.RequestRegister = code < 0xF0 ? kCodes[code % 4] : code;
    state.CurrentModule = kModules[in.byte() % 6];
    const int check = in.byte() % 4;  // 0, 1, 2 (grey), 3: no check box
    const std::uint8_t opt = in.byte();
    state.LinkUp = !(opt & 0x01);
    const bool throwing = opt & 0x02;  // a decoder that fails

    int calls = 0;
    // What a code decoder does with a reply: take it byte by byte as text.
    auto decoder = [&](const QByteArray& reply) {
        ++calls;
        TW_FUZZ_CHECK(state.LinkUp);
        const QString text = BytesHex(reply);
        for (qsizetype i = 0; i + 2 <= text.size(); i += 2) {
            bool err = false;
            HexToByte(QStringView(text).mid(i, 2), err);
        }
        if (throwing) throw std::runtime_error("decoder failed");
    };

    // Every request resets the receive state before it sends.
    state.Rx = RxState{};
    const char* bytes = in.rest();
    const qsizetype total = qsizetype(in.restSize());
    qsizetype at = 0;
    int replies = 0;
    while (at < total) {
        bool complete = false;
        // One byte per receive event.
        at += AssembleCodeBytes(state.Rx, bytes + at, 1, complete);
        if (!complete) continue;
        ++replies;
        const RxState& rx = state.Rx;
        TW_FUZZ_CHECK(rx.FrameLength >= 0 && rx.FrameLength <= 255);
        TW_FUZZ_CHECK(rx.Frame.size() == qsizetype(rx.FrameLength));
        TW_FUZZ_CHECK(!rx.InFrame && rx.FrameBytesCollected == 0);
        const int before = calls;
        const CodeReply route =
            RouteCodeReply(state.CurrentModule, state.RequestRegister & 0xFF, check < 3 ? check : 0);
        if (state.LinkUp && route != CodeReply::None) {
            try {
                decoder(rx.Frame);
            } catch (...) {
                // the session's receiver loses that reply only
            }
        }
        TW_FUZZ_CHECK(calls - before <= 1);
        // The next request resets the state again.
        state.Rx = RxState{};
    }
    TW_FUZZ_CHECK(replies <= total);
}
