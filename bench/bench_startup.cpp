// Start-up: from process start to the main window and the connection screen
// shown, on the offscreen platform, in milliseconds of wall time.
//
// Each iteration starts this executable again as a child ("--child"), which
// runs the program's start-up exactly as main() does and writes one line
// when the connection screen has painted for the first time. The parent
// times from just before the process is spawned to that line. Settings and
// data live in a private folder (one warm-up start creates them); the
// display warning is off there, as its message box would wait for a click.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/AppState.h"
#include "link/ui/ConnectionScreen.h"
#include "link/ui/ModuleMenu.h"
#include "params/ui/ParamsScreens.h"
#include "shell/ui/MainWindow.h"
#include "shell/ui/ProgramStart.h"
#include "shell/ui/Prompter.h"

extern char** environ;

namespace {

std::string g_self;

// ---- the child: main() of the program, plus the report ----------------------

class FirstPaint : public QObject {
public:
    explicit FirstPaint(QElapsedTimer& clock) : clock_(clock) {}
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Paint && !done_) {
            done_ = true;
            std::printf("shown %.3f\n", double(clock_.nsecsElapsed()) / 1e6);
            std::fflush(stdout);
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        }
        return QObject::eventFilter(o, e);
    }

private:
    QElapsedTimer& clock_;
    bool done_ = false;
};

int RunChild(int argc, char** argv, bool prepare) {
    QElapsedTimer clock;
    clock.start();
    QApplication app(argc, argv);
    tw::NameApplication();
    if (prepare) {
        tw::SettingsStore store(tw::SettingsStore::DefaultPath());
        store.WriteSetting(QStringLiteral("Settings"), QStringLiteral("Display Warning"), QStringLiteral("False"));
    }

    const auto lock = tw::AcquireSingleCopyLock();
    if (!lock) return 3;

    tw::AppState state;
    tw::WidgetPrompter prompter;
    tw::MainWindow window(state, prompter);
    tw::StartMainWindow(window);

    FirstPaint watcher(clock);
    QWidget* screen = window.connectionScreen();
    if (!screen) return 4;
    screen->installEventFilter(&watcher);
    screen->update();
    QTimer::singleShot(10000, &app, [] { std::_Exit(5); });
    return app.exec();
}

// ---- the parent --------------------------------------------------------------

struct Sandbox {
    QTemporaryDir dir;
    std::vector<std::string> env;
    Sandbox() {
        for (char** e = environ; *e; ++e) {
            const std::string s = *e;
            if (s.rfind("XDG_", 0) == 0 || s.rfind("QT_QPA_PLATFORM=", 0) == 0 || s.rfind("HOME=", 0) == 0) continue;
            env.push_back(s);
        }
        const std::string root = dir.path().toStdString();
        QDir(dir.path()).mkpath(QStringLiteral("config"));
        QDir(dir.path()).mkpath(QStringLiteral("data"));
        QDir(dir.path()).mkpath(QStringLiteral("runtime"));
        QFile::setPermissions(dir.filePath(QStringLiteral("runtime")), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                                           QFileDevice::ExeOwner);
        env.push_back("HOME=" + root);
        env.push_back("XDG_CONFIG_HOME=" + root + "/config");
        env.push_back("XDG_DATA_HOME=" + root + "/data");
        env.push_back("XDG_RUNTIME_DIR=" + root + "/runtime");
        env.push_back("QT_QPA_PLATFORM=offscreen");
    }
};

// Starts the child and waits for its line. Returns the wall time in
// seconds, or a negative value on failure; `inChild` gets the child's own
// figure (application object to first paint) in ms.
double StartOnce(Sandbox& box, const char* mode, double& inChild) {
    int fds[2];
    if (::pipe(fds) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::vector<char*> argv = {g_self.data(), const_cast<char*>(mode), nullptr};
    std::vector<char*> envp;
    for (std::string& s : box.env) envp.push_back(s.data());
    envp.push_back(nullptr);

    const auto t0 = std::chrono::steady_clock::now();
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, g_self.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (rc != 0) {
        ::close(fds[0]);
        return -1;
    }
    std::string line;
    char c;
    while (::read(fds[0], &c, 1) == 1 && c != '\n') line += c;
    const auto t1 = std::chrono::steady_clock::now();
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (line.rfind("shown ", 0) != 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    inChild = std::atof(line.c_str() + 6);
    return std::chrono::duration<double>(t1 - t0).count();
}

void BM_StartUp(benchmark::State& st) {
    Sandbox box;
    double inChild = 0;
    // The first start creates the settings, data folders and font caches.
    if (StartOnce(box, "--prepare", inChild) < 0) {
        st.SkipWithError("the program did not start");
        return;
    }
    double childTotal = 0;
    for (auto _ : st) {
        const double s = StartOnce(box, "--child", inChild);
        if (s < 0) {
            st.SkipWithError("the program did not start");
            return;
        }
        st.SetIterationTime(s);
        childTotal += inChild;
    }
    st.counters["app_to_shown_ms"] = benchmark::Counter(childTotal / double(st.iterations()));
}

}  // namespace

BENCHMARK(BM_StartUp)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(3)
    ->DisplayAggregatesOnly(true);

int main(int argc, char** argv) {
    if (argc > 1 && (std::strcmp(argv[1], "--child") == 0 || std::strcmp(argv[1], "--prepare") == 0))
        return RunChild(argc, argv, std::strcmp(argv[1], "--prepare") == 0);
    char path[4096];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return 1;
    g_self.assign(path, std::size_t(n));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
