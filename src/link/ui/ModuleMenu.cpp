#include "link/ui/ModuleMenu.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHash>
#include <QPainter>
#include <QShortcut>
#include <QSoundEffect>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QUrl>
#include <QVBoxLayout>

#include "params/ui/DataScreen.h"
#include "params/ui/EngineScreen.h"
#include "shell/ui/ConnectionStates.h"
#include "shell/ui/MainWindow.h"
#include "shell/ui/Prompter.h"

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
        QFont f(QStringLiteral("Liberation Serif"));
        f.setStyleHint(QFont::Serif);
        f.setPointSizeF(15.75);
        setFont(f);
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

std::function<void(MainWindow&)>& recorderStop() {
    static std::function<void(MainWindow&)> fn;
    return fn;
}

DataScreen* createDataScreen(EcuKind module, MainWindow& main, ModuleMenu* menu) {
    if (module == EcuKind::Engine) return new EngineScreen(main, menu);
    if (DataScreenFactory f = DataScreenFor(module)) return f(main, menu);
    return nullptr;
}

bool hasDataScreen(EcuKind module) {
    return module == EcuKind::Engine || bool(DataScreenFor(module));
}

bool isStreamKind(EcuKind module) { return module != EcuKind::Airbag; }

}  // namespace

// ---- Window sweeps ------------------------------------------------------------------------

void CloseWindowsNamed(const QString& name) {
    const auto widgets = QApplication::allWidgets();
    QList<QPointer<QWidget>> matches;
    for (QWidget* w : widgets)
        if (w->objectName() == name) matches.append(w);
    for (const QPointer<QWidget>& w : matches) {
        if (!w) continue;
        if (auto* screen = qobject_cast<DataScreen*>(w.data()); screen && screen->isUnloaded()) continue;
        w->close();
    }
}

const QStringList& NoDataSweepWindows() {
    static const QStringList names = {
        QStringLiteral("frmRecorder"),      QStringLiteral("frmActive"),        QStringLiteral("frmCustomData"),
        QStringLiteral("frmMultGuage"),     QStringLiteral("frmMultGuage2"),    QStringLiteral("frmMinMax"),
        QStringLiteral("frmBarDisplay"),    QStringLiteral("frmCustomBar"),     QStringLiteral("frmDigitalGauge"),
        QStringLiteral("frmLargeDisplay1"), QStringLiteral("frmSpeedTrial"),    QStringLiteral("frmEngineExtended"),
        QStringLiteral("frmMonitorCenter"), QStringLiteral("FrmTest"),          QStringLiteral("FrmFrxGen"),
        QStringLiteral("frmAddCode"),       QStringLiteral("frmScope"),
    };
    return names;
}

void SetRecorderStop(std::function<void(MainWindow&)> stop) { recorderStop() = std::move(stop); }

void RunNoDataWatchdog(MainWindow& main) {
    AppState& state = main.state();
    if (recorderStop()) recorderStop()(main);
    for (const QString& name : NoDataSweepWindows()) CloseWindowsNamed(name);
    main.MainMenusOn();
    EnterDisconnectedState(state, main);
    main.prompter().message(&main, {kNoDataText, kNoDataTitle, Prompter::Icon::Critical});
    switch (state.CurrentModule) {
    case EcuKind::Engine: CloseWindowsNamed(QStringLiteral("frmEngine")); break;
    case EcuKind::Trans: CloseWindowsNamed(QStringLiteral("frmTrans")); break;
    case EcuKind::Hicas: CloseWindowsNamed(QStringLiteral("frmHicas")); break;
    case EcuKind::AC:
        CloseWindowsNamed(QStringLiteral("frmActiveAC"));
        CloseWindowsNamed(QStringLiteral("frmAC"));
        break;
    case EcuKind::Engine2: CloseWindowsNamed(QStringLiteral("frmEngineExtended")); break;
    case EcuKind::Airbag: break;
    }
}

// ---- The menu -------------------------------------------------------------------------------

ModuleMenu::ModuleMenu(MainWindow& main, QWidget* parent)
    : QWidget(parent), main_(main), state_(main.state()), session_(std::make_unique<ModuleSession>(main.state())) {
    setObjectName(QStringLiteral("frmMenu"));
    setWindowTitle(QStringLiteral("MENU"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(kMenuSize);
    setAutoFillBackground(true);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* caption = MakeCaptionBar(QStringLiteral("MENU"), this);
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
    connect(session_.get(), &ModuleSession::romWatchdogExpired, this, &ModuleMenu::onRomWatchdog);
    connect(session_.get(), &ModuleSession::monitorLinkDown, this,
            [] { CloseWindowsNamed(QStringLiteral("frmMonitorCenter")); });
    connect(session_.get(), &ModuleSession::alarmSound, this, &ModuleMenu::onAlarmSound);
    connect(session_.get(), &ModuleSession::alarmText, this,
            [this](const QString& text) { main_.setPanelText(5, text); });

    // The main window's disconnect closes the ports of this menu.
    main_.setModulePortsCloser([menu = QPointer<ModuleMenu>(this)] {
        if (menu) menu->session().CloseConnectionPorts();
    });
}

ModuleMenu::~ModuleMenu() = default;

DataScreen* ModuleMenu::dataScreen() const { return dataScreen_.data(); }

void ModuleMenu::applyLayout() {
    const EcuKind module = state_.CurrentModule;
    const ModuleMenuLayout layout = MenuLayoutFor(module);
    setWindowTitle(layout.caption);
    cmdEngine->setText(layout.dataCaption);
    // A button whose screen does not exist in this build stays disabled.
    cmdEngine->setEnabled(layout.data && hasDataScreen(module));
    cmdLogView->setEnabled(layout.viewLog && hasDataScreen(module) &&
                           main_.hasScreenFactory(MainWindow::Screen::LogPlayer));
    cmdRom->setEnabled(layout.rom && main_.hasScreenFactory(MainWindow::Screen::RomScreen));
    cmdCodes->setEnabled(layout.codes && bool(WindowOpenerFor(QStringLiteral("frmCodes"))));
    cmdMainMenu->setEnabled(true);
    cmdExit->setEnabled(true);
}

void ModuleMenu::showAgain() {
    if (closing_) return;
    show();
    raise();
    activateWindow();
    setFocus(Qt::OtherFocusReason);
}

void ModuleMenu::cmdEngine_Click() {
    const EcuKind module = state_.CurrentModule;
    if (!isStreamKind(module)) return;
    state_.LinkUp = true;
    hide();
    DataScreen* screen = createDataScreen(module, main_, this);
    if (!screen) {
        showAgain();
        return;
    }
    dataScreen_ = screen;
    screen->load();
    if (!session_->OpenStreamPort()) {
        const QString text = QStringLiteral("Unable To Open COM Port %1.  %2")
                                 .arg(state_.Settings.ComPortText, session_->NissanComAuto.errorString());
        main_.prompter().message(&main_, {text, QStringLiteral("Communication Error"), Prompter::Icon::Critical});
        if (dataScreen_) dataScreen_->close();
        return;
    }
    session_->BeginStream();
}

void ModuleMenu::cmdCodes_Click() {
    WindowOpener opener = WindowOpenerFor(QStringLiteral("frmCodes"));
    if (!opener) return;
    state_.LinkUp = true;
    hide();
    session_->OpenCodesPort();
    LaunchContext ctx{main_, state_, this, session_.get()};
    opener(ctx);
}

void ModuleMenu::cmdRom_Click() {
    if (!main_.hasScreenFactory(MainWindow::Screen::RomScreen)) return;
    state_.LinkUp = true;
    hide();
    session_->OpenRomPort();
    main_.openScreen(MainWindow::Screen::RomScreen);
}

void ModuleMenu::cmdLogView_Click() {
    const EcuKind module = state_.CurrentModule;
    if (module != EcuKind::Engine && module != EcuKind::Trans) return;
    if (!main_.hasScreenFactory(MainWindow::Screen::LogPlayer)) return;
    DataScreen* screen = createDataScreen(module, main_, this);
    if (!screen) return;
    state_.Log.LogPlaybackMode = true;
    dataScreen_ = screen;
    screen->load();
    main_.openScreen(MainWindow::Screen::LogPlayer);
}

void ModuleMenu::cmdMainMenu_Click() {
    MainWindow& main = main_;  // this menu closes on the way
    AppState& state = state_;
    const EcuKind module = state.CurrentModule;
    EnterDisconnectedState(state, main);
    main.showConnectionScreen(module);
}

void ModuleMenu::cmdExit_Click() {
    MainWindow& main = main_;
    EnterDisconnectedState(state_, main);
    main.close();
}

void ModuleMenu::closeEvent(QCloseEvent* event) {
    if (!closing_) {
        closing_ = true;
        EnterDisconnectedState(state_, main_);
    }
    // The connection ends with the menu: no timer may fire after this.
    session_->StopTimers();
    session_->CloseConnectionPorts();
    event->accept();
}

void ModuleMenu::onNoDataTimeout() { RunNoDataWatchdog(main_); }

void ModuleMenu::onRomWatchdog() {
    // The ROM screen's STOP (a slot or invokable named cmdStopRom_Click).
    const auto widgets = QApplication::allWidgets();
    for (QWidget* w : widgets) {
        if (w->objectName() == QLatin1String("frmRom")) {
            QMetaObject::invokeMethod(w, "cmdStopRom_Click", Qt::DirectConnection);
            return;
        }
    }
}

void ModuleMenu::onAlarmSound() {
    const QString path = AlertSoundPath(state_);
    EnsureAlertSound(path);
    if (playAlarmSound) playAlarmSound(path);
    else playWithSoundEffect(path);
}

void ModuleMenu::playWithSoundEffect(const QString& path) {
    if (!QFileInfo::exists(path)) return;  // no file: silent, the names still rotate
    if (!sound_) {
        sound_ = new QSoundEffect(this);
        sound_->setSource(QUrl::fromLocalFile(path));
    }
    // Stop, then play from the beginning.
    sound_->stop();
    sound_->play();
}

// ---- Wiring ------------------------------------------------------------------------------------

ModuleMenu* FindModuleMenu(MainWindow& main) { return qobject_cast<ModuleMenu*>(main.moduleMenu()); }

void InstallModuleMenu(MainWindow& main) {
    main.setModuleMenuFactory([](MainWindow& m) -> QWidget* { return new ModuleMenu(m); });
    // View > Engine Log shows the engine screen (playback mode is already on).
    main.setScreenFactory(MainWindow::Screen::EngineData, [](MainWindow& m) -> QWidget* {
        auto* screen = new EngineScreen(m, FindModuleMenu(m));
        screen->load();
        return screen;
    });
}

}  // namespace tw
