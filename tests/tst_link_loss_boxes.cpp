// A window's message box or file dialog waits in an event loop of its own;
// meanwhile the no-data watchdog (the simulator falls silent) or a lost port
// closes that window. Each row opens a window of the connected program with
// real boxes, has it show one, ends the link from inside the box's loop and
// answers the watchdog's own box; the window's box closes with the window,
// unanswered. Nothing may be freed under a running loop (run under the
// sanitizer build), the caller finds its window closed but not deleted when
// its box returns, and the window is gone afterwards.
#include <QApplication>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>
#include <functional>
#include <utility>

#include "FileDialogInput.h"
#include "ModuleMenuRig.h"
#include "common/ui/WindowRegistry.h"
#include "diag/ui/ActiveTestWindow.h"
#include "diag/ui/CodeEditor.h"
#include "diag/ui/Wheel.h"
#include "displays/MonitorCentre.h"
#include "displays/ui/MonitorCentreWindow.h"
#include "link/ModuleSession.h"
#include "shell/ui/ProgramStart.h"

using namespace tw;
using twtest::FileDialogOnTop;

namespace {

const QString kAnyBox = QStringLiteral("*");
const QString kFileDialog = QStringLiteral("file dialog");
const QString kNoData =
    QStringLiteral("Unable To Establish Communication.  Please Check Your Connection Then Retry Again.");

// Steps run from a timer in whichever event loop is innermost (the boxes'
// own loops included), each once its condition holds. A script that does not
// get on closes every box, so the test ends instead of hanging.
class Script;
Script* g_script = nullptr;  // the script of the row running, while it lives

class Script : public QObject {
public:
    ~Script() override { g_script = nullptr; }
    struct Step {
        QString what;
        std::function<bool()> ready;
        std::function<void()> act;
        // When set, `act` runs at every tick while `ready` holds, until this holds.
        std::function<bool()> done;
    };

    void add(const QString& what, std::function<bool()> ready, std::function<void()> act) {
        steps_.push_back({what, std::move(ready), std::move(act), {}});
    }
    // A step done again until `done` holds (a dialog that may not take the
    // first try).
    void addRepeated(const QString& what, std::function<bool()> ready, std::function<void()> act,
                     std::function<bool()> done) {
        steps_.push_back({what, std::move(ready), std::move(act), std::move(done)});
    }
    void start() {
        g_script = this;
        deadline_ = QDeadlineTimer(2 * twtest::kPatientMs);
        tick_.setInterval(10);
        connect(&tick_, &QTimer::timeout, this, &Script::poll);
        tick_.start();
    }
    bool done() const { return next_ == steps_.size(); }
    QString failure() const { return failure_; }
    // The boxes that came after the script was over.
    QStringList unexpected() const { return unexpected_; }

private:
    void poll() {
        if (busy_) return;
        if (done() || !failure_.isEmpty()) {
            // Once the script is over, a box that still comes would wait
            // for an answer nobody gives: it is closed and named.
            if (QWidget* modal = QApplication::activeModalWidget()) {
                auto* box = qobject_cast<QMessageBox*>(modal);
                unexpected_ << (box ? box->text() : modal->metaObject()->className());
                closeModals();
            }
            return;
        }
        if (deadline_.hasExpired()) {
            failure_ = QStringLiteral("no progress at: ") + steps_[next_].what;
            closeModals();
            return;
        }
        const Step step = steps_[next_];
        if (step.done && step.done()) {
            ++next_;
            return;
        }
        if (!step.ready()) return;
        if (!step.done) ++next_;
        busy_ = true;
        step.act();
        busy_ = false;
    }
public:
    static void closeModals() {
        while (QWidget* modal = QApplication::activeModalWidget())
            if (auto* d = qobject_cast<QDialog*>(modal)) d->done(QDialog::Rejected);
            else modal->close();
    }

private:
    QList<Step> steps_;
    qsizetype next_ = 0;
    QTimer tick_;
    QDeadlineTimer deadline_;
    QString failure_;
    QStringList unexpected_;
    bool busy_ = false;
};

// The box on top, when its text starts with `text`.
QMessageBox* BoxOnTop(const QString& text) {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    return box && box->isVisible() && box->text().startsWith(text) ? box : nullptr;
}

enum class End { Watchdog, LostPort };

struct Program {
    twtest::MenuRig rig{QStringLiteral("ENGINE"), twtest::MenuRig::Boxes::Real};
    QPointer<ModuleMenu> menu;
    QPointer<EngineScreen> screen;

    WindowRegistry& windows() { return rig.main->windows(); }

    bool connect() {
        InstallScreens(*rig.main);
        rig.sim.setRegisterValue(consultsim::EcuKind::Engine, 0x01, 80);  // 1000 RPM
        if (!rig.startSim()) return false;
        menu = rig.connect();
        return menu != nullptr;
    }
    // The engine screen streaming.
    bool stream() {
        menu->cmdEngine->click();
        screen = twtest::MenuRig::dataScreenOf<EngineScreen>(menu);
        return screen && QTest::qWaitFor([this] {
                   return screen && screen->findChild<QLabel*>(QStringLiteral("lblRPMpos"))->text() ==
                                        QLatin1String("1000");
               }, twtest::kPatientMs);
    }
    QWidget* launch(const char* button, WindowKind kind) {
        QPushButton* b = screen ? screen->launchButton(QString::fromLatin1(button)) : nullptr;
        if (!b || !b->isEnabled()) return nullptr;
        b->click();
        return windows().find(kind);
    }
    void end(End how) {
        if (how == End::Watchdog) {
            if (menu) rig.silenceForWatchdog(menu->session());
        } else if (menu) emit menu->session().linkLost(QStringLiteral("port gone"));
    }
};

}  // namespace

class TestLinkLossBoxes : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        DataScreen::setUnloadDelay(20);
        // Outside a row's script (the row's windows being made or freed) a
        // box that comes would wait forever for an answer: it is closed,
        // and the row fails naming it.
        guard_.setInterval(50);
        connect(&guard_, &QTimer::timeout, this, [this] {
            if (g_script) return;
            if (QWidget* modal = QApplication::activeModalWidget()) {
                auto* box = qobject_cast<QMessageBox*>(modal);
                strayBoxes_ << (box ? box->text() : QString::fromLatin1(modal->metaObject()->className()));
                Script::closeModals();
            }
        });
        guard_.start();
    }
    void cleanup() {
        const QStringList stray = std::exchange(strayBoxes_, {});
        QVERIFY2(stray.isEmpty(), qPrintable(stray.join(QStringLiteral(" | "))));
    }

    void boxOpenWhenTheLinkEnds_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("end");
        // The start of the window's box text; kAnyBox: any message box;
        // kFileDialog: the prompter's file dialog.
        QTest::addColumn<QString>("boxText");
        using K = WindowKind;
        const int dog = int(End::Watchdog), lost = int(End::LostPort);
        const QString monitor = MonitorCentreFailureText();
        QTest::newRow("custom data: too many") << int(K::CustomData) << dog << "Maximum PIDS Allowed";
        QTest::newRow("monitoring centre: nothing chosen, watchdog") << int(K::MonitorCenter) << dog << monitor;
        QTest::newRow("monitoring centre: nothing chosen, lost port") << int(K::MonitorCenter) << lost << monitor;
        QTest::newRow("recorder: file cannot be made") << int(K::Recorder) << dog << kAnyBox;
        QTest::newRow("recorder: RECORD SEQUENCE's file dialog, watchdog") << int(K::Recorder) << dog << kFileDialog;
        QTest::newRow("balance test: SAVE refused") << int(K::BalanceTest) << dog << "Enter The Seconds";
        QTest::newRow("engine active test: wheel refusal, watchdog") << int(K::Active) << dog << "Max must not";
        QTest::newRow("engine active test: wheel refusal, lost port") << int(K::Active) << lost << "Max must not";
        QTest::newRow("code editor: File > New") << int(K::AddCode) << dog << kFileDialog;
        QTest::newRow("self-diagnosis: clear codes?, lost port") << int(K::Codes) << lost << kAnyBox;
    }
    void boxOpenWhenTheLinkEnds() {
        QFETCH(int, kind);
        QFETCH(int, end);
        QFETCH(QString, boxText);
        const auto k = WindowKind(kind);
        const auto how = End(end);
        Program p;
        QVERIFY(p.connect());
        if (k != WindowKind::Codes) QVERIFY(p.stream());

        // The window, and the action that shows its box (it returns once
        // the box is answered).
        QPointer<QWidget> w;
        std::function<void()> ask;
        switch (k) {
        case WindowKind::CustomData:
            w = p.launch("cmdCustomData", k);
            ask = [&w] {
                w->findChild<QCheckBox*>(QStringLiteral("Check2"))->setChecked(true);
                w->findChild<QPushButton*>(QStringLiteral("cmdOk"))->click();
            };
            break;
        case WindowKind::MonitorCenter:
            w = p.launch("cmdMonitor", k);
            ask = [&w] { qobject_cast<MonitorCentreWindow*>(w)->applyButton()->click(); };
            break;
        case WindowKind::Recorder: {
            w = p.launch("cmdRecorder", k);
            ask = [&w] { w->findChild<QPushButton*>(QStringLiteral("cmdRecordLog"))->click(); };
            break;
        }
        case WindowKind::BalanceTest:
            w = p.launch("cmdBalanceTest", k);
            ask = [&w] {
                w->findChild<QLineEdit*>(QStringLiteral("txtOffSample"))->setText(QStringLiteral("x"));
                w->findChild<QPushButton*>(QStringLiteral("cmdSave"))->click();
            };
            break;
        case WindowKind::Active:
            w = p.launch("cmdActive", k);
            ask = [&w] {
                Wheel* wheel = qobject_cast<ActiveTestWindow*>(w)->wheel(EngineAdjust::Coolant);
                wheel->setMax(wheel->Value() - 1);
            };
            break;
        case WindowKind::AddCode:
            w = p.windows().open(k);
            ask = [&w] { qobject_cast<CodeEditor*>(w)->createDatabase(); };
            break;
        case WindowKind::Codes:
            p.rig.st().Settings.ConfirmClear = true;
            p.menu->cmdCodes->click();
            w = p.windows().find(k);
            ask = [&w] { w->findChild<QPushButton*>(QStringLiteral("cmdClearCodes"))->click(); };
            break;
        default: QFAIL("no such row");
        }
        QVERIFY(w);
        QTRY_VERIFY(w->isVisible());

        // The recorder's own box comes after its file dialog: a path where
        // no file can be made.
        const bool recorder = k == WindowKind::Recorder && boxText != kFileDialog;
        const QString badPath = p.rig.box.dir.filePath(QStringLiteral("no-such-folder/run.log"));
        Script script;
        bool pressed = false;
        if (recorder) {
            script.addRepeated(
                QStringLiteral("the recorder's file dialog"), [] { return FileDialogOnTop() != nullptr; },
                [&] { pressed = twtest::TypeFileName(FileDialogOnTop(), badPath) || pressed; },
                [&] { return pressed && !FileDialogOnTop(); });
        }
        // The window's box (or dialog) is up: the link ends under it.
        auto ownBoxUp = [&]() -> QDialog* {
            if (boxText == kFileDialog) return FileDialogOnTop();
            QMessageBox* box = BoxOnTop(boxText == kAnyBox ? QString() : boxText);
            return box && !box->text().startsWith(kNoData) ? box : nullptr;
        };
        QPointer<QDialog> own;
        bool ownedByWindow = true;
        // The recorder's save dialog holds the no-data watchdog until a
        // frame comes (a frame restarts it): the ECU falls silent only once
        // one has come with the dialog up, or the watchdog would wait for
        // the dialog to close (on a busy machine no frame may land between
        // the dialog's showing and the silence).
        const bool heldWhileDialog = k == WindowKind::Recorder && boxText == kFileDialog && how == End::Watchdog;
        int frames = 0;
        int framesAtDialog = -1;
        const QMetaObject::Connection counting =
            QObject::connect(&p.menu->session(), &ModuleSession::frameDecoded, &p.menu->session(), [&frames] { ++frames; });
        const auto stopCounting = qScopeGuard([counting] { QObject::disconnect(counting); });
        auto ownBoxReady = [&] {
            if (!ownBoxUp()) return false;
            if (!heldWhileDialog) return true;
            if (framesAtDialog < 0) framesAtDialog = frames;
            return frames > framesAtDialog;
        };
        script.add(QStringLiteral("the window's box"), ownBoxReady,
                   [&] {
                       own = ownBoxUp();
                       ownedByWindow = w && w->isAncestorOf(own);
                       p.end(how);
                   });
        bool closedInBox = false;
        if (how == End::Watchdog) {
            script.add(QStringLiteral("the watchdog's box"), [] { return BoxOnTop(kNoData) != nullptr; },
                       [&] {
                           closedInBox = !w || !w->isVisible();
                           BoxOnTop(kNoData)->button(QMessageBox::Ok)->click();
                       });
        } else {
            script.add(QStringLiteral("the window closed"), [&] { return !w || !w->isVisible(); },
                       [&] { closedInBox = true; });
            // the self-diagnosis screen has no watchdog of its own: the lost
            // adaptor ends the connection with the watchdog's message
            if (k == WindowKind::Codes)
                script.add(QStringLiteral("the lost adaptor's box"), [] { return BoxOnTop(kNoData) != nullptr; },
                           [] { BoxOnTop(kNoData)->button(QMessageBox::Ok)->click(); });
        }
        script.start();
        const QByteArray sentBefore = p.rig.sim.received();
        ask();
        // The caller has returned from its box: its window closed but kept
        // until now.
        const bool keptForTheCaller = !w.isNull();
        // the steps after the window's close (the box closed with it at once)
        QTRY_VERIFY_WITH_TIMEOUT(script.done() || !script.failure().isEmpty(), 2 * twtest::kPatientMs);
        // The window's own box closed with its window, unanswered: nothing
        // is left to take an answer or a name that nothing could use.
        QVERIFY(!own || !own->isVisible());
        QVERIFY2(script.failure().isEmpty(), qPrintable(script.failure()));
        QVERIFY(script.done());
        QVERIFY(closedInBox);
        QVERIFY(!ownedByWindow);
        QVERIFY(keptForTheCaller);
        QTRY_VERIFY_WITH_TIMEOUT(!w, twtest::kPatientMs);
        QVERIFY(!p.windows().isOpen(k));
        QVERIFY(p.rig.main->isVisible());
        if (k == WindowKind::Codes) {
            // The confirmed clear of a closed screen sends nothing.
            QCOMPARE(p.rig.sim.received().mid(sentBefore.size()).count(char(0xC1)), 0);
        }
        if (how == End::Watchdog || k == WindowKind::Codes) {
            QCOMPARE(p.rig.main->panelText(1), QStringLiteral("DISCONNECTED"));
            QTRY_VERIFY(!p.screen);
        }
        QVERIFY2(script.unexpected().isEmpty(), qPrintable(script.unexpected().join(QStringLiteral(" | "))));
    }

private:
    QTimer guard_;
    QStringList strayBoxes_;

};

QTEST_MAIN(TestLinkLossBoxes)
#include "tst_link_loss_boxes.moc"
