/*
 * Builds the min/max window and links its list to a MinMaxTracker. Choosing an entry, whether by
 * click, by row change or by a call to choose, hands the entry to the tracker, sets the units
 * frame title and schedules a refresh. Each value model notification feeds the chosen field's text
 * to the tracker. The three labels are copied from the tracker only when observe reports a change.
 */
#include "displays/ui/MinMaxWindow.h"

#include <QGroupBox>
#include <QLabel>
#include <QListWidget>

#include "common/AppState.h"
#include "common/ui/Fonts.h"
#include "common/ui/ScreenPlacement.h"
#include "params/ValueSet.h"

namespace tw {

namespace {

// Converts twips to pixels at 15 twips per pixel, rounded to nearest: 8460 x 5610 twips gives the
// 564 x 374 body.
int Px(int twips) { return (twips + 7) / 15; }

QLabel* ValueLabel(QWidget* parent, const char* name, int pixels) {
    auto* l = new QLabel(QStringLiteral("N/A"), parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setAlignment(Qt::AlignCenter);
    l->setFrameStyle(QFrame::Box | QFrame::Plain);
    l->setAutoFillBackground(true);
    QPalette pal = l->palette();
    pal.setColor(QPalette::Window, Qt::white);
    pal.setColor(QPalette::WindowText, Qt::black);
    l->setPalette(pal);
    l->setFont(PixelFont(FontRole::Sans, pixels, true));
    return l;
}

// A captioned frame holding the minimum or the maximum; returns its value label.
QLabel* ExtremeFrame(QWidget* parent, int x, int y, int w, const char* caption, const char* labelName) {
    auto* frame = new QGroupBox(parent);
    frame->setGeometry(x, y, w, 96);
    auto* title = new QLabel(QString::fromLatin1(caption), frame);
    title->setGeometry(8, 8, w - 16, 22);
    title->setAlignment(Qt::AlignCenter);
    title->setFont(PixelFont(FontRole::Sans, 14, true));
    QLabel* value = ValueLabel(frame, labelName, 28);
    value->setGeometry(8, 36, w - 16, 50);
    return value;
}

}  // namespace

MinMaxWindow::MinMaxWindow(AppState& state, MinMaxKind kind, ValueSet& values, QWidget* dataScreen, QWidget* parent)
    : DisplayBase(state, parent), values_(values), tracker_(kind) {
    setObjectName(QStringLiteral("frmMinMax"));
    setWindowTitle(QStringLiteral("MIN/MAX VALUE"));
    setAutoFillBackground(true);
    // The controls sit on a body of the design size under the caption strip.
    auto* body = new QWidget(this);
    body->setObjectName(QStringLiteral("body"));
    body->setFixedSize(Px(8460), Px(5610));

    list_ = new QListWidget(body);
    list_->setObjectName(QStringLiteral("lstRegister"));
    // The left column is 262 pixels wide. The right column starts at x 282 and takes the rest: 274
    // pixels of the 564-pixel body.
    list_->setGeometry(8, 8, 262, body->height() - 16);
    list_->setFont(PixelFont(FontRole::Sans, 13, true));

    const int x = 282, w = body->width() - x - 8;
    min_ = ExtremeFrame(body, x, 8, w, "MINIMUM VALUE", "lblMin");

    unitsFrame_ = new QGroupBox(QStringLiteral("UNITS"), body);
    unitsFrame_->setObjectName(QStringLiteral("fraUnits"));
    // Frames stack down the right column: minimum at 8..104, units at 112..262, maximum at
    // 270..366.
    unitsFrame_->setGeometry(x, 112, w, 150);
    unitsFrame_->setFont(PixelFont(FontRole::Sans, 13, true));
    now_ = new QLabel(QStringLiteral("N/A"), unitsFrame_);
    now_->setObjectName(QStringLiteral("lblNow"));
    now_->setGeometry(8, 28, w - 16, 112);
    now_->setAlignment(Qt::AlignCenter);
    now_->setFont(PixelFont(FontRole::Serif, 64, true));

    max_ = ExtremeFrame(body, x, 270, w, "MAXIMUM VALUE", "lblMax");

    centre(body);
    showCaption();
    // The window's fixed size is the body plus the caption strip's height.
    setFixedSize(body->width(), body->height() + captionHeight());

    // Only the engine screen is disabled; the data screen is shown again on closing.
    cover(dataScreen, kind == MinMaxKind::Engine, true);
    // Centred in the client area of the window it is shown in; over the
    // custom data list beside it whenever it has the keyboard.
    placeOnShow(Placement::CentreInParent);
    RaiseWithKeyboard(this);
    list_->addItems(MinMaxTracker::Entries(kind));
    // Row 0 is set before the signals are connected, so this does not call choose; the choose(0)
    // at the end does.
    list_->setCurrentRow(0);
    // A click chooses even the entry that is already current, which currentRowChanged would not
    // report.
    connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { choose(list_->row(item)); });
    connect(list_, &QListWidget::currentRowChanged, this, [this](int row) {
        // Skips row -1 and the row that is already the tracker's entry, so a row set by choose
        // itself does not choose again.
        if (row >= 0 && row != tracker_.entry()) choose(row);
    });

    follow(values_, [this] { refresh(); });
    choose(0);
}

QString MinMaxWindow::unitsCaption() const { return unitsFrame_->title(); }

void MinMaxWindow::showLabels() {
    if (now_->text() != tracker_.nowLabel()) now_->setText(tracker_.nowLabel());
    if (min_->text() != tracker_.minLabel()) min_->setText(tracker_.minLabel());
    if (max_->text() != tracker_.maxLabel()) max_->setText(tracker_.maxLabel());
}

void MinMaxWindow::choose(int entry) {
    tracker_.choose(entry);
    showLabels();
    unitsFrame_->setTitle(
        MinMaxTracker::EntryUnits(tracker_.kind(), entry, state_.Settings.TempUnit, state_.Settings.SpeedUnit));
    // Keeps the list in step when choose is called from outside it.
    if (list_->currentRow() != entry) list_->setCurrentRow(entry);
    scheduleRefresh();
}

void MinMaxWindow::refresh() {
    if (!linkStillUp()) return;
    const int field = tracker_.field();
    // A field beyond the model's count leaves the labels as they are.
    if (field < 0 || field >= values_.fieldCount()) return;
    // The result of observe decides whether the labels are rewritten.
    if (tracker_.observe(values_.text(field))) showLabels();
}

}  // namespace tw
