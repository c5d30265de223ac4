#pragma once
// The self-diagnosis screen: stored and current trouble codes with their
// descriptions, clearing codes and self-learnt values, the ECU number and
// the supported-register maps. It sends its requests on the self-diagnosis
// port it is given and shows each complete reply handed to showCodeReply().
#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <array>
#include <memory>

#include "diag/DiagModule.h"
#include "diag/DiagRequests.h"
#include "diag/TroubleCodes.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QTableWidget;
class QWindow;

namespace tw {

class AppState;
class CodeDatabase;
class Prompter;
class SerialLink;
class ModuleSession;

class CodesScreen : public QWidget {
    Q_OBJECT
public:
    // `codesPort` is the connection's self-diagnosis port (opened here when
    // it is not open yet); `module` the ECU kind of the connection. The
    // screen deletes itself when it closes.
    CodesScreen(AppState& state, SerialLink& codesPort, DiagModule module, Prompter& prompter,
                QWidget* parent = nullptr);
    ~CodesScreen() override;

    // "CONVERT TO 4 DIGIT CODE" is checked.
    bool fourDigitCodes() const;
    DiagModule module() const { return module_; }

    // Shows the session's self-diagnosis replies (codeReplyReady) on this
    // screen and keeps the session's four-digit state (the reply route) in
    // step with "CONVERT TO 4 DIGIT CODE". Ends with the screen.
    void attachTo(ModuleSession& session);

    // Sends a request as its button does (confirmation included).
    void request(DiagRequest which);

    // Cell text of the code grid; row 0 is the header.
    QString cellText(int row, int column) const;
    // The command of the last request sent (0 before the first).
    quint8 pendingCommand() const { return pending_; }

public slots:
    // A complete reply: `command` is the command byte of the request it
    // answers, `data` its data bytes. A reply that does not answer the last
    // request sent is ignored.
    void showCodeReply(quint8 command, const QByteArray& data);

signals:
    // The screen has closed: the stop byte went out and the port is closed.
    // The caller enables the main menus and shows the module menu again.
    void closed();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildUi();
    void initCodeGrid();
    void chooseDescriptionSource();
    void applyLayout();
    void focusWindowChanged(QWindow* now);
    QString describe(const QString& code) const;
    void setCell(int row, int column, const QString& text);

    AppState& state_;
    SerialLink& port_;
    DiagModule module_;
    Prompter& prompter_;
    std::unique_ptr<CodeDatabase> db_;
    QPointer<ModuleSession> session_;
    bool useDatabase_ = false;
    bool shownOnce_ = false;
    // Another window of the program (not a message box or file dialog) had
    // the focus last: the main window coming back activates the screen.
    bool otherWindowHadFocus_ = false;
    bool closing_ = false;
    quint8 pending_ = 0;

    QTableWidget* grid_ = nullptr;
    QLabel* lblNumCodes_ = nullptr;
    QLabel* lblEcuNumber_ = nullptr;
    QLabel* lblCodeLibrary_ = nullptr;
    QPushButton* cmdRequestCodes_ = nullptr;
    QPushButton* cmdCurrentCodes_ = nullptr;
    QPushButton* cmdClearCodes_ = nullptr;
    QPushButton* cmdSelfLearn_ = nullptr;
    QPushButton* cmdEcuNum_ = nullptr;
    QCheckBox* check1_ = nullptr;
    QGroupBox* freActiveReg_ = nullptr;
    std::array<std::array<QLabel*, 8>, 4> mapLabels_{};
};

}  // namespace tw
