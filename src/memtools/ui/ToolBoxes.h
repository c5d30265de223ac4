#pragma once
// Controls shared by the memory scan and the two finders: hex entry boxes,
// delay boxes, the green-on-black activity box and the panel strip.
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QVector>

class QComboBox;
class QLabel;

namespace tw {

// Takes only hex digits (typed or pasted), shows upper case with the caret
// kept, selects its text when the focus enters; with `padOnLeave` a single
// character gets a "0" in front when the focus leaves.
class HexBox : public QLineEdit {
    Q_OBJECT
public:
    HexBox(const QString& text, int maxLength, bool padOnLeave, QWidget* parent = nullptr);

protected:
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    bool pad_;
};
// The same rules for the line edit of an editable combo box.
void MakeHexCombo(QComboBox* box, bool padOnLeave);

// Digits only, up to three; selects its text when the focus enters.
class DelayBox : public QLineEdit {
    Q_OBJECT
public:
    explicit DelayBox(QWidget* parent = nullptr);

protected:
    void focusInEvent(QFocusEvent* e) override;
};

// Read-only, green fixed-pitch text on black.
QPlainTextEdit* MakeActivityBox(const QString& name, QWidget* parent);
// Adds text at the end without a line break of its own.
void AppendRaw(QPlainTextEdit* box, const QString& text);

// A status bar of `count` text panels (index 1..count).
class PanelBar : public QStatusBar {
    Q_OBJECT
public:
    PanelBar(int count, QWidget* parent = nullptr);
    void setPanel(int index, const QString& text);
    QString panel(int index) const;

private:
    QVector<QLabel*> panels_;
};

}  // namespace tw
