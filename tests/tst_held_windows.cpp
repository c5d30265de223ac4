// The windows that hold the main window (and the data screen) while they are
// open: the recorder, the playback controller, the active tests, the power
// balance test and CONVERTING. What they hold is drawn as it was (values,
// lamps in colour, captions, menu bar, status bar) and takes no input: no
// click, key, wheel or menu reaches it.
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QStatusBar>
#include <QtTest>

#include "ModuleMenuRig.h"
#include "common/ui/InputHold.h"
#include "common/ui/WindowRegistry.h"
#include "link/ModuleSession.h"
#include "link/ui/ConnectionScreen.h"
#include "logs/LogFiles.h"
#include "shell/ui/ProgramStart.h"

using namespace tw;

Q_DECLARE_METATYPE(tw::WindowKind)

namespace {

// What the main window shows of itself and its data screen. The status
// bar's clock ticks on its own and is left out.
struct Look {
    QImage menuBar, statusBar, screen;
    bool operator==(const Look&) const = default;
};

QImage Picture(QWidget* w) { return w ? w->grab().toImage().convertToFormat(QImage::Format_RGB32) : QImage(); }

Look LookOf(MainWindow& main, QWidget* screen) {
    Look look{Picture(main.menuBar()), Picture(main.statusBar()), screen && screen->isVisible() ? Picture(screen) : QImage()};
    if (auto* clock = main.statusBar()->findChild<QLabel*>(QStringLiteral("Panel6"))) {
        QPainter p(&look.statusBar);
        p.fillRect(QRect(clock->mapTo(main.statusBar(), QPoint(0, 0)), clock->size()), Qt::black);
    }
    return look;
}

// Pixels far from grey: a lamp or value in colour.
int ColouredPixels(const QImage& image) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            n += c.saturation() > 100 && c.value() > 80;
        }
    return n;
}

QString Differs(const char* what, const QImage& before, const QImage& now) {
    if (before == now) return QString();
    if (const QString dir = qEnvironmentVariable("TW_SCREENSHOT_DIR"); !dir.isEmpty()) {
        before.save(QDir(dir).filePath(QStringLiteral("%1-before.png").arg(QLatin1String(what))));
        now.save(QDir(dir).filePath(QStringLiteral("%1-held.png").arg(QLatin1String(what))));
    }
    return QStringLiteral("%1 looks otherwise (coloured pixels %2, now %3)")
        .arg(QLatin1String(what))
        .arg(ColouredPixels(before))
        .arg(ColouredPixels(now));
}

QString WriteEngineLog(const QString& path, int frames) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return QString();
    f.write(SequenceLine(LogHeader(LogFamily::Engine)));
    for (int r = 0; r < LogRegisterCount(LogFamily::Engine); ++r)
        f.write(SequenceLine(r == 0x0C ? QStringLiteral("TRUE") : QStringLiteral("FALSE")));
    for (int i = 0; i < frames; ++i) f.write(SequenceLine(QStringLiteral("AF")));
    return path;
}

// The program with every window on offer; connected to the simulated ECU
// with its data screen streaming, or at its connection screen.
struct Program {
    twtest::MenuRig rig;
    QPointer<ModuleMenu> menu;
    QPointer<QWidget> screen;

    explicit Program(bool ac) : rig(ac ? QStringLiteral("A/C") : QStringLiteral("ENGINE")) {
        InstallScreens(*rig.main);
    }

    bool stream(bool ac) {
        const auto kind = ac ? consultsim::EcuKind::AC : consultsim::EcuKind::Engine;
        if (!rig.startSim(kind)) return false;
        // steady values, half the switches on: lamps in colour, nothing
        // that changes between two looks
        for (int r : rig.sim.supportedRegisters(kind)) rig.sim.setRegisterValue(kind, r, 0x55);
        rig.st().CurrentModule = ac ? EcuKind::AC : EcuKind::Engine;
        menu = rig.connect();
        if (!menu) return false;
        menu->cmdEngine->click();
        screen = menu->dataScreen();
        if (!screen) return false;
        int frames = 0;
        const QMetaObject::Connection counting =
            QObject::connect(&menu->session(), &ModuleSession::frameDecoded, screen, [&frames] { ++frames; });
        const bool streaming = QTest::qWaitFor([&] { return frames >= 5; }, 20000);
        QObject::disconnect(counting);  // `frames` ends here
        return streaming;
    }

    // Waits until two looks in a row agree (the last frame's repaint done).
    Look settled() {
        Look last = LookOf(*rig.main, screen);
        for (int i = 0; i < 50; ++i) {
            QTest::qWait(50);
            Look now = LookOf(*rig.main, screen);
            if (now == last) return now;
            last = now;
        }
        return last;
    }
};

// The kinds of window open now.
QList<int> OpenKinds(WindowRegistry& windows) {
    QList<int> kinds;
    for (int k = 0; k < kWindowKindCount; ++k)
        if (windows.isOpen(WindowKind(k))) kinds << k;
    return kinds;
}

QPushButton* ScreenButton(QWidget* screen, const char* name) {
    return screen ? screen->findChild<QPushButton*>(QLatin1String(name)) : nullptr;
}

}  // namespace

class TestHeldWindows : public QObject {
    Q_OBJECT

private slots:
    void keepsItsLookAndTakesNoInput_data() {
        QTest::addColumn<WindowKind>("kind");
        QTest::addColumn<bool>("ac");
        QTest::addColumn<bool>("connected");
        QTest::addColumn<bool>("holdsScreen");  // the data screen is held besides the main window
        QTest::newRow("recorder") << WindowKind::Recorder << false << true << true;
        QTest::newRow("playback controller") << WindowKind::LogPlayer << false << false << true;
        QTest::newRow("engine active test") << WindowKind::Active << false << true << false;
        QTest::newRow("a/c active test") << WindowKind::ActiveAC << true << true << false;
        QTest::newRow("power balance test") << WindowKind::BalanceTest << false << true << false;
        QTest::newRow("converting") << WindowKind::CsvCancel << false << false << false;
    }
    void keepsItsLookAndTakesNoInput() {
        QFETCH(WindowKind, kind);
        QFETCH(bool, ac);
        QFETCH(bool, connected);
        QFETCH(bool, holdsScreen);
        Program p(ac);
        MainWindow& main = *p.rig.main;
        if (connected) {
            QVERIFY(p.stream(ac));
        } else if (kind == WindowKind::LogPlayer) {
            // View > Engine Log...: the engine screen, then its controller
            main.startUp();
            p.rig.st().Log.LogPlaybackMode = true;
            p.screen = main.windows().open(WindowKind::EngineData, main.connectionScreen(), nullptr);
            QVERIFY(p.screen);
        }  // CONVERTING: View > Convert Log To CSV... on the bare main window
        const Look before = p.settled();
        if (connected) QVERIFY(ColouredPixels(before.statusBar) > 0 && ColouredPixels(before.screen) > 0);

        QPointer<QWidget> window;
        switch (kind) {
            case WindowKind::LogPlayer:
                window = main.windows().open(WindowKind::LogPlayer, nullptr, nullptr);
                break;
            case WindowKind::CsvCancel: {
                p.rig.prompter.fileAnswers << WriteEngineLog(p.rig.box.dir.filePath(QStringLiteral("long.log")), 200000);
                main.action(QStringLiteral("mnuViewCvs"))->trigger();
                window = main.windows().find(WindowKind::CsvCancel);
                break;
            }
            default:
                window = main.windows().open(kind, p.screen, &p.menu->session());
                break;
        }
        QVERIFY(window);
        QVERIFY(window->isVisible());  // shown as it opens
        QVERIFY(IsInputHeld(&main));
        QVERIFY(!TakesInput(&main));
        if (holdsScreen) QVERIFY(IsInputHeld(p.screen));

        // drawn as before (CONVERTING converts whenever the event loop runs:
        // it is looked at and tried at once, before the log has gone through)
        const bool atOnce = kind == WindowKind::CsvCancel;
        const Look held = atOnce ? LookOf(main, p.screen) : p.settled();
        QStringList problems;
        for (const QString& d : {Differs("menu bar", before.menuBar, held.menuBar),
                                 Differs("status bar", before.statusBar, held.statusBar),
                                 // the balance test hides the screen it came from
                                 held.screen.isNull() ? QString() : Differs("data screen", before.screen, held.screen)})
            if (!d.isEmpty()) problems << d;
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("; "))));

        // no input: a click on a button of the screen, a menu's
        // access key and a menu item's shortcut
        const QList<int> open = OpenKinds(main.windows());
        if (QPushButton* b = p.screen && p.screen->isVisible() ? ScreenButton(p.screen, "cmdMinMax") : nullptr) {
            QVERIFY(b->isEnabled());
            QTest::mouseClick(b, Qt::LeftButton);
        }
        QTest::keyClick(main.menuBar(), Qt::Key_F, Qt::AltModifier);
        QTest::keyClick(&main, Qt::Key_D, Qt::ControlModifier);
        if (!atOnce) QTest::qWait(50);
        QVERIFY(!QApplication::activePopupWidget());
        QCOMPARE(OpenKinds(main.windows()), open);
        QVERIFY(window && IsInputHeld(&main));
        if (connected) QVERIFY(p.rig.st().LinkUp);  // Ctrl+D (Disconnect) did not reach the menu

        window->close();
        QTRY_VERIFY(!IsInputHeld(&main));
    }
};

QTEST_MAIN(TestHeldWindows)
#include "tst_held_windows.moc"
