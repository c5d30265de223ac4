#pragma once
// The self-diagnosis requests on the self-diagnosis port, and the screen
// layout per ECU kind. No widgets: the screen asks these what to do.
#include <QList>
#include <QString>

#include "diag/DiagModule.h"

namespace tw {

class SerialLink;
struct RxState;

enum class DiagRequest { StoredCodes, CurrentCodes, ClearCodes, SelfLearn, EcuInfo };

// One byte of a request and the pause after it (ms); a pause of -1 means
// the byte delay of the connection screen.
struct RequestByte {
    quint8 byte;
    int pauseMs;
};
inline constexpr int kByteDelayPause = -1;

struct RequestPlan {
    QList<RequestByte> bytes;
    quint8 command = 0;        // recorded as the last request after F0
    // The ECU's acknowledgement of the request (the complement of the
    // command, for the self-learn message also the echo of its test id):
    // the reply follows it, and bytes before it answer an earlier request.
    QByteArray ack;
    bool fullRxReset = false;  // frame start, in-frame flag and count reset too
    bool clearsGrid = false;   // grid cleared and re-initialised before sending
    bool resetsCount = false;  // count label back to "TOTAL CODES:"
    // Confirmation asked first when clearing needs confirming ("" = none).
    QString confirmText;
    QString confirmTitle;
};

RequestPlan PlanFor(DiagRequest request);

// Receive-state fields reset before the request: the last byte, the frame
// text and the length always; the frame start, in-frame flag and byte count
// only for a full reset.
void ResetForRequest(RxState& rx, const RequestPlan& plan);

// Sends a request as the screen does after its confirmation: the port's
// input thrown away, one receive event per byte, the receive state reset,
// the request's acknowledgement awaited (no reply is taken before it), then
// the bytes with their pauses, `requestRegister` set once F0 has gone out. ECU INFO is sent for the engine kinds only (returns false for the
// others after the set-up). Port errors are ignored byte by byte.
//
// The self-learn message records its own command (0A) as the last request,
// so a reply that arrives afterwards is routed to no decoder and is never
// taken for the reply of an earlier request.
bool SendDiagRequest(SerialLink& port, RxState& rx, int& requestRegister, DiagRequest request, DiagModule module,
                     int byteDelayMs);

// The stop byte, the input emptied and the port closed (closing the screen).
void CloseCodesPort(SerialLink& port);

// What the screen shows and enables for an ECU kind when it first shows.
struct CodesScreenLayout {
    bool registerPanel = false;
    bool storedCodes = false;
    bool currentCodes = false;
    bool clearCodes = false;
    bool selfLearn = false;
    bool ecuInfo = false;
    bool ecuNumber = false;   // the ECU number label
    bool fourDigit = false;   // the four-digit check box
    bool hexHeader = false;   // grid header "", "", "HEX FORMAT"
    bool requestStored = false;  // STORED CODES request once shown
};
CodesScreenLayout LayoutFor(DiagModule module);

// Which code database (0 ENGINE, 1 TRANS, 2 AC, 3 HICAS) serves a kind;
// -1 for none. ENGINE2 reads the engine's codes, so it takes database 0.
int CodeDatabaseSlot(DiagModule module);

}  // namespace tw
