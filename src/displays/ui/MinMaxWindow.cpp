#include "displays/ui/MinMaxWindow.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QKeyEvent>

#include "common/AppState.h"
#include "displays/ui/GaugeRefresh.h"
#include "params/ValueSet.h"

namespace tw {

namespace {

int Px(int twips) { return (twips + 7) / 15; }

QFont Font(int pixels, bool bold = false) {
    QFont f(QStringLiteral("Liberation Sans"));
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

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
    l->setFont(Font(pixels, true));
    return l;
}

}  // namespace

MinMaxWindow::MinMaxWindow(AppState& state, MinMaxKind kind, ValueSet& values, QWidget* dataScreen, QWidget* parent)
    : QWidget(parent), state_(state), values_(values), dataScreen_(dataScreen), tracker_(kind) {
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("frmMinMax"));
    setWindowTitle(QStringLiteral("MIN/MAX VALUE"));
    setFixedSize(Px(8460), Px(5610));
    setAutoFillBackground(true);

    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("lstRegister"));
    list_->setGeometry(8, 8, 262, height() - 16);
    list_->setFont(Font(13, true));

    const int x = 282, w = width() - x - 8;
    auto* minFrame = new QGroupBox(this);
    minFrame->setGeometry(x, 8, w, 96);
    auto* minCaption = new QLabel(QStringLiteral("MINIMUM VALUE"), minFrame);
    minCaption->setGeometry(8, 8, w - 16, 22);
    minCaption->setAlignment(Qt::AlignCenter);
    minCaption->setFont(Font(14, true));
    min_ = ValueLabel(minFrame, "lblMin", 28);
    min_->setGeometry(8, 36, w - 16, 50);

    unitsFrame_ = new QGroupBox(QStringLiteral("UNITS"), this);
    unitsFrame_->setObjectName(QStringLiteral("fraUnits"));
    unitsFrame_->setGeometry(x, 112, w, 150);
    unitsFrame_->setFont(Font(13, true));
    now_ = new QLabel(QStringLiteral("N/A"), unitsFrame_);
    now_->setObjectName(QStringLiteral("lblNow"));
    now_->setGeometry(8, 28, w - 16, 112);
    now_->setAlignment(Qt::AlignCenter);
    QFont big(QStringLiteral("Liberation Serif"));
    big.setPixelSize(64);
    big.setBold(true);
    now_->setFont(big);

    auto* maxFrame = new QGroupBox(this);
    maxFrame->setGeometry(x, 270, w, 96);
    auto* maxCaption = new QLabel(QStringLiteral("MAXIMUM VALUE"), maxFrame);
    maxCaption->setGeometry(8, 8, w - 16, 22);
    maxCaption->setAlignment(Qt::AlignCenter);
    maxCaption->setFont(Font(14, true));
    max_ = ValueLabel(maxFrame, "lblMax", 28);
    max_->setGeometry(8, 36, w - 16, 50);

    if (kind == MinMaxKind::Engine && dataScreen_) dataScreen_->setEnabled(false);
    list_->addItems(MinMaxTracker::Entries(kind));
    list_->setCurrentRow(0);
    connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { choose(list_->row(item)); });
    connect(list_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0 && row != tracker_.entry()) choose(row);
    });


    refresh_ = new GaugeRefresh(this, [this] { refresh(); });
    refresh_->watch(values_);
    choose(0);
}

MinMaxWindow::~MinMaxWindow() {
    if (!closed_ && dataScreen_) {
        dataScreen_->show();
        dataScreen_->setEnabled(true);
    }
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
    if (list_->currentRow() != entry) list_->setCurrentRow(entry);
    refresh_->schedule();
}

void MinMaxWindow::refresh() {
    if (closed_) return;
    if (!state_.LinkUp) {
        close();
        return;
    }
    const int field = tracker_.field();
    if (field < 0 || field >= values_.fieldCount()) return;
    if (tracker_.observe(values_.text(field))) showLabels();
}

void MinMaxWindow::closeEvent(QCloseEvent* e) {
    if (!closed_) {
        closed_ = true;
        refresh_->stop();
        if (dataScreen_) {
            dataScreen_->show();
            dataScreen_->setEnabled(true);
        }
        emit closed();
    }
    e->accept();
}

void MinMaxWindow::showEvent(QShowEvent* e) {
    // Centred in the client area of the window it is shown in.
    if (parentWidget()) move((parentWidget()->width() - width()) / 2, (parentWidget()->height() - height()) / 2);
    QWidget::showEvent(e);
}

// Esc on the window or on any control in it (keys the controls leave
// unhandled come up to the window).
void MinMaxWindow::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(e);
}

}  // namespace tw
