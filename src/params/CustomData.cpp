/*
 * Holds the tick boxes of the custom data list, one per engine register, and carries their state
 * to and from the shared register flags. Load derives each box's text from RegisterValid and
 * RegisterSelected and then settles its colour and tick. SetTicked keeps partner registers ticked
 * together. Check counts the ticks, and WriteBack copies them into state.Registers. Load's loops
 * and SelectAll leave out the last box.
 */
#include "params/CustomData.h"

#include "params/ParamCatalogue.h"

namespace tw {

// Box i is engine register i.
int CustomPartnerOf(int box) {
    const ParamInfo* p = ParamByRegister(EcuKind::Engine, box);
    // -1 for a register without a catalogue entry; SetTicked ignores it through its range check.
    return p ? p->partner : -1;
}

bool CustomBoxShown(int box) { return !CustomRowCaption(box).isEmpty(); }

QString CustomRowCaption(int box) {
    // Out-of-range boxes and registers without a list caption give empty text, so CustomBoxShown
    // hides them.
    if (box < 0 || box >= kCustomBoxCount) return {};
    const ParamInfo* p = ParamByRegister(EcuKind::Engine, box);
    if (!p || !p->listCaption) return {};
    return QString::fromLatin1(p->listCaption);
}

void CustomDataList::Load(const RegisterFlags& flags) {
    // The reset clears old ticks. Without it, SetTicked would find a stale tick equal to the new
    // one and return before updating text and colour.
    boxes_.fill(Box{});
    for (int i = 0; i < kCustomBoxCount - 1; ++i) {
        const auto r = std::size_t(i);
        // Invalid wins over selected: an invalid register that is selected still reads as N/A.
        boxes_[r].text = !flags.RegisterValid[r] ? kBoxNA : flags.RegisterSelected[r] ? kBoxEnabled : kBoxDisabled;
    }
    // In box order; a box ticked here ticks its partner, whose own turn then
    // finds it "ENABLED".
    for (int i = 0; i < kCustomBoxCount - 1; ++i) {
        Box& b = boxes_[std::size_t(i)];
        if (b.text == kBoxNA) {
            b.colour = kBoxColourNA;
            b.enabled = false;
        } else if (b.text == kBoxEnabled) {
            b.colour = kBoxColourEnabled;
            b.enabled = true;
            SetTicked(i, true);
        } else if (b.text == kBoxDisabled) {
            b.colour = kBoxColourDisabled;
            SetTicked(i, false);
        }
    }
}

void CustomDataList::SetTicked(int i, bool ticked) {
    if (i < 0 || i >= kCustomBoxCount) return;
    Box& b = boxes_[std::size_t(i)];
    // Setting the tick before recursing ends the mutual calls. If boxes 5 and 6 are partners,
    // SetTicked(5, true) ticks 5 and calls SetTicked(6, true), which calls back for 5 and returns
    // at once.
    if (b.ticked == ticked) return;
    b.ticked = ticked;
    SetTicked(CustomPartnerOf(i), ticked);
    b.colour = ticked ? kBoxColourEnabled : kBoxColourDisabled;
    b.text = ticked ? kBoxEnabled : kBoxDisabled;
}

void CustomDataList::SelectAll(bool ticked) {
    for (int i = 0; i < kCustomBoxCount - 1; ++i)
        if (boxes_[std::size_t(i)].text != kBoxNA) SetTicked(i, ticked);
}

int CustomDataList::TickedCount() const {
    int n = 0;
    for (const Box& b : boxes_) n += b.ticked ? 1 : 0;
    return n;
}

CustomDataList::Verdict CustomDataList::Check() const {
    const int n = TickedCount();
    // Every box counts, each half of a pair included.
    if (n > kCustomMaxRegisters) return Verdict::TooMany;
    if (n == 0) return Verdict::NoneTicked;
    return Verdict::Accepted;
}

void CustomDataList::WriteBack(AppState& state) const {
    ValueSet::Batch batch(state.Engine);
    for (int i = 0; i < kCustomBoxCount; ++i) {
        const Box& b = boxes_[std::size_t(i)];
        state.Registers.RegisterSelected[std::size_t(i)] = b.ticked;
        // Within one batch on state.Engine, each unticked box other than the last that is not N/A
        // gets PicSupported. Ticked boxes keep their picture.
        if (!b.ticked && i != kCustomBoxCount - 1 && b.text != kBoxNA) state.Engine.setPicture(i, PicSupported);
    }
}

QString CustomDataMessage(CustomDataList::Verdict verdict) {
    switch (verdict) {
    case CustomDataList::Verdict::TooMany:
        return QStringLiteral("Maximum PIDS Allowed Is 19 \n"
                              "Some PIDS Requires 2 Registers Such As RPM, MAF, And Injection Time.");
    case CustomDataList::Verdict::NoneTicked:
        return QStringLiteral("You Must Have At Least 1 Of The PIDS Selected!");
    case CustomDataList::Verdict::Accepted:
        break;
    }
    return {};
}

}  // namespace tw
