// Threshold monitoring: the 100 ms check over the six engine fields, the
// alarm's name rotation through status panel 5 and the alert sound file.
#include <QFile>
#include <QSignalSpy>
#include <QtTest>

#include "TestSupport.h"
#include "common/NumberFormat.h"
#include "link/ModuleSession.h"

using namespace tw;

namespace {

void Select(MonitorSetup& m, int channel, int mode, const QString& threshold) {
    auto& c = m.Channels[std::size_t(channel)];
    c.Selected = true;
    c.Mode = mode;
    c.Threshold = threshold;
}

}  // namespace

class TestMonitor : public QObject {
    Q_OBJECT
private slots:
    // One channel against one field text.
    void check_data() {
        QTest::addColumn<int>("channel");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("threshold");
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("alarms");

        QTest::newRow("coolant >= 100 at 100") << int(MonCoolant) << 1 << "100" << "100" << true;
        QTest::newRow("coolant >= 100 at 99") << int(MonCoolant) << 1 << "100" << "99" << false;
        QTest::newRow("battery <= 12 at 12.00") << int(MonBattery) << 2 << "12" << "12.00" << true;
        QTest::newRow("battery <= 12 at 12.01") << int(MonBattery) << 2 << "12" << "12.01" << false;
        QTest::newRow("N/A never alarms (>=)") << int(MonRpm) << 1 << "0" << "N/A" << false;
        QTest::newRow("N/A never alarms (<=)") << int(MonRpm) << 2 << "100000" << "N/A" << false;
        QTest::newRow("threshold with comma") << int(MonBattery) << 1 << "12,5" << "12.50" << true;
        QTest::newRow("threshold with comma below") << int(MonBattery) << 1 << "12,5" << "12.49" << false;
        QTest::newRow("threshold with point") << int(MonTps) << 1 << "0.45" << "0.46" << true;
        QTest::newRow("negative temperature") << int(MonIntake) << 2 << "-10" << "-20" << true;
        QTest::newRow("empty threshold arms nothing") << int(MonCoolant) << 2 << "" << "-50" << false;
        QTest::newRow("minus alone arms nothing") << int(MonCoolant) << 2 << "-" << "-50" << false;
        QTest::newRow("point alone arms nothing") << int(MonCoolant) << 2 << "." << "-50" << false;
        QTest::newRow("word arms nothing") << int(MonSpeed) << 1 << "fast" << "300" << false;
        QTest::newRow("speed >= 100 at 101") << int(MonSpeed) << 1 << "100" << "101" << true;
    }
    void check() {
        QFETCH(int, channel);
        QFETCH(int, mode);
        QFETCH(QString, threshold);
        QFETCH(QString, field);
        QFETCH(bool, alarms);

        MonitorSetup m;
        EngineValues e;
        Select(m, channel, mode, threshold);
        m.Channels[std::size_t(channel)].Alarm = !alarms;  // the check must set it either way
        const int f = MonitorChannelField(channel);
        e.setText(f, field);
        e.setColour(f, alarms ? kColourWhite : kColourRed);  // painted afresh every tick

        QCOMPARE(MonitorCheck(m, e), alarms);
        QCOMPARE(m.Channels[std::size_t(channel)].Alarm, alarms);
        QCOMPARE(e.colour(f), alarms ? kColourRed : kColourWhite);
    }

    void checkPaintsOnlyAlarmingFieldsRed() {
        MonitorSetup m;
        EngineValues e;
        for (int c = 0; c < MonChannelCount; ++c) e.setText(MonitorChannelField(c), QStringLiteral("50"));
        Select(m, MonCoolant, 1, QStringLiteral("40"));  // alarms
        Select(m, MonRpm, 2, QStringLiteral("40"));      // does not
        e.setColour(Eng::RPMpos, kColourRed);            // red from an earlier tick
        e.setColour(Eng::MAF, kColourRed);               // not a watched field: untouched
        QVERIFY(MonitorCheck(m, e));
        QCOMPARE(e.colour(Eng::Coolant), kColourRed);
        QCOMPARE(e.colour(Eng::RPMpos), kColourWhite);
        QCOMPARE(e.colour(Eng::MAF), kColourRed);
        for (int c : {MonIntake, MonSpeed, MonTps, MonBattery}) QCOMPARE(e.colour(MonitorChannelField(c)), kColourWhite);
    }

    void checkUnselectedOrOtherModes() {
        MonitorSetup m;
        EngineValues e;
        e.setText(Eng::Coolant, QStringLiteral("120"));
        e.setText(Eng::VBatt, QStringLiteral("11.00"));
        // Not selected: the flag is cleared even with a stale value.
        m.Channels[MonCoolant] = {false, 1, QStringLiteral("100"), true};
        // Mode 0: flag left as it was, nothing painted.
        m.Channels[MonBattery] = {true, 0, QStringLiteral("12"), true};
        QVERIFY(!MonitorCheck(m, e));
        QCOMPARE(m.Channels[MonCoolant].Alarm, false);
        QCOMPARE(m.Channels[MonBattery].Alarm, true);
        QCOMPARE(e.colour(Eng::VBatt), kColourWhite);
    }

    void checkOneChangeSignalPerTick() {
        MonitorSetup m;
        EngineValues e;
        for (int c = 0; c < MonChannelCount; ++c) {
            e.setText(MonitorChannelField(c), QStringLiteral("50"));
            Select(m, c, 1, QStringLiteral("10"));
        }
        QSignalSpy spy(&e, &ValueSet::changed);
        QVERIFY(MonitorCheck(m, e));
        QCOMPARE(spy.count(), 1);
        QVERIFY(MonitorCheck(m, e));
        QCOMPARE(spy.count(), 1);  // nothing changed on the second tick
    }

    // Rotation over positions 1 coolant, 2 intake, 3 battery, 4 TPS, 5 RPM, 6 speed.
    void rotation_data() {
        QTest::addColumn<QList<int>>("alarming");
        QTest::addColumn<int>("start");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("coolant and RPM") << QList<int>{MonCoolant, MonRpm} << 0
                                         << QStringList{"COOLANT TEMP", "RPM", "COOLANT TEMP", "RPM"};
        QTest::newRow("battery and TPS after INTAKE TEMP")
            << QList<int>{MonBattery, MonTps} << 2 << QStringList{"BATTERY VOLTS", "TPS VOLTS", "BATTERY VOLTS"};
        QTest::newRow("speed alone wraps") << QList<int>{MonSpeed} << 6 << QStringList{"VEHICLE SPEED", "VEHICLE SPEED"};
        QTest::newRow("none") << QList<int>{} << 3 << QStringList{"MONITORING ON", "MONITORING ON"};
        QTest::newRow("position out of range restarts at 1") << QList<int>{MonIntake} << 40
                                                             << QStringList{"INTAKE TEMP"};
    }
    void rotation() {
        QFETCH(QList<int>, alarming);
        QFETCH(int, start);
        QFETCH(QStringList, names);
        MonitorSetup m;
        for (int c : alarming) {
            Select(m, c, 1, QStringLiteral("0"));
            m.Channels[std::size_t(c)].Alarm = true;
        }
        // An alarm flag without the selected flag does not count.
        if (!alarming.contains(MonCoolant)) m.Channels[MonCoolant].Alarm = true;
        int pos = start;
        QStringList got;
        for (int i = 0; i < names.size(); ++i) got << NextAlarmName(m, pos);
        QCOMPARE(got, names);
    }

    void clearSetup() {
        MonitorSetup m;
        m.MonitorOn = true;
        for (int c = 0; c < MonChannelCount; ++c) {
            Select(m, c, 2, QStringLiteral("7"));
            m.Channels[std::size_t(c)].Alarm = true;
        }
        ClearMonitorSetup(m);
        QVERIFY(!m.MonitorOn);
        for (const auto& c : m.Channels) {
            QVERIFY(!c.Selected);
            QCOMPARE(c.Mode, 0);
            QCOMPARE(c.Threshold, QStringLiteral("0"));
            QVERIFY(!c.Alarm);
        }
    }

    // The timers of the session: the check enables the alarm without
    // restarting a counting one; the alarm disables itself, rotates the
    // names and fires once more after the last channel cleared.
    void sessionTimers() {
        twtest::Sandbox box;
        AppState& st = *box.state;
        st.LinkUp = true;
        ModuleSession s(st);
        QCOMPARE(s.TimerMonitor.interval(), 100);
        QCOMPARE(s.TimeMonitorMessage.interval(), 600);
        QVERIFY(!s.TimerMonitor.isActive());
        QVERIFY(!s.TimeMonitorMessage.isActive());

        st.Engine.setText(Eng::Coolant, QStringLiteral("100"));
        st.Engine.setText(Eng::RPMpos, QStringLiteral("900"));
        Select(st.Monitor, MonCoolant, 1, QStringLiteral("100"));
        Select(st.Monitor, MonRpm, 2, QStringLiteral("1000"));
        QSignalSpy texts(&s, &ModuleSession::alarmText);
        QSignalSpy sounds(&s, &ModuleSession::alarmSound);

        s.TimerMonitor.start();
        QTRY_VERIFY_WITH_TIMEOUT(s.TimeMonitorMessage.isActive(), twtest::kPatientMs);
        // Further ticks leave the running count alone: the alarm fires 600 ms
        // after it was first enabled, not 600 ms after the last tick (a check
        // that restarted it on each 100 ms tick would hold it off for ever).
        QTRY_COMPARE_WITH_TIMEOUT(texts.count(), 1, twtest::kPatientMs);
        QVERIFY(s.TimerMonitor.isActive());
        QCOMPARE(sounds.count(), 1);
        QCOMPARE(texts.at(0).at(0).toString(), QStringLiteral("COOLANT TEMP"));
        QTRY_COMPARE_WITH_TIMEOUT(texts.count(), 2, twtest::kPatientMs);
        QCOMPARE(texts.at(1).at(0).toString(), QStringLiteral("RPM"));
        QCOMPARE(st.Engine.colour(Eng::Coolant), kColourRed);

        // Both clear while the alarm counts: it fires once more with no name.
        QTRY_VERIFY_WITH_TIMEOUT(s.TimeMonitorMessage.isActive(), twtest::kPatientMs);
        st.Engine.setText(Eng::Coolant, QStringLiteral("99"));
        st.Engine.setText(Eng::RPMpos, QStringLiteral("1001"));
        const int before = texts.count();
        QTRY_COMPARE_WITH_TIMEOUT(texts.count(), before + 1, twtest::kPatientMs);
        QCOMPARE(texts.last().at(0).toString(), QStringLiteral("MONITORING ON"));
        QCOMPARE(st.Engine.colour(Eng::Coolant), kColourWhite);
        QTest::qWait(800);
        QCOMPARE(texts.count(), before + 1);
        QVERIFY(!s.TimeMonitorMessage.isActive());
        QVERIFY(s.TimerMonitor.isActive());

        // Link down: the check stops itself and asks the monitoring centre
        // to close; nothing is painted.
        QSignalSpy down(&s, &ModuleSession::monitorLinkDown);
        st.LinkUp = false;
        st.Engine.setText(Eng::Coolant, QStringLiteral("150"));
        QTRY_COMPARE_WITH_TIMEOUT(down.count(), 1, twtest::kPatientMs);
        QVERIFY(!s.TimerMonitor.isActive());
        QCOMPARE(st.Engine.colour(Eng::Coolant), kColourWhite);
    }

    void alertSoundFile() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Sound/MonitorAlert.wav"));
        QVERIFY(EnsureAlertSound(path));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray wav = f.readAll();
        f.close();
        QCOMPARE(wav.left(4), QByteArray("RIFF"));
        QCOMPARE(wav.mid(8, 8), QByteArray("WAVEfmt "));
        QCOMPARE(qFromLittleEndian<quint32>(wav.constData() + 4), quint32(wav.size() - 8));
        QCOMPARE(qFromLittleEndian<quint32>(wav.constData() + 40), quint32(wav.size() - 44));
        // Shorter than one alarm period.
        const double seconds = double(wav.size() - 44) / (22050 * 2);
        QVERIFY(seconds > 0.2 && seconds < 0.6);

        // A file the user put there is kept.
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("mine");
        f.close();
        QVERIFY(EnsureAlertSound(path));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("mine"));

        // A folder that cannot be made: reported, nothing thrown.
        QFile blocker(dir.filePath(QStringLiteral("blocker")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QVERIFY(!EnsureAlertSound(dir.filePath(QStringLiteral("blocker/Sound/MonitorAlert.wav"))));
    }
};

QTEST_MAIN(TestMonitor)
#include "tst_monitor.moc"
