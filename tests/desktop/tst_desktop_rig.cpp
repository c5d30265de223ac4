// The desktop rig's own failure dump (DesktopState.h): it must print while
// another client holds the X server, say so, and name where each row
// begins; the journal takes entries from any thread.
#include <QTest>
#include <QWidget>
#include <thread>

#include "DesktopRig.h"

namespace desk = twtest::desk;

class TestDesktopRig : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY2(desk::WaitForWindowManager(), "no window manager frames windows"); }

    // Another client grabs the server (as twm does while the user places a
    // window): the dump and the journal's note of input sent come back
    // while the grab still holds, and say that the server gave no answer.
    // Once the grab ends, the same connection answers again.
    void dumpWhileAnotherClientHoldsTheServer_data() {
        QTest::addColumn<bool>("sendFirst");
        QTest::newRow("dump") << false;
        QTest::newRow("input noted, then dump") << true;
    }
    void dumpWhileAnotherClientHoldsTheServer() {
#ifndef TW_RIG_XCB
        QSKIP("the rig is built without xcb");
#else
        QFETCH(bool, sendFirst);
        QWidget window;
        window.setWindowTitle(QStringLiteral("rig"));
        window.setGeometry(200, 200, 200, 120);
        window.show();
        QTRY_VERIFY(desk::Managed(&window));

        xcb_connection_t* grabber = xcb_connect(nullptr, nullptr);
        QVERIFY(!xcb_connection_has_error(grabber));
        xcb_grab_server(grabber);
        // the grab holds once a request after it is answered
        std::free(xcb_get_input_focus_reply(grabber, xcb_get_input_focus(grabber), nullptr));

        QString noted;
        if (sendFirst) {
            desk::NoteSent(QStringLiteral("nothing (a probe)"), desk::Xid(&window));
            const auto entries = desk::Journal::Get().entries();
            noted = entries.empty() ? QString() : entries.back();
        }
        const QString held = desk::StateText("a probe");
        // the grab still holds here: had the dump waited for the server, it would not have come back
        xcb_ungrab_server(grabber);
        xcb_flush(grabber);
        xcb_disconnect(grabber);

        QVERIFY2(held.contains(QLatin1String("no answer within")), qPrintable(held));
        if (sendFirst) QVERIFY2(noted.contains(QLatin1String("X focus then ? (the X server gave no answer")), qPrintable(noted));
        QVERIFY2(held.contains(QLatin1String("==== dumpWhileAnotherClientHoldsTheServer(%1) begins ====")
                                   .arg(QLatin1String(QTest::currentDataTag()))),
                 qPrintable(held));

        const QString free = desk::StateText("a probe");
        const QString state = free.left(free.indexOf(QLatin1String("\njournal (")));  // the journal tells of the grab
        QVERIFY2(state.contains(QLatin1String("X input focus: ")) && !state.contains(QLatin1String("no answer within")),
                 qPrintable(free));
        QVERIFY2(free.contains(QRegularExpression(QStringLiteral("window manager \\S+: process \\d+ runs"))), qPrintable(free));
        if (desk::WmIsEwmh())
            QVERIFY2(free.contains(QLatin1String("its check window")) && free.contains(QLatin1String("is there")),
                     qPrintable(free));
#endif
    }

    // The tests' watchdog logs from a thread of its own (the message goes to
    // the journal as any does) while the test adds to it: neither loses or
    // breaks an entry.
    void journalFromAnotherThread() {
        constexpr int kEach = 2000;
        std::thread other([] {
            for (int i = 0; i < kEach; ++i) desk::Journal::Get().add(QStringLiteral("message: from another thread %1").arg(i));
        });
        for (int i = 0; i < kEach; ++i) desk::Journal::Get().add(QStringLiteral("from the test %1").arg(i));
        other.join();
        const auto entries = desk::Journal::Get().entries();
        QCOMPARE(qsizetype(entries.size()), qsizetype(desk::kJournalSize));
        int theirs = 0, ours = 0;
        for (const QString& e : entries) {
            if (e.contains(QLatin1String("message: from another thread "))) ++theirs;
            else if (e.contains(QLatin1String("from the test "))) ++ours;
        }
        QCOMPARE(theirs + ours, desk::kJournalSize);
    }
};

QTEST_MAIN(TestDesktopRig)
#include "tst_desktop_rig.moc"
