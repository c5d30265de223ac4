/*
 * Builds a modal dialog that picks two files and shows whether a FileComparer finds them equal.
 * Each upper button opens a file box through choose(), which stores the path in paths_ and puts
 * the file name in its frame's title. START is enabled only once both titles differ from "N/A".
 * START hands both paths to comparer_, whose progress signal drives the bar and whose finished
 * signal reaches onFinished. While comparing_ is set, Esc, reject and the close button are all
 * refused, so the dialog stays open until an outcome arrives.
 */
#include "memtools/ui/FileCompareDialog.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/ui/Fonts.h"
#include "common/ui/ScreenPlacement.h"
#include "common/ui/Prompter.h"

namespace tw {

namespace {
// Title of a file frame with no file yet; UpdateCompareButton tests against it, so a frame has a
// file once its title no longer shows this text.
const QString kNA = QStringLiteral("N/A");
}  // namespace

FileCompareDialog::FileCompareDialog(AppState& state, Prompter& prompter, QWidget* parent)
    : QDialog(parent), state_(state), prompter_(prompter) {
    setObjectName(QStringLiteral("FileCompare"));
    setWindowTitle(QStringLiteral("FILE COMPARE"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(490, 400);
    FrameFit::centre(this);  // centred on the screen, its frame included
    setModal(true);

    auto* v = new QVBoxLayout(this);
    // Builds one file frame: a group box titled "N/A" holding one large button, which goes back to
    // the caller through the reference parameter and joins the dialog's column.
    auto fileFrame = [this, v](const char* frameName, const char* buttonName, const QString& text, QPushButton*& button) {
        auto* g = new QGroupBox(kNA, this);
        g->setObjectName(QLatin1String(frameName));
        g->setFont(PointFont(FontRole::Serif, 10, true));
        auto* l = new QVBoxLayout(g);
        button = new QPushButton(text, g);
        button->setObjectName(QLatin1String(buttonName));
        button->setFont(PointFont(FontRole::Serif, 15.75));
        button->setMinimumHeight(40);
        l->addWidget(button);
        v->addWidget(g);
        return g;
    };
    LABELfile0 = fileFrame("LABELfile0", "cmdCompare1", QStringLiteral("COMPARE #&1"), cmdCompare1);
    LABELfile1 = fileFrame("LABELfile1", "cmdCompare2", QStringLiteral("COMPARE #&2"), cmdCompare2);

    auto* result = new QGroupBox(this);
    result->setObjectName(QStringLiteral("Frame1"));
    auto* r = new QVBoxLayout(result);
    lblResult = new QLabel(result);
    lblResult->setObjectName(QStringLiteral("lblResult"));
    lblResult->setFont(PointFont(FontRole::Serif, 24, true));
    lblResult->setAlignment(Qt::AlignCenter);
    lblResult->setMinimumHeight(44);
    r->addWidget(lblResult);
    theProgressBar = new QProgressBar(result);
    theProgressBar->setObjectName(QStringLiteral("theProgressBar"));
    theProgressBar->setTextVisible(false);
    // Resting state of the bar; the progress handler replaces the range once a comparison reports.
    theProgressBar->setRange(1, 100);
    theProgressBar->setValue(1);
    r->addWidget(theProgressBar);
    auto* buttons = new QHBoxLayout;
    BUTTONCompare = new QPushButton(QStringLiteral("&START"), result);
    BUTTONCompare->setObjectName(QStringLiteral("BUTTONCompare"));
    BUTTONCompare->setFont(PointFont(FontRole::Serif, 15.75));
    BUTTONCompare->setEnabled(false);
    // Not auto-default, so Enter does not press whichever of these buttons has focus.
    BUTTONCompare->setAutoDefault(false);
    cmdCancel = new QPushButton(QStringLiteral("&CANCEL"), result);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setFont(PointFont(FontRole::Serif, 15.75));
    cmdCancel->setAutoDefault(false);
    buttons->addWidget(BUTTONCompare);
    buttons->addWidget(cmdCancel);
    r->addLayout(buttons);
    // The result frame takes the stretch, so spare height goes to it and not to the file frames.
    v->addWidget(result, 1);
    cmdCompare1->setAutoDefault(false);
    cmdCompare2->setAutoDefault(false);

    connect(cmdCompare1, &QPushButton::clicked, this, &FileCompareDialog::cmdCompare1_Click);
    connect(cmdCompare2, &QPushButton::clicked, this, &FileCompareDialog::cmdCompare2_Click);
    connect(BUTTONCompare, &QPushButton::clicked, this, &FileCompareDialog::BUTTONCompare_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &FileCompareDialog::cmdCancel_Click);
    connect(&comparer_, &FileComparer::progress, this, [this](qint64 value, qint64 maximum) {
        // the bar works in int; long files are shown to scale
        const double scale = maximum > 1000000 ? double(maximum) / 1000000.0 : 1.0;
        // Example: a maximum of 5,000,000 gives scale 5 and a range of 1 to 1,000,000, so a value
        // of 2,500,000 shows as 500,000, half the bar; maxima up to 1,000,000 pass unscaled.
        const int max = int(double(maximum) / scale);
        // The floor of 1 keeps the range from ending below its minimum when the maximum is 0.
        theProgressBar->setRange(1, std::max(1, max));
        theProgressBar->setValue(int(double(value) / scale));
    });
    connect(&comparer_, &FileComparer::finished, this, &FileCompareDialog::onFinished);
}

void FileCompareDialog::UpdateCompareButton() {
    // Both frames must show a file name; one chosen file is not enough.
    BUTTONCompare->setEnabled(LABELfile0->title() != kNA && LABELfile1->title() != kNA);
}

void FileCompareDialog::choose(int which) {
    lblResult->clear();
    // the dialog starts on the binary files
    const QString path = prompter_.openFileNameWithFilter(
        this, QStringLiteral("FILE COMPARE"), state_.dataPath(QStringLiteral("Rom Data")),
        QStringLiteral("Rom Data (*.rom);;Binary (*.bin);;All files (*.*)"), QStringLiteral("Binary (*.bin)"));
    // A cancelled file box disables START even if both frames still show names; the next
    // successful choice enables it again through UpdateCompareButton.
    if (path.isEmpty()) {
        BUTTONCompare->setEnabled(false);
        return;
    }
    paths_[which] = path;
    (which == 0 ? LABELfile0 : LABELfile1)->setTitle(QFileInfo(path).fileName());
    UpdateCompareButton();
}

void FileCompareDialog::BUTTONCompare_Click() {
    // Stops a second start while the first comparison has not reported.
    if (comparing_) return;
    comparing_ = true;
    BUTTONCompare->setEnabled(false);
    lblResult->setText(QStringLiteral("COMPARING..."));
    // The result comes back through the finished signal to onFinished, which clears comparing_.
    comparer_.start(paths_[0], paths_[1]);
}

void FileCompareDialog::cmdCancel_Click() {
    // CANCEL never closes the dialog; it only asks a running comparer to stop and does nothing
    // otherwise.
    if (comparer_.running()) comparer_.cancel();
}

void FileCompareDialog::onFinished(FileComparer::Outcome o, const QString& error) {
    switch (o) {
    case FileComparer::Outcome::Same: lblResult->setText(QStringLiteral("GOOD!")); break;
    case FileComparer::Outcome::Different: lblResult->setText(QStringLiteral("NOT SAME!")); break;
    // A cancelled or failed comparison leaves the result label empty instead of showing a verdict.
    case FileComparer::Outcome::Cancelled: lblResult->clear(); break;
    case FileComparer::Outcome::Failed:
        prompter_.message(this, {error, QStringLiteral("ERROR"), Prompter::Icon::Critical});
        lblResult->clear();
        break;
    }
    comparing_ = false;
    // Both paths are still stored, so START is enabled after every outcome and the same pair can
    // be compared again.
    BUTTONCompare->setEnabled(true);
}

void FileCompareDialog::reject() {
    if (comparing_) return;  // Esc while comparing
    QDialog::reject();
}

void FileCompareDialog::closeEvent(QCloseEvent* e) {
    // The window's close button is refused while comparing, in the same way as reject.
    if (comparing_) {
        e->ignore();
        return;
    }
    QDialog::closeEvent(e);
}

}  // namespace tw
