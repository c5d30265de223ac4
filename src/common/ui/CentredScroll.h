#pragma once
// The content frame of a child screen of the main window, centred in the
// room the screen has for it and scrolled where that room is too small.
class QScrollArea;
class QWidget;

namespace tw {

// Puts `frame` into a scroll area of `screen` ("clientScroll") that centres
// it where the room is big enough and scrolls to every part of it where the
// room is smaller (a taskbar leaves the main window less than the whole
// screen). The frame keeps its size; the scroll area is for the screen's
// layout. The scroll area itself never takes the keyboard: Tab goes from
// control to control of the frame, and scrolls to each.
QScrollArea* MakeCentredScroll(QWidget* frame, QWidget* screen);

}  // namespace tw
