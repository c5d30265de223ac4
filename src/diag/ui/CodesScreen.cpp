#include "diag/ui/CodesScreen.h"

#include <QCheckBox>
#include <QEvent>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>

#include "common/AppState.h"
#include "diag/CodeDatabase.h"
#include "diag/CodeDescriptions.h"
#include "link/FrameDispatch.h"
#include "link/ModuleSession.h"
#include "link/SerialLink.h"
#include "common/ui/CaptionBar.h"
#include "common/ui/CentredScroll.h"
#include "common/ui/Prompter.h"

namespace tw {

namespace {

constexpr int kTwipsPerPixel = 15;
constexpr int kRowHeight = 20;  // a grid row, where there is room

// Shares the grid's height among its rows, from a line of text each up to
// the full row height.
class RowsFitHeight : public QObject {
public:
    RowsFitHeight(QTableWidget* grid, int rowMin) : QObject(grid), grid_(grid), rowMin_(rowMin) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == grid_ && event->type() == QEvent::Resize) {
            const int free = grid_->viewport()->height() / std::max(1, grid_->rowCount());
            grid_->verticalHeader()->setDefaultSectionSize(std::clamp(free, rowMin_, kRowHeight));
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QTableWidget* grid_;
    int rowMin_;
};
const QString kCountCaption = QStringLiteral("TOTAL CODES:");
const QString kCannotLoad = QStringLiteral("*CANNOT LOAD LIBRARY OF CODES DATABASE *");

QLabel* PlainLabel(const QString& name, const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setTextFormat(Qt::PlainText);
    return l;
}

QPushButton* Button(const QString& name, const QString& text, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setMinimumHeight(36);
    return b;
}

}  // namespace

CodesScreen::CodesScreen(AppState& state, SerialLink& codesPort, DiagModule module, Prompter& prompter,
                         QWidget* parent)
    : QWidget(parent), state_(state), port_(codesPort), module_(module), prompter_(prompter) {
    setObjectName(QStringLiteral("frmCodes"));
    setWindowTitle(QStringLiteral("SELF DIAGNOSTIC"));
    setAttribute(Qt::WA_DeleteOnClose);
    buildUi();

    // Load: the port ready and empty, the grid initialised, the source of
    // the descriptions chosen.
    if (!port_.PortOpen()) port_.open();
    if (port_.PortOpen()) port_.EmptyInput();
    initCodeGrid();
    chooseDescriptionSource();

    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, &CodesScreen::focusWindowChanged);
}

CodesScreen::~CodesScreen() = default;

void CodesScreen::buildUi() {
    // The screen takes the main window's client area, on a face of its own,
    // with the caption strip and its close box at the top and the content
    // frame centred under it.
    FillParentArea(this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(MakeCaptionBar(windowTitle(), this, this));

    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("frameTab3"));
    auto* picture = new QWidget(frame);
    picture->setObjectName(QStringLiteral("Picture1"));
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(8, 8, 8, 8);
    frameLayout->addWidget(picture);
    auto* v = new QVBoxLayout(picture);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(6);

    lblCodeLibrary_ = PlainLabel(QStringLiteral("lblCodeLibrary"), QStringLiteral("-"), picture);
    lblCodeLibrary_->setAlignment(Qt::AlignCenter);
    QFont bold = lblCodeLibrary_->font();
    bold.setBold(true);
    lblCodeLibrary_->setFont(bold);
    v->addWidget(lblCodeLibrary_);

    grid_ = new QTableWidget(kCodeGridRows, 3, picture);
    grid_->setObjectName(QStringLiteral("gridTroubleCode"));
    grid_->verticalHeader()->setVisible(false);
    grid_->verticalHeader()->setDefaultSectionSize(kRowHeight);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setWordWrap(false);
    grid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    const int gridWidth = (1500 + 1500 + 8475) / kTwipsPerPixel + 2 * grid_->frameWidth();
    grid_->setFixedSize(gridWidth, grid_->horizontalHeader()->sizeHint().height() + kCodeGridRows * kRowHeight +
                                       2 * grid_->frameWidth());
    v->addWidget(grid_, 0, Qt::AlignHCenter);

    auto* under = new QHBoxLayout;
    lblNumCodes_ = PlainLabel(QStringLiteral("lblNumCodes"), kCountCaption, picture);
    lblEcuNumber_ = PlainLabel(QStringLiteral("lblECUNUMBER"), QStringLiteral("ECU NUMBER:  N/A"), picture);
    lblEcuNumber_->setAlignment(Qt::AlignCenter);
    lblNumCodes_->setFont(bold);
    lblEcuNumber_->setFont(bold);
    under->addWidget(lblNumCodes_, 1);
    under->addWidget(lblEcuNumber_, 2);
    under->addStretch(1);
    v->addLayout(under);

    freActiveReg_ = new QGroupBox(picture);
    freActiveReg_->setObjectName(QStringLiteral("freActiveReg"));
    auto* panel = new QWidget(freActiveReg_);
    panel->setObjectName(QStringLiteral("Picture2"));
    auto* panelOuter = new QHBoxLayout(freActiveReg_);
    panelOuter->setContentsMargins(4, 4, 4, 4);
    panelOuter->addWidget(panel);
    auto* maps = new QHBoxLayout(panel);
    maps->setContentsMargins(0, 0, 0, 0);
    QFont small = font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    small.setBold(false);  // regular, whatever the panel's frame has
    for (int m = 0; m < 4; ++m) {
        const QString reg = QStringLiteral("%1").arg(kMapRegisters[std::size_t(m)], 2, 16, QChar(u'0')).toUpper();
        auto* box = new QGroupBox(MapFrameCaption(m), panel);
        box->setObjectName(QStringLiteral("frameReg") + reg);
        auto* g = new QGridLayout(box);
        g->setContentsMargins(6, 4, 6, 4);
        g->setVerticalSpacing(1);
        for (int bit = 7; bit >= 0; --bit) {
            const int row = 7 - bit;
            auto* caption = PlainLabel(QStringLiteral("lbReg%1C%2").arg(reg).arg(bit), MapBitCaption(m, bit), box);
            auto* value = PlainLabel(QStringLiteral("lbReg%1B%2").arg(reg).arg(bit), QStringLiteral("N/A"), box);
            caption->setFont(small);
            value->setFont(small);
            g->addWidget(caption, row, 0);
            g->addWidget(value, row, 1);
            mapLabels_[std::size_t(m)][std::size_t(bit)] = value;
        }
        maps->addWidget(box);
    }
    v->addWidget(freActiveReg_);

    auto* buttons = new QHBoxLayout;
    cmdRequestCodes_ = Button(QStringLiteral("cmdRequestCodes"), QStringLiteral("&STORED CODES"), picture);
    cmdCurrentCodes_ = Button(QStringLiteral("cmdCurrentCodes"), QStringLiteral("CU&RRENT CODES"), picture);
    cmdClearCodes_ = Button(QStringLiteral("cmdClearCodes"), QStringLiteral("&CLEAR CODES"), picture);
    cmdSelfLearn_ = Button(QStringLiteral("cmdSelfLearn"), QStringLiteral("CLEAR SELF &LEARN"), picture);
    cmdEcuNum_ = Button(QStringLiteral("cmdEcuNum"), QStringLiteral("&ECU INFO"), picture);
    for (QPushButton* b : {cmdRequestCodes_, cmdCurrentCodes_, cmdClearCodes_, cmdSelfLearn_, cmdEcuNum_})
        buttons->addWidget(b);
    v->addLayout(buttons);
    connect(cmdRequestCodes_, &QPushButton::clicked, this, [this] { request(DiagRequest::StoredCodes); });
    connect(cmdCurrentCodes_, &QPushButton::clicked, this, [this] { request(DiagRequest::CurrentCodes); });
    connect(cmdClearCodes_, &QPushButton::clicked, this, [this] { request(DiagRequest::ClearCodes); });
    connect(cmdSelfLearn_, &QPushButton::clicked, this, [this] { request(DiagRequest::SelfLearn); });
    connect(cmdEcuNum_, &QPushButton::clicked, this, [this] { request(DiagRequest::EcuInfo); });

    check1_ = new QCheckBox(QStringLiteral("CONVERT TO 4 DIGIT CODE (APPLIES TO RECENT CONSULT 1 VEHICLE)"), picture);
    check1_->setObjectName(QStringLiteral("Check1"));
    v->addWidget(check1_);
    // Clicked only: the codes are shown again in the form just chosen.
    connect(check1_, &QCheckBox::clicked, this, [this] {
        if (session_) session_->setFourDigitCodes(fourDigitCodes() ? 1 : 0);
        initCodeGrid();
        request(DiagRequest::StoredCodes);
    });

    v->addStretch(1);
    // The frame is as wide as it is with the register panel shown and at
    // most as high; the panel is hidden until the layout of the ECU kind
    // shows it. A client area less high than that takes the frame at its
    // own height, the code grid shorter, while what the frame holds fits.
    const QSize whole = frame->sizeHint();
    frame->setFixedWidth(whole.width());
    frame->setMaximumHeight(whole.height());
    freActiveReg_->setVisible(false);
    // The grid gives up height first: every row stays in view, each row
    // less high (down to a line of text).
    const int gridFrame = grid_->height() - kCodeGridRows * kRowHeight;
    const int rowMin = std::min(kRowHeight, grid_->fontMetrics().height() + 2);
    grid_->setMinimumHeight(gridFrame + kCodeGridRows * rowMin);
    v->setStretchFactor(grid_, 1);
    grid_->installEventFilter(new RowsFitHeight(grid_, rowMin));
    // a client area smaller than what the frame needs scrolls to every part
    // of it; Tab goes from control to control as before (and scrolls to
    // each)
    QScrollArea* scroll = MakeCentredScroll(frame, this);
    scroll->setWidgetResizable(true);
    outer->addWidget(scroll, 1);

    auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    esc->setContext(Qt::WidgetWithChildrenShortcut);
    connect(esc, &QShortcut::activated, this, &QWidget::close);
}

void CodesScreen::initCodeGrid() {
    grid_->clearContents();
    grid_->setHorizontalHeaderLabels({QStringLiteral("CODE"), QStringLiteral("STARTS"), QStringLiteral("DESCRIPTION")});
    const int widths[] = {1500, 1500, 8475};
    for (int c = 0; c < 3; ++c) grid_->setColumnWidth(c, widths[c] / kTwipsPerPixel);
    grid_->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
}

void CodesScreen::setCell(int row, int column, const QString& text) {
    if (row == 0) {
        QTableWidgetItem* h = grid_->horizontalHeaderItem(column);
        if (!h) grid_->setHorizontalHeaderItem(column, h = new QTableWidgetItem);
        h->setText(text);
        return;
    }
    if (row < 1 || row > kCodeGridRows) return;
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(Qt::AlignCenter);
    grid_->setItem(row - 1, column, item);
}

QString CodesScreen::cellText(int row, int column) const {
    if (row == 0) {
        const QTableWidgetItem* h = grid_->horizontalHeaderItem(column);
        return h ? h->text() : QString();
    }
    const QTableWidgetItem* item = grid_->item(row - 1, column);
    return item ? item->text() : QString();
}

void CodesScreen::chooseDescriptionSource() {
    useDatabase_ = state_.Settings.UseCodeDatabase;
    if (!useDatabase_) {
        lblCodeLibrary_->setText(QStringLiteral("DESCRIPTION CODES FROM INTERNAL PROGRAM"));
        return;
    }
    const int slot = CodeDatabaseSlot(module_);
    if (slot < 0) return;  // no database for this kind: "-" stays
    lblCodeLibrary_->setText(state_.Settings.CodeDbName[std::size_t(slot)]);
    db_ = std::make_unique<CodeDatabase>();
    if (!db_->open(state_.Settings.CodeDbPath[std::size_t(slot)], CodeDatabase::Mode::ReadOnly))
        lblCodeLibrary_->setText(kCannotLoad);
}

QString CodesScreen::describe(const QString& code) const {
    return LookupCodeDescription(code, module_, useDatabase_, db_.get());
}

bool CodesScreen::fourDigitCodes() const { return check1_->isChecked(); }

void CodesScreen::applyLayout() {
    const CodesScreenLayout l = LayoutFor(module_);
    freActiveReg_->setVisible(l.registerPanel);
    // A port that could not be opened (the adaptor gone before the screen
    // opened) takes no request: no button offers one.
    const bool port = port_.PortOpen();
    cmdRequestCodes_->setEnabled(l.storedCodes && port);
    cmdCurrentCodes_->setEnabled(l.currentCodes && port);
    cmdClearCodes_->setEnabled(l.clearCodes && port);
    cmdSelfLearn_->setEnabled(l.selfLearn && port);
    cmdEcuNum_->setEnabled(l.ecuInfo && port);
    lblEcuNumber_->setVisible(l.ecuNumber);
    check1_->setVisible(l.fourDigit);
    if (l.hexHeader) {
        setCell(0, 0, QString());
        setCell(0, 1, QString());
        setCell(0, 2, QStringLiteral("HEX FORMAT"));
    }
    if (l.requestStored) request(DiagRequest::StoredCodes);
}

void CodesScreen::request(DiagRequest which) {
    const RequestPlan plan = PlanFor(which);
    if (!plan.confirmText.isEmpty() && state_.Settings.ConfirmClear) {
        const auto answer = prompter_.message(this, {plan.confirmText, plan.confirmTitle, Prompter::Icon::Exclamation},
                                              QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
        // Closed while the box was open: the port is gone with the screen.
        if (answer != QMessageBox::Yes || closing_) return;
    }
    if (plan.resetsCount) lblNumCodes_->setText(kCountCaption);
    const bool airbagKeepsGrid =
        module_ == DiagModule::Airbag && (which == DiagRequest::StoredCodes || which == DiagRequest::ClearCodes);
    if (plan.clearsGrid && !airbagKeepsGrid) initCodeGrid();
    int reg = state_.RequestRegister;
    if (SendDiagRequest(port_, state_.Rx, reg, which, module_, state_.ByteDelay)) pending_ = plan.command;
    state_.RequestRegister = reg;
}

void CodesScreen::showCodeReply(quint8 command, const QByteArray& data) {
    if (closing_ || pending_ == 0 || command != pending_) return;
    const CodeReplyView view =
        DecodeCodeReply(command, data, module_, fourDigitCodes(), [this](const QString& c) { return describe(c); });
    switch (view.kind) {
    case CodeReplyView::Kind::None: return;
    case CodeReplyView::Kind::Codes:
        for (int i = 0; i < view.listing.rows.size(); ++i) {
            const CodeRow& r = view.listing.rows[i];
            setCell(i + 1, 0, r.code);
            if (view.startsColumn) setCell(i + 1, 1, r.starts);
            setCell(i + 1, 2, r.description);
        }
        // An empty reply counts too: "TOTAL CODES: 0", never the count of
        // an earlier reply beside an empty grid.
        if (view.listing.showCount) lblNumCodes_->setText(QStringLiteral("TOTAL CODES: %1").arg(view.listing.total));
        break;
    case CodeReplyView::Kind::Airbag:
        setCell(1, 2, view.airbag.hex);
        setCell(2, 2, view.airbag.bits);
        break;
    case CodeReplyView::Kind::EcuInfo:
        lblEcuNumber_->setText(view.ecu.numberLabel);
        if (view.showMaps) {
            for (std::size_t m = 0; m < 4; ++m)
                for (std::size_t bit = 0; bit < 8; ++bit)
                    mapLabels_[m][bit]->setText((view.ecu.maps[m] >> bit) & 1 ? QStringLiteral("YES")
                                                                               : QStringLiteral("NO"));
        }
        break;
    }
    StoreCodeReply(state_.settings(), view, data);  // a failed write is not reported
}

void CodesScreen::attachTo(ModuleSession& session) {
    session_ = &session;
    session.setFourDigitCodes(fourDigitCodes() ? 1 : 0);
    connect(&session, &ModuleSession::codeReplyReady, this,
            [this](int command, const QByteArray& reply, CodeReply route) {
                if (route == CodeReply::None) return;
                showCodeReply(quint8(command & 0xFF), reply);
            });
}

void CodesScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (shownOnce_) return;
    shownOnce_ = true;
    applyLayout();
}

// The screen is activated again (layout and STORED CODES) when the main
// window takes the focus back from another window of the program. A modal
// box or dialog closing is no activation (the confirmation of CLEAR CODES
// must not be followed by a stored-codes request), and neither is coming
// back from another application.
void CodesScreen::focusWindowChanged(QWindow* now) {
    if (!now) {  // another application
        otherWindowHadFocus_ = false;
        return;
    }
    if (now->type() == Qt::Popup || now->type() == Qt::ToolTip) return;
    const QWidget* top = window();
    if (now != top->windowHandle()) {
        otherWindowHadFocus_ = now->modality() == Qt::NonModal;
        return;
    }
    const bool activated = otherWindowHadFocus_;
    otherWindowHadFocus_ = false;
    if (activated && shownOnce_ && !closing_ && isVisible()) applyLayout();
}

void CodesScreen::closeEvent(QCloseEvent* event) {
    if (!closing_) {
        closing_ = true;
        CloseCodesPort(port_);
        if (db_) db_->close();
        emit closed();
    }
    event->accept();
}

}  // namespace tw
