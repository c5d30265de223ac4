// Logs: what recording and playback cost per frame. Counters:
//   frames/s     frames per second of wall time (recording hands every frame
//                to the system at once and waits on the disk once a second)
//   x_line_rate  how many times faster than the link delivers the 19-register
//                engine stream (960 / 21 frames per second)
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "common/AppState.h"
#include "LogBenchSupport.h"
#include "logs/LogFiles.h"
#include "logs/LogPlayer.h"
#include "logs/LogRecorder.h"

namespace {

using namespace tw;
using twbench::EngineStream;

constexpr double kLineRate = 960.0 / 21.0;

const QString kFrame = QStringLiteral("0040012C7A1E8C5A3C0F6E1400208080646420");

void Counters(benchmark::State& st) {
    const double fps = double(st.iterations());
    st.counters["frames/s"] = benchmark::Counter(fps, benchmark::Counter::kIsRate);
    st.counters["x_line_rate"] = benchmark::Counter(fps / kLineRate, benchmark::Counter::kIsRate);
}

// Frames handed to a recording of either kind, one an iteration.
void Record(benchmark::State& st, bool random) {
    QTemporaryDir dir;
    AppState state(dir.filePath(QStringLiteral("s.ini")), dir.filePath(QStringLiteral("data")));
    state.Registers.RegisterSelected = state.Registers.RegisterRequested = EngineStream();
    LogRecorder rec(state);
    if (random) rec.startRandom(dir.filePath(QStringLiteral("r.log")), QDate(2026, 1, 1));
    else rec.startSequence(dir.filePath(QStringLiteral("b.log")), LogFamily::Engine);
    for (auto _ : st) rec.recordFrameHex(kFrame);
    rec.stop();
    Counters(st);
}

void BM_RecordSequence(benchmark::State& st) { Record(st, false); }
BENCHMARK(BM_RecordSequence)->UseRealTime();

void BM_RecordRandom(benchmark::State& st) { Record(st, true); }
BENCHMARK(BM_RecordRandom)->UseRealTime();

void BM_PlaybackDecode(benchmark::State& st) {
    QTemporaryDir dir;
    AppState state(dir.filePath(QStringLiteral("s.ini")), dir.filePath(QStringLiteral("data")));
    state.Settings.SpeedUnit = QStringLiteral("KPH");
    state.Settings.TempUnit = QStringLiteral("C");
    const auto requested = EngineStream();
    for (auto _ : st) DecodeCutFrame(state, LogFamily::Engine, CutFrame(kFrame, LogFamily::Engine, requested));
    Counters(st);
}
BENCHMARK(BM_PlaybackDecode);

}  // namespace

int main(int argc, char** argv) { return twbench::RunBenchmarks(argc, argv); }
