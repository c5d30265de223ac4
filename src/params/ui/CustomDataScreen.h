#pragma once
// frmCustomData: the custom data list over the engine screen. It shows one
// tick box per engine register, keeps the engine screen disabled while open,
// and on OK restreams the engine registers the user chose.
#include <QPointer>
#include <QVector>
#include <QFrame>

#include "params/CustomData.h"

class QCheckBox;
class QPushButton;

namespace tw {

class ScreenHost;
class ModuleSession;

class CustomDataScreen : public QFrame {
    Q_OBJECT
public:
    // Opens over `engineScreen` (disabled until the list closes); the boxes
    // come from the scan's register flags. OK restreams on the session's
    // stream port (without a session it only writes the choice).
    CustomDataScreen(ScreenHost& main, AppState& state, QWidget* engineScreen, ModuleSession* session);
    ~CustomDataScreen() override;

    const CustomDataList& list() const { return list_; }

    // OK: the 19-register check with its messages; when it passes, the
    // choice is written, the stream restarted and the list closes.
    void Ok();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void sync();
    void setEngineScreenEnabled(bool on);

    ScreenHost& main_;
    AppState& state_;
    QPointer<QWidget> engine_;
    QPointer<ModuleSession> session_;
    CustomDataList list_;
    QVector<QCheckBox*> boxes_;
    QCheckBox* check2_ = nullptr;
    bool syncing_ = false;
};

// Opens the list over a data screen (the engine screen's CUSTOM DATA).
CustomDataScreen* OpenCustomDataList(ScreenHost& main, AppState& state, QWidget* engineScreen,
                                     ModuleSession* session);

}  // namespace tw
