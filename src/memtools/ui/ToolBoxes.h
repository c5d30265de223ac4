#pragma once
// Controls shared by the memory tools: hex entry boxes, delay boxes, the
// green-on-black activity box and the panel strip of the memory scan and the
// two finders; the fonts, the centred frame, the byte grid, the buttons and
// the progress strip of the ROM window and the memory viewer.
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QVector>

class QAbstractItemModel;
class QComboBox;
class QGridLayout;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableView;

namespace tw {

class Prompter;

// Takes only hex digits (typed or pasted), shows upper case with the caret
// kept, selects its text when the focus enters; with `padOnLeave` a single
// character gets a "0" in front when the keyboard moves on to another control
// (not when a list or menu opens over it or another window becomes active).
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


// Upper-cases the box's text, caret kept where it was.
void UpperKeepingCaret(QLineEdit* box);

// Puts `frame` in the middle of `owner` (a grid with stretch on every side).
QGridLayout* CentreFrame(QWidget* owner, QWidget* frame);

// The large bold caption at the top of a tool window.
QLabel* MakeLogo(const QString& text, QWidget* parent);

// "GridECURom": a read-only grid of byte cells over `model`, 40-pixel
// columns, 20-pixel rows, a 40-pixel row header with centred text.
QTableView* MakeByteGrid(QAbstractItemModel* model, QWidget* parent);

// A tool button by its name: Serif 12, at least 32 pixels high.
QPushButton* MakeToolButton(const char* name, const QString& text, QWidget* parent);

// The progress strip: "lblProgressLabel" (Serif 8) over "ProgressBar1"
// (no text, 16 pixels high).
void MakeProgressStrip(QWidget* parent, QLabel** label, QProgressBar** bar);
// Shows the strip with `text`, the bar at 0 of `maximum`; hides it again.
void ShowProgressStrip(QLabel* label, QProgressBar* bar, const QString& text, int maximum);
void HideProgressStrip(QLabel* label, QProgressBar* bar);

// The save dialogs' second question, for a name the dialog did not ask about:
// "<name> already exists. Do you want to replace it?" (Yes / No, No the
// default) over `parent`. True for Yes.
bool ConfirmReplace(Prompter& prompter, QWidget* parent, const QString& path, const QString& title);

}  // namespace tw
