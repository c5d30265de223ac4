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
#include "FuzzSupport.h"
#include "memtools/RomFiles.h"
#include "memtools/RomGrid.h"
#include "memtools/RomRead.h"

using namespace tw;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    twfuzz::InitApp(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    twfuzz::Input in(data, size);
    const int mode = in.byte() % 3;
    const QByteArray bytes(in.rest(), qsizetype(in.restSize()));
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
        QByteArray bin;
        const RomWrite w = HexCellsToBytes(r.cells, kRomFirstAddress, int(r.cells.size()), true, bin);
        TW_FUZZ_CHECK(w.ok ? bin.size() == r.cells.size() : bin.isEmpty());
    } else if (mode == 1) {
        const RomBinRead r = RomCellsFromBin(bytes);
        TW_FUZZ_CHECK(r.cells.size() == std::min<qsizetype>(bytes.size(), kRomCellCount));
        QByteArray out;
        TW_FUZZ_CHECK(RomBinBytes(r.cells, false, out).ok);
        TW_FUZZ_CHECK(out == bytes.left(kRomCellCount));
    } else {
        const RomReplyParse p = ParseRomReply(bytes);
        if (p.found) {
            const qsizetype ff = bytes.indexOf('\xFF', 3);
            TW_FUZZ_CHECK(ff >= 3 && ff + 2 < bytes.size());
            TW_FUZZ_CHECK(p.value == quint8(bytes[ff + 2]));
            TW_FUZZ_CHECK(p.length == quint8(bytes[ff + 1]));
        }
    }
    return 0;
}
