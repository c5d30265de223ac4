#pragma once
// What the recorder and the playback window share of the LOG CONTROLLER look.
#include <QSize>
#include <QString>

class QFrame;
class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace tw {

// Names the window, captions it "LOG CONTROLLER", deletes it on close, gives
// it the bold 9-point sans font and a sunken frame inside a 6-pixel margin.
// Returns the frame; `outer` receives the window's layout.
QFrame* BeginLogController(QWidget* window, const QString& objectName, QVBoxLayout** outer);

// A controller button with its object name, caption, tool tip and minimum size.
QPushButton* ControllerButton(QWidget* parent, const char* name, const QString& caption, const QString& tip,
                              QSize minimum);

// The three-panel status bar "StatusBar1" under the frame: sunken panels of
// the minimum `widths`, the first one taking the spare width, starting at
// "STATUS:  -----" and "FRAME:". `panels` receives them.
void AddControllerStatusBar(QWidget* window, QVBoxLayout* outer, const int (&widths)[3], QLabel* (&panels)[3]);

// Esc on the window or any of its controls closes it.
void CloseOnEscape(QWidget* window);

// The window at its size hint, fixed, centred on the screen with its frame.
void FixAndCentre(QWidget* window);

}  // namespace tw
