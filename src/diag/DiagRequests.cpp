/*
 * Builds the byte plan for each self-diagnosis request, resets the receive state and sends the
 * bytes over the serial link, then maps each ECU kind to its screen layout and code database. A
 * send runs PlanFor, then the port set-up and ResetForRequest, then the awaited acknowledgement,
 * then the bytes in order.
 */
#include "diag/DiagRequests.h"

#include "common/AppState.h"
#include "diag/TroubleCodes.h"
#include "link/SerialLink.h"

namespace tw {

namespace {
constexpr quint8 kStart = 0xF0;
constexpr quint8 kStop = 0x30;
}  // namespace

RequestPlan PlanFor(DiagRequest request) {
    RequestPlan p;
    // Most requests share one shape: the command with the connection's byte delay, F0 with 40 ms,
    // then the stop byte with no pause. The acknowledgement is the command's bitwise complement,
    // so a command of 0x12 would expect 0xED.
    auto commandPlan = [&p](quint8 command) {
        p.command = command;
        p.bytes = {{command, kByteDelayPause}, {kStart, 40}, {kStop, 0}};
        p.ack = QByteArray(1, char(quint8(~command)));
    };
    switch (request) {
    case DiagRequest::StoredCodes:
        commandPlan(kCmdStoredCodes);
        p.fullRxReset = true;
        p.clearsGrid = true;
        break;
    case DiagRequest::CurrentCodes:
        commandPlan(kCmdCurrentCodes);
        p.fullRxReset = true;
        p.clearsGrid = true;
        break;
    case DiagRequest::ClearCodes:
        commandPlan(kCmdClearCodes);
        p.clearsGrid = true;
        p.resetsCount = true;
        p.confirmText = QStringLiteral("ARE YOU SURE YOU WANT TO CLEAR CODES?");
        p.confirmTitle = QStringLiteral("CLEAR CODES");
        break;
    // ECU INFO clears no grid and takes only the partial receive reset.
    case DiagRequest::EcuInfo: commandPlan(kCmdEcuInfo); break;
    case DiagRequest::SelfLearn:
        p.command = kCmdSelfLearn;
        // No F0 goes out here, so the loop never sets the register; SendDiagRequest sets it before
        // the loop instead.
        p.bytes = {{kCmdSelfLearn, kByteDelayPause}, {0x8B, kByteDelayPause}, {0x00, 20}, {kStop, 0}};
        p.ack = QByteArray::fromHex("F58B");
        p.clearsGrid = true;
        p.resetsCount = true;
        p.confirmText = QStringLiteral("ARE YOU SURE YOU WANT TO CLEAR SELF LEARN VALUES?");
        p.confirmTitle = QStringLiteral("CLEAR SELF LEARN");
        break;
    }
    return p;
}

void ResetForRequest(RxState& rx, const RequestPlan& plan) {
    rx.RxByteHex.clear();
    rx.Frame.clear();
    rx.FrameLength = 0;
    // Without a full reset, a frame already underway keeps its start flag and byte count.
    if (plan.fullRxReset) {
        rx.SawFrameStart = false;
        rx.InFrame = false;
        rx.FrameBytesCollected = 0;
    }
}

bool SendDiagRequest(SerialLink& port, RxState& rx, int& requestRegister, DiagRequest request, DiagModule module,
                     int byteDelayMs) {
    const RequestPlan plan = PlanFor(request);
    if (port.PortOpen()) {
        port.EmptyInput();
        port.setRThreshold(1);
        port.setInputLen(1);
    }
    ResetForRequest(rx, plan);
    // The refusal comes after the input is emptied and the receive state reset, so a false return
    // still leaves the port set up, with nothing sent.
    if (request == DiagRequest::EcuInfo && !IsEngineModule(module)) return false;
    port.AwaitAcknowledgement(plan.ack);
    // A self-learn message has no reply of its own: whatever arrives after
    // it belongs to no earlier request.
    if (request == DiagRequest::SelfLearn) requestRegister = plan.command;
    for (const RequestByte& b : plan.bytes) {
        if (port.PortOpen()) port.Output(b.byte);
        // The register changes as F0 goes out, before its 40 ms pause, so a reply arriving during
        // that pause is routed to this command.
        if (b.byte == kStart) requestRegister = plan.command;
        // With byteDelayMs 25, the shared plan pauses 25 ms after the command, 40 ms after F0 and
        // not at all after the stop byte.
        const int pause = b.pauseMs == kByteDelayPause ? byteDelayMs : b.pauseMs;
        if (pause > 0) port.Pause(pause);
    }
    return true;
}

void CloseCodesPort(SerialLink& port) {
    if (!port.PortOpen()) return;
    port.Output(kStop);
    port.EmptyInput();
    port.close();
}

CodesScreenLayout LayoutFor(DiagModule module) {
    CodesScreenLayout l;
    switch (module) {
    case DiagModule::Engine:
    case DiagModule::Engine2:
        // Both engine kinds get the same buttons, but only Engine shows the register panel.
        l.registerPanel = module == DiagModule::Engine;
        l.storedCodes = l.currentCodes = l.clearCodes = l.selfLearn = l.ecuInfo = true;
        l.ecuNumber = l.fourDigit = true;
        l.requestStored = true;
        break;
    case DiagModule::Airbag:
        l.storedCodes = l.clearCodes = true;
        l.hexHeader = true;
        l.requestStored = true;
        break;
    case DiagModule::Trans: l.clearCodes = true; break;
    case DiagModule::Hicas:
    case DiagModule::AC:
        l.storedCodes = l.clearCodes = true;
        break;
    }
    return l;
}

int CodeDatabaseSlot(DiagModule module) {
    switch (module) {
    case DiagModule::Engine:
    case DiagModule::Engine2: return 0;
    case DiagModule::Trans: return 1;
    case DiagModule::AC: return 2;
    case DiagModule::Hicas: return 3;
    case DiagModule::Airbag: return -1;
    }
    // Reached only for a value outside the enum's listed kinds.
    return -1;
}

}  // namespace tw
