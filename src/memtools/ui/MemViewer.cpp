/*
 * Shows the 64 KB address space in a modal dialog as a grid of hex cells held by a RomGridModel,
 * and loads and saves it. OPEN reads either a .twm memory file, placing its values from its first
 * address and putting the count of invalid entries in the frame's caption, or a raw .bin image.
 * SAVE writes either every cell as a raw image or the cells from kRomFirstAddress on as ROM text.
 * Each load, save or clear passes through the progress strip beside the buttons. The grid sits in
 * a WholeRows holder so no row is cut off, and an event filter on the frame keeps the grid at one
 * height whether the invalid-data caption shows or not.
 */
#include "memtools/ui/MemViewer.h"

#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

#include "common/UserFiles.h"
#include "common/ui/Fonts.h"
#include "memtools/FileKind.h"
#include "memtools/MemFiles.h"
#include "memtools/RomFiles.h"
#include "memtools/ui/ToolBoxes.h"
#include "shell/StartupSettings.h"
#include "common/ui/Prompter.h"
#include "common/ui/ScreenPlacement.h"
#include "common/ui/WindowOwner.h"

namespace tw {

namespace {
const QString kTitle = QStringLiteral("ECU MEMORY DATA");

// The grid's place in the frame: the grid takes as many whole rows as the
// place holds (no row cut at its foot), at the top of it.
class WholeRows : public QWidget {
public:
    // The grid becomes this holder's child and is placed by hand in resizeEvent, not by a layout.
    WholeRows(QTableView* grid, QWidget* parent) : QWidget(parent), grid_(grid) {
        grid_->setParent(this);
        // 256 rows and 257 columns never fit: both bars always there
        grid_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        grid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }
    // Room for at least four rows is asked for, and twenty-four are preferred.
    QSize minimumSizeHint() const override { return {160, fixedPart() + 4 * rowHeight()}; }
    QSize sizeHint() const override { return {800, fixedPart() + 24 * rowHeight()}; }

protected:
    void resizeEvent(QResizeEvent*) override {
        // Example: with a fixed part of 60 px and 22 px rows, a height of 510 gives 450 / 22 = 20
        // rows and a grid 500 px tall, leaving the last 10 px empty; at least one row is kept even
        // when the place is too small.
        const int rows = std::max(1, (height() - fixedPart()) / rowHeight());
        grid_->setGeometry(0, 0, width(), fixedPart() + rows * rowHeight());
    }

private:
    // The vertical header's default section size is taken as the height of every row.
    int rowHeight() const { return grid_->verticalHeader()->defaultSectionSize(); }
    // header, horizontal bar and the frame around the rows
    int fixedPart() const {
        return grid_->horizontalHeader()->sizeHint().height() + grid_->horizontalScrollBar()->sizeHint().height() +
               2 * grid_->frameWidth();
    }

    QTableView* grid_;
};
}  // namespace

MemViewer::MemViewer(AppState& state, Prompter& prompter, QWidget* parent)
    : QDialog(parent), state_(state), prompter_(prompter), model_(0x00, 256) {
    setObjectName(QStringLiteral("frmMemViewer"));
    setWindowTitle(QString::fromLatin1(kMemViewerCaption));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    FixInPlace(this);
    setModal(true);
    // the whole screen with its frame, at the screen's top-left corner,
    // again whenever the frame's size becomes known; its border stays fixed
    FrameFit::install(this, true);

    Frame1 = new QGroupBox(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setFont(PointFont(FontRole::Serif, 10, true));
    // The frame grows with the window, but only between these sizes.
    Frame1->setMinimumSize(760, 560);
    Frame1->setMaximumSize(1000, 700);
    CentreFrame(this, Frame1);

    auto* v = new QVBoxLayout(Frame1);
    // Kept so that placeUnderCaption can change this layout's top margin later.
    frameLayout_ = v;
    lblLogo = MakeLogo(QStringLiteral("MEMORY (0000 - FFFF)"), Frame1);
    v->addWidget(lblLogo);

    GridECURom = MakeByteGrid(&model_, Frame1);
    GridECURom->setFont(PointFont(FontRole::Monospace, 9, false));
    GridECURom->horizontalHeader()->setFont(PointFont(FontRole::Monospace, 9, false));
    GridECURom->verticalHeader()->setFont(PointFont(FontRole::Monospace, 9, false));
    // Stretch 1 gives the rows holder all the spare height of the frame.
    v->addWidget(new WholeRows(GridECURom, Frame1), 1);

    auto* row = new QHBoxLayout;
    // Tool buttons are not auto-default, so Enter does not click whichever one has focus.
    auto button = [this](const char* name, const QString& text) {
        QPushButton* b = MakeToolButton(name, text, Frame1);
        b->setAutoDefault(false);
        return b;
    };
    cmdClearRom = button("cmdClearRom", QStringLiteral("&CLEAR"));
    cmdSave = button("cmdSave", QStringLiteral("&SAVE"));
    cmdOpen = button("cmdOpen", QStringLiteral("&OPEN"));
    auto* progress = new QVBoxLayout;
    MakeProgressStrip(Frame1, &lblProgressLabel, &ProgressBar1);
    progress->addWidget(lblProgressLabel);
    progress->addWidget(ProgressBar1);
    row->addLayout(progress, 1);
    row->addWidget(cmdClearRom);
    row->addWidget(cmdSave);
    row->addWidget(cmdOpen);
    v->addLayout(row);

    // CLEAR is wired straight to the slot that resets the grid, the caption and the frame's title.
    connect(cmdClearRom, &QPushButton::clicked, this, &MemViewer::InitMemViewerGrid);
    connect(cmdOpen, &QPushButton::clicked, this, &MemViewer::cmdOpen_Click);
    connect(cmdSave, &QPushButton::clicked, this, &MemViewer::cmdSave_Click);

    // Must come after frameLayout_ is set, because placeUnderCaption changes that layout's
    // margins.
    keepCaptionSpace();
    InitMemViewerGrid();
}

// The frame's caption ("FOUND INVALID DATA:") comes and goes; the room it
// takes is kept whether or not it shows, so the grid never moves.
void MemViewer::keepCaptionSpace() {
    // The caption's height can only be measured with the caption in place, so the title is set
    // just to read the frame's top margin and is then cleared at once.
    Frame1->setTitle(QString::fromLatin1(kInvalidDataText));
    captionTop_ = Frame1->contentsMargins().top();
    Frame1->setTitle(QString());
    // From here on, each change of the frame's contents rect, such as a caption appearing or
    // going, calls placeUnderCaption.
    Frame1->installEventFilter(this);
    placeUnderCaption();
}

// The frame's content starts where it would under a caption, caption or not.
void MemViewer::placeUnderCaption() {
    QMargins m = frameLayout_->contentsMargins();
    // Example: a top margin of 20 with the caption and 4 without gives 16 extra pixels while the
    // caption is hidden and none while it shows, each added to the style's usual top margin, so
    // the content's top edge stays put.
    const int top = std::max(0, captionTop_ - Frame1->contentsMargins().top()) +
                    Frame1->style()->pixelMetric(QStyle::PM_LayoutTopMargin, nullptr, Frame1);
    // Returning when the margin already matches spares a relayout each time the filter fires.
    if (m.top() == top) return;
    m.setTop(top);
    frameLayout_->setContentsMargins(m);
}

bool MemViewer::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Frame1 && event->type() == QEvent::ContentsRectChange) placeUnderCaption();
    // The event is always passed on; the filter only watches.
    return QDialog::eventFilter(watched, event);
}

void MemViewer::message(const QString& text, int icon) {
    // The icon arrives as an int and is cast back to Prompter::Icon; every box carries the
    // application's title.
    prompter_.message(this, {text, QString::fromLatin1(kAppTitle), Prompter::Icon(icon)});
}

void MemViewer::showProgress(const QString& text, int maximum) {
    ShowProgressStrip(lblProgressLabel, ProgressBar1, text, maximum);
}

void MemViewer::hideProgress() { HideProgressStrip(lblProgressLabel, ProgressBar1); }

void MemViewer::InitMemViewerGrid() {
    // Resets the caption, empties every cell and removes the invalid-data caption; the progress
    // strip is shown full and hidden again at once.
    setWindowTitle(QString::fromLatin1(kMemViewerCaption));
    showProgress(QStringLiteral("CLEARING GRID..."), 256);
    model_.clear();
    Frame1->setTitle(QString());
    ProgressBar1->setValue(256);
    hideProgress();
}

void MemViewer::cmdOpen_Click() {
    // The count is reset before the file box opens, so a cancelled open also leaves it at zero.
    invalid_ = 0;
    const QString path = prompter_.openFileName(this, kTitle, state_.dataPath(QStringLiteral("Rom Data")),
                                                QStringLiteral("Tarn Well Memory (*.twm);;Binary (*.bin);;All files (*.*)"));
    if (path.isEmpty()) return;
    const QString caption = QString::fromLatin1(kMemViewerCaption) + QStringLiteral(" - ") + QFileInfo(path).fileName();
    // The kind is judged from the path, not from the contents; any kind but .twm or .bin gets the
    // unknown-type message.
    switch (FileKindOf(path)) {
    case FileKind::Twm: {
        const MemFileRead r = ReadMemFile(path);
        // Without a header nothing is loaded and the grid stays as it was; the status only picks
        // the message.
        if (!r.headerRead) {
            switch (r.status) {
            case MemFileRead::Status::UnknownDataType:
                message(QStringLiteral("Unknown Data Type"), int(Prompter::Icon::Information));
                break;
            case MemFileRead::Status::Corrupted:
                message(QString::fromLatin1(kRomCorrupted), int(Prompter::Icon::None));
                break;
            default:
                message(r.error, int(Prompter::Icon::None));
                break;
            }
            return;
        }
        // From here the grid is cleared first, so the file's values replace every cell instead of
        // overlaying the old ones.
        InitMemViewerGrid();
        showProgress(QStringLiteral("READING..."), 256);
        setWindowTitle(caption);
        model_.setCellsFrom(r.firstAddress, r.values);
        invalid_ = r.invalidCount;
        // Example: 32768 values from address 0x8000 (32768) end at 65536, and 65536 / 256 gives
        // 256, a full bar.
        ProgressBar1->setValue((r.firstAddress + int(r.values.size())) / 256);
        // A file that is only partly read keeps the cells it gave, but shows a message instead of
        // the invalid-data caption.
        if (r.status == MemFileRead::Status::Ok) {
            Frame1->setTitle(QString::fromLatin1(kInvalidDataText) + QString::number(invalid_));
        } else {
            message(r.status == MemFileRead::Status::Corrupted ? QString::fromLatin1(kRomCorrupted) : r.error,
                    int(Prompter::Icon::None));
        }
        hideProgress();
        return;
    }
    case FileKind::Bin: {
        QByteArray bytes;
        QString error;
        // The read is bounded by the number of memory cells.
        if (!ReadFileBounded(path, kMemCellCount, bytes, error)) {
            // nothing of the file was taken: the grid stays as it was
            message(error, int(Prompter::Icon::None));
            return;
        }
        InitMemViewerGrid();
        setWindowTitle(caption);
        showProgress(QStringLiteral("READING..."), 256);
        const QVector<QString> cells = MemCellsFromRaw(bytes);
        model_.setCells(cells);
        // Example: a 65536-byte image gives 65536 cells, and 65536 / 256 gives 256, a full bar.
        ProgressBar1->setValue(int(cells.size()) / 256);
        hideProgress();
        return;
    }
    default:
        message(QString::fromLatin1(kRomUnknownFileType), int(Prompter::Icon::Exclamation));
        return;
    }
}

void MemViewer::cmdSave_Click() {
    QString filter;
    QString path = prompter_.saveFileNameWithFilter(this, kTitle, state_.dataPath(QStringLiteral("Rom Data")),
                                                    QStringLiteral("Binary (*.bin);;All files (*.*)"), &filter);
    if (path.isEmpty()) return;
    FileKind kind = FileKindOf(path);
    // Example: "dump.txt" is neither kind, so it becomes "dump.txt.bin" and is saved as a raw
    // image.
    const bool appended = kind != FileKind::Bin && kind != FileKind::Rom;
    if (appended) {
        // a name whose last three characters name no kind is saved as the
        // raw image: nothing written and nothing said would pass for a save
        path += QStringLiteral(".bin");
        kind = FileKind::Bin;
    }
    // a name that is no file is refused before any question about it
    QString why;
    // The check runs after the suffix is added, so it tests the name that will actually be
    // written.
    if (!CheckUserFile(path, FileRule::FileOrNew, &why)) {
        message(why, int(Prompter::Icon::None));
        return;
    }
    // the dialog asked about the name typed; ask again for the name written
    if (appended && QFileInfo::exists(path) && !ConfirmReplace(prompter_, this, path, kTitle)) return;
    QByteArray bytes;
    RomWrite w;
    if (kind == FileKind::Bin) {
        showProgress(QStringLiteral("SAVING..."), 256);
        // The raw image covers every cell from 0 up to kMemCellCount.
        w = HexCellsToBytes(model_.cells(), 0, kMemCellCount, true, bytes);
    } else {
        // The ROM text covers only the cells from kRomFirstAddress on, and its bar counts to 128
        // rather than 256.
        showProgress(QStringLiteral("SAVING..."), 128);
        w = RomTextBytes(model_.cells().mid(kRomFirstAddress), bytes);
    }
    // Nothing is written when the conversion failed; the error of either step is reported at the
    // end.
    if (w.ok)
        w = WriteWholeFile(QString::fromLatin1(kind == FileKind::Bin ? kMemoryImageWhat : kRomImageWhat), path, bytes);
    // The bar is filled and hidden whether or not the save succeeded.
    ProgressBar1->setValue(ProgressBar1->maximum());
    hideProgress();
    if (!w.ok) message(w.error, int(Prompter::Icon::None));
}

}  // namespace tw
