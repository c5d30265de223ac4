/*
 * Builds and runs the power-balance test window over a PowerBalanceTest, which owns the sequencing
 * and sampling and talks to the window only through its signals. phaseChanged repaints the grid,
 * the status and the enabled state; sampled updates the speed figure and bar; reportEntry appends
 * to the SUMMARY page; settingsChanged fills the OPTION page. User actions go the other way, as
 * direct calls on the test. The closing steps (test closed, data screen shown, main window
 * released) run once, from closeEvent or, for a window deleted without closing, from the
 * destructor, with closed_ as the guard between them.
 */
#include "diag/ui/BalanceTestWindow.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShortcut>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QVBoxLayout>

#include "common/ui/ScreenPlacement.h"
#include "common/ui/Fonts.h"
#include "common/AppState.h"
#include "common/ui/InputHold.h"
#include "common/ui/WindowOwner.h"
#include "diag/ui/ActiveTestParts.h"
#include "link/StreamRequests.h"
#include "common/ui/Prompter.h"

namespace tw {

namespace {
constexpr int kColumnWidth = 90;  // 1350 twips
const QString kTitle = QStringLiteral("POWER BALANCE TEST");
}  // namespace

BalanceTestWindow::BalanceTestWindow(AppState& state, std::unique_ptr<CommandWire> wire, Prompter& prompter,
                                     QWidget* disableWhileOpen, QWidget* dataScreen)
    : QWidget(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                           Qt::MSWindowsFixedSizeDialogHint),
      state_(state),
      wire_(std::move(wire)),
      prompter_(prompter),
      disabled_(disableWhileOpen),
      dataScreen_(dataScreen) {
    // The test is built on the wire this window owns, so the wire must stay alive as long as the
    // test does.
    test_ = std::make_unique<PowerBalanceTest>(state_, *wire_);
    setWindowTitle(kTitle);
    setFont(PixelFont(FontRole::SmallSans, 10));
    setFixedSize(606, 468);  // 9090 x 7020 twips
    FixInPlace(this);
    FrameFit::centre(this);  // centred on the screen, its frame included
    build();

    // These connections are made before loadSettings below, so any settingsChanged that loading
    // emits already reaches showSettings and fills the OPTION boxes that build() created.
    connect(test_.get(), &PowerBalanceTest::phaseChanged, this, &BalanceTestWindow::showPhase);
    connect(test_.get(), &PowerBalanceTest::sampled, this, &BalanceTestWindow::showSample);
    connect(test_.get(), &PowerBalanceTest::reportEntry, this, &BalanceTestWindow::appendEntry);
    connect(test_.get(), &PowerBalanceTest::settingsChanged, this, &BalanceTestWindow::showSettings);
    // With WA_DeleteOnClose set by Create, a lost link closes the window and then deletes it.
    connect(test_.get(), &PowerBalanceTest::linkLost, this, &QWidget::close);

    // load: settings, main window off, grid, 4 cylinders, the sampler on
    test_->loadSettings();
    if (disabled_) HoldInput(disabled_, true, this);
    showPhase();
    // The checked option and the count given to the test must agree: the first option is 4
    // cylinders.
    optCyl_[0]->setChecked(true);
    test_->setCylinderCount(4);
    test_->startSampler();

    // Esc is caught with a window-wide shortcut, so it closes the window from whichever child has
    // the focus.
    auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    esc->setContext(Qt::WindowShortcut);
    connect(esc, &QShortcut::activated, this, &QWidget::close);
}

BalanceTestWindow::~BalanceTestWindow() {
    // Only a window that was never closed gets here with closed_ false; otherwise closeEvent has
    // already run these steps and they must not run twice.
    if (!closed_) {
        test_->close();
        if (dataScreen_) dataScreen_->show();
        if (disabled_) HoldInput(disabled_, false, this);
    }
}

BalanceTestWindow* BalanceTestWindow::Create(AppState& state, SerialLink& port, Prompter& prompter,
                                             QWidget* mainWindow, QWidget* engineScreen, StreamEndingFn ending) {
    auto* w = new BalanceTestWindow(
        state, std::make_unique<SerialCommandWire>(state, port, RequestEngineStream, std::move(ending)), prompter,
        mainWindow, engineScreen);
    // Closing therefore deletes the window, and the destructor then finds closed_ set.
    w->setAttribute(Qt::WA_DeleteOnClose);
    return w;
}

QRadioButton* BalanceTestWindow::cylinderOption(int count) const {
    // Any count other than 4, 6 or 8 gives null.
    return count == 4 ? optCyl_[0] : count == 6 ? optCyl_[1] : count == 8 ? optCyl_[2] : nullptr;
}

void BalanceTestWindow::build() {
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(6, 6, 6, 6);
    v->setSpacing(5);

    // top: cylinder options, START, STOP
    auto* top = new QHBoxLayout;
    cylFrame_ = new QGroupBox;
    auto* opts = new QHBoxLayout(cylFrame_);
    opts->setContentsMargins(8, 4, 8, 4);
    const char* optNames[3] = {"optCyl4", "optCyl6", "optCyl8"};
    const int counts[3] = {4, 6, 8};
    for (int i = 0; i < 3; ++i) {
        optCyl_[i] = new QRadioButton(QStringLiteral("%1 CYLINDERS").arg(counts[i]));
        optCyl_[i]->setObjectName(QString::fromLatin1(optNames[i]));
        opts->addWidget(optCyl_[i]);
        const int n = counts[i];
        // n is captured by value, so each option keeps its own count after the loop ends.
        connect(optCyl_[i], &QRadioButton::clicked, this, [this, n] { test_->setCylinderCount(n); });
    }
    cmdStart_ = new QPushButton(QStringLiteral("&START"));
    cmdStart_->setObjectName(QStringLiteral("cmdStart"));
    cmdStop_ = new QPushButton(QStringLiteral("STOP"));
    cmdStop_->setObjectName(QStringLiteral("cmdStop"));
    cmdStop_->setEnabled(false);
    for (QPushButton* b : {cmdStart_, cmdStop_}) {
        b->setToolTip(QStringLiteral("PAUSE"));
        b->setFixedSize(90, 30);
        b->setAutoDefault(false);
    }
    top->addWidget(cylFrame_, 1);
    top->addWidget(cmdStart_);
    top->addWidget(cmdStop_);
    v->addLayout(top);
    // START switches to the TEST RESULT page and repaints at once, without waiting for a
    // phaseChanged signal, so START and STOP swap straight away.
    connect(cmdStart_, &QPushButton::clicked, this, [this] {
        test_->start();
        tabs_->setCurrentIndex(0);
        showPhase();
    });
    connect(cmdStop_, &QPushButton::clicked, this, [this] { test_->stop(); });

    // tabs
    tabs_ = new QTabWidget;
    tabs_->setObjectName(QStringLiteral("SSTab1"));
    auto* result = new QWidget;
    auto* rv = new QVBoxLayout(result);
    grid_ = new QTableWidget(PowerBalanceTest::kRows, PowerBalanceTest::kColumns);
    grid_->setObjectName(QStringLiteral("MSFlexGrid1"));
    grid_->horizontalHeader()->hide();
    grid_->verticalHeader()->hide();
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionMode(QAbstractItemView::NoSelection);
    grid_->setFocusPolicy(Qt::NoFocus);
    grid_->verticalHeader()->setDefaultSectionSize(22);
    for (int c = 0; c < PowerBalanceTest::kColumns; ++c) grid_->setColumnWidth(c, kColumnWidth);
    for (int r = 0; r < PowerBalanceTest::kRows; ++r) {
        for (int c = 0; c < PowerBalanceTest::kColumns; ++c) {
            auto* item = new QTableWidgetItem;
            item->setTextAlignment(Qt::AlignCenter);
            // Row 0 and column 0 take the button colour, which marks them as headings; the text of
            // every cell comes from test_->cell().
            if (r == 0 || c == 0) item->setBackground(palette().color(QPalette::Button));
            grid_->setItem(r, c, item);
        }
    }
    // The grid is sized to exactly its 22-pixel rows and 90-pixel columns, plus 4 pixels for its
    // frame, so every cell shows and the scroll bars can be turned off.
    grid_->setFixedSize(kColumnWidth * PowerBalanceTest::kColumns + 4, 22 * PowerBalanceTest::kRows + 4);
    grid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lblStatus_ = new QLabel(QStringLiteral("-STATUS-"));
    lblStatus_->setObjectName(QStringLiteral("lblStatus"));
    lblStatus_->setAlignment(Qt::AlignCenter);
    lblStatus_->setFont(PixelFont(FontRole::SmallSans, 13, true));
    rv->addWidget(grid_, 0, Qt::AlignHCenter);
    rv->addWidget(lblStatus_);
    tabs_->addTab(result, QStringLiteral("TEST RESULT"));

    txtSummary_ = new QTextEdit;
    txtSummary_->setObjectName(QStringLiteral("txtSummary"));
    txtSummary_->setReadOnly(true);
    txtSummary_->setFont(PointFont(FontRole::Monospace, 9, false));
    txtSummary_->setLineWrapMode(QTextEdit::NoWrap);
    tabs_->addTab(txtSummary_, QStringLiteral("SUMMARY"));

    auto* option = new QWidget;
    auto* og = new QGridLayout(option);
    og->setContentsMargins(12, 10, 12, 10);
    og->setVerticalSpacing(8);
    og->addWidget(new QLabel(QStringLiteral("CYLINDER TEST OPTIONS:")), 0, 0, 1, 2);
    og->addWidget(new QLabel(QStringLiteral("SAMPLE TIME CYLINDER OFF (SECONDS)...")), 1, 0);
    txtOffSample_ = new QLineEdit;
    txtOffSample_->setObjectName(QStringLiteral("txtOffSample"));
    og->addWidget(new QLabel(QStringLiteral("STABLIZE RPM (SECONDS)...")), 2, 0);
    txtStable_ = new QLineEdit;
    txtStable_->setObjectName(QStringLiteral("txtStable"));
    for (QLineEdit* e : {txtOffSample_, txtStable_}) {
        // One character per box limits each time to a single digit; saveSettings does the checking
        // of what was typed.
        e->setMaxLength(1);
        e->setAlignment(Qt::AlignCenter);
        e->setFixedWidth(32);
    }
    og->addWidget(txtOffSample_, 1, 1, Qt::AlignLeft);
    og->addWidget(txtStable_, 2, 1, Qt::AlignLeft);
    og->addWidget(new QLabel(QStringLiteral("SELECT PROGRESS BAR RANGE:")), 3, 0, 1, 2);
    optBar1_ = new QRadioButton(QStringLiteral("RPM BAR 0 - 3000 RPM"));
    optBar1_->setObjectName(QStringLiteral("optBar1"));
    // the caption names the range the bar really uses
    optBar2_ = new QRadioButton(QStringLiteral("RPM BAR 0 - 1200 RPM"));
    optBar2_->setObjectName(QStringLiteral("optBar2"));
    og->addWidget(optBar1_, 4, 0, 1, 2);
    og->addWidget(optBar2_, 5, 0, 1, 2);
    chkBalance2nd_ = new QCheckBox(QStringLiteral("USE 2ND METHOD (POWER BALANCE):"));
    chkBalance2nd_->setObjectName(QStringLiteral("chkBalance2nd"));
    og->addWidget(chkBalance2nd_, 6, 0, 1, 2);
    cmdSave_ = new QPushButton(QStringLiteral("&SAVE"));
    cmdSave_->setObjectName(QStringLiteral("cmdSave"));
    cmdSave_->setFixedSize(90, 28);
    cmdSave_->setAutoDefault(false);
    og->addWidget(cmdSave_, 7, 0, Qt::AlignLeft);
    og->setRowStretch(8, 1);
    og->setColumnStretch(2, 1);
    tabs_->addTab(option, QStringLiteral("OPTION"));
    connect(cmdSave_, &QPushButton::clicked, this, &BalanceTestWindow::onSave);
    // a tab change discards edits that were not saved
    connect(tabs_, &QTabWidget::currentChanged, this, [this] { test_->loadSettings(); });
    v->addWidget(tabs_, 1);

    // below the tabs: engine speed, bar and its scale
    auto* bottom = new QHBoxLayout;
    lblRpm_ = new QLabel(QStringLiteral("0"));
    lblRpm_->setObjectName(QStringLiteral("lblRpm"));
    lblRpm_->setFont(PixelFont(FontRole::Sans, 30, true));
    lblRpm_->setFixedWidth(110);
    lblRpm_->setAlignment(Qt::AlignCenter);
    auto* barBox = new QVBoxLayout;
    barBox->setSpacing(0);
    bar_ = new QProgressBar;
    bar_->setObjectName(QStringLiteral("ProgressBar1"));
    bar_->setMinimum(0);
    // The bar starts at 3000, the range of the first option, until showSettings applies the saved
    // range.
    bar_->setMaximum(3000);
    bar_->setTextVisible(false);
    bar_->setFixedHeight(18);
    barBox->addWidget(bar_);
    auto* scaleRow = new QHBoxLayout;
    const char* scaleTexts[3] = {"0", "1500", "3000"};
    for (int i = 0; i < 3; ++i) {
        // The "|" above each number draws a tick mark under the bar.
        scale_[i] = new QLabel(QStringLiteral("|\n") + QString::fromLatin1(scaleTexts[i]));
        scale_[i]->setObjectName(QStringLiteral("Label3_%1").arg(i));
        scale_[i]->setAlignment((i == 0 ? Qt::AlignLeft : i == 1 ? Qt::AlignHCenter : Qt::AlignRight) | Qt::AlignTop);
        scaleRow->addWidget(scale_[i], 1);
    }
    barBox->addLayout(scaleRow);
    bottom->addWidget(lblRpm_);
    bottom->addLayout(barBox, 1);
    v->addLayout(bottom);
}

void BalanceTestWindow::showSettings() {
    txtOffSample_->setText(QString::number(test_->cylOffSeconds()));
    txtStable_->setText(QString::number(test_->stableSeconds()));
    const int range = test_->barRange();
    // A saved range of 1 or 2 picks an option and sets the bar. Any other value leaves both the
    // options and the bar as they were, although the two time boxes have already been filled.
    if (range != 1 && range != 2) return;  // neither option, the bar as it was
    (range == 1 ? optBar1_ : optBar2_)->setChecked(true);
    // The scale follows the maximum: a maximum of 1200 gives labels 0, 600 and 1200. The left
    // label is never rewritten.
    const int max = test_->barMax();
    bar_->setMaximum(max);
    scale_[1]->setText(QStringLiteral("|\n") + QString::number(max / 2));
    scale_[2]->setText(QStringLiteral("|\n") + QString::number(max));
}

void BalanceTestWindow::showPhase() {
    // Every cell is rewritten from the test on each phase change, so the grid never holds its own
    // state.
    for (int r = 0; r < PowerBalanceTest::kRows; ++r)
        for (int c = 0; c < PowerBalanceTest::kColumns; ++c) grid_->item(r, c)->setText(test_->cell(r, c));
    lblStatus_->setText(test_->status());
    const bool running = test_->running();
    cmdStart_->setEnabled(!running);
    cmdStop_->setEnabled(running);
    // While the test runs the tabs cannot be changed, but the TEST RESULT
    // page it shows (the grid and the status) stays readable, not greyed.
    tabs_->tabBar()->setEnabled(!running);
    // Index 0 is skipped, so TEST RESULT stays enabled while the other pages are greyed.
    for (int i = 1; i < tabs_->count(); ++i) tabs_->setTabEnabled(i, !running);
    // The cylinder count cannot be changed while a test runs.
    cylFrame_->setEnabled(!running);
}

void BalanceTestWindow::showSample() {
    // The figure is written only when it differs, which avoids redrawing at every sample.
    if (lblRpm_->text() != test_->rpmText()) lblRpm_->setText(test_->rpmText());
    // The value is capped at the bar's maximum. For example, 1500 on a bar of 1200 sets 1200, so a
    // speed above the range shows a full bar.
    if (bar_->value() != test_->barValue()) bar_->setValue(std::min(test_->barValue(), bar_->maximum()));
}

void BalanceTestWindow::appendEntry(const QString& text) {
    // at the end of the report whatever is selected; the box is read-only
    QTextCursor c(txtSummary_->document());
    c.movePosition(QTextCursor::End);
    // Every entry is preceded by a newline, so in an empty box the first entry lands on the second
    // line.
    c.insertText(QStringLiteral("\n") + text);
}

void BalanceTestWindow::onSave() {
    // 0 is passed when neither range option is checked.
    const int choice = optBar1_->isChecked() ? 1 : optBar2_->isChecked() ? 2 : 0;
    const QString error = test_->saveSettings(txtOffSample_->text(), txtStable_->text(), choice);
    // An empty string from saveSettings means the settings were saved; any other text is shown as
    // a warning under the window title.
    if (!error.isEmpty()) prompter_.message(this, {error, kTitle, Prompter::Icon::Exclamation});
}

void BalanceTestWindow::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // The data screen is hidden each time this window is shown, and only closing shows it again.
    if (dataScreen_) dataScreen_->hide();
}

void BalanceTestWindow::closeEvent(QCloseEvent* e) {
    // closed_ is set first, so a second close request, or the destructor, repeats none of these
    // steps.
    if (!closed_) {
        closed_ = true;
        test_->close();
        if (dataScreen_) dataScreen_->show();
        if (disabled_) HoldInput(disabled_, false, this);
    }
    e->accept();
}

}  // namespace tw
