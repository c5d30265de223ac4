// The settings dialog's four pages and the initialisation-byte editor: what
// each user action leaves in the shared settings and in the store (read back
// through the store), the refusals, and the failed-write path.
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSlider>
#include <QTabWidget>
#include <QTest>
#include <functional>
#include <optional>

#include "TestSupport.h"
#include "displays/ui/GradientBar.h"
#include "settings/SettingsPages.h"
#include "settings/ui/SettingsDialog.h"
#include "shell/StartupSettings.h"
#include "common/ui/Prompter.h"

using namespace tw;

namespace {

// Looks up a descendant of type W by object name, searching through every level, so widgets inside
// the dialog's tab pages are found from the dialog itself. A missing child stops the whole run
// with qFatal instead of returning null, so each caller can use the pointer directly.
template <typename W>
W* child(QWidget* w, const char* name) {
    W* c = w->findChild<W*>(QString::fromLatin1(name));
    if (!c) qFatal("no child %s", name);
    return c;
}

QString stored(AppState& s, const char* key) {
    return s.settings().ReadSetting(QStringLiteral("Settings"), QString::fromLatin1(key), "<none>");
}

// A store that cannot be written (root included): its file would lie below
// a plain file, or a folder stands where the file should be.
struct BrokenStore {
    // The temporary folder holds the blocking file or folder and the data folder. Members are
    // destroyed in reverse order, so state is released before the folder is removed.
    QTemporaryDir dir;
    std::unique_ptr<AppState> state;
    // With the default argument the blocker-file layout is used.
    explicit BrokenStore(bool folderInPlace = false) {
        QString path;
        // A folder named settings.ini takes the exact path the store would write, so the file
        // itself can never be created there.
        if (folderInPlace) {
            path = dir.filePath(QStringLiteral("settings.ini"));
            QDir(dir.path()).mkdir(QStringLiteral("settings.ini"));
        } else {
            // Opening a plain file for writing creates it. The store path is then placed beneath
            // this file, as though it were a folder, which the file system cannot create.
            QFile blocker(dir.filePath(QStringLiteral("blocker")));
            blocker.open(QIODevice::WriteOnly);
            blocker.write("x");
            blocker.close();
            path = dir.filePath(QStringLiteral("blocker/settings.ini"));
        }
        // AppState takes the settings path first and the data folder second, the same order
        // malformedFileApplies uses with a good path.
        state = std::make_unique<AppState>(path, dir.filePath(QStringLiteral("data")));
    }
};

// The callback always answers 1024 by 768, so the start-up loader gets the same size on every
// machine.
void loadDefaults(AppState& s) { LoadStartupSettings(s, [] { return std::optional<QSize>(QSize(1024, 768)); }); }

// Bytes without any order, the same on every run.
QByteArray NoiseBytes(int count) {
    // Each byte comes from a 32-bit state updated by three shift-and-XOR steps. quint32 arithmetic
    // discards bits shifted past the top. The starting state is fixed, so a failing row can be
    // reproduced exactly.
    QByteArray out;
    // The state must start non-zero: from zero, every shift and XOR leaves it zero and every byte
    // would be zero.
    quint32 x = 2463534242u;
    for (int i = 0; i < count; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        // Only the top eight bits of the state become the byte.
        out.append(char(x >> 24));
    }
    return out;
}

// APPLY of each settings page with values that differ from the defaults;
// returns every key written with the value it must read back.
QList<QPair<QString, QString>> ApplyEveryPage(AppState& s) {
    // Pairs of key and expected stored text, added page by page and only after that page's APPLY
    // succeeded.
    QList<QPair<QString, QString>> keys;
    // A page counts as applied only when its outcome is Applied and no message came back. Any
    // other result is logged with the page name, and the function returns an empty list, which
    // fails the caller's non-empty check.
    auto applied = [](const ApplyResult& r, const char* page) {
        if (r.outcome != ApplyOutcome::Applied || r.message)
            qWarning("APPLY of the %s page: %s", page, r.message ? qPrintable(r.message->title) : "refused");
        return r.outcome == ApplyOutcome::Applied && !r.message;
    };
    // Starting from the loaded page keeps every field not set here at its current value.
    GeneralPending g = LoadGeneralPage(s.Settings);
    g.temp = GeneralPending::Temp::Celsius;
    g.speed = GeneralPending::Speed::Kph;
    // The time-out is typed in seconds and stored in milliseconds, so "12" reads back as "12000".
    g.timeOutText = QStringLiteral("12");
    g.refreshDelayText = QStringLiteral("7");
    // The pending flag is inverted relative to the key: displayWarningOff true is stored as
    // Display Warning "False".
    g.displayWarningOff = true;
    g.connectingLogOn = true;
    if (!applied(ApplyGeneralPage(s, g), "general")) return {};
    keys << qMakePair(QStringLiteral("Temp"), QStringLiteral("C")) << qMakePair(QStringLiteral("Speed"), QStringLiteral("KPH"))
         << qMakePair(QStringLiteral("TimeOut"), QStringLiteral("12000"))
         << qMakePair(QStringLiteral("RefreshDelay"), QStringLiteral("7"))
         << qMakePair(QStringLiteral("Display Warning"), QStringLiteral("False"))
         << qMakePair(QStringLiteral("Connecting Log"), QStringLiteral("True"));

    CodesPending c = LoadCodesPage(s.Settings);
    c.userDatabase = true;
    c.confirmClear = false;
    // Four database rows. Row 0 uses the bare key names, and rows 1 to 3 add the suffixes 2 to 4.
    for (int i = 0; i < 4; ++i) {
        c.name[size_t(i)] = QStringLiteral("codes%1.mdb").arg(i);
        c.path[size_t(i)] = QStringLiteral("/db/codes%1.mdb").arg(i);
        // For example, i = 1 gives n = "2", so the keys are "Database File Name2" and "Database
        // File Path2".
        const QString n = i == 0 ? QString() : QString::number(i + 1);
        keys << qMakePair(QStringLiteral("Database File Name") + n, c.name[size_t(i)])
             << qMakePair(QStringLiteral("Database File Path") + n, c.path[size_t(i)]);
    }
    if (!applied(ApplyCodesPage(s, c), "codes")) return {};
    keys << qMakePair(QStringLiteral("TypeDatabase"), QStringLiteral("True"))
         << qMakePair(QStringLiteral("AlertClear"), QStringLiteral("False"));

    // The gauge page takes its fill colour and draw mode as plain arguments rather than a pending
    // struct. 256 reads back as the decimal text "256".
    if (!applied(ApplyGaugePage(s, 256, QStringLiteral("XOR PEN")), "gauge")) return {};
    keys << qMakePair(QStringLiteral("GaugeFillColor"), QStringLiteral("256"))
         << qMakePair(QStringLiteral("Gauge Draw Mode"), QStringLiteral("XOR PEN"));

    BarPending b = LoadBarPage(s.Settings);
    // The names follow the order of b.colours. Each index i gets 1000 + i, so every key reads back
    // a different value; for example, BARFG1 at index 2 expects "1002".
    const char* colourKeys[7] = {"BARBG1", "BARBG2", "BARFG1", "BARFG2", "BARForeColor", "FrameBarBG", "FrameBarBGFore"};
    for (int i = 0; i < 7; ++i) {
        b.colours[size_t(i)] = 1000 + i;
        keys << qMakePair(QString::fromLatin1(colourKeys[i]), QString::number(1000 + i));
    }
    b.blend = QStringLiteral("5");
    b.border = QStringLiteral("6");
    b.fade = QStringLiteral("1");
    b.fadeStyle = QStringLiteral("2");
    // BarCustomeShow is not set here, so it keeps the value LoadBarPage read from the defaults,
    // and "False" is what APPLY writes for that value.
    if (!applied(ApplyBarPage(s, b), "bar")) return {};
    keys << qMakePair(QStringLiteral("BARBlend"), QStringLiteral("5")) << qMakePair(QStringLiteral("BARBorder"), QStringLiteral("6"))
         << qMakePair(QStringLiteral("BARFade"), QStringLiteral("1"))
         << qMakePair(QStringLiteral("BARFadeStyle"), QStringLiteral("2"))
         << qMakePair(QStringLiteral("BarCustomeShow"), QStringLiteral("False"));
    return keys;
}

// A dialog over a sandboxed store loaded with the start-up defaults, with a
// recording prompter; `before` changes the settings before it opens.
template <class Dialog>
struct DialogRig {
    // Declaration order matters. box must exist before s binds to its state, and prompter must
    // exist before d takes it. Destruction runs in reverse, so the dialog goes first.
    twtest::Sandbox box;
    AppState& s = *box.state;
    RecordingPrompter prompter;
    // The dialog is held in an optional so it is built only after the defaults and `before` have
    // run, because it shows the settings as they are when it is constructed.
    std::optional<Dialog> d;

    explicit DialogRig(const std::function<void(AppState&)>& before = {}) {
        loadDefaults(s);
        // An empty `before` is skipped, so the dialog sees the start-up defaults unchanged.
        if (before) before(s);
        d.emplace(s, prompter);
    }
};

}  // namespace

// Each private slot is one test. A slot ending in _data builds the rows that the slot of the same
// name reads with QFETCH, and the test runs once per row.
class TestSettingsDialogs : public QObject {
    Q_OBJECT
private slots:
    void generalLoadsWithoutPendingApply_data();
    void generalLoadsWithoutPendingApply();
    void generalApply_data();
    void generalApply();
    void generalDefault();
    void generalApplyOnlyByChangeOrPick_data();
    void generalApplyOnlyByChangeOrPick();
    void generalWriteFailure();
    void codesPage();
    void gaugePage();
    void barPage();
    void initEditorTyping();
    void initEditorApply_data();
    void initEditorApply();
    void initEditorDefault();
    void malformedFileApplies_data();
    void malformedFileApplies();
    void unwritableStoreFails_data();
    void unwritableStoreFails();
};

void TestSettingsDialogs::generalLoadsWithoutPendingApply_data() {
    QTest::addColumn<QString>("temp");
    QTest::addColumn<int>("timeOutMs");
    QTest::addColumn<QString>("fahrenheit");  // which option shows: F, C or -
    QTest::addColumn<QString>("timeOutText");
    QTest::newRow("F, 10 s") << "F" << 10000 << "F" << "10";
    QTest::newRow("C, 1.5 s") << "C" << 1500 << "C" << "1.5";
    // TempUnit is matched case-sensitively: "f" checks neither the Fahrenheit nor the Celsius
    // option.
    QTest::newRow("lower-case f selects neither") << "f" << 29000 << "-" << "29";
}

void TestSettingsDialogs::generalLoadsWithoutPendingApply() {
    QFETCH(QString, temp);
    QFETCH(int, timeOutMs);
    QFETCH(QString, fahrenheit);
    QFETCH(QString, timeOutText);
    DialogRig<SettingsDialog> rig([&](AppState& s) {
        s.Settings.TempUnit = temp;
        s.Settings.TimeOutMs = timeOutMs;
    });
    SettingsDialog& d = *rig.d;
    QCOMPARE(d.windowTitle(), QStringLiteral("SETTINGS"));
    QCOMPARE(d.tabs()->currentIndex(), 0);
    QCOMPARE(d.tabs()->tabText(3), QStringLiteral("BAR"));
    QCOMPARE(child<QRadioButton>(&d, "optFarenheit")->isChecked(), fahrenheit == "F");
    QCOMPARE(child<QRadioButton>(&d, "optCelcius")->isChecked(), fahrenheit == "C");
    // The time-out shows in seconds: 1500 ms gives "1.5", and 10000 ms gives "10".
    QCOMPARE(child<QComboBox>(&d, "cmbTimedOut")->currentText(), timeOutText);
    QCOMPARE(child<QComboBox>(&d, "cmbTimedOut")->count(), 29);
    QVERIFY(!child<QComboBox>(&d, "cmbTimedOut")->completer());  // takes the text as typed
    // All four pages' APPLY buttons start disabled, because filling the controls with the loaded
    // values must not count as a pending change.
    for (const char* b : {"cmdApplyUnits", "cmdApply1", "cmdAPPLYColor", "cmdApplyBar"})
        QVERIFY2(!child<QPushButton>(&d, b)->isEnabled(), b);
}

void TestSettingsDialogs::generalApply_data() {
    QTest::addColumn<QString>("refresh");
    QTest::addColumn<QString>("timeOut");
    QTest::addColumn<bool>("applied");
    QTest::addColumn<QString>("storedTimeOut");
    QTest::addColumn<QString>("storedRefresh");
    QTest::addColumn<QString>("message");
    QTest::newRow("100 ms, 29 s") << "100" << "29" << true << "29000" << "100" << "";
    QTest::newRow("empty delay applies 0") << "" << "5" << true << "5000" << "0" << "";
    QTest::newRow("101 refused") << "101" << "10" << false << "<none>" << "<none>"
                                 << "Refresh Delay Must Be In 0 to 100 Range";
    // the number the time-out's text begins with, times 1000
    QTest::newRow("2.5 s") << "0" << "2.5" << true << "2500" << "0" << "";
    QTest::newRow("1.0 s") << "0" << "1.0" << true << "1000" << "0" << "";
    // Only the leading number counts: "12abc" gives 12 × 1000 = 12000.
    QTest::newRow("12abc") << "0" << "12abc" << true << "12000" << "0" << "";
    QTest::newRow("30 s") << "0" << "30" << true << "30000" << "0" << "";
    QTest::newRow("0.25 s") << "0" << "0.25" << true << "250" << "0" << "";
    // 2147483 × 1000 = 2147483000, which still fits below the 32-bit limit 2147483647; the
    // overflow row's larger value is refused with the matching message.
    QTest::newRow("the largest") << "0" << "2147483" << true << "2147483000" << "0" << "";
    // a time-out of no time would fire at once
    const QString none = QStringLiteral("Time Out Must Begin With A Number Above 0");
    QTest::newRow("letters refused") << "0" << "abc" << false << "<none>" << "<none>" << none;
    QTest::newRow("0 s refused") << "0" << "0" << false << "<none>" << "<none>" << none;
    QTest::newRow("empty refused") << "0" << "" << false << "<none>" << "<none>" << none;
    QTest::newRow("negative refused") << "0" << "-3" << false << "<none>" << "<none>" << none;
    // 0.0004 s is 0.4 ms. It is refused with the same message as zero.
    QTest::newRow("under half a millisecond refused") << "0" << "0.0004" << false << "<none>" << "<none>" << none;
    QTest::newRow("overflow refused") << "0" << "99999999999" << false << "<none>" << "<none>"
                                      << "Time Out Must Be At Most 2147483 Seconds";
}

void TestSettingsDialogs::generalApply() {
    QFETCH(QString, refresh);
    QFETCH(QString, timeOut);
    QFETCH(bool, applied);
    QFETCH(QString, storedTimeOut);
    QFETCH(QString, storedRefresh);
    QFETCH(QString, message);
    DialogRig<SettingsDialog> rig;
    AppState& s = rig.s;
    SettingsDialog& d = *rig.d;
    // Counts the panel-text updates APPLY emits: one on success and none on refusal.
    QSignalSpy panel(&d, &SettingsDialog::refreshDelayPanel);
    // These clicks move Temp, Speed and Display Warning away from their loaded values, so every
    // row has something pending and APPLY is enabled.
    child<QRadioButton>(&d, "optCelcius")->click();
    child<QRadioButton>(&d, "optKilometers")->click();
    child<QCheckBox>(&d, "chkDisplay")->click();
    child<QLineEdit>(&d, "txtRefreshDelay")->setText(refresh);
    child<QComboBox>(&d, "cmbTimedOut")->setEditText(timeOut);
    auto* apply = child<QPushButton>(&d, "cmdApplyUnits");
    QVERIFY(apply->isEnabled());
    apply->click();

    QCOMPARE(stored(s, "TimeOut"), storedTimeOut);
    QCOMPARE(stored(s, "RefreshDelay"), storedRefresh);
    // APPLY turns off after a success but stays on after a refusal, so the user can correct the
    // text and apply again.
    QCOMPARE(apply->isEnabled(), !applied);
    if (applied) {
        QVERIFY(rig.prompter.messages.isEmpty());
        QCOMPARE(s.Settings.TempUnit, QStringLiteral("C"));
        QCOMPARE(stored(s, "Temp"), QStringLiteral("C"));
        QCOMPARE(stored(s, "Speed"), QStringLiteral("KPH"));
        QCOMPARE(stored(s, "Display Warning"), QStringLiteral("False"));
        QCOMPARE(stored(s, "Connecting Log"), QStringLiteral("True"));
        QCOMPARE(s.Settings.TimeOutMs, storedTimeOut.toInt());
        QCOMPARE(panel.count(), 1);
        // The panel text is the label with two spaces, then the stored delay; the empty-delay row
        // gives "REFRESH DELAY:  0".
        QCOMPARE(panel.at(0).at(0).toString(), QStringLiteral("REFRESH DELAY:  ") + storedRefresh);
    } else {
        QCOMPARE(rig.prompter.messages.size(), 1);
        QCOMPARE(rig.prompter.messages[0].text, message);
        QCOMPARE(rig.prompter.messages[0].title, QStringLiteral("INVALID INPUT"));
        QCOMPARE(s.Settings.TempUnit, QStringLiteral("F"));  // nothing changed
        QCOMPARE(s.Settings.TimeOutMs, 10000);
        QCOMPARE(panel.count(), 0);
    }
}

// DEFAULT asks for confirmation first. "No" changes nothing in memory or in the store, and "Yes"
// writes the defaults at once.
void TestSettingsDialogs::generalDefault() {
    DialogRig<SettingsDialog> rig([&](AppState& s) {
        s.Settings.TempUnit = QStringLiteral("C");
        s.Settings.RefreshDelayMs = 40;
    });
    AppState& s = rig.s;
    SettingsDialog& d = *rig.d;
    QSignalSpy panel(&d, &SettingsDialog::refreshDelayPanel);
    child<QCheckBox>(&d, "chkDisplay")->click();

    // The recording prompter answers questions in the order answers were queued, so the answer
    // must be queued before the click that asks.
    rig.prompter.answers << QMessageBox::No;
    child<QPushButton>(&d, "cmdDefault")->click();
    QCOMPARE(rig.prompter.messages.last().title, QStringLiteral("Confirm"));
    QCOMPARE(s.Settings.TempUnit, QStringLiteral("C"));
    // After "No", Temp is still absent from the store and the in-memory unit is still "C".
    QCOMPARE(stored(s, "Temp"), QStringLiteral("<none>"));

    rig.prompter.answers << QMessageBox::Yes;
    child<QPushButton>(&d, "cmdDefault")->click();
    QCOMPARE(s.Settings.TempUnit, QStringLiteral("F"));
    // RefreshDelayMs is a qint16, so the expected value is cast to match for QCOMPARE.
    QCOMPARE(s.Settings.RefreshDelayMs, qint16(0));
    QCOMPARE(stored(s, "Temp"), QStringLiteral("F"));
    QCOMPARE(stored(s, "Speed"), QStringLiteral("MPH"));
    QCOMPARE(stored(s, "TimeOut"), QStringLiteral("10000"));
    QCOMPARE(stored(s, "RefreshDelay"), QStringLiteral("0"));
    QCOMPARE(stored(s, "Display Warning"), QStringLiteral("<none>"));  // DEFAULT leaves the boxes
    // The box was unchecked by the click above. After DEFAULT it is checked again and
    // DisplayWarningOn is true in memory, yet the key itself stays unwritten.
    QVERIFY(child<QCheckBox>(&d, "chkDisplay")->isChecked());
    QVERIFY(s.Settings.DisplayWarningOn);
    // DEFAULT has already written its values, so nothing is left pending and APPLY is off.
    QVERIFY(!child<QPushButton>(&d, "cmdApplyUnits")->isEnabled());
    QCOMPARE(panel.last().at(0).toString(), QStringLiteral("REFRESH DELAY:  0"));
}

// APPLY comes on by a change typed or an item picked, never by the keyboard
// passing through a box. `keys` go one after the other to the control with
// the keyboard, which starts on `start` (reached by Tab); "popup" picks the
// next item of the open time-out list. `defaultFirst` presses DEFAULT before.
void TestSettingsDialogs::generalApplyOnlyByChangeOrPick_data() {
    QTest::addColumn<int>("timeOutMs");
    QTest::addColumn<bool>("defaultFirst");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("keys");  // QKeySequence text, or "popup"
    QTest::addColumn<bool>("enabled");
    QTest::newRow("Tab through TIMEOUT") << 10000 << false << "cmbTimedOut" << "Tab" << false;
    QTest::newRow("Tab through TIMEOUT and REFRESH") << 10000 << false << "cmbTimedOut" << "Tab, Tab" << false;
    QTest::newRow("Shift+Tab back through both") << 10000 << false << "chkDisplay"
                                                 << "Shift+Tab, Shift+Tab, Shift+Tab" << false;
    QTest::newRow("Tab through a time-out of 29 s") << 29000 << false << "cmbTimedOut" << "Tab, Tab" << false;
    // 1500 ms shows as "1.5", which matches no list item. Passing through must not replace it with
    // a list entry.
    QTest::newRow("Tab through a time-out that is no item") << 1500 << false << "cmbTimedOut" << "Tab" << false;
    // The settings start at 5000 ms, but after DEFAULT the list shows "10", as the test checks
    // before any keys are sent.
    QTest::newRow("Tab through TIMEOUT after DEFAULT") << 5000 << true << "cmbTimedOut" << "Tab, Tab" << false;
    QTest::newRow("typed into TIMEOUT") << 10000 << false << "cmbTimedOut" << "5" << true;
    QTest::newRow("typed into TIMEOUT, then Tab") << 10000 << false << "cmbTimedOut" << "5, Tab" << true;
    QTest::newRow("typed into REFRESH") << 10000 << false << "txtRefreshDelay" << "7" << true;
    // Focus given for a Tab reason selects a line edit's whole text, so Backspace clears the
    // field.
    QTest::newRow("REFRESH cleared") << 10000 << false << "txtRefreshDelay" << "Backspace" << true;
    QTest::newRow("picked by Down in TIMEOUT") << 10000 << false << "cmbTimedOut" << "Down" << true;
    QTest::newRow("picked in the open TIMEOUT list") << 10000 << false << "cmbTimedOut" << "popup" << true;
    QTest::newRow("picked after DEFAULT") << 5000 << true << "cmbTimedOut" << "popup" << true;
}

void TestSettingsDialogs::generalApplyOnlyByChangeOrPick() {
    QFETCH(int, timeOutMs);
    QFETCH(bool, defaultFirst);
    QFETCH(QString, start);
    QFETCH(QString, keys);
    QFETCH(bool, enabled);
    DialogRig<SettingsDialog> rig([&](AppState& s) { s.Settings.TimeOutMs = timeOutMs; });
    SettingsDialog& d = *rig.d;
    auto* apply = child<QPushButton>(&d, "cmdApplyUnits");
    auto* list = child<QComboBox>(&d, "cmbTimedOut");
    // The window must be shown and active before focus and key clicks can reach its widgets.
    d.show();
    d.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&d));
    if (defaultFirst) {
        rig.prompter.answers << QMessageBox::Yes;
        child<QPushButton>(&d, "cmdDefault")->click();
        QCOMPARE(list->currentText(), QStringLiteral("10"));
    }
    QVERIFY(!apply->isEnabled());
    QWidget* first = child<QWidget>(&d, start.toLatin1().constData());
    // Gives focus as a Tab would, so the starting control behaves as if reached by the keyboard.
    first->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(first->hasFocus());
    if (keys == QLatin1String("popup")) {
        // Opens the list, moves to the next item with Down and picks it with Return. The check
        // that the view closed confirms the pick took effect.
        list->showPopup();
        QTRY_VERIFY(list->view()->isVisible());
        QTest::keyClick(list->view(), Qt::Key_Down);
        QTest::keyClick(list->view(), Qt::Key_Return);
        QTRY_VERIFY(!list->view()->isVisible());
    } else {
        const QKeySequence seq = QKeySequence::fromString(keys);
        for (int i = 0; i < seq.count(); ++i) {
            // Each key goes to whichever widget has focus at that moment, so a Tab moves the
            // following keys on to the next control.
            QWidget* f = QApplication::focusWidget();
            QVERIFY(f);
            // Each comma-separated entry of the sequence is one key combination, split into key
            // and modifiers for keyClick.
            QTest::keyClick(f, seq[i].key(), seq[i].keyboardModifiers());
        }
    }
    QCOMPARE(apply->isEnabled(), enabled);
    if (!enabled) {
        QVERIFY(d.isVisible());
        // When APPLY stays off, the list must still show its original text: "10" after DEFAULT,
        // otherwise the seconds text of timeOutMs.
        QCOMPARE(list->currentText(), defaultFirst ? QStringLiteral("10") : TimeOutSecondsText(timeOutMs));
    }
}

void TestSettingsDialogs::generalWriteFailure() {
    BrokenStore broken;
    AppState& s = *broken.state;
    loadDefaults(s);
    RecordingPrompter prompter;
    SettingsDialog d(s, prompter);
    child<QRadioButton>(&d, "optCelcius")->click();
    // The write to the broken store fails, so the prompter records exactly one message, titled
    // "Registery Error".
    child<QPushButton>(&d, "cmdApplyUnits")->click();
    QCOMPARE(prompter.messages.size(), 1);
    QCOMPARE(prompter.messages[0].title, QStringLiteral("Registery Error"));
    QCOMPARE(s.Settings.TempUnit, QStringLiteral("C"));  // the run keeps the new value
    // On the general page a failed write still turns APPLY off, in contrast to the bar page below.
    QVERIFY(!child<QPushButton>(&d, "cmdApplyUnits")->isEnabled());

    // The bar page keeps its APPLY enabled after a failed write.
    child<QTabWidget>(&d, "SSTab1")->setCurrentIndex(3);
    child<QCheckBox>(&d, "chkBarFill")->click();
    // setCurrentIndex does not emit activated, the signal a user's pick produces, so the test
    // emits it itself to register the change.
    child<QComboBox>(&d, "cmbBlend")->setCurrentIndex(6);
    emit child<QComboBox>(&d, "cmbBlend")->activated(6);
    child<QPushButton>(&d, "cmdApplyBar")->click();
    QCOMPARE(prompter.messages.last().title, QStringLiteral("Registery Error"));
    QVERIFY(child<QPushButton>(&d, "cmdApplyBar")->isEnabled());
}

void TestSettingsDialogs::codesPage() {
    DialogRig<SettingsDialog> rig;
    AppState& s = rig.s;
    SettingsDialog& d = *rig.d;
    auto* apply = child<QPushButton>(&d, "cmdApply1");

    child<QRadioButton>(&d, "optIntProgram")->click();  // already the applied choice
    QVERIFY(!apply->isEnabled());
    child<QRadioButton>(&d, "optUserDatabase")->click();
    QVERIFY(!apply->isEnabled());  // no row has a file
    QVERIFY(child<QPushButton>(&d, "cmdOpenDialog2")->isEnabled());

    // The queued path is what the next file dialog returns.
    rig.prompter.fileAnswers << QStringLiteral("/somewhere/Create.mdb");
    child<QPushButton>(&d, "cmdOpenDialog")->click();
    // A file named Create.mdb is refused with a message, and the row's label keeps its empty
    // "FILENAME: " text.
    QCOMPARE(rig.prompter.messages.last().text, QStringLiteral("Cannot Use Create.mdb As Its For Creating New Codes List"));
    QCOMPARE(child<QLabel>(&d, "Label1_1")->text(), QStringLiteral("FILENAME: "));
    QVERIFY(!apply->isEnabled());

    rig.prompter.fileAnswers << rig.box.dir.filePath(QStringLiteral("at codes.sqlite"));
    child<QPushButton>(&d, "cmdOpenDialog2")->click();
    // Only the file name is shown, spaces included. This second row is stored under the "2" keys
    // checked below.
    QCOMPARE(child<QLabel>(&d, "Label1_3")->text(), QStringLiteral("FILENAME: at codes.sqlite"));
    QVERIFY(apply->isEnabled());
    // Unchecking the clear alert is what makes AlertClear "False" and ConfirmClear false after
    // APPLY.
    child<QCheckBox>(&d, "chkAlertCodes")->click();
    apply->click();
    QVERIFY(!apply->isEnabled());
    QVERIFY(s.Settings.UseCodeDatabase);
    QVERIFY(!s.Settings.ConfirmClear);
    QCOMPARE(stored(s, "Database File Name2"), QStringLiteral("at codes.sqlite"));
    QCOMPARE(stored(s, "Database File Path2"), rig.box.dir.filePath(QStringLiteral("at codes.sqlite")));
    QCOMPARE(stored(s, "Database File Name"), QString());  // empty rows are written too
    QCOMPARE(stored(s, "TypeDatabase"), QStringLiteral("True"));
    QCOMPARE(stored(s, "AlertClear"), QStringLiteral("False"));

    // Back to the internal table: enabled now that the user databases are applied.
    child<QRadioButton>(&d, "optIntProgram")->click();
    QVERIFY(apply->isEnabled());
    // With the internal table chosen, the row's open button is disabled.
    QVERIFY(!child<QPushButton>(&d, "cmdOpenDialog2")->isEnabled());

    QSignalSpy editor(&d, &SettingsDialog::codeEditorRequested);
    // The editor request hides the dialog and emits codeEditorRequested once.
    child<QPushButton>(&d, "Command1")->click();
    QCOMPARE(editor.count(), 1);
    QVERIFY(!d.isVisible());
    QVERIFY(s.Settings.UseCodeDatabase);  // the pending change was dropped
}

void TestSettingsDialogs::gaugePage() {
    DialogRig<SettingsDialog> rig;
    AppState& s = rig.s;
    SettingsDialog& d = *rig.d;
    auto* apply = child<QPushButton>(&d, "cmdAPPLYColor");
    // default fill 7143350 = 0x6CFFB6: red B6, green FF, blue 6C
    QCOMPARE(child<QLabel>(&d, "Label1_10")->text(), QStringLiteral("182"));
    QCOMPARE(child<QLabel>(&d, "Label1_14")->text(), QStringLiteral("255"));
    QCOMPARE(child<QLabel>(&d, "Label1_15")->text(), QStringLiteral("108"));
    QVERIFY(!child<QSlider>(&d, "sldRed")->isEnabled());

    // The fill-colour box writes "Set Gauge Color" to the store at once and only enables the
    // sliders; APPLY stays off.
    child<QCheckBox>(&d, "chkFillColor")->click();
    QCOMPARE(stored(s, "Set Gauge Color"), QStringLiteral("True"));
    QVERIFY(!apply->isEnabled());
    QVERIFY(child<QSlider>(&d, "sldRed")->isEnabled());

    // Moving the sliders updates the value labels and counts as a pending change, which turns
    // APPLY on.
    child<QSlider>(&d, "sldRed")->setValue(0);
    child<QSlider>(&d, "sldGreen")->setValue(0);
    child<QSlider>(&d, "sldBlue")->setValue(255);
    QCOMPARE(child<QLabel>(&d, "Label1_15")->text(), QStringLiteral("255"));
    QVERIFY(apply->isEnabled());
    auto* mode = child<QComboBox>(&d, "cmbDrawMode");
    // Picking a draw mode sets the combo's "tag" property to "7" for XOR PEN. The in-memory mode
    // changes only on APPLY.
    mode->setCurrentText(QStringLiteral("XOR PEN"));
    emit mode->activated(mode->currentIndex());
    QCOMPARE(mode->property("tag").toString(), QStringLiteral("7"));
    QCOMPARE(s.Settings.GaugeDrawMode, QStringLiteral("MASK PEN"));  // not yet applied

    // 256 = 0x000100. In the byte order shown by the default, the low byte is red, so this is red
    // 0, green 1, blue 0, and both the green label and slider become 1.
    rig.prompter.colourAnswers << std::optional<qint64>(256);
    child<QPushButton>(&d, "cmdFillColor")->click();
    QCOMPARE(child<QLabel>(&d, "Label1_14")->text(), QStringLiteral("1"));
    QCOMPARE(child<QSlider>(&d, "sldGreen")->value(), 1);

    apply->click();
    QVERIFY(!apply->isEnabled());
    QCOMPARE(stored(s, "GaugeFillColor"), QStringLiteral("256"));
    QCOMPARE(stored(s, "Gauge Draw Mode"), QStringLiteral("XOR PEN"));

    // Unchecking writes "False" at once and disables the sliders again.
    child<QCheckBox>(&d, "chkFillColor")->click();
    QCOMPARE(stored(s, "Set Gauge Color"), QStringLiteral("False"));
    QVERIFY(!child<QSlider>(&d, "sldRed")->isEnabled());
}

void TestSettingsDialogs::barPage() {
    DialogRig<SettingsDialog> rig;
    AppState& s = rig.s;
    SettingsDialog& d = *rig.d;
    // Showing the dialog makes isVisible reflect each frame's own visibility; in a hidden window
    // every child reports not visible.
    d.show();
    child<QTabWidget>(&d, "SSTab1")->setCurrentIndex(3);
    auto* apply = child<QPushButton>(&d, "cmdApplyBar");
    // Before the custom bar is switched on, only the old sample shows and the border style cannot
    // be picked.
    QVERIFY(!child<QWidget>(&d, "fraSampleNew")->isVisible());
    QVERIFY(child<QWidget>(&d, "fraSampleOld")->isVisible());
    QVERIFY(!child<QComboBox>(&d, "cmbBorderStyle")->isEnabled());

    // The custom-bar box writes BarCustomeShow at once, shows the new sample and leaves APPLY off.
    child<QCheckBox>(&d, "chkBarFill")->click();
    QCOMPARE(stored(s, "BarCustomeShow"), QStringLiteral("True"));
    QVERIFY(!apply->isEnabled());
    QVERIFY(child<QWidget>(&d, "fraSampleNew")->isVisible());

    auto* border = child<QComboBox>(&d, "cmbBorderStyle");
    border->setCurrentText(QStringLiteral("6"));
    emit border->activated(border->currentIndex());
    // The picked border reaches the preview bar before any APPLY.
    QCOMPARE(child<GradientBar>(&d, "prgBarNew")->borderStyle(), 6);
    QVERIFY(apply->isEnabled());

    rig.prompter.colourAnswers << std::nullopt;  // cancelled: nothing changes
    child<QPushButton>(&d, "Command3_2")->click();
    rig.prompter.colourAnswers << std::optional<qint64>(0x00FF00);
    // Command3_0 sets the preview's first background colour; 0x00FF00 puts 255 in the middle,
    // green, byte.
    child<QPushButton>(&d, "Command3_0")->click();
    QCOMPARE(child<GradientBar>(&d, "prgBarNew")->background1(), QColor(0, 255, 0));

    apply->click();
    QVERIFY(!apply->isEnabled());
    // 0x00FF00 is stored as the decimal 65280.
    QCOMPARE(stored(s, "BARBG1"), QString::number(0x00FF00));
    QCOMPARE(stored(s, "BARFG1"), QStringLiteral("16711680"));  // written as BARfG1, read as BARFG1
    QCOMPARE(stored(s, "BARBorder"), QStringLiteral("6"));
    QCOMPARE(stored(s, "FrameBarBG"), QStringLiteral("-2147483633"));  // system colours saved back unchanged
    QCOMPARE(stored(s, "FrameBarBGFore"), QStringLiteral("-2147483630"));
    QCOMPARE(stored(s, "BarCustomeShow"), QStringLiteral("True"));
}

void TestSettingsDialogs::initEditorTyping() {
    DialogRig<InitBytesDialog> rig;
    InitBytesDialog& d = *rig.d;
    QCOMPARE(d.windowTitle(), QStringLiteral("INITIALIZATION SETTINGS"));
    QVERIFY(!child<QPushButton>(&d, "cmdApplyUnits")->isEnabled());
    // Boxes run from 0 to 14 and start with the loaded init bytes.
    QCOMPARE(d.box(0)->text(), QStringLiteral("FF"));
    QCOMPARE(d.box(14)->text(), QStringLiteral("DC"));

    QLineEdit* e = d.box(2);
    e->clear();
    // Typed letters are upper-cased, and the cursor ends after them.
    QTest::keyClicks(e, QStringLiteral("ef"));
    QCOMPARE(e->text(), QStringLiteral("EF"));
    QCOMPARE(e->cursorPosition(), 2);
    e->setText(QStringLiteral("F"));
    e->setCursorPosition(0);
    // Inserting at position 0 gives "AF", with the cursor left just after the inserted character.
    QTest::keyClicks(e, QStringLiteral("a"));
    QCOMPARE(e->text(), QStringLiteral("AF"));
    QCOMPARE(e->cursorPosition(), 1);
    QTest::keyClicks(e, QStringLiteral("x"));  // a third character is refused
    QCOMPARE(e->text(), QStringLiteral("AF"));
    // Typing into a box is enough to turn APPLY on.
    QVERIFY(child<QPushButton>(&d, "cmdApplyUnits")->isEnabled());
}

void TestSettingsDialogs::initEditorApply_data() {
    QTest::addColumn<int>("boxIndex");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("refusal");  // empty: applied
    QTest::newRow("good bytes") << 2 << "E0" << "";
    // Boxes are grouped three per module: index 2 is ENGINE byte 3, index 5 is A/T byte 3, and
    // index 12 is module 12 / 3 = 4 (AIRBAG), byte 12 % 3 + 1 = 1.
    QTest::newRow("one character") << 2 << "A" << "ENGINE: Byte 3 Must Be Two Hex Digits (00 To FF)";
    QTest::newRow("not hex") << 5 << "ZZ" << "A/T: Byte 3 Must Be Two Hex Digits (00 To FF)";
    QTest::newRow("empty") << 12 << "" << "AIRBAG: Byte 1 Must Be Two Hex Digits (00 To FF)";
}

void TestSettingsDialogs::initEditorApply() {
    QFETCH(int, boxIndex);
    QFETCH(QString, text);
    QFETCH(QString, refusal);
    DialogRig<InitBytesDialog> rig;
    AppState& s = rig.s;
    InitBytesDialog& d = *rig.d;
    d.box(boxIndex)->setText(text);
    child<QPushButton>(&d, "cmdApplyUnits")->click();
    if (refusal.isEmpty()) {
        QVERIFY(rig.prompter.messages.isEmpty());
        // A module's three bytes are joined with no separator: FF, FF, E0 gives "FFFFE0".
        QCOMPARE(stored(s, "EngineInit"), QStringLiteral("FFFFE0"));
        // The unchanged AIRBAG bytes are written too, so APPLY writes every module, not just the
        // edited one.
        QCOMPARE(stored(s, "AirbagInit"), QStringLiteral("FFFFDC"));
        QCOMPARE(s.Init.EngineInitBytes, QStringList({"FF", "FF", "E0"}));
        QVERIFY(!child<QPushButton>(&d, "cmdApplyUnits")->isEnabled());
    } else {
        QCOMPARE(rig.prompter.messages.size(), 1);
        QCOMPARE(rig.prompter.messages[0].text, refusal);
        QCOMPARE(stored(s, "EngineInit"), QStringLiteral("<none>"));
        // A refusal leaves the in-memory bytes at their loaded values, "FF", "FF", "EF".
        QCOMPARE(s.Init.EngineInitBytes, QStringList({"FF", "FF", "EF"}));
    }
    // Closing applies nothing; the next opening shows the applied bytes.
    d.box(0)->setText(QStringLiteral("00"));
    d.close();
    InitBytesDialog again(s, rig.prompter);
    QCOMPARE(again.box(0)->text(), QStringLiteral("FF"));
}

void TestSettingsDialogs::initEditorDefault() {
    twtest::Sandbox box;
    AppState& s = *box.state;
    loadDefaults(s);
    s.Init = InitBytes{};  // as after a rejected store: fifteen empty boxes
    RecordingPrompter prompter;
    {
        // The inner scope destroys the first dialog before the second is built from the updated
        // state.
        InitBytesDialog d(s, prompter);
        QCOMPARE(d.box(7)->text(), QString());
        QVERIFY(!child<QPushButton>(&d, "cmdApplyUnits")->isEnabled());
        QSignalSpy reveal(&d, &InitBytesDialog::priorityItemsRevealed);
        child<QPushButton>(&d, "cmdDefault")->click();
        QCOMPARE(reveal.count(), 0);
        // DEFAULT writes the same bytes under both spellings of the key.
        QCOMPARE(stored(s, "HicasInit"), QStringLiteral("FFFFE4"));
        QCOMPARE(stored(s, "Hicasinit"), QStringLiteral("FFFFE4"));
        QCOMPARE(s.Init.ACInitBytes, QStringList({"FF", "FF", "DF"}));
        // DEFAULT writes directly, so no change is left pending.
        QVERIFY(!child<QPushButton>(&d, "cmdApplyUnits")->isEnabled());
    }
    InitBytesDialog d(s, prompter);
    QSignalSpy reveal(&d, &InitBytesDialog::priorityItemsRevealed);
    const char* seq = "199604";
    // Puts one of the six characters in each of the first six boxes. With these present, DEFAULT
    // emits priorityItemsRevealed once, where the first dialog's click emitted nothing.
    for (int i = 0; i < 6; ++i) d.box(i)->setText(QString(QLatin1Char(seq[i])));
    child<QPushButton>(&d, "cmdDefault")->click();
    QCOMPARE(reveal.count(), 1);
    // DEFAULT still restores and writes the default bytes after the reveal.
    QCOMPARE(d.box(0)->text(), QStringLiteral("FF"));
    QCOMPARE(stored(s, "EngineInit"), QStringLiteral("FFFFEF"));
}

// A settings file that QSettings cannot read whole: every APPLY still
// writes every key and says nothing, and the file is clean afterwards.
void TestSettingsDialogs::malformedFileApplies_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("line without =") << QByteArray("[Settings]\r\nTemp=F\r\nnot a setting\r\nSpeed=MPH\r\n");
    QTest::newRow("cut mid-line") << QByteArray("[Settings]\r\nTemp=F\r\nSpeed=MPH\r\nBARB");
    QTest::newRow("cut in a section name") << QByteArray("[Settings]\r\nTemp=F\r\n[Delay Sett");
    // A UTF-8 byte-order mark in front of the first section header.
    QTest::newRow("UTF-8 byte-order mark") << QByteArray("\xEF\xBB\xBF[Settings]\r\nTemp=F\r\n");
    QTest::newRow("random bytes") << NoiseBytes(600);
}

void TestSettingsDialogs::malformedFileApplies() {
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.ini"));
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Writes the exact bytes, with no line-ending conversion, so the file holds each row's
        // content as given.
        QCOMPARE(f.write(content), content.size());
    }
    {
        // the file really is one that loads with errors (checked on a copy,
        // so the store below loads the file itself)
        const QString probe = dir.filePath(QStringLiteral("probe.ini"));
        QVERIFY(QFile::copy(path, probe));
        QSettings read(probe, QSettings::IniFormat);
        read.allKeys();  // sections are parsed when first read
        QCOMPARE(read.status(), QSettings::FormatError);
    }
    // The store opens the malformed file itself, not the probe copy.
    AppState s(path, dir.filePath(QStringLiteral("data")));
    loadDefaults(s);
    const QList<QPair<QString, QString>> keys = ApplyEveryPage(s);
    // ApplyEveryPage returns an empty list on any refusal, so a non-empty list means every page
    // applied with no message.
    QVERIFY(!keys.isEmpty());
    // qPrintable's temporary buffer lasts for the whole call, so passing it to stored is valid.
    for (const auto& [key, value] : keys) QCOMPARE(stored(s, qPrintable(key)), value);

    // The next start reads every key from a clean file.
    const QString next = dir.filePath(QStringLiteral("next.ini"));
    // Checked on a copy, so the parse check does not touch the file the store still uses.
    QVERIFY(QFile::copy(path, next));
    {
        QSettings read(next, QSettings::IniFormat);
        read.allKeys();
        QCOMPARE(read.status(), QSettings::NoError);
    }
    // A fresh state built from the copy must read every key back, as the next start would.
    AppState again(next, dir.filePath(QStringLiteral("data")));
    for (const auto& [key, value] : keys) QCOMPARE(stored(again, qPrintable(key)), value);
}

// A store that cannot be written still says so, at every APPLY.
void TestSettingsDialogs::unwritableStoreFails_data() {
    QTest::addColumn<bool>("folderInPlace");
    QTest::newRow("a folder where the file should be") << true;
    QTest::newRow("the file below a plain file") << false;
}

void TestSettingsDialogs::unwritableStoreFails() {
    QFETCH(bool, folderInPlace);
    BrokenStore broken(folderInPlace);
    AppState& s = *broken.state;
    loadDefaults(s);
    GeneralPending g = LoadGeneralPage(s.Settings);
    g.temp = GeneralPending::Temp::Celsius;
    // Two rounds: a failure must be reported again on the next APPLY, not only the first.
    for (int round = 0; round < 2; ++round) {
        ApplyResult r = ApplyGeneralPage(s, g);
        // Enum values are compared as ints so that a failure prints numbers.
        QCOMPARE(int(r.outcome), int(ApplyOutcome::WriteFailed));
        QVERIFY(r.message);
        QCOMPARE(r.message->title, QStringLiteral("Registery Error"));
        // The gauge page hits the same write failure on the same store.
        r = ApplyGaugePage(s, 256, QStringLiteral("XOR PEN"));
        QCOMPARE(int(r.outcome), int(ApplyOutcome::WriteFailed));
    }
    QCOMPARE(s.Settings.TempUnit, QStringLiteral("C"));  // the run keeps the new value
}

// QTEST_MAIN creates a full QApplication, which the widget tests need. The moc output is included
// because the test class is declared in this .cpp file.
QTEST_MAIN(TestSettingsDialogs)
#include "tst_settings_dialogs.moc"
