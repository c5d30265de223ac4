#pragma once
// Frame dispatch: walks a complete frame (RxState::Frame) register by register
// in the order of the kind's parameter catalogue over RegisterRequested and
// hands each register's bytes to its decoder. Every cut is bounds-checked: a
// frame that is too short leaves the fields of its missing registers
// unchanged, and a two-byte register whose second byte is missing is not
// decoded at all. A frame whose walk fails is dropped; the stream goes on
// with the next frame.
#include <QByteArray>
#include <QString>
#include <functional>

#include "common/AppState.h"

namespace tw {

class SerialLink;

// What a stream frame touches outside the decoders.
struct DispatchHooks {
    std::function<void()> restartWatchdog;   // disable + enable TimeOutEngine
    // The frame's data bytes, every frame of every kind, before the walk.
    std::function<void(const QByteArray& frame)> frameBytes;
    std::function<void(const QString& frameHex)> appendSequenceLog;  // ENGINE, TRANS
    // ENGINE only; the record number is state.Log.RandomRecordNo at the call.
    std::function<void(const QString& frameHex)> writeRandomLog;
    std::function<void(int frameCount)> showFrameCount;              // recorder panel 2
    SerialLink* streamPort = nullptr;        // re-armed (RThreshold 1) at the end
};

void ProcessEngineFrame(AppState& state, const DispatchHooks& hooks);
void ProcessTransFrame(AppState& state, const DispatchHooks& hooks);
void ProcessHicasFrame(AppState& state, const DispatchHooks& hooks);
void ProcessACFrame(AppState& state, const DispatchHooks& hooks);
void ProcessEngine2Frame(AppState& state, const DispatchHooks& hooks);

// Calls the dispatcher of state.CurrentModule (nothing for the airbag kind).
void ProcessStreamFrame(AppState& state, const DispatchHooks& hooks);

// The self-diagnosis decoders a reply frame is routed to. The self-diagnosis
// screen fills them; an empty entry point is skipped. Check1State gives the
// state of "CONVERT TO 4 DIGIT CODE": 0 unchecked, 1 checked, 2 grey (an
// empty function counts as unchecked).
struct CodeFrameHooks {
    std::function<void()> DecodeEcuInfo;
    std::function<void()> ShowStoredCodesTwoDigit;
    std::function<void()> ShowStoredCodesFourDigit;
    std::function<void()> ShowTransCodes;
    std::function<void()> ShowAirbagCodes;
    std::function<void()> ShowCurrentCodesTwoDigit;
    std::function<void()> ShowCurrentCodesFourDigit;
    std::function<int()> Check1State;
};

// A complete self-diagnosis reply (RxState::Frame, RegCode set): ValueHex(0) takes
// the whole frame and the decoder chosen by RegCode, CurrentModule and
// Check1State runs. Nothing happens while LinkUp is false.
void ProcessCodeFrame(AppState& state, const CodeFrameHooks& hooks);

}  // namespace tw
