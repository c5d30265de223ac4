#pragma once
// The ECU kinds the program talks to. The kind texts ("ENGINE", "ENGINE2",
// "TRANS", "HICAS", "AC", "AIRBAG") appear only where a kind is stored,
// logged or shown; everywhere else the kind travels as this enum. The two
// functions below are the one place that converts between them.
#include <QString>
#include <QStringView>
#include <array>
#include <optional>

namespace tw {

enum class EcuKind : unsigned char { Engine, Engine2, Trans, Hicas, AC, Airbag };

inline constexpr std::array<EcuKind, 6> kAllEcuKinds = {EcuKind::Engine, EcuKind::Engine2, EcuKind::Trans,
                                                        EcuKind::Hicas,  EcuKind::AC,      EcuKind::Airbag};

// "ENGINE", "ENGINE2", "TRANS", "HICAS", "AC" or "AIRBAG".
QString EcuKindText(EcuKind kind);
// The kind of an exact kind text; nothing for any other text ("engine",
// "ABS", "").
std::optional<EcuKind> EcuKindFromText(QStringView text);

}  // namespace tw
