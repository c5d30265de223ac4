// Every window kind of the registry, opened as the user opens it in the whole
// program on the smallest screen it is made for (1024 x 768), connected to
// the simulated ECU where the window needs a link. For each: every control
// lies inside the screen or the client area the window belongs to, a window
// of its own lies inside the screen with its frame, no scroll bar shows where
// the window has none, the caption shows, focus is inside
// the window, and Esc or its close box closes it. A kind without a row fails.
#include <QAbstractScrollArea>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QCloseEvent>
#include <QToolButton>
#include <QWindow>
#include <QtTest>
#include <functional>

#include "common/ui/InputHold.h"
#include "ModuleMenuRig.h"
#include "common/ui/WindowOwner.h"
#include "common/ui/WindowRegistry.h"
#include "link/ModuleSession.h"
#include "link/ui/ConnectionScreen.h"
#include "shell/ui/ProgramStart.h"

using namespace tw;

namespace {

constexpr QSize kScreen(1024, 768);

// How the user closes the window.
enum class Way {
    Esc,       // Esc, and the close box where it has one
    CloseBox,  // only its close box (no key handling)
    None,      // neither (the window is left by its own buttons)
};

struct Program;
using Opener = std::function<void(Program&)>;

struct Row {
    WindowKind kind;
    const char* tag;
    std::optional<EcuKind> module;  // connected to the simulated ECU of this kind
    Opener open;
    QString caption;                // the caption it shows ("" none)
    Way way;
    bool closeBox;                  // a close box the mouse can use
    QStringList scrolls;            // object names of the scroll bars or scroll areas it has
    bool modal = false;             // opened in a nested event loop
    bool disablesMain = false;      // the main window takes no input while it is open
    const char* notHere = nullptr;          // opened only where another suite drives it
    bool fixedBorder = false;       // a window of its own whose size the user cannot drag
};

// The whole program on a 1024 x 768 screen; `connect` brings up a link to
// the simulated ECU of the row's kind and the module menu.
struct Program {
    twtest::MenuRig rig;
    QPointer<ModuleMenu> menu;

    explicit Program(std::optional<EcuKind> module)
        : rig(module ? EcuKindText(*module) : QStringLiteral("ENGINE")) {
        InstallScreens(*rig.main);
        rig.main->showMaximized();
        QTRY_VERIFY(rig.main->windowState() & Qt::WindowMaximized);
        // Without a link the program stands at its connection screen.
        if (!module) rig.main->startUp();
    }
    bool connect(EcuKind module) {
        using S = consultsim::EcuKind;
        const S sim = module == EcuKind::Trans ? S::Trans
                    : module == EcuKind::Hicas ? S::Hicas
                    : module == EcuKind::AC    ? S::AC
                                               : S::Engine;
        if (!rig.startSim(sim)) return false;
        rig.st().CurrentModule = module;
        menu = rig.connect();
        return menu != nullptr;
    }
    WindowRegistry& windows() { return rig.main->windows(); }
    ModuleSession* session() { return menu ? &menu->session() : nullptr; }
    QWidget* dataScreen() {
        if (!menu) return nullptr;
        if (!menu->dataScreen()) menu->cmdEngine->click();
        return menu->dataScreen();
    }
    // A button of the data screen, clicked as the user clicks it.
    void click(const char* button) {
        QWidget* screen = dataScreen();
        auto* b = screen ? screen->findChild<QPushButton*>(QString::fromLatin1(button)) : nullptr;
        if (b && b->isEnabled()) b->click();
        else qWarning("no button %s", button);
    }
    void trigger(const char* action) {
        if (QAction* a = rig.main->action(QString::fromLatin1(action))) a->trigger();
        else qWarning("no menu item %s", action);
    }
};

Opener Button(const char* name) {
    return [name](Program& p) { p.click(name); };
}
Opener MenuItem(const char* name) {
    return [name](Program& p) { p.trigger(name); };
}
// What a data screen's own button does (DataScreen::openWindow).
Opener FromDataScreen(WindowKind kind) {
    return [kind](Program& p) { p.windows().open(kind, p.dataScreen(), p.session()); };
}

const std::vector<Row>& Rows() {
    using K = WindowKind;
    const auto E = EcuKind::Engine;
    static const std::vector<Row> rows = {
        {K::ConnectionScreen, "connection screen", std::nullopt, [](Program&) {},
         QStringLiteral("MAIN MENU"), Way::None, false, {QStringLiteral("Text1")}},
        {K::ModuleMenu, "module menu", E, [](Program&) {}, QString(), Way::None, true, {}},
        {K::About, "about", std::nullopt, [](Program& p) { p.rig.main->showAbout(); }, QString(), Way::Esc, false, {}},
        {K::CsvCancel, "csv cancel", std::nullopt, [](Program& p) { p.windows().open(K::CsvCancel); }, QString(),
         Way::None, false, {}, false, false,
         "shows only while a chosen log converts (tst_csvwindow, tst_csv_e2e)"},
        {K::EngineData, "engine data", E, [](Program& p) { p.dataScreen(); }, QStringLiteral("ENGINE"),
         Way::Esc, true, {}},
        {K::TransData, "a/t data", EcuKind::Trans, [](Program& p) { p.dataScreen(); }, QStringLiteral("TRANSMISSION"),
         Way::Esc, true, {}},
        {K::HicasData, "hicas data", EcuKind::Hicas, [](Program& p) { p.dataScreen(); },
         QStringLiteral("HICAS"), Way::Esc, true, {}},
        {K::ACData, "a/c data", EcuKind::AC, [](Program& p) { p.dataScreen(); }, QStringLiteral("A/C"),
         Way::Esc, true, {}},
        {K::Engine2Data, "engine2 data", EcuKind::Engine2, [](Program& p) { p.dataScreen(); },
         QStringLiteral("ENGINE PART 2 (RAW VALUE)"), Way::Esc, true, {}},
        {K::CustomData, "custom data list", E, FromDataScreen(K::CustomData), QStringLiteral("CUSTOM DATA LIST"),
         Way::Esc, true, {}},
        {K::Codes, "self diagnostic", E, [](Program& p) { p.menu->cmdCodes->click(); },
         QStringLiteral("SELF DIAGNOSTIC"), Way::Esc, true, {}},
        {K::AddCode, "code database editor", std::nullopt, [](Program& p) { p.windows().open(K::AddCode); },
         QString(), Way::None, false, {}, true, false},
        {K::Active, "engine active test", E, FromDataScreen(K::Active), QString(), Way::None, true, {}, false, true},
        {K::ActiveAC, "a/c active test", EcuKind::AC, FromDataScreen(K::ActiveAC), QString(), Way::None, true, {},
         false, true},
        {K::BalanceTest, "power balance", E, FromDataScreen(K::BalanceTest), QString(), Way::Esc, true, {}, false,
         true},
        {K::MultGuage, "gauges 1", E, Button("cmdMultGuage"), QString(), Way::Esc, false, {}, false, true},
        {K::MultGuage2, "gauges 2", E, Button("cmdMultGuage2"), QString(), Way::Esc, false, {}, false, true},
        {K::DigitalGauge, "digital display", E, Button("cmdDigitalGauge"), QString(), Way::Esc, false, {}, false,
         true},
        {K::LargeDisplay, "large display", E, Button("cmdLargeDisplay"), QStringLiteral("LARGE DISPLAY"), Way::Esc,
         true, {}},
        {K::MinMax, "min/max", E, Button("cmdMinMax"), QStringLiteral("MIN/MAX VALUE"), Way::Esc, true, {}},
        {K::Scope, "scope", E, Button("cmdScope"), QStringLiteral("SCOPE"), Way::Esc, true,
         {QStringLiteral("HScroll1")}},
        {K::BarDisplay, "bar display", E, Button("cmdBarDisplay"), QStringLiteral("BAR DISPLAY"), Way::Esc,
         true, {}},
        {K::CustomBar, "custom bar display", E,
         [](Program& p) {
             p.rig.st().Settings.BarCustomShow = true;  // BAR DISPLAY opens the custom bars
             p.click("cmdBarDisplay");
         }, QStringLiteral("CUSTOM BAR DISPLAY"),
         Way::Esc, true, {}},
        {K::MonitorCenter, "monitoring center", E, FromDataScreen(K::MonitorCenter),
         QStringLiteral("MONITORING CENTER"), Way::Esc, true, {}},
        {K::SkinScanner, "skin scanner", E, FromDataScreen(K::SkinMode), QString(), Way::Esc, false, {}},
        {K::SkinMode, "skin mode", E, FromDataScreen(K::SkinMode), QString(), Way::Esc, false, {}},
        {K::Recorder, "recorder", E, FromDataScreen(K::Recorder), QString(), Way::None, true, {}},
        {K::LogPlayer, "log player", std::nullopt, [](Program& p) { p.windows().open(K::LogPlayer); }, QString(),
         Way::None, true, {}},
        {K::SpeedTrial, "speed trial", E, FromDataScreen(K::SpeedTrial), QString(), Way::Esc, true, {}},
        {K::Rom, "rom", E, [](Program& p) { p.menu->cmdRom->click(); }, QStringLiteral("ROM"), Way::Esc, true,
         {QStringLiteral("GridECURom")}},
        {K::FileCompare, "file compare", std::nullopt, MenuItem("mnuCompare"), QString(), Way::Esc, true, {}, true},
        {K::MemoryScan, "memory scan", std::nullopt, MenuItem("mnuMemoryScan"), QString(), Way::Esc, true,
         {QStringLiteral("Text1")}, true},
        {K::MemoryViewer, "memory viewer", std::nullopt, MenuItem("mnuMemViewer"), QString(), Way::Esc, true,
         {QStringLiteral("GridECURom")}, true, false, nullptr, true},
        {K::EcuFinder, "ecu finder", std::nullopt, MenuItem("mnuECUFind2"), QString(), Way::Esc, true,
         {QStringLiteral("Text1"), QStringLiteral("Text4")}, true},
        {K::RegisterFinder, "register finder", std::nullopt, MenuItem("mnuRegFind2"), QString(), Way::Esc, true,
         {QStringLiteral("Text1"), QStringLiteral("Text4")}, true},
        {K::Settings, "settings", std::nullopt, [](Program& p) { p.windows().open(K::Settings); }, QString(), Way::Esc, true, {}, true},
        {K::InitEditor, "init editor", std::nullopt,
         [](Program& p) {
             p.windows().open(K::InitEditor, p.rig.main->connectionScreen());
         },
         QString(), Way::Esc, true, {}, true},
    };
    return rows;
}

const Row* RowOf(WindowKind kind) {
    for (const Row& r : Rows())
        if (r.kind == kind) return &r;
    return nullptr;
}

QString Name(const QWidget* w) {
    return QStringLiteral("%1 %2").arg(QString::fromLatin1(w->metaObject()->className()), w->objectName());
}

// The area the window's controls must lie in, in global coordinates: the
// client area for a child screen, the screen for a window of its own.
QRect Bounds(QWidget* w, QWidget* clientArea) {
    if (!w->isWindow()) return QRect(clientArea->mapToGlobal(QPoint(0, 0)), clientArea->size());
    return QRect(QPoint(0, 0), kScreen);
}

// A window of its own with its frame: the frame, title bar included, inside
// the screen's available area, the title bar above the client area.
QStringList FrameOutOfView(QWidget* w) {
    if (!w->isWindow()) return {};
    QStringList out;
    const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect frame = w->frameGeometry();
    auto text = [](const QRect& r) { return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()); };
    if (!avail.contains(frame)) out << QStringLiteral("frame at %1 outside %2").arg(text(frame), text(avail));
    if (!(w->windowFlags() & Qt::FramelessWindowHint) && frame.top() >= w->geometry().top())
        out << QStringLiteral("no title bar above the client area");
    return out;
}

// Controls outside the area, or cut off by the widget that holds them.
QStringList OutOfView(QWidget* w, QWidget* clientArea) {
    QStringList out;
    const QRect bounds = Bounds(w, clientArea);
    const QRect whole(w->mapToGlobal(QPoint(0, 0)), w->size());
    auto text = [](const QRect& r) { return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()); };
    if (!bounds.contains(whole)) out << QStringLiteral("window %1 at %2 outside %3").arg(Name(w), text(whole), text(bounds));
    for (QWidget* c : w->findChildren<QWidget*>()) {
        if (!c->isVisibleTo(w) || c->isWindow() || c->size().isEmpty()) continue;
        // What a scrolled view holds scrolls by design.
        bool scrolled = false;
        for (QWidget* a = c->parentWidget(); a && a != w; a = a->parentWidget())
            if (qobject_cast<QAbstractScrollArea*>(a)) scrolled = true;
        if (scrolled) continue;
        QRect r = c->rect();
        QWidget* at = c;
        bool cut = false;
        while (at != w && at->parentWidget()) {
            r.translate(at->pos());
            at = at->parentWidget();
            if (!at->rect().contains(r)) cut = true;
        }
        const QRect global(c->mapToGlobal(QPoint(0, 0)), c->size());
        if (cut || !bounds.contains(global)) out << Name(c);
    }
    return out;
}

QStringList ScrollBars(QWidget* w, const QStringList& allowed) {
    QStringList out;
    for (QScrollBar* s : w->findChildren<QScrollBar*>()) {
        if (!s->isVisibleTo(w) || s->size().isEmpty()) continue;
        QString owner = s->objectName();
        for (QWidget* a = s->parentWidget(); a && a != w; a = a->parentWidget())
            if (qobject_cast<QAbstractScrollArea*>(a)) {
                owner = a->objectName();
                break;
            }
        if (!allowed.contains(owner) && !allowed.contains(s->objectName())) out << owner;
    }
    return out;
}

// The caption the user sees: the caption strip of a child screen, the title
// bar of a window of its own.
QString ShownCaption(QWidget* w) {
    if (w->isWindow()) return (w->windowFlags() & Qt::FramelessWindowHint) ? QString() : w->windowTitle();
    for (QLabel* l : w->findChildren<QLabel*>(QStringLiteral("captionBar")))
        if (l->isVisibleTo(w) && l->parentWidget() == w) return l->text();
    return {};
}

QToolButton* CloseBox(QWidget* w) {
    if (w->isWindow()) return nullptr;
    auto* box = w->findChild<QToolButton*>(QStringLiteral("captionClose"));
    return box && box->isVisibleTo(w) ? box : nullptr;
}

bool HasCloseBox(QWidget* w) {
    if (w->isWindow())
        return !(w->windowFlags() & Qt::FramelessWindowHint) &&
               (!(w->windowFlags() & Qt::CustomizeWindowHint) || (w->windowFlags() & Qt::WindowCloseButtonHint));
    return CloseBox(w) != nullptr;
}

bool FocusInside(QWidget* w) {
    QWidget* f = QApplication::focusWidget();
    return f && (f == w || w->isAncestorOf(f));
}

// Windows of their own that the user can neither move nor resize, and that
// offer no minimise or maximise.
bool FixedInPlace(WindowKind kind) {
    using K = WindowKind;
    switch (kind) {
        case K::About: case K::CsvCancel: case K::BalanceTest: case K::SpeedTrial: case K::MemoryScan:
        case K::MemoryViewer: case K::EcuFinder: case K::RegisterFinder:
            return true;
        default:
            return false;
    }
}

// A window of its own over the disabled main window: the main window owns
// it, gives it the activation back (after a box of the main window closed,
// or a click on it) and its close box, spontaneous, ends nothing.
QStringList OwnerProblems(QWidget* w, QWidget* main) {
    QStringList out;
    if (!w->isWindow() || !main->isVisible() || TakesInput(main) || w->isModal()) return out;
    if (!w->windowHandle() || w->windowHandle()->transientParent() != main->windowHandle())
        out << QStringLiteral("not owned by the main window");
    main->activateWindow();
    QCoreApplication::processEvents();  // the activation of the main window is in
    if (!QTest::qWaitFor([&] { return QApplication::activeWindow() == w && FocusInside(w); }, twtest::kPatientMs))
        out << QStringLiteral("the disabled main window kept the activation");
    // what the window manager's close box does: a close of the native window
    QCloseEvent close;
    QCoreApplication::sendEvent(main->windowHandle(), &close);
    if (!main->isVisible() || !w->isVisible()) out << QStringLiteral("the disabled main window's close box closed it");
    else if (!QTest::qWaitFor([&] { return QApplication::activeWindow() == w; }, twtest::kPatientMs))
        out << QStringLiteral("the window is not in front after the main window's close box");
    return out;
}

}  // namespace

class TestWindowGuard : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        const QScreen* s = QGuiApplication::primaryScreen();
        QVERIFY(s);
        QCOMPARE(s->geometry().size(), kScreen);
    }

    // A window kind added to the registry without a row here fails.
    void everyKindHasARow() {
        for (int k = 0; k < kWindowKindCount; ++k)
            QVERIFY2(RowOf(WindowKind(k)), qPrintable(WindowRegistry::objectName(WindowKind(k))));
    }

    void window_data() {
        QTest::addColumn<int>("kind");
        for (const Row& r : Rows()) QTest::newRow(r.tag) << int(r.kind);
    }
    void window() {
        QFETCH(int, kind);
        const Row& row = *RowOf(WindowKind(kind));
        if (row.notHere) QSKIP(row.notHere);
        Program p(row.module);
        if (row.module) QVERIFY(p.connect(*row.module));
        QWidget* client = p.rig.main->clientArea();
        QStringList problems;

        QPointer<QWidget> w;
        bool closedByUser = false;
        auto inspect = [&](QWidget* win) {
            w = win;
            if (!w) {
                problems << QStringLiteral("not open");
                return;
            }
            QTest::qWait(50);  // what the opening left for the next turn of the loop
            for (const QString& c : OutOfView(w, client)) problems << QStringLiteral("out of view: ") + c;
            for (const QString& c : FrameOutOfView(w)) problems << c;
            if (row.fixedBorder && w->minimumSize() != w->maximumSize())
                problems << QStringLiteral("its size can be dragged");
            for (const QString& s : ScrollBars(w, row.scrolls)) problems << QStringLiteral("scroll bar: ") + s;
            if (!row.caption.isEmpty() && ShownCaption(w) != row.caption)
                problems << QStringLiteral("caption \"%1\"").arg(ShownCaption(w));
            if (row.closeBox && !HasCloseBox(w)) problems << QStringLiteral("no close box");
            if (!FocusInside(w))
                problems << QStringLiteral("focus on %1")
                                .arg(QApplication::focusWidget() ? Name(QApplication::focusWidget()) : QStringLiteral("nothing"));
            if (row.disablesMain && TakesInput(p.rig.main.get())) problems << QStringLiteral("main window enabled");
            if (FixedInPlace(row.kind) && !IsFixedInPlace(w)) problems << QStringLiteral("the user can move it");
            if (FixedInPlace(row.kind) && (w->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)))
                problems << QStringLiteral("a minimise or maximise button");
            for (const QString& o : OwnerProblems(w, p.rig.main.get())) problems << o;
            twtest::Shot(w->isWindow() ? w.data() : p.rig.main.get(),
                         QStringLiteral("guard-") + QString::fromLatin1(row.tag).replace(QLatin1Char('/'), QLatin1Char('-')));
            // The user's way out.
            if (row.way == Way::Esc) {
                QWidget* target = QApplication::focusWidget();
                QTest::keyClick(target && FocusInside(w) ? target : w.data(), Qt::Key_Escape);
                // A data screen stays on view, stopped, for a moment.
                if (!QTest::qWaitFor([&] { return !w || !w->isVisible(); }, twtest::kPatientMs))
                    problems << QStringLiteral("Esc left it open");
                closedByUser = true;
            } else if (row.way == Way::CloseBox) {
                if (QToolButton* box = CloseBox(w)) box->click();
                else if (w) w->close();
                closedByUser = true;
            }
        };

        const QList<QWidget*> before = QApplication::topLevelWidgets();
        if (row.modal) {
            // The window runs its own event loop: looked at from inside it.
            bool seen = false;
            QTimer poll;
            poll.setInterval(20);
            QObject::connect(&poll, &QTimer::timeout, [&] {
                QWidget* m = QApplication::activeModalWidget();
                if (seen || !m || !m->isVisible()) return;
                seen = true;
                poll.stop();
                inspect(m);
                if (w && w->isVisible()) w->close();
            });
            poll.start();
            row.open(p);

            if (!QTest::qWaitFor([&] { return seen; }, twtest::kPatientMs)) {
                poll.stop();
                problems << QStringLiteral("not modal");
                inspect(p.windows().find(row.kind));
            }
        } else {
            row.open(p);
            QWidget* opened = p.windows().find(row.kind);
            if (!opened)  // shown without the registry (About)
                for (QWidget* t : QApplication::topLevelWidgets())
                    if (t->objectName() == WindowRegistry::objectName(row.kind) && t->isVisible()) opened = t;
            if (!opened && row.kind == WindowKind::SkinScanner) opened = p.windows().find(WindowKind::SkinMode);
            if (opened) QTRY_VERIFY(opened->isVisible());
            inspect(opened);
        }
        Q_UNUSED(before);

        if (closedByUser && row.disablesMain) {
            QTRY_VERIFY(!w || !w->isVisible());
            if (!TakesInput(p.rig.main.get())) problems << QStringLiteral("main window still disabled after closing");
        }
        if (w && w->isVisible()) w->close();

        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("; "))));
    }
};

// The offscreen platform with one screen of 1024 x 768.
int main(int argc, char** argv) {
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("screen.json"));
    QFile f(config);
    if (!f.open(QIODevice::WriteOnly)) return 2;
    f.write(QStringLiteral("{\"screens\": [{\"name\": \"guard\", \"x\": 0, \"y\": 0, \"width\": %1, \"height\": %2,"
                           " \"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1}]}")
                .arg(kScreen.width())
                .arg(kScreen.height())
                .toUtf8());
    f.close();
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + QFile::encodeName(config));
    QApplication app(argc, argv);
    TestWindowGuard test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_window_guard.moc"
