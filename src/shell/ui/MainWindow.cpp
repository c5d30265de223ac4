#include "shell/ui/MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTime>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <memory>

#include "link/ui/ConnectionScreen.h"
#include "link/ui/ModuleMenu.h"
#include "params/ValueSet.h"
#include "params/ui/Lamps.h"
#include "shell/Priority.h"
#include "shell/ui/AboutWindow.h"
#include "shell/ui/ConnectionStates.h"
#include "common/ui/InputHold.h"
#include "common/ui/KeyConventions.h"
#include "common/ui/Prompter.h"
#include "common/ui/WindowOwner.h"
#include "common/ui/WmHints.h"

namespace tw {

namespace {

Prompter::Icon ToPrompterIcon(StartupMessage::Icon i) {
    switch (i) {
        case StartupMessage::Icon::Information: return Prompter::Icon::Information;
        case StartupMessage::Icon::Exclamation: return Prompter::Icon::Exclamation;
        case StartupMessage::Icon::Critical: return Prompter::Icon::Critical;
        case StartupMessage::Icon::None: break;
    }
    return Prompter::Icon::None;
}

// Keyboard lock lamps as the kernel's LED class shows them (no lamp found:
// off).
bool KeyboardLedOn(const QString& suffix) {
    const QDir leds(QStringLiteral("/sys/class/leds"));
    const QStringList names = leds.entryList({QStringLiteral("*::") + suffix}, QDir::Dirs | QDir::System);
    for (const QString& n : names) {
        QFile f(leds.filePath(n) + QStringLiteral("/brightness"));
        if (f.open(QIODevice::ReadOnly) && f.readAll().trimmed().toInt() > 0) return true;
    }
    return false;
}

// A menu of the menu bar. Its menu action alone says whether the menu is on
// (the connection states and the screens set it): a QMenu copies its own
// enabled state to its menu action whenever that state changes, so a window
// that disables the main window while it is open would switch every menu on
// when it enables the main window again. The action keeps its state instead.
class TopMenu : public QMenu {
public:
    using QMenu::QMenu;

protected:
    void changeEvent(QEvent* event) override {
        if (event->type() != QEvent::EnabledChange) {
            QMenu::changeEvent(event);
            return;
        }
        QAction* top = menuAction();
        const bool on = top->isEnabled();
        QMenu::changeEvent(event);
        top->setEnabled(on);
    }
};

// The client area in the application-workspace grey. It paints its own
// background so the child screens keep the ordinary window colours.
class ClientArea : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), QColor(0x80, 0x80, 0x80));
    }
};

}  // namespace

MainWindow::MainWindow(AppState& state, Prompter& prompter, QWidget* parent)
    : QMainWindow(parent), state_(state), prompter_(prompter) {
    setObjectName(QStringLiteral("frmMain"));
    // Enter on a focused button presses it, Tab leaves a grid: every window
    InstallKeyConventions();
    // what answers the user's own keys and clicks may take the keyboard
    WatchUserInput();
    // Boxes belong to the main window, never to a screen that may close
    // while its box waits.
    prompter_.setOwner(this);
    setWindowTitle(QString::fromLatin1(kMainCaption));
    resize(1014, 702);  // 15210 x 10530 twips

    client_ = new ClientArea(this);
    client_->setObjectName(QStringLiteral("clientArea"));
    client_->installEventFilter(this);
    setCentralWidget(client_);

    buildMenus();
    buildStatusBar();
    // Menu items and the connection screen's tool buttons follow the kinds
    // on offer.
    connect(&windows_, &WindowRegistry::changed, this, &MainWindow::updateCommandStates);
    updateCommandStates();
}

MainWindow::~MainWindow() {
    // The screens in the client area, and the sessions they hold, go while
    // everything they report to on their way out (the window registry
    // first) is still whole: a window that a closing session closes may
    // still tell the registry it has gone.
    QList<QPointer<QObject>> screens;
    for (QObject* child : client_->children()) screens.append(child);
    for (const QPointer<QObject>& screen : screens) delete screen.data();
}

QWidget* MainWindow::clientArea() const { return client_; }

// --- menus ---

void MainWindow::buildMenus() {
    QMenuBar* bar = menuBar();
    auto addMenu = [&](const char* name, const QString& caption) {
        QMenu* m = new TopMenu(caption, bar);
        bar->addMenu(m);
        m->setObjectName(QString::fromLatin1(name));
        QAction* top = m->menuAction();
        top->setObjectName(QString::fromLatin1(name));
        actions_.insert(QString::fromLatin1(name), top);
        // A disabled menu gives up its access key: Alt+E, Alt+O, Alt+H, ...
        // then reach the open screen's buttons and options alone, instead of
        // being shared with a menu that cannot open (a shared key only moves
        // the focus).
        connect(top, &QAction::changed, this, [top, caption] {
            const QString shown = top->isEnabled() ? caption : QString(caption).remove(QLatin1Char('&'));
            if (top->text() != shown) top->setText(shown);
        });
        return m;
    };
    // A command runs only while its top menu is enabled: shortcuts of items
    // in a disabled menu do nothing.
    auto addItem = [&](QMenu* menu, const char* name, const QString& caption, const QKeySequence& key,
                       std::function<void()> command) {
        QAction* a = menu->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        if (!key.isEmpty()) a->setShortcut(key);
        a->setShortcutContext(Qt::WindowShortcut);
        QAction* top = menu->menuAction();
        QMenu* parentMenu = menu;
        connect(a, &QAction::triggered, this, [a, top, parentMenu, command] {
            // check marks follow the commands, not the click
            if (a->isCheckable()) {
                const QSignalBlocker block(a);
                a->setChecked(!a->isChecked());
            }
            QAction* outer = top;
            // a submenu item also needs the top menu it hangs from
            if (auto* p = qobject_cast<QMenu*>(parentMenu->parentWidget())) outer = p->menuAction();
            if (top->isEnabled() && outer->isEnabled() && command) command();
        });
        actions_.insert(QString::fromLatin1(name), a);
        return a;
    };
    auto addSeparator = [&](QMenu* menu, const char* name) {
        QAction* s = menu->addSeparator();
        s->setObjectName(QString::fromLatin1(name));
        actions_.insert(QString::fromLatin1(name), s);
        return s;
    };

    QMenu* file = addMenu("mnuFile", QStringLiteral("&File"));
    addItem(file, "mnuFileExit", QStringLiteral("E&xit"), {}, [this] { close(); });

    QMenu* vehicle = addMenu("mnuVehicle", QStringLiteral("&Vehicle"));
    addItem(vehicle, "mnuVehicleConnect", QStringLiteral("Connect..."), QKeySequence(Qt::Key_F8),
            [this] { showConnectionScreen(); });
    addItem(vehicle, "mnuVehicleDisconnect", QStringLiteral("Disconnect"), QKeySequence(Qt::CTRL | Qt::Key_D),
            [this] { enterDisconnectedState(); })
        ->setEnabled(false);

    QMenu* view = addMenu("mnuView", QStringLiteral("Vi&ew"));
    addItem(view, "mnuViewLog", QStringLiteral("Engine Log..."), QKeySequence(Qt::Key_F1),
            [this] { ViewLog(EcuKind::Engine); });
    addItem(view, "mnuViewTransLog", QStringLiteral("Transmission Log..."), QKeySequence(Qt::Key_F9),
            [this] { ViewLog(EcuKind::Trans); });
    addItem(view, "mnuViewRom", QStringLiteral("Rom Log..."), QKeySequence(Qt::Key_F2),
            [this] { openRomLog(); });
    addSeparator(view, "mnuSep1");
    addItem(view, "mnuViewCvs", QStringLiteral("Convert Log To CSV..."), {},
            [this] { windows_.open(WindowKind::CsvCancel); });
    addSeparator(view, "mnuViewSep2");
    QMenu* xp = view->addMenu(QStringLiteral("Windows XP User"));
    xp->setObjectName(QStringLiteral("mnuViewXPUser"));
    xp->menuAction()->setObjectName(QStringLiteral("mnuViewXPUser"));
    actions_.insert(QStringLiteral("mnuViewXPUser"), xp->menuAction());
    addItem(xp, "mnuXpClassic", QStringLiteral("Classic Style View"), {}, [this] { SwitchStyle(false); })
        ->setCheckable(true);
    addItem(xp, "mnuXPView", QStringLiteral("XP Style View"), {}, [this] { SwitchStyle(true); })->setCheckable(true);
    addSeparator(view, "Sep2");
    QAction* status = addItem(view, "mnuViewStatus", QStringLiteral("Status Bar"), {}, [this] { ToggleStatusBar(); });
    status->setCheckable(true);
    status->setChecked(true);

    QMenu* option = addMenu("mnuOption", QStringLiteral("&Option"));
    addItem(option, "mnuOptionSettings", QStringLiteral("&Settings..."), QKeySequence(Qt::CTRL | Qt::Key_S),
            [this] { windows_.open(WindowKind::Settings); });
    addSeparator(option, "sep3")->setVisible(false);
    QAction* high =
        addItem(option, "mnuOptionHigh", QStringLiteral("Set Priority High"), {}, [this] { SetPriority(true); });
    QAction* normal =
        addItem(option, "mnuOptionNormal", QStringLiteral("Set Priority Normal"), {}, [this] { SetPriority(false); });
    for (QAction* a : {high, normal}) {
        a->setCheckable(true);
        a->setVisible(false);
    }

    QMenu* tools = addMenu("mnuTools", QStringLiteral("&Tools"));
    setToolsMenuEnabled(false);
    addItem(tools, "mnuECUFind2", QStringLiteral("ECU Finder..."), QKeySequence(Qt::Key_F3),
            [this] { HandOverToTool(WindowKind::EcuFinder); });
    addItem(tools, "mnuRegFind2", QStringLiteral("Register Finder..."), QKeySequence(Qt::Key_F4),
            [this] { HandOverToTool(WindowKind::RegisterFinder); });
    addSeparator(tools, "mnuSep7");
    addItem(tools, "mnuMemoryScan", QStringLiteral("Scan Memory..."), QKeySequence(Qt::Key_F5),
            [this] { HandOverToTool(WindowKind::MemoryScan); });
    addItem(tools, "mnuMemViewer", QStringLiteral("Memory Viewer..."), QKeySequence(Qt::Key_F6),
            [this] { HandOverToTool(WindowKind::MemoryViewer); });
    addSeparator(tools, "mnuSep4");
    addItem(tools, "mnuCompare", QStringLiteral("Compare File..."), QKeySequence(Qt::Key_F7),
            [this] { HandOverToTool(WindowKind::FileCompare); });

    QMenu* help = addMenu("mnuHelp", QStringLiteral("&Help"));
    addItem(help, "mnuAbout", QStringLiteral("&About..."), {}, [this] { showAbout(); });
}

QAction* MainWindow::action(const QString& name) const { return actions_.value(name, nullptr); }

void MainWindow::updateCommandStates() {
    auto set = [this](const char* name, bool on) {
        if (QAction* a = action(QString::fromLatin1(name))) a->setEnabled(on);
    };
    const WindowRegistry& w = windows_;
    set("mnuViewLog", w.has(WindowKind::EngineData) && w.has(WindowKind::LogPlayer));
    set("mnuViewTransLog", w.has(WindowKind::TransData) && w.has(WindowKind::LogPlayer));
    set("mnuViewRom", w.has(WindowKind::Rom));
    set("mnuViewCvs", w.has(WindowKind::CsvCancel));
    set("mnuOptionSettings", w.has(WindowKind::Settings));
    set("mnuECUFind2", w.has(WindowKind::EcuFinder));
    set("mnuRegFind2", w.has(WindowKind::RegisterFinder));
    set("mnuMemoryScan", w.has(WindowKind::MemoryScan));
    set("mnuMemViewer", w.has(WindowKind::MemoryViewer));
    set("mnuCompare", w.has(WindowKind::FileCompare));
    if (ConnectionScreen* screen = connectionScreen()) screen->updateToolButtons();
}

void MainWindow::MainMenusOff() {
    for (const char* n : {"mnuFile", "mnuHelp", "mnuOption", "mnuVehicle", "mnuView"})
        if (QAction* a = action(QString::fromLatin1(n))) a->setEnabled(false);
}

void MainWindow::MainMenusOn() {
    for (const char* n : {"mnuFile", "mnuHelp", "mnuOption", "mnuVehicle", "mnuView"})
        if (QAction* a = action(QString::fromLatin1(n))) a->setEnabled(true);
}

void MainWindow::setToolsMenuEnabled(bool on) {
    if (QAction* a = action(QStringLiteral("mnuTools"))) a->setEnabled(on);
}

void MainWindow::enterConnectedState() { EnterConnectedState(state_, *this); }
void MainWindow::enterDisconnectedState() { EnterDisconnectedState(state_, *this); }
void MainWindow::stopMonitoring() { StopMonitoring(state_, *this); }

void MainWindow::showModuleMenuAgain() {
    if (auto* menu = qobject_cast<ModuleMenu*>(moduleMenu())) menu->showAgain();
}

void MainWindow::openRomLog() {
    // one ROM window at most
    if (QWidget* rom = windows_.find(WindowKind::Rom)) {
        ActivateNow(rom);
        return;
    }
    // at the module menu the window belongs to the connection, as the
    // menu's own ECU ROM
    auto* menu = qobject_cast<ModuleMenu*>(moduleMenu());
    if (menu && !menu->isClosed()) {
        menu->openRomLog();
        return;
    }
    windows_.open(WindowKind::Rom);
}

void MainWindow::closeModuleMenu() {
    if (QWidget* menu = moduleMenu()) menu->close();
}

// --- status bar ---

void MainWindow::buildStatusBar() {
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar1"));
    bar->setSizeGripEnabled(false);
    auto panel = [bar](const QString& name, int minWidth, int stretch) {
        auto* l = new QLabel(bar);
        l->setObjectName(name);
        l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        l->setMinimumWidth(minWidth);
        l->setContentsMargins(4, 0, 4, 0);
        bar->addWidget(l, stretch);
        return l;
    };
    panels_[1] = panel(QStringLiteral("Panel1"), 130, 0);
    picturePanel_ = new QLabel(bar);
    picturePanel_->setObjectName(QStringLiteral("Panel2"));
    picturePanel_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    picturePanel_->setAlignment(Qt::AlignCenter);
    picturePanel_->setMinimumWidth(32);
    bar->addWidget(picturePanel_);
    panels_[3] = panel(QStringLiteral("Panel3"), 130, 0);
    panels_[4] = panel(QStringLiteral("Panel4"), 150, 0);
    panels_[5] = panel(QStringLiteral("Panel5"), 200, 1);
    clockPanel_ = panel(QStringLiteral("Panel6"), 90, 0);
    clockPanel_->setAlignment(Qt::AlignCenter);
    capsPanel_ = panel(QStringLiteral("Panel7"), 50, 0);
    capsPanel_->setText(QStringLiteral("CAPS"));
    capsPanel_->setAlignment(Qt::AlignCenter);
    numPanel_ = panel(QStringLiteral("Panel8"), 50, 0);
    numPanel_->setText(QStringLiteral("NUM"));
    numPanel_->setAlignment(Qt::AlignCenter);

    setPanelText(1, QStringLiteral("DISCONNECTED"));
    setPanelPicture(2, PicNotUsed);
    setPanelText(3, QStringLiteral("COM PORT:  "));
    setPanelText(4, QStringLiteral("REFRESH DELAY:  "));
    setPanelText(5, QStringLiteral("MONITORING OFF"));

    clockTimer_ = new QTimer(this);
    clockTimer_->setInterval(1000);
    connect(clockTimer_, &QTimer::timeout, this, &MainWindow::updateClock);
    clockTimer_->start();
    updateClock();
}

void MainWindow::updateClock() {
    clockPanel_->setText(QLocale::system().toString(QTime::currentTime(), QLocale::ShortFormat));
    capsPanel_->setEnabled(KeyboardLedOn(QStringLiteral("capslock")));
    numPanel_->setEnabled(KeyboardLedOn(QStringLiteral("numlock")));
}

void MainWindow::setPanelText(int panel, const QString& text) {
    if (panel == 1 || panel == 3 || panel == 4 || panel == 5) {
        panels_[size_t(panel)]->setText(text);
        // scans write the panels while they block: show the text at once
        if (panels_[size_t(panel)]->isVisible()) panels_[size_t(panel)]->repaint();
    }
}

QString MainWindow::panelText(int panel) const {
    if (panel == 1 || panel == 3 || panel == 4 || panel == 5) return panels_[size_t(panel)]->text();
    return QString();
}

void MainWindow::setPanelPicture(int panel, int picture) {
    if (panel != 2) return;
    picture_ = picture;
    picturePanel_->setPixmap(IndicatorPixmap(picture));
}

int MainWindow::panelPicture(int panel) const { return panel == 2 ? picture_ : -1; }

// --- child screens ---

void MainWindow::showChild(QWidget* screen) {
    if (!screen) return;
    if (screen->parentWidget() != client_) screen->setParent(client_);
    screen->setWindowFlags(Qt::Widget);
    screen->installEventFilter(this);
    bool known = false;
    for (const auto& c : children_) known = known || c == screen;
    if (!known) children_ << screen;
    centreChild(screen);
    screen->show();
    screen->raise();
    ActivateNow(screen);
    GiveFocusInside(screen);
}

void MainWindow::centreChild(QWidget* child) {
    const int x = std::max(0, (client_->width() - child->width()) / 2);
    const int y = std::max(0, (client_->height() - child->height()) / 2);
    child->move(x, y);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == client_ && event->type() == QEvent::Resize) {
        children_.removeAll(nullptr);
        for (const auto& c : children_)
            if (c) centreChild(c);
    } else if (event->type() == QEvent::Show) {
        if (auto* w = qobject_cast<QWidget*>(watched); w && w->parentWidget() == client_) centreChild(w);
    }
    return QMainWindow::eventFilter(watched, event);
}

ConnectionScreen* MainWindow::connectionScreen() const {
    return windows_.find<ConnectionScreen>(WindowKind::ConnectionScreen);
}

ConnectionScreen* MainWindow::showConnectionScreen(std::optional<EcuKind> module) {
    ConnectionScreen* screen = connectionScreen();
    if (!screen) {
        screen = new ConnectionScreen(*this);
        windows_.track(WindowKind::ConnectionScreen, screen);
        screen->load();
    }
    showChild(screen);
    screen->selectModule(module);
    return screen;
}

QWidget* MainWindow::showModuleMenu() {
    if (QWidget* menu = moduleMenu()) {
        showChild(menu);
        return menu;
    }
    return windows_.open(WindowKind::ModuleMenu);
}

QWidget* MainWindow::moduleMenu() const { return windows_.find(WindowKind::ModuleMenu); }

void MainWindow::closeModulePorts() {
    if (closeModulePorts_) closeModulePorts_();
}

// --- start-up and close ---

void MainWindow::startUp(const DesktopSizeSource& desktop) {
    DesktopSizeSource source = desktop;
    if (!source) {
        source = []() -> std::optional<QSize> {
            const QScreen* s = QGuiApplication::primaryScreen();
            if (!s) return std::nullopt;
            const QSize size = s->geometry().size() * s->devicePixelRatio();
            if (size.isEmpty()) return std::nullopt;
            return size;
        };
    }
    const StartupResult r = LoadStartupSettings(state_, source);
    for (const StartupMessage& m : r.messages) {
        prompter_.message(this, {m.text, m.title, ToPrompterIcon(m.icon)}, QMessageBox::Ok);
        if (ending_ || closing_) return;  // ended while the box was open
    }
    action(QStringLiteral("mnuXPView"))->setChecked(r.xpStyleChecked);
    action(QStringLiteral("mnuXpClassic"))->setChecked(r.classicStyleChecked);
    setPanelText(3, QStringLiteral("COM PORT:  ") + state_.Settings.ComPortText);
    setPanelText(4, QStringLiteral("REFRESH DELAY:  ") + QString::number(state_.Settings.RefreshDelayMs));
    showConnectionScreen();
}

void MainWindow::closeScreensInOrder() { windows_.closeForQuit(); }

void MainWindow::EndProgram() {
    if (ending_) {
        if (ended_) emit ended();
        return;
    }
    ending_ = true;
    windows_.runStop(WindowKind::Recorder);
    // a log conversion ends at its next frame
    windows_.close(WindowKind::CsvCancel);
    // the readers on a port finish their exchange first (the ROM read then
    // sends 30); the link stays up for it
    afterReadersStopped([this] {
        if (auto* menu = qobject_cast<ModuleMenu*>(moduleMenu())) {
            state_.LinkUp = false;
            // the windows on the stream port close first (ModuleSession::
            // streamPortClosing), then 30 ends the stream
            menu->session().StopStream();
            enterDisconnectedState();
        }
        close();
        ended_ = true;
        emit ended();
    });
}

void MainWindow::afterReadersStopped(std::function<void()> then) {
    // Asked of every reader at once; nothing waits here: the readers are
    // asked again on a short timer until they are idle, or stopped at once
    // when the bound has passed (a dead port holds no exit for ever).
    if (windows_.stopForQuit(false)) {
        then();
        return;
    }
    auto* poll = new QTimer(this);
    poll->setInterval(kReaderPollMs);
    auto since = std::make_shared<QElapsedTimer>();
    since->start();
    connect(poll, &QTimer::timeout, this, [this, poll, since, then = std::move(then)] {
        const bool idle = windows_.stopForQuit(false);
        if (!idle && since->elapsed() < kReaderStopBoundMs) return;
        poll->stop();
        poll->deleteLater();
        if (!idle) windows_.stopForQuit(true);
        then();
    });
    poll->start();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (!ending_ && IsInputHeld(this) && event->spontaneous()) {
        // a held main window takes no input, its close box included: the
        // window that holds it stays in front
        event->ignore();
        BringOwnedWindowToFront(this);
        return;
    }
    if (!ending_ && (state_.LinkUp || state_.ConnectBusy)) {
        event->ignore();
        return;
    }
    if (!ending_ && !windows_.stopForQuit(false)) {
        // a reader on a port is still busy: the window closes once it has
        // stopped
        event->ignore();
        if (!closeWaiting_) {
            closeWaiting_ = true;
            afterReadersStopped([this] {
                closeWaiting_ = false;
                close();
            });
        }
        return;
    }
    if (state_.Settings.ConnectionLogOn) log_.WriteEntry(ConnectionLog::StarLine());
    log_.close();
    closing_ = true;
    // the screens' keys go with the store's last save: the end waits for
    // the settings lock once at most
    state_.settings().SaveAtTheEnd();
    closeScreensInOrder();
    event->accept();
    emit closed();
}

namespace {

constexpr Qt::WindowStates kSizeStates = Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen;

// Whether `window` belongs to `owner`: its parent widget or the window it
// is transient for is `owner`, or belongs to it.
bool OwnedBy(const QWidget* window, const QWidget* owner) {
    for (const QWidget* w = window->parentWidget(); w; w = w->parentWidget())
        if (w == owner) return true;
    const QWindow* ownerWindow = owner->windowHandle();
    for (const QWindow* w = window->windowHandle() ? window->windowHandle()->transientParent() : nullptr; w;
         w = w->transientParent())
        if (ownerWindow && w == ownerWindow) return true;
    return false;
}

}  // namespace

void MainWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && !closing_ && isVisible() &&
        (windowState() & kSizeStates) != Qt::WindowMaximized) {
        // the main window stays maximised: restored or minimised, it comes
        // back at once
        QTimer::singleShot(0, this, &MainWindow::bringBackOnceLetGo);
    }
}

// A window manager that un-maximises a window dragged by its title bar
// (xfwm4) takes no maximise request while the drag lasts: the main window is
// maximised again once the pointer is let go.
void MainWindow::bringBackOnceLetGo() {
    if (closing_ || !isVisible() || (windowState() & kSizeStates) == Qt::WindowMaximized) return;
    if (WmPointerButtonHeld()) {
        QTimer::singleShot(50, this, &MainWindow::bringBackOnceLetGo);
        return;
    }
    bringBackMaximised();
}

// A window manager that moves a window takes no maximise request while the
// move lasts, and a move by the keyboard (xfwm4: Alt+F7, the arrows, Enter)
// holds no pointer button: Qt, having asked, holds the window maximised
// while the window manager shows it un-maximised. So the request is made
// again, every tenth of a second, until the window manager reports the
// window maximised (or the window is hidden, closing, or un-maximised in
// Qt's view too, which changeEvent handles). A window manager that lists
// maximise among what it supports but never grants it is asked for a few
// seconds only (kMaximiseAsks) after the window last moved or changed its
// size (a move by the keyboard moves it step by step); the asking starts
// again at the next change of the window's state.
namespace {
constexpr int kMaximiseAskMs = 100;
constexpr int kMaximiseAsks = 50;
}  // namespace

void MainWindow::askMaximisedUntilShown() {
    if (!maximiseProbe_.leavesUnmaximised) maximiseProbe_.leavesUnmaximised = WmLeavesUnmaximised;
    if (!maximiseProbe_.ask) maximiseProbe_.ask = WmAskMaximised;
    if (!maximisedWatch_) {
        maximisedWatch_ = new QTimer(this);
        maximisedWatch_->setInterval(kMaximiseAskMs);
        connect(maximisedWatch_, &QTimer::timeout, this, [this] {
            if (closing_ || !isVisible() || (windowState() & kSizeStates) != Qt::WindowMaximized ||
                !maximiseProbe_.leavesUnmaximised(windowHandle()) || maximiseAsksLeft_ <= 0) {
                maximisedWatch_->stop();
                return;
            }
            if (WmPointerButtonHeld()) return;
            if (frameGeometry() != maximiseAskedAt_) {
                maximiseAskedAt_ = frameGeometry();
                maximiseAsksLeft_ = kMaximiseAsks;
            }
            --maximiseAsksLeft_;
            maximiseProbe_.ask(windowHandle());
        });
    }
    maximiseAsksLeft_ = kMaximiseAsks;
    maximiseAskedAt_ = frameGeometry();
    maximisedWatch_->start();
}

bool MainWindow::askingMaximised() const { return maximisedWatch_ && maximisedWatch_->isActive(); }

// A window manager may drop the maximised states of a window it withdraws
// (metacity deletes its _NET_WM_STATE), and Qt, hearing that while the window
// is hidden, would map it again as a plain window of the same size, which
// the window manager then lets the user drag about. So the window is
// maximised again before it is mapped, and the window manager maps it so.
//
namespace {

// Calls `then` once, after Qt's own handling of the window's first Expose
// that shows it; goes with the window.
class NativeExposeOnce : public QObject {
public:
    NativeExposeOnce(QWindow* window, std::function<void()> then) : QObject(window), then_(std::move(then)) {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed() && !done_) {
            done_ = true;
            QTimer::singleShot(0, this, [this] {
                then_();
                deleteLater();
            });
        }
        return false;
    }

private:
    std::function<void()> then_;
    bool done_ = false;
};

}  // namespace

// Shown again by the program itself (skin mode ended as the link went),
// while another program has the keyboard: it comes on view without taking
// the keyboard, under that program's window, as any window of the program
// shown so would.
void MainWindow::setHostVisible(bool visible) {
    if (visible == isVisible()) return;
    if (!visible) hiddenMaximised_ = (windowState() & kSizeStates) == Qt::WindowMaximized;
    else if (hiddenMaximised_ && (windowState() & kSizeStates) != Qt::WindowMaximized)
        setWindowState((windowState() & ~kSizeStates) | Qt::WindowMaximized);
    const bool quiet = visible && !MayTakeKeyboard() && !AnswersUser(this);
    // Qt reads the attribute as it makes the native window, which has been
    // made long since: the native window's own mark (a user time of 0 as it
    // maps) is set too
    const bool hadShowWithoutActivating = testAttribute(Qt::WA_ShowWithoutActivating);
    QWindow* native = windowHandle();
    if (quiet) {
        setAttribute(Qt::WA_ShowWithoutActivating, true);
        if (native) native->setProperty("_q_showWithoutActivating", true);
    }
    // A window manager may still focus a window it maps again (icewm, for
    // an instant): until it is on view, it takes no focus at all (the
    // input hint of WM_HINTS).
    const bool tookFocus = native && !(native->flags() & Qt::WindowDoesNotAcceptFocus);
    if (quiet && tookFocus) native->setFlag(Qt::WindowDoesNotAcceptFocus, true);
    setVisible(visible);
    if (!quiet) return;
    setAttribute(Qt::WA_ShowWithoutActivating, hadShowWithoutActivating);
    if (native) native->setProperty("_q_showWithoutActivating", hadShowWithoutActivating);
    lower();
    if (tookFocus) {
        // once the window manager has mapped it (after Qt's own handling of
        // the map), it takes the focus as before
        auto* onView = new NativeExposeOnce(native, [native = QPointer<QWindow>(native)] {
            if (native) native->setFlag(Qt::WindowDoesNotAcceptFocus, false);
        });
        Q_UNUSED(onView);
    }
}

// The main window maximised again, and the windows it owns that a window
// manager minimised with it shown again as they were.
void MainWindow::bringBackMaximised() {
    const bool wasMinimised = windowState() & Qt::WindowMinimized;
    setWindowState((windowState() & ~kSizeStates) | Qt::WindowMaximized);
    askMaximisedUntilShown();
    if (!wasMinimised) return;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != this && w->isVisible() && (w->windowState() & Qt::WindowMinimized) && OwnedBy(w, this))
            w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
    // back from the icon, the window in front takes the keyboard
    ActivateWindowInFront(this);
}

// --- menu commands ---

void MainWindow::ViewLog(EcuKind kind) {
    if (state_.CurrentModule != kind && state_.LinkUp) {
        prompter_.message(this, {QStringLiteral("Log Cannot Be Viewed Here"), QStringLiteral("LOG ERROR"),
                                 Prompter::Icon::Exclamation});
        return;
    }
    const WindowKind data = kind == EcuKind::Trans ? WindowKind::TransData : WindowKind::EngineData;
    if (!windows_.has(data) || !windows_.has(WindowKind::LogPlayer)) return;
    state_.CurrentModule = kind;
    state_.Log.LogPlaybackMode = true;
    // The screens belong to the connection's session when one is up.
    auto* menu = qobject_cast<ModuleMenu*>(moduleMenu());
    ModuleSession* session = menu ? &menu->session() : nullptr;
    windows_.open(data, menu, session);
    windows_.open(WindowKind::LogPlayer, nullptr, session);
}

void MainWindow::SwitchStyle(bool on) {
    const QString onPath = StyleOnManifestPath(state_);
    const QString offPath = StyleOffManifestPath(state_);
    const QString from = on ? offPath : onPath;
    const QString to = on ? onPath : offPath;
    if (FileExists(from)) {
        QFile f(from);
        if (!f.rename(to)) {
            prompter_.message(this, {f.errorString(), QStringLiteral("OBD TARNWELL NISSAN"), Prompter::Icon::None});
            return;
        }
        action(QStringLiteral("mnuXPView"))->setChecked(on);
        action(QStringLiteral("mnuXpClassic"))->setChecked(!on);
        prompter_.message(this, {QStringLiteral("Application Must Be Restarted To View Result"),
                                 QStringLiteral("OBD TARNWELL NISSAN"), Prompter::Icon::Information});
    } else if (FileExists(to)) {
        // already in that style: nothing to do
    } else {
        prompter_.message(this, {QStringLiteral("Unable To Perform Switch"), QStringLiteral("ERROR"),
                                 Prompter::Icon::Exclamation});
    }
}

void MainWindow::ToggleStatusBar() {
    QAction* item = action(QStringLiteral("mnuViewStatus"));
    item->setChecked(!item->isChecked());
    statusBar()->setVisible(item->isChecked());
}

void MainWindow::SetPriority(bool high) {
    const bool ok = SetProcessPriority(high ? kPriorityHigh : kPriorityNormal);
    if (ok)
        prompter_.message(this, {PriorityMessageText(true), QStringLiteral("Performed Successfully"),
                                 Prompter::Icon::Information});
    else
        prompter_.message(this, {PriorityMessageText(false), QStringLiteral("Error"), Prompter::Icon::Critical});
    QAction* h = action(QStringLiteral("mnuOptionHigh"));
    QAction* n = action(QStringLiteral("mnuOptionNormal"));
    if (ok) {
        h->setChecked(high);
        n->setChecked(!high);
    }
}

void MainWindow::setPriorityItemsVisible(bool visible) {
    for (const char* n : {"sep3", "mnuOptionHigh", "mnuOptionNormal"})
        action(QString::fromLatin1(n))->setVisible(visible);
}

void MainWindow::HandOverToTool(WindowKind tool) {
    if (!windows_.has(tool)) return;
    const WindowTraits& traits = WindowRegistry::traits(tool);
    const bool usesPort = traits.portHandOver;
    ConnectionScreen* from = connectionScreen();
    if (from) {
        if (usesPort) from->closePort();
        if (!traits.keepsConnect) from->setConnectEnabled(false);
    }
    QWidget* open = windows_.open(tool, from);
    if (!usesPort) return;
    // The port goes back to the connection screen when the tool closes
    // (the tool gives it back itself; this is the safety net).
    auto giveBack = [this] {
        if (closing_) return;  // the program has ended meanwhile
        if (ConnectionScreen* screen = connectionScreen()) screen->reopenPort();
    };
    if (open)
        connect(open, &QObject::destroyed, this, giveBack);
    else
        giveBack();
}

QWidget* MainWindow::showAbout() {
    auto* about = new AboutWindow(this);
    about->setAttribute(Qt::WA_DeleteOnClose);
    about->setWindowModality(Qt::ApplicationModal);
    windows_.track(WindowKind::About, about);
    // closed, the keyboard goes back to the control that had it (twm, with
    // the pointer resting on the main window, gives it to no window)
    KeyboardBackOnClose(KeyboardIn(this), about, this);
    about->show();
    ActivateNow(about);
    about->setFocus(Qt::OtherFocusReason);  // Esc closes it at once
    return about;
}

}  // namespace tw
