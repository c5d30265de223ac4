#pragma once
// What the display window tests share: a sandbox with the link up, the
// engine values of a warm engine at idle, and pictures of the windows to
// look at by eye.
#include <QWidget>

#include "TestSupport.h"
#include "displays/BarScaling.h"
#include "params/EngineValues.h"

namespace twtest {

// A sandbox whose link is up, in the given units (nullptr: the default).
struct LinkedSandbox : Sandbox {
    explicit LinkedSandbox(const char* tempUnit = nullptr, const char* speedUnit = nullptr) {
        state->LinkUp = true;
        if (tempUnit) state->Settings.TempUnit = QString::fromLatin1(tempUnit);
        if (speedUnit) state->Settings.SpeedUnit = QString::fromLatin1(speedUnit);
    }
};

// A warm engine at idle, in one change notification.
inline void SetIdleEngine(tw::EngineValues& e) {
    using namespace tw;
    ValueSet::Batch batch(e);
    e.setText(Eng::RPMpos, "750");
    e.setText(Eng::RPMref, "752");
    e.setText(Eng::MAF, "1.32");
    e.setText(Eng::MAFRH, "1.40");
    e.setText(Eng::TPS, "0.46");
    e.setText(Eng::O2LH, "0.450");
    e.setText(Eng::O2RH, "0.820");
    e.setText(Eng::Speed, "62");
    e.setText(Eng::VBatt, "13.92");
    e.setText(Eng::Coolant, "190");
    e.setText(Eng::Fuel, "88");
    e.setText(Eng::Intake, "86");
    e.setText(Eng::Exhaust, "0.40");
    e.setText(Eng::InjectLH, "2.50");
    e.setText(Eng::InjectionRH, "2.60");
    e.setText(Eng::Timing, "15");
    e.setText(Eng::AirValve, "30");
    e.setText(Eng::AlphaLH, "100");
    e.setText(Eng::AlphaRH, "104");
    e.setText(Eng::LearnAlphaLH, "98");
    e.setText(Eng::LearnAlphaRH, "101");
}

// The row of the bar table showing `barName` (-1: none).
inline int BarRowOf(const char* barName) {
    for (int i = 0; i < tw::kBarCount; ++i)
        if (QLatin1String(tw::BarRows()[std::size_t(i)].barName) == QLatin1String(barName)) return i;
    return -1;
}

// Renders a window to a PNG when TW_DISPLAYS_PNG_DIR names a folder.
inline void Snapshot(QWidget& w, const char* name) {
    const QByteArray dir = qgetenv("TW_DISPLAYS_PNG_DIR");
    if (dir.isEmpty()) return;
    w.grab().save(QString::fromLocal8Bit(dir) + QLatin1Char('/') + QLatin1String(name) + QLatin1String(".png"));
}

}  // namespace twtest
