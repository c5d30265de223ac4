/*
 * Maps each EcuKind to its stored text and back through one shared table, so the two directions
 * agree.
 */
#include "common/EcuKind.h"

namespace tw {

namespace {
struct KindText {
    EcuKind kind;
    const char16_t* text;
};
// Both lookups scan this table in order, and the text comparison is exact, so "engine" finds
// nothing.
constexpr KindText kKindTexts[] = {
    {EcuKind::Engine, u"ENGINE"}, {EcuKind::Engine2, u"ENGINE2"}, {EcuKind::Trans, u"TRANS"},
    {EcuKind::Hicas, u"HICAS"},   {EcuKind::AC, u"AC"},           {EcuKind::Airbag, u"AIRBAG"},
};
}  // namespace

QString EcuKindText(EcuKind kind) {
    for (const KindText& k : kKindTexts)
        if (k.kind == kind) return QString::fromUtf16(k.text);
    return {};
}

std::optional<EcuKind> EcuKindFromText(QStringView text) {
    for (const KindText& k : kKindTexts)
        if (text == QStringView(k.text)) return k.kind;
    return std::nullopt;
}

}  // namespace tw
