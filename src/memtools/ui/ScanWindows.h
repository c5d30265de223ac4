#pragma once
// The memory scan (frmMemoryScan), the ECU finder (frmECUFinder2) and the
// register finder (frmRegFinder2): modal tool windows over their own port on
// the connection screen's COM port. The work runs in the core's state
// machines (memtools/ScanTools.h); the windows take the input, show the
// activity and refuse to close while a scan runs.
#include <QDialog>
#include <QVector>
#include <initializer_list>
#include <utility>

#include "link/SerialLink.h"
#include "memtools/LinkPort.h"
#include "memtools/ScanTools.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace tw {

class AppState;
class DelayBox;
class HexBox;
class PanelBar;
class Prompter;

class ScanToolDialog : public QDialog {
    Q_OBJECT
public:
    ~ScanToolDialog() override;
    ToolRunner& runner() { return *runner_; }
    SerialLink& link() { return link_; }
    PanelBar* StatusBar1 = nullptr;
    QPushButton* cmdStart = nullptr;
    QPushButton* cmdCancel = nullptr;
    QVector<DelayBox*> delays;

    void done(int r) override;

protected:
    ScanToolDialog(AppState& state, Prompter& prompter, const char* name, const QString& caption,
                   const QString& section, QVector<int> defaults, QWidget* parent);
    void setRunner(ToolRunner* r);
    QWidget* delayFrame(const QString& title, bool mS);
    void loadDelays();
    void saveDelays();
    int delay(int k) const;
    void closeEvent(QCloseEvent* e) override;
    bool error(const QString& text, const QString& title, QWidget* focus);
    // "Invalid Byte Input" over the box `focus`, which takes the focus.
    bool invalidByte(QWidget* focus);
    // The window's layout: `frames` over the delay frame, START and CANCEL
    // in a column at the left, the activity boxes (each with its stretch) to
    // the right, and `below` (when given) and the status bar under them.
    void layOut(std::initializer_list<QWidget*> frames, bool mS,
                std::initializer_list<std::pair<QWidget*, int>> boxes, QWidget* below);

    AppState& state_;
    Prompter& prompter_;
    SerialLink link_;
    PolledLinkPort port_;
    ToolRunner* runner_ = nullptr;
    QString section_;
    QVector<int> defaults_;
};

class MemoryScanWindow : public ScanToolDialog {
    Q_OBJECT
public:
    MemoryScanWindow(AppState& state, Prompter& prompter, QWidget* parent = nullptr);
    MemoryScanner& scanner() { return scanner_; }
    void start();  // cmdStart

    HexBox* txtstart1 = nullptr;
    HexBox* txtstart2 = nullptr;
    HexBox* txtstart3 = nullptr;
    HexBox* txtRom1 = nullptr;
    HexBox* txtRom2 = nullptr;
    QPlainTextEdit* Text1 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;

private:
    MemoryScanner scanner_;
};

class EcuFinderWindow : public ScanToolDialog {
    Q_OBJECT
public:
    EcuFinderWindow(AppState& state, Prompter& prompter, QWidget* parent = nullptr);
    EcuFinder& finder() { return finder_; }
    void start();

    QLineEdit* txtstart1 = nullptr;
    QLineEdit* txtstart2 = nullptr;
    HexBox* txtstart3 = nullptr;
    QLineEdit* txtend1 = nullptr;
    QLineEdit* txtend2 = nullptr;
    HexBox* txtend3 = nullptr;
    QCheckBox* chkTxTwice = nullptr;
    QPlainTextEdit* Text4 = nullptr;  // activity log
    QPlainTextEdit* Text1 = nullptr;  // found list

private:
    EcuFinder finder_;
};

class RegisterFinderWindow : public ScanToolDialog {
    Q_OBJECT
public:
    RegisterFinderWindow(AppState& state, Prompter& prompter, QWidget* parent = nullptr);
    RegisterFinder& finder() { return finder_; }
    void start();

    HexBox* txtstart1 = nullptr;
    HexBox* txtstart2 = nullptr;
    HexBox* txtstart3 = nullptr;
    QComboBox* cmbCommand = nullptr;
    HexBox* txtScanStart = nullptr;
    HexBox* txtScanEnd = nullptr;
    QPlainTextEdit* Text4 = nullptr;
    QPlainTextEdit* Text1 = nullptr;

private:
    RegisterFinder finder_;
};

}  // namespace tw
