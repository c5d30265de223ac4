// Displays under a value stream far above line rate: each display open on the
// offscreen platform while the engine values change, the change notification
// coalesced into refreshes, and the repaint that follows. Reports the time per
// update of each display (model change + refresh + paint). Counters:
//   updates/s     display updates per second of one core
//   x_line_rate   how many times the engine stream's line rate (45.7 frames/s)
//   frames/update value changes that one update absorbed (coalescing)
#include <QApplication>
#include <QComboBox>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

#include "common/AppState.h"
#include "displays/ScopeSampler.h"
#include "displays/ui/DigitalDisplay.h"
#include "displays/ui/GaugeScreen.h"
#include "displays/ui/LargeDisplay.h"
#include "displays/ui/MinMaxWindow.h"
#include "displays/ui/ScopeWindow.h"
#include "displays/ui/SkinGaugeScreen.h"
#include "params/EngineValues.h"

namespace {

// A 19-register frame plus its 2 frame bytes at 960 bytes per second: 960 / 21 ≈ 45.7 frames/s.
constexpr double kEngineLineRate = 960.0 / (19 + 2);

// Each value is also the benchmark argument and an index into kNames; DisplayCount bounds both.
enum Display { Gauges1, Gauges2, Digital, Large, MinMax, Scope, DisplayCount };
const char* const kNames[DisplayCount] = {"gauges1", "gauges2", "digital", "large", "minmax", "scope"};

// One state and one engine value set are shared by every display. Every display opened is a child
// of `main`, and `frame` drives the values that feedFrame writes.
struct Rig {
    QTemporaryDir dir;
    std::unique_ptr<tw::AppState> state;
    tw::EngineValues engine;
    tw::ScopeSampler sampler;
    QWidget main;
    QWidget engineScreen;
    int frame = 0;

    Rig() {
        state = std::make_unique<tw::AppState>(dir.filePath(QStringLiteral("settings.ini")),
                                               dir.filePath(QStringLiteral("data")));
        state->LinkUp = true;
        state->Settings.TempUnit = QStringLiteral("F");
        state->Settings.SpeedUnit = QStringLiteral("MPH");
        state->Settings.CustomGaugeColor = true;
        state->Settings.GaugeFill = QStringLiteral("7143350");
        state->Settings.GaugeDrawMode = QStringLiteral("MASK PEN");
        main.resize(1100, 800);
        // The main widget is shown at 1100 × 800 before any display is opened.
        main.show();
    }

    // One decoded frame: every field the displays read takes a new text.
    void feedFrame() {
        // `frame` is post-incremented, so each call writes new values. The Batch lives to the end
        // of the function, so every setText below falls inside it.
        const int f = frame++;
        tw::ValueSet::Batch batch(engine);
        // f = 0 gives 700, f = 1 gives 737. The term wraps modulo 6000, so the value stays within
        // 700 to 6699.
        engine.setText(tw::Eng::RPMpos, QString::number(700 + (f * 37) % 6000));
        engine.setText(tw::Eng::RPMref, QString::number(704 + (f * 37) % 6000));
        engine.setText(tw::Eng::MAF, QString::number(1.0 + (f % 300) / 100.0, 'f', 2));
        engine.setText(tw::Eng::MAFRH, QString::number(1.1 + (f % 300) / 100.0, 'f', 2));
        engine.setText(tw::Eng::TPS, QString::number(0.4 + (f % 400) / 100.0, 'f', 2));
        engine.setText(tw::Eng::O2LH, QString::number((f % 90) / 100.0, 'f', 3));
        engine.setText(tw::Eng::O2RH, QString::number(((f + 40) % 90) / 100.0, 'f', 3));
        engine.setText(tw::Eng::Speed, QString::number(f % 140));
        engine.setText(tw::Eng::VBatt, QString::number(12.0 + (f % 250) / 100.0, 'f', 2));
        engine.setText(tw::Eng::Coolant, QString::number(60 + f % 160));
        engine.setText(tw::Eng::Fuel, QString::number(60 + f % 50));
        engine.setText(tw::Eng::Intake, QString::number(50 + f % 60));
        engine.setText(tw::Eng::Exhaust, QString::number((f % 100) / 20.0, 'f', 2));
        engine.setText(tw::Eng::InjectLH, QString::number(2.0 + (f % 500) / 100.0, 'f', 2));
        engine.setText(tw::Eng::InjectionRH, QString::number(2.1 + (f % 500) / 100.0, 'f', 2));
        engine.setText(tw::Eng::Timing, QString::number(5 + f % 40));
        engine.setText(tw::Eng::AirValve, QString::number(f % 100));
        engine.setText(tw::Eng::AlphaLH, QString::number(75 + f % 50));
        engine.setText(tw::Eng::AlphaRH, QString::number(76 + f % 50));
        engine.setText(tw::Eng::LearnAlphaLH, QString::number(90 + f % 20));
        engine.setText(tw::Eng::LearnAlphaRH, QString::number(91 + f % 20));
    }

    // Each call creates a new widget; BM_DisplayUpdate closes it when its run ends.
    QWidget* open(Display d) {
        switch (d) {
            case Gauges1: return new tw::GaugeScreen(*state, engine, &main);
            case Gauges2: return new tw::SkinGaugeScreen(*state, engine, &main);
            case Digital: return new tw::DigitalDisplay(*state, engine, &main);
            case Large: {
                auto* l = new tw::LargeDisplay(*state, engine, &engineScreen, &main);
                // The four lists are set to entries 1, 5, 9 and 13.
                for (int q = 0; q < 4; ++q) l->list(q)->setCurrentIndex(1 + q * 4);
                return l;
            }
            case MinMax: return new tw::MinMaxWindow(*state, tw::MinMaxKind::Engine, engine, &engineScreen, &main);
            case Scope: {
                auto* s = new tw::ScopeWindow(*state, engine, sampler, &engineScreen, &main);
                // With its own timer stopped, the scope samples only when the benchmark loop calls
                // tick.
                s->timer().stop();  // ticked by the benchmark
                const int entries[7] = {1, 2, 4, 8, 9, 15, 17};
                for (int k = 0; k < 7; ++k) s->choose(k, entries[k]);
                return s;
            }
            case DisplayCount: break;
        }
        // Reached only for DisplayCount or an out-of-range value; the caller then gets nullptr.
        return nullptr;
    }
};

Rig& TheRig() {
    // One Rig serves every run in the process, so `frame` keeps counting from one benchmark to the
    // next.
    static Rig rig;
    return rig;
}

// range(0) chooses the display and range(1) sets how many frames are fed before each update.
void BM_DisplayUpdate(benchmark::State& st) {
    const auto display = Display(st.range(0));
    const int framesPerTurn = int(st.range(1));
    Rig& rig = TheRig();
    QWidget* w = rig.open(display);
    const bool topLevel = display == Gauges1 || display == Gauges2 || display == Digital;
    if (topLevel) {
        w->setWindowState(Qt::WindowNoState);
        w->resize(1100, 800);
    }
    w->show();
    // Showing the widget and its first paint happen before the timed loop, so they are not
    // measured.
    QCoreApplication::processEvents();
    auto* scope = display == Scope ? static_cast<tw::ScopeWindow*>(w) : nullptr;

    std::int64_t updates = 0;
    for (auto _ : st) {
        // framesPerTurn value changes come before one processEvents, so that many frames are
        // coalesced into one refresh.
        for (int i = 0; i < framesPerTurn; ++i) rig.feedFrame();
        if (scope) scope->tick();
        // Runs the coalesced refresh and the repaint it asked for.
        QCoreApplication::processEvents();
        ++updates;
    }
    w->close();
    // Any deferred deletions the close posted are delivered, so the next run does not repaint this
    // display.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();

    st.SetLabel(std::string(kNames[display]) + " frames/turn=" + std::to_string(framesPerTurn));
    st.counters["updates/s"] = benchmark::Counter(double(updates), benchmark::Counter::kIsRate);
    // Example: 1000 updates/s at 16 frames each is 16000 frames/s, about 350 times the line rate.
    st.counters["x_line_rate"] =
        benchmark::Counter(double(updates) * framesPerTurn / kEngineLineRate, benchmark::Counter::kIsRate);
    st.counters["frames/update"] = benchmark::Counter(double(framesPerTurn));
}

void Args(benchmark::internal::Benchmark* b) {
    b->ArgNames({"display", "frames"});
    for (int d = 0; d < DisplayCount; ++d)
        for (int frames : {1, 16}) b->Args({d, frames});
    b->Unit(benchmark::kMicrosecond);
}

}  // namespace

BENCHMARK(BM_DisplayUpdate)->Apply(Args);

int main(int argc, char** argv) {
    // The offscreen platform is the default unless one is already set; this must happen before
    // QApplication is constructed to take effect.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Any argument the benchmark library does not recognise ends the program with status 1 before
    // a benchmark runs.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
