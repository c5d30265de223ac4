// Displays: the readers of value texts and stored settings and the window
// shape maths over any input.
//
// Input: [mode] then
//   mode 0: a value text given to every bar, to every scanner data line and
//           as a stored bar setting;
//   mode 1: [w] [h] [key] then pixels, one byte each (0 = key colour, any
//           other byte a colour of its own), for the skin shape;
//   mode 2: six thresholds, one a line, each with a tick and an option byte
//           before it, for the monitoring centre's APPLY.
//
// Checked: a bar value always lies within its bar (0 up to the upper bound,
// the battery's 0.1 above it at most); the scanner never shows an empty line
// for a non-empty text; a stored setting that is not a whole number gives
// the default; the transparent and the kept runs of every row cover it
// exactly once, in order; APPLY stores only thresholds the monitor check
// can read, and stores nothing when it refuses.
#include <QStringList>
#include <QVector>
#include <cmath>

#include "FuzzSupport.h"
#include "common/NumberFormat.h"
#include "displays/BarScaling.h"
#include "displays/BarStyle.h"
#include "displays/MonitorCentre.h"
#include "displays/ScannerMenu.h"
#include "displays/SkinRegion.h"

using namespace tw;

namespace {

void Texts(const QString& text) {
    for (const BarRow& r : BarRows()) {
        const BarUpdate u = ComputeBarUpdate(r, text);
        TW_FUZZ_CHECK(std::isfinite(u.value));
        TW_FUZZ_CHECK(u.value >= 0.0);
        TW_FUZZ_CHECK(u.value <= r.barMax + 0.1 + 1e-9);
    }
    for (int line = 0; line < kScannerLines; ++line) {
        const QString shown = ScannerDataText(line, text, QStringLiteral("prev"));
        TW_FUZZ_CHECK(!shown.isEmpty() || text.isEmpty());
    }
    const qint32 v = StoredWholeNumber(text, 12345);
    bool ok = false;
    const int direct = text.trimmed().toInt(&ok, 10);
    TW_FUZZ_CHECK(ok ? v == direct : v == 12345);
}

void Shape(twfuzz::Input& in) {
    const int w = 1 + in.byte() % 64;
    const int h = 1 + in.byte() % 64;
    const quint32 key = 0xFF00FFu;
    QVector<quint32> px(w * h);
    for (quint32& p : px) {
        const std::uint8_t b = in.byte();
        p = b == 0 ? (0xFF000000u | key) : (0xFF000000u | (quint32(b) * 0x010101u));
    }
    const QVector<PixelRun> cut = TransparentRuns(px.constData(), w, h, key);
    const QVector<PixelRun> kept = OpaqueRuns(px.constData(), w, h, key);
    QVector<int> cover(w * h, 0);
    for (const QVector<PixelRun>* runs : {&cut, &kept}) {
        int lastY = -1, lastEnd = 0;
        for (const PixelRun& r : *runs) {
            TW_FUZZ_CHECK(r.length > 0 && r.x >= 0 && r.x + r.length <= w && r.y >= 0 && r.y < h);
            TW_FUZZ_CHECK(r.y > lastY || (r.y == lastY && r.x > lastEnd));
            lastY = r.y;
            lastEnd = r.x + r.length;
            for (int x = r.x; x < r.x + r.length; ++x) ++cover[r.y * w + x];
        }
    }
    for (int i = 0; i < w * h; ++i) TW_FUZZ_CHECK(cover[i] == 1);
    for (const PixelRun& r : cut)
        for (int x = r.x; x < r.x + r.length; ++x) TW_FUZZ_CHECK((px[r.y * w + x] & 0xFFFFFFu) == key);
}

void Apply(twfuzz::Input& in) {
    MonitorInputs inputs;
    const QStringList lines =
        QString::fromUtf8(in.rest(), qsizetype(in.restSize())).split(QLatin1Char('\n'));
    for (int c = 0; c < MonChannelCount; ++c) {
        QString line = lines.value(c);
        auto& i = inputs[std::size_t(c)];
        i.ticked = !line.isEmpty() && (line[0].unicode() & 1);
        i.option = line.size() > 1 ? line[1].unicode() % 3 : 0;
        i.text = line.mid(2);
    }
    MonitorSetup m;
    ClearMonitorSetup(m);
    m.Channels[0].Threshold = QStringLiteral("before");
    const bool ok = ApplyMonitorCentre(m, inputs);
    TW_FUZZ_CHECK(ok == m.MonitorOn);
    for (int c = 0; c < MonChannelCount; ++c) {
        const MonitorChannel& ch = m.Channels[std::size_t(c)];
        if (ch.Selected) {
            double v = 0;
            TW_FUZZ_CHECK(ParseDisplayNumber(ch.Threshold, v));
            TW_FUZZ_CHECK(ch.Mode == 1 || ch.Mode == 2);
        }
    }
    if (!ok) {
        for (const MonitorChannel& ch : m.Channels) TW_FUZZ_CHECK(!ch.Selected);
    }
}

}  // namespace

TW_FUZZ_TARGET(in) {
    switch (in.byte() % 3) {
        case 0: Texts(QString::fromUtf8(in.rest(), qsizetype(in.restSize()))); break;
        case 1: Shape(in); break;
        default: Apply(in); break;
    }
}
