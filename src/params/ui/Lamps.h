#pragma once
// The indicator pictures shared by the status bar and every data screen:
// round lamps drawn by our own painter code. Index = tw::Picture
// (0 and 2 black, 1 green, 3 red, 4 yellow).
#include <QLabel>
#include <QPixmap>

#include "params/ValueSet.h"

namespace tw {

// Default lamp size in device-independent pixels (240 twips).
inline constexpr int kLampSize = 16;

// The lamp picture of an indicator index; an unknown index gives the black lamp.
QPixmap IndicatorPixmap(int picture, int size = kLampSize);

// A label that shows one indicator picture.
class LampLabel : public QLabel {
    Q_OBJECT
public:
    explicit LampLabel(QWidget* parent = nullptr, int size = kLampSize);
    int picture() const { return picture_; }
    void setPicture(int picture);

private:
    int picture_ = -1;
    int size_;
};

}  // namespace tw
