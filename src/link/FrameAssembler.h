#pragma once
// Frame assembly: turns the bytes of the stream port into complete frames
// (FF, length N == ExpectedFrameLength, N data bytes -> Frame) and the
// bytes of the self-diagnosis port into reply frames.
#include <QByteArray>
#include "common/AppState.h"
#include "common/FunctionRef.h"

namespace tw {

class SerialLink;

// Pure state machine of the stream handler over RxState. Feeds `bytes` in
// order; for each completed frame whose Frame holds exactly FrameLength bytes
// calls onFrame() and continues Searching after it returns.
// Returns false when the read must end early (the rest of the bytes dropped):
// a frame of length 0, or onFrame() returning false.
// `used`, when given, receives how many bytes were taken (all of them unless
// the read ended early).
bool AssembleStreamBytes(RxState& rx, const char* bytes, qsizetype count,
                         FunctionRef<bool()> onFrame, qsizetype* used = nullptr);

// Hands one complete stream frame over: receive events off, the dispatcher
// (which re-arms the port at its end), then the refresh pause: with a
// refresh delay the port's receive events stay off for that long (a timer,
// nothing waits) and the read stops after this frame (Hold). A failing
// dispatcher drops that frame only and re-arms the port. LinkDown: the link
// is down and the rest of the read is dropped.
enum class HandOver { Continue, Hold, LinkDown };
HandOver HandOverStreamFrame(AppState& state, SerialLink& port, FunctionRef<void()> dispatch);

// The stream port's receive event (CommEvent 2): LinkUp check, the 900-byte
// flush outside a frame, one read of every waiting byte, the bytes before
// the acknowledgement of the stream request dropped (SerialLink::SkipToAcknowledgement),
// each complete frame handed over (HandOverStreamFrame). Bytes of the read behind a frame that
// starts a refresh pause go back to the port and are taken when its receive
// events come back on. A dispatch that throws loses its frame only.
void StreamReceiveEvent(AppState& state, SerialLink& port, FunctionRef<void()> dispatch);

// Pure state machine of the self-diagnosis handler over RxState: takes the
// bytes in order until a reply completes (the length byte taken as it comes,
// no second-FF rule; a length of 0 completes an empty reply at once). Returns
// how many bytes it took; `complete` is true when the last of them completed
// a reply (FrameBytesCollected 0, InFrame false, Frame its data bytes).
qsizetype AssembleCodeBytes(RxState& rx, const char* bytes, qsizetype count, bool& complete);

// The self-diagnosis port's receive event: one byte per event, 700-byte
// flush, the bytes before the acknowledgement of the request dropped
// (SerialLink::SkipToAcknowledgement), length byte taken as it comes; on a complete
// reply disarms the port
// and calls `onReply` with the command it answers (RequestRegister) and the
// reply's bytes (LinkUp only).
void CodeReceiveEvent(AppState& state, SerialLink& port, FunctionRef<void(int command, const QByteArray& reply)> onReply);

}  // namespace tw
