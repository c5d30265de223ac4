// Stream pipeline: the bytes of a long stream of each register set through
// frame assembly, dispatch, decoders and value model. Counters:
//   frames/s     decoded frames per second of CPU time on one core
//   x_line_rate  how many times faster than the link can deliver frames
//                (960 / (N + 2) frames per second for N data bytes)
//   allocs/frame heap allocations per decoded frame in steady state
#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include "AllocCounter.h"
#include "StreamFixture.h"

namespace {

using twbench::Pipeline;
using twbench::StreamKind;

constexpr int kFrames = 4096;

void RunPipeline(benchmark::State& st, bool steady) {
    const StreamKind& kind = twbench::StreamKinds().at(int(st.range(0)));
    const int chunk = int(st.range(1));
    const twbench::GeneratedStream stream =
        steady ? twbench::GenerateSteadyStream(kind, kFrames) : twbench::GenerateStream(kind, kFrames);
    Pipeline pipeline(kind);
    // Warm-up pass: the texts of the hand-over record and the value fields
    // reach their working sizes.
    pipeline.feed(stream.bytes, chunk);
    if (pipeline.framesDecoded() != std::uint64_t(stream.frames)) {
        st.SkipWithError("frames lost in the warm-up pass");
        return;
    }

    const std::uint64_t framesBefore = pipeline.framesDecoded();
    const std::uint64_t allocsBefore = twbench::AllocCount();
    for (auto _ : st) {
        pipeline.feed(stream.bytes, chunk);
        benchmark::ClobberMemory();
    }
    const std::uint64_t allocs = twbench::AllocCount() - allocsBefore;
    const double frames = double(pipeline.framesDecoded() - framesBefore);
    if (frames != double(st.iterations()) * stream.frames) st.SkipWithError("frames lost");

    st.SetLabel(std::string(kind.module) + " N=" + std::to_string(kind.frameDataBytes()) +
                " chunk=" + std::to_string(chunk));
    st.SetBytesProcessed(std::int64_t(st.iterations()) * stream.bytes.size());
    st.counters["frames/s"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
    st.counters["x_line_rate"] = benchmark::Counter(frames / kind.lineRateFps(), benchmark::Counter::kIsRate);
    if (twbench::AllocCounterAvailable()) st.counters["allocs/frame"] = benchmark::Counter(double(allocs) / frames);
}

// Values change every frame, with junk between frames and FF data bytes.
void BM_StreamPipeline(benchmark::State& st) { RunPipeline(st, false); }
// The same frame over and over: what a steady engine costs.
void BM_StreamPipelineSteady(benchmark::State& st) { RunPipeline(st, true); }

void Args(benchmark::internal::Benchmark* b) {
    b->ArgNames({"kind", "chunk"});
    for (int k = 0; k < twbench::StreamKinds().size(); ++k)
        for (int chunk : {1, 16, 1024}) b->Args({k, chunk});
    b->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(BM_StreamPipeline)->Apply(Args);
BENCHMARK(BM_StreamPipelineSteady)->ArgNames({"kind", "chunk"})->Args({0, 16})->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // Timers (the no-data watchdog) need an application object.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
