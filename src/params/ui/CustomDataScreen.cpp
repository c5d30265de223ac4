#include "params/ui/CustomDataScreen.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include "common/ui/Fonts.h"
#include "common/ui/InputHold.h"
#include "common/ui/ScreenPlacement.h"
#include "common/ui/WindowRegistry.h"
#include "link/ModuleSession.h"
#include "params/UnitCaptions.h"
#include "params/ui/DataScreen.h"
#include "params/ui/ScreenParts.h"
#include "common/ui/ScreenHost.h"
#include "common/ui/Prompter.h"

namespace tw {

namespace {

constexpr QSize kDesignSize(720, 600);

QLabel* Heading(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    QFont f = PointFont(FontRole::Serif, 11, true);
    f.setUnderline(true);
    l->setFont(f);
    return l;
}

}  // namespace

CustomDataScreen::CustomDataScreen(ScreenHost& main, AppState& state, QWidget* engineScreen, ModuleSession* session)
    : QFrame(main.clientArea()), main_(main), state_(state), engine_(engineScreen), session_(session) {
    setObjectName(QStringLiteral("frmCustomData"));
    setAttribute(Qt::WA_DeleteOnClose);
    // A window of its own over the workspace: the ordinary window colours,
    // not the workspace's.
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QApplication::palette().color(QPalette::Window));
    setPalette(pal);
    setAutoFillBackground(true);
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(2);
    setFixedSize(kDesignSize);

    auto* outer = new QVBoxLayout(this);
    outer->addWidget(MakeCaptionBar(QStringLiteral("CUSTOM DATA LIST"), this, this));

    check2_ = new QCheckBox(QStringLiteral("SELECT / DESELECT ALL"), this);
    check2_->setObjectName(QStringLiteral("Check2"));
    check2_->setFont(PointFont(FontRole::Serif, 11, true));
    connect(check2_, &QCheckBox::toggled, this, [this](bool on) {
        if (syncing_) return;
        list_.SelectAll(on);
        sync();
    });
    outer->addWidget(check2_);

    auto* frame = new QGroupBox(this);
    frame->setObjectName(QStringLiteral("Frame1"));
    auto* picture1 = new QWidget(frame);
    picture1->setObjectName(QStringLiteral("Picture1"));
    (new QVBoxLayout(frame))->addWidget(picture1);
    auto* columns = new QHBoxLayout(picture1);
    QGridLayout* grids[2] = {new QGridLayout, new QGridLayout};
    int rows[2] = {1, 1};
    for (int c = 0; c < 2; ++c) {
        grids[c]->addWidget(Heading(QStringLiteral("DATA PARAMETER"), picture1), 0, 0);
        grids[c]->addWidget(Heading(QStringLiteral("SELECT"), picture1), 0, 1);
        grids[c]->setVerticalSpacing(2);
        columns->addLayout(grids[c]);
        if (c == 0) columns->addSpacing(24);
    }

    boxes_.resize(kCustomBoxCount);
    for (int i = 0; i < kCustomBoxCount; ++i) {
        auto* box = new QCheckBox(picture1);
        box->setObjectName(ControlArrayName(QStringLiteral("Check1"), i));
        box->setFont(PointFont(FontRole::Serif, 10, true));
        boxes_[i] = box;
        connect(box, &QCheckBox::toggled, this, [this, i](bool on) {
            if (syncing_) return;
            list_.SetTicked(i, on);
            sync();
        });
        if (!CustomBoxShown(i)) {
            box->hide();
            continue;
        }
        const int c = i <= 0x12 ? 0 : 1;
        auto* caption = new QLabel(CustomRowCaption(i), picture1);
        caption->setFont(PointFont(FontRole::Serif, 10, true));
        grids[c]->addWidget(caption, rows[c], 0);
        grids[c]->addWidget(box, rows[c], 1);
        ++rows[c];
    }
    for (QGridLayout* g : grids) g->setRowStretch(g->rowCount(), 1);
    outer->addWidget(frame, 1);

    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("&OK"), this);
    ok->setObjectName(QStringLiteral("cmdOk"));
    auto* cancel = new QPushButton(QStringLiteral("&CANCEL"), this);
    cancel->setObjectName(QStringLiteral("cmdCancel"));
    for (QPushButton* b : {ok, cancel}) {
        b->setMinimumSize(110, 34);
        buttons->addWidget(b);
    }
    connect(ok, &QPushButton::clicked, this, &CustomDataScreen::Ok);
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
    outer->addLayout(buttons);

    auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    esc->setContext(Qt::WidgetWithChildrenShortcut);
    connect(esc, &QShortcut::activated, this, &QWidget::close);

    // The list restreams on the session's stream port: it goes when that
    // port closes (the engine screen stopping its stream, the connection
    // ending with the module menu, the program ending) or the session goes.
    if (session) {
        connect(session, &ModuleSession::streamPortClosing, this, &QWidget::close);
        connect(session, &QObject::destroyed, this, &QWidget::close);
    }

    // Opening: the engine screen is disabled, the list centred, the boxes
    // rebuilt from the register flags.
    holdEngineScreen();
    // a window that covers the engine screen covers the list with it; one
    // that leaves it in view (MIN/MAX) lies beside it
    HeldWithScreen(this, engineScreen);
    RaiseWithKeyboard(this);
    if (QWidget* area = parentWidget())
        move((area->width() - width()) / 2, (area->height() - height()) / 2);
    list_.Load(state_.Registers);
    sync();
}

CustomDataScreen::~CustomDataScreen() { releaseEngineScreen(); }

void CustomDataScreen::sync() {
    syncing_ = true;
    for (int i = 0; i < kCustomBoxCount; ++i) {
        const CustomDataList::Box& b = list_.box(i);
        QCheckBox* box = boxes_[i];
        box->setChecked(b.ticked);
        box->setText(b.text);
        box->setEnabled(b.enabled);
        QPalette pal = box->palette();
        const QColor colour = QColor::fromRgb(QRgb(b.colour));
        pal.setColor(QPalette::WindowText, colour);
        pal.setColor(QPalette::ButtonText, colour);
        pal.setColor(QPalette::Disabled, QPalette::WindowText, colour);
        pal.setColor(QPalette::Disabled, QPalette::ButtonText, colour);
        box->setPalette(pal);
    }
    syncing_ = false;
}

void CustomDataScreen::holdEngineScreen() {
    if (holding_ || !engine_) return;
    holding_ = true;
    HoldInput(engine_, true, this);
}

void CustomDataScreen::releaseEngineScreen() {
    if (!holding_) return;
    holding_ = false;
    if (engine_) HoldInput(engine_, false, this);
}

void CustomDataScreen::Ok() {
    if (closed_) return;
    // OK gives the engine screen back first: after a refused OK the screen
    // is usable while the list stays open.
    releaseEngineScreen();
    const CustomDataList::Verdict verdict = list_.Check();
    if (verdict != CustomDataList::Verdict::Accepted) {
        main_.prompter().message(this, {CustomDataMessage(verdict), kCustomDataTitle, Prompter::Icon::Exclamation});
        return;
    }
    if (ModuleSession* session = session_.data()) {
        // The new choice, then the stream stopped and requested again.
        list_.WriteBack(state_);
        state_.Engine.ResetEngineScreen();
        session->StopAndRestream();
    } else {
        list_.WriteBack(state_);
        state_.Engine.ResetEngineScreen();
    }
    close();
}

void CustomDataScreen::closeEvent(QCloseEvent* event) {
    if (!closed_) {
        closed_ = true;
        releaseEngineScreen();
        main_.windows().forget(this);
    }
    QFrame::closeEvent(event);
}

namespace {

CustomDataScreen* OpenListOf(ScreenHost& main, QWidget* engineScreen) {
    QWidget* area = main.clientArea();
    if (!area || !engineScreen) return nullptr;
    for (CustomDataScreen* open : area->findChildren<CustomDataScreen*>(Qt::FindDirectChildrenOnly))
        if (!open->isClosed() && open->engineScreen() == engineScreen) return open;
    return nullptr;
}

}  // namespace

void CloseCustomDataList(ScreenHost& main, QWidget* engineScreen) {
    if (CustomDataScreen* open = OpenListOf(main, engineScreen)) open->close();
}

CustomDataScreen* OpenCustomDataList(ScreenHost& main, AppState& state, QWidget* engineScreen,
                                     ModuleSession* session) {
    if (CustomDataScreen* open = OpenListOf(main, engineScreen)) {
        // The screen's list is open (a refused OK left it so): to the front,
        // ticks and all; the engine screen stays as OK left it.
        open->raise();
        return open;
    }
    auto* list = new CustomDataScreen(main, state, engineScreen, session);
    list->show();
    list->raise();
    // The keyboard starts on the list (Esc closes it from any of its controls).
    if (auto* first = list->findChild<QCheckBox*>(QStringLiteral("Check2"))) first->setFocus();
    return list;
}

}  // namespace tw
