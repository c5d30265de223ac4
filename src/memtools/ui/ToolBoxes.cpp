/*
 * Builds and styles the controls the memory tools share. Hex entry, whether a HexBox or the line
 * edit of a combo box passed to MakeHexCombo, uses one validator pattern, upper-casing through
 * UpperKeepingCaret, and the same focus rules. Those rules select all text on entry, deferred to
 * the event loop, and put a "0" before a lone character when LeavesForAnotherControl reports that
 * the keyboard moved on. The other functions each create, show or hide widgets with fixed names,
 * fonts and sizes. PanelBar keeps its labels in creation order so callers can address them by a
 * one-based index.
 */
#include "memtools/ui/ToolBoxes.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTableView>
#include <QTimer>

#include "common/ui/Fonts.h"
#include "common/ui/Prompter.h"
#include "common/ui/TypedList.h"

namespace tw {

namespace {
// A box pads as the keyboard moves on to another control (Tab, a click, an
// access key), not while its user is still in it: its drop-down list or a
// context menu opening, or another window becoming active. (A combo box's
// list, once open, takes the focus from the box a second time.)
bool LeavesForAnotherControl(const QFocusEvent* e) {
    // The reason check alone would still pad while a popup is open and the focus leaves for some
    // other reason, so an open popup also counts as staying in the box.
    return e->reason() != Qt::PopupFocusReason && e->reason() != Qt::ActiveWindowFocusReason &&
           !QApplication::activePopupWidget();
}
QValidator* HexValidator(QObject* parent) {
    // The pattern accepts empty text and any run of hex digits in either case, so a box can be
    // cleared. Length is left to the box's maxLength, and upper case to UpperKeepingCaret.
    return new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9A-Fa-f]*")), parent);
}
// The focus of an editable combo box is the box's own: the box hands its
// focus events to its line edit directly, past any filter on the edit, so
// the filter watches the box (and the edit, should the edit take the focus
// itself).
class ComboFocus : public QObject {
public:
    // The filter is a child of the edit, so Qt deletes it together with the edit.
    ComboFocus(QLineEdit* edit, bool pad) : QObject(edit), edit_(edit), pad_(pad) {}
    bool eventFilter(QObject*, QEvent* e) override {
        // The select is queued with the edit as context, so it runs after the focus-in has been
        // handled and is dropped if the edit is already gone.
        if (e->type() == QEvent::FocusIn) QTimer::singleShot(0, edit_, [ed = edit_] { ed->selectAll(); });
        // Only a single character is padded: "A" becomes "0A", while empty text and full-length
        // text stay as typed.
        if (e->type() == QEvent::FocusOut && pad_ && edit_->text().size() == 1 &&
            LeavesForAnotherControl(static_cast<QFocusEvent*>(e)))
            edit_->setText(QLatin1Char('0') + edit_->text());
        // Returning false lets the box and the edit still handle every event themselves.
        return false;
    }

private:
    QLineEdit* edit_;
    bool pad_;
};
}  // namespace

// The early return also ends the loop this function would start: setText emits textChanged again,
// and that second call finds the text already upper case.
void UpperKeepingCaret(QLineEdit* e) {
    const QString up = e->text().toUpper();
    if (up == e->text()) return;
    // setText moves the caret to the end, so the caret is read first. Typing "a" between the
    // digits of "12" gives "1A2" with the caret still after "A". Upper-casing hex digits never
    // changes the length, so the old position stays valid.
    const int caret = e->cursorPosition();
    e->setText(up);
    e->setCursorPosition(caret);
}

HexBox::HexBox(const QString& text, int maxLength, bool padOnLeave, QWidget* parent)
    : QLineEdit(text, parent), pad_(padOnLeave) {
    setMaxLength(maxLength);
    setValidator(HexValidator(this));
    setAlignment(Qt::AlignCenter);
    // Width grows with the digit count: a two-digit box is 2 × 14 + 16 = 44 pixels wide.
    setFixedWidth(maxLength * 14 + 16);
    // textChanged also fires on setText, so text put in by code is upper-cased as well as typed
    // text.
    connect(this, &QLineEdit::textChanged, this, [this] { UpperKeepingCaret(this); });
}

void HexBox::focusInEvent(QFocusEvent* e) {
    QLineEdit::focusInEvent(e);
    QTimer::singleShot(0, this, [this] { selectAll(); });
}

void HexBox::focusOutEvent(QFocusEvent* e) {
    // Padding happens before QLineEdit's own focus-out handling, so what that handling reports,
    // such as editingFinished, already sees the padded text.
    if (pad_ && text().size() == 1 && LeavesForAnotherControl(e)) setText(QLatin1Char('0') + text());
    QLineEdit::focusOutEvent(e);
}

void MakeHexCombo(QComboBox* box, bool padOnLeave) {
    MakeTypedList(box);
    QLineEdit* edit = box->lineEdit();
    edit->setValidator(HexValidator(edit));
    QObject::connect(edit, &QLineEdit::textChanged, edit, [edit] { UpperKeepingCaret(edit); });
    auto* focus = new ComboFocus(edit, padOnLeave);
    box->installEventFilter(focus);
    edit->installEventFilter(focus);
}

DelayBox::DelayBox(QWidget* parent) : QLineEdit(parent) {
    setMaxLength(3);
    // Zero to three digits, so the box holds 0..999 or empty text. Unlike HexBox it never pads.
    setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,3}")), this));
    setAlignment(Qt::AlignCenter);
    setFixedWidth(50);
}

void DelayBox::focusInEvent(QFocusEvent* e) {
    QLineEdit::focusInEvent(e);
    QTimer::singleShot(0, this, [this] { selectAll(); });
}

QPlainTextEdit* MakeActivityBox(const QString& name, QWidget* parent) {
    auto* box = new QPlainTextEdit(parent);
    box->setObjectName(name);
    box->setReadOnly(true);
    box->setFont(PointFont(FontRole::Monospace, 9, false));
    QPalette p = box->palette();
    p.setColor(QPalette::Base, Qt::black);
    p.setColor(QPalette::Text, QColor(0, 255, 0));
    box->setPalette(p);
    // With the scroll bar always shown, the text width does not jump when the log first outgrows
    // the box.
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    return box;
}

void AppendRaw(QPlainTextEdit* box, const QString& text) {
    // A separate cursor on the document adds text to the last line, where appendPlainText would
    // start a new paragraph; the view's own caret and selection stay as they were.
    QTextCursor c(box->document());
    c.movePosition(QTextCursor::End);
    c.insertText(text);
}

PanelBar::PanelBar(int count, QWidget* parent) : QStatusBar(parent) {
    setSizeGripEnabled(false);
    for (int i = 0; i < count; ++i) {
        auto* l = new QLabel(this);
        // Names run Panel1..PanelN, matching the one-based index of setPanel and panel.
        l->setObjectName(QStringLiteral("Panel%1").arg(i + 1));
        l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        l->setMinimumWidth(120);
        // Stretch 1 on every panel shares the bar's width equally, with no panel narrower than 120
        // pixels.
        addPermanentWidget(l, 1);
        panels_ << l;
    }
}

void PanelBar::setPanel(int index, const QString& text) {
    // Indices outside 1..count, including 0, are ignored: setPanel(3, ...) on a two-panel bar does
    // nothing.
    if (index >= 1 && index <= panels_.size()) panels_[index - 1]->setText(text);
}

QString PanelBar::panel(int index) const {
    return index >= 1 && index <= panels_.size() ? panels_[index - 1]->text() : QString();
}

QGridLayout* CentreFrame(QWidget* owner, QWidget* frame) {
    // The layout is installed on owner. The frame sits in the middle cell, and the equal stretch
    // in the outer rows and columns splits the spare space evenly around it.
    auto* outer = new QGridLayout(owner);
    outer->addWidget(frame, 1, 1);
    outer->setRowStretch(0, 1);
    outer->setRowStretch(2, 1);
    outer->setColumnStretch(0, 1);
    outer->setColumnStretch(2, 1);
    return outer;
}

QLabel* MakeLogo(const QString& text, QWidget* parent) {
    auto* logo = new QLabel(text, parent);
    logo->setObjectName(QStringLiteral("lblLogo"));
    logo->setFont(PointFont(FontRole::Serif, 20, true));
    logo->setAlignment(Qt::AlignCenter);
    return logo;
}

QTableView* MakeByteGrid(QAbstractItemModel* model, QWidget* parent) {
    auto* grid = new QTableView(parent);
    grid->setObjectName(QStringLiteral("GridECURom"));
    grid->setModel(model);
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid->horizontalHeader()->setDefaultSectionSize(40);  // 600 twips
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid->verticalHeader()->setDefaultSectionSize(20);
    // A fixed header width equal to a column width.
    grid->verticalHeader()->setFixedWidth(40);
    grid->verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return grid;
}

QPushButton* MakeToolButton(const char* name, const QString& text, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setFont(PointFont(FontRole::Serif, 12, false));
    b->setMinimumHeight(32);
    return b;
}

void MakeProgressStrip(QWidget* parent, QLabel** label, QProgressBar** bar) {
    *label = new QLabel(parent);
    (*label)->setObjectName(QStringLiteral("lblProgressLabel"));
    (*label)->setFont(PointFont(FontRole::Serif, 8, false));
    *bar = new QProgressBar(parent);
    (*bar)->setObjectName(QStringLiteral("ProgressBar1"));
    (*bar)->setTextVisible(false);
    (*bar)->setFixedHeight(16);
}

void ShowProgressStrip(QLabel* label, QProgressBar* bar, const QString& text, int maximum) {
    bar->setRange(0, maximum);
    bar->setValue(0);
    bar->show();
    label->setText(text);
    label->show();
    // repaint paints the label at once, where update would wait for the next pass of the event
    // loop.
    label->repaint();
}

void HideProgressStrip(QLabel* label, QProgressBar* bar) {
    label->hide();
    bar->hide();
}

bool ConfirmReplace(Prompter& prompter, QWidget* parent, const QString& path, const QString& title) {
    const auto answer = prompter.message(
        parent, {QFileInfo(path).fileName() + QStringLiteral(" already exists.\nDo you want to replace it?"), title,
                 Prompter::Icon::Exclamation},
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    // Any answer other than Yes, including closing the box, counts as No.
    return answer == QMessageBox::Yes;
}

}  // namespace tw
