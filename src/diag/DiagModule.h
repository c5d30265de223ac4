#pragma once
// The ECU kind as the self-diagnosis code sees it: the program-wide kind.
#include "common/EcuKind.h"

namespace tw {

using DiagModule = EcuKind;

// Engine and the engine's second register set share codes and identification.
constexpr bool IsEngineModule(DiagModule m) { return m == DiagModule::Engine || m == DiagModule::Engine2; }

}  // namespace tw
