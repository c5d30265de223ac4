// Skin loader and window shape: transparent runs over small pictures (holes,
// a corner-only key colour), the region, the preview size, the key colour
// taken from the picture's own corner pixel, the drawn skin and the loader's
// failure path.
#include <QScreen>
#include <QtTest>
#include <cerrno>
#include <optional>

#include "FileSizeLimit.h"
#include "FullDisk.h"
#include "TestSupport.h"
#include "displays/SkinRegion.h"
#include "displays/ui/SkinArtwork.h"
#include "displays/ui/SkinLoader.h"
#include "common/ui/Prompter.h"

using namespace tw;

namespace {
constexpr quint32 K = 0xFF00FF;  // key
constexpr quint32 D = 0x202020;  // drawing

// A picture from rows of 'k' (key) and '#' (drawing).
QImage PictureOf(const QString& picture) {
    const QStringList rows = picture.split(QLatin1Char('/'));
    QImage img(int(rows[0].size()), int(rows.size()), QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) img.setPixel(x, y, 0xFF000000u | (rows[y][x] == QLatin1Char('k') ? K : D));
    return img;
}

QVector<quint32> Pixels(const QImage& img) {
    QVector<quint32> v;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) v.append(img.pixel(x, y));
    return v;
}

// The reference shape: the rectangle less each key pixel, one at a time.
QRegion NaiveRegion(const QImage& img, QRgb key) {
    QRegion r(0, 0, img.width(), img.height());
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if ((img.pixel(x, y) & 0xFFFFFFu) == (key & 0xFFFFFFu)) r -= QRegion(x, y, 1, 1);
    return r;
}
}  // namespace

class TestSkin : public QObject {
    Q_OBJECT
private slots:
    void runs_data() {
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QVector<PixelRun>>("runs");
        QTest::newRow("background around a shape, hole inside")
            << QString("kkkkk/k###k/k#k#k/k###k/kkkkk")
            << QVector<PixelRun>{{0, 0, 5}, {0, 1, 1}, {4, 1, 1}, {0, 2, 1}, {2, 2, 1}, {4, 2, 1},
                                 {0, 3, 1}, {4, 3, 1}, {0, 4, 5}};
        QTest::newRow("key colour only in the corner") << QString("k##/###") << QVector<PixelRun>{{0, 0, 1}};
        QTest::newRow("run reaching the right edge closes in its row")
            << QString("#kk/kk#") << QVector<PixelRun>{{1, 0, 2}, {0, 1, 2}};
        QTest::newRow("all key") << QString("kk/kk") << QVector<PixelRun>{{0, 0, 2}, {0, 1, 2}};
        QTest::newRow("no key") << QString("##/##") << QVector<PixelRun>{};
    }
    void runs() {
        QFETCH(QString, rows);
        QFETCH(QVector<PixelRun>, runs);
        const QImage img = PictureOf(rows);
        const QVector<quint32> px = Pixels(img);
        QCOMPARE(TransparentRuns(px.constData(), img.width(), img.height(), K), runs);
        // Alpha is not compared.
        QCOMPARE(TransparentRuns(px.constData(), img.width(), img.height(), 0xFF000000u | K), runs);
        // The region: what the one-pixel-at-a-time cut gives.
        QCOMPARE(SkinWindowRegion(img, K), NaiveRegion(img, K));
    }

    void regionOfTheDrawnSkin() {
        const QImage skin = DrawScannerSkin();
        QCOMPARE(skin.size(), QSize(800, 600));
        QCOMPARE(skin.pixel(0, 0) & 0xFFFFFFu, kSkinKeyColour & 0xFFFFFFu);
        const QRegion r = SkinWindowRegion(skin, skin.pixel(0, 0));
        QVERIFY(!r.contains(QPoint(0, 0)));
        QVERIFY(!r.contains(QPoint(799, 599)));
        QVERIFY(r.contains(QPoint(400, 200)));      // the display face
        QVERIFY(r.contains(QPoint(320, 415)));      // a key
        QVERIFY(!r.contains(QPoint(400, 558)));     // the lanyard hole
        QVERIFY(r.contains(QPoint(400, 540)));      // the grip around it
        QVERIFY(!r.contains(QPoint(100, 560)));     // beside the grip
    }

    void previewSize_data() {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSize>("preview");
        QTest::newRow("landscape 963 x 665") << QSize(963, 665) << QSize(200, 138);
        QTest::newRow("portrait") << QSize(300, 600) << QSize(100, 200);
        QTest::newRow("square") << QSize(50, 50) << QSize(200, 200);
        QTest::newRow("drawn skin") << QSize(800, 600) << QSize(200, 150);
    }
    void previewSize() {
        QFETCH(QSize, picture);
        QFETCH(QSize, preview);
        const PreviewSize p = SkinPreviewSize(picture.width(), picture.height());
        QCOMPARE(QSize(p.width, p.height), preview);
    }

    void missingSkinReportsAndReturns() {
        twtest::Sandbox sb;
        RecordingPrompter prompter;
        int shown = 0;
        SkinLoader loader(*sb.state, prompter, {nullptr, [&shown] { ++shown; }});
        QVERIFY(!loader.LoadPic_Click());
        QCOMPARE(prompter.messages.size(), 1);
        QCOMPARE(prompter.messages[0].icon, Prompter::Icon::Critical);
        QVERIFY(prompter.messages[0].text.contains(QLatin1String("not found"), Qt::CaseInsensitive));
        QCOMPARE(shown, 1);
    }

    // A pipe, a folder or a device where the skin picture should be: the
    // road into skin mode reports why at once (never waits on the pipe),
    // writes nothing in its place and brings the main window back.
    void noPictureFileReportsAndReturns_data() { twtest::NoRegularFileRows(false); }
    void noPictureFileReportsAndReturns() {
        QFETCH(twtest::BadFile, kind);
        QFETCH(QString, message);
        twtest::Sandbox sb;
        sb.state->LinkUp = true;
        const QString path = SkinLoader::SkinPath(*sb.state);
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        QVERIFY(twtest::MakeBadFile(path, kind));
        const twtest::PipeGuard guard(path);
        RecordingPrompter prompter;
        int shown = 0;
        QVERIFY(!EnterSkinMode(*sb.state, prompter, {nullptr, [&shown] { ++shown; }}));
        QCOMPARE(prompter.messages.size(), 1);
        QCOMPARE(prompter.messages[0].text, message);
        QCOMPARE(prompter.messages[0].icon, Prompter::Icon::Critical);
        QCOMPARE(shown, 1);
        QVERIFY(!QFileInfo(path).isFile());
    }

    // The drawn skin that the disk does not take: the road says which file
    // could not be written and why (not that no file was found), leaves
    // nothing of it and brings the main window back.
    void drawnSkinOnAFullDisk_data() {
        QTest::addColumn<bool>("tmpfs");
        QTest::newRow("a full disk") << true;
        QTest::newRow("past the file size limit") << false;
    }
    void drawnSkinOnAFullDisk() {
        QFETCH(bool, tmpfs);
        twtest::FullDisk disk;
        if (tmpfs && !disk.ok()) QSKIP("no tmpfs can be mounted here");
        twtest::Sandbox sb;
        sb.state->LinkUp = true;
        const QString path = SkinLoader::SkinPath(*sb.state);
        if (tmpfs) {
            QVERIFY(QDir().mkpath(QFileInfo(QFileInfo(path).absolutePath()).absolutePath()));
            QVERIFY(QFile::link(disk.path(), QFileInfo(path).absolutePath()));
            QVERIFY(disk.fill());
        }
        RecordingPrompter prompter;
        int shown = 0;
        QPointer<ScannerWindow> w;
        {
            std::optional<twtest::FileSizeLimit> limit;
            if (!tmpfs) limit.emplace(1000);
            QVERIFY(tmpfs || limit->ok());
            w = EnterSkinMode(*sb.state, prompter, {nullptr, [&shown] { ++shown; }});
        }
        QVERIFY(!w);
        QCOMPARE(prompter.messages.size(), 1);
        QCOMPARE(prompter.messages[0].text, QStringLiteral("The picture file Scanner1.bmp could not be written: %1.")
                                                .arg(qt_error_string(tmpfs ? ENOSPC : EFBIG)));
        QCOMPARE(prompter.messages[0].icon, Prompter::Icon::Critical);
        QCOMPARE(shown, 1);
        QVERIFY(!QFileInfo::exists(path));
    }

    void notAPicture() {
        twtest::Sandbox sb;
        const QString path = SkinLoader::SkinPath(*sb.state);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("this is not a bitmap");
        f.close();
        RecordingPrompter prompter;
        int shown = 0;
        SkinLoader loader(*sb.state, prompter, {nullptr, [&shown] { ++shown; }});
        QVERIFY(!loader.LoadPic_Click());
        QCOMPARE(prompter.messages.size(), 1);
        QVERIFY(!prompter.messages[0].text.isEmpty());
        QCOMPARE(shown, 1);
    }

    // A skin of any size: the window takes it, the key colour is the
    // corner's, the shape follows it.
    void loadsAndShapes() {
        twtest::Sandbox sb;
        sb.state->LinkUp = true;
        const QString path = SkinLoader::SkinPath(*sb.state);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QImage img(963, 665, QImage::Format_RGB32);
        img.fill(0xFF0000FFu);  // blue background
        {
            QImage inner(900, 600, QImage::Format_RGB32);
            inner.fill(0xFF303030u);
            for (int y = 0; y < 600; ++y)
                for (int x = 0; x < 900; ++x) img.setPixel(30 + x, 30 + y, inner.pixel(x, y));
            img.setPixel(500, 500, 0xFF0000FFu);  // a one-pixel hole
        }
        QVERIFY(img.save(path, "BMP"));
        RecordingPrompter prompter;
        int shown = 0;
        SkinLoader loader(*sb.state, prompter, {nullptr, [&shown] { ++shown; }});
        QPointer<ScannerWindow> w = loader.LoadPic_Click();
        QVERIFY(w);
        QVERIFY(prompter.messages.isEmpty());
        QCOMPARE(w->size(), QSize(963, 665));
        QCOMPARE(loader.preview().size(), QSize(200, 138));
        QCOMPARE(loader.transparentColour() & 0xFFFFFFu, 0x0000FFu);
        QVERIFY(w->isVisible());
        QVERIFY(!w->mask().contains(QPoint(5, 5)));
        QVERIFY(!w->mask().contains(QPoint(500, 500)));
        QVERIFY(w->mask().contains(QPoint(501, 500)));
        QCOMPARE(shown, 0);
        w->close();
        QTRY_VERIFY(w.isNull());
        QCOMPARE(shown, 1);
    }

    // The transparent colour is the picture's own top-left pixel, whatever
    // lies a few pixels in (where a reduced copy takes its corner from).
    void keyIsTheCornerPixel_data() {
        QTest::addColumn<QImage>("picture");
        QTest::addColumn<quint32>("key");
        QTest::addColumn<QList<QPoint>>("cut");
        QTest::addColumn<QList<QPoint>>("kept");
        // the corner's colour nowhere else: a rectangular window without
        // its top-left pixel
        QImage corner(800, 600, QImage::Format_RGB32);
        corner.fill(0xFF000000u | D);
        corner.setPixel(0, 0, 0xFF000000u | K);
        QTest::newRow("top-left pixel alone") << corner << K << QList<QPoint>{{0, 0}}
                                              << QList<QPoint>{{1, 0}, {0, 1}, {1, 1}, {2, 2}, {400, 300}, {799, 599}};
        // a one-pixel frame round a ground of another colour: the frame goes
        QImage frame(800, 600, QImage::Format_RGB32);
        frame.fill(0xFF000000u | K);
        for (int x = 0; x < 800; ++x) {
            frame.setPixel(x, 0, 0xFF000000u | D);
            frame.setPixel(x, 599, 0xFF000000u | D);
        }
        for (int y = 0; y < 600; ++y) {
            frame.setPixel(0, y, 0xFF000000u | D);
            frame.setPixel(799, y, 0xFF000000u | D);
        }
        QTest::newRow("one-pixel frame") << frame << D << QList<QPoint>{{0, 0}, {799, 0}, {0, 599}, {400, 599}}
                                         << QList<QPoint>{{1, 1}, {2, 2}, {400, 300}, {798, 598}};
    }
    void keyIsTheCornerPixel() {
        QFETCH(QImage, picture);
        QFETCH(quint32, key);
        QFETCH(QList<QPoint>, cut);
        QFETCH(QList<QPoint>, kept);
        twtest::Sandbox sb;
        sb.state->LinkUp = true;
        const QString path = SkinLoader::SkinPath(*sb.state);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QVERIFY(picture.save(path, "BMP"));
        RecordingPrompter prompter;
        SkinLoader loader(*sb.state, prompter, {nullptr, [] {}});
        QPointer<ScannerWindow> w = loader.LoadPic_Click();
        QVERIFY(w);
        QCOMPARE(loader.transparentColour() & 0xFFFFFFu, key);
        QCOMPARE(w->size(), picture.size());
        for (const QPoint& p : cut) QVERIFY2(!w->mask().contains(p), qPrintable(QStringLiteral("%1,%2").arg(p.x()).arg(p.y())));
        for (const QPoint& p : kept) QVERIFY2(w->mask().contains(p), qPrintable(QStringLiteral("%1,%2").arg(p.x()).arg(p.y())));
        delete w.data();
    }

    void enterWritesTheDrawnSkin() {
        twtest::Sandbox sb;
        sb.state->LinkUp = true;
        RecordingPrompter prompter;
        int shown = 0;
        QPointer<ScannerWindow> w = EnterSkinMode(*sb.state, prompter, {nullptr, [&shown] { ++shown; }});
        QVERIFY(w);
        QVERIFY(QFileInfo::exists(SkinLoader::SkinPath(*sb.state)));
        QCOMPARE(w->size(), QSize(800, 600));
        const QString out = qEnvironmentVariable("TW_RENDER_DIR", sb.dir.path());
        QVERIFY(w->grab().save(out + QStringLiteral("/scanner_splash.png")));
        if (QGuiApplication::platformName() == QLatin1String("xcb")) {
            // On a real display the desktop shows through the cut-outs.
            QVERIFY(QTest::qWaitForWindowExposed(w.data()));
            QTest::qWait(200);
            const QImage screen = w->screen()->grabWindow(0).toImage();
            const QPoint at = w->geometry().topLeft();
            QVERIFY(screen.save(out + QStringLiteral("/scanner_on_desktop.png")));
            QVERIFY((screen.pixel(at + QPoint(2, 2)) & 0xFFFFFFu) != (kSkinKeyColour & 0xFFFFFFu));
            QVERIFY((screen.pixel(at + QPoint(400, 558)) & 0xFFFFFFu) != (kSkinKeyColour & 0xFFFFFFu));
        }
        delete w.data();
        QCOMPARE(shown, 1);
    }
};

QTEST_MAIN(TestSkin)
#include "tst_skin.moc"
