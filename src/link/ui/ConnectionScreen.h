#pragma once
// frmStartUp ("MAIN MENU"): the connection screen. The user picks the ECU
// kind, the COM port and the protocol delays, detects the interface, scans
// the ECU's registers and connects. Detection and scan run to their end
// inside the click, repainting the activity box and the status panels as
// they go.
#include <QString>
#include <QFrame>
#include <array>

#include "link/ConnectionScan.h"
#include "link/SerialLink.h"

class QAbstractButton;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTimer;

namespace tw {

class AppState;
class ScreenHost;

class ConnectionScreen : public QFrame {
    Q_OBJECT
public:
    explicit ConnectionScreen(ScreenHost& window);
    ~ConnectionScreen() override;

    // The screen's load: connection log header, port, AUTO CONNECT, delays.
    void load();

    // Selects the ECU option of `module` as a user's click would and gives it
    // the focus (ENGINE, TRANS, HICAS, AC, ENGINE2); the airbag kind or no
    // kind selects nothing.
    void selectModule(std::optional<EcuKind> module);

    // The screen's port msNissanCom.
    SerialLink& port() { return port_; }
    void closePort();
    // Reopens the port on the chosen port number when it is closed (tools
    // give the port back this way).
    void reopenPort();

    void setConnectEnabled(bool on);
    // ECU FINDER and ADVANCE are usable once their windows exist.
    void updateToolButtons();

    ConnectionActivity& activity() { return activity_; }
    int ScanEnd() const { return scanEnd_; }
    int ValidRegisterCount() const { return scan_.ValidRegisterCount; }
    // The kind of the selected ECU option (nothing when none).
    std::optional<EcuKind> selectedModule() const;
    ConnectionDelays readDelays() const;

    // Control actions (the clicks).
    void ChooseModule(EcuKind module);
    void ChoosePort(int n);
    void AutoDetect();
    void AutoScan();
    void Connect();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildUi();
    void onInitializeTimer();
    void setFramesEnabled(bool on);
    void releaseScan();
    void endOfScan();
    void showActivity();
    void showPanel(int n);
    void openEcuFinder();
    void openInitEditor();

    ScreenHost& window_;
    AppState& state_;
    SerialLink port_;
    ConnectionActivity activity_;
    ConnectionScan scan_;
    int scanEnd_ = 0;
    QString shownActivity_;

    QGroupBox* frame1_ = nullptr;
    QGroupBox* frameOption_ = nullptr;
    QGroupBox* frameCom_ = nullptr;
    QRadioButton* optEngine_ = nullptr;
    QRadioButton* optTransmission_ = nullptr;
    QRadioButton* optAC_ = nullptr;
    QRadioButton* optHICAS_ = nullptr;
    QRadioButton* optEngineExtended_ = nullptr;
    QRadioButton* optAirbag_ = nullptr;
    QRadioButton* optABS_ = nullptr;
    QPushButton* cmdScan_ = nullptr;
    QPushButton* cmdConnect_ = nullptr;
    QCheckBox* chkAutoConnect_ = nullptr;
    QPushButton* cmdEcuFinder_ = nullptr;  // Command2
    QPushButton* cmdAdvance_ = nullptr;    // Command1
    std::array<QRadioButton*, 6> portOptions_{};
    std::array<QLineEdit*, 5> delayBoxes_{};
    QLineEdit* byteDelayBox_ = nullptr;
    QPushButton* cmdAutoDetect_ = nullptr;
    QPlainTextEdit* text1_ = nullptr;
    std::array<QLabel*, 2> statusPanels_{};
    QTimer* initializeTimer_ = nullptr;
    // A scan failed (no answer, or the port failed): the next one opens the
    // port afresh, as a choice of the port does, so an adaptor that went
    // away and came back is found again.
    bool reopenBeforeScan_ = false;
};

}  // namespace tw
