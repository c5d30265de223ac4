/*
 * Turns an engine or A/T sequence log into CSV text: a header row built from the log's flag lines,
 * then one row per frame line, whose hex characters are split among the requested registers and
 * scaled into cell text. The free functions map a register to its column names and its cell text.
 * CsvExporter precomputes the text of all 256 byte values for each requested one-byte register, so
 * a frame row is assembled by copying slices. start must run first and leaves the exporter active;
 * step or run then pull lines through nextLine and fill, append rows to out_, write them in blocks
 * through flushOut, and end in finish, which commits or cancels the save file. fail and failWrite
 * record error_ and go through finish.
 */
#include "logs/CsvExport.h"

#include <cerrno>
#include <cstring>
#include <initializer_list>

#include "common/NumberFormat.h"
#include "common/UserFiles.h"

namespace tw {

namespace {

// One MiB: the size of each read from the log, and the amount of pending row text that triggers a
// write to the CSV.
constexpr qsizetype kReadBlock = 1 << 20;
constexpr qsizetype kWriteBlock = 1 << 20;

// A named bit of a bit register; each bit gives its own column, "ON" when set and "OFF" when
// clear.
struct Bit {
    quint8 mask;
    const char* name;
};

// Bit registers: one column per named bit, in the order given.
const std::initializer_list<Bit>* BitsOf(LogFamily family, int reg) {
    static const std::initializer_list<Bit> e13 = {{0x10, "A/C SWITCH"},
                                                   {0x08, "POWER STEERING SWITCH"},
                                                   {0x04, "PARK NEUTRAL SWITCH"},
                                                   {0x02, "START SIGNAL"},
                                                   {0x01, "CLOSED/TPS"}};
    static const std::initializer_list<Bit> e1E = {{0x80, "A/C RELAY"},
                                                   {0x40, "FUEL PUMP RELAY"},
                                                   {0x20, "VTC SOLENOID"},
                                                   {0x02, "COOLANT FAN LOW"},
                                                   {0x01, "COOLANT FAN HIGH"}};
    static const std::initializer_list<Bit> e1F = {{0x40, "P/REG CONTROL VALVE"},
                                                   {0x20, "WASTEGATE SOLENOID"},
                                                   {0x08, "IACV - FICD SOLENOID"},
                                                   {0x01, "EGR SOLENOID"}};
    static const std::initializer_list<Bit> e21 = {{0x80, "BANK - LH"}, {0x40, "BANK - RH"}};
    static const std::initializer_list<Bit> t08 = {{0x80, "KICKDOWN SWITCH"},
                                                   {0x40, "CLOSED THROTTLE SWITCH"},
                                                   {0x20, "POWER SHIFT SWITCH"},
                                                   {0x10, "W/O THROTTLE / P-SWITCH"},
                                                   {0x08, "ASCD-OD CUT"},
                                                   {0x04, "ASCD-CRUISE"},
                                                   {0x02, "R-POSITION SWITCH"},
                                                   {0x01, "OD SWITCH"}};
    static const std::initializer_list<Bit> t09 = {{0x08, "HOLD SWITCH"},
                                                   {0x04, "OVERRUN / C SOLENOID VALVE"},
                                                   {0x02, "SHIFT SOLENOID VALVE B"},
                                                   {0x01, "SHIFT SOLENOID VALVE A"}};
    static const std::initializer_list<Bit> t0A = {
        {0x80, "POS P/N"}, {0x40, "POS D"}, {0x20, "POS 2"}, {0x10, "POS 1"}};
    // Register numbers mean different things per family: engine numbers are looked up here, and
    // any other family falls through to the A/T table. A register with no list gets nullptr and is
    // treated as a scaled or plain value.
    if (family == LogFamily::Engine) {
        switch (reg) {
        case 0x13: return &e13;
        case 0x1E: return &e1E;
        case 0x1F: return &e1F;
        case 0x21: return &e21;
        default: return nullptr;
        }
    }
    switch (reg) {
    case 0x08: return &t08;
    case 0x09: return &t09;
    case 0x0A: return &t0A;
    default: return nullptr;
    }
}

// A/T 0D: the cell whose value the byte equals reads "ON", the others "N/A".
struct Position {
    int value;
    const char* name;
};
// This order is the column order of both the header names and the cells: byte 129 gives
// "N/A,ON,N/A,N/A,N/A", and a byte matching no entry gives five "N/A".
constexpr Position kTransPositions[] = {
    {128, "POS D"}, {129, "POS 2"}, {130, "POS 1"}, {131, "POS P/N"}, {135, "POS R"}};

// Every register that a "TRUE" flag asks for takes its characters of the
// frame text and gives its column, except the low halves of the two-byte
// engine values, which are read with their high halves. The registers the
// recorder never streams (only a hand-edited log asks for them) give one
// column of their own, whose cells stay empty.
bool GivesColumn(LogFamily family, int reg) {
    if (reg < 0 || reg >= LogRegisterCount(family)) return false;
    // When IsEnginePairHigh(0x00) holds, register 0x01 is its low half and returns false here.
    if (family == LogFamily::Engine && reg > 0 && IsEnginePairHigh(reg - 1)) return false;  // low half
    return true;
}

QString TempSuffix(CsvUnits u) { return u.fahrenheit ? QStringLiteral(" F") : QStringLiteral(" C"); }
QString SpeedSuffix(CsvUnits u) { return u.mph ? QStringLiteral(" MPH") : QStringLiteral(" KPH"); }

QByteArray Plain(long long value) { return QByteArray::number(value); }
QByteArray Fixed(double value, int decimals) { return FormatFixed(value, decimals).toLatin1(); }

// The byte holds the temperature plus 50: x=140 gives "90" in Celsius and 90*1.8+32 = "194" in
// Fahrenheit.
QByteArray Temperature(int x, CsvUnits u) {
    return u.fahrenheit ? Fixed((x - 50) * 1.8 + 32, 0) : Plain(x - 50);
}
// One count is 2 km/h: x=50 gives "100" KPH, or 62.1 formatted with no decimals in MPH.
QByteArray Speed(int x, CsvUnits u) { return u.mph ? Fixed(x * 2.0 * 0.621, 0) : Fixed(x * 2.0, 0); }

// The cell text of a one-byte register that is not a bit or position register.
QByteArray OneByteCell(LogFamily family, int reg, CsvUnits u, int x) {
    const double d = x;
    // A register without a case gets empty text. This includes every forced "NOT SUPPORTED"
    // register, which is why their cells stay empty.
    if (family == LogFamily::Engine) {
        switch (reg) {
        case 0x08: case 0x0F: case 0x11: return Temperature(x, u);
        case 0x09: case 0x0A: return Fixed(d * 10 * 0.001, 3);
        case 0x0B: return Speed(x, u);
        // x=150 gives 150*80*0.001 = "12.00".
        case 0x0C: return Fixed(d * 80 * 0.001, 2);
        case 0x0D: return Fixed(d * 20 * 0.001, 2);
        case 0x12: return Fixed(d * 20 * 0.001, 3);
        // x=100 gives "10"; bytes above 110 give negative values.
        case 0x16: return Plain(110 - x);
        case 0x17: return Fixed(d / 2, 0);
        case 0x1A: case 0x1B: case 0x1C: case 0x1D: return Plain(x);
        default: return {};
        }
    }
    switch (reg) {
    case 0x00: case 0x01: case 0x0E: return Speed(x, u);
    case 0x02: case 0x03: return Fixed(d / 50, 2);
    case 0x04: return Fixed(d * 8 / 100, 2);
    case 0x06: return Fixed(d * 32, 0);
    // Byte 0 reads as gear 1.
    case 0x0C: return Plain(x + 1);
    // Byte 255 gives 100.
    case 0x0F: return Fixed(d / 2.55, 0);
    case 0x10: return Fixed(d * 64 / 100, 0);
    case 0x11: return Plain(x);
    default: return {};
    }
}

// Counts the columns a register fills. CsvCells and start use it to write the right number of
// empty cells for a missing byte.
int ColumnCountOf(LogFamily family, int reg) {
    if (const auto* bits = BitsOf(family, reg)) return int(bits->size());
    if (family == LogFamily::Trans && reg == 0x0D) return int(std::size(kTransPositions));
    return 1;
}

QByteArray OneByteCells(LogFamily family, int reg, CsvUnits u, int x) {
    if (const auto* bits = BitsOf(family, reg)) {
        // Engine 0x21 reads "LEAN"/"RICH" instead of "ON"/"OFF": x=0x80 gives "LEAN,RICH".
        const bool bank = family == LogFamily::Engine && reg == 0x21;
        QByteArray out;
        for (const Bit& b : *bits) {
            // Commas go only between cells, so n cells carry n-1 commas.
            if (!out.isEmpty()) out += ',';
            const bool set = (x & b.mask) != 0;
            out += bank ? (set ? "LEAN" : "RICH") : (set ? "ON" : "OFF");
        }
        return out;
    }
    if (family == LogFamily::Trans && reg == 0x0D) {
        QByteArray out;
        for (const Position& p : kTransPositions) {
            if (!out.isEmpty()) out += ',';
            out += x == p.value ? "ON" : "N/A";
        }
        return out;
    }
    return OneByteCell(family, reg, u, x);
}

// Two-byte engine values in whole units, the same text as the pattern of the
// formula in double precision (checked over every value by the tests).
FixedChars PairCell(int reg, int v) {
    // v is the high byte times 256 plus the low byte. Register 0x04 with bytes 03 E8 has v=1000,
    // and DivRound(1000,2) = 500 hundredths gives "5.00", as 1000*5*0.001 does.
    switch (reg) {
    case 0x00: return FixedUnits(DivRound(v * 25LL, 2), 0);  // v x 12.5, "0"
    case 0x02: return FixedUnits(v * 8LL, 0);                 // v x 8, "0"
    case 0x04: case 0x06: return FixedUnits(DivRound(v, 2), 2);  // v x 5 x 0.001, "0.00"
    default: return FixedUnits(v, 2);                            // v / 100, "0.00"
    }
}

// Both letter cases are accepted; any other character gives -1.
inline int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The byte at `pos` of the frame text; -1 when a character is missing or
// not hex.
inline int ByteAt(QByteArrayView frame, qsizetype pos) {
    // Two characters are needed from pos: "1F" gives 31, while a frame ending one character after
    // pos gives -1.
    if (pos + 2 > frame.size()) return -1;
    const int hi = HexDigit(frame[pos]);
    const int lo = HexDigit(frame[pos + 1]);
    return (hi < 0 || lo < 0) ? -1 : hi * 16 + lo;
}

}  // namespace

// "drive.LOG" and "drive.log" both give "drive.csv"; "drive.txt" gives "drive.txt.csv".
QString CsvPathForLog(const QString& logPath) {
    if (logPath.endsWith(QLatin1String(".LOG"), Qt::CaseInsensitive))
        return logPath.left(logPath.size() - 4) + QLatin1String(".csv");
    return logPath + QLatin1String(".csv");
}

QStringList CsvColumnNames(LogFamily family, int reg, CsvUnits u) {
    if (!GivesColumn(family, reg)) return {};
    // A forced register still gives exactly one column, so later columns keep their positions.
    // Only engine 0x10 is named; the others carry an empty name, which start's join rule may drop.
    if (IsForcedNotSupported(family, reg))
        return {family == LogFamily::Engine && reg == 0x10 ? QStringLiteral("N/A") : QString()};
    if (const auto* bits = BitsOf(family, reg)) {
        QStringList names;
        for (const Bit& b : *bits) names << QString::fromLatin1(b.name);
        return names;
    }
    if (family == LogFamily::Engine) {
        switch (reg) {
        case 0x00: return {QStringLiteral("RPM POSITION")};
        case 0x02: return {QStringLiteral("RPM REFERENCE")};
        case 0x04: return {QStringLiteral("MAF VOLTS LH")};
        case 0x06: return {QStringLiteral("MAF VOLTS RH")};
        case 0x08: return {QStringLiteral("COOLANT TEMP") + TempSuffix(u)};
        case 0x09: return {QStringLiteral("O2 SENSOR VOLTS LH")};
        case 0x0A: return {QStringLiteral("O2 SENSOR VOLTS RH")};
        case 0x0B: return {QStringLiteral("VEHICLE SPEED") + SpeedSuffix(u)};
        case 0x0C: return {QStringLiteral("BATTERY VOLTS")};
        case 0x0D: return {QStringLiteral("TPS")};
        case 0x0F: return {QStringLiteral("FUEL TEMPERATURE") + TempSuffix(u)};
        case 0x11: return {QStringLiteral("INTAKE AIR TEMPERATURE") + TempSuffix(u)};
        case 0x12: return {QStringLiteral("EXHAUST GAS TEMPERATURE")};
        case 0x14: return {QStringLiteral("INJECTOR TIME LH")};
        case 0x16: return {QStringLiteral("IGNITION TIMING")};
        case 0x17: return {QStringLiteral("AAC VALVE")};
        case 0x1A: return {QStringLiteral("A/F ALPHA LH")};
        case 0x1B: return {QStringLiteral("A/F ALPHA RH")};
        case 0x1C: return {QStringLiteral("A/F ALPHA LH (SELF LEARN)")};
        case 0x1D: return {QStringLiteral("A/F ALPHA RH (SELF LEARN)")};
        case 0x22: return {QStringLiteral("INJECTOR TIME RH")};
        default: return {};
        }
    }
    switch (reg) {
    case 0x00: return {QStringLiteral("VEHICLE/S SE-AT") + SpeedSuffix(u)};
    case 0x01: return {QStringLiteral("VEHICLE/S SE-MTR") + SpeedSuffix(u)};
    case 0x02: return {QStringLiteral("TPS VOLTS")};
    case 0x03: return {QStringLiteral("FLUID TEMPERATURE")};
    case 0x04: return {QStringLiteral("BATTERY")};
    case 0x06: return {QStringLiteral("ENGINE SPEED")};
    case 0x0C: return {QStringLiteral("GEAR")};
    case 0x0D: {
        QStringList names;
        for (const Position& p : kTransPositions) names << QString::fromLatin1(p.name);
        return names;
    }
    case 0x0E: return {QStringLiteral("VEHICLE SPEED") + SpeedSuffix(u)};
    case 0x0F: return {QStringLiteral("TPS %")};
    case 0x10: return {QStringLiteral("LINE PRESSURE DUTY")};
    case 0x11: return {QStringLiteral("TCC S/V DUTY")};
    default: return {};
    }
}

QByteArray CsvCells(LogFamily family, int reg, CsvUnits u, std::optional<quint8> first,
                    std::optional<quint8> second) {
    if (!GivesColumn(family, reg)) return {};
    const int n = ColumnCountOf(family, reg);
    // With no first byte, n-1 commas make n empty cells.
    if (!first) return QByteArray(n - 1, ',');
    if (family == LogFamily::Engine && IsEnginePairHigh(reg)) {
        // A pair whose low byte is missing gives one empty cell, its only column.
        if (!second) return {};
        const FixedChars cell = PairCell(reg, *first * 256 + *second);
        return QByteArray(cell.data, cell.len);
    }
    return OneByteCells(family, reg, u, *first);
}

std::optional<LogFamily> SequenceLogKind(const QString& logPath, QString* error) {
    QFile f;
    if (!OpenUserFileForReading(f, logPath, error)) return std::nullopt;
    // Only the first line is read, capped at kSequenceLineMax characters.
    const QByteArray line = f.readLine(kSequenceLineMax);
    const QByteArrayView value = SequenceValueView(line);
    if (value == QByteArrayView(kEngineLogHeader)) return LogFamily::Engine;
    if (value == QByteArrayView(kTransLogHeader)) return LogFamily::Trans;
    // A readable file that is not a sequence log gives nullopt with an empty error, which tells it
    // apart from a read failure.
    if (error) error->clear();
    return std::nullopt;
}

// ---- The exporter ---------------------------------------------------------------

struct CsvExporter::Column {
    int reg = 0;
    // The high half of a two-byte engine value: it reads four characters, is formatted by
    // PairCell, and leaves pool and offset unused.
    bool pair = false;
    bool shown = true;  // false: takes its characters, gives no cell
    // n-1 commas, copied for a byte that is missing or not hex.
    QByteArray missing;  // the empty cells of a missing byte
    // One-byte registers: the cells of byte x are pool[offset[x] .. offset[x+1]).
    QByteArray pool;
    // There are 257 entries so that offset[x+1] exists for x = 255; offset[256] is the pool's end.
    std::array<int, 257> offset{};
};

CsvExporter::CsvExporter() = default;
CsvExporter::~CsvExporter() {
    // An exporter destroyed mid-conversion ends as Cancelled, which commits the rows finished so
    // far.
    if (active_) finish(Result::Cancelled);
}

CsvExporter::Result CsvExporter::start(const QString& logPath, const QString& csvPath, LogFamily family,
                                       CsvUnits units) {
    // Every per-conversion field is reset so the exporter can be reused; a conversion still
    // running is first ended as Cancelled.
    if (active_) finish(Result::Cancelled);
    family_ = family;
    units_ = units;
    error_.clear();
    rows_ = 0;
    consumed_ = 0;
    header_.clear();
    in_.clear();
    inPos_ = 0;
    inEof_ = false;
    longLine_.clear();
    out_.clear();
    columnCount_ = 0;

    // Before active_ is set, failures return directly, because finish does nothing while inactive.
    if (!OpenUserFileForReading(log_, logPath, &error_)) return Result::Failed;
    // A pipe or a device of the CSV's name is left as it is.
    if (!CheckUserFile(csvPath, FileRule::FileOrNew, &error_)) {
        log_.close();
        return Result::Failed;
    }
    csv_.setFileName(csvPath);
    cause_.clear();
    // No write buffer: a write the disk refuses is known at once, with its
    // cause.
    if (!csv_.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        cause_ = csv_.errorString();
        error_ = writeFailure();
        log_.close();
        return Result::Failed;
    }
    // From here on, every failure goes through fail, which commits or cancels the save file.
    active_ = true;

    QByteArrayView line;
    // The first line, the log's kind, is skipped without being checked against family.
    if (!nextLine(&line)) return fail(QStringLiteral("Input past end of file"));  // header line
    const int count = LogRegisterCount(family);
    // The array is sized for every register, but only requested ones fill slots, counted by
    // columnCount_. Flag lines map to registers by their index.
    columns_ = std::make_unique<Column[]>(std::size_t(count));
    for (int reg = 0; reg < count; ++reg) {
        if (!nextLine(&line)) {
            // Emptying header_ leaves headerRow() empty after a failed start. out_ holds nothing
            // yet, so finish commits an empty CSV.
            header_.clear();
            out_.clear();
            return fail(QStringLiteral("Input past end of file"));
        }
        if (SequenceValueView(line) != QByteArrayView(kFlagTrue) || !GivesColumn(family, reg)) continue;
        // Join rule: a text appended to an empty header row becomes the
        // row. A nameless column before any named one therefore leaves no
        // column, in the header and in every row; its register still takes
        // its characters of each frame.
        const QByteArray names = CsvColumnNames(family, reg, units).join(QLatin1Char(',')).toLatin1();
        // A nameless first register finds header_ and names both empty and is hidden. The same
        // register after a named one adds "," and an empty name, and stays shown.
        const bool shown = !header_.isEmpty() || !names.isEmpty();
        if (!header_.isEmpty()) header_ += ',';
        header_ += names;

        Column& c = columns_[std::size_t(columnCount_++)];
        c.reg = reg;
        c.shown = shown;
        c.pair = family == LogFamily::Engine && IsEnginePairHigh(reg);
        c.missing = QByteArray(ColumnCountOf(family, reg) - 1, ',');
        if (!c.pair) {
            // The text for all 256 byte values is built here, with the units fixed, so
            // convertFrame never formats a one-byte value.
            for (int x = 0; x < 256; ++x) {
                c.offset[std::size_t(x)] = int(c.pool.size());
                c.pool += OneByteCells(family, reg, units, x);
            }
            c.offset[256] = int(c.pool.size());
        }
    }
    out_ += header_;
    out_ += "\r\n";
    // A forced write sends the header at once, so a disk that refuses it fails start and nothing
    // is committed.
    if (!flushOut(true)) return failWrite();
    return Result::More;
}

void CsvExporter::convertFrame(QByteArrayView frame) {
    // Room for the longest row: at most 36 registers of a few dozen characters.
    const qsizetype base = out_.size();
    // The row is written through a raw pointer into over-allocated space, then trimmed to the
    // length used.
    out_.resize(base + 64 * LogRegisterCount(family_) + 2);
    char* const start = out_.data() + base;
    char* p = start;
    qsizetype pos = 0;
    bool firstCell = true;
    for (int i = 0; i < columnCount_; ++i) {
        const Column& c = columns_[std::size_t(i)];
        if (!c.shown) {
            // A hidden column still advances the read position, so later registers keep their
            // characters.
            pos += c.pair ? 4 : 2;
            continue;
        }
        if (!firstCell) *p++ = ',';
        firstCell = false;
        const int first = ByteAt(frame, pos);
        if (c.pair) {
            const int second = ByteAt(frame, pos + 2);
            // The position moves by four whether or not both bytes parse; an unparsable pair
            // leaves its cell empty.
            pos += 4;
            if (first >= 0 && second >= 0) {
                const FixedChars cell = PairCell(c.reg, first * 256 + second);
                std::memcpy(p, cell.data, std::size_t(cell.len));
                p += cell.len;
            }
            continue;
        }
        pos += 2;
        if (first < 0) {
            std::memcpy(p, c.missing.constData(), std::size_t(c.missing.size()));
            p += c.missing.size();
            continue;
        }
        const int from = c.offset[std::size_t(first)];
        // The slice [offset[x], offset[x+1]) holds the cells of byte x.
        const int len = c.offset[std::size_t(first) + 1] - from;
        std::memcpy(p, c.pool.constData() + from, std::size_t(len));
        p += len;
    }
    *p++ = '\r';
    *p++ = '\n';
    out_.resize(base + (p - start));
    ++rows_;
}

CsvExporter::Result CsvExporter::step(int maxFrames, bool* cancel) {
    // Once the conversion has ended, calls report Finished or Failed by whether error_ holds text,
    // and touch no file.
    if (!active_) return error_.isEmpty() ? Result::Finished : Result::Failed;
    QByteArrayView line;
    for (int n = 0; n < maxFrames; ++n) {
        if (cancel && *cancel) {
            *cancel = false;
            return finish(Result::Cancelled);
        }
        if (!nextLine(&line)) {
            // The end of input ends the conversion as Failed when the log reports a read error,
            // and as Finished otherwise.
            if (log_.error() != QFileDevice::NoError) return fail(log_.errorString());
            return finish(Result::Finished);
        }
        convertFrame(SequenceValueView(line));
        // Rows reach the disk only when the pending text reaches kWriteBlock, or when finish
        // forces a flush.
        if (!flushOut(false)) return failWrite();
    }
    return Result::More;
}

CsvExporter::Result CsvExporter::run(bool* cancel) {
    Result r = active_ ? Result::More : Result::Failed;
    while (r == Result::More) r = step(4096, cancel);
    return r;
}

bool CsvExporter::fill() {
    if (inEof_) return false;
    // The consumed prefix is dropped first, so the buffer holds only the unread tail plus one new
    // block.
    if (inPos_ > 0) {
        in_.remove(0, inPos_);
        inPos_ = 0;
    }
    const qsizetype have = in_.size();
    in_.resize(have + kReadBlock);
    const qint64 got = log_.read(in_.data() + have, kReadBlock);
    // A read returning 0 or -1 both mark the end; step tells the two apart through log_.error().
    if (got <= 0) {
        in_.resize(have);
        inEof_ = true;
        return false;
    }
    in_.resize(have + qsizetype(got));
    return true;
}

bool CsvExporter::nextLine(QByteArrayView* line) {
    for (;;) {
        const char* data = in_.constData() + inPos_;
        const qsizetype avail = in_.size() - inPos_;
        const void* nl = avail > 0 ? std::memchr(data, '\n', std::size_t(avail)) : nullptr;
        if (nl) {
            // The line keeps its '\n'. The view points into in_ and is valid only until the next
            // fill.
            const qsizetype len = static_cast<const char*>(nl) - data + 1;
            *line = QByteArrayView(data, len);
            inPos_ += len;
            consumed_ += len;
            return true;
        }
        // No end of line in the block: a line longer than a block is cut at
        // the sequence line limit and the rest is skipped.
        if (avail > kReadBlock) {
            // A line longer than a read block keeps only its first kSequenceLineMax characters,
            // copied into longLine_ because the following fill calls discard the buffer. The loop
            // then reads blocks until a '\n', counting every skipped byte in consumed_.
            longLine_ = QByteArray(data, kSequenceLineMax);
            consumed_ += avail;
            inPos_ = in_.size();
            while (fill()) {
                const void* e = std::memchr(in_.constData(), '\n', std::size_t(in_.size()));
                if (e) {
                    const qsizetype len = static_cast<const char*>(e) - in_.constData() + 1;
                    inPos_ = len;
                    consumed_ += len;
                    break;
                }
                consumed_ += in_.size();
                inPos_ = in_.size();
            }
            *line = longLine_;
            return true;
        }
        if (!fill()) {
            // At the end of the log, leftover text without a newline is still returned as a final
            // line.
            if (avail <= 0) return false;
            *line = QByteArrayView(in_.constData() + inPos_, avail);  // last line without CR LF
            inPos_ += avail;
            consumed_ += avail;
            return true;
        }
    }
}

bool CsvExporter::flushOut(bool force) {
    // Below one MiB and not forced, rows stay pending.
    if (out_.isEmpty() || (!force && out_.size() < kWriteBlock)) return true;
    const bool ok = WriteAllToFile(csv_, -1, out_, &cause_);
    // out_ is cleared even when the write fails; cause_ holds the reason for writeFailure.
    out_.clear();
    return ok;
}

QString CsvExporter::writeFailure() const {
    // With no recorded cause, the system text for EIO stands in.
    return FileWriteFailure(QStringLiteral("CSV"), csv_.fileName(), cause_.isEmpty() ? qt_error_string(EIO) : cause_);
}

QString CsvExporter::dropCsv() {
    // A CSV the disk did not take whole is not kept: an older file of that
    // name stays as it was.
    const QString error = writeFailure();
    // QSaveFile::cancelWriting discards the pending content, so the existing file is left
    // untouched.
    csv_.cancelWriting();
    return error;
}

CsvExporter::Result CsvExporter::failWrite() { return fail(dropCsv()); }

CsvExporter::Result CsvExporter::fail(const QString& error) {
    // An empty message is replaced so that step's later calls still read the state as Failed.
    error_ = error.isEmpty() ? QStringLiteral("Export failed") : error;
    finish(Result::Failed);
    return Result::Failed;
}

CsvExporter::Result CsvExporter::finish(Result result) {
    // Only the first call does any work; the reads, commit and cleanup happen once per conversion.
    if (!active_) return result;
    active_ = false;
    if (!flushOut(true)) {
        const QString error = dropCsv();
        // An earlier failure keeps its message, with the write error appended on a new line.
        error_ = result == Result::Failed ? error_ + QLatin1Char('\n') + error : error;
        result = Result::Failed;
    }
    // After a failed flush, result is already Failed, so a failing commit does not overwrite the
    // write message.
    if (!CommitSaveFile(csv_, csv_.fileName(), &cause_) && result != Result::Failed) {
        error_ = writeFailure();
        result = Result::Failed;
    }
    log_.close();
    in_.clear();
    // Squeezing releases the buffers' memory between conversions.
    in_.squeeze();
    out_.clear();
    out_.squeeze();
    return result;
}

}  // namespace tw
