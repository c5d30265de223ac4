#pragma once
// "FILE COMPARE" (FileCompare): tells whether two files are the same byte
// for byte. Modal: the opener runs exec(). It refuses to close while a
// comparison runs; CANCEL stops one before its next block.
#include <QDialog>

#include "common/AppState.h"
#include "memtools/FileCompare.h"

class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;

namespace tw {

class Prompter;

class FileCompareDialog : public QDialog {
    Q_OBJECT
public:
    FileCompareDialog(AppState& state, Prompter& prompter, QWidget* parent = nullptr);

    QGroupBox* LABELfile0 = nullptr;
    QGroupBox* LABELfile1 = nullptr;
    QPushButton* cmdCompare1 = nullptr;
    QPushButton* cmdCompare2 = nullptr;
    QLabel* lblResult = nullptr;
    QProgressBar* theProgressBar = nullptr;
    QPushButton* BUTTONCompare = nullptr;
    QPushButton* cmdCancel = nullptr;

    bool Comparing() const { return comparing_; }
    QString firstPath() const { return paths_[0]; }
    QString secondPath() const { return paths_[1]; }
    FileComparer& comparer() { return comparer_; }

public slots:
    void cmdCompare1_Click() { choose(0); }
    void cmdCompare2_Click() { choose(1); }
    void BUTTONCompare_Click();
    void cmdCancel_Click();
    void reject() override;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void choose(int which);
    void UpdateCompareButton();
    void onFinished(FileComparer::Outcome o, const QString& error);

    AppState& state_;
    Prompter& prompter_;
    FileComparer comparer_;
    QString paths_[2];
    bool comparing_ = false;
};

}  // namespace tw
