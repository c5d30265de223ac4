// Boxes and dialogs closed by a key, through real X input on a desktop with
// a window manager, the pointer resting on the main window away from them:
// the keyboard goes back to the window, and the control, it came from, and
// the next key acts there. twm gives the keyboard to the window under the
// pointer, and that window does not change when a box over it goes.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QCloseEvent>
#include <QDeadlineTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <QtTest>
#include <functional>
#include <memory>

#include "DesktopRig.h"
#include "ModuleMenuRig.h"
#include "common/ui/InputHold.h"
#include "common/ui/Prompter.h"
#include "common/ui/WindowOwner.h"
#include "common/ui/WindowRegistry.h"
#include "link/ModuleSession.h"
#include "shell/ui/ProgramStart.h"

using namespace tw;
namespace desk = twtest::desk;

namespace {

// The pointer resting on the main window's client area, near its top-left
// corner, away from the windows and boxes centred over it.
bool RestPointerOn(const QWidget* main) {
    return desk::PointerTo(main->mapToGlobal(QPoint(8, main->height() / 4)), main);
}

// The client window that has the keyboard for the window manager (as
// desk::ActiveWindow tells), asked without running the event loop: a step of
// a script must not open a loop in which a box's own loop would start.
quint32 ActiveWindowNow() {
    QProcess p;
    if (desk::WmIsEwmh())
        p.start(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_ACTIVE_WINDOW")});
    else
        p.start(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus"), QStringLiteral("-f")});
    if (!p.waitForFinished(twtest::kPatientMs)) return 0;
    const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
    if (!desk::WmIsEwmh()) return out.trimmed().toUInt();
    const auto ids = desk::IdsOf(out);
    return ids.isEmpty() ? 0 : ids.first();
}

// The window that has the keyboard, for Qt and for the window manager.
bool HasKeyboard(QWidget* window) {
    return window && window->isVisible() && QApplication::activeWindow() == window->window() &&
           ActiveWindowNow() == desk::Xid(window);
}

// The box or dialog in front, once it has the keyboard.
QWidget* ModalWithKeyboard() {
    QWidget* modal = QApplication::activeModalWidget();
    return modal && HasKeyboard(modal) ? modal : nullptr;
}

// Steps run from a timer in whichever event loop is innermost (a box's own
// loop included), each once its condition holds. A script that does not get
// on closes every box, so that the test fails rather than waits.
class Script : public QObject {
public:
    void add(const QString& what, std::function<bool()> ready, std::function<void()> act = {}) {
        steps_.push_back({what, std::move(ready), std::move(act)});
    }
    // A step that types `key` into the window `to` gives once `ready`
    // holds: the key waits, as every request does, until the window manager
    // manages that window (asked without running an event loop).
    void addKey(const QString& what, std::function<bool()> ready, std::function<QWidget*()> to, const QString& key,
                std::function<void()> before = {}) {
        auto target = std::make_shared<QPointer<QWidget>>();
        add(
            what,
            [ready = std::move(ready), to = std::move(to), target] {
                if (!ready()) return false;
                *target = to();
                return *target && desk::ReadyForRequest(*target, "key", false);
            },
            [this, key, target, before = std::move(before)] {
                if (before) before();
                if (!*target || !desk::KeyWithoutLoop({key}, *target)) failure_ = QStringLiteral("key not sent: ") + key;
            });
    }
    void start(int patienceMs = twtest::kPatientMs) {
        deadline_ = QDeadlineTimer(patienceMs);
        tick_.setInterval(20);
        connect(&tick_, &QTimer::timeout, this, &Script::poll);
        tick_.start();
    }
    bool over() const { return next_ == steps_.size() || !failure_.isEmpty(); }
    QString failure() const { return failure_; }

private:
    struct Step {
        QString what;
        std::function<bool()> ready;
        std::function<void()> act;
    };
    void poll() {
        if (over()) return;
        if (deadline_.hasExpired()) {
            failure_ = QStringLiteral("no progress at: ") + steps_[next_].what;
            closeEveryModal();
            return;
        }
        // an action may open a box, whose loop runs the next steps
        const Step step = steps_[next_];
        if (step.ready()) {
            ++next_;
            if (step.act) step.act();
        }
    }

    // Each box in front is asked to close once; one that stays (it refuses
    // to close) is hidden, which ends its loop as well, and named in the
    // failure; one that stays even so, or a box that keeps opening others,
    // ends the closing rather than hang it.
    void closeEveryModal() {
        QList<QPointer<QWidget>> asked;
        while (QWidget* modal = QApplication::activeModalWidget()) {
            const QString title = QStringLiteral("\"%1\"").arg(modal->windowTitle());
            if (asked.size() > 20) {
                failure_ += QStringLiteral("; boxes kept opening");
                return;
            }
            if (asked.contains(modal)) {
                if (modal->isHidden()) {
                    failure_ += QStringLiteral("; a window stays modal: ") + title;
                    return;
                }
                failure_ += QStringLiteral("; a window would not close, hidden: ") + title;
                modal->hide();
                continue;
            }
            asked << modal;
            if (auto* d = qobject_cast<QDialog*>(modal)) d->reject();
            else modal->close();
        }
    }

    QList<Step> steps_;
    qsizetype next_ = 0;
    QTimer tick_;
    QDeadlineTimer deadline_;
    QString failure_;
};

enum class Ask { Message, YesNo, Open, Save, SaveNamed, Colour };

}  // namespace

Q_DECLARE_METATYPE(Ask)

class TestDesktopBoxes : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY2(desk::WaitForWindowManager(), "no window manager frames windows"); }

    // A script that gets nowhere while a box that refuses to close is in
    // front: it ends, the box's loop with it, and says where it stopped and
    // which window would not close, rather than hang the test.
    void scriptEndsUnderABoxThatWillNotClose() {
        struct Stubborn : QDialog {
            void reject() override {}
            void closeEvent(QCloseEvent* e) override { e->ignore(); }
        } box;
        box.setWindowTitle(QStringLiteral("STUBBORN"));
        box.setGeometry(200, 200, 200, 100);
        Script script;
        script.add(QStringLiteral("a step that never comes"), [] { return false; });
        script.start(500);
        box.exec();  // returns once the script gives up
        QVERIFY(script.over());
        QCOMPARE(script.failure(), QStringLiteral("no progress at: a step that never comes; a window would not close, "
                                                  "hidden: \"STUBBORN\""));
        QVERIFY(!QApplication::activeModalWidget());
    }

    // Each box and dialog of the prompter, asked from a control of the main
    // window or of a window of its own over it, closed by a key: the
    // keyboard is back on that control, and Space presses it.
    void keyboardBackAfterABoxClosesByKey_data() {
        QTest::addColumn<Ask>("ask");
        QTest::addColumn<QString>("key");  // as xdotool names it
        QTest::addColumn<bool>("ownWindow");  // asked from a window over the main window, which it holds
        const struct {
            const char* name;
            Ask ask;
            const char* key;
        } rows[] = {
            {"message, Enter", Ask::Message, "Return"},
            {"message, Esc", Ask::Message, "Escape"},
            {"yes or no, Enter", Ask::YesNo, "Return"},
            {"yes or no, Esc", Ask::YesNo, "Escape"},
            {"open dialog, Esc", Ask::Open, "Escape"},
            {"save dialog, Esc", Ask::Save, "Escape"},
            {"save dialog, a name and Enter", Ask::SaveNamed, "Return"},
            {"colour dialog, Esc", Ask::Colour, "Escape"},
            {"colour dialog, Enter", Ask::Colour, "Return"},
        };
        for (const bool own : {false, true})
            for (const auto& r : rows)
                QTest::addRow("%s, %s", own ? "window over the main window" : "main window", r.name)
                    << r.ask << QString::fromLatin1(r.key) << own;
    }
    void keyboardBackAfterABoxClosesByKey() {
        QFETCH(Ask, ask);
        QFETCH(QString, key);
        QFETCH(bool, ownWindow);
        QTemporaryDir dir;
        QWidget main;
        main.setWindowTitle(QStringLiteral("MAIN"));
        main.setGeometry(60, 60, 760, 560);
        auto* mainLayout = new QVBoxLayout(&main);
        mainLayout->addWidget(new QPushButton(QStringLiteral("FIRST"), &main));
        auto* mainButton = new QPushButton(QStringLiteral("ASK"), &main);
        mainLayout->addWidget(mainButton);
        main.show();
        QTRY_VERIFY_WITH_TIMEOUT(main.windowHandle() && main.windowHandle()->isExposed(), twtest::kPatientMs);
        QVERIFY(RestPointerOn(&main));
        main.activateWindow();
        QTRY_VERIFY_WITH_TIMEOUT(HasKeyboard(&main), twtest::kPatientMs);
        WidgetPrompter widgets(&main);
        Prompter& prompter = widgets;

        QWidget over;
        over.setWindowTitle(QStringLiteral("OVER"));
        auto* overLayout = new QVBoxLayout(&over);
        overLayout->addWidget(new QPushButton(QStringLiteral("FIRST"), &over));
        auto* overButton = new QPushButton(QStringLiteral("ASK"), &over);
        overLayout->addWidget(overButton);
        QWidget* window = &main;
        QPushButton* button = mainButton;
        if (ownWindow) {
            // as the program's windows over the main window do (the recorder)
            OwnByMainWindow(&over, &main);
            HoldInput(&main, true, &over);
            over.setGeometry(main.geometry().center().x(), main.geometry().center().y(), 300, 200);
            over.show();
            over.activateWindow();
            window = &over;
            button = overButton;
        }
        button->setFocus();
        QTRY_VERIFY_WITH_TIMEOUT(HasKeyboard(window) && QApplication::focusWidget() == button, twtest::kPatientMs);

        const QString named = dir.filePath(QStringLiteral("new.log"));
        QPointer<QWidget> modal;
        Script script;
        script.addKey(
            QStringLiteral("the box has the keyboard"), [&] { return (modal = ModalWithKeyboard()) != nullptr; },
            [&] { return modal.data(); }, key, [&] {
                if (auto* d = qobject_cast<QFileDialog*>(modal.data()); d && ask == Ask::SaveNamed)
                    d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(named);
            });
        script.add(QStringLiteral("the box closed"), [&] { return !modal || !modal->isVisible(); });
        script.start();
        QString answer;
        const QString filter = QStringLiteral("All files (*)");
        switch (ask) {
        case Ask::Message:
            prompter.message(window, {QStringLiteral("Told"), QStringLiteral("BOX"), Prompter::Icon::Information});
            break;
        case Ask::YesNo:
            prompter.message(window, {QStringLiteral("Asked"), QStringLiteral("BOX"), Prompter::Icon::Question},
                             QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
            break;
        case Ask::Open: answer = prompter.openFileName(window, QStringLiteral("OPEN"), dir.path(), filter); break;
        case Ask::Save:
        case Ask::SaveNamed: answer = prompter.saveFileName(window, QStringLiteral("SAVE"), dir.path(), filter); break;
        case Ask::Colour: prompter.colour(window, 0); break;
        }
        QTRY_VERIFY_WITH_TIMEOUT(script.over(), twtest::kPatientMs);
        QVERIFY2(script.failure().isEmpty(), qPrintable(script.failure()));
        if (ask == Ask::SaveNamed) QCOMPARE(answer, named);

        QTRY_VERIFY_WITH_TIMEOUT(HasKeyboard(window), twtest::kPatientMs);
        QTRY_COMPARE(QApplication::focusWidget(), button);
        QSignalSpy pressed(button, &QPushButton::clicked);
        QVERIFY(desk::Key(QStringLiteral("space")));
        QTRY_COMPARE_WITH_TIMEOUT(pressed.count(), 1, twtest::kPatientMs);
    }

    // The program's own boxes and dialogs closed by a key: the next keys
    // act on the window in front.
    void programBoxesGiveTheKeyboardBack_data() {
        QTest::addColumn<QString>("row");
        QTest::newRow("custom data list: the refused OK's box, Enter; then Alt+C") << "custom data";
        QTest::newRow("recorder: RECORD SEQUENCE's dialog, Esc; then Esc") << "record sequence";
        QTest::newRow("recorder's dialog open: Communication Not Found, Enter") << "recorder watchdog";
        QTest::newRow("a/c active test open: Communication Not Found, Enter") << "a/c watchdog";
    }
    void programBoxesGiveTheKeyboardBack() {
        QFETCH(QString, row);
        const bool ac = row == QLatin1String("a/c watchdog");
        twtest::MenuRig rig(ac ? QStringLiteral("A/C") : QStringLiteral("ENGINE"), twtest::MenuRig::Boxes::Real);
        InstallScreens(*rig.main);
        QVERIFY(rig.startSim(ac ? consultsim::EcuKind::AC : consultsim::EcuKind::Engine));
        rig.st().CurrentModule = ac ? EcuKind::AC : EcuKind::Engine;
        QPointer<ModuleMenu> menu = rig.connect();
        QVERIFY(menu);
        menu->cmdEngine->click();
        QPointer<QWidget> screen = menu->dataScreen();
        QVERIFY(screen);
        QWidget* main = rig.main.get();
        QTRY_VERIFY_WITH_TIMEOUT(screen && screen->isVisible() && HasKeyboard(main), twtest::kPatientMs);
        QVERIFY(RestPointerOn(main));
        WindowRegistry& windows = rig.main->windows();
        auto button = [](QWidget* in, const char* name) {
            return in ? in->findChild<QPushButton*>(QLatin1String(name)) : nullptr;
        };

        // The window the row works in, opened as a user opens it.
        const WindowKind kind = row == QLatin1String("custom data") ? WindowKind::CustomData
                                : ac                               ? WindowKind::ActiveAC
                                                                   : WindowKind::Recorder;
        QPointer<QWidget> window = windows.open(kind, screen, &menu->session());
        QVERIFY(window);
        QTRY_VERIFY_WITH_TIMEOUT(window && HasKeyboard(window), twtest::kPatientMs);

        QPointer<QWidget> modal;
        Script script;
        const auto boxUp = [&] { return (modal = ModalWithKeyboard()) != nullptr; };
        const auto boxGone = [&] { return !modal || !modal->isVisible(); };
        if (row == QLatin1String("custom data")) {
            // SELECT ALL, then OK by Enter: more than the list takes
            window->findChild<QCheckBox*>(QStringLiteral("Check2"))->click();
            QPushButton* ok = button(window, "cmdOk");
            ok->setFocus();
            QTRY_COMPARE(QApplication::focusWidget(), ok);
            QSignalSpy cancelled(button(window, "cmdCancel"), &QPushButton::clicked);
            // the script first: the box's loop runs inside the key's handling
            script.addKey(QStringLiteral("the refusal"), boxUp, [&] { return modal.data(); }, QStringLiteral("Return"));
            script.add(QStringLiteral("the refusal answered"), boxGone);
            script.start();
            QVERIFY(desk::KeyWithoutLoop({QStringLiteral("Return")}, window));
            QTRY_VERIFY_WITH_TIMEOUT(script.over(), twtest::kPatientMs);
            QVERIFY2(script.failure().isEmpty(), qPrintable(script.failure()));
            QVERIFY(window && window->isVisible());
            QVERIFY(desk::Key(QStringLiteral("alt+c")));
            QTRY_VERIFY_WITH_TIMEOUT(!window || !window->isVisible(), twtest::kPatientMs);
            QCOMPARE(cancelled.count(), 1);
            return;
        }

        if (row == QLatin1String("a/c watchdog")) {
            script.add(QStringLiteral("the test open"), [] { return true; }, [&] { rig.silenceForWatchdog(menu->session()); });
        } else {
            QPushButton* record = button(window, "cmdRecordLog");
            QVERIFY(record);
            record->setFocus();
            QTRY_COMPARE(QApplication::focusWidget(), record);
            script.addKey(QStringLiteral("RECORD SEQUENCE"), [] { return true; }, [&] { return window.data(); },
                          QStringLiteral("space"));
            const auto dialogUp = [&] { return (modal = qobject_cast<QFileDialog*>(ModalWithKeyboard())) != nullptr; };
            if (row == QLatin1String("record sequence"))
                script.addKey(QStringLiteral("the save dialog"), dialogUp, [&] { return modal.data(); },
                              QStringLiteral("Escape"));
            else
                script.add(QStringLiteral("the save dialog"), dialogUp, [&] { rig.silenceForWatchdog(menu->session()); });
        }
        if (row == QLatin1String("record sequence")) {
            script.add(QStringLiteral("the dialog cancelled"), [] { return !QApplication::activeModalWidget(); });
        } else {
            script.addKey(
                QStringLiteral("Communication Not Found"),
                [&] { return boxUp() && modal->windowTitle() == QLatin1String("Communication Not Found"); },
                [&] { return modal.data(); }, QStringLiteral("Return"));
            script.add(QStringLiteral("Communication Not Found answered"), boxGone);
        }
        script.start();
        QTRY_VERIFY_WITH_TIMEOUT(script.over(), twtest::kPatientMs);
        QVERIFY2(script.failure().isEmpty(), qPrintable(script.failure()));

        if (row == QLatin1String("record sequence")) {
            QVERIFY(window && window->isVisible());
            QVERIFY(desk::Key(QStringLiteral("Escape")));
            QTRY_VERIFY_WITH_TIMEOUT(!window || !window->isVisible(), twtest::kPatientMs);
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(!window, twtest::kPatientMs);
        QTRY_VERIFY_WITH_TIMEOUT(HasKeyboard(main), twtest::kPatientMs);
    }
};

QTEST_MAIN(TestDesktopBoxes)
#include "tst_desktop_boxes.moc"
