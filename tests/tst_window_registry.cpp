// The window registry: the traits table, what opening a kind does, and the
// tracking of open windows (a window deleted behind the registry's back is
// neither found nor touched again).
#include <QDialog>
#include <QSet>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

#include "TestSupport.h"
#include "common/ui/Prompter.h"
#include "common/ui/WindowRegistry.h"
#include "link/ModuleSession.h"
#include "shell/ui/MainWindow.h"

using namespace tw;

namespace {

struct Rig {
    twtest::Sandbox box;
    RecordingPrompter prompter;
    std::unique_ptr<MainWindow> main = std::make_unique<MainWindow>(*box.state, prompter);
    WindowRegistry& windows() { return main->windows(); }
};

// Counts its closes.
class Counted : public QWidget {
public:
    explicit Counted(int* closes) : closes_(closes) {}

protected:
    void closeEvent(QCloseEvent* e) override {
        ++*closes_;
        QWidget::closeEvent(e);
    }

private:
    int* closes_;
};

}  // namespace

class TestWindowRegistry : public QObject {
    Q_OBJECT
private slots:
    void traitsTable() {
        QSet<QString> names;
        for (int k = 0; k < kWindowKindCount; ++k) {
            const WindowTraits& t = WindowRegistry::traits(WindowKind(k));
            QCOMPARE(int(t.kind), k);
            QVERIFY2(!names.contains(QString::fromLatin1(t.name)), t.name);
            names << QString::fromLatin1(t.name);
        }
        // Only the tools of the connection screen borrow its port.
        for (int k = 0; k < kWindowKindCount; ++k) {
            const auto kind = WindowKind(k);
            const bool tool = kind == WindowKind::EcuFinder || kind == WindowKind::RegisterFinder ||
                              kind == WindowKind::MemoryScan;
            QCOMPARE(WindowRegistry::traits(kind).portHandOver, tool);
        }
        WindowKind screen;
        QVERIFY(WindowRegistry::dataScreenOf(EcuKind::AC, &screen));
        QCOMPARE(screen, WindowKind::ACData);
        QVERIFY(!WindowRegistry::dataScreenOf(EcuKind::Airbag, &screen));
    }

    // Offering and withdrawing a kind is announced; opening one that is not
    // offered does nothing.
    void offerAndWithdraw() {
        Rig rig;
        QSignalSpy changed(&rig.windows(), &WindowRegistry::changed);
        QVERIFY(!rig.windows().has(WindowKind::Scope));
        QVERIFY(!rig.windows().open(WindowKind::Scope));
        rig.windows().add(WindowKind::Scope, [](OpenContext&) -> QWidget* { return new QWidget; });
        QVERIFY(rig.windows().has(WindowKind::Scope));
        rig.windows().remove(WindowKind::Scope);
        QVERIFY(!rig.windows().has(WindowKind::Scope));
        QCOMPARE(changed.count(), 2);
    }

    // Opening applies the traits: the watchdog is held while the window
    // opens and counts anew once it is open (gauges), the opener hides
    // (min/max), the window gets its kind's name and place.
    void openAppliesTheTraits() {
        Rig rig;
        rig.main->state().LinkUp = true;
        ModuleSession session(rig.main->state());
        QWidget opener;
        opener.show();
        bool held = false;
        rig.windows().add(WindowKind::MultGuage, [&](OpenContext&) -> QWidget* {
            held = !session.TimeOutEngine.isActive();
            return new QWidget;
        });
        rig.windows().add(WindowKind::MinMax, [&](OpenContext& c) -> QWidget* {
            [&] {
                QCOMPARE(c.from, &opener);
                QCOMPARE(c.session, &session);
            }();
            return new QWidget;
        });
        session.TimeOutEngine.start(10000);
        QWidget* gauge = rig.windows().open(WindowKind::MultGuage, &opener, &session);
        QVERIFY(gauge);
        QCOMPARE(gauge->objectName(), QStringLiteral("frmMultGuage"));
        QVERIFY(gauge->isWindow());  // a window of its own over the screen
        QVERIFY(held);
        QVERIFY(session.TimeOutEngine.isActive());
        QVERIFY(opener.isVisible());
        session.TimeOutEngine.start(10000);
        QWidget* minMax = rig.windows().open(WindowKind::MinMax, &opener, &session);
        QVERIFY(minMax && minMax->isWindow());
        QVERIFY(session.TimeOutEngine.isActive());  // min/max leaves it running
        QVERIFY(opener.isHidden());
        QCOMPARE(rig.windows().find(WindowKind::MinMax), minMax);
        delete minMax;
    }

    // A modal dialog runs to its end inside open() and is gone afterwards.
    void modalDialog() {
        Rig rig;
        QPointer<QDialog> made;
        rig.windows().add(WindowKind::Settings, [&](OpenContext&) -> QWidget* {
            auto* d = new QDialog;
            made = d;
            QTimer::singleShot(0, d, &QDialog::accept);
            return d;
        });
        QCOMPARE(rig.windows().open(WindowKind::Settings), nullptr);
        QTRY_VERIFY(!made);
    }

    // Deleted behind the registry's back: not found, not closed again.
    void deletedWindowsAreForgotten() {
        Rig rig;
        int closes = 0;
        auto* w = new Counted(&closes);
        rig.windows().track(WindowKind::Recorder, w);
        QCOMPARE(rig.windows().find(WindowKind::Recorder), w);
        delete w;
        QVERIFY(!rig.windows().isOpen(WindowKind::Recorder));
        rig.windows().closeForLinkLoss();
        QCOMPARE(closes, 0);
        // forget(): closed for good but not deleted yet
        auto* later = new Counted(&closes);
        rig.windows().track(WindowKind::Scope, later);
        rig.windows().forget(later);
        rig.windows().close(WindowKind::Scope);
        QCOMPARE(closes, 0);
        delete later;
    }

    // The engine active test goes with the engine screen, nothing else.
    void closeWithItsScreen() {
        Rig rig;
        int active = 0, activeAC = 0, gauge = 0;
        std::unique_ptr<QWidget> windows[] = {std::make_unique<Counted>(&active), std::make_unique<Counted>(&activeAC),
                                              std::make_unique<Counted>(&gauge)};
        rig.windows().track(WindowKind::Active, windows[0].get());
        rig.windows().track(WindowKind::ActiveAC, windows[1].get());
        rig.windows().track(WindowKind::MultGuage, windows[2].get());
        rig.windows().closeWith(WindowKind::EngineData);
        QCOMPARE(active, 1);
        QCOMPARE(activeAC, 0);
        QCOMPARE(gauge, 0);
    }

    // STOP actions see the open window of their kind; close steps are one
    // per owner, replaced and removed by that owner.
    void stopActionsAndCloseSteps() {
        Rig rig;
        QVERIFY(!rig.windows().runStop(WindowKind::Rom));
        QList<QWidget*> seen;
        rig.windows().setStopAction(WindowKind::Rom, [&](QWidget* open) { seen << open; });
        QVERIFY(rig.windows().runStop(WindowKind::Rom));
        QWidget rom;
        rig.windows().track(WindowKind::Rom, &rom);
        rig.windows().runStop(WindowKind::Rom);
        QCOMPARE(seen, (QList<QWidget*>{nullptr, &rom}));

        QStringList steps;
        rig.windows().setCloseStep(WindowKind::EngineData, WindowKind::Recorder, [&](AppState&) { steps << "a"; });
        rig.windows().setCloseStep(WindowKind::EngineData, WindowKind::Recorder, [&](AppState&) { steps << "b"; });
        rig.windows().setCloseStep(WindowKind::EngineData, WindowKind::LogPlayer, [&](AppState&) { steps << "c"; });
        rig.windows().runCloseSteps(WindowKind::EngineData, rig.main->state());
        rig.windows().runCloseSteps(WindowKind::TransData, rig.main->state());
        QCOMPARE(steps, (QStringList{"b", "c"}));
        rig.windows().setCloseStep(WindowKind::EngineData, WindowKind::Recorder, {});
        steps.clear();
        rig.windows().runCloseSteps(WindowKind::EngineData, rig.main->state());
        QCOMPARE(steps, QStringList{"c"});
    }
};

QTEST_MAIN(TestWindowRegistry)
#include "tst_window_registry.moc"
