#pragma once
// Per-test settings store and data folder, so no test touches the user's.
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
