#pragma once
// The monitoring centre ("MONITORING CENTER"): threshold alarms on six engine
// values. It only writes the monitoring set-up and switches monitoring on or
// off; the session's monitor check and alarm do the watching, and are paused
// while this window is open. It closes on Esc, on CLOSE, on
// closeForLinkLost() (connect it to the link-lost signal) and when its link
// check finds the link down.
#include <QPointer>
#include <array>

#include "common/AppState.h"
#include "displays/MonitorCentre.h"
#include "displays/ui/DisplayBase.h"

class QCheckBox;
class QFrame;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace tw {

class ModuleSession;
class Prompter;

class MonitorCentreWindow : public DisplayBase {
    Q_OBJECT
public:
    // session: owner of the monitor-check and alarm timers (may be null).
    // overScreen: the engine data screen, disabled while this window is open.
    // parent: the main window's client area (the window covers it and
    // centres its content).
    MonitorCentreWindow(AppState& state, ModuleSession* session, Prompter& prompter, QWidget* overScreen = nullptr,
                        QWidget* parent = nullptr);

    QCheckBox* checkBox(int channel) const { return ch_[std::size_t(channel)].check; }
    QRadioButton* highOption(int channel) const { return ch_[std::size_t(channel)].high; }
    QRadioButton* lowOption(int channel) const { return ch_[std::size_t(channel)].low; }
    QLineEdit* thresholdBox(int channel) const { return ch_[std::size_t(channel)].box; }
    QGroupBox* channelFrame(int channel) const { return ch_[std::size_t(channel)].frame; }
    QPushButton* applyButton() const { return apply_; }
    QPushButton* offButton() const { return off_; }
    QPushButton* closeButton() const { return close_; }
    QFrame* contentFrame() const { return content_; }

    // The set-up as the window shows it now.
    MonitorInputs inputs() const;

signals:
    // Text for status panel 5 of the main window.
    void statusPanel5(const QString& text);

public slots:
    void apply();
    void monitoringOff();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closing() override;

private:
    struct Channel {
        QCheckBox* check = nullptr;
        QGroupBox* frame = nullptr;
        QRadioButton* high = nullptr;
        QRadioButton* low = nullptr;
        QLineEdit* box = nullptr;
    };
    void build();
    void restore();
    void checkClicked(int channel);
    void setChannelEnabled(int channel, bool on);
    int channelOfBox(QObject* o) const;

    QPointer<ModuleSession> session_;
    Prompter& prompter_;
    std::array<Channel, MonChannelCount> ch_{};
    QFrame* content_ = nullptr;
    QPushButton* apply_ = nullptr;
    QPushButton* off_ = nullptr;
    QPushButton* close_ = nullptr;
};

}  // namespace tw
