/*
 * Holds one screen's field texts together with its switch, caption, picture and lamp arrays, and
 * reports changes through a single changed() signal. Each setter ignores an out-of-range index or
 * an unchanged value; otherwise it stores the new value and calls touch(). touch() emits at once
 * unless a Batch is open. When the outermost Batch closes, it emits once if anything changed.
 * Fields start as "N/A" with no value and number 0.
 */
#include "params/ValueSet.h"

#include "common/NumberFormat.h"

namespace tw {

ValueSet::ValueSet(QStringList fieldNames, int switchCount, int captionCount, int pictureCount, int lampCount,
                   QObject* parent)
    : QObject(parent), names_(std::move(fieldNames)) {
    fields_.resize(names_.size());
    for (auto& f : fields_) f.text = QStringLiteral("N/A");
    switches_.fill(false, switchCount);
    // Captions start enabled, pictures start as PicNotUsed, and switches and lamps start off.
    captions_.fill(true, captionCount);
    pictures_.fill(PicNotUsed, pictureCount);
    lamps_.fill(false, lampCount);
}

int ValueSet::fieldIndex(const QString& name) const { return names_.indexOf(name); }

// Inside a Batch this only marks the set dirty, and the Batch destructor emits instead.
void ValueSet::touch() {
    dirty_ = true;
    if (batchDepth_ == 0) emitChanged();
}

void ValueSet::emitChanged() {
    // The flag is cleared before emitting, so a Batch closing later does not emit the same change
    // a second time.
    dirty_ = false;
    emit changed();
}

namespace {
// Both an empty text and "N/A" count as no value, which forces the number to 0.
bool HasValue(QStringView text) { return !text.isEmpty() && text != u"N/A"; }
}  // namespace

void ValueSet::setText(int i, const QString& text) {
    if (i < 0 || i >= fields_.size() || fields_[i].text == text) return;
    Field& f = fields_[i];
    f.text = text;
    f.hasValue = HasValue(text);
    f.number = f.hasValue ? LeadingNumber(text) : 0.0;
    touch();
}

namespace {
// QString == Latin-1, without the general comparison's set-up cost.
bool SameText(const QString& a, QLatin1StringView b) {
    // The check compares UTF-16 code units with Latin-1 bytes widened without sign, so byte 0xB0
    // matches U+00B0; a length mismatch fails before any character is read.
    if (a.size() != b.size()) return false;
    const auto* p = reinterpret_cast<const char16_t*>(a.utf16());
    const char* q = b.data();
    for (qsizetype k = 0; k < b.size(); ++k)
        if (p[k] != char16_t(static_cast<unsigned char>(q[k]))) return false;
    return true;
}
}  // namespace

void ValueSet::setText(int i, QLatin1StringView text) {
    if (i < 0 || i >= fields_.size() || SameText(fields_[i].text, text)) return;
    Field& f = fields_[i];
    // In place: no allocation while nobody else holds the old text.
    f.text.resize(0);
    f.text.append(text);
    f.hasValue = HasValue(f.text);
    f.number = f.hasValue ? LeadingNumber(f.text) : 0.0;
    touch();
}

void ValueSet::setText(int i, QLatin1StringView text, double number) {
    if (i < 0 || i >= fields_.size() || SameText(fields_[i].text, text)) return;
    Field& f = fields_[i];
    f.text.resize(0);
    f.text.append(text);
    f.hasValue = HasValue(f.text);
    // The caller's number is kept only when the text counts as a value, so passing "N/A" with 5.0
    // still stores 0.
    f.number = f.hasValue ? number : 0.0;
    touch();
}

void ValueSet::setEnabled(int i, bool enabled) {
    if (i < 0 || i >= fields_.size() || fields_[i].enabled == enabled) return;
    fields_[i].enabled = enabled;
    touch();
}

void ValueSet::setColour(int i, quint32 colour) {
    if (i < 0 || i >= fields_.size() || fields_[i].colour == colour) return;
    fields_[i].colour = colour;
    touch();
}

void ValueSet::setSwitch(int i, bool on) {
    if (i < 0 || i >= switches_.size() || switches_[i] == on) return;
    switches_[i] = on;
    touch();
}

void ValueSet::setCaptionEnabled(int i, bool enabled) {
    if (i < 0 || i >= captions_.size() || captions_[i] == enabled) return;
    captions_[i] = enabled;
    touch();
}

void ValueSet::setPicture(int i, int picture) {
    if (i < 0 || i >= pictures_.size() || pictures_[i] == picture) return;
    pictures_[i] = picture;
    touch();
}

}  // namespace tw

namespace tw {
void ValueSet::setLamp(int i, bool on) {
    if (i < 0 || i >= lamps_.size() || lamps_[i] == on) return;
    lamps_[i] = on;
    touch();
}
}  // namespace tw
