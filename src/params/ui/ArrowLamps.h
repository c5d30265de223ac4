#pragma once
// Arrow pictures of the A/T position lamps and the HICAS steering direction:
// a green arrow when lit, the same arrow in grey when dark, pointing right
// (at its letter) or left. Drawn by our own painter code.
#include <QLabel>
#include <QPixmap>

namespace tw {

inline constexpr int kArrowWidth = 40;
inline constexpr int kArrowHeight = 28;

QPixmap ArrowPixmap(bool lit, bool pointsLeft, int width = kArrowWidth, int height = kArrowHeight);

// A label that shows one arrow, lit or dark.
class ArrowLamp : public QLabel {
    Q_OBJECT
public:
    ArrowLamp(const QString& objectName, bool pointsLeft, QWidget* parent = nullptr, int width = kArrowWidth,
              int height = kArrowHeight);
    bool lit() const { return lit_; }
    void setLit(bool lit);

private:
    void repaintArrow();

    bool lit_ = false;
    bool left_;
    int width_;
    int height_;
};

}  // namespace tw
