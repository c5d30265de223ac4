#pragma once
// The stream requests: choose the registers a frame carries
// (RegisterRequested), announce the frame length (ExpectedFrameLength), mark
// the data screen's value model, send the request and arm the receive event.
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

}  // namespace tw
