// Memory data files: the memory-file reader of the memory viewer over any
// bytes, the raw-image reader, and the viewer's save checks over the cells
// a file gave.
//
// Input: [mode] then the bytes of a file.
//   mode even: a memory file (.twm);  odd: a raw image (.bin).
//
// Checked: values stay within 0000..FFFF from the first address; the
// invalid count is the number of empty values; an accepted file written
// back line by line reads back the same; a raw image gives at most 65536
// cells, two hex digits each, which save back to the same bytes.
#include "FileFuzzSupport.h"
#include "memtools/MemFiles.h"

using namespace tw;

const int kFuzzFileModes = 2;

void FuzzFile(int mode, const QByteArray& bytes) {
    if (mode == 0) {
        const MemFileRead r = ParseMemFile(bytes);
        TW_FUZZ_CHECK(r.firstAddress >= 0 && r.firstAddress <= 0xFFFF);
        TW_FUZZ_CHECK(r.firstAddress + r.values.size() <= kMemCellCount);
        int empty = 0;
        for (const QString& v : r.values) {
            empty += v.isEmpty();
            TW_FUZZ_CHECK(v.size() <= kMemMaxLineLength);
        }
        TW_FUZZ_CHECK(empty == r.invalidCount);
        if (!r.headerRead) TW_FUZZ_CHECK(r.values.isEmpty());
        if (r.status == MemFileRead::Status::Ok) {
            bool writable = true;
            QByteArray out = MemFileHeaderLines(r.firstAddress);
            for (const QString& v : r.values) {
                if (v.contains(QLatin1Char('"')) || v != v.trimmed()) writable = false;
                out += MemValueLine(v);
            }
            if (writable) {
                const MemFileRead back = ParseMemFile(out);
                TW_FUZZ_CHECK(back.status == MemFileRead::Status::Ok);
                TW_FUZZ_CHECK(back.values == r.values);
                TW_FUZZ_CHECK(back.firstAddress == r.firstAddress);
            }
        }
        // the viewer's save checks over what the grid would hold
        twfuzz::CheckHexSave(r.values, r.firstAddress);
    } else {
        const QVector<QString> cells = MemCellsFromRaw(bytes);
        QByteArray out;
        const bool ok = HexCellsToBytes(cells, 0, int(cells.size()), false, out).ok;
        twfuzz::CheckRawBack(bytes, cells, kMemCellCount, ok, out);
    }
}
