#pragma once
// A progress bar drawn with two gradients: the background graded between two
// colours and the filled part between two others, with a text drawn inside.
// Border style, blend, fade and fade style choose how it is drawn; key
// presses are reported and passed on to the parent (so Esc still closes the
// window it sits on).
#include <QColor>
#include <QPalette>
#include <QWidget>

namespace tw {

struct BarStyle;

// A stored colour number (blue * 65536 + green * 256 + red, or 0x80000000
// plus a system colour index) as a colour of `palette`.
QColor StoredColourToQColor(qint32 stored, const QPalette& palette);

class GradientBar : public QWidget {
    Q_OBJECT
public:
    explicit GradientBar(QWidget* parent = nullptr);

    double value() const { return value_; }
    void setValue(double v);
    double minimum() const { return min_; }
    void setMinimum(double v);
    double maximum() const { return max_; }
    void setMaximum(double v);

    QString text() const { return text_; }
    void setText(const QString& t);

    // Background gradient (fadebg1, fadebg2), fill gradient (fadefg1,
    // fadefg2) and text colour (forecolor).
    QColor background1() const { return bg1_; }
    QColor background2() const { return bg2_; }
    QColor fill1() const { return fg1_; }
    QColor fill2() const { return fg2_; }
    QColor textColour() const { return fore_; }
    void setBackgroundColours(const QColor& c1, const QColor& c2);
    void setFillColours(const QColor& c1, const QColor& c2);
    void setTextColour(const QColor& c);

    // 0 none, 1 flat line, 2 sunken, 3 raised, 4 etched, 5 bump, 6 double
    // line; other numbers draw as the nearest of these.
    int borderStyle() const { return border_; }
    void setBorderStyle(int s);
    // Softness of the filled part's leading edge: 0 hard, up to 6 blending
    // over 6 x 2 pixels into the background.
    int blend() const { return blend_; }
    void setBlend(int b);
    // 0 plain (first colours only), 1 graded along the bar, 2 graded across.
    int fade() const { return fade_; }
    void setFade(int f);
    // 0 one way (first colour to second), 1 mirrored (first, second, first).
    int fadeStyle() const { return fadeStyle_; }
    void setFadeStyle(int s);

    // Border, blend, fade, fade style and the five bar colours of a stored
    // style (the bar-style settings' live sample).
    void setStoredStyle(const BarStyle& style);

    // The filled fraction 0..1 of the length.
    double fraction() const;

    QSize sizeHint() const override { return {200, 30}; }

signals:
    void keyPressed(int key);

protected:
    void paintEvent(QPaintEvent*) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    double value_ = 0;
    double min_ = 0;
    double max_ = 10000;
    QString text_;
    QColor bg1_ = QColor(0xFF, 0xFF, 0xC0);
    QColor bg2_ = QColor(0xFF, 0xFF, 0xFF);
    QColor fg1_ = QColor(0x00, 0x00, 0xFF);
    QColor fg2_ = QColor(0xFF, 0xC0, 0xFF);
    QColor fore_ = QColor(0, 0, 0);
    int border_ = 3;
    int blend_ = 4;
    int fade_ = 2;
    int fadeStyle_ = 0;
};

}  // namespace tw
