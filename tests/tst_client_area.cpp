// Every screen of the main window's client area in the space a desktop with a
// taskbar leaves it: each of its controls is inside what the client area
// shows, or the screen scrolls to it. The main window has the size icewm
// gives a maximised window over its taskbar at 1024 x 768. No font a screen
// gives takes its weight from the widget it lies on.
#include <QtTest>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QTextEdit>

#include "ModuleMenuRig.h"
#include "OwnFonts.h"
#include "common/ui/WindowRegistry.h"
#include "link/ui/ConnectionScreen.h"
#include "link/ui/ModuleMenu.h"
#include "params/ui/EngineScreen.h"
#include "shell/ui/ProgramStart.h"

using namespace tw;
using SimKind = consultsim::EcuKind;

namespace {

// The main window (client area, menu bar and status bar) of a maximised
// window under icewm at 1024 x 768: its frame and its taskbar take the rest.
constexpr QSize kUnderTaskbar(1024, 768 - 19 - 26);  // its title bar and its taskbar

// What the user works with (not the scroll bars of a scroll area, which
// come and go with it).
bool IsControl(const QWidget* w) {
    if (qobject_cast<const QAbstractSlider*>(w)) return !w->objectName().isEmpty() && !w->objectName().startsWith(QLatin1String("qt_"));
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QComboBox*>(w) ||
           qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
           qobject_cast<const QAbstractItemView*>(w) || qobject_cast<const QPlainTextEdit*>(w) ||
           qobject_cast<const QTextEdit*>(w);
}

// The part of `w` that the client area shows: clipped by every widget it lies in.
QRect Shown(const QWidget* w, const QWidget* client) {
    QRect shown(w->mapTo(client, QPoint(0, 0)), w->size());
    for (const QWidget* a = w->parentWidget(); a && a != client; a = a->parentWidget())
        shown &= QRect(a->mapTo(client, QPoint(0, 0)), a->size());
    return shown & client->rect();
}

bool ShownWhole(const QWidget* w, const QWidget* client) {
    return Shown(w, client) == QRect(w->mapTo(client, QPoint(0, 0)), w->size());
}

QString Text(const QRect& r) {
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// The controls of `screen` the user cannot reach: not shown whole, and no
// scroll area around them brings them into view.
QStringList Unreachable(QWidget* screen, QWidget* client) {
    QStringList out;
    for (QWidget* c : screen->findChildren<QWidget*>()) {
        if (!IsControl(c) || !c->isVisibleTo(screen) || c->window() != client->window()) continue;
        if (!ShownWhole(c, client))
            for (QWidget* a = c->parentWidget(); a && a != client; a = a->parentWidget())
                if (auto* scroll = qobject_cast<QScrollArea*>(a)) {
                    scroll->ensureWidgetVisible(c, 0, 0);
                    break;
                }
        if (!ShownWhole(c, client))
            out << QStringLiteral("%1 %2 (shown %3 of %4)")
                       .arg(QString::fromLatin1(c->metaObject()->className()), c->objectName(),
                            Text(Shown(c, client)), Text(QRect(c->mapTo(client, QPoint(0, 0)), c->size())));
    }
    return out;
}

}  // namespace

class TstClientArea : public QObject {
    Q_OBJECT
private slots:
    // module: the ECU kind connected; button: the module menu's button that
    // opens the screen ("" the module menu itself, "-" the connection
    // screen); then, on the engine screen, the button that opens a window of
    // the client area over it.
    void screensUnderTaskbar_data() {
        QTest::addColumn<QString>("module");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("engineButton");
        QTest::addColumn<bool>("customBars");
        QTest::newRow("connection screen") << "ENGINE" << "-" << "" << false;
        QTest::newRow("module menu") << "ENGINE" << "" << "" << false;
        QTest::newRow("ENGINE data") << "ENGINE" << "cmdEngine" << "" << false;
        QTest::newRow("TRANS data") << "TRANS" << "cmdEngine" << "" << false;
        QTest::newRow("HICAS data") << "HICAS" << "cmdEngine" << "" << false;
        QTest::newRow("A/C data") << "AC" << "cmdEngine" << "" << false;
        QTest::newRow("ENGINE2 data") << "ENGINE2" << "cmdEngine" << "" << false;
        QTest::newRow("SELF DIAGNOSTIC ENGINE") << "ENGINE" << "cmdCodes" << "" << false;
        QTest::newRow("SELF DIAGNOSTIC AIRBAG") << "AIRBAG" << "cmdCodes" << "" << false;
        QTest::newRow("ECU ROM") << "ENGINE" << "cmdRom" << "" << false;
        QTest::newRow("CUSTOM DATA") << "ENGINE" << "cmdEngine" << "cmdCustomData" << false;
        QTest::newRow("LARGE DISPLAY") << "ENGINE" << "cmdEngine" << "cmdLargeDisplay" << false;
        QTest::newRow("BAR DISPLAY") << "ENGINE" << "cmdEngine" << "cmdBarDisplay" << false;
        QTest::newRow("CUSTOM BAR DISPLAY") << "ENGINE" << "cmdEngine" << "cmdBarDisplay" << true;
        QTest::newRow("MONITOR CENTER") << "ENGINE" << "cmdEngine" << "cmdMonitor" << false;
        QTest::newRow("SCOPE") << "ENGINE" << "cmdEngine" << "cmdScope" << false;
    }
    void screensUnderTaskbar() {
        QFETCH(QString, module);
        QFETCH(QString, button);
        QFETCH(QString, engineButton);
        QFETCH(bool, customBars);
        twtest::MenuRig rig(module);
        InstallScreens(*rig.main);
        rig.st().Settings.BarCustomShow = customBars;
        rig.main->resize(kUnderTaskbar);
        QWidget* client = rig.main->clientArea();
        QTRY_VERIFY(client->height() < kUnderTaskbar.height() - 30);

        QPointer<QWidget> screen;
        if (button == QLatin1String("-")) {
            screen = rig.main->showConnectionScreen();
        } else {
            const SimKind sim = module == QLatin1String("TRANS")    ? SimKind::Trans
                              : module == QLatin1String("HICAS")    ? SimKind::Hicas
                              : module == QLatin1String("AC")       ? SimKind::AC
                              : module == QLatin1String("AIRBAG")   ? SimKind::Airbag
                                                                    : SimKind::Engine;
            QVERIFY(rig.startSim(sim));
            QPointer<ModuleMenu> menu = rig.connect();
            QVERIFY(menu);
            screen = menu;
            if (!button.isEmpty()) {
                auto* b = menu->findChild<QAbstractButton*>(button);
                QVERIFY(b);
                QVERIFY(b->isEnabled());
                b->click();
                QTRY_VERIFY(!menu || !menu->isVisible());
                QWidget* front = nullptr;
                for (QObject* o : client->children())
                    if (auto* w = qobject_cast<QWidget*>(o); w && w->isVisible()) front = w;
                screen = front;
            }
            if (!engineButton.isEmpty()) {
                auto* engine = qobject_cast<EngineScreen*>(screen.data());
                QVERIFY(engine);
                QPushButton* b = engine->launchButton(engineButton);
                QVERIFY(b);
                QTRY_VERIFY(b->isEnabled());
                const QObjectList before = client->children();
                b->click();
                QWidget* over = nullptr;
                QTRY_VERIFY([&] {
                    for (QObject* o : client->children())
                        if (auto* w = qobject_cast<QWidget*>(o); w && w->isVisible() && !before.contains(o)) over = w;
                    return over != nullptr;
                }());
                screen = over;
            }
        }
        QVERIFY(screen);
        QTRY_VERIFY(screen->isVisible());
        QCOMPARE(screen->parentWidget(), client);
        QCoreApplication::processEvents();  // the screen is laid out
        const QStringList lost = Unreachable(screen, client);
        QVERIFY2(lost.isEmpty(), qPrintable(QStringLiteral("%1 in %2: %3")
                                                .arg(screen->objectName(), Text(client->rect()),
                                                     lost.join(QStringLiteral("; ")))));
        QCOMPARE(twtest::WeightsTakenFromParent(screen).join(QLatin1Char(';')), QString());
    }
};

QTEST_MAIN(TstClientArea)
#include "tst_client_area.moc"
