#pragma once
// The limit of one test function, all its rows together, and the watchdog
// that holds it (TestEnvironment.cpp, linked into every test binary).
//
// The limit is TW_FUNCTION_TIMEOUT ms (300 s when unset). A function that
// runs past it ends the binary at once: the watchdog names the function and
// how long it has run in a fatal message, which prints the desktop rig's
// journal, then QtTest's report of the crash (with a stack where the test
// stands when gdb is installed). QtTest's own watchdog (QTEST_FUNCTION_TIMEOUT) is put out of the
// way: Qt 6.4's keeps the deadline of an earlier row or function when the
// next begins before its thread has woken (one row's end and the next row's
// start come at once), so it could end a function well within its limit.
#include <QtGlobal>

namespace twtest {

// The limit of one test function, in ms.
int FunctionLimitMs();

// How long the current test function has run, in ms, as the watchdog saw it
// begin (it looks every kFunctionLookMs): 0 between functions and while the
// watchdog has yet to see this one. Called on the test's own thread.
qint64 FunctionElapsedMs();

constexpr int kFunctionLookMs = 50;

}  // namespace twtest
