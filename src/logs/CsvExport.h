#pragma once
// Comma-separated conversion of engine and A/T sequence logs.
//
// One exporter, two column tables. The CSV file sits beside the log (".LOG"
// at the end of the path, any case, becomes ".csv", otherwise ".csv" is
// appended). Row 1 names one column per recorded value (with its unit where
// it has one); then one row per frame line, in log order. Rows end with
// CR LF; cells are joined by "," without spaces or quoting; numbers always
// use "." as the decimal separator.
//
// The conversion streams: it reads the log a block at a time and writes the
// rows through a QSaveFile, so memory does not grow with the log. The file
// is committed at the end of the log, on a cancel and on a failure to read
// the log alike, keeping every row finished so far (rows are written whole
// or not at all). A failure to write the CSV (a full disk) commits nothing:
// an older CSV of that name stays, and the error names the file and the
// cause ("The CSV file drive.csv could not be written: <cause>."). The caller decides whether an existing CSV may be replaced before
// it starts a conversion.
//
// Cells follow the requested registers position by position, so every row
// has the header's column count: a register whose byte is missing from a
// short line, or is not hex, gives empty cells (never a value taken from
// another register), and a two-byte value needs both of its bytes. The
// header row is joined by the rule "an empty row becomes the text, any
// other row gets "," and the text", so a nameless column at its start
// leaves no column; the rows leave that column out as well.
#include <QByteArray>
#include <QFile>
#include <QSaveFile>
#include <QString>
#include <QStringList>
#include <array>
#include <memory>
#include <optional>

#include "common/AppState.h"
#include "logs/LogFiles.h"

namespace tw {

// The CSV path of a log path.
QString CsvPathForLog(const QString& logPath);

struct CsvUnits {
    bool fahrenheit = false;  // TempUnit "F" (else "C")
    bool mph = false;         // SpeedUnit "MPH" (else "KPH")
    static CsvUnits Of(const AppState& state) {
        return {state.Settings.TempUnit == QLatin1String("F"), state.Settings.SpeedUnit == QLatin1String("MPH")};
    }
};

// The header column names of one register when its flag reads "TRUE" (none
// for the low halves of the two-byte engine values, which give no column).
// The registers the recorder writes as "NOT SUPPORTED" (engine 0E, 10, 18,
// 19, 20; A/T 05, 07, 0B) are asked for only by a hand-edited log: each
// takes its two characters and gives one column, named "N/A" for engine 10
// and without a name for the others, whose cells are always empty.
QStringList CsvColumnNames(LogFamily family, int reg, CsvUnits units);
// The cells of one register, joined by ",": `first` is its byte (the high
// byte of a two-byte value), `second` the low byte; a missing byte (nullopt)
// gives empty cells, as many as the register has columns.
QByteArray CsvCells(LogFamily family, int reg, CsvUnits units, std::optional<quint8> first,
                    std::optional<quint8> second = std::nullopt);

// The kind of a sequence log by its first value; nothing for any other
// file (PLAY's recognition without the random log). `error` gets the
// failure's description when the file cannot be read.
std::optional<LogFamily> SequenceLogKind(const QString& logPath, QString* error);

class CsvExporter {
public:
    enum class Result { More, Finished, Cancelled, Failed };

    CsvExporter();
    ~CsvExporter();
    CsvExporter(const CsvExporter&) = delete;
    CsvExporter& operator=(const CsvExporter&) = delete;

    // Opens the log, skips its header line, reads the flag lines and writes
    // the header row into `csvPath` (through a QSaveFile). A log that ends
    // inside its flag lines, or a CSV that cannot be created, fails: the
    // result is Failed, error() holds the description and the CSV (when it
    // could be opened) is committed empty; a header the disk refuses
    // commits nothing.
    Result start(const QString& logPath, const QString& csvPath, LogFamily family, CsvUnits units);
    // Converts up to `maxFrames` frame lines. Before each frame line it
    // tests *cancel (when given): a set flag is cleared and the conversion
    // ends as Cancelled. The CSV is committed when the result is not More,
    // unless writing it failed.
    Result step(int maxFrames, bool* cancel = nullptr);
    // The whole rest of the log.
    Result run(bool* cancel = nullptr);

    bool active() const { return active_; }
    QString error() const { return error_; }
    qint64 rowsWritten() const { return rows_; }  // frame rows, the header not counted
    qint64 bytesRead() const { return consumed_; }
    LogFamily family() const { return family_; }
    QByteArray headerRow() const { return header_; }

private:
    struct Column;
    bool nextLine(QByteArrayView* line);  // false at the end of the log
    bool fill();
    bool flushOut(bool force);
    Result finish(Result result);
    Result fail(const QString& error);
    Result failWrite();            // nothing of the CSV is kept
    QString writeFailure() const;  // FileWriteFailure: the file and the cause
    QString dropCsv();             // cancels the CSV; returns writeFailure()
    void convertFrame(QByteArrayView frame);

    QFile log_;
    QSaveFile csv_;
    LogFamily family_ = LogFamily::Engine;
    CsvUnits units_;
    bool active_ = false;
    QString error_;
    QString cause_;  // why the CSV's last write or commit failed
    qint64 rows_ = 0;
    qint64 consumed_ = 0;
    QByteArray header_;

    // Read side: a block of the log and the read position in it.
    QByteArray in_;
    qsizetype inPos_ = 0;
    bool inEof_ = false;
    QByteArray longLine_;  // a line that straddles two blocks
    // Write side: rows wait here until a block is full.
    QByteArray out_;

    // The requested registers in order, each with its cell texts.
    std::unique_ptr<Column[]> columns_;
    int columnCount_ = 0;
};

}  // namespace tw
