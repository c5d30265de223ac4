#pragma once
// frmCustomData: the custom data list over the engine screen. It shows one
// tick box per engine register, keeps the engine screen disabled while open,
// and on OK restreams the engine registers the user chose. One list per
// engine screen: it closes (as CANCEL does) when its screen starts to close
// or its stream port closes (the connection ending, the module menu
// closing), so no OK of a list left behind restreams on another opening.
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
    // The engine screen the list was opened over.
    QWidget* engineScreen() const { return engine_.data(); }
    // True once the list has closed (it is deleted soon after).
    bool isClosed() const { return closed_; }

    // OK: the 19-register check with its messages; when it passes, the
    // choice is written, the stream restarted and the list closes.
    void Ok();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void sync();
    // The hold on the engine screen: taken once when the list opens, let go
    // once, by OK or by the close, whichever comes first.
    void holdEngineScreen();
    void releaseEngineScreen();

    ScreenHost& main_;
    AppState& state_;
    QPointer<QWidget> engine_;
    QPointer<ModuleSession> session_;
    CustomDataList list_;
    QVector<QCheckBox*> boxes_;
    QCheckBox* check2_ = nullptr;
    bool syncing_ = false;
    bool holding_ = false;
    bool closed_ = false;
};

// Opens the list over a data screen (the engine screen's CUSTOM DATA). When
// that screen has a list open already (left open by a refused OK), that list
// comes to the front as it is, with its ticks, and no second one opens.
CustomDataScreen* OpenCustomDataList(ScreenHost& main, AppState& state, QWidget* engineScreen,
                                     ModuleSession* session);

// Closes the list of `engineScreen`, if one is open, as CANCEL does (the
// screen is closing: nothing is written, nothing is sent).
void CloseCustomDataList(ScreenHost& main, QWidget* engineScreen);

}  // namespace tw
