#pragma once
// Descriptions of trouble codes: the built-in table of engine codes and the
// lookup that chooses between it and a code database.
#include <QString>
#include <utility>

#include "diag/DiagModule.h"

namespace tw {

class CodeDatabase;

inline constexpr const char* kNoDescription = "NO DESCRIPTION";

// The built-in table: code text and description, in table order.
struct BuiltinCode {
    const char* code;
    const char* description;
};
// Number of entries, and entry i (0 <= i < BuiltinCodeCount()).
int BuiltinCodeCount();
const BuiltinCode& BuiltinCodeAt(int i);

// The first entry whose code equals `code` exactly; "NO DESCRIPTION" when
// none does.
QString BuiltinCodeDescription(const QString& code);

// The description of `code` as the self-diagnosis screen lists it:
//  - with the code-database option: the description of the first record of
//    that code in `db` (table order), "NO DESCRIPTION" when there is none or
//    no database could be opened (`db` null or closed);
//  - otherwise for the engine kinds the built-in table, and "" for the
//    other kinds (the table holds engine codes only).
QString LookupCodeDescription(const QString& code, DiagModule module, bool useDatabase, const CodeDatabase* db);

}  // namespace tw
