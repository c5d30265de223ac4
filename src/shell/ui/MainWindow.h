#pragma once
// frmMain: the main window. Child screens (connection screen, module menu,
// data screens) live in its client area; the status bar carries the
// connection panels.
#include <QMainWindow>
#include <QPointer>

#include "common/AppState.h"

class QLabel;
class QStackedWidget;

namespace tw {

class Prompter;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    MainWindow(AppState& state, Prompter& prompter, QWidget* parent = nullptr);
    ~MainWindow() override;

    AppState& state() { return state_; }
    Prompter& prompter() { return prompter_; }

    // Client area that child screens take (their width and height, centred).
    QWidget* clientArea() const;
    // Shows a child screen in the client area (reparents it); the screen
    // stays until it closes itself (deleteLater) or is hidden.
    void showChild(QWidget* screen);

    // Status bar panels 1..5 (1 "CONNECTED"/"DISCONNECTED", 2 picture index,
    // 3 "COM PORT:  n", 4 "REFRESH DELAY:  n", 5 monitoring text).
    void setPanelText(int panel, const QString& text);
    QString panelText(int panel) const;
    void setPanelPicture(int panel, int picture);

    // Main menus (File, Help, Option, Vehicle, View) on/off; Tools follow
    // the connection screen.
    void MainMenusOff();
    void MainMenusOn();
};

}  // namespace tw
