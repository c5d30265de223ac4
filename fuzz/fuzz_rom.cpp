// ROM image files: the .rom reader and the .bin reader over any bytes, and
// the ROM reply parse.
//
// Input: [mode] then the bytes of a file (or a reply).
//   mode % 3 == 0: a .rom file;  1: a .bin file;  2: a reply to one ROM
//   exchange.
//
// Checked: at most 32768 cells, no value beyond the length bound; a file
// read whole is written back byte-exact when every cell can be written
// (and read back to the same cells); .bin cells are two hex digits and
// written back give the same bytes; the reply parse finds a value only
// after FF and a length from the fourth byte on.
#include "FileFuzzSupport.h"
#include "memtools/RomGrid.h"
#include "memtools/RomRead.h"

using namespace tw;

const int kFuzzFileModes = 3;

void FuzzFile(int mode, const QByteArray& bytes) {
    if (mode == 0) {
        const RomTextRead r = ParseRomText(bytes);
        TW_FUZZ_CHECK(r.cells.size() <= kRomCellCount);
        for (const QString& c : r.cells) TW_FUZZ_CHECK(c.size() <= kRomMaxValueLength);
        if (r.status == RomTextRead::Status::Ok) {
            TW_FUZZ_CHECK(r.cells.size() == kRomCellCount);
            QByteArray out;
            if (RomTextBytes(r.cells, out).ok) {
                const RomTextRead back = ParseRomText(out);
                TW_FUZZ_CHECK(back.status == RomTextRead::Status::Ok);
                TW_FUZZ_CHECK(back.cells == r.cells);
            }
        } else {
            TW_FUZZ_CHECK(r.status != RomTextRead::Status::IoError);
        }
        twfuzz::CheckHexSave(r.cells, kRomFirstAddress);
    } else if (mode == 1) {
        const RomBinRead r = RomCellsFromBin(bytes);
        QByteArray out;
        const bool ok = RomBinBytes(r.cells, false, out).ok;
        twfuzz::CheckRawBack(bytes, r.cells, kRomCellCount, ok, out);
    } else {
        const RomReplyParse p = ParseRomReply(bytes);
        if (p.found) {
            const qsizetype ff = bytes.indexOf('\xFF', 3);
            TW_FUZZ_CHECK(ff >= 3 && ff + 2 < bytes.size());
            TW_FUZZ_CHECK(p.value == quint8(bytes[ff + 2]));
            TW_FUZZ_CHECK(p.length == quint8(bytes[ff + 1]));
        }
    }
}
