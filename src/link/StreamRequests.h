#pragma once
// The stream requests: choose the registers a frame carries
// (RegisterRequested), announce the frame length (ExpectedFrameLength), mark
// the data screen's value model, send the request and arm the receive event.
//
// Each request first resets the receive state, then goes on only while the
// port is open and the link is up. Bytes leave one at a time, each followed
// by ByteDelay ms. At most 19 registers are taken. A two-byte engine value
// (00/01, 02/03, 04/05, 06/07, 14/15, 22/23) is taken whole or not at all:
// it counts two and needs both registers selected; a pair that is half
// selected or does not fit is deselected. The A/C request takes register 43
// (mode indicators) as a one-byte register after 42. The A/T and HICAS
// requests learn the frame length from the start of the ECU's stream (9F F0).
#include "common/AppState.h"

namespace tw {

class SerialLink;

void RequestEngineStream(AppState& state, SerialLink& port);
void RequestTransStream(AppState& state, SerialLink& port);
void RequestHicasStream(AppState& state, SerialLink& port);
void RequestACStream(AppState& state, SerialLink& port);
void RequestEngine2Stream(AppState& state, SerialLink& port);

// The request of state.CurrentModule.
void RequestStream(AppState& state, SerialLink& port);
// The frame assembler's receive state cleared (no frame under way).
void ResetRx(RxState& rx);

}  // namespace tw
