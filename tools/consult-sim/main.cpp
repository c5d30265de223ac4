// consult-sim: a simulated Consult vehicle on a pseudo-terminal.
//
//   consult-sim [--link PATH] [--fast] [--kind engine|at|hicas|ac|airbag]...
//               [--scenario idle|rev|warmup|drive] [--rom-image FILE]
//
// Prints "PTY <slave path>" (and "LINK <path>" with --link) and serves the
// pty until SIGINT or SIGTERM. Without --kind all five ECUs answer; each
// --kind (or a comma-separated list) limits the answering ECUs.
// --scenario sets how the engine runs while it streams: a steady idle (the
// default), free revs in neutral, a cold start warming up, or a road test
// that repeats (stands at idle, pulls away to 180 km/h, brakes to a stop;
// a cylinder cut holds it at idle, and the A/T ECU follows the car). In
// every scenario each cut cylinder lowers the engine speed by its own drop.
// --rom-image answers memory reads from 8000 on with the bytes of a raw
// (.bin) image.
#include <QString>
#include <QStringList>

#include <csignal>
#include <cstdio>
#include <pthread.h>

#include "ConsultSim.h"

namespace {

void usage(FILE* to) {
    std::fputs(
        "usage: consult-sim [--link PATH] [--fast] [--kind engine|at|hicas|ac|airbag]... "
        "[--scenario idle|rev|warmup|drive] [--rom-image FILE]\n",
        to);
}

}  // namespace

int main(int argc, char** argv) {
    QString link;
    bool fast = false;
    QList<consultsim::EcuKind> kinds;
    consultsim::Scenario scenario = consultsim::Scenario::Idle;
    QString romImage;

    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        auto value = [&]() -> QString {
            if (i + 1 >= argc) {
                usage(stderr);
                std::exit(2);
            }
            return QString::fromLocal8Bit(argv[++i]);
        };
        if (arg == u"--link") {
            link = value();
        } else if (arg == u"--fast") {
            fast = true;
        } else if (arg == u"--kind") {
            for (const QString& name : value().split(u',', Qt::SkipEmptyParts)) {
                const auto k = consultsim::parseKind(name);
                if (!k) {
                    std::fprintf(stderr, "consult-sim: unknown ECU kind '%s'\n", qPrintable(name));
                    return 2;
                }
                kinds.append(*k);
            }
        } else if (arg == u"--scenario") {
            const QString name = value();
            const auto s = consultsim::parseScenario(name);
            if (!s) {
                std::fprintf(stderr, "consult-sim: unknown scenario '%s'\n", qPrintable(name));
                return 2;
            }
            scenario = *s;
        } else if (arg == u"--rom-image") {
            romImage = value();
        } else if (arg == u"--help" || arg == u"-h") {
            usage(stdout);
            return 0;
        } else {
            usage(stderr);
            return 2;
        }
    }

    // The signals are taken by sigwait below; block them before the
    // simulator's thread starts so it inherits the mask.
    sigset_t sigs;
    sigemptyset(&sigs);
    sigaddset(&sigs, SIGINT);
    sigaddset(&sigs, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &sigs, nullptr);

    consultsim::ConsultSim sim;
    sim.setFastMode(fast);
    sim.setScenario(scenario);
    if (!kinds.isEmpty()) sim.setAnsweringKinds(kinds);
    if (!romImage.isEmpty() && !sim.loadMemoryImage(romImage)) {
        std::fprintf(stderr, "consult-sim: cannot read ROM image '%s'\n", qPrintable(romImage));
        return 2;
    }
    QString error;
    if (!sim.start(&error)) {
        std::fprintf(stderr, "consult-sim: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("PTY %s\n", qPrintable(sim.slavePath()));
    if (!link.isEmpty()) {
        if (!sim.createLink(link)) {
            std::fprintf(stderr, "consult-sim: cannot create link %s\n", qPrintable(link));
            sim.stop();
            return 1;
        }
        std::printf("LINK %s\n", qPrintable(link));
    }
    std::fflush(stdout);

    int sig = 0;
    sigwait(&sigs, &sig);
    sim.stop();
    return 0;
}
