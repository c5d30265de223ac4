// Line-rate soak: the simulated ECU streams at real 9600-baud timing over a
// pty to the module session, which receives and decodes as a data screen's
// stream does (stream port, receive events, frame assembly, dispatch,
// decoders, value model, no-data watchdog), with refresh delay 0.
//
//   bench_soak [seconds=60] [ENGINE|TRANS|HICAS|AC|ENGINE2] [sequence|random]
//
// With "sequence" or "random" a recorder takes the session's log frames as
// the LOG CONTROLLER's recording does (sequence: ENGINE and TRANS, the
// screens with a RECORDER; random: ENGINE). At the end the
// log is read back and every decoded frame must be in it, in order, as the
// recorder writes it ("log mismatch" counts the frames that are not).
//
// Every frame the ECU put on the line is compared with the frames the
// program handed to its dispatcher, in order: "lost" counts frames the
// program never decoded, "corrupted" frames it decoded with other data. The
// request empties the input once after it has sent, which may take the start
// of the very first frame, and the A/T and HICAS requests empty away the
// frames of their length probe; those frames are not counted. Exit status 1
// when a frame was lost or corrupted.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>

#include <cstdio>
#include <ctime>
#include <memory>

#include "ConsultSim.h"
#include "common/BitOperations.h"
#include "common/TimerHelpers.h"
#include "link/Handshake.h"
#include "link/ModuleSession.h"
#include "logs/LogFiles.h"
#include "logs/LogRecorder.h"

using SimKind = consultsim::EcuKind;

namespace {

double ThreadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

double ProcessCpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

long PeakRssKb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// The stream frames on the line (FF N data with N == length), as hex texts.
QStringList FramesOnLine(const QByteArray& line, int length) {
    QStringList out;
    qsizetype i = line.indexOf(char(0xFF));
    while (i >= 0 && i + 2 + length <= line.size()) {
        if (quint8(line[i]) == 0xFF && quint8(line[i + 1]) == length) {
            out << QString::fromLatin1(line.mid(i + 2, length).toHex().toUpper());
            i += 2 + length;
        } else {
            i = line.indexOf(char(0xFF), i + 1);
        }
    }
    return out;
}

struct Kind {
    const char* module;
    SimKind ecu;
    const char* init;  // third initialisation byte
};

const Kind kKinds[] = {
    {"ENGINE", SimKind::Engine, "EF"}, {"TRANS", SimKind::Trans, "EA"}, {"HICAS", SimKind::Hicas, "E4"},
    {"AC", SimKind::AC, "DF"},         {"ENGINE2", SimKind::Engine, "EF"},
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
    const QString module = argc > 2 ? QString::fromLocal8Bit(argv[2]).toUpper() : QStringLiteral("ENGINE");
    const Kind* kind = nullptr;
    const auto ecuKind = tw::EcuKindFromText(module);
    for (const Kind& k : kKinds)
        if (ecuKind && tw::EcuKindFromText(QString::fromLatin1(k.module)) == ecuKind) kind = &k;
    const QString record = argc > 3 ? QString::fromLocal8Bit(argv[3]).toLower() : QStringLiteral("none");
    bool hasFamily = false;
    tw::LogFamily logFamily = tw::LogFamily::Engine;
    if (ecuKind) {
        if (const auto f = tw::LogFamilyOf(*ecuKind)) {
            hasFamily = true;
            logFamily = *f;
        }
    }
    const bool recordOk = record == QLatin1String("none") || (record == QLatin1String("sequence") && hasFamily) ||
                          (record == QLatin1String("random") && hasFamily && logFamily == tw::LogFamily::Engine);
    if (!kind || seconds <= 0 || !recordOk) {
        std::fprintf(stderr,
                     "usage: bench_soak [seconds] [ENGINE|TRANS|HICAS|AC|ENGINE2] [none|sequence|random]\n"
                     "       (sequence: ENGINE, TRANS; random: ENGINE)\n");
        return 2;
    }

    // Real line timing, frames back to back: the most the line can carry.
    consultsim::ConsultSim sim;
    sim.setScenario(consultsim::Scenario::Rev);
    sim.setFrameGapMs(0);
    QString error;
    if (!sim.start(&error)) {
        std::fprintf(stderr, "simulator: %s\n", qPrintable(error));
        return 2;
    }

    QTemporaryDir dir;
    tw::AppState state(dir.filePath(QStringLiteral("settings.ini")), dir.filePath(QStringLiteral("data")));
    state.settings().WriteSetting(QStringLiteral("Ports"), QStringLiteral("COM1"), sim.slavePath());
    state.CurrentModule = *ecuKind;
    state.Settings.TempUnit = QStringLiteral("C");
    state.Settings.SpeedUnit = QStringLiteral("KPH");
    state.Settings.TimeOutMs = 10000;
    state.Settings.RefreshDelayMs = 0;
    state.Settings.ComPortText = QStringLiteral("1");
    state.RawDisplayBase = QStringLiteral("HEX");
    for (int r : sim.supportedRegisters(kind->ecu)) {
        if (r < 0 || r >= tw::kRegisterCount) continue;
        state.Registers.RegisterValid[std::size_t(r)] = true;
        state.Registers.RegisterSelected[std::size_t(r)] = true;
    }

    // The connection screen's wake-up, on its own port.
    {
        tw::SerialLink port([&state](int n) { return state.devicePathForPort(n); });
        port.setCommPort(1);
        if (!port.open() || !tw::RunHandshake(port, {"FF", "FF", QString::fromLatin1(kind->init)}, {20, 20, 40}, {})) {
            std::fprintf(stderr, "the simulated ECU did not wake\n");
            return 2;
        }
        port.close();
    }
    state.LinkUp = true;

    tw::ModuleSession session(state);
    QElapsedTimer wall;
    QStringList decoded;
    decoded.reserve(seconds * 60);
    qint64 firstNs = -1, lastNs = -1;
    QObject::connect(&session, &tw::ModuleSession::frameDecoded, [&](tw::EcuKind, const QByteArray& frame) {
        decoded << tw::BytesHex(frame);  // the frame as the dispatcher got it
        lastNs = wall.nsecsElapsed();
        if (firstNs < 0) firstNs = lastNs;
    });
    bool timedOut = false;
    QObject::connect(&session, &tw::ModuleSession::noDataTimeout, [&] { timedOut = true; });

    sim.clearSent();
    const double cpu0 = ThreadCpuSeconds();
    const double proc0 = ProcessCpuSeconds();
    wall.start();
    if (!session.OpenStreamPort()) {
        std::fprintf(stderr, "stream port: %s\n", qPrintable(session.NissanComAuto.errorString()));
        return 2;
    }
    session.ApplyTimeOut();
    session.BeginStream();

    // The recording starts with the stream, before the first frame is taken.
    tw::LogRecorder recorder(state);
    const QString logPath = dir.filePath(QStringLiteral("soak.log"));
    if (record != QLatin1String("none")) {
        QObject::connect(&session, &tw::ModuleSession::sequenceLogFrame, &recorder, &tw::LogRecorder::recordFrameHex);
        QObject::connect(&session, &tw::ModuleSession::randomLogFrame, &recorder, &tw::LogRecorder::recordFrameHex);
        QString why;
        const bool started = record == QLatin1String("random")
                                 ? recorder.startRandom(logPath, QDate::currentDate(), &why)
                                 : recorder.startSequence(logPath, logFamily, &why);
        if (!started) {
            std::fprintf(stderr, "recorder: %s\n", qPrintable(why));
            return 2;
        }
    }
    tw::RestartTimer(session.TimeOutEngine);
    const qsizetype ready = sim.framesSent();
    const int length = state.Rx.ExpectedFrameLength;

    QTimer::singleShot(seconds * 1000, &app, [&] {
        // The ECU falls quiet after the frame in progress; the program takes
        // what is still on the line.
        sim.setSilent(true);
        sim.waitForQuiet(2000);
        QTimer::singleShot(300, &app, &QCoreApplication::quit);
    });
    app.exec();
    const double elapsed = double(wall.elapsed()) / 1000.0;
    const double cpu = ThreadCpuSeconds() - cpu0;
    const double proc = ProcessCpuSeconds() - proc0;
    session.StopStream();
    const qint64 recorded = recorder.frameCount();
    if (recorder.recording()) recorder.stop();

    // The log read back: every decoded frame, in order, as the recorder
    // writes it.
    qsizetype logMismatch = 0, logLines = 0;
    if (record != QLatin1String("none")) {
        QStringList lines;
        if (record == QLatin1String("random")) {
            tw::RandomLogReader rd;
            if (rd.open(logPath, nullptr)) {
                const qint64 n = rd.frameCount().frames;
                for (qint64 k = 0; k < n; ++k) lines << rd.readText(tw::kRandomFirstFrameRecord + k).value_or(QString());
            }
        } else {
            tw::SequenceLogReader rd;
            if (rd.open(logPath, nullptr)) {
                for (int r = 0; r <= tw::LogRegisterCount(logFamily); ++r) rd.readValue();  // header and flags
                while (auto v = rd.readValue()) lines << *v;
            }
        }
        logLines = lines.size();
        for (qsizetype k = 0; k < std::max(lines.size(), decoded.size()); ++k) {
            if (k >= lines.size() || k >= decoded.size() ||
                lines.at(k) != tw::LogRecorder::LineForFrame(logFamily, decoded.at(k), state.Registers.RegisterRequested))
                ++logMismatch;
        }
    }

    const QStringList sent = FramesOnLine(sim.sent(), length);
    // Frames from index `ready` on were made after the request had finished
    // (the stream port armed, its input emptied): each must be decoded, in
    // order. Frames before them may have been thrown away by the request.
    // The walk goes from the end, where the line fell quiet and every frame
    // was taken, so that runs of equal frames (a steady A/C) put a gap where
    // the request made it: a frame on the line that the program skipped is
    // lost (before `ready`: not counted); a decoded frame that is not an
    // earlier frame on the line is corrupted.
    qsizetype lost = 0, corrupted = 0, notCounted = 0;
    qsizetype i = sent.size();  // frames at i and after are accounted for
    QList<qsizetype> lostAt;
    auto skipDownTo = [&](qsizetype to) {
        while (i > to) {
            --i;
            if (i < ready) {
                ++notCounted;
            } else {
                ++lost;
                if (lostAt.size() < 10) lostAt << i;
            }
        }
    };
    for (qsizetype k = decoded.size() - 1; k >= 0; --k) {
        const qsizetype at = i > 0 ? sent.lastIndexOf(decoded.at(k), i - 1) : -1;
        if (at < 0) {
            ++corrupted;
            continue;
        }
        skipDownTo(at + 1);
        i = at;
    }
    skipDownTo(0);

    const double lineRate = 960.0 / (length + 2);
    std::printf("module            %s (%d data bytes a frame, line-rate limit %.1f frames/s)\n", qPrintable(module),
                length, lineRate);
    std::printf("duration          %.1f s\n", elapsed);
    std::printf("frames sent       %d (simulator counter), %lld on the line\n", sim.framesSent(),
                static_cast<long long>(sent.size()));
    const double streamSeconds = double(lastNs - firstNs) / 1e9;
    std::printf("frames decoded    %lld (%.1f frames/s from the first to the last)\n",
                static_cast<long long>(decoded.size()),
                decoded.size() > 1 ? double(decoded.size() - 1) / streamSeconds : 0.0);
    std::printf("not counted       %lld frames thrown away by the request (length probe, input emptied)\n",
                static_cast<long long>(notCounted));
    std::printf("frames lost       %lld", static_cast<long long>(lost));
    for (qsizetype at : lostAt) std::printf(" #%lld of %lld", static_cast<long long>(at), static_cast<long long>(sent.size()));
    std::printf("\n");
    std::printf("frames corrupted  %lld\n", static_cast<long long>(corrupted));
    std::printf("watchdog fired    %s\n", timedOut ? "yes" : "no");
    if (record != QLatin1String("none")) {
        std::printf("recorder          %s log, %lld frames recorded, %lld read back, log mismatch %lld, %lld bytes\n",
                    qPrintable(record), static_cast<long long>(recorded), static_cast<long long>(logLines),
                    static_cast<long long>(logMismatch), static_cast<long long>(QFileInfo(logPath).size()));
    }
    std::printf("CPU time          %.3f s program thread (%.2f %% of one core), %.3f s whole process\n", cpu,
                100.0 * cpu / elapsed, proc);
    std::printf("peak RSS          %ld kB\n", PeakRssKb());
    sim.stop();
    return (lost == 0 && corrupted == 0 && logMismatch == 0 && !timedOut && !decoded.isEmpty()) ? 0 : 1;
}
