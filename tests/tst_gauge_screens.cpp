// The plain and skinned gauge screens driven by an engine value model.
#include <cstdlib>
#include <QFile>
#include <QPointer>
#include <QtTest>

#include "common/ui/InputHold.h"
#include "DisplayRig.h"
#include "displays/ui/GaugeFaces.h"
#include "displays/ui/GaugeScreen.h"
#include "displays/ui/GaugeTint.h"
#include "displays/ui/SkinGaugeScreen.h"
#include "params/EngineValues.h"

using namespace tw;

namespace {

// The idle values with more digits where the dials round, and a decimal
// comma the dials read as a point.
void SetEngine(EngineValues& e) {
    twtest::SetIdleEngine(e);
    ValueSet::Batch batch(e);
    e.setText(Eng::O2LH, "0.456");
    e.setText(Eng::InjectLH, "2.56");
    e.setText(Eng::VBatt, "13,92");
}

}  // namespace

class TstGaugeScreens : public QObject {
    Q_OBJECT
private slots:
    void plainReadoutsAndNeedles() {
        twtest::LinkedSandbox sb("C", "KPH");
        EngineValues eng;
        QWidget main;
        auto* g = new GaugeScreen(*sb.state, eng, &main);
        QVERIFY(!TakesInput(&main));
        QVERIFY(g->windowState() & Qt::WindowMaximized);
        QVERIFY(g->windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(g->dial(0)->readout(), QStringLiteral("-"));
        QCOMPARE(g->dial(6)->unitCaption(), QStringLiteral("DEG C"));
        QCOMPARE(g->dial(10)->unitCaption(), QStringLiteral("DEG C"));
        QCOMPARE(g->dial(5)->unitCaption(), QStringLiteral("KPH"));
        QCOMPARE(g->dial(2)->unitCaption(), QStringLiteral("X 100"));
        SetEngine(eng);
        QTRY_COMPARE(g->dial(11)->readout(), QStringLiteral("13.9"));
        QCOMPARE(g->dial(0)->readout(), QStringLiteral("0.46"));
        QCOMPARE(g->dial(4)->readout(), QStringLiteral(".456"));
        QCOMPARE(g->dial(9)->readout(), QStringLiteral("2.6"));
        QCOMPARE(g->dial(2)->readout(), QStringLiteral("750"));
        QCOMPARE(g->dial(2)->units(), 3.75);
        QCOMPARE(g->dial(11)->units(), (13.92 - 8) * 5);  // comma read as a point
        eng.setText(Eng::Coolant, "150");
        QTRY_COMPARE(g->dial(10)->readout(), QStringLiteral("150"));
        QVERIFY(std::abs(g->dial(10)->needleEnd().x() - 1921) < 1.5);
        QVERIFY(std::abs(g->dial(10)->needleEnd().y() - 732) < 1.5);
        g->setWindowState(Qt::WindowNoState);
        g->resize(1024, 768);
        g->show();
        twtest::Snapshot(*g, "gauges1");
        g->close();
        QVERIFY(TakesInput(&main));
    }

    // "N/A" rests every needle at the scale start and shows in the readout.
    void naRestsNeedles() {
        twtest::LinkedSandbox sb;
        EngineValues eng;
        SetEngine(eng);
        QPointer<GaugeScreen> g = new GaugeScreen(*sb.state, eng, nullptr);
        QTRY_COMPARE(g->dial(6)->readout(), QStringLiteral("86"));
        eng.ResetEngineScreen();
        QTRY_COMPARE(g->dial(6)->readout(), QStringLiteral("N/A"));
        for (int s = 0; s < 12; ++s) {
            QCOMPARE(g->dial(s)->units(), 0.0);
            QCOMPARE(g->dial(s)->readout(), QStringLiteral("N/A"));
        }
        const QPointF start = g->dial(10)->needleEnd();
        QVERIFY(std::abs(start.x() - 1077) < 1.5 && std::abs(start.y() - 2757) < 1.5);
        g->close();
        QTRY_VERIFY(g.isNull());
    }

    void titleToggle() {
        twtest::LinkedSandbox sb;
        EngineValues eng;
        SetEngine(eng);
        auto* g = new GaugeScreen(*sb.state, eng, nullptr);
        g->setWindowState(Qt::WindowNoState);
        g->resize(1024, 768);
        g->show();
        QTRY_COMPARE(g->dial(1)->readout(), QStringLiteral("1.32"));
        GaugeDialWidget* maf = g->dial(1);
        QTest::mouseClick(maf, Qt::LeftButton, {}, maf->titleRect().center());
        QCOMPARE(maf->title(), QStringLiteral("MAF (RH)"));
        QTRY_COMPARE(maf->readout(), QStringLiteral("1.40"));
        g->toggleTitle(1);
        QCOMPARE(maf->title(), QStringLiteral("MAF (LH)"));
        QTRY_COMPARE(maf->readout(), QStringLiteral("1.32"));
        for (int s : {4, 7, 9}) {
            g->toggleTitle(s);
            QVERIFY(g->dial(s)->title().endsWith(QLatin1String("(RH)")));
        }
        QTRY_COMPARE(g->dial(4)->readout(), QStringLiteral(".820"));
        QTRY_COMPARE(g->dial(7)->readout(), QStringLiteral("104"));
        // A single dial's title does not toggle.
        g->toggleTitle(0);
        QCOMPARE(g->dial(0)->title(), QStringLiteral("TPS"));
        g->close();
        // A new screen starts on LH.
        auto* g2 = new GaugeScreen(*sb.state, eng, nullptr);
        QCOMPARE(g2->dial(4)->title(), QStringLiteral("O2S (LH)"));
        g2->close();
    }

    void closesOnLinkDownAndEsc() {
        twtest::LinkedSandbox sb;
        EngineValues eng;
        QWidget main;
        QPointer<GaugeScreen> g = new GaugeScreen(*sb.state, eng, &main);
        g->show();
        QTRY_COMPARE(g->dial(0)->readout(), QStringLiteral("N/A"));
        sb.state->LinkUp = false;
        eng.setText(Eng::TPS, "1.00");
        QTRY_VERIFY(g.isNull());
        QVERIFY(TakesInput(&main));

        sb.state->LinkUp = true;
        g = new GaugeScreen(*sb.state, eng, &main);
        g->show();
        QVERIFY(QTest::qWaitForWindowExposed(g));
        g->dial(3)->setFocus();
        QTest::keyClick(g->dial(3), Qt::Key_Escape);
        QTRY_VERIFY(g.isNull());
        QVERIFY(TakesInput(&main));

        g = new GaugeScreen(*sb.state, eng, &main);
        g->closeForLinkLost();
        QTRY_VERIFY(g.isNull());
        QVERIFY(TakesInput(&main));
    }

    void tint() {
        twtest::LinkedSandbox sb;
        EngineValues eng;
        sb.state->Settings.CustomGaugeColor = false;
        sb.state->Settings.GaugeFill = "255";
        sb.state->Settings.GaugeDrawMode = "XOR PEN";
        auto* g = new GaugeScreen(*sb.state, eng, nullptr);
        QVERIFY(!g->tintVisible());
        g->close();
        sb.state->Settings.CustomGaugeColor = true;
        sb.state->Settings.GaugeFill = "7143350";
        sb.state->Settings.GaugeDrawMode = "mask pen";
        g = new GaugeScreen(*sb.state, eng, nullptr);
        QVERIFY(g->tintVisible());
        QCOMPARE(g->tintCode(), 9);
        QCOMPARE(g->tintColour(), QColor(0xB6, 0xFF, 0x6C));
        SetEngine(eng);
        sb.state->LinkUp = true;
        g->setWindowState(Qt::WindowNoState);
        g->resize(1024, 768);
        g->show();
        QTRY_COMPARE(g->dial(0)->readout(), QStringLiteral("0.46"));
        twtest::Snapshot(*g, "gauges1_tinted");
        g->close();
    }

    // Each draw mode combines the fill colour with the face bit by bit.
    void rasterOps_data() {
        QTest::addColumn<QString>("mode");
        const QStringList& names = GaugeDrawModeNames();
        for (const QString& n : names) QTest::newRow(qPrintable(n)) << n;
    }
    void rasterOps() {
        QFETCH(QString, mode);
        const quint32 d = 0x3A5CC3, pen = 0xB6FF6C;
        QImage img(8, 8, QImage::Format_RGB32);
        img.fill(QColor::fromRgb(d));
        ApplyGaugeTint(img, QRect(0, 0, 8, 8), QColor::fromRgb(pen), GaugeDrawModeCode(mode));
        quint32 want = 0;
        switch (GaugeDrawModeCode(mode)) {
            case 2: want = ~(pen | d); break;
            case 3: want = d & ~pen; break;
            case 5: want = pen & ~d; break;
            case 7: want = pen ^ d; break;
            case 9: want = pen & d; break;
            case 10: want = ~(pen ^ d); break;
            case 12: want = d | ~pen; break;
            case 14: want = pen | ~d; break;
            case 15: want = pen | d; break;
        }
        QCOMPARE(img.pixel(4, 4) & 0xFFFFFFu, want & 0xFFFFFFu);
        // Outside the oval the face is untouched.
        QImage face(64, 64, QImage::Format_RGB32);
        face.fill(QColor::fromRgb(d));
        ApplyGaugeTint(face, QRect(16, 16, 32, 32), QColor::fromRgb(pen), GaugeDrawModeCode(mode));
        QCOMPARE(face.pixel(1, 1) & 0xFFFFFFu, d);
    }

    // The settings' live sample: the gauge screen's MAF (LH) dial (title,
    // unit, scale numbers, red needle and hub on the plain face), the fill
    // overlay on top of all of it, inside the oval only.
    void tintSample() {
        const QImage plain = GaugeTintSample(false, "255", "XOR PEN");
        QCOMPARE(plain, GaugeSampleDial());
        const QImage face = DrawPlainGaugeFace().convertToFormat(plain.format());
        QCOMPARE(plain.size(), face.size());
        const auto isRed = [](QRgb c) { return qRed(c) > 200 && qGreen(c) < 80 && qBlue(c) < 80; };
        const auto isWhite = [](QRgb c) { return qRed(c) > 200 && qGreen(c) > 200 && qBlue(c) > 200; };
        // the hub and the needle at rest (pivot to the lower left) are red
        QVERIFY(isRed(plain.pixel(128, 128)));
        int needle = 0;
        for (int i = 20; i < 50; ++i) needle += isRed(plain.pixel(128 - i, 128 + i)) ? 1 : 0;
        QVERIFY2(needle > 20, qPrintable(QString::number(needle)));
        // title "MAF (LH)" above the pivot and unit "VOLTS" below it: white
        // text where the bare face has none
        const auto textIn = [&](const QRect& band) {
            int n = 0;
            for (int y = band.top(); y <= band.bottom(); ++y)
                for (int x = band.left(); x <= band.right(); ++x)
                    n += isWhite(plain.pixel(x, y)) && plain.pixel(x, y) != face.pixel(x, y) ? 1 : 0;
            return n;
        };
        QVERIFY(textIn(QRect(96, 96, 64, 14)) > 20);   // title, 1440 twips down
        QVERIFY(textIn(QRect(100, 152, 56, 14)) > 20);  // unit, 2280 twips down
        // scale numbers: red text along the arc where the face has none
        int numbers = 0;
        for (int y = 0; y < plain.height(); ++y)
            for (int x = 0; x < plain.width(); ++x)
                numbers += isRed(plain.pixel(x, y)) && (std::abs(x - 128) > 30 || std::abs(y - 128) > 30) ? 1 : 0;
        QVERIFY2(numbers > 150, qPrintable(QString::number(numbers)));
        const QImage tinted = GaugeTintSample(true, "255", "XOR PEN");  // 255 is red (0x00BBGGRR)
        const QPoint inside = GaugeTintOval().center();
        QCOMPARE(tinted.pixel(inside) & 0xFFFFFFu, (plain.pixel(inside) ^ 0xFF0000u) & 0xFFFFFFu);
        QCOMPARE(tinted.pixel(2, 2), plain.pixel(2, 2));
    }

    // A pipe, a folder or a device where the skin picture should be: the screen opens
    // at once with plain dials (the pipe never waited on, nothing written in
    // its place) and works as usual.
    void skinnedWithoutAPictureFile_data() { twtest::NoRegularFileRows(false); }
    void skinnedWithoutAPictureFile() {
        QFETCH(twtest::BadFile, kind);
        twtest::LinkedSandbox sb;
        EngineValues eng;
        const QString path = SkinGaugeFacePath(sb.state->dataFolder());
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        QVERIFY(twtest::MakeBadFile(path, kind));
        const twtest::PipeGuard guard(path);
        std::unique_ptr<SkinGaugeScreen> g(new SkinGaugeScreen(*sb.state, eng, nullptr));
        QVERIFY(!g->skinLoaded());
        QVERIFY(!guard.freedAReader());  // nothing waited on the pipe
        QVERIFY(!QFileInfo(path).isFile());
        SetEngine(eng);
        eng.setText(Eng::RPMpos, "6000");
        QTRY_COMPARE(g->dial(2)->readout(), QStringLiteral("6000"));
    }

    void skinned() {
        twtest::LinkedSandbox sb;
        EngineValues eng;
        const QString path = SkinGaugeFacePath(sb.state->dataFolder());
        QVERIFY(!QFile::exists(path));
        // Without the picture the screen still opens and works.
        auto* g = new SkinGaugeScreen(*sb.state, eng, nullptr, false);
        QVERIFY(!g->skinLoaded());
        QCOMPARE(g->dial(0)->readout(), QStringLiteral("."));
        SetEngine(eng);
        eng.setText(Eng::RPMpos, "6000");
        QTRY_COMPARE(g->dial(2)->readout(), QStringLiteral("6000"));
        QCOMPARE(g->dial(2)->units(), 30.0);
        QVERIFY(std::abs(g->dial(2)->needleEnd().x() - 1917) < 1.5);
        QCOMPARE(g->dial(2)->unitCaption(), QStringLiteral("X 1000"));
        g->setWindowState(Qt::WindowNoState);
        g->resize(1100, 800);
        g->show();
        twtest::Snapshot(*g, "gauges2_noskin");
        g->close();

        // The picture is drawn and saved when missing; the tint settings play no part.
        sb.state->Settings.CustomGaugeColor = true;
        g = new SkinGaugeScreen(*sb.state, eng, nullptr);
        QVERIFY(QFile::exists(path));
        QVERIFY(g->skinLoaded());
        QVERIFY(!g->tintVisible());
        eng.setText(Eng::Coolant, "250");
        QTRY_COMPARE(g->dial(10)->readout(), QStringLiteral("250"));
        QCOMPARE(g->dial(10)->units(), 60.0);
        eng.setText(Eng::Coolant, "251");
        QTRY_COMPARE(g->dial(10)->readout(), QStringLiteral("251"));
        QCOMPARE(g->dial(10)->units(), 60.0);
        QVERIFY(std::abs(g->dial(10)->needleEnd().x() - 3268) < 1.5);
        g->setWindowState(Qt::WindowNoState);
        g->resize(1100, 800);
        g->show();
        twtest::Snapshot(*g, "gauges2");
        g->close();
    }
};

QTEST_MAIN(TstGaugeScreens)
#include "tst_gauge_screens.moc"
