#include "displays/ui/SkinLoader.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QScreen>

#include "common/UserFiles.h"
#include "displays/SkinRegion.h"
#include "displays/ui/SkinArtwork.h"
#include "shell/StartupSettings.h"
#include "common/ui/Prompter.h"

namespace tw {

SkinLoader::SkinLoader(AppState& state, Prompter& prompter, ScannerHooks hooks)
    : state_(state), prompter_(prompter), hooks_(std::move(hooks)) {}

QString SkinLoader::SkinPath(const AppState& state) {
    return state.dataFolder() + QStringLiteral("/Skins/Scanner1.bmp");
}

bool SkinLoader::LoadSkinPicture(const QString& path, QString& error) {
    // The reader gets the opened file, never the path: a pipe or a folder
    // of that name is refused before anything waits on it.
    QFile file;
    if (!OpenUserFileForReading(file, path, &error)) {
        // a missing picture in the image reader's own words
        if (!QFileInfo::exists(path)) error = QImageReader::tr("File not found");
        return false;
    }
    QImageReader reader(&file);
    QImage img;
    if (!reader.read(&img) || img.isNull() || img.width() <= 0 || img.height() <= 0) {
        error = reader.errorString();
        return false;
    }
    picture_ = img.convertToFormat(QImage::Format_RGB32);
    // The scanner window is created here; its own loading runs now.
    scanner_ = new ScannerWindow(state_, hooks_);
    scanner_->setFixedSize(picture_.size());
    const PreviewSize ps = SkinPreviewSize(picture_.width(), picture_.height());
    preview_ = picture_.scaled(ps.width, ps.height, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    return true;
}

void SkinLoader::BuildTransparentRegion() {
    if (!scanner_) return;
    const QRegion region = SkinWindowRegion(picture_, key_);
    if (!region.isEmpty()) scanner_->setMask(region);
}

ScannerWindow* SkinLoader::LoadPic_Click() {
    QString error;
    if (!LoadSkinPicture(SkinPath(state_), error)) return fail(error);
    // The picture's own top-left pixel, not the preview's: a reduced copy
    // takes its corner from a pixel further in.
    key_ = picture_.pixel(0, 0);
    scanner_->setSkin(picture_);
    BuildTransparentRegion();
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect avail = screen->availableGeometry();
        scanner_->move(avail.center() - QPoint(scanner_->width() / 2, scanner_->height() / 2));
    }
    scanner_->show();
    return scanner_;
}

ScannerWindow* SkinLoader::fail(const QString& error) {
    prompter_.message(nullptr, {error, QString::fromLatin1(kAppTitle), Prompter::Icon::Critical});
    if (hooks_.showMainWindow) hooks_.showMainWindow();
    return nullptr;
}

ScannerWindow* EnterSkinMode(AppState& state, Prompter& prompter, ScannerHooks hooks) {
    SkinLoader loader(state, prompter, std::move(hooks));
    // a drawn skin the disk does not take is said so, not as a missing file
    QString error;
    if (!EnsureScannerSkin(SkinLoader::SkinPath(state), &error)) return loader.fail(error);
    return loader.LoadPic_Click();
}

}  // namespace tw
