#pragma once
// The harness of the memory-tool file targets (fuzz_rom, fuzz_memfiles): the
// application set up once, the input taken as [mode] then a file's bytes, and
// the checks of the hex-cell writers both targets share. Included by one
// source file of a target only (it defines the libFuzzer entry points).
#include <QVector>
#include <algorithm>

#include "FuzzSupport.h"
#include "memtools/RomFiles.h"

// Each target defines this: `mode` in 0..modes-1, `bytes` the rest of the input.
void FuzzFile(int mode, const QByteArray& bytes);
// How many modes the target has.
extern const int kFuzzFileModes;

TW_FUZZ_TARGET(in) {
    const int mode = in.byte() % kFuzzFileModes;
    FuzzFile(mode, QByteArray(in.rest(), qsizetype(in.restSize())));
}

namespace twfuzz {

// Hex cells saved as bytes from `first` (empty cells as 0): every cell is
// written, or the save fails and writes nothing.
inline void CheckHexSave(const QVector<QString>& cells, int first) {
    QByteArray out;
    const tw::RomWrite w = tw::HexCellsToBytes(cells, first, int(cells.size()), true, out);
    TW_FUZZ_CHECK(w.ok ? out.size() == cells.size() : out.isEmpty());
}

// A raw image's cells (one a byte, up to `limit`), saved back by `ok`/`out`,
// give the image's bytes again.
inline void CheckRawBack(const QByteArray& bytes, const QVector<QString>& cells, qsizetype limit, bool ok,
                         const QByteArray& out) {
    TW_FUZZ_CHECK(cells.size() == std::min<qsizetype>(bytes.size(), limit));
    TW_FUZZ_CHECK(ok);
    TW_FUZZ_CHECK(out == bytes.left(limit));
}

}  // namespace twfuzz
