// CSV conversion and the speed trial through the program's own windows over
// the simulated ECU: logs recorded from the engine and A/T screens are
// converted by View > "Convert Log To CSV..." while the connection stays up,
// and the engine screen's SPEED TRIAL times a rise of the simulated speed.
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

#include "common/ui/InputHold.h"
#include "LogRig.h"
#include "link/ModuleSession.h"
#include "logs/CsvExport.h"
#include "logs/ui/CsvCancelWindow.h"
#include "logs/ui/SpeedTrialWindow.h"

using namespace tw;
using twtest::LogRig;

namespace {

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The rows of a CSV file; false when a row does not end with CR LF or a
// bare CR or LF sits inside one.
bool SplitRows(const QByteArray& csv, QList<QByteArray>* rows) {
    if (!csv.endsWith("\r\n")) return false;
    *rows = csv.chopped(2).split('\n');
    for (QByteArray& r : *rows) {
        if (&r != &rows->last()) {
            if (!r.endsWith('\r')) return false;
            r.chop(1);
        }
        if (r.contains('\r')) return false;
    }
    return true;
}

// Starts a conversion the way the user does: View > "Convert Log To
// CSV...", the open-file dialog answered with `log`.
CsvCancelWindow* TriggerConversion(LogRig& rig, const QString& log) {
    QAction* view = rig.main->action(QStringLiteral("mnuView"));
    auto* cvs = rig.main->findChild<QAction*>(QStringLiteral("mnuViewCvs"));
    if (!view || !cvs || !view->isEnabled() || !cvs->isEnabled()) return nullptr;
    rig.prompter.fileAnswers << log;
    cvs->trigger();
    return rig.main->windows().find<CsvCancelWindow>(WindowKind::CsvCancel);
}

}  // namespace

class TestCsvE2e : public QObject {
    Q_OBJECT
private slots:
    // A sequence log recorded over the simulator from a live screen, then
    // converted from the View menu with the module menu still connected.
    void convertRecordedLog_data() {
        QTest::addColumn<bool>("trans");
        QTest::addColumn<QList<int>>("pins");       // register, byte, ...: the selected registers
        QTest::addColumn<QStringList>("cells");     // "RR=cells of register RR", every value register
        QTest::addColumn<QStringList>("headings");  // "RR=its column names"
        QTest::addColumn<bool>("imperial");          // MPH and F instead of KPH and C
        const QList<int> enginePins{0x00, 0x00, 0x01, 80,   0x04, 0x01, 0x05, 0x2C, 0x08, 0x5A,
                                    0x09, 0x2D, 0x0B, 50,   0x0C, 0xB4, 0x12, 80,   0x13, 0x12,
                                    0x14, 0x00, 0x15, 0xFA, 0x16, 0x96, 0x21, 0x80};
        const QStringList engineCells{"00=1000", "04=1.50", "09=0.450",          "0C=14.40", "12=1.600",
                                      "13=ON,OFF,OFF,ON,OFF", "14=2.50", "16=-40", "21=LEAN,RICH"};
        const QString bits13 = "13=A/C SWITCH,POWER STEERING SWITCH,PARK NEUTRAL SWITCH,START SIGNAL,CLOSED/TPS";
        QTest::newRow("engine") << false << enginePins << engineCells + QStringList{"08=40", "0B=100"}
                                << QStringList{"00=RPM POSITION", "08=COOLANT TEMP C", "0B=VEHICLE SPEED KPH", bits13}
                                << false;
        QTest::newRow("engine, MPH and F")
            << false << enginePins << engineCells + QStringList{"08=104", "0B=62"}
            << QStringList{"00=RPM POSITION", "08=COOLANT TEMP F", "0B=VEHICLE SPEED MPH", bits13} << true;
        QTest::newRow("A/T") << true
                             << QList<int>{0x00, 25,   0x01, 26,   0x02, 0x64, 0x03, 0x96, 0x04, 0xB4,
                                           0x06, 40,   0x08, 0x41, 0x09, 0x05, 0x0A, 0xC0, 0x0C, 0x02,
                                           0x0D, 0x83, 0x0E, 30,   0x0F, 0xFF, 0x10, 0x80, 0x11, 0x40}
                             << QStringList{"00=50",   "01=52",    "02=2.00", "03=3.00", "04=14.40", "06=1280",
                                            "08=OFF,ON,OFF,OFF,OFF,OFF,OFF,ON", "09=OFF,ON,OFF,ON",
                                            "0A=ON,ON,OFF,OFF", "0C=3", "0D=N/A,N/A,N/A,ON,N/A", "0E=60",
                                            "0F=100", "10=82", "11=64"}
                             << QStringList{"00=VEHICLE/S SE-AT KPH", "0C=GEAR", "0D=POS D,POS 2,POS 1,POS P/N,POS R",
                                            "0E=VEHICLE SPEED KPH"}
                             << false;
    }
    void convertRecordedLog() {
        QFETCH(bool, trans);
        QFETCH(QList<int>, pins);
        QFETCH(QStringList, cells);
        QFETCH(QStringList, headings);
        QFETCH(bool, imperial);
        const LogFamily fam = trans ? LogFamily::Trans : LogFamily::Engine;
        const consultsim::EcuKind simKind = trans ? consultsim::EcuKind::Trans : consultsim::EcuKind::Engine;
        LogRig rig(trans);
        if (imperial) {
            rig.st().Settings.SpeedUnit = QStringLiteral("MPH");
            rig.st().Settings.TempUnit = QStringLiteral("F");
        }
        QVERIFY(rig.startValues(trans));
        // Exactly the pinned registers are selected, so every cell is known.
        // The A/T unit streams every register it answers, so its rows pin
        // them all (05, 07 and 0B never reach a log).
        rig.st().Registers.RegisterSelected.fill(false);
        for (int i = 0; i + 1 < pins.size(); i += 2) {
            rig.sim.setRegisterValue(simKind, pins[i], quint8(pins[i + 1]));
            rig.st().Registers.RegisterSelected[std::size_t(pins[i])] = true;
        }

        // Record from the live screen.
        ModuleMenu* menu = rig.connect();
        QVERIFY(menu);
        QPointer<DataScreen> screen = rig.openLiveScreen(menu, trans);
        QVERIFY(screen);
        const QString logPath = rig.box.dir.filePath(trans ? QStringLiteral("at.log") : QStringLiteral("engine.log"));
        QVERIFY(rig.recordSequence(screen, logPath, 5));
        QVERIFY(LogRig::backToMenu(screen, menu));
        QVERIFY(rig.st().LinkUp);
        const twtest::LogContents log = twtest::ReadLog(logPath, false, fam);
        QVERIFY(!log.lines.isEmpty());

        // Convert it from the View menu while the module menu is connected.
        QPointer<CsvCancelWindow> cw = TriggerConversion(rig, logPath);
        QVERIFY(cw);
        QCOMPARE(cw->windowTitle(), QStringLiteral("CONVERTING..."));
        QVERIFY(!TakesInput(rig.main.get()));
        QTRY_VERIFY_WITH_TIMEOUT(!cw, twtest::kPatientMs);
        QVERIFY(rig.prompter.messages.isEmpty());
        QVERIFY(TakesInput(rig.main.get()));

        // The connection is still up and still streams.
        QVERIFY(rig.st().LinkUp);
        QVERIFY(menu->isVisible());
        QSignalSpy frames(&menu->session(), &ModuleSession::frameDecoded);
        QVERIFY(rig.openLiveScreen(menu, trans));
        QTRY_VERIFY_WITH_TIMEOUT(frames.count() >= 3, twtest::kPatientMs);

        // The log records exactly the selected registers.
        for (int r = 0; r < LogRegisterCount(fam); ++r) {
            if (log.flags.value(r) == QLatin1String("NOT SUPPORTED")) continue;
            QCOMPARE(log.flags.value(r) == QLatin1String("TRUE"), bool(rig.st().Registers.RegisterSelected[std::size_t(r)]));
        }

        // The header names the recorded registers' columns in register
        // order; every row is as wide and holds what the simulator sent
        // ("." as the decimal separator).
        const CsvUnits units = CsvUnits::Of(rig.st());
        QMap<int, QString> cellsOf;
        for (const QString& c : cells) cellsOf.insert(c.left(2).toInt(nullptr, 16), c.mid(3));
        QStringList header, row;
        QMap<int, int> firstColumn;  // register -> its first column
        for (auto it = cellsOf.cbegin(); it != cellsOf.cend(); ++it) {
            firstColumn.insert(it.key(), int(header.size()));
            header += CsvColumnNames(fam, it.key(), units);
            row << it.value();
        }
        QList<QByteArray> rows;
        QVERIFY(SplitRows(ReadAll(CsvPathForLog(logPath)), &rows));
        QCOMPARE(QString::fromLatin1(rows.first()), header.join(QLatin1Char(',')));
        for (const QString& h : headings) {
            const int reg = h.left(2).toInt(nullptr, 16);
            const QStringList names = h.mid(3).split(QLatin1Char(','));
            QCOMPARE(header.mid(firstColumn.value(reg), names.size()), names);
        }
        QCOMPARE(int(rows.size()) - 1, int(log.lines.size()));
        const QString wantRow = row.join(QLatin1Char(','));
        QCOMPARE(int(wantRow.count(QLatin1Char(','))) + 1, int(header.size()));
        for (int i = 1; i < rows.size(); ++i) QCOMPARE(QString::fromLatin1(rows[i]), wantRow);
    }

    // A long log: the CONVERTING window stands centred over the disabled
    // main window while it runs; CANCEL keeps whole rows and the connection.
    void cancelALongConversion() {
        LogRig rig(false);
        QVERIFY(rig.startValues(false));
        ModuleMenu* menu = rig.connect();
        QVERIFY(menu);
        QTRY_VERIFY(menu->isVisible());

        const QString logPath = rig.box.dir.filePath(QStringLiteral("long.log"));
        const int frames = 3 * CsvCancelWindow::kFramesPerStep;
        {
            QFile f(logPath);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(SequenceLine(LogHeader(LogFamily::Engine)));
            for (int r = 0; r < LogRegisterCount(LogFamily::Engine); ++r)
                f.write(SequenceLine(r == 0x00 || r == 0x01 || r == 0x0B || r == 0x0C ? QStringLiteral("TRUE")
                                                                                       : QStringLiteral("FALSE")));
            for (int i = 0; i < frames; ++i) f.write(SequenceLine(QStringLiteral("005032B4")));
        }
        QPointer<CsvCancelWindow> cw = TriggerConversion(rig, logPath);
        QVERIFY(cw);
        QVERIFY(cw->isVisible());
        QVERIFY(!TakesInput(rig.main.get()));
        QVERIFY(rig.st().LinkUp);
        const QPoint offset = cw->geometry().center() - rig.main->geometry().center();
        QVERIFY2(offset.manhattanLength() <= 4, qPrintable(QStringLiteral("%1,%2").arg(offset.x()).arg(offset.y())));

        // Let one step run, then look at it.
        const QDeadlineTimer deadline(twtest::kPatientMs);
        while (cw && cw->exporter().rowsWritten() == 0 && !deadline.hasExpired()) QCoreApplication::processEvents();
        QVERIFY(cw);
        QVERIFY(cw->exporter().rowsWritten() > 0);
        twtest::Shot(cw, QStringLiteral("csv-converting"));
        if (!qEnvironmentVariable("TW_SCREENSHOT_DIR").isEmpty()) {
            QPixmap both = rig.main->grab();
            QPainter p(&both);
            p.drawPixmap(cw->geometry().topLeft() - rig.main->geometry().topLeft(), cw->grab());
            p.end();
            both.save(QDir(qEnvironmentVariable("TW_SCREENSHOT_DIR")).filePath(QStringLiteral("csv-converting-main.png")));
        }

        cw->cancelButton()->click();
        QTRY_VERIFY(!cw);
        QVERIFY(TakesInput(rig.main.get()));
        QVERIFY(rig.st().LinkUp);
        QVERIFY(menu->isVisible());
        QVERIFY(rig.prompter.messages.isEmpty());
        QList<QByteArray> rows;
        QVERIFY(SplitRows(ReadAll(rig.box.dir.filePath(QStringLiteral("long.csv"))), &rows));
        QCOMPARE(rows.first(), QByteArray("RPM POSITION,VEHICLE SPEED KPH,BATTERY VOLTS"));
        QVERIFY(rows.size() > 1);
        QVERIFY(rows.size() - 1 < frames);
        for (int i = 1; i < rows.size(); ++i) QCOMPARE(rows[i], QByteArray("1000,100,14.40"));
    }

    // SPEED TRIAL from the live engine screen: the refresh delay is 0 while
    // the dialog is open, a rise of the simulated speed through a window
    // gives a time, and closing the dialog (or losing the link) puts the
    // delay back.
    void speedTrialOverTheLink_data() {
        QTest::addColumn<QString>("ending");
        QTest::newRow("close box") << "close";
        QTest::newRow("Esc in a speed box") << "esc";
        QTest::newRow("link lost") << "silence";
    }
    void speedTrialOverTheLink() {
        QFETCH(QString, ending);
        const bool linkLost = ending == QLatin1String("silence");
        using consultsim::EcuKind;
        LogRig rig(false);
        rig.st().Settings.RefreshDelayMs = 30;
        QVERIFY(rig.startValues(false));
        rig.sim.setRegisterValue(EcuKind::Engine, 0x0B, 0);
        ModuleMenu* menu = rig.connect();
        QVERIFY(menu);
        QCOMPARE(rig.main->panelText(4), QStringLiteral("REFRESH DELAY:  30"));
        menu->cmdEngine->click();
        QPointer<DataScreen> screen = twtest::MenuRig::dataScreenOf(menu);
        QVERIFY(screen);
        QTRY_COMPARE_WITH_TIMEOUT(rig.st().Engine.text(int(Eng::Speed)), QStringLiteral("0"), twtest::kPatientMs);

        QPushButton* button = screen->findChild<QPushButton*>(QStringLiteral("cmdSpeedTrial"));
        QVERIFY(button);
        QVERIFY(button->isEnabled());
        button->click();
        QPointer<SpeedTrialWindow> w = rig.main->windows().find<SpeedTrialWindow>(WindowKind::SpeedTrial);
        QVERIFY(w);
        QVERIFY(w->isVisible());
        QVERIFY(!screen->isVisible());
        QVERIFY(!TakesInput(rig.main.get()));
        QCOMPARE(rig.st().Settings.RefreshDelayMs, qint16(0));
        QCOMPARE(rig.main->panelText(4), QStringLiteral("REFRESH DELAY:  0"));
        QCOMPARE(w->unitLabel()->text(), QStringLiteral("KPH"));
        QTRY_COMPARE(w->rpmLabel()->text(), QStringLiteral("1000"));
        QTRY_COMPARE(w->speedLabel()->text(), QStringLiteral("0"));

        // Window 1 from 10 to 20 km/h.
        w->startBox(0)->setText(QStringLiteral("10"));
        QCOMPARE(w->stopBox(0)->text(), QStringLiteral("20"));
        w->windowBox(0)->click();
        w->startButton()->click();
        QCOMPARE(w->light(), SpeedTrial::Light::Green);
        QCOMPARE(w->windowBox(0)->checkState(), Qt::Checked);
        rig.sim.setRegisterValue(EcuKind::Engine, 0x0B, 6);  // 12 km/h
        QTRY_COMPARE_WITH_TIMEOUT(w->windowBox(0)->checkState(), Qt::PartiallyChecked, twtest::kPatientMs);
        QCOMPARE(w->speedLabel()->text(), QStringLiteral("12"));
        twtest::Shot(w, QStringLiteral("speed-trial-timing"));
        rig.sim.setRegisterValue(EcuKind::Engine, 0x0B, 12);  // 24 km/h
        QTRY_VERIFY_WITH_TIMEOUT(w->resultLabel(0)->text() != QLatin1String("N/A"), twtest::kPatientMs);
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d+(\\.\\d{1,4})?$")).match(w->resultLabel(0)->text()).hasMatch(),
                 qPrintable(w->resultLabel(0)->text()));
        QCOMPARE(w->light(), SpeedTrial::Light::Red);
        QVERIFY(w->startButton()->isEnabled());
        QCOMPARE(w->resultLabel(1)->text(), QStringLiteral("N/A"));
        twtest::Shot(w, QStringLiteral("speed-trial-result"));

        if (linkLost) {
            rig.silenceForWatchdog(menu->session());
            QTRY_VERIFY_WITH_TIMEOUT(!w, twtest::kPatientMs);
            QTRY_COMPARE_WITH_TIMEOUT(rig.prompter.messages.size(), 1, twtest::kPatientMs);
            QCOMPARE(rig.prompter.messages.first().title, QStringLiteral("Communication Not Found"));
            QTRY_VERIFY_WITH_TIMEOUT(!screen, twtest::kPatientMs);
        } else {
            if (ending == QLatin1String("esc")) {
                w->activateWindow();
                QVERIFY(QTest::qWaitForWindowActive(w));
                QTest::keyClick(w->stopBox(2), Qt::Key_Escape);
            } else {
                w->close();
            }
            QTRY_VERIFY(!w);
            QVERIFY(!rig.main->windows().find(WindowKind::SpeedTrial));
            QVERIFY(rig.prompter.messages.isEmpty());
            QVERIFY(screen);
            QVERIFY(screen->isVisible());
            // The screen is live again.
            rig.sim.setRegisterValue(EcuKind::Engine, 0x0B, 20);
            QTRY_COMPARE_WITH_TIMEOUT(screen ? screen->findChild<QLabel*>(QStringLiteral("lblSpeed"))->text() : QString(),
                                      QStringLiteral("40"), twtest::kPatientMs);
            QVERIFY(rig.prompter.messages.isEmpty());
        }
        QVERIFY(TakesInput(rig.main.get()));
        QCOMPARE(rig.st().Settings.RefreshDelayMs, qint16(30));
        QCOMPARE(rig.main->panelText(4), QStringLiteral("REFRESH DELAY:  30"));
        // Only the value in memory changed.
        QCOMPARE(rig.st().settings().ReadSetting(QStringLiteral("Settings"), QStringLiteral("RefreshDelay"), "unset"),
                 QStringLiteral("unset"));
    }
};

QTEST_MAIN(TestCsvE2e)
#include "tst_csv_e2e.moc"
