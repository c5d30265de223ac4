#pragma once
// Small building blocks of the A/T, HICAS, A/C and engine part 2 screens and
// the custom data list: fonts, captions, unit captions and the buttons that
// open another window by its registered name.
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QString>

namespace tw {

class DataScreen;

// Liberation Serif (for the old Times New Roman) at `points`.
QFont SerifFont(qreal points, bool bold = false);
// DejaVu Sans 6 bold (for the old Tahoma 6 bold): unit captions.
QFont SmallBoldFont();

// A bold caption label (`Label1` element or a switch row caption).
QLabel* MakeCaption(const QString& objectName, const QString& text, QWidget* parent,
                    Qt::Alignment align = Qt::AlignRight | Qt::AlignVCenter, qreal points = 12);
// A small unit caption ("KPH", "Deg {C}", "Raw").
QLabel* MakeUnitCaption(const QString& objectName, const QString& text, QWidget* parent,
                        Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter);
// A titled frame with a bold title.
QGroupBox* MakeFrame(const QString& objectName, const QString& title, QWidget* parent);

// A button that opens the window registered as `windowName` with the screen
// as its context (hiding the screen first when `hidesScreen`). Disabled while
// no such window is registered.
QPushButton* MakeLaunchButton(DataScreen& screen, const QString& objectName, const QString& text,
                              const QString& windowName, QWidget* parent, bool hidesScreen = false);

}  // namespace tw
