#pragma once
// "MEMORY VIEWER" (frmMemViewer): the address space 0000 to FFFF as 256 x
// 256 hex cells. Opens memory files (.twm) and raw 64 KB images (.bin);
// saves raw 64 KB images (.bin) and ROM text images of 8000 to FFFF (.rom).
// Modal (the opener runs exec()); touches no serial port.
#include <QDialog>

#include "common/AppState.h"
#include "memtools/RomGrid.h"

class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableView;
class QVBoxLayout;

namespace tw {

class Prompter;

inline constexpr char kMemViewerCaption[] = "MEMORY VIEWER";
inline constexpr char kInvalidDataText[] = "FOUND INVALID DATA:  ";

class MemViewer : public QDialog {
    Q_OBJECT
public:
    MemViewer(AppState& state, Prompter& prompter, QWidget* parent = nullptr);

    RomGridModel& grid() { return model_; }
    int invalidCount() const { return invalid_; }

    QGroupBox* Frame1 = nullptr;
    QLabel* lblLogo = nullptr;
    QTableView* GridECURom = nullptr;
    QPushButton* cmdClearRom = nullptr;
    QPushButton* cmdSave = nullptr;
    QPushButton* cmdOpen = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QLabel* lblProgressLabel = nullptr;

public slots:
    void InitMemViewerGrid();
    void cmdOpen_Click();
    void cmdSave_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void keepCaptionSpace();
    void placeUnderCaption();
    void message(const QString& text, int icon);
    void showProgress(const QString& text, int maximum);
    void hideProgress();

    AppState& state_;
    Prompter& prompter_;
    RomGridModel model_;
    int invalid_ = 0;
    QVBoxLayout* frameLayout_ = nullptr;
    int captionTop_ = 0;  // the frame's top margin with a caption
};

}  // namespace tw
