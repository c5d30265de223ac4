#pragma once
// The engine active-test window ("ACTIVE TEST (ENGINE)") and the frame that
// both active-test windows share: a top-level window of fixed size centred
// on the screen, MINIMIZE / MAXIMIZE of its height (while shrunk to its top
// row, the tab page out of view takes no key), the notice "ECU May Not
// Support These Active Test.", and the closing message whatever closes it:
// 30 and the stream request, or 30 alone when the stream ends with the
// window (CommandWire::streamEnding). While open it disables the window it was
// opened over. Esc does not close it.
//
// The window holds the wire its commands go through; EngineActiveTests
// (core) does the sending and the solenoid cycling.
#include <QPointer>
#include <QWidget>
#include <array>
#include <memory>

#include "diag/ActiveTestEngine.h"

class QCheckBox;
class QFrame;
class QLabel;
class QLayout;
class QPushButton;
class QTabWidget;
class QVBoxLayout;

namespace tw {

class AppState;
class Prompter;
class SerialLink;
class Wheel;

class ActiveTestFrameWindow : public QWidget {
    Q_OBJECT
public:
    // `wire`: where the commands go (its stream request is the window's
    // kind's). `disableWhileOpen`: the main window, disabled until this one
    // closes (may be null). The window has no parent: a disabled main window
    // must not disable it.
    ActiveTestFrameWindow(std::unique_ptr<CommandWire> wire, QWidget* disableWhileOpen, const QString& title,
                          QSize windowTwips, QSize frameTwips);
    ~ActiveTestFrameWindow() override;

    CommandWire& wire() { return *wire_; }
    // The closing steps without closing (once: the later close runs none),
    // for a window that stays on view while its connection ends.
    void runClosingStepsNow() { runClosingSteps(); }
    QPushButton* minimizeButton() const { return cmdMin_; }
    QPushButton* maximizeButton() const { return cmdMax_; }

    static int Px(int twips) { return (twips + 7) / 15; }

protected:
    // The tab page the window fills.
    QWidget* page() const { return page_; }
    QTabWidget* tabs() const { return tabs_; }
    // Runs once when the window closes, before the closing message.
    virtual void closing() {}
    // The closing message (30 and the stream request; 30 alone while the
    // stream is ending).
    virtual void sendClosingMessage();
    // The closing steps, once: closing(), the closing message, the main
    // window enabled. Run by the close and by the destructor of a window
    // deleted without closing (each derived destructor calls it).
    void runClosingSteps();
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void onMinimize();
    void onMaximize();

    std::unique_ptr<CommandWire> wire_;
    QPointer<QWidget> disabled_;
    QFrame* frame_ = nullptr;
    QLayout* topRow_ = nullptr;  // MINIMIZE, the banner, MAXIMIZE
    QPushButton* cmdMin_ = nullptr;
    QPushButton* cmdMax_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    QWidget* page_ = nullptr;
    int savedHeight_ = 0;
    bool closed_ = false;
};

class ActiveTestWindow : public ActiveTestFrameWindow {
    Q_OBJECT
public:
    ActiveTestWindow(std::unique_ptr<CommandWire> wire, QWidget* disableWhileOpen = nullptr);
    ~ActiveTestWindow() override;

    // The window over the stream port: commands on `port` with the pauses of
    // state.ByteDelay, RequestEngineStream after each; `ending` tells when the
    // stream ends with the window (SerialCommandWire). Deletes itself when
    // closed. Both references must outlive it.
    static ActiveTestWindow* Create(AppState& state, SerialLink& port, QWidget* mainWindow,
                                    StreamEndingFn ending = {});

    EngineActiveTests& tests() { return *tests_; }
    Wheel* wheel(EngineAdjust test) const { return wheels_[std::size_t(test)]; }
    QPushButton* startButton(EngineAdjust test) const { return starts_[std::size_t(test)]; }
    QLabel* valueLabel(EngineAdjust test) const { return labels_[std::size_t(test)]; }
    QPushButton* switchButton(int cycleNo, bool on) const;
    QPushButton* cylinderButton(int cylinder) const { return cylinders_[std::size_t(cylinder)]; }  // 0 = ALL
    QCheckBox* cycleBox() const { return chkCycle_; }
    QCheckBox* autoScrollBox() const { return chkIncrement_; }
    QCheckBox* secondMethodBox() const { return chkBalance2nd_; }
    QPushButton* stopButton() const { return cmdStopCycle_; }
    QPushButton* exitButton() const { return cmdExit_; }
    QString scrollDirection() const { return scrollDirection_; }
    // The START that Enter presses (none before a wheel had the focus).
    QPushButton* defaultStart() const { return defaultStart_; }

protected:
    void closing() override;
    void sendClosingMessage() override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void build();
    void pressStart(EngineAdjust test);
    void setTestButtonsEnabled(bool on);

    std::unique_ptr<EngineActiveTests> tests_;
    std::array<Wheel*, kEngineAdjustCount> wheels_{};
    std::array<QPushButton*, kEngineAdjustCount> starts_{};
    std::array<QLabel*, kEngineAdjustCount> labels_{};
    std::array<std::array<QPushButton*, 2>, kEngineSwitchCount> switches_{};  // [k-1][0 ON, 1 OFF]
    std::array<QPushButton*, 9> cylinders_{};
    QCheckBox* chkCycle_ = nullptr;
    QCheckBox* chkIncrement_ = nullptr;
    QCheckBox* chkBalance2nd_ = nullptr;
    QPushButton* cmdStopCycle_ = nullptr;
    QPushButton* cmdExit_ = nullptr;
    QPushButton* defaultStart_ = nullptr;
    QString scrollDirection_;
};

}  // namespace tw
