// CSV conversion: a large generated engine log (19 registers a frame, the
// stream's limit) converted file to file, beside a plain reference
// conversion (line read, split into bytes, printf formatting). Counters:
//   frames/s  frame lines converted per second of wall time
//   MB/s      log bytes read per second
// Argument: frame lines in the log (200,000 and 1,000,000).
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <map>

#include "logs/CsvExport.h"
#include "LogBenchSupport.h"
#include "logs/LogFiles.h"

namespace {

using namespace tw;
using twbench::EngineStream;

// A single static directory lives until the process exits, so the logs it holds serve every run of
// every benchmark.
QTemporaryDir& Dir() {
    static QTemporaryDir dir;
    return dir;
}

// The log of `frames` lines, written once per size.
QString LogOf(int frames) {
    // Each size is written once and its path is cached, so repeated runs of the 1,000,000-line
    // case do not pay for writing the file.
    static std::map<int, QString> made;
    auto it = made.find(frames);
    if (it != made.end()) return it->second;
    const QString path = Dir().filePath(QStringLiteral("bench_%1.log").arg(frames));
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    const auto stream = EngineStream();
    // The header line comes first, then one flag line for each engine register, and only then the
    // frame lines.
    f.write(SequenceLine(LogHeader(LogFamily::Engine)));
    for (const QString& flag : RecordFlags(LogFamily::Engine, stream)) f.write(SequenceLine(flag));
    // The fixed seed 42 gives the same log content on every run.
    QRandomGenerator rng(42);
    // Each frame line is 42 bytes: a quote, 38 hex digits (19 bytes), a quote, then CR LF. Index 0
    // keeps the quote from the fill.
    QByteArray line(38 + 4, '"');
    line[39] = '"';
    line[40] = '\r';
    line[41] = '\n';
    for (int i = 0; i < frames; ++i) {
        for (int c = 1; c <= 38; ++c) line[c] = "0123456789ABCDEF"[rng.bounded(16)];
        f.write(line);
    }
    made[frames] = path;
    return path;
}

void Counters(benchmark::State& st, qint64 frames, qint64 bytes) {
    st.counters["frames/s"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
    // kIsRate divides by the elapsed time, so dividing the byte total by 1e6 yields MB per second.
    st.counters["MB/s"] = benchmark::Counter(double(bytes) / 1e6, benchmark::Counter::kIsRate);
}

void BM_CsvExport(benchmark::State& st) {
    const QString log = LogOf(int(st.range(0)));
    const QString csv = Dir().filePath(QStringLiteral("out.csv"));
    qint64 frames = 0, bytes = 0;
    for (auto _ : st) {
        // A new exporter is made for every iteration. start must answer More and run must answer
        // Finished; any other result skips the benchmark with an error.
        CsvExporter ex;
        if (ex.start(log, csv, LogFamily::Engine, CsvUnits{}) != CsvExporter::Result::More ||
            ex.run() != CsvExporter::Result::Finished) {
            st.SkipWithError("conversion failed");
            return;
        }
        frames += ex.rowsWritten();
        bytes += ex.bytesRead();
    }
    Counters(st, frames, bytes);
}

// The reference: what a straightforward conversion does with the C library.
// Same columns (the engine column rules of the stream's registers).
void BM_ReferenceCsv(benchmark::State& st) {
    // fopen takes 8-bit paths, hence the local 8-bit conversion.
    const QByteArray log = LogOf(int(st.range(0))).toLocal8Bit();
    const QByteArray csv = Dir().filePath(QStringLiteral("ref.csv")).toLocal8Bit();
    const auto stream = EngineStream();
    qint64 frames = 0, bytes = 0;
    for (auto _ : st) {
        FILE* in = std::fopen(log.constData(), "rb");
        FILE* out = std::fopen(csv.constData(), "wb");
        char line[1100];
        // The first 37 lines are counted as bytes read but not converted; the loop also stops at
        // end of file.
        for (int i = 0; i < 37 && std::fgets(line, sizeof line, in); ++i) bytes += qint64(std::strlen(line));
        std::fputs("header\r\n", out);
        while (std::fgets(line, sizeof line, in)) {
            bytes += qint64(std::strlen(line));
            // The text begins after the opening quote and is cut at the closing quote, if one is
            // found.
            char* text = line + 1;  // after the opening quote
            char* end = std::strchr(text, '"');
            if (end) *end = 0;
            const std::size_t len = std::strlen(text);
            std::size_t pos = 0;
            bool first = true;
            // Registers 0 to 35 are walked in order. A register is skipped if it is not streamed,
            // or if it follows a pair-high register, because that one already read it as 4 digits.
            for (int r = 0; r < 36; ++r) {
                if (!stream[std::size_t(r)] || (r > 0 && IsEnginePairHigh(r - 1))) continue;
                const int width = IsEnginePairHigh(r) ? 4 : 2;
                unsigned v = 0;
                char cell[64] = "";
                // A line too short for this register leaves its cell empty but still writes the
                // column, so every row keeps the same column count.
                if (pos + std::size_t(width) <= len) {
                    char part[5] = {};
                    std::memcpy(part, text + pos, std::size_t(width));
                    // Example: for register 0x00 with text "40", v = 64, and 64 × 12.5 gives
                    // "800". For 0x08 with "5A", 90 - 50 gives "40".
                    std::sscanf(part, "%x", &v);
                    switch (r) {
                    case 0x00: std::snprintf(cell, sizeof cell, "%.0f", v * 12.5); break;
                    case 0x02: std::snprintf(cell, sizeof cell, "%.0f", v * 8.0); break;
                    case 0x04: case 0x06: std::snprintf(cell, sizeof cell, "%.2f", v * 5 * 0.001); break;
                    case 0x08: case 0x0F: case 0x11: std::snprintf(cell, sizeof cell, "%d", int(v) - 50); break;
                    case 0x09: case 0x0A: std::snprintf(cell, sizeof cell, "%.3f", v * 10 * 0.001); break;
                    case 0x0B: std::snprintf(cell, sizeof cell, "%.0f", v * 2.0); break;
                    case 0x0C: std::snprintf(cell, sizeof cell, "%.2f", v * 80 * 0.001); break;
                    case 0x0D: std::snprintf(cell, sizeof cell, "%.2f", v * 20 * 0.001); break;
                    case 0x12: std::snprintf(cell, sizeof cell, "%.3f", v * 20 * 0.001); break;
                    case 0x13:
                        // Bits 4 down to 0 give five columns; v = 0x12 gives ON,OFF,OFF,ON,OFF.
                        std::snprintf(cell, sizeof cell, "%s,%s,%s,%s,%s", v & 0x10 ? "ON" : "OFF",
                                      v & 0x08 ? "ON" : "OFF", v & 0x04 ? "ON" : "OFF", v & 0x02 ? "ON" : "OFF",
                                      v & 0x01 ? "ON" : "OFF");
                        break;
                    case 0x14: case 0x22: std::snprintf(cell, sizeof cell, "%.2f", v / 100.0); break;
                    // With text "1E", v = 30, so the cell is 110 - 30 = 80.
                    case 0x16: std::snprintf(cell, sizeof cell, "%d", 110 - int(v)); break;
                    case 0x17: std::snprintf(cell, sizeof cell, "%.0f", v / 2.0); break;
                    default: std::snprintf(cell, sizeof cell, "%u", v); break;
                    }
                }
                // pos advances even when the cell was left empty, so the later registers keep
                // their places in the text.
                pos += std::size_t(width);
                if (!first) std::fputc(',', out);
                first = false;
                std::fputs(cell, out);
            }
            std::fputs("\r\n", out);
            ++frames;
        }
        std::fclose(in);
        std::fclose(out);
    }
    Counters(st, frames, bytes);
}

// Real time is used because the work is file I/O, which CPU time would miss.
BENCHMARK(BM_CsvExport)->Arg(200000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReferenceCsv)->Arg(200000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return twbench::RunBenchmarks(argc, argv); }
