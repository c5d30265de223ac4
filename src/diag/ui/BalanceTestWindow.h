#pragma once
// The power-balance test window ("POWER BALANCE TEST"): cylinder options,
// START / STOP, the summary grid and status (TEST RESULT), the running
// report (SUMMARY, read-only, every entry appended at the end), the settings
// (OPTION), and the current engine speed in large type and on a bar.
// PowerBalanceTest (core) runs the sequencer and the sampler.
//
// While open it disables the main window and keeps the engine data screen
// hidden; closing (Esc, close box, or the link going down) shows the data
// screen and enables the main window again. A test running, or a cut in
// force, when the window closes ends with all cylinders on.
#include <QPointer>
#include <QWidget>
#include <memory>

#include "diag/PowerBalance.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableWidget;
class QTextEdit;

namespace tw {

class AppState;
class Prompter;
class SerialLink;

class BalanceTestWindow : public QWidget {
    Q_OBJECT
public:
    // `disableWhileOpen`: the main window; `dataScreen`: the engine data
    // screen, hidden while this window is open (either may be null).
    BalanceTestWindow(AppState& state, std::unique_ptr<CommandWire> wire, Prompter& prompter,
                      QWidget* disableWhileOpen = nullptr, QWidget* dataScreen = nullptr);
    ~BalanceTestWindow() override;

    // Over the stream port with RequestEngineStream; `ending` tells when the
    // stream ends with the window (SerialCommandWire). Deletes itself when
    // closed.
    static BalanceTestWindow* Create(AppState& state, SerialLink& port, Prompter& prompter, QWidget* mainWindow,
                                     QWidget* engineScreen, StreamEndingFn ending = {});

    PowerBalanceTest& test() { return *test_; }

    QRadioButton* cylinderOption(int count) const;  // 4, 6, 8
    QPushButton* startButton() const { return cmdStart_; }
    QPushButton* stopButton() const { return cmdStop_; }
    QTabWidget* tabs() const { return tabs_; }
    QTableWidget* grid() const { return grid_; }
    QLabel* statusLabel() const { return lblStatus_; }
    QTextEdit* summary() const { return txtSummary_; }
    QLineEdit* offSampleBox() const { return txtOffSample_; }
    QLineEdit* stableBox() const { return txtStable_; }
    QRadioButton* barOption(int range) const { return range == 1 ? optBar1_ : optBar2_; }
    QPushButton* saveButton() const { return cmdSave_; }
    QLabel* rpmLabel() const { return lblRpm_; }
    QProgressBar* bar() const { return bar_; }
    QLabel* scaleLabel(int i) const { return scale_[i]; }  // 0 left, 1 middle, 2 right

protected:
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void build();
    void showSettings();
    void showPhase();
    void showSample();
    void appendEntry(const QString& text);
    void onSave();

    AppState& state_;
    std::unique_ptr<CommandWire> wire_;
    std::unique_ptr<PowerBalanceTest> test_;
    Prompter& prompter_;
    QPointer<QWidget> disabled_;
    QPointer<QWidget> dataScreen_;
    bool closed_ = false;

    QGroupBox* cylFrame_ = nullptr;
    QRadioButton* optCyl_[3] = {};
    QPushButton* cmdStart_ = nullptr;
    QPushButton* cmdStop_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    QTableWidget* grid_ = nullptr;
    QLabel* lblStatus_ = nullptr;
    QTextEdit* txtSummary_ = nullptr;
    QLineEdit* txtOffSample_ = nullptr;
    QLineEdit* txtStable_ = nullptr;
    QRadioButton* optBar1_ = nullptr;
    QRadioButton* optBar2_ = nullptr;
    QPushButton* cmdSave_ = nullptr;
    QCheckBox* chkBalance2nd_ = nullptr;
    QLabel* lblRpm_ = nullptr;
    QProgressBar* bar_ = nullptr;
    QLabel* scale_[3] = {};
};

}  // namespace tw
