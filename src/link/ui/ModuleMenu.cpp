#include "link/ui/ModuleMenu.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QPainter>
#include <QShortcut>
#include <QSoundEffect>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include "common/ui/Fonts.h"
#include "common/UserFiles.h"
#include "common/ui/CaptionBar.h"
#include "common/ui/InputHold.h"
#include "common/ui/Prompter.h"
#include "common/ui/ScreenHost.h"
#include "common/ui/StaysOnView.h"
#include "common/ui/WindowOwner.h"
#include "common/ui/WindowRegistry.h"

namespace tw {

namespace {

// Design size 7440 x 4185 twips; buttons 3480 x 1095 twips.
constexpr QSize kMenuSize(496, 279);
constexpr QSize kButtonSize(232, 73);

// A push button whose caption wraps onto several lines, access key kept.
class WrapButton : public QPushButton {
public:
    WrapButton(const QString& name, const QString& text, QWidget* parent) : QPushButton(text, parent) {
        setObjectName(name);
        setFont(PointFont(FontRole::Serif, 15.75, false));
        setFixedSize(kButtonSize);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QStylePainter p(this);
        QStyleOptionButton opt;
        initStyleOption(&opt);
        opt.text.clear();
        p.drawControl(QStyle::CE_PushButton, opt);
        const QRect r = style()->subElementRect(QStyle::SE_PushButtonContents, &opt, this).adjusted(4, 2, -4, -2);
        p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
        p.drawText(r, Qt::AlignCenter | Qt::TextWordWrap | Qt::TextShowMnemonic, text());
    }
};

const QString kNoDataText =
    QStringLiteral("Unable To Establish Communication.  Please Check Your Connection Then Retry Again.");
const QString kNoDataTitle = QStringLiteral("Communication Not Found");

}  // namespace

// ---- The no-data sweep -----------------------------------------------------------------------

void RunNoDataWatchdog(ScreenHost& host) {
    AppState& state = host.state();
    WindowRegistry& windows = host.windows();
    WindowKind screen;
    const bool hasScreen = WindowRegistry::dataScreenOf(state.CurrentModule, &screen);
    // The A/C active-test window stays on view until the box is answered and
    // goes then, before its screen. What its close sends goes out as the
    // connection ends, while the port still takes bytes.
    const QPointer<QWidget> acTest =
        hasScreen && screen == WindowKind::ACData ? windows.find(WindowKind::ActiveAC) : nullptr;
    windows.runStop(WindowKind::Recorder);
    windows.closeForLinkLoss();
    host.MainMenusOn();
    SetStaysOnView(acTest, true);
    host.enterDisconnectedState();
    host.prompter().message(host.hostWidget(), {kNoDataText, kNoDataTitle, Prompter::Icon::Critical});
    SetStaysOnView(acTest, false);
    if (!hasScreen) return;
    if (screen == WindowKind::ACData) windows.close(WindowKind::ActiveAC);
    windows.close(screen);
}

// ---- The menu -------------------------------------------------------------------------------

class ModuleMenu::ClickScope {
public:
    explicit ClickScope(ModuleMenu& menu) : menu_(menu) { ++menu_.clicks_; }
    ~ClickScope() {
        if (--menu_.clicks_ == 0 && menu_.deletePending_) menu_.deleteLater();
    }
    ClickScope(const ClickScope&) = delete;
    ClickScope& operator=(const ClickScope&) = delete;

private:
    ModuleMenu& menu_;
};

ModuleMenu::ModuleMenu(ScreenHost& host, QWidget* parent)
    : QWidget(parent), host_(host), state_(host.state()), session_(std::make_unique<ModuleSession>(host.state())) {
    setObjectName(QStringLiteral("frmMenu"));
    setWindowTitle(QStringLiteral("MENU"));
    setFixedSize(kMenuSize);
    setAutoFillBackground(true);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* caption = MakeCaptionBar(QStringLiteral("MENU"), this, this);
    outer->addWidget(caption);
    auto* body = new QWidget(this);
    body->setObjectName(QStringLiteral("menuBody"));
    auto* grid = new QGridLayout(body);
    grid->setContentsMargins(11, 8, 11, 8);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(8);
    outer->addWidget(body, 1);

    cmdEngine = new WrapButton(QStringLiteral("cmdEngine"), QStringLiteral("&DATA PARAMETERS - ACTIVE TESTS"), body);
    cmdRom = new WrapButton(QStringLiteral("cmdRom"), QStringLiteral("&ECU ROM"), body);
    cmdCodes = new WrapButton(QStringLiteral("cmdCodes"), QStringLiteral("&SELF DIAGNOSTIC"), body);
    cmdLogView = new WrapButton(QStringLiteral("cmdLogView"), QStringLiteral("&VIEW LOG"), body);
    cmdMainMenu = new WrapButton(QStringLiteral("cmdMainMenu"), QStringLiteral("&MAIN MENU"), body);
    cmdExit = new WrapButton(QStringLiteral("cmdExit"), QStringLiteral("E&XIT"), body);
    grid->addWidget(cmdEngine, 0, 0);
    grid->addWidget(cmdRom, 0, 1);
    grid->addWidget(cmdCodes, 1, 0);
    grid->addWidget(cmdLogView, 1, 1);
    grid->addWidget(cmdMainMenu, 2, 0);
    grid->addWidget(cmdExit, 2, 1);

    connect(cmdEngine, &QPushButton::clicked, this, &ModuleMenu::cmdEngine_Click);
    connect(cmdCodes, &QPushButton::clicked, this, &ModuleMenu::cmdCodes_Click);
    connect(cmdRom, &QPushButton::clicked, this, &ModuleMenu::cmdRom_Click);
    connect(cmdLogView, &QPushButton::clicked, this, &ModuleMenu::cmdLogView_Click);
    connect(cmdMainMenu, &QPushButton::clicked, this, &ModuleMenu::cmdMainMenu_Click);
    connect(cmdExit, &QPushButton::clicked, this, &ModuleMenu::cmdExit_Click);

    // Esc anywhere on the menu means MAIN MENU.
    auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    esc->setContext(Qt::WidgetWithChildrenShortcut);
    connect(esc, &QShortcut::activated, this, &ModuleMenu::cmdMainMenu_Click);

    applyLayout();
    caption->setText(windowTitle());

    // The connection's timers.
    connect(session_.get(), &ModuleSession::noDataTimeout, this, &ModuleMenu::onNoDataTimeout);
    connect(session_.get(), &ModuleSession::linkLost, this, &ModuleMenu::onLinkLost);
    connect(session_.get(), &ModuleSession::romWatchdogExpired, this, &ModuleMenu::onRomWatchdog);
    connect(session_.get(), &ModuleSession::monitorLinkDown, this,
            [this] { host_.windows().close(WindowKind::MonitorCenter); });
    connect(session_.get(), &ModuleSession::alarmSound, this, &ModuleMenu::onAlarmSound);
    connect(session_.get(), &ModuleSession::alarmText, this,
            [this](const QString& text) { host_.setPanelText(5, text); });

    // The main window's disconnect closes the ports of this menu.
    host_.setModulePortsCloser([menu = QPointer<ModuleMenu>(this)] {
        if (menu) menu->session().CloseConnectionPorts();
    });
}

ModuleMenu::~ModuleMenu() = default;

QWidget* ModuleMenu::dataScreen() const { return dataScreen_.data(); }

void ModuleMenu::applyLayout() {
    const EcuKind module = state_.CurrentModule;
    const ModuleMenuLayout layout = MenuLayoutFor(module);
    const WindowRegistry& windows = host_.windows();
    WindowKind data;
    const bool hasData = WindowRegistry::dataScreenOf(module, &data) && windows.has(data);
    setWindowTitle(layout.caption);
    cmdEngine->setText(layout.dataCaption);
    // A button whose screen does not exist in this build stays disabled.
    cmdEngine->setEnabled(layout.data && hasData);
    cmdLogView->setEnabled(layout.viewLog && hasData && windows.has(WindowKind::LogPlayer));
    cmdRom->setEnabled(layout.rom && windows.has(WindowKind::Rom));
    cmdCodes->setEnabled(layout.codes && windows.has(WindowKind::Codes));
    cmdMainMenu->setEnabled(true);
    cmdExit->setEnabled(true);
}

void ModuleMenu::showAgain() {
    if (closing_) return;
    show();
    raise();
    // A data screen hands back here as its unload ends, a moment after its
    // window closed: the user may have opened another window meanwhile
    // (VIEW LOG again), which holds the main window and has the keyboard.
    // The keyboard is asked for only while no other window of the program
    // has it: a key typed for that window would reach the held main window
    // and be lost. ActivateNow asks nothing while another program has it.
    const QWidget* active = QApplication::activeWindow();
    if (!IsInputHeld(window()) && (!active || active == window())) ActivateNow(this);
    // the keyboard on the first button, unless a button has it by then: the
    // screen that closed gives it back to the button that opened it as it
    // hides, after this
    QTimer::singleShot(0, this, [menu = QPointer<ModuleMenu>(this)] {
        if (menu && !menu->closing_ && menu->isVisible()) GiveFocusInside(menu);
    });
}

void ModuleMenu::cmdEngine_Click() {
    const EcuKind module = state_.CurrentModule;
    WindowKind kind;
    if (!WindowRegistry::dataScreenOf(module, &kind)) return;
    const ClickScope click(*this);
    state_.LinkUp = true;
    // The stream port first: when it cannot be opened (the adaptor pulled,
    // the port taken) its one box shows over this menu and no screen opens,
    // so nothing starts the no-data watchdog or switches the menus over for
    // a stream that cannot come.
    if (!session_->OpenStreamPort()) {
        const QString text = QStringLiteral("Unable To Open COM Port %1.  %2")
                                 .arg(state_.Settings.ComPortText, session_->NissanComAuto.errorString());
        host_.prompter().message(host_.hostWidget(),
                                 {text, QStringLiteral("Communication Error"), Prompter::Icon::Critical});
        return;
    }
    // The factory loads the screen; this menu hides until it closes.
    QWidget* screen = host_.windows().open(kind, this, session_.get(), true);
    if (!screen) {
        session_->StopStream();
        showAgain();
        return;
    }
    dataScreen_ = screen;
    session_->BeginStream();
}

void ModuleMenu::cmdCodes_Click() {
    if (!host_.windows().has(WindowKind::Codes)) return;
    const ClickScope click(*this);
    state_.LinkUp = true;
    session_->OpenCodesPort();
    if (!host_.windows().open(WindowKind::Codes, this, session_.get(), true)) showAgain();
}

void ModuleMenu::cmdRom_Click() { openRomWindow(true); }

void ModuleMenu::openRomLog() { openRomWindow(false); }

void ModuleMenu::openRomWindow(bool openPort) {
    WindowRegistry& windows = host_.windows();
    // one ROM window at most, however it is asked for
    if (closing_ || !windows.has(WindowKind::Rom) || windows.isOpen(WindowKind::Rom)) return;
    const ClickScope click(*this);
    if (openPort) state_.LinkUp = true;
    // as for every screen of the menu: hidden (no key reaches it) until the
    // window closes and shows it again, the keyboard then back on the button
    if (openPort) session_->OpenRomPort();
    if (!windows.open(WindowKind::Rom, this, session_.get(), true)) showAgain();
}

void ModuleMenu::cmdLogView_Click() {
    const EcuKind module = state_.CurrentModule;
    if (module != EcuKind::Engine && module != EcuKind::Trans) return;
    WindowKind kind;
    if (!WindowRegistry::dataScreenOf(module, &kind)) return;
    WindowRegistry& windows = host_.windows();
    if (!windows.has(kind) || !windows.has(WindowKind::LogPlayer)) return;
    const ClickScope click(*this);
    state_.Log.LogPlaybackMode = true;
    // the player closes last (the screen with it), and gives the keyboard
    // back to the button, as the screen does
    QWidget* screen = windows.open(kind, this, session_.get());
    if (!screen) return;
    dataScreen_ = screen;
    windows.open(WindowKind::LogPlayer, this, session_.get());
}

void ModuleMenu::cmdMainMenu_Click() {
    ScreenHost& host = host_;  // this menu closes on the way
    const EcuKind module = state_.CurrentModule;
    const ClickScope click(*this);
    host.enterDisconnectedState();
    host.returnToConnectionScreen(module);
}

void ModuleMenu::cmdExit_Click() {
    ScreenHost& host = host_;
    const ClickScope click(*this);
    host.enterDisconnectedState();
    host.closeHost();
}

void ModuleMenu::closeEvent(QCloseEvent* event) {
    if (!closing_) {
        closing_ = true;
        host_.windows().forget(this);
        host_.enterDisconnectedState();
    }
    // The connection ends with the menu: no timer may fire after this.
    session_->StopTimers();
    session_->CloseConnectionPorts();
    event->accept();
    // Deleted once no click of the menu is running any more (a click may be
    // waiting in a message box while the watchdog closes the menu).
    if (clicks_ > 0) deletePending_ = true;
    else deleteLater();
}

void ModuleMenu::onNoDataTimeout() { RunNoDataWatchdog(host_); }

void ModuleMenu::onLinkLost() {
    // The self-diagnosis screen has no stream whose silence the no-data
    // watchdog would notice: its adaptor gone, the screen closes (at once,
    // on the same signal) and the connection ends as the watchdog ends it,
    // with its message and the status DISCONNECTED. From the event loop, not
    // inside the port's own signal.
    if (closing_ || !host_.windows().isOpen(WindowKind::Codes) || linkLostPending_) return;
    linkLostPending_ = true;
    QTimer::singleShot(0, this, [this] {
        if (!closing_) RunNoDataWatchdog(host_);
    });
}

void ModuleMenu::onRomWatchdog() {
    // The ROM screen's STOP.
    host_.windows().runStop(WindowKind::Rom);
}

void ModuleMenu::onAlarmSound() {
    const QString path = AlertSoundPath(state_);
    EnsureAlertSound(path);
    // A player is given a regular file only: a missing file, or a pipe or
    // folder of that name (which a player would wait on for ever), silences
    // the sound; the names still rotate.
    if (!CheckUserFile(path, FileRule::ExistingFile, nullptr)) return;
    if (playAlarmSound) playAlarmSound(path);
    else playWithSoundEffect(path);
}

void ModuleMenu::playWithSoundEffect(const QString& path) {
    if (!sound_) {
        sound_ = new QSoundEffect(this);
        sound_->setSource(QUrl::fromLocalFile(path));
    }
    // Stop, then play from the beginning.
    sound_->stop();
    sound_->play();
}

// ---- Wiring ------------------------------------------------------------------------------------

ModuleMenu* FindModuleMenu(ScreenHost& host) { return host.windows().find<ModuleMenu>(WindowKind::ModuleMenu); }

void InstallModuleMenu(ScreenHost& host) {
    host.windows().add(WindowKind::ModuleMenu, [](OpenContext& c) -> QWidget* { return new ModuleMenu(c.host); });
}

}  // namespace tw
