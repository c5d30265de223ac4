#pragma once
// The ECU kind as the self-diagnosis code sees it. The members carry the
// names of the program-wide ECU kind so that the two can be mapped one to one
// by the caller; nothing here compares kind texts.
namespace tw {

enum class DiagModule { Engine, Engine2, Trans, Hicas, AC, Airbag };

// Engine and the engine's second register set share codes and identification.
constexpr bool IsEngineModule(DiagModule m) { return m == DiagModule::Engine || m == DiagModule::Engine2; }

}  // namespace tw
