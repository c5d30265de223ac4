// The settings dialogs reached as a user reaches them: Option > Settings...
// from the main window (its APPLY rewrites status panel 4) and ADVANCE on the
// connection screen (DEFAULT with the hidden sequence shows the priority
// items of the Option menu). And every action of the user that writes
// settings while another program holds the settings file's lock.
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QCheckBox>
#include <QRadioButton>
#include <QElapsedTimer>
#include <QTimer>
#include <QtTest>
#include <memory>

#include "ActiveTestWire.h"
#include "ConsultSim.h"
#include "MainWindowRig.h"
#include "common/FileLock.h"
#include "common/IniText.h"
#include "common/ui/Prompter.h"
#include "diag/PowerBalance.h"
#include "link/ui/ConnectionScreen.h"
#include "memtools/ui/ScanWindows.h"
#include "memtools/ui/ToolBoxes.h"
#include "settings/ui/SettingsDialog.h"
#include "shell/ui/MainWindow.h"
#include "shell/ui/ProgramStart.h"

using namespace tw;

namespace {

struct Rig : twtest::MainWindowRig {
    // `before` puts in what the program finds at its start.
    explicit Rig(const std::function<void(Rig&)>& before = {}) {
        if (before) before(*this);
        InstallScreens(*win);
        win->show();
        win->startUp([] { return std::optional<QSize>(QSize(1024, 768)); });
    }
    void put(const QString& section, const QString& key, const QString& value) {
        sb.state->settings().WriteSetting(section, key, value);
    }
};

// An adaptor with an S-HICAS ECU on COM1, and delays short enough for a
// quick scan; D3, all the time the ECU gets to answer the wake-up, the
// most its box holds, for the simulator's thread on a machine loaded many
// times over.
std::unique_ptr<consultsim::ConsultSim> HicasOnCom1(Rig& rig) {
    auto sim = std::make_unique<consultsim::ConsultSim>();
    QString error;
    if (!sim->start(&error)) qFatal("simulator: %s", qPrintable(error));
    sim->setFastMode(true);
    sim->setSupportedRegisters(consultsim::EcuKind::Hicas, {0x01, 0x02});
    sim->setUnsupportedRegisterReply(0xEE);
    const QString link = rig.sb.dir.filePath(QStringLiteral("com1"));
    sim->createLink(link);
    rig.put(QStringLiteral("Ports"), QStringLiteral("COM1"), link);
    const char* delays[6][2] = {{"D1", "10"}, {"D2", "10"}, {"D3", "999"}, {"D4", "2"}, {"D5", "2"}, {"BYTE DELAY", "5"}};
    for (const auto& d : delays)
        rig.put(QStringLiteral("Delay Settings"), QString::fromLatin1(d[0]), QString::fromLatin1(d[1]));
    return sim;
}

// The file as it is.
QByteArray FileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Runs `step` on the modal dialog once it is up, then closes it.
template <class D>
void WhenModal(const std::function<void(D*)>& step, bool* ran) {
    QTimer::singleShot(0, [step, ran] {
        auto* d = qobject_cast<D*>(QApplication::activeModalWidget());
        if (!d) return;
        step(d);
        *ran = true;
        d->close();
    });
}

// Runs `step` on the modal dialog of `D` once it is up; it closes the
// dialog itself.
template <class D>
void OnModal(std::function<void(D*)> step, bool* ran) {
    QTimer::singleShot(0, [step = std::move(step), ran] {
        D* d = nullptr;
        QTRY_VERIFY((d = qobject_cast<D*>(QApplication::activeModalWidget())));
        step(d);
        *ran = true;
    });
}

// Types `text` over what a box holds, as a user does.
void TypeInto(QLineEdit* box, const QString& text) {
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, text);
}

// A wait for the lock, and a little for the action's own work: two waits
// (a save per key) would pass it.
constexpr int kOneWaitMs = 3500;

}  // namespace

class TestSettingsWiring : public QObject {
    Q_OBJECT
private slots:
    void settingsFromTheOptionMenu() {
        Rig rig;
        QAction* settings = rig.win->action(QStringLiteral("mnuOptionSettings"));
        QVERIFY(!settings->isEnabled() || !rig.win->action(QStringLiteral("mnuOption"))->isEnabled());
        rig.win->connectionScreen()->close();
        QTRY_VERIFY(rig.win->action(QStringLiteral("mnuOption"))->isEnabled());
        QVERIFY(settings->isEnabled());

        bool ran = false;
        WhenModal<SettingsDialog>([](SettingsDialog* d) {
            QCOMPARE(d->objectName(), QStringLiteral("frmSetting"));
            d->findChild<QLineEdit*>(QStringLiteral("txtRefreshDelay"))->setText(QStringLiteral("25"));
            d->findChild<QPushButton*>(QStringLiteral("cmdApplyUnits"))->click();
        }, &ran);
        settings->trigger();
        QVERIFY(ran);
        QCOMPARE(rig.win->panelText(4), QStringLiteral("REFRESH DELAY:  25"));
        QCOMPARE(rig.sb.state->Settings.RefreshDelayMs, qint16(25));
        QCOMPARE(rig.sb.state->settings().ReadSetting(QStringLiteral("Settings"), QStringLiteral("RefreshDelay"), ""),
                 QStringLiteral("25"));
    }

    void initEditorFromAdvance() {
        Rig rig;
        auto* advance = rig.win->connectionScreen()->findChild<QPushButton*>(QStringLiteral("Command1"));
        QVERIFY(advance);
        QVERIFY(advance->isEnabled());
        QVERIFY(!rig.win->action(QStringLiteral("mnuOptionHigh"))->isVisible());
        bool ran = false;
        WhenModal<InitBytesDialog>([](InitBytesDialog* d) {
            const char* seq = "199604";
            for (int i = 0; i < 6; ++i) d->box(i)->setText(QString(QLatin1Char(seq[i])));
            d->findChild<QPushButton*>(QStringLiteral("cmdDefault"))->click();
        }, &ran);
        advance->click();
        QVERIFY(ran);
        QVERIFY(rig.win->action(QStringLiteral("mnuOptionHigh"))->isVisible());
        QVERIFY(rig.win->action(QStringLiteral("mnuOptionNormal"))->isVisible());
        QCOMPARE(rig.sb.state->Init.EngineInitBytes, QStringList({"FF", "FF", "EF"}));
    }

    // Another program holds the settings file's lock (flock on a handle of
    // its own) while the user acts. Each action saves its keys together:
    // it waits for the lock once (not once per key, nor once per writer:
    // CONNECT's port and the delays of the screen it closes, the program's
    // end and its last try), says a failed save only on the settings
    // dialog's APPLY, and keeps every key of it; once the lock is free the
    // program's end saves them (the store's last try), a key the file does
    // not hold yet in the section that holds the program's other keys.
    void heldLockDuringEachAction_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("saved");  // "section/key=value" in the file at the end
        QTest::addColumn<bool>("said");
        const QString d = QStringLiteral("Delay Settings/");
        QTest::newRow("the connection screen closes") << "connection screen"
            << QStringList{d + "D1=11", d + "D2=12", d + "D3=13", d + "D4=14", d + "D5=15", d + "BYTE DELAY=16"} << false;
        QTest::newRow("AUTO CONNECT") << "auto connect" << QStringList{"Settings/AUTO CONNECT=1"} << false;
        const QStringList connected{"Settings/ComPort=1", d + "D4=3", d + "BYTE DELAY=6"};
        QTest::newRow("CONNECT") << "connect" << connected << false;
        QTest::newRow("AUTO SCAN with AUTO CONNECT") << "auto scan" << connected << false;
        QTest::newRow("ADVANCE's APPLY") << "advance"
            << QStringList{"Settings/EngineInit=ABFFEF", "Settings/ATInit=FFFFEA", "Settings/HicasInit=FFFFE4",
                           "Settings/ACInit=FFFFDF", "Settings/AirbagInit=FFFFDC"} << false;
        QTest::newRow("the settings dialog's DEFAULT") << "default"
            << QStringList{"Settings/Temp=F", "Settings/Speed=MPH", "Settings/TimeOut=10000", "Settings/RefreshDelay=0"}
            << false;
        const QStringList applied{"Settings/Temp=F", "Settings/Speed=MPH", "Settings/TimeOut=10000",
                                  "Settings/RefreshDelay=25", "Settings/Display Warning=False",
                                  "Settings/Connecting Log=True"};
        QTest::newRow("the settings dialog's APPLY") << "apply" << applied << true;
        QTest::newRow("the settings dialog's APPLY, a [SETTINGS] before [Settings]") << "apply, twin" << applied << true;
        const QStringList tools[3] = {{"MEMScan Delay Settings", "5"}, {"ECU Delay Settings", "3"}, {"REG Delay Settings", "5"}};
        const char* names[3] = {"the memory scan closes", "the ECU finder closes", "the register finder closes"};
        const char* items[3] = {"mnuMemoryScan", "mnuECUFind2", "mnuRegFind2"};
        for (int t = 0; t < 3; ++t) {
            QStringList keys;
            for (int k = 1; k <= tools[t][1].toInt(); ++k) keys << QStringLiteral("%1/D%2=%3").arg(tools[t][0]).arg(k).arg(40 + k);
            QTest::newRow(names[t]) << items[t] << keys << false;
        }
        QTest::newRow("the power balance's SAVE") << "balance"
            << QStringList{"Power Balance Setting/CylOff=4", "Power Balance Setting/Stable=5",
                           "Power Balance Setting/BarRange=2"} << false;
        // the lock held to the end: nothing saved
        QTest::newRow("quitting") << "quit" << QStringList{} << false;
    }
    void heldLockDuringEachAction() {
        QFETCH(QString, action);
        QFETCH(QStringList, saved);
        QFETCH(bool, said);
        const bool connecting = action == QLatin1String("connect") || action == QLatin1String("auto scan");
        std::unique_ptr<consultsim::ConsultSim> sim;
        auto rig = std::make_unique<Rig>([&](Rig& r) {
            if (connecting) sim = HicasOnCom1(r);
            if (action == QLatin1String("auto scan")) r.put(QStringLiteral("Settings"), QStringLiteral("AUTO CONNECT"), "1");
        });
        const QString path = rig->sb.settingsPath();
        ConnectionScreen* screen = rig->win->connectionScreen();
        QVERIFY(screen);
        const bool twin = action == QLatin1String("apply, twin");
        if (twin) {
            // another program's section, in another case, before the
            // program's own: taken in by the screen's close below
            QFile f(path);
            QVERIFY(f.open(QIODevice::Append));
            QVERIFY(f.write("\n[SETTINGS]\nNote=theirs\n") > 0);
        }
        const bool dialog = action == QLatin1String("default") || action == QLatin1String("apply") || twin;
        if (dialog) {
            screen->close();
            QTRY_VERIFY(rig->win->action(QStringLiteral("mnuOptionSettings"))->isEnabled());
        }
        FileLock holder;
        QCOMPARE(holder.tryLock(path + QStringLiteral(".lock"), nullptr), FileLock::Outcome::Held);
        const QByteArray before = FileBytes(path);

        // what the action costs: the waits for the lock it starts (and its
        // time where the action does nothing else)
        int waits = -1;
        QElapsedTimer took;
        qint64 ms = -1;
        auto counted = [&](const std::function<void()>& step) {
            const int from = FileLock::waitsSoFar();
            step();
            waits = FileLock::waitsSoFar() - from;
        };
        auto timed = [&](const std::function<void()>& step) {
            counted([&] {
                took.start();
                step();
                ms = took.elapsed();
            });
        };
        bool ran = false;
        if (action == QLatin1String("connection screen")) {
            for (int i = 0; i < 5; ++i)
                TypeInto(screen->findChild<QLineEdit*>(QStringLiteral("txtDelay%1").arg(i + 1)), QString::number(11 + i));
            TypeInto(screen->findChild<QLineEdit*>(QStringLiteral("txtByteDelay")), QStringLiteral("16"));
            timed([&] { screen->close(); });
            ran = true;
        } else if (action == QLatin1String("auto connect")) {
            auto* box = screen->findChild<QCheckBox*>(QStringLiteral("chkAutoConnect"));
            QVERIFY(box && !box->isChecked());
            timed([&] { box->click(); });
            ran = true;
        } else if (connecting) {
            TypeInto(screen->findChild<QLineEdit*>(QStringLiteral("txtDelay4")), QStringLiteral("3"));
            TypeInto(screen->findChild<QLineEdit*>(QStringLiteral("txtByteDelay")), QStringLiteral("6"));
            screen->findChild<QRadioButton*>(QStringLiteral("optHICAS"))->click();
            auto* scan = screen->findChild<QPushButton*>(QStringLiteral("cmdScan"));
            if (action == QLatin1String("auto scan")) {
                QVERIFY(screen->findChild<QCheckBox*>(QStringLiteral("chkAutoConnect"))->isChecked());
                counted([&] { scan->click(); });
            } else {
                scan->click();
                auto* connect = screen->findChild<QPushButton*>(QStringLiteral("cmdConnect"));
                QVERIFY2(connect->isEnabled(), qPrintable(screen->activity().text()));
                counted([&] { connect->click(); });
            }
            if (!rig->state().LinkUp) {
                // the screen stays where the scan failed: what it says
                QString said = screen->activity().text();
                for (const auto& m : rig->prompter.messages) said += QStringLiteral(" | box: ") + m.text;
                QFAIL(qPrintable(said));
            }
            QTRY_VERIFY(!rig->win->connectionScreen());
            ran = true;
        } else if (action == QLatin1String("quit")) {
            TypeInto(screen->findChild<QLineEdit*>(QStringLiteral("txtDelay1")), QStringLiteral("11"));
            // the close saves the screen's delays; the end of the program
            // (the store's last try) follows at once
            counted([&] {
                QVERIFY(rig->win->close());
                rig->win.reset();
                rig->sb.state.reset();
            });
            ran = true;
        } else if (action == QLatin1String("advance")) {
            OnModal<InitBytesDialog>([&](InitBytesDialog* d) {
                TypeInto(d->box(0), QStringLiteral("AB"));
                timed([&] { d->findChild<QPushButton*>(QStringLiteral("cmdApplyUnits"))->click(); });
                d->close();
            }, &ran);
            screen->findChild<QPushButton*>(QStringLiteral("Command1"))->click();
        } else if (dialog) {
            rig->prompter.answers << QMessageBox::Yes;
            OnModal<SettingsDialog>([&](SettingsDialog* d) {
                if (action == QLatin1String("default")) {
                    timed([&] { d->findChild<QPushButton*>(QStringLiteral("cmdDefault"))->click(); });
                } else {
                    TypeInto(d->findChild<QLineEdit*>(QStringLiteral("txtRefreshDelay")), QStringLiteral("25"));
                    timed([&] { d->findChild<QPushButton*>(QStringLiteral("cmdApplyUnits"))->click(); });
                }
                d->close();
            }, &ran);
            rig->win->action(QStringLiteral("mnuOptionSettings"))->trigger();
        } else if (action == QLatin1String("balance")) {
            twtest::RecordingWire wire;
            PowerBalanceTest test(rig->state(), wire);
            test.loadSettings();
            timed([&] { test.saveSettings(QStringLiteral("4"), QStringLiteral("5"), 2); });
            ran = true;
        } else {
            OnModal<ScanToolDialog>([&](ScanToolDialog* d) {
                for (int k = 0; k < d->delays.size(); ++k) TypeInto(d->delays[k], QString::number(41 + k));
                timed([&] { d->close(); });
            }, &ran);
            QAction* item = rig->win->action(action);
            QVERIFY(item && item->isEnabled());
            item->trigger();
        }
        QVERIFY(ran);
        QCOMPARE(waits, 1);
        if (ms >= 0) QVERIFY2(ms < kOneWaitMs, qPrintable(QStringLiteral("the action took %1 ms").arg(ms)));
        // said on APPLY only, in the store's words
        QStringList boxes;
        for (const auto& m : rig->prompter.messages) boxes << m.text;
        const QString failure = QStringLiteral("Cannot write the settings file %1: Its lock settings.ini.lock is held by "
                                               "another program").arg(path);
        QCOMPARE(boxes.contains(failure), said);
        if (!said) QCOMPARE(boxes.filter(QStringLiteral("Cannot write the settings")), QStringList());
        QCOMPARE(FileBytes(path), before);

        // the lock let go: the program's end saves what the action wrote
        holder.release();
        rig->win.reset();
        rig->sb.state.reset();
        SettingsStore after(path);
        for (const QString& entry : saved) {
            const qsizetype slash = entry.indexOf(QLatin1Char('/')), eq = entry.indexOf(QLatin1Char('='));
            QCOMPARE(after.ReadSetting(entry.left(slash), entry.mid(slash + 1, eq - slash - 1), "<none>") + QStringLiteral(" ") +
                         entry.left(eq),
                     entry.mid(eq + 1) + QStringLiteral(" ") + entry.left(eq));
        }
        // the keys new to the file went with the program's others
        if (twin) QCOMPARE(ParseIniText(FileBytes(path)).value(QStringLiteral("SETTINGS")).keys(), QStringList{"Note"});
    }

    // Loading the connection screen shows the stored AUTO CONNECT and
    // writes nothing: no save, and no wait for a lock another program holds.
    void loadingTheConnectionScreenWritesNothing() {
        Rig rig([](Rig& r) { r.put(QStringLiteral("Settings"), QStringLiteral("AUTO CONNECT"), QStringLiteral("1")); });
        QVERIFY(rig.win->connectionScreen());
        rig.win->connectionScreen()->close();
        QTRY_VERIFY(!rig.win->connectionScreen());
        FileLock holder;
        QCOMPARE(holder.tryLock(rig.sb.settingsPath() + QStringLiteral(".lock"), nullptr), FileLock::Outcome::Held);
        const int waits = FileLock::waitsSoFar();
        ConnectionScreen* screen = rig.win->showConnectionScreen();
        QVERIFY(screen);
        QVERIFY(screen->findChild<QCheckBox*>(QStringLiteral("chkAutoConnect"))->isChecked());
        QCOMPARE(FileLock::waitsSoFar(), waits);
        QCOMPARE(rig.state().settings().unsavedWrites().size(), 0);
    }
};

QTEST_MAIN(TestSettingsWiring)
#include "tst_settings_wiring.moc"
