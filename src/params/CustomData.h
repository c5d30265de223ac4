#pragma once
// The custom data list: one tick box per engine register 00..23 that chooses
// which registers the engine stream carries. This is the list's logic without
// widgets; the window shows the boxes and forwards the user's ticks.
#include <QString>
#include <array>

#include "common/AppState.h"

namespace tw {

inline constexpr int kCustomBoxCount = 36;   // box index = engine register 00..23
inline constexpr int kCustomMaxRegisters = 19;

// Box texts (the box's state word).
inline const QString kBoxEnabled = QStringLiteral("ENABLED");
inline const QString kBoxDisabled = QStringLiteral("DISABLED");
inline const QString kBoxNA = QStringLiteral("N/A");

// Box text colours as 0xRRGGBB.
inline constexpr quint32 kBoxColourEnabled = 0x000000;
inline constexpr quint32 kBoxColourDisabled = 0xFF0000;
inline constexpr quint32 kBoxColourNA = 0x404040;

// The hidden box that follows a two-register parameter's box (01 for 00,
// 03 for 02, 05, 07, 15 for 14, 23 for 22), or -1.
int CustomPartnerOf(int box);
// Whether a box is shown (partners and the registers without a decoder -
// 0E, 10, 18, 19, 20 - are hidden).
bool CustomBoxShown(int box);
// The row caption of a shown box ("CAS POSITION (RPM)" ...), empty when hidden.
QString CustomRowCaption(int box);

class CustomDataList {
public:
    struct Box {
        QString text = kBoxDisabled;
        quint32 colour = kBoxColourDisabled;
        bool ticked = false;
        bool enabled = true;
    };

    enum class Verdict { Accepted, TooMany, NoneTicked };

    // Rebuilds the boxes from the scan's flags (entries 0..34): "N/A" and
    // disabled for a register that did not answer, otherwise ticked
    // ("ENABLED") when selected, unticked ("DISABLED") when not. Partners of
    // ticked boxes are ticked with them.
    void Load(const RegisterFlags& flags);

    const Box& box(int i) const { return boxes_[std::size_t(i)]; }

    // Ticks or unticks a box (the user's click or the program). A change runs
    // the tick behaviour: text and colour follow, the partner follows. No
    // change, no behaviour.
    void SetTicked(int i, bool ticked);

    // SELECT / DESELECT ALL: every box 0..34 whose text is not "N/A",
    // hidden ones included.
    void SelectAll(bool ticked);

    // Ticked boxes 0..35 (a two-register parameter counts 2).
    int TickedCount() const;
    Verdict Check() const;

    // The accepted choice: RegisterSelected 0..35 := ticked (entries above 35
    // untouched); the engine screen's picture of every unticked box other than
    // 35 whose text is not "N/A" becomes "SUPPORTED - DISABLED".
    void WriteBack(AppState& state) const;


private:
    std::array<Box, kCustomBoxCount> boxes_{};
};

// The message box of a refused OK (title "CUSTOM DATA LIST", exclamation).
QString CustomDataMessage(CustomDataList::Verdict verdict);
inline const QString kCustomDataTitle = QStringLiteral("CUSTOM DATA LIST");

}  // namespace tw
