/*
 * Sends the engine active-test window's commands over one CommandWire. Switch and adjust commands
 * go through SendActiveTest, and cylinder commands through SendCylinderCommand, which keeps
 * cutInForce_ up to date. A single-shot timer drives solenoid cycling by pressing the cycling test
 * again with the stored opposite action. Once close() has run, closed_ blocks every later send,
 * tick and press.
 */
#include "diag/ActiveTestEngine.h"

namespace tw {

EngineActiveTests::EngineActiveTests(CommandWire& wire, QObject* parent) : QObject(parent), wire_(wire) {
    timer_.setSingleShot(true);
    timer_.setInterval(1000);
    connect(&timer_, &QTimer::timeout, this, &EngineActiveTests::onCycleTick);
}

EngineActiveTests::~EngineActiveTests() { timer_.stop(); }

// A zero or negative interval becomes 1 ms, so the single-shot timer still fires.
void EngineActiveTests::setCycleIntervalMs(int ms) { timer_.setInterval(ms > 0 ? ms : 1); }

void EngineActiveTests::send(const ActiveTestCommand& command) {
    if (closed_) return;
    if (SendActiveTest(wire_, command)) emit commandSent(command);
}

void EngineActiveTests::sendAdjust(EngineAdjust test, int value) { send(EngineAdjustCommand(test, value)); }

void EngineActiveTests::pressSwitch(int cycleNo, bool on, bool cycle) {
    if (closed_ || cycleNo < 1 || cycleNo > kEngineSwitchCount) return;
    send(EngineSwitchCommand(cycleNo, on));
    // commandSent may have reached a slot that closed the window, so closed_ is checked again
    // before cycling is armed.
    if (!cycle || closed_) return;
    const bool started = cycleTest_ == 0;
    // The next action is the opposite of this press: ON stores 2 (OFF next), OFF stores 1 (ON
    // next).
    nextAction_ = on ? 2 : 1;
    cycleTest_ = cycleNo;
    // counted from the end of the command just sent
    timer_.start();
    if (started) emit cyclingChanged(true);
}

void EngineActiveTests::pressCylinder(int cylinder, bool secondMethod) {
    if (closed_ || cylinder < 0 || cylinder > 8) return;
    const ActiveTestCommand command = CylinderCutCommand(cylinder, secondMethod);
    // Cylinder 0 is the all-on command, which clears cutInForce_ once it goes out whole; any other
    // cylinder is a cut.
    if (SendCylinderCommand(wire_, command, cylinder != 0, cutInForce_)) emit commandSent(command);
}

void EngineActiveTests::onCycleTick() {
    if (closed_ || cycleTest_ == 0) return;
    // Each tick presses the stored action, and pressSwitch stores its opposite and restarts the
    // timer. So an ON press gives OFF one interval later, then ON, and so on.
    pressSwitch(cycleTest_, nextAction_ == 1, true);
}

void EngineActiveTests::stopCycle() {
    timer_.stop();
    const bool was = cycleTest_ != 0;
    cycleTest_ = 0;
    if (was) emit cyclingChanged(false);
}

void EngineActiveTests::close() {
    if (closed_) return;
    timer_.stop();
    cycleTest_ = 0;
    // Set before the closing message, so nothing sent from here on can be followed by a switch or
    // cycle command.
    closed_ = true;
    // a cylinder left cut is switched on again before the closing message
    if (cutInForce_) SendClosingMessage(wire_, AllCylindersOnCommand());
    else SendClosingMessage(wire_);
    // Cleared even when the undo did not go out whole, so a second close() would not send it
    // again.
    cutInForce_ = false;
}

}  // namespace tw
