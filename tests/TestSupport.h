#pragma once
// Per-test settings store and data folder, so no test touches the user's.
#include <QList>
#include <QTemporaryDir>
#include <memory>

#include "common/AppState.h"
#include "common/EcuKind.h"

namespace twtest {

// The ECU kind of a kind text in a test table ("ENGINE", "TRANS", ...);
// nothing for any other text.
inline std::optional<tw::EcuKind> Kind(const QString& text) { return tw::EcuKindFromText(text); }

// How long a test waits for something that takes milliseconds on an idle
// machine: generous, since CI may be a slow, busy machine (a wait on a
// condition ends as soon as it holds).
constexpr int kPatientMs = 10000;

// How the suites over the simulator talk to it: metric units, a 10 s
// time-out, no refresh delay, the adaptor on COM1 and `byteDelay` ms between
// request bytes.
inline void UseSimLinkSettings(tw::AppState& s, int byteDelay) {
    s.Settings.TempUnit = QStringLiteral("C");
    s.Settings.SpeedUnit = QStringLiteral("KPH");
    s.Settings.TimeOutMs = 10000;
    s.Settings.RefreshDelayMs = 0;
    s.Settings.ComPortText = QStringLiteral("1");
    s.ByteDelay = byteDelay;
}

// Marks `regs` valid and selected, as a register scan that found them leaves them.
inline void SelectRegisters(tw::AppState& s, const QList<int>& regs) {
    for (int r : regs) {
        s.Registers.RegisterValid[std::size_t(r)] = true;
        s.Registers.RegisterSelected[std::size_t(r)] = true;
    }
}

struct Sandbox {
    QTemporaryDir dir;
    std::unique_ptr<tw::AppState> state;
    Sandbox() {
        state = std::make_unique<tw::AppState>(dir.filePath(QStringLiteral("settings.ini")),
                                               dir.filePath(QStringLiteral("data")));
    }
    QString settingsPath() const { return dir.filePath(QStringLiteral("settings.ini")); }
};

}  // namespace twtest
