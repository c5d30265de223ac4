#pragma once
// What the log benchmarks share: the engine stream a fully supported ECU
// gives (19 registers, the stream's limit) and the main of a benchmark that
// needs an application object.
#include <QCoreApplication>
#include <array>
#include <benchmark/benchmark.h>

#include "logs/LogFiles.h"

namespace twbench {

// The first 19 engine registers the program streams.
inline std::array<bool, tw::kRegisterCount> EngineStream() {
    std::array<bool, tw::kRegisterCount> a{};
    int taken = 0;
    for (int r = 0; r <= 0x23 && taken < 19; ++r) {
        if (tw::IsForcedNotSupported(tw::LogFamily::Engine, r)) continue;
        a[std::size_t(r)] = true;
        ++taken;
    }
    return a;
}

inline int RunBenchmarks(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace twbench
