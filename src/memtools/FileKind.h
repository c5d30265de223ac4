#pragma once
// The kind of a ROM image or memory file, told by its name: the ROM window,
// the memory scan and the memory viewer go by it.
#include <QString>

namespace tw {

// The last three characters of the name (its folder left out), compared
// exactly: "rom", "bin", "twm" or "txt". No dot is needed ("dumprom" is a
// ROM image), letter case counts ("A.ROM" is none) and a name shorter than
// three characters is none.
enum class FileKind { Unknown, Rom, Bin, Twm, Txt };
FileKind FileKindOf(const QString& path);

}  // namespace tw
