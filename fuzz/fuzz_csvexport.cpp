// CSV conversion over any file taken as a sequence log.
//
// Input: [options] then the bytes of the log. options bit 0: engine / A/T;
// bit 1: F and MPH; bits 2..7: frame lines per step (0 = the whole log).
//
// Checked: nothing crashes or loops without end; the conversion ends; every
// row of the CSV ends with CR LF and has the header's column count; the rows
// written are the rows the exporter counted.
#include <QFile>

#include "FuzzSupport.h"
#include "logs/CsvExport.h"

TW_FUZZ_TARGET(in) {
    using namespace tw;
    const std::uint8_t opt = in.byte();
    const LogFamily fam = (opt & 1) ? LogFamily::Trans : LogFamily::Engine;
    const CsvUnits units{(opt & 2) != 0, (opt & 2) != 0};
    const int perStep = opt >> 2;
    const QString log = twfuzz::InFolder("input.log");
    const QString csv = twfuzz::InFolder("input.csv");
    {
        QFile f(log);
        TW_FUZZ_CHECK(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(in.rest(), qint64(in.restSize()));
    }
    CsvExporter ex;
    CsvExporter::Result r = ex.start(log, csv, fam, units);
    qint64 steps = 0;
    while (r == CsvExporter::Result::More) {
        r = perStep ? ex.step(perStep) : ex.run();
        TW_FUZZ_CHECK(++steps <= qint64(in.size()) + 2);
    }
    if (r == CsvExporter::Result::Failed) return;
    TW_FUZZ_CHECK(r == CsvExporter::Result::Finished);
    QFile f(csv);
    TW_FUZZ_CHECK(f.open(QIODevice::ReadOnly));
    const QByteArray header = f.readLine();
    TW_FUZZ_CHECK(header.endsWith("\r\n"));
    qint64 rows = 0;
    while (!f.atEnd()) {
        const QByteArray row = f.readLine();
        TW_FUZZ_CHECK(row.endsWith("\r\n"));
        TW_FUZZ_CHECK(row.count(',') == header.count(','));
        ++rows;
    }
    TW_FUZZ_CHECK(rows == ex.rowsWritten());
}
