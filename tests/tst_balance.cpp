// The power-balance test: the sequencer's phases and commands, the grid and
// the report of a whole run (driven tick by tick), each phase starting once
// its bytes are out, STOP and close in the middle of a cut (all cylinders on
// again), a phase without samples, "N/A" speeds, the settings with their
// range checks, and the window (report read-only and appended at the end,
// tab change, SAVE refusal, bar caption, Esc, link lost); then whole runs
// over the simulated ECU (speeds set per cut and the drive scenario's own
// idle on a fast clock; the idle scenario's drop per cylinder on the real
// clock at two byte delays).
#include <QtTest>

#include <functional>

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>

#include "common/ui/InputHold.h"
#include "ActiveTestWire.h"
#include "ConsultSim.h"
#include "SimWait.h"
#include "TestSupport.h"
#include "diag/PowerBalance.h"
#include "diag/ui/BalanceTestWindow.h"
#include "link/ModuleSession.h"
#include "link/SerialLink.h"
#include "params/EngineValues.h"
#include "common/ui/Prompter.h"

using namespace tw;
using twtest::RecordingWire;

namespace {

const QString kSection = QStringLiteral("Power Balance Setting");
// How far a mean over the simulator may be from the speed it gives over
// the phase.
constexpr int kFewRpm = 6;
QString Cut(const char* v) { return QStringLiteral("300A88") + QString::fromLatin1(v); }

// The core on a recording wire with the engine speed set by hand.
struct Core {
    twtest::Sandbox box;
    RecordingWire wire;
    std::unique_ptr<PowerBalanceTest> test;
    Core() {
        box.state->LinkUp = true;
        wire.delay = 0;
        test = std::make_unique<PowerBalanceTest>(*box.state, wire);
        test->loadSettings();
    }
    // A frame arrives with this engine speed.
    void rpm(const QString& text) {
        box.state->Engine.setText(Eng::RPMpos, text);
        ++box.state->Rx.FramesDecoded;
    }
    // `n` sampler ticks at this engine speed.
    void samples(const QString& text, int n) {
        rpm(text);
        for (int i = 0; i < n; ++i) test->sampleTick();
    }
};

// The report of one cylinder, as the sequencer writes it.
QString CylinderBlock(int n, int stable, int off, const QString& on, const QString& cut, const QString& drop,
                      int samples) {
    const QString s10(10, QLatin1Char(' ')), s15(15, QLatin1Char(' '));
    return QStringLiteral("\r\n") + s10 + QStringLiteral("Cylinder # %1").arg(n) +
           QStringLiteral("\r\n") + s15 + QStringLiteral("Cylinder On Stablized For %1 Seconds").arg(stable) +
           QStringLiteral("\r\n") + s15 + QStringLiteral("Average RPM When Cylinder Stablized... %1 Rpm").arg(on) +
           QStringLiteral("\r\n") + s15 + QStringLiteral("Cylinder Off Sampled For %1 Seconds").arg(off) +
           QStringLiteral("\r\n") + s15 + QStringLiteral("Average RPM When Cylinder Is Off... %1 Rpm").arg(cut) +
           QStringLiteral("\r\n") + s15 + QStringLiteral("RPM Drop Result... %1 Rpm").arg(drop) +
           QStringLiteral("\r\n") + s15 + QStringLiteral("Amount Of Data Sampled When Cylinder Off Only... %1").arg(samples);
}

// A recording wire that calls `during` at every write, pause and stream
// request: what happens while a command goes out.
struct WatchedWire : RecordingWire {
    std::function<void()> during;
    bool write(const QByteArray& bytes) override {
        if (during) during();
        return RecordingWire::write(bytes);
    }
    void pause(int ms) override {
        if (during) during();
        RecordingWire::pause(ms);
    }
    void restream() override {
        if (during) during();
        RecordingWire::restream();
    }
};

}  // namespace

class TestBalance : public QObject {
    Q_OBJECT
private slots:
    void wholeRun();
    void eachPhaseStartsOnceItsBytesAreOut();
    void stopDuringCut();
    void closeDuringCut_data();
    void closeDuringCut();
    void notAvailableAndNoSamples();
    void settings_data();
    void settings();
    void saveChecks_data();
    void saveChecks();
    void zeroSecondsHoldsTheStepUntilStop_data();
    void zeroSecondsHoldsTheStepUntilStop();
    void sixAndEightCylinders();
    void window();
    void windowClosesOnLinkLoss();
    void overSimulator_data();
    void overSimulator();
    void overSimulatorIdleDrops_data();
    void overSimulatorIdleDrops();
    void overSimulatorStopAndClose_data();
    void overSimulatorStopAndClose();
};

void TestBalance::wholeRun() {
    Core c;
    const QDate day(2026, 3, 7);
    c.test->start(day);
    QCOMPARE(c.test->status(), QStringLiteral("Starting Cylinder Balance Test..."));
    QCOMPARE(c.test->sequencer().interval(), 1000);
    QVERIFY(c.test->sequencer().isActive());
    QVERIFY(!c.test->sampling());
    QVERIFY(c.wire.events.isEmpty());  // nothing sent before the first tick

    // speeds: 800 with all on; the cut cylinder drops by 10 x n
    QStringList statuses;
    QList<int> intervals;
    for (int n = 1; n <= 4; ++n) {
        c.test->sequencerTick();  // stabilising phase begins
        statuses << c.test->status();
        intervals << c.test->sequencer().interval();
        c.samples(QStringLiteral("800"), 3);
        c.samples(QStringLiteral("801"), 1);  // mean 800.25 -> "800"
        c.test->sequencerTick();  // cut phase begins
        statuses << c.test->status();
        intervals << c.test->sequencer().interval();
        c.samples(QString::number(800 - 10 * n), 5);
    }
    c.test->sequencerTick();  // the last cut phase ends: the test ends
    QCOMPARE(c.test->status(), QStringLiteral("End Of Testing"));
    QVERIFY(!c.test->running());
    QVERIFY(!c.test->sequencer().isActive());
    QVERIFY(!c.test->sampling());
    QCOMPARE(statuses, (QStringList{"Stabilizing RPM...", "Shutting Off Cyl # 1", "Stabilizing RPM...",
                                    "Shutting Off Cyl # 2", "Stabilizing RPM...", "Shutting Off Cyl # 3",
                                    "Stabilizing RPM...", "Shutting Off Cyl # 4"}));
    QCOMPARE(intervals, (QList<int>{2000, 3000, 2000, 3000, 2000, 3000, 2000, 3000}));

    // all-on before each cut, the mask of each cylinder, and all on at the end
    QCOMPARE(c.wire.bytes(), Cut("00") + Cut("01") + Cut("00") + Cut("02") + Cut("00") + Cut("04") + Cut("00") +
                                 Cut("08") + Cut("00"));
    QCOMPARE(c.wire.events.count(QStringLiteral("R")), 9);
    QVERIFY(c.wire.trace().endsWith(QLatin1String("W:88 P:0 W:00 R")));

    // grid
    QCOMPARE(c.test->cell(0, 0), QStringLiteral("CYLINDER #"));
    QCOMPARE(c.test->cell(0, 4), QStringLiteral("RPM DROP"));
    for (int n = 1; n <= 4; ++n) {
        QCOMPARE(c.test->cell(n, 0), QString::number(n));
        QCOMPARE(c.test->cell(n, 1), QStringLiteral("800"));
        QCOMPARE(c.test->cell(n, 2), QString::number(800 - 10 * n));
        QCOMPARE(c.test->cell(n, 3), QStringLiteral("5"));
        QCOMPARE(c.test->cell(n, 4), QString::number(10 * n));
    }
    for (int n = 5; n <= 8; ++n) {
        QCOMPARE(c.test->cell(n, 0), QString::number(n));
        QVERIFY(c.test->cell(n, 1).isEmpty() && c.test->cell(n, 4).isEmpty());
    }

    // report
    const QString dashes(46, QLatin1Char('-'));
    QString expected = QStringLiteral("\r\n") + dashes + QStringLiteral("\r\nPower Balance Test Summary On ") +
                       QLocale::system().toString(day, QLocale::ShortFormat);
    for (int n = 1; n <= 4; ++n)
        expected += CylinderBlock(n, 2, 3, QStringLiteral("800"), QString::number(800 - 10 * n), QString::number(10 * n), 5);
    expected += QStringLiteral("\r\n") + dashes;
    QCOMPARE(c.test->report(), expected);
}

// While a command and its stream request go out no sample is added and the
// phase's time does not run; the phase's time starts once the bytes are out,
// and its samples with the first frame after the stream request (the
// speed shown until then is the last frame of the phase before).
void TestBalance::eachPhaseStartsOnceItsBytesAreOut() {
    twtest::Sandbox box;
    box.state->LinkUp = true;
    WatchedWire wire;
    wire.delay = 0;
    PowerBalanceTest test(*box.state, wire);
    test.loadSettings();
    auto frame = [&](const QString& rpm) {
        box.state->Engine.setText(Eng::RPMpos, rpm);
        ++box.state->Rx.FramesDecoded;
    };
    QStringList faults;
    wire.during = [&] {
        if (test.sampling()) faults << QStringLiteral("sampling on while step %1 goes out").arg(test.step());
        if (test.sequencer().isActive())
            faults << QStringLiteral("phase time running while step %1 goes out").arg(test.step());
        // a sampler tick in the middle of the command (a frame of the phase
        // before is shown) adds nothing
        const qint64 before = test.sampleCount();
        test.sampleTick();
        if (test.sampleCount() != before) faults << QStringLiteral("sample added during step %1").arg(test.step());
    };
    test.start();
    for (int n = 1; n <= 4; ++n) {
        for (const bool cut : {false, true}) {
            const QString was = cut ? QStringLiteral("800") : QString::number(800 - 30 * (n - 1));
            frame(was);  // the last frame before the command
            test.sequencerTick();
            QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
            QVERIFY(test.sequencer().isActive());
            QCOMPARE(test.sequencer().interval(), cut ? 3000 : 2000);
            QVERIFY(test.sampling());
            // no frame yet since the request: the old speed is not the
            // phase's, and goes once the phase's first frame has come
            for (int i = 0; i < 5; ++i) test.sampleTick();
            QCOMPARE(test.rpmText(), was);
            // the first frame after the request counts, and so do the ticks after it
            frame(cut ? QString::number(800 - 30 * n) : QStringLiteral("800"));
            for (int i = 0; i < 4; ++i) test.sampleTick();
            QCOMPARE(test.sampleCount(), qint64(4));
        }
    }
    test.sequencerTick();  // the end: all on
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    QVERIFY(!test.running() && !test.sampling());
    for (int n = 1; n <= 4; ++n) {
        QCOMPARE(test.cell(n, 1), QStringLiteral("800"));
        QCOMPARE(test.cell(n, 4), QString::number(30 * n));
    }
    QVERIFY(wire.bytes().endsWith(Cut("08") + Cut("00")));
}

void TestBalance::stopDuringCut() {
    Core c;
    c.test->start();
    c.test->sequencerTick();
    c.samples(QStringLiteral("750"), 2);
    c.test->sequencerTick();  // cylinder 1 cut
    c.samples(QStringLiteral("700"), 2);
    c.wire.clear();
    const QString before = c.test->report();
    c.test->stop();
    QCOMPARE(c.test->status(), QStringLiteral("Stop Button Detected"));
    QVERIFY(!c.test->running() && !c.test->sequencer().isActive() && !c.test->sampling());
    QCOMPARE(c.test->cell(1, 1), QStringLiteral("750"));
    QVERIFY(c.test->cell(1, 2).isEmpty());
    QCOMPARE(c.test->report().mid(before.size()),
             QStringLiteral("\r\nUser Canceled The Test\r\n") + QString(46, QLatin1Char('-')));
    // no cylinder is left cut
    QCOMPARE(c.wire.trace(), QStringLiteral("W:30 P:0 W:0A P:0 W:88 P:0 W:00 R"));
    // a later tick (already queued) does nothing
    c.test->sequencerTick();
    QCOMPARE(c.wire.events.size(), 8);
}

void TestBalance::closeDuringCut_data() {
    QTest::addColumn<bool>("running");
    QTest::addColumn<bool>("linkUp");
    QTest::addColumn<bool>("ending");  // the wire says the stream ends with the window
    QTest::addColumn<QString>("trace");
    QTest::newRow("running, link up: all on") << true << true << false << "W:30 P:0 W:0A P:0 W:88 P:0 W:00 R";
    // the connection is ending, the port still takes bytes: all on all the same
    QTest::newRow("running, link down: all on") << true << false << false << "W:30 P:0 W:0A P:0 W:88 P:0 W:00 R";
    QTest::newRow("idle: nothing") << false << true << false << "";
    // the stream ends with the window: all on, then the stop byte, and no
    // stream request after it
    QTest::newRow("running, stream ending: all on, then 30")
        << true << true << true << "W:30 P:0 W:0A P:0 W:88 P:0 W:00 W:30";
    QTest::newRow("idle, stream ending: 30") << false << true << true << "W:30";
}

void TestBalance::closeDuringCut() {
    QFETCH(bool, running);
    QFETCH(bool, linkUp);
    QFETCH(bool, ending);
    QFETCH(QString, trace);
    Core c;
    c.test->startSampler();
    if (running) {
        c.test->start();
        c.test->sequencerTick();
        c.test->sequencerTick();  // cylinder 1 cut
    }
    c.wire.clear();
    c.wire.ending = ending;
    c.box.state->LinkUp = linkUp;
    c.test->close();
    QCOMPARE(c.wire.trace(), trace);
    QVERIFY(!c.test->cutInForce());
    QVERIFY(!c.test->sequencer().isActive() && !c.test->sampler().isActive());
}

void TestBalance::notAvailableAndNoSamples() {
    Core c;
    c.test->start();
    c.test->sequencerTick();
    c.samples(QStringLiteral("N/A"), 4);  // counted as 0
    c.test->sequencerTick();
    c.samples(QStringLiteral("N/A"), 3);
    c.test->sequencerTick();  // cylinder 1 done
    QCOMPARE(c.test->cell(1, 1), QStringLiteral("0"));
    QCOMPARE(c.test->cell(1, 2), QStringLiteral("0"));
    QCOMPARE(c.test->cell(1, 3), QStringLiteral("3"));
    QCOMPARE(c.test->cell(1, 4), QStringLiteral("0"));
    // cylinder 2 without a single sample in either phase
    c.test->sequencerTick();
    c.test->sequencerTick();
    QCOMPARE(c.test->cell(2, 1), QStringLiteral("0"));
    QCOMPARE(c.test->cell(2, 2), QStringLiteral("0"));
    QCOMPARE(c.test->cell(2, 3), QStringLiteral("0"));
    QCOMPARE(c.test->cell(2, 4), QStringLiteral("0"));
    QVERIFY(c.test->report().contains(QStringLiteral("Average RPM When Cylinder Is Off... 0 Rpm")));
    // the sampler shows the text as it is and the bar stays empty
    QCOMPARE(c.test->rpmText(), QStringLiteral("N/A"));
    QCOMPARE(c.test->barValue(), 0);
    c.samples(QStringLiteral("3500"), 1);
    QCOMPARE(c.test->barValue(), 3000);  // above the range: the bar's top
}

void TestBalance::settings_data() {
    QTest::addColumn<QString>("cylOff");
    QTest::addColumn<QString>("stable");
    QTest::addColumn<QString>("range");
    QTest::addColumn<int>("wantOff");
    QTest::addColumn<int>("wantStable");
    QTest::addColumn<int>("wantBarMax");
    QTest::newRow("nothing stored: defaults") << "" << "" << "" << 3 << 2 << 3000;
    QTest::newRow("stored") << "5" << "9" << "2" << 5 << 9 << 1200;
    QTest::newRow("zero") << "0" << "0" << "1" << 0 << 0 << 3000;
    QTest::newRow("out of range and junk") << "10" << "x" << "1" << 3 << 2 << 3000;
    QTest::newRow("negative") << "-3" << "1" << "1" << 3 << 1 << 3000;
    QTest::newRow("bar range 7 keeps the bar") << "1" << "1" << "7" << 1 << 1 << 3000;
}

void TestBalance::settings() {
    QFETCH(QString, cylOff);
    QFETCH(QString, stable);
    QFETCH(QString, range);
    QFETCH(int, wantOff);
    QFETCH(int, wantStable);
    QFETCH(int, wantBarMax);
    Core c;
    SettingsStore& s = c.box.state->settings();
    if (!cylOff.isEmpty()) s.WriteSetting(kSection, QStringLiteral("CylOff"), cylOff);
    if (!stable.isEmpty()) s.WriteSetting(kSection, QStringLiteral("Stable"), stable);
    if (!range.isEmpty()) s.WriteSetting(kSection, QStringLiteral("BarRange"), range);
    c.test->loadSettings();
    QCOMPARE(c.test->cylOffSeconds(), wantOff);
    QCOMPARE(c.test->stableSeconds(), wantStable);
    QCOMPARE(c.test->barMax(), wantBarMax);
    // each phase runs for its time; one of 0 seconds stops the sequencer
    c.test->start();
    c.test->sequencerTick();
    QCOMPARE(c.test->sequencer().isActive(), wantStable > 0);
    if (wantStable > 0) QCOMPARE(c.test->sequencer().interval(), wantStable * 1000);
    c.test->sequencerTick();
    QCOMPARE(c.test->sequencer().isActive(), wantOff > 0);
    if (wantOff > 0) QCOMPARE(c.test->sequencer().interval(), wantOff * 1000);
}

void TestBalance::saveChecks_data() {
    QTest::addColumn<QString>("off");
    QTest::addColumn<QString>("stable");
    QTest::addColumn<bool>("saved");
    QTest::newRow("1 and 9") << "1" << "9" << true;
    QTest::newRow("zero") << "0" << "2" << true;
    QTest::newRow("zero and zero") << "0" << "0" << true;
    QTest::newRow("empty") << "3" << "" << false;
    QTest::newRow("letter") << "a" << "2" << false;
    QTest::newRow("two digits") << "10" << "2" << false;
    QTest::newRow("sign") << "-1" << "2" << false;
}

void TestBalance::saveChecks() {
    QFETCH(QString, off);
    QFETCH(QString, stable);
    QFETCH(bool, saved);
    Core c;
    const QString msg = c.test->saveSettings(off, stable, 2);
    SettingsStore& s = c.box.state->settings();
    if (saved) {
        QVERIFY(msg.isEmpty());
        QCOMPARE(s.ReadSetting(kSection, QStringLiteral("CylOff"), QString()), off);
        QCOMPARE(s.ReadSetting(kSection, QStringLiteral("Stable"), QString()), stable);
        QCOMPARE(s.ReadSetting(kSection, QStringLiteral("BarRange"), QString()), QStringLiteral("2"));
        QCOMPARE(c.test->barMax(), 1200);
    } else {
        QCOMPARE(msg, PowerBalanceTest::timeRefusal());
        QVERIFY(s.ReadSetting(kSection, QStringLiteral("CylOff"), QString()).isEmpty());
        QCOMPARE(c.test->cylOffSeconds(), 3);
        QCOMPARE(c.test->barMax(), 3000);
    }
}

// A phase of 0 seconds leaves the test at that step until STOP: the
// sequencer stops (it never fires without pause), the sampler goes on, and
// STOP switches every cylinder on when one is cut, and sends nothing when
// none is.
void TestBalance::zeroSecondsHoldsTheStepUntilStop_data() {
    QTest::addColumn<QString>("off");
    QTest::addColumn<QString>("stable");
    QTest::addColumn<int>("heldStep");
    QTest::addColumn<QString>("heldStatus");
    QTest::newRow("stabilising for 0") << "3" << "0" << 1 << "Stabilizing RPM...";
    QTest::newRow("cut for 0") << "0" << "2" << 2 << "Shutting Off Cyl # 1";
}

void TestBalance::zeroSecondsHoldsTheStepUntilStop() {
    QFETCH(QString, off);
    QFETCH(QString, stable);
    QFETCH(int, heldStep);
    QFETCH(QString, heldStatus);
    Core c;
    QVERIFY(c.test->saveSettings(off, stable, 1).isEmpty());
    c.test->start();
    for (int i = 0; i < heldStep; ++i) {
        QVERIFY(c.test->sequencer().isActive());
        c.test->sequencerTick();
    }
    QCOMPARE(c.test->step(), heldStep);
    QCOMPARE(c.test->status(), heldStatus);
    QVERIFY(c.test->running());
    QVERIFY(!c.test->sequencer().isActive());
    QVERIFY(c.test->sampling());
    c.samples(QStringLiteral("790"), 4);
    QCOMPARE(c.test->sampleCount(), qint64(4));
    QCOMPARE(c.test->cutInForce(), heldStep == 2);
    c.wire.clear();
    c.test->stop();
    QCOMPARE(c.test->status(), QStringLiteral("Stop Button Detected"));
    QVERIFY(!c.test->running());
    QCOMPARE(c.wire.bytes(), heldStep == 2 ? Cut("00") : QByteArray());
    QVERIFY(!c.test->cutInForce());
}

void TestBalance::sixAndEightCylinders() {
    for (int count : {6, 8}) {
        Core c;
        c.test->setCylinderCount(count);
        c.test->start();
        for (int i = 0; i < 2 * count + 1; ++i) c.test->sequencerTick();
        QVERIFY(!c.test->running());
        QString want;
        for (int n = 1; n <= count; ++n)
            want += Cut("00") + Cut(QByteArray::number(1 << (n - 1), 16).rightJustified(2, '0').toUpper().constData());
        QCOMPARE(c.wire.bytes(), want + Cut("00"));
        QCOMPARE(c.test->cell(count, 3), QStringLiteral("0"));
    }
}

void TestBalance::window() {
    twtest::Sandbox box;
    box.state->LinkUp = true;
    box.state->settings().WriteSetting(kSection, QStringLiteral("BarRange"), QStringLiteral("2"));
    RecordingPrompter prompter;
    QWidget main, engine;
    main.show();
    engine.show();
    auto wire = std::make_unique<RecordingWire>();
    wire->delay = 0;
    RecordingWire* w = wire.get();
    BalanceTestWindow win(*box.state, std::move(wire), prompter, &main, &engine);
    win.show();
    QVERIFY(!TakesInput(&main));
    QVERIFY(!engine.isVisible());
    QCOMPARE(win.windowTitle(), QStringLiteral("POWER BALANCE TEST"));
    QVERIFY(win.cylinderOption(4)->isChecked());
    QVERIFY(win.test().sampler().isActive());
    QCOMPARE(win.offSampleBox()->text(), QStringLiteral("3"));
    QVERIFY(win.barOption(2)->isChecked());
    QCOMPARE(win.barOption(2)->text(), QStringLiteral("RPM BAR 0 - 1200 RPM"));
    QCOMPARE(win.bar()->maximum(), 1200);
    QVERIFY(win.scaleLabel(2)->text().endsWith(QLatin1String("1200")));
    QVERIFY(win.scaleLabel(1)->text().endsWith(QLatin1String("600")));

    // a run, mid-way
    box.state->Engine.setText(Eng::RPMpos, QStringLiteral("812"));
    QTRY_COMPARE(win.rpmLabel()->text(), QStringLiteral("812"));
    QCOMPARE(win.bar()->value(), 812);
    win.tabs()->setCurrentIndex(1);
    win.startButton()->click();
    QCOMPARE(win.tabs()->currentIndex(), 0);
    QVERIFY(!win.startButton()->isEnabled() && win.stopButton()->isEnabled());
    // the tabs cannot be changed while the test runs, but the result page
    // stays readable: its status and grid are not greyed out
    QVERIFY(win.statusLabel()->isVisible());
    QVERIFY(win.statusLabel()->isEnabled() && win.grid()->isEnabled());
    QVERIFY(!win.tabs()->tabBar()->isEnabled());
    QVERIFY(!win.tabs()->isTabEnabled(1) && !win.tabs()->isTabEnabled(2));
    QVERIFY(!win.cylinderOption(6)->isEnabled());
    win.test().sequencerTick();
    ++box.state->Rx.FramesDecoded;  // a frame after the stream request
    QTRY_VERIFY(win.test().sampleCount() > 0);
    win.test().sequencerTick();
    QCOMPARE(win.statusLabel()->text(), QStringLiteral("Shutting Off Cyl # 1"));
    QCOMPARE(win.grid()->item(1, 1)->text(), QStringLiteral("812"));
    QCOMPARE(win.grid()->item(0, 2)->text(), QStringLiteral("CYL. OFF"));
    const QString dir = qEnvironmentVariable("TW_RENDER_DIR");
    if (!dir.isEmpty()) win.grab().save(dir + QStringLiteral("/balance_running.png"));

    // the report is read-only; entries go to the end whatever is selected
    QTextEdit* summary = win.summary();
    QVERIFY(summary->isReadOnly());
    QTextCursor sel(summary->document());
    sel.setPosition(3);
    sel.setPosition(8, QTextCursor::KeepAnchor);
    summary->setTextCursor(sel);
    const QString before = summary->toPlainText();
    win.stopButton()->click();
    QCOMPARE(summary->toPlainText(),
             before + QStringLiteral("\nUser Canceled The Test\n") + QString(46, QLatin1Char('-')));
    QVERIFY(summary->toPlainText().startsWith(QStringLiteral("\n---")));  // the first line is empty
    QVERIFY(w->bytes().endsWith(Cut("00")));
    QVERIFY(win.tabs()->tabBar()->isEnabled());
    QVERIFY(win.tabs()->isTabEnabled(1) && win.tabs()->isTabEnabled(2));
    if (!dir.isEmpty()) {
        win.tabs()->setCurrentIndex(1);
        win.grab().save(dir + QStringLiteral("/balance_summary.png"));
    }

    // OPTION: an unsaved edit goes on a tab change; SAVE refuses a letter
    win.tabs()->setCurrentIndex(2);
    win.offSampleBox()->setText(QStringLiteral("7"));
    win.tabs()->setCurrentIndex(0);
    QCOMPARE(win.offSampleBox()->text(), QStringLiteral("3"));
    win.tabs()->setCurrentIndex(2);
    if (!dir.isEmpty()) win.grab().save(dir + QStringLiteral("/balance_option.png"));
    win.offSampleBox()->setText(QStringLiteral("x"));
    win.saveButton()->click();
    QCOMPARE(prompter.messages.size(), 1);
    QCOMPARE(prompter.messages[0].text, PowerBalanceTest::timeRefusal());
    QCOMPARE(prompter.messages[0].icon, Prompter::Icon::Exclamation);
    QCOMPARE(win.test().cylOffSeconds(), 3);
    win.offSampleBox()->setText(QStringLiteral("4"));
    win.barOption(1)->setChecked(true);
    win.saveButton()->click();
    QCOMPARE(prompter.messages.size(), 1);
    QCOMPARE(win.test().cylOffSeconds(), 4);
    QCOMPARE(win.bar()->maximum(), 3000);

    // Esc closes: the data screen shows again, the main window is enabled
    win.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&win));
    QTest::keyClick(win.offSampleBox(), Qt::Key_Escape);
    QTRY_VERIFY(!win.isVisible());
    QVERIFY(TakesInput(&main));
    QVERIFY(engine.isVisible());
    QVERIFY(!win.test().sampler().isActive());
}

void TestBalance::windowClosesOnLinkLoss() {
    twtest::Sandbox box;
    box.state->LinkUp = true;
    RecordingPrompter prompter;
    QWidget main;
    RecordingWire recorder;
    RecordingWire* w = &recorder;
    auto* win = new BalanceTestWindow(*box.state, std::make_unique<twtest::ForwardingWire>(recorder), prompter, &main,
                                      nullptr);
    win->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<BalanceTestWindow> guard(win);
    win->show();
    win->startButton()->click();
    win->test().sequencerTick();
    win->test().sequencerTick();
    w->clear();
    box.state->LinkUp = false;  // the sampler's next tick closes the window
    QTRY_VERIFY(guard.isNull());
    QVERIFY(TakesInput(&main));
    // the cut is undone while the port takes bytes (the stream request that
    // follows sends nothing with the link down)
    QCOMPARE(w->bytes(), Cut("00"));
}

namespace {

// An engine connection through the module session (frames decoded into the
// engine value model) on a simulated ECU whose speed follows the cut: set
// per cut value, the scenario's own drop per cylinder (`ownDrops`), or the
// drive scenario's own idle (the car `driveClock` seconds into its cycle).
// Before start(): the byte delay, the registers streamed and the phase
// times ("" keeps the stored default).
struct SessionRig {
    twtest::Sandbox box;
    std::unique_ptr<consultsim::ConsultSim> sim;
    std::unique_ptr<ModuleSession> session;
    int byteDelay = 0;
    QList<int> registers{0x00, 0x01};
    bool ownDrops = false;
    bool lineSpeed = false;  // the simulator at 9600 baud, as an adaptor is
    QString stable = QStringLiteral("1"), cylOff = QStringLiteral("1");
    AppState& st() { return *box.state; }

    bool start(bool drive = false, double driveClock = 0) {
        AppState& s = st();
        s.CurrentModule = EcuKind::Engine;
        s.LinkUp = true;
        twtest::UseSimLinkSettings(s, byteDelay);
        twtest::SelectRegisters(s, registers);
        sim = std::make_unique<consultsim::ConsultSim>();
        sim->setFastMode(!lineSpeed);
        if (!lineSpeed) sim->setFrameGapMs(3);
        if (!sim->start()) return false;
        if (drive) {
            sim->setScenario(consultsim::Scenario::Drive);
            sim->setDriveClock(driveClock);
        } else if (!ownDrops) {
            sim->setCutRpm(0x00, 800);
            sim->setCutRpm(0x01, 750);
            sim->setCutRpm(0x02, 700);
            sim->setCutRpm(0x04, 650);
            sim->setCutRpm(0x08, 600);
        }
        s.settings().WriteSetting(QStringLiteral("Ports"), QStringLiteral("COM1"), sim->portPath());
        if (!cylOff.isEmpty()) s.settings().WriteSetting(kSection, QStringLiteral("CylOff"), cylOff);
        if (!stable.isEmpty()) s.settings().WriteSetting(kSection, QStringLiteral("Stable"), stable);
        {
            SerialLink wake([this](int n) { return st().devicePathForPort(n); });
            wake.setCommPort(1);
            if (!wake.open() || !twtest::WakeEcu(wake, 0xEF)) return false;
        }
        session = std::make_unique<ModuleSession>(s);
        if (!session->OpenStreamPort()) return false;
        session->BeginStream();
        return true;
    }
    ~SessionRig() {
        session.reset();
        if (sim) sim->stop();
    }
    // The cylinder-cut values the ECU took, in order.
    QByteArray cuts() const {
        QByteArray out;
        for (const auto& t : sim->activeTests())
            if (t.id == 0x88) out.append(t.value);
        return out;
    }
};

}  // namespace

void TestBalance::overSimulator_data() {
    QTest::addColumn<bool>("drive");
    QTest::addColumn<double>("driveClock");
    QTest::newRow("speeds set per cut") << false << 0.0;
    QTest::newRow("drive, standing") << true << 0.0;
    QTest::newRow("drive, under way") << true << consultsim::DriveCycle::kStandSec + 18;
}

void TestBalance::overSimulator() {
    QFETCH(bool, drive);
    QFETCH(double, driveClock);
    const bool underWay = drive && driveClock >= consultsim::DriveCycle::kStandSec;
    SessionRig rig;
    if (drive) rig.stable = rig.cylOff = QStringLiteral("2");
    QVERIFY(rig.start(drive, driveClock));
    if (!drive) {
        QTRY_COMPARE_WITH_TIMEOUT(rig.st().Engine.text(Eng::RPMpos), QStringLiteral("800"), twtest::kPatientMs);
    } else {
        const int idle = int(consultsim::DriveCycle::kIdleRpm);
        QTRY_VERIFY_WITH_TIMEOUT(underWay ? rig.st().Engine.text(Eng::RPMpos).toInt() > 3000
                                          : qAbs(rig.st().Engine.text(Eng::RPMpos).toInt() - idle) <= 20,
                                 twtest::kPatientMs);
    }
    RecordingPrompter prompter;
    QWidget main;
    auto* win = BalanceTestWindow::Create(rig.st(), rig.session->NissanComAuto, prompter, &main, nullptr);
    QPointer<BalanceTestWindow> guard(win);
    // a failed check leaves no window running over the rig's freed state
    const auto closeAtEnd = qScopeGuard([&guard] { delete guard.data(); });
    win->test().setMsPerSecond(400);  // a phase "second" of 400 ms
    win->show();
    win->startButton()->click();
    QTRY_VERIFY_WITH_TIMEOUT(!guard || !win->test().running(), 60000);
    QVERIFY(guard);
    QCOMPARE(win->test().status(), QStringLiteral("End Of Testing"));
    // every cut went out in order, and all cylinders are on at the end (the
    // simulator takes the last command a moment after it went out)
    QTRY_COMPARE(rig.cuts().toHex(), QByteArray("000100020004000800"));
    QTRY_COMPARE_WITH_TIMEOUT(rig.sim->cylinderCut(), quint8(0), twtest::kPatientMs);
    // the stream resumed after the last command (the request's bytes may
    // still be on their way when the simulator has taken the command)
    QTRY_VERIFY2_WITH_TIMEOUT(rig.sim->received().endsWith(QByteArray::fromHex("300A88005A005A01F0")),
                              rig.sim->received().right(24).toHex(' ').constData(), twtest::kPatientMs);
    const int frames = rig.sim->framesSent();
    QTRY_VERIFY_WITH_TIMEOUT(rig.sim->framesSent() > frames + 2, twtest::kPatientMs);
    QVERIFY(guard);
    // the means follow the simulated speeds (the first frames of a phase may
    // still show the speed before the command)
    const int cut[5] = {0, 750, 700, 650, 600};
    for (int n = 1; n <= 4; ++n) {
        const int on = win->test().cell(n, 1).toInt();
        const int off = win->test().cell(n, 2).toInt();
        if (!drive) {
            QVERIFY2(qAbs(on - 800) <= 60, qPrintable(win->test().cell(n, 1)));
            QVERIFY2(qAbs(off - cut[n]) <= 60, qPrintable(win->test().cell(n, 2)));
        } else {
            // the car stands at idle from the first command on (under way,
            // the first phase begins with the drive's speed); each cut
            // shows a clear drop, at least half its cylinder's own and no
            // more than all of it
            const int idle = int(consultsim::DriveCycle::kIdleRpm);
            const int own = int(consultsim::DriveCycle::cutDropRpm(quint8(1 << (n - 1))));
            const QByteArray row = (win->test().cell(n, 1) + u' ' + win->test().cell(n, 2)).toLatin1();
            if (!(underWay && n == 1)) {
                QVERIFY2(qAbs(on - idle) <= 60, row.constData());
                QVERIFY2(on - off <= own + 40, row.constData());
            }
            QVERIFY2(on - off >= 25, row.constData());
            QVERIFY2(off <= idle - own / 2 && off >= idle - own - 40, row.constData());
        }
        QCOMPARE(win->test().cell(n, 4).toInt(), on - off);
        QVERIFY(win->test().cell(n, 3).toInt() > 0);
    }
    QVERIFY(win->test().report().endsWith(QString(46, QLatin1Char('-'))));
    win->close();
    QTRY_VERIFY(guard.isNull());
}

// The idle scenario's own drop per cylinder, as a user runs the test: the
// simulator at 9600 baud, the stored phase times (2 s all on, 3 s cut) on
// the real clock, a stream of the registers a register scan of this engine
// leaves selected (a request of 39 bytes, so each command and request takes
// about 0.8 s at 20 ms a byte and 1.7 s at 40 ms). Every mean holds its own
// phase and nothing else: the idle of 800 rpm, less the cylinder's own drop
// while it is cut (the simulated engine has settled after each command by
// the time the stream request is out).
void TestBalance::overSimulatorIdleDrops_data() {
    QTest::addColumn<int>("byteDelay");
    QTest::newRow("default byte delay (20 ms)") << 20;
    QTest::newRow("slow adaptor (40 ms)") << 40;
}

void TestBalance::overSimulatorIdleDrops() {
    QFETCH(int, byteDelay);
    SessionRig rig;
    rig.byteDelay = byteDelay;
    rig.ownDrops = true;
    rig.lineSpeed = true;
    rig.registers.clear();
    for (int r = 0x00; r <= 0x23; ++r)
        if (consultsim::EcuProtocol::defaultSupportedRegisters(consultsim::EcuKind::Engine).contains(r))
            rig.registers << r;
    rig.stable.clear();
    rig.cylOff.clear();
    QVERIFY(rig.start());
    QTRY_VERIFY_WITH_TIMEOUT(qAbs(rig.st().Engine.text(Eng::RPMpos).toInt() - 800) <= 20, twtest::kPatientMs);
    RecordingPrompter prompter;
    QWidget main;
    auto* win = BalanceTestWindow::Create(rig.st(), rig.session->NissanComAuto, prompter, &main, nullptr);
    QPointer<BalanceTestWindow> guard(win);
    const auto closeAtEnd = qScopeGuard([&guard] { delete guard.data(); });
    QCOMPARE(win->test().stableSeconds(), 2);
    QCOMPARE(win->test().cylOffSeconds(), 3);
    win->show();
    win->startButton()->click();
    QTRY_VERIFY_WITH_TIMEOUT(!guard || !win->test().running(), 120000);
    QVERIFY(guard);
    QCOMPARE(win->test().status(), QStringLiteral("End Of Testing"));
    QTRY_COMPARE(rig.cuts().toHex(), QByteArray("000100020004000800"));
    QString rows;
    for (int n = 1; n <= 4; ++n) {
        rows += QStringLiteral("\n%1: on %2 off %3 samples %4 drop %5")
                    .arg(n)
                    .arg(win->test().cell(n, 1), win->test().cell(n, 2), win->test().cell(n, 3), win->test().cell(n, 4));
    }
    constexpr double kIdle = 800;
    for (int n = 1; n <= 4; ++n) {
        const double own = consultsim::DriveCycle::cutDropRpm(quint8(1 << (n - 1)));
        const double wantOn = kIdle;
        const double wantOff = kIdle - own;
        const int on = win->test().cell(n, 1).toInt();
        const int off = win->test().cell(n, 2).toInt();
        const QByteArray why = (rows + QStringLiteral("\ncylinder %1: want on %2 drop %3")
                                           .arg(n)
                                           .arg(wantOn, 0, 'f', 1)
                                           .arg(wantOn - wantOff, 0, 'f', 1))
                                   .toLatin1();
        QVERIFY2(qAbs(on - wantOn) <= kFewRpm, why.constData());
        QVERIFY2(qAbs((on - off) - (wantOn - wantOff)) <= kFewRpm, why.constData());
        QCOMPARE(win->test().cell(n, 4).toInt(), on - off);
    }
}

void TestBalance::overSimulatorStopAndClose_data() {
    QTest::addColumn<bool>("byClose");
    QTest::newRow("STOP during a cut") << false;
    QTest::newRow("close during a cut") << true;
}

// STOP or close while a cylinder is cut: all cylinders on again at once,
// and nothing after it. A cut phase of 0 seconds holds the test on the cut
// of cylinder 1, so the test finds the cut in force however slowly it looks.
void TestBalance::overSimulatorStopAndClose() {
    QFETCH(bool, byClose);
    SessionRig rig;
    rig.cylOff = QStringLiteral("0");
    QVERIFY(rig.start());
    RecordingPrompter prompter;
    QWidget main;
    auto* win = BalanceTestWindow::Create(rig.st(), rig.session->NissanComAuto, prompter, &main, nullptr);
    QPointer<BalanceTestWindow> guard(win);
    win->test().setMsPerSecond(300);
    win->show();
    win->startButton()->click();
    QTRY_COMPARE_WITH_TIMEOUT(guard ? win->test().status() : QString(), QStringLiteral("Shutting Off Cyl # 1"),
                              twtest::kPatientMs);
    QTRY_COMPARE_WITH_TIMEOUT(rig.sim->cylinderCut(), quint8(0x01), twtest::kPatientMs);
    QVERIFY(guard);
    QVERIFY(win->test().cutInForce());
    if (byClose) {
        win->close();
        QTRY_VERIFY(guard.isNull());
    } else {
        win->stopButton()->click();
        QCOMPARE(win->test().status(), QStringLiteral("Stop Button Detected"));
    }
    QTRY_COMPARE_WITH_TIMEOUT(rig.sim->cylinderCut(), quint8(0x00), twtest::kPatientMs);
    QCOMPARE(rig.cuts().toHex(), QByteArray("000100"));
    QTRY_VERIFY_WITH_TIMEOUT(rig.sim->received().endsWith(QByteArray::fromHex("300A88005A005A01F0")),
                             twtest::kPatientMs);
    QCOMPARE(TakesInput(&main), byClose);  // STOP leaves the window open
    // nothing more is sent afterwards
    const int tests = int(rig.sim->activeTests().size());
    QTest::qWait(700);
    QCOMPARE(int(rig.sim->activeTests().size()), tests);
    if (guard) win->close();
}

QTEST_MAIN(TestBalance)
#include "tst_balance.moc"
