#pragma once
// frmSetting: the modal settings dialog with its four pages "UNITS/DELAYS",
// "CODES", "GAUGE" and "BAR". Each page holds pending values; its APPLY
// (on the first page also DEFAULT) puts them into the shared settings and the
// store. The two check boxes "CUSTOM GAUGE DISPLAY" and "CUSTOM BAR DISPLAY"
// act and save at once. Closing applies nothing.
#include <QDialog>
#include <array>

#include "common/AppState.h"
#include "settings/SettingsPages.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSlider;
class QTabWidget;

namespace tw {

class GradientBar;
class Prompter;

class SettingsDialog : public QDialog {
    Q_OBJECT
public:
    SettingsDialog(AppState& state, Prompter& prompter, QWidget* parent = nullptr);
    ~SettingsDialog() override;

    QTabWidget* tabs() const { return tabs_; }

signals:
    // Status bar panel 4 of the main window ("REFRESH DELAY:  n").
    void refreshDelayPanel(const QString& text);
    // The editor button: the dialog has closed and the code-database editor
    // is to be shown.
    void codeEditorRequested();

private:
    QWidget* buildGeneralPage();
    QWidget* buildCodesPage();
    QWidget* buildGaugePage();
    QWidget* buildBarPage();

    void loadGeneral();
    void loadCodes();
    void loadGauge();
    void loadBar();

    GeneralPending generalFromControls() const;
    void showGeneral(const GeneralPending& p);
    void applyGeneral();
    void defaultGeneral();

    void codesOptionClicked(bool user);
    void chooseDatabase(int row);
    void applyCodes();
    void showCodeLabels(const std::array<QString, 4>& names);

    void setSwatch(QFrame* swatch, qint64 colour);
    void setGaugeColour(qint64 colour, bool moveSliders);
    void showColourParts();
    void updateGaugeSample();
    void customGaugeClicked(bool on);
    void chooseGaugeColour();
    void applyGauge();

    void customBarClicked(bool on);
    void showBarControls(bool on);
    void chooseBarColour(int row);
    void applyBarColourToSample(int row);
    void applyBarStyles();
    void applyBar();

    void showFailure(const ApplyResult& r);
    void closeForEditor();

    AppState& state_;
    Prompter& prompter_;
    QTabWidget* tabs_ = nullptr;
    bool loading_ = true;

    // UNITS/DELAYS
    QRadioButton* optCelcius_ = nullptr;
    QRadioButton* optFarenheit_ = nullptr;
    QRadioButton* optMiles_ = nullptr;
    QRadioButton* optKilometers_ = nullptr;
    QComboBox* cmbTimedOut_ = nullptr;
    QLineEdit* txtRefreshDelay_ = nullptr;
    QCheckBox* chkDisplay_ = nullptr;
    QCheckBox* chkLog_ = nullptr;
    QPushButton* cmdApplyUnits_ = nullptr;

    // CODES
    QRadioButton* optIntProgram_ = nullptr;
    QRadioButton* optUserDatabase_ = nullptr;
    std::array<QPushButton*, 4> cmdOpenDialog_{};
    std::array<QLabel*, 4> fileLabels_{};
    QCheckBox* chkAlertCodes_ = nullptr;
    QPushButton* cmdApply1_ = nullptr;
    CodesPending codes_;

    // GAUGE
    QCheckBox* chkFillColor_ = nullptr;
    QFrame* shape1_ = nullptr;
    QPushButton* cmdFillColor_ = nullptr;
    std::array<QSlider*, 3> sliders_{};
    std::array<QLabel*, 3> sliderLabels_{};
    QComboBox* cmbDrawMode_ = nullptr;
    QLabel* picture5_ = nullptr;
    QPushButton* cmdAPPLYColor_ = nullptr;
    qint64 gaugeColour_ = 0;
    bool settingSliders_ = false;

    // BAR
    QWidget* gradientFrame_ = nullptr;
    QWidget* plainFrame_ = nullptr;
    GradientBar* prgBarNew_ = nullptr;
    QProgressBar* prgBarOld_ = nullptr;
    std::array<QLabel*, 2> gradientScale_{};
    QCheckBox* chkBarFill_ = nullptr;
    std::array<QPushButton*, 7> command3_{};
    std::array<QFrame*, 7> shape3_{};
    QComboBox* cmbBlend_ = nullptr;
    QComboBox* cmbBorderStyle_ = nullptr;
    QComboBox* cmbFade_ = nullptr;
    QComboBox* cmbFadeStyle_ = nullptr;
    QPushButton* cmdApplyBar_ = nullptr;
    BarPending bar_;
};

// frmInitialize: the initialisation-byte editor, modal, opened by the
// connection screen's ADVANCE button.
class InitBytesDialog : public QDialog {
    Q_OBJECT
public:
    InitBytesDialog(AppState& state, Prompter& prompter, QWidget* parent = nullptr);

    QLineEdit* box(int i) const { return boxes_[size_t(i)]; }
    InitBoxes boxTexts() const;

signals:
    // DEFAULT found the hidden sequence: show the priority menu items.
    void priorityItemsRevealed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void upperCase(QLineEdit* box);
    bool apply();
    void setDefaults();

    AppState& state_;
    Prompter& prompter_;
    std::array<QLineEdit*, 15> boxes_{};
    QPushButton* cmdApply_ = nullptr;
    bool filling_ = false;
};

}  // namespace tw
