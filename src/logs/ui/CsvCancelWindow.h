#pragma once
// frmCancelExcel: the small "CONVERTING..." window over the disabled main
// window while a log is converted to CSV. The conversion runs in steps on a
// timer; CANCEL (or closing the window) stops it before the next frame line
// and keeps the rows finished so far. Unloading the window enables the main
// window again and gives it the focus.
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "logs/CsvExport.h"

class QPushButton;

namespace tw {

class AppState;
class Prompter;

class CsvCancelWindow : public QWidget {
    Q_OBJECT
public:
    // Frame lines converted per timer step.
    static constexpr int kFramesPerStep = 20000;

    // mainWindow: disabled while the window is open (may be null).
    CsvCancelWindow(AppState& state, Prompter& prompter, QWidget* mainWindow, const QString& logPath,
                    const QString& csvPath, LogFamily family, QWidget* parent = nullptr);
    ~CsvCancelWindow() override;

    QPushButton* cancelButton() const { return cmdCancel_; }
    const CsvExporter& exporter() const { return exporter_; }
    // How the conversion ended (More while it runs).
    CsvExporter::Result result() const { return result_; }

    void cmdCancel_Click();

signals:
    void finished(tw::CsvExporter::Result result);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void stepConversion();
    void unload();

    AppState& state_;
    Prompter& prompter_;
    QPointer<QWidget> mainWindow_;
    CsvExporter exporter_;
    CsvExporter::Result result_ = CsvExporter::Result::More;
    bool linkUpBefore_ = false;
    bool unloaded_ = false;
    QTimer stepTimer_;
    QPushButton* cmdCancel_ = nullptr;
};

// The View menu's "Convert Log To CSV...": asks for a log, recognises its
// kind, asks before an existing CSV is replaced and opens the CONVERTING
// window, which runs the conversion. Returns the window, or null when no
// conversion started (messages shown through the prompter).
CsvCancelWindow* StartCsvConversion(AppState& state, Prompter& prompter, QWidget* mainWindow);

}  // namespace tw
