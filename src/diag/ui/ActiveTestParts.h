#pragma once
// Building blocks of the active-test windows: the fonts, a framed pair of
// ON / OFF buttons, a framed single button, and a framed wheel with its
// value label and START button.
#include <QFont>
#include <QString>

class QGroupBox;
class QLabel;
class QPushButton;

namespace tw {

class Wheel;

namespace activeparts {

QGroupBox* OnOffFrame(const QString& caption, const QString& onName, const QString& offName, QPushButton*& on,
                      QPushButton*& off);
QGroupBox* OneButtonFrame(const QString& caption, const QString& buttonCaption, const QString& name,
                          QPushButton*& button);
// A horizontal wheel with buttons that stops at its ends (SpinOver false),
// laid out and then made live.
QGroupBox* WheelFrame(const QString& caption, const QString& wheelName, const QString& labelName,
                      const QString& startName, int min, int max, int value, const QString& labelText, Wheel*& wheel,
                      QLabel*& label, QPushButton*& start);

}  // namespace activeparts
}  // namespace tw
