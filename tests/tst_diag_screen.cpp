// The self-diagnosis screen: requests on the self-diagnosis port against the
// simulated ECU over a real pty, the replies coming back through the
// connection's receive event, confirmations through the prompter, the code
// database choice, the layouts per ECU kind and closing.
#include <QtTest>
#include <optional>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include "ConsultSim.h"
#include "SimWait.h"
#include "TestSupport.h"
#include "diag/CodeDatabase.h"
#include "diag/ui/CodesScreen.h"
#include "link/ModuleSession.h"
#include "common/ui/Prompter.h"

using namespace tw;
using SimKind = consultsim::EcuKind;

namespace {

// Turns hex text into raw bytes, e.g. "D1F030" gives the three bytes D1, F0 and 30, so expected
// requests and replies read as they do on the wire.
QByteArray Bytes(const char* hex) { return QByteArray::fromHex(hex); }

// A connection with its self-diagnosis port open on the simulator (or on a
// port that does not exist), and the screen on it.
struct Rig {
    // Supplies the AppState through box.state and a scratch directory through box.dir; as the
    // first member it is destroyed last, after everything below that reads its state.
    twtest::Sandbox box;
    // Takes the screen's confirmations: tests fill answers before a click, one per question in
    // order, and read back each message's text, title and icon.
    RecordingPrompter prompter;
    consultsim::ConsultSim sim;
    // Built only by startSim, portOnly or noSim, so one of them must run before open(), which
    // dereferences it.
    std::unique_ptr<ModuleSession> session;
    // Becomes null if the screen is deleted elsewhere, so the destructor deletes only a screen
    // that is still alive.
    QPointer<CodesScreen> screen;
    // Set by the closed-signal connection made in open().
    bool closedSignal = false;

    AppState& st() { return *box.state; }

    // Clear-code confirmation is off by default so a CLEAR CODES click goes straight to the ECU;
    // clearingAsksFirst turns it back on.
    Rig() {
        st().Settings.ComPortText = QStringLiteral("1");
        st().Settings.ConfirmClear = false;
        st().ByteDelay = 1;
        st().LinkUp = true;
    }
    // The screen, attached to the session, is deleted before the session is reset, and the
    // simulator stops last.
    ~Rig() {
        if (screen) delete screen.data();
        session.reset();
        sim.stop();
    }

    // Each step returns false on failure so a QVERIFY stops the test; the third byte picks the ECU
    // to wake (0xEF engine, 0xDC airbag, 0xEA A/T below), and success also needs the simulator to
    // report that same kind awake.
    bool startSim(SimKind kind, quint8 third) {
        sim.setFastMode(true);
        if (!sim.start()) return false;
        // The session built next reads the port path from this Ports entry, so it must be written
        // first.
        st().settings().WriteSetting("Ports", "COM1", sim.portPath());
        session = std::make_unique<ModuleSession>(st());
        session->OpenCodesPort();
        if (!session->NissanComCodes.PortOpen()) return false;
        const bool awake = twtest::WakeEcu(session->NissanComCodes, third);
        return awake && sim.awakeKind() == kind;
    }
    // The port open on a simulator that does not answer (no ECU awake).
    bool portOnly() {
        sim.setFastMode(true);
        if (!sim.start()) return false;
        st().settings().WriteSetting("Ports", "COM1", sim.portPath());
        session = std::make_unique<ModuleSession>(st());
        session->OpenCodesPort();
        // No ECU is woken, so a request the screen sends stays unanswered; layouts only reads the
        // buttons, the panels and the armed command.
        return session->NissanComCodes.PortOpen();
    }
    // No ECU: the port points nowhere, requests go out into nothing.
    void noSim() {
        // The session is built but the codes port is never opened, so these tests hand replies in
        // through showCodeReply.
        st().settings().WriteSetting("Ports", "COM1", box.dir.filePath("no-such-device"));
        session = std::make_unique<ModuleSession>(st());
    }

    CodesScreen& open(DiagModule module) {
        st().CurrentModule = module;  // the kind the receive event routes by
        // Needs the session made by one of the start helpers; the screen runs on its
        // self-diagnosis port.
        screen = new CodesScreen(st(), session->NissanComCodes, module, prompter);
        screen->attachTo(*session);
        QObject::connect(screen, &CodesScreen::closed, [this] { closedSignal = true; });
        screen->resize(1000, 760);
        // Showing is what sends the first stored-codes request for the kinds that ask on their
        // own, so tests wait for its reply after open().
        screen->show();
        return *screen;
    }

    // A reply is shown while its request still waits to send the stop byte:
    // wait for that byte before the ECU's record of bytes is emptied.
    bool clearAfterStopByte() {
        // Every request ends with 30, so a trailing 30 means the last request has fully arrived;
        // false after the patient timeout.
        if (!QTest::qWaitFor([this] { return sim.received().endsWith(char(0x30)); }, twtest::kPatientMs))
            return false;
        // Emptied so the next comparison of received() holds only the bytes of the request that
        // follows, e.g. C1F030 for the clear.
        sim.clearReceived();
        return true;
    }

    template <class T>
    T* child(const char* name) { return screen->findChild<T*>(QString::fromLatin1(name)); }
    QString label(const char* name) { return child<QLabel>(name)->text(); }
    // Reads from the Settings group with "-" as default, so "-" means never written while an empty
    // string means written empty, as emptyShown expects.
    QString dtc(const char* key) { return st().settings().ReadSetting("Settings", key, "-"); }
};

}  // namespace

class TestDiagScreen : public QObject {
    Q_OBJECT

private slots:
    void engineCodesFromTheEcu() {
        Rig rig;
        QVERIFY(rig.startSim(SimKind::Engine, 0xEF));
        // Pairs of code and starts, 21/05 and 34/01, which is why the count reads 2 and the grid
        // shows two rows.
        rig.sim.setStoredCodes(SimKind::Engine, Bytes("21053401"));
        // Current codes carry no starts byte, so each of 12 and 55 becomes its own row.
        rig.sim.setCurrentCodes(SimKind::Engine, Bytes("1255"));
        CodesScreen& s = rig.open(DiagModule::Engine);
        // No code database is set up here, so descriptions come from the program's own table.
        QCOMPARE(rig.label("lblCodeLibrary"), QStringLiteral("DESCRIPTION CODES FROM INTERNAL PROGRAM"));
        QVERIFY(rig.child<QGroupBox>("freActiveReg")->isVisible());
        // Row 0 is the header row; code rows begin at 1.
        QCOMPARE(s.cellText(0, 2), QStringLiteral("DESCRIPTION"));

        // the first showing asks for the stored codes
        QTRY_COMPARE_WITH_TIMEOUT(rig.label("lblNumCodes"), QStringLiteral("TOTAL CODES: 2"), twtest::kPatientMs);
        // The stored-codes request D1, then F0 and the stop byte 30.
        QVERIFY(rig.sim.received().contains(Bytes("D1F030")));
        QCOMPARE(s.cellText(1, 0) + "|" + s.cellText(1, 1) + "|" + s.cellText(1, 2),
                 QStringLiteral("21|05|NO IGNITION SIGNAL"));
        QCOMPARE(s.cellText(2, 0) + "|" + s.cellText(2, 1) + "|" + s.cellText(2, 2),
                 QStringLiteral("34|01|KNOCK SENSOR"));
        // The stored-codes reply is kept as hex under the DTC key.
        QCOMPARE(rig.dtc("DTC"), QStringLiteral("21053401"));

        // four digits: the stored codes again, in the other form
        QTest::mouseClick(rig.child<QCheckBox>("Check1"), Qt::LeftButton);
        QVERIFY(s.fourDigitCodes());
        QCOMPARE(rig.session->fourDigitCodes(), 1);  // the reply route follows the box
        QTRY_COMPARE_WITH_TIMEOUT(s.cellText(1, 0), QStringLiteral("0201"), twtest::kPatientMs);
        QCOMPARE(s.cellText(1, 2), QStringLiteral("INGITION SIGNAL PRIMARY"));
        QCOMPARE(s.cellText(2, 0), QStringLiteral("0304"));

        // current codes: no starts column
        rig.child<QPushButton>("cmdCurrentCodes")->click();
        // Waits on row 2, which read 0304 before, so the change proves the current-codes reply
        // arrived.
        QTRY_COMPARE_WITH_TIMEOUT(s.cellText(2, 0), QStringLiteral("0505"), twtest::kPatientMs);
        QCOMPARE(s.cellText(1, 0), QStringLiteral("0102"));
        QCOMPARE(s.cellText(1, 1), QString());
        // Current codes are kept under their own key, DTC2.
        QCOMPARE(rig.dtc("DTC2"), QStringLiteral("1255"));

        // identification
        QByteArray ident = consultsim::EcuProtocol::defaultEcuIdentification();
        ident[19] = char(0x01);  // a control character in the number
        rig.sim.setEcuIdentification(ident);
        // Emptied after the previous request's stop byte so received() afterwards holds only the
        // identification request.
        QVERIFY(rig.clearAfterStopByte());
        rig.child<QPushButton>("cmdEcuNum")->click();
        // The control byte placed into the number comes out as ? in the label.
        QTRY_COMPARE_WITH_TIMEOUT(rig.label("lblECUNUMBER"), QStringLiteral("ECU NUMBER:  1234-23710-2U?02"),
                                  twtest::kPatientMs);
        QVERIFY(rig.sim.waitForReceived(3, twtest::kPatientMs));
        QCOMPARE(rig.sim.received(), Bytes("D0F030"));
        // Plain text, so bytes from the ECU are never read as markup by the label.
        QCOMPARE(rig.child<QLabel>("lblECUNUMBER")->textFormat(), Qt::PlainText);
        // Each YES or NO label reads one bit of the identification reply, named by register and
        // bit.
        QCOMPARE(rig.label("lbReg13B0"), QStringLiteral("YES"));  // 1F
        QCOMPARE(rig.label("lbReg13B7"), QStringLiteral("NO"));
        QCOMPARE(rig.label("lbReg21B7"), QStringLiteral("YES"));  // C0
        QCOMPARE(rig.label("lbReg1EB1"), QStringLiteral("YES"));  // E3
        QCOMPARE(rig.label("lbReg1FB6"), QStringLiteral("YES"));  // 69
        QCOMPARE(rig.label("lbReg1FB7"), QStringLiteral("NO"));

        // closing: the stop byte, the port closed, the caller told
        rig.sim.clearReceived();
        s.close();
        // Checked right after close() with no wait: the closed signal and the port closing both
        // happen within the call.
        QVERIFY(rig.closedSignal);
        QVERIFY(!rig.session->NissanComCodes.PortOpen());
        // The stop byte reaches the simulator through the pty later, so it is waited for.
        QVERIFY(rig.sim.waitForReceived(1, twtest::kPatientMs));
        QCOMPARE(rig.sim.received(), Bytes("30"));
    }

    // A reply that runs late (behind a slow adaptor or a busy machine) is
    // not the answer to the request sent after it: the request's own reply
    // shows, and the late one is dropped.
    void lateReplyIsNotTheNextRequestsAnswer() {
        Rig rig;
        QVERIFY(rig.startSim(SimKind::Engine, 0xEF));
        rig.sim.setStoredCodes(SimKind::Engine, Bytes("2105"));
        rig.sim.setCurrentCodes(SimKind::Engine, Bytes("34"));
        CodesScreen& s = rig.open(DiagModule::Engine);
        QTRY_COMPARE_WITH_TIMEOUT(s.cellText(1, 0), QStringLiteral("21"), twtest::kPatientMs);
        // The first exchange must be over before replies are held, or its reply would be held too.
        QVERIFY(rig.sim.waitForQuiet(twtest::kPatientMs));

        // The simulator keeps its replies back until released, so the current-codes reply (34)
        // stays queued behind the next request.
        rig.sim.setHoldOutput(true);
        rig.child<QPushButton>("cmdCurrentCodes")->click();  // its reply (34) waits
        // New stored codes, 12/03, so the right answer differs from both the old one and the late
        // 34.
        rig.sim.setStoredCodes(SimKind::Engine, Bytes("1203"));
        rig.child<QPushButton>("cmdRequestCodes")->click();
        // The second click replaces the armed command: D1 is now awaited, not the current-codes
        // one.
        QCOMPARE(s.pendingCommand(), quint8(0xD1));
        rig.sim.setHoldOutput(false);
        QTRY_COMPARE_WITH_TIMEOUT(s.cellText(1, 0), QStringLiteral("12"), twtest::kPatientMs);
        QCOMPARE(s.cellText(1, 1), QStringLiteral("03"));
        // After the simulator is quiet and a short wait, the late 34 has come in too and must not
        // have replaced row 1.
        QVERIFY(rig.sim.waitForQuiet(twtest::kPatientMs));
        QTest::qWait(20);
        QCOMPARE(s.cellText(1, 0) + "|" + s.cellText(1, 1), QStringLiteral("12|03"));
        // The kept reply is the stored-codes one, not the late current-codes reply.
        QCOMPARE(rig.dtc("DTC"), QStringLiteral("1203"));
    }

    void clearingAsksFirst() {
        Rig rig;
        QVERIFY(rig.startSim(SimKind::Engine, 0xEF));
        // Turned on after startSim so only the clicks below ask first.
        rig.st().Settings.ConfirmClear = true;
        rig.sim.setStoredCodes(SimKind::Engine, Bytes("2105"));
        CodesScreen& s = rig.open(DiagModule::Engine);
        QTRY_COMPARE_WITH_TIMEOUT(s.cellText(1, 0), QStringLiteral("21"), twtest::kPatientMs);
        QVERIFY(rig.sim.waitForQuiet(twtest::kPatientMs));

        // No: nothing sent, nothing changed
        QVERIFY(rig.clearAfterStopByte());
        // Snapshot of the armed request; unchanged after two refusals proves neither click armed
        // anything.
        const int reg = rig.st().RequestRegister;
        // One answer per question, used in order: the clear first, then the self-learn.
        rig.prompter.answers = {QMessageBox::No, QMessageBox::No};
        rig.child<QPushButton>("cmdClearCodes")->click();
        rig.child<QPushButton>("cmdSelfLearn")->click();
        // Both buttons asked, even though only the first is about codes.
        QCOMPARE(rig.prompter.messages.size(), 2);
        QCOMPARE(rig.prompter.messages[0].text, QStringLiteral("ARE YOU SURE YOU WANT TO CLEAR CODES?"));
        QCOMPARE(rig.prompter.messages[0].title, QStringLiteral("CLEAR CODES"));
        QCOMPARE(rig.prompter.messages[1].text, QStringLiteral("ARE YOU SURE YOU WANT TO CLEAR SELF LEARN VALUES?"));
        QCOMPARE(rig.prompter.messages[1].title, QStringLiteral("CLEAR SELF LEARN"));
        QCOMPARE(int(rig.prompter.messages[1].icon), int(Prompter::Icon::Exclamation));
        QCOMPARE(s.cellText(1, 0), QStringLiteral("21"));
        QCOMPARE(rig.label("lblNumCodes"), QStringLiteral("TOTAL CODES: 1"));
        QCOMPARE(rig.st().RequestRegister, reg);

        // Yes: the codes are cleared and the ECU's answer is listed
        rig.prompter.answers = {QMessageBox::Yes};
        rig.child<QPushButton>("cmdClearCodes")->click();
        // The count is blanked at the click, before the ECU's answer arrives.
        QCOMPARE(rig.label("lblNumCodes"), QStringLiteral("TOTAL CODES:"));
        // No cleared codes are set in this test, so the simulator answers the clear with 55.
        QTRY_COMPARE_WITH_TIMEOUT(s.cellText(1, 0), QStringLiteral("55"), twtest::kPatientMs);
        QCOMPARE(rig.sim.codeClears(), 1);
        // the first bytes the ECU saw after the two refusals are the clear request's
        QCOMPARE(rig.sim.received().left(3), Bytes("C1F030"));
        QCOMPARE(s.cellText(1, 2), QStringLiteral("NO MALFUNCTION"));
        // The kept reply 5500 is one record: code 55, starts 00.
        QCOMPARE(rig.dtc("DTC"), QStringLiteral("5500"));
    }

    // An ECU that answers an empty reply (FF 00) once its codes are cleared:
    // the stop byte's echo behind the reply is no code. The grid stays
    // empty (the airbag's hex rows too), the count reads 0 and the reply
    // kept is the empty one, after CLEAR CODES and after reading again.
    void emptyReplyAfterClearing_data() {
        QTest::addColumn<int>("simKind");
        QTest::addColumn<int>("third");
        QTest::addColumn<int>("module");
        QTest::addColumn<bool>("fourDigit");
        QTest::addColumn<QString>("key");
        // Each row gives the simulated kind, the wake byte for it, the screen's module, whether
        // four digits are on and the settings key of its stored codes.
        QTest::newRow("engine") << int(SimKind::Engine) << 0xEF << int(DiagModule::Engine) << false << "DTC";
        QTest::newRow("engine, four digits") << int(SimKind::Engine) << 0xEF << int(DiagModule::Engine) << true
                                             << "DTC";
        QTest::newRow("airbag") << int(SimKind::Airbag) << 0xDC << int(DiagModule::Airbag) << false << "DTCAirbag";
    }
    void emptyReplyAfterClearing() {
        QFETCH(int, simKind);
        QFETCH(int, third);
        QFETCH(int, module);
        QFETCH(bool, fourDigit);
        QFETCH(QString, key);
        const auto kind = SimKind(simKind);
        // The airbag lists its codes in hex in column 2 rather than column 0, and shows no number
        // in the count.
        const bool airbag = DiagModule(module) == DiagModule::Airbag;
        Rig rig;
        QVERIFY(rig.startSim(kind, quint8(third)));
        rig.sim.setStoredCodes(kind, airbag ? Bytes("05A0") : Bytes("21053401"));
        // An empty list makes the ECU answer the clear with FF 00 and no codes.
        rig.sim.setClearedCodes(kind, QByteArray());
        CodesScreen& s = rig.open(DiagModule(module));
        // Clicked before the first reply, so the codes awaited below are in four-digit form.
        if (fourDigit) QTest::mouseClick(rig.child<QCheckBox>("Check1"), Qt::LeftButton);
        // codes present
        QTRY_COMPARE_WITH_TIMEOUT(s.cellText(1, airbag ? 2 : 0),
                                  airbag ? QStringLiteral("05A0") : fourDigit ? QStringLiteral("0201") : QStringLiteral("21"),
                                  twtest::kPatientMs);
        QVERIFY(rig.sim.waitForQuiet(twtest::kPatientMs));
        // The next bytes received must belong to the clear request.
        QVERIFY(rig.clearAfterStopByte());

        // Checks every grid row and all three columns; QFAIL only returns from the lambda, so the
        // caller checks currentTestFailed after it.
        auto emptyShown = [&](const char* step) {
            for (int row = 1; row <= kCodeGridRows; ++row)
                for (int col = 0; col < 3; ++col)
                    if (!s.cellText(row, col).isEmpty())
                        QFAIL(qPrintable(QStringLiteral("%1: row %2, column %3 reads \"%4\"")
                                             .arg(QString::fromLatin1(step))
                                             .arg(row)
                                             .arg(col)
                                             .arg(s.cellText(row, col))));
            QCOMPARE(rig.label("lblNumCodes"),
                     airbag ? QStringLiteral("TOTAL CODES:") : QStringLiteral("TOTAL CODES: 0"));
            // Expects the key written empty, not left at the "-" default.
            QCOMPARE(rig.dtc(qPrintable(key)), QString());
        };

        // CLEAR CODES: the ECU answers FF 00, then the echo of the stop byte
        QSignalSpy replies(rig.session.get(), &ModuleSession::codeReplyReady);
        rig.child<QPushButton>("cmdClearCodes")->click();
        QTRY_COMPARE_WITH_TIMEOUT(replies.size(), 1, twtest::kPatientMs);
        QCOMPARE(rig.sim.codeClears(), 1);
        QVERIFY(rig.sim.waitForQuiet(twtest::kPatientMs));
        // What the ECU sent ends with the empty reply FF 00 and then CF.
        QVERIFY(rig.sim.sent().endsWith(Bytes("FF00CF")));
        QCOMPARE(replies[0][1].toByteArray(), QByteArray());
        emptyShown("cleared");
        // Stops here when emptyShown failed, as its QFAIL did not end the test.
        if (QTest::currentTestFailed()) return;

        // read again
        QVERIFY(rig.clearAfterStopByte());
        rig.child<QPushButton>("cmdRequestCodes")->click();
        QTRY_COMPARE_WITH_TIMEOUT(replies.size(), 2, twtest::kPatientMs);
        // The second reply answers the stored-codes request D1.
        QCOMPARE(replies[1][0].toInt(), 0xD1);
        QCOMPARE(replies[1][1].toByteArray(), QByteArray());
        emptyShown("read again");
    }

    void selfLearnLeavesNoRequestArmed() {
        Rig rig;
        QVERIFY(rig.startSim(SimKind::Engine, 0xEF));
        rig.sim.setStoredCodes(SimKind::Engine, Bytes("2105"));
        CodesScreen& s = rig.open(DiagModule::Engine);
        QTRY_COMPARE_WITH_TIMEOUT(s.cellText(1, 0), QStringLiteral("21"), twtest::kPatientMs);
        QVERIFY(rig.sim.waitForQuiet(twtest::kPatientMs));
        // A marker value: any write to DTC by the self-learn reply would replace it.
        rig.st().settings().WriteSetting("Settings", "DTC", "KEEP");
        // the ECU answers the self-learn message's stop byte with a code frame
        QVERIFY(rig.clearAfterStopByte());
        // The simulator answers a 30 byte with a code frame, so the self-learn message's stop byte
        // gets a reply.
        rig.sim.setReplyOverride(0x30, Bytes("FF023401CF"));
        QSignalSpy replies(rig.session.get(), &ModuleSession::codeReplyReady);
        rig.child<QPushButton>("cmdSelfLearn")->click();
        QVERIFY(rig.sim.waitForReceived(4, twtest::kPatientMs));
        // The self-learn message: 0A 8B 00 and the stop byte 30.
        QCOMPARE(rig.sim.received(), Bytes("0A8B0030"));
        QTRY_COMPARE_WITH_TIMEOUT(rig.sim.selfLearnClears(), 1, twtest::kPatientMs);
        // the frame comes off the port as a reply to the self-learn message,
        // which no decoder takes
        QTRY_COMPARE_WITH_TIMEOUT(replies.size(), 1, twtest::kPatientMs);
        // The frame is reported as the answer to 0A, the self-learn command, not to a code
        // request.
        QCOMPARE(replies[0][0].toInt(), 0x0A);
        QCOMPARE(replies[0][1].toByteArray(), Bytes("3401"));
        QCOMPARE(s.cellText(1, 0), QString());
        QCOMPARE(rig.label("lblNumCodes"), QStringLiteral("TOTAL CODES:"));
        // Nothing decoded, so the marker stays.
        QCOMPARE(rig.dtc("DTC"), QStringLiteral("KEEP"));
        // nor does a reply handed in directly pass for stored codes
        s.showCodeReply(0xD1, Bytes("3401"));
        QCOMPARE(s.cellText(1, 0), QString());
        // Removed so the 30 byte is answered normally again.
        rig.sim.clearReplyOverrides();
    }

    void codeDatabaseChoice_data() {
        QTest::addColumn<int>("module");
        QTest::addColumn<bool>("present");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("pipe");  // the database engine's file beside it made a named pipe
        // The caption when the database cannot be used; descriptions then read NO DESCRIPTION.
        const QString cannot = QStringLiteral("*CANNOT LOAD LIBRARY OF CODES DATABASE *");
        QTest::newRow("engine") << int(DiagModule::Engine) << true << "MY ENGINE CODES" << "FROM THE DATABASE"
                                << QString();
        // Engine2 reads slot 0, the engine's database, as the engine does.
        QTest::newRow("engine2 uses the engine database") << int(DiagModule::Engine2) << true << "MY ENGINE CODES"
                                                          << "FROM THE DATABASE" << QString();
        QTest::newRow("missing file") << int(DiagModule::Engine) << false << cannot << "NO DESCRIPTION" << QString();
        QTest::newRow("its journal a pipe") << int(DiagModule::Engine) << true << cannot << "NO DESCRIPTION"
                                            << "-journal";
        QTest::newRow("its write-ahead log a pipe") << int(DiagModule::Engine) << true << cannot << "NO DESCRIPTION"
                                                    << "-wal";
    }
    // The database holds only code 21; rows whose code it lacks read NO DESCRIPTION.
    void codeDatabaseChoice() {
        QFETCH(int, module);
        QFETCH(bool, present);
        QFETCH(QString, caption);
        QFETCH(QString, description);
        QFETCH(QString, pipe);
        Rig rig;
        // No port is needed: replies are handed to the screen directly.
        rig.noSim();
        const QString path = rig.box.dir.filePath("engine.sqlite");
        if (present) {
            // Creates the file and adds one code through a separate read-write connection, closed
            // at the end of this block.
            QVERIFY(CodeDatabase::Create(path));
            CodeDatabase db;
            QVERIFY(db.open(path, CodeDatabase::Mode::ReadWrite));
            QVERIFY(db.add("21", "FROM THE DATABASE"));
        }
        // never waited on: a wait would be freed, and seen
        std::optional<twtest::PipeGuard> guard;
        if (!pipe.isEmpty()) {
            // A named pipe takes the place of the database engine's side file beside the database,
            // at path plus the suffix.
            QVERIFY(twtest::MakeBadFile(path + pipe, twtest::BadFile::Pipe));
            guard.emplace(path + pipe);
        }
        // Slot 0 holds the engine database and its caption; slot 1 is filled only to show it is
        // not the one used.
        rig.st().Settings.UseCodeDatabase = true;
        rig.st().Settings.CodeDbName[0] = QStringLiteral("MY ENGINE CODES");
        rig.st().Settings.CodeDbPath[0] = path;
        rig.st().Settings.CodeDbName[1] = QStringLiteral("A/T CODES");
        CodesScreen& s = rig.open(DiagModule(module));
        QCOMPARE(rig.label("lblCodeLibrary"), caption);
        QCOMPARE(rig.child<QLabel>("lblCodeLibrary")->textFormat(), Qt::PlainText);
        QCOMPARE(QFile::exists(path), present);  // a missing database is not created
        // The first stored-codes request is armed even with no port, so the reply below is
        // accepted.
        QCOMPARE(s.pendingCommand(), quint8(0xD1));
        // Two records, 21/01 and 99/01: 21 is in the database, 99 is not.
        s.showCodeReply(0xD1, Bytes("21019901"));
        QCOMPARE(s.cellText(1, 2), description);
        QCOMPARE(s.cellText(2, 2), QStringLiteral("NO DESCRIPTION"));
        if (guard) {
            // The pipe was never opened for reading by the screen.
            QVERIFY(!guard->freedAReader());
            QCOMPARE(twtest::NodeIdentity(path + pipe).section(u' ', 0, 1), QStringLiteral("type 10000"));
        }
    }

    void layouts_data() {
        QTest::addColumn<int>("module");
        QTest::addColumn<QString>("enabled");  // stored current clear learn info
        QTest::addColumn<bool>("panel");
        QTest::addColumn<bool>("number");
        QTest::addColumn<int>("pending");
        // Each character of the enabled string is one button in the order of the loop in layouts;
        // e.g. 10100 leaves STORED CODES and CLEAR CODES on.
        QTest::newRow("engine") << int(DiagModule::Engine) << "11111" << true << true << 0xD1;
        QTest::newRow("engine2") << int(DiagModule::Engine2) << "11111" << false << true << 0xD1;
        QTest::newRow("airbag") << int(DiagModule::Airbag) << "10100" << false << false << 0xD1;
        // The A/T screen offers only CLEAR CODES and arms no request when shown.
        QTest::newRow("trans") << int(DiagModule::Trans) << "00100" << false << false << 0;
        QTest::newRow("hicas") << int(DiagModule::Hicas) << "10100" << false << false << 0;
        QTest::newRow("ac") << int(DiagModule::AC) << "10100" << false << false << 0;
    }
    void layouts() {
        QFETCH(int, module);
        QFETCH(QString, enabled);
        QFETCH(bool, panel);
        QFETCH(bool, number);
        QFETCH(int, pending);
        Rig rig;
        // The port must be open: with it closed the screen offers none of its requests, so every
        // button would read 0.
        QVERIFY(rig.portOnly());
        CodesScreen& s = rig.open(DiagModule(module));
        QString got;
        // Builds the five-character string in the same order as the data column.
        for (const char* n : {"cmdRequestCodes", "cmdCurrentCodes", "cmdClearCodes", "cmdSelfLearn", "cmdEcuNum"})
            got += rig.child<QPushButton>(n)->isEnabled() ? u'1' : u'0';
        QCOMPARE(got, enabled);
        QCOMPARE(rig.child<QGroupBox>("freActiveReg")->isVisible(), panel);
        QCOMPARE(rig.child<QLabel>("lblECUNUMBER")->isVisible(), number);
        QCOMPARE(rig.child<QCheckBox>("Check1")->isVisible(), number);
        QCOMPARE(int(s.pendingCommand()), pending);
    }

    void airbagKeepsHexHeader() {
        Rig rig;
        QVERIFY(rig.startSim(SimKind::Airbag, 0xDC));
        CodesScreen& s = rig.open(DiagModule::Airbag);
        // The simulator's default airbag codes, 05A0, listed in hex in column 2.
        QTRY_COMPARE_WITH_TIMEOUT(s.cellText(1, 2), QStringLiteral("05A0"), twtest::kPatientMs);
        // Row 2 spells the same bytes in binary: 05 as 00000101 and A0 as 10100000, each followed
        // by a space.
        QCOMPARE(s.cellText(2, 2), QStringLiteral("00000101 10100000 "));
        QCOMPARE(s.cellText(0, 2), QStringLiteral("HEX FORMAT"));
        QCOMPARE(s.cellText(0, 0), QString());
        QCOMPARE(rig.dtc("DTCAirbag"), QStringLiteral("05A0"));
        QCOMPARE(rig.label("lblNumCodes"), QStringLiteral("TOTAL CODES:"));
        // The first exchange must be over before the clear is sent.
        QVERIFY(rig.sim.waitForQuiet(twtest::kPatientMs));
        rig.child<QPushButton>("cmdClearCodes")->click();
        // After the clear the airbag answers with code bytes 0000.
        QTRY_COMPARE_WITH_TIMEOUT(s.cellText(1, 2), QStringLiteral("0000"), twtest::kPatientMs);
        QCOMPARE(s.cellText(0, 2), QStringLiteral("HEX FORMAT"));
        rig.child<QPushButton>("cmdRequestCodes")->click();
        // Checked right after the click: a new request keeps the HEX FORMAT header.
        QCOMPARE(s.cellText(0, 2), QStringLiteral("HEX FORMAT"));
    }

    void transCodesFromTheEcu() {
        Rig rig;
        QVERIFY(rig.startSim(SimKind::Trans, 0xEA));
        // Three-byte records, 0112/03 and 02A4/05, with the single byte 11 left over.
        rig.sim.setStoredCodes(SimKind::Trans, QByteArray::fromHex("01120302A40511"));
        CodesScreen& s = rig.open(DiagModule::Trans);
        QCOMPARE(int(s.pendingCommand()), 0);  // the A/T layout asks for nothing on its own
        // The A/T screen asks for stored codes only when told to.
        s.request(DiagRequest::StoredCodes);
        QTRY_COMPARE_WITH_TIMEOUT(s.cellText(2, 0), QStringLiteral("02A4"), twtest::kPatientMs);
        QCOMPARE(s.cellText(1, 0) + "|" + s.cellText(1, 1), QStringLiteral("0112|03"));
        QCOMPARE(s.cellText(2, 1), QStringLiteral("05"));
        QCOMPARE(s.cellText(3, 0), QString());  // one byte left over is no record
        // The whole reply is kept under DTCTrans, the leftover byte included.
        QCOMPARE(rig.dtc("DTCTrans"), QStringLiteral("01120302A40511"));
    }

    void transCodesAndEcuInfoElsewhere() {
        Rig rig;
        rig.noSim();
        CodesScreen& s = rig.open(DiagModule::Trans);
        // ECU INFO for another kind only sets the port up
        rig.st().Rx.FrameLength = 7;
        rig.st().RequestRegister = 0x51;
        s.request(DiagRequest::EcuInfo);
        QCOMPARE(rig.st().Rx.FrameLength, 0);
        QCOMPARE(rig.st().RequestRegister, 0x51);
        // Arms the clear command C1, so the C1 reply below is taken.
        s.request(DiagRequest::ClearCodes);
        // Five bytes: 0112/03 and then the two bytes 02 03.
        s.showCodeReply(0xC1, Bytes("0112030203"));
        QCOMPARE(s.cellText(1, 0) + "|" + s.cellText(1, 1), QStringLiteral("0112|03"));
        // The last two bytes make a record of their own with starts shown as 00, unlike the single
        // leftover byte in transCodesFromTheEcu.
        QCOMPARE(s.cellText(2, 0) + "|" + s.cellText(2, 1), QStringLiteral("0203|00"));
        QCOMPARE(s.cellText(3, 0), QString());
        // The A/T grid has no description column text.
        QCOMPARE(s.cellText(1, 2), QString());
        QCOMPARE(rig.label("lblNumCodes"), QStringLiteral("TOTAL CODES:"));
        QCOMPARE(rig.dtc("DTCTrans"), QStringLiteral("0112030203"));
    }

    void twentyCodesAndEscape() {
        Rig rig;
        rig.noSim();
        CodesScreen& s = rig.open(DiagModule::Engine);
        QByteArray data;
        // Twenty records of 21/01, forty bytes in all.
        for (int i = 0; i < 20; ++i) data += Bytes("2101");
        s.showCodeReply(0xD1, data);
        QCOMPARE(s.cellText(19, 0), QStringLiteral("21"));
        QCOMPARE(rig.label("lblNumCodes"), QStringLiteral("TOTAL CODES: 20"));
        // a wrong-length identification
        s.request(DiagRequest::EcuInfo);
        // 21 bytes of 41 are not the length the identification needs, so the number reads -ERROR-
        // and the bits N/A.
        s.showCodeReply(0xD0, QByteArray(21, '\x41'));
        QCOMPARE(rig.label("lblECUNUMBER"), QStringLiteral("ECU NUMBER:  -ERROR-"));
        QCOMPARE(rig.label("lbReg13B0"), QStringLiteral("N/A"));
        // Esc from a button closes the screen
        s.activateWindow();
        // Esc goes to the focused widget only once the window is active.
        QVERIFY(QTest::qWaitForWindowActive(&s));
        rig.child<QPushButton>("cmdEcuNum")->setFocus();
        QTest::keyClick(rig.child<QPushButton>("cmdEcuNum"), Qt::Key_Escape);
        // Polled, as the close may not happen within the key click itself.
        QTRY_VERIFY(rig.closedSignal);
    }

    void picture() {
        Rig rig;
        rig.noSim();
        CodesScreen& s = rig.open(DiagModule::Engine);
        // Codes and an identification shown through direct replies, with no port, so the grab has
        // content.
        s.showCodeReply(0xD1, Bytes("2105A8013401550099"));
        s.request(DiagRequest::EcuInfo);
        s.showCodeReply(0xD0, consultsim::EcuProtocol::defaultEcuIdentification());
        // The grab is saved only when TW_DIAG_PNG names a file; otherwise the test only builds the
        // screen.
        const QString out = qEnvironmentVariable("TW_DIAG_PNG");
        // Lets pending layout and paint events run before the grab.
        QCoreApplication::processEvents();
        if (!out.isEmpty()) QVERIFY(s.grab().save(out));
    }
};

QTEST_MAIN(TestDiagScreen)
#include "tst_diag_screen.moc"
