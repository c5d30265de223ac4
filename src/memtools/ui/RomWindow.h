#pragma once
// The ROM window "ROM" (frmRom): reads the ECU's ROM into the ROM grid over
// the connection's ROM port, and opens, saves and compares ROM images.
//
// Opened two ways: from the module menu's ECU ROM button (the ROM port is
// open, the link up) or from View > Rom Log... (no port touched; START is
// enabled only when a link is up, and then opens the ROM port itself before
// reading). The window never reads or sends on a closed port.
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

#include "common/AppState.h"
#include "memtools/RomGrid.h"
#include "memtools/RomRead.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableView;

namespace tw {

class ModuleSession;
class Prompter;

class RomWindow : public QWidget {
    Q_OBJECT
public:
    // `session`: the module menu's session of the connection (its ROM port
    // NissanMscommROM and watchdog WatchDogTimerRom), or null when no
    // connection is up. Without a session the window keeps its own 4000 ms
    // watchdog (unused, since START needs a link).
    RomWindow(AppState& state, Prompter& prompter, ModuleSession* session, QWidget* parent = nullptr);
    ~RomWindow() override;

    // Shows the file-compare window modally (COMPARE). Default: the
    // compareRequested() signal, then a FileCompareDialog over this window
    // run under the deletion hold.
    std::function<void(QWidget* over)> openCompare;

    // The program ends: asks a read running or halted to stop (`now`: at
    // once, else after the exchange under way, which is followed by 30).
    // True once no read runs.
    bool stopForQuit(bool now);

    RomGridModel& grid() { return model_; }
    RomReader& reader() { return *reader_; }

    // Controls, by their names.
    QTableView* GridECURom = nullptr;
    QPushButton* cmdStartRom = nullptr;
    QPushButton* cmdStopRom = nullptr;
    QPushButton* cmdCompare = nullptr;
    QPushButton* cmdClearRom = nullptr;
    QPushButton* cmdSave = nullptr;
    QPushButton* cmdOpen = nullptr;
    QLineEdit* Text1 = nullptr;    // ROM DELAY
    QLineEdit* txtRom1 = nullptr;  // start address
    QLineEdit* txtRom2 = nullptr;  // end address
    QProgressBar* ProgressBar1 = nullptr;
    QLabel* lblProgressLabel = nullptr;
    QCheckBox* chkBlankField = nullptr;
    QLabel* lblRomPos = nullptr;
    QLabel* lblLogo = nullptr;

public slots:
    // STOP: also what the ROM watchdog runs (the module menu runs the
    // registry's stop action of the ROM window, which calls this).
    void cmdStopRom_Click();
    void cmdStartRom_Click();
    void cmdClearRom_Click();
    void cmdOpen_Click();
    void cmdSave_Click();
    void cmdCompare_Click();
    void InitRomGrid();

signals:
    // First shown: the main window's File, Help, Option, Vehicle and View
    // menus off.
    void mainMenusOff();
    // Closing: menus on again.
    void mainMenusOn();
    // Closing while the link is up (after the ROM port was closed): the
    // module menu is shown again.
    void showModuleMenu();
    void compareRequested();

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildUi();
    // START may be pressed: a link is up and the ROM port has not gone
    // with its adaptor.
    bool canStart() const;
    void setIdleButtons();
    void setReadingButtons();
    void showMessage(const QString& text, int icon);
    void showProgress(const QString& text, int maximum);
    void hideProgress();

    AppState& state_;
    Prompter& prompter_;
    QPointer<ModuleSession> session_;
    bool hadSession_ = false;
    RomGridModel model_;
    std::unique_ptr<RomPort> port_;
    QTimer ownWatchdog_;
    RomReader* reader_ = nullptr;
    bool shownOnce_ = false;
};

}  // namespace tw
