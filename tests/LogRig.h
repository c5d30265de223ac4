#pragma once
// The module-menu rig with the data screens and the log windows offered as
// the program offers them, the simulated ECU holding fixed values, and a
// reader of what a recorded log holds.
#include <QPointer>
#include <QPushButton>
#include <QStringList>

#include "ModuleMenuRig.h"
#include "common/ui/WindowRegistry.h"
#include "logs/LogFiles.h"
#include "logs/ui/CsvWindows.h"
#include "logs/ui/LogPlayWindow.h"
#include "logs/ui/LogWindows.h"
#include "logs/ui/RecorderWindow.h"
#include "params/ui/ParamsScreens.h"

namespace twtest {

struct LogRig : MenuRig {
    explicit LogRig(bool trans) : MenuRig(trans ? QStringLiteral("TRANS") : QStringLiteral("ENGINE")) {
        tw::RegisterParamsScreens(main->windows());
        tw::RegisterLogWindows(main->windows());
        tw::RegisterCsvWindows(main->windows());
        tw::DataScreen::setUnloadDelay(50);
    }
    ~LogRig() { tw::DataScreen::setUnloadDelay(tw::DataScreen::kUnloadDelayMs); }

    // The simulator started for the engine or the A/T unit, with a few
    // values pinned: 1000 RPM and 100 km/h on the engine, register 06 = 40
    // and 0E = 30 on the A/T unit.
    bool startValues(bool trans) {
        using consultsim::EcuKind;
        if (!startSim(trans ? EcuKind::Trans : EcuKind::Engine)) return false;
        sim.setRegisterValue(EcuKind::Engine, 0x00, 0x00);
        sim.setRegisterValue(EcuKind::Engine, 0x01, 80);  // 1000 RPM
        sim.setRegisterValue(EcuKind::Engine, 0x0B, 50);  // 100 km/h
        sim.setRegisterValue(EcuKind::Trans, 0x06, 40);
        sim.setRegisterValue(EcuKind::Trans, 0x0E, 30);
        return true;
    }

    tw::RecorderWindow* recorder() { return main->windows().find<tw::RecorderWindow>(tw::WindowKind::Recorder); }

    // The A/T or engine values and the field of their engine speed.
    tw::ValueSet& liveValues(bool trans) {
        return trans ? static_cast<tw::ValueSet&>(st().Trans) : static_cast<tw::ValueSet&>(st().Engine);
    }
    static int rpmFieldOf(bool trans) { return trans ? int(tw::Trans::RPM) : int(tw::Eng::RPMpos); }

    // The module menu's data button: the screen once its first engine speed
    // is in (null when it does not open or no value comes).
    tw::DataScreen* openLiveScreen(tw::ModuleMenu* menu, bool trans) {
        if (!menu) return nullptr;
        menu->cmdEngine->click();
        QPointer<tw::DataScreen> screen = dataScreenOf(menu);
        const tw::ValueSet& live = liveValues(trans);
        const int field = rpmFieldOf(trans);
        if (!screen || !QTest::qWaitFor([&] { return live.text(field) != QLatin1String("N/A"); }, kPatientMs))
            return nullptr;
        return screen;
    }

    // Says why a step failed, for the test log; false.
    static bool Failed(const char* why) {
        qWarning("%s", why);
        return false;
    }

    // RECORDER on the live data screen, RECORD SEQUENCE into `path` until
    // `frames` frames are in, STOP, and the controller closed again.
    bool recordSequence(tw::DataScreen* screen, const QString& path, int frames) {
        auto* button = screen ? screen->findChild<QPushButton*>(QStringLiteral("cmdRecorder")) : nullptr;
        if (!button || !button->isEnabled()) return Failed("no enabled recorder button");
        button->click();
        QPointer<tw::RecorderWindow> rw = recorder();
        if (!rw) return Failed("the recorder did not open");
        prompter.fileAnswers << path;
        rw->recordSequenceButton()->click();
        if (!QTest::qWaitFor([&] { return st().Log.LogFrameCount >= frames; }, kPatientMs))
            return Failed(qPrintable(QStringLiteral("%1 of %2 frames logged").arg(st().Log.LogFrameCount).arg(frames)));
        rw->stopButton()->click();
        rw->close();
        return QTest::qWaitFor([&] { return rw.isNull(); }, kPatientMs) || Failed("the recorder did not close");
    }

    // Closes the data screen; true once the module menu shows again.
    static bool backToMenu(QPointer<tw::DataScreen>& screen, tw::ModuleMenu* menu) {
        if (screen) screen->close();
        return QTest::qWaitFor([&] { return screen.isNull(); }, kPatientMs) &&
               QTest::qWaitFor([&] { return menu->isVisible(); }, kPatientMs);
    }
    tw::LogPlayWindow* player() { return main->windows().find<tw::LogPlayWindow>(tw::WindowKind::LogPlayer); }
};

// What a log file holds: its flag texts and frame lines, and for a random
// log whether its frame count record was written.
struct LogContents {
    QStringList flags, lines;
    bool countWritten = true;
};

inline LogContents ReadLog(const QString& path, bool random, tw::LogFamily fam) {
    using namespace tw;
    LogContents out;
    if (random) {
        RandomLogReader rd;
        if (!rd.open(path, nullptr)) return out;
        out.flags = rd.readFlags();
        const RandomFrameCount c = rd.frameCount();
        out.countWritten = c.fromCountRecord;
        for (qint64 k = 0; k < c.frames; ++k) out.lines << rd.readText(kRandomFirstFrameRecord + k).value_or(QString());
    } else {
        SequenceLogReader rd;
        if (!rd.open(path, nullptr)) return out;
        if (rd.readValue() != LogHeader(fam)) return out;
        for (int r = 0; r < LogRegisterCount(fam); ++r) out.flags << rd.readValue().value_or(QString());
        while (auto v = rd.readValue()) out.lines << *v;
    }
    return out;
}

}  // namespace twtest
