#pragma once
// Frame dispatch: walks a complete frame register by register in ascending
// order over RegisterRequested, fills DecodeState and calls each register's
// decoder. Every cut of FrameHex is bounds-checked: a frame that is too short
// leaves the fields of its missing registers unchanged.
#include <functional>

#include "common/AppState.h"

namespace tw {

class SerialLink;

// What a stream frame touches outside the decoders.
struct DispatchHooks {
    std::function<void()> restartWatchdog;   // disable + enable TimeOutEngine
    std::function<void(const QString& frameHex)> appendSequenceLog;  // ENGINE, TRANS
    std::function<void(const QString& frameHex)> writeRandomLog;     // ENGINE only
    std::function<void(int frameCount)> showFrameCount;              // recorder panel 2
    SerialLink* streamPort = nullptr;        // re-armed (RThreshold 1) at the end
};

void ProcessEngineFrame(AppState& state, const DispatchHooks& hooks);
void ProcessTransFrame(AppState& state, const DispatchHooks& hooks);
void ProcessHicasFrame(AppState& state, const DispatchHooks& hooks);
void ProcessACFrame(AppState& state, const DispatchHooks& hooks);
void ProcessEngine2Frame(AppState& state, const DispatchHooks& hooks);

// Calls the dispatcher of state.CurrentModule (nothing for "AIRBAG").
void ProcessStreamFrame(AppState& state, const DispatchHooks& hooks);

}  // namespace tw
