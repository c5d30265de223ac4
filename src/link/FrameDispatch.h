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

#include "common/AppState.h"

namespace tw {

class SerialLink;

// What a stream frame touches outside the decoders. The module session is
// the program's listener (it turns these into its signals); nullptr listens
// to nothing.
class FrameListener {
public:
    virtual ~FrameListener() = default;
    // Every frame of every kind, first thing: its data bytes as they came.
    virtual void onFrame(const QByteArray& frame) { Q_UNUSED(frame); }
    // While the sequence log records (ENGINE, TRANS): the frame as the log
    // stores it.
    virtual void onSequenceLog(const QString& frameHex) { Q_UNUSED(frameHex); }
    // While the random log records (ENGINE); the record number is
    // state.Log.RandomRecordNo at the call.
    virtual void onRandomLog(const QString& frameHex) { Q_UNUSED(frameHex); }
    // The recorder's frame count after each log write.
    virtual void onLogFrameCount(int frameCount) { Q_UNUSED(frameCount); }
};

// Each dispatcher re-arms `streamPort` (RThreshold 1) at its end.
void ProcessEngineFrame(AppState& state, FrameListener* listener = nullptr, SerialLink* streamPort = nullptr);
void ProcessTransFrame(AppState& state, FrameListener* listener = nullptr, SerialLink* streamPort = nullptr);
void ProcessHicasFrame(AppState& state, FrameListener* listener = nullptr, SerialLink* streamPort = nullptr);
void ProcessACFrame(AppState& state, FrameListener* listener = nullptr, SerialLink* streamPort = nullptr);
void ProcessEngine2Frame(AppState& state, FrameListener* listener = nullptr, SerialLink* streamPort = nullptr);

// Calls the dispatcher of state.CurrentModule (nothing for the airbag kind).
void ProcessStreamFrame(AppState& state, FrameListener* listener = nullptr, SerialLink* streamPort = nullptr);

// Which self-diagnosis decoder a reply goes to.
enum class CodeReply {
    None,              // no decoder takes it
    EcuInfo,           // D0
    StoredTwoDigit,    // D1 / C1, ENGINE and ENGINE2, "CONVERT TO 4 DIGIT CODE" unchecked
    StoredFourDigit,   // ... checked
    Trans,             // D1 / C1, TRANS
    Airbag,            // D1 / C1, AIRBAG
    CurrentTwoDigit,   // 51, unchecked
    CurrentFourDigit,  // 51, checked
};

// The route of a reply to `command` for the kind; fourDigit is the state of
// "CONVERT TO 4 DIGIT CODE": 0 unchecked, 1 checked, 2 grey.
CodeReply RouteCodeReply(EcuKind module, int command, int fourDigit);

}  // namespace tw
