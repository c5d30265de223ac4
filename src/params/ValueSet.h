#pragma once
// The value fields of one data screen, held in the core: decoders write the
// texts, the screen shows them, displays and the alarm read them. Nothing
// reads another screen's labels.
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>

namespace tw {

// Indicator pictures shared by every data screen.
enum Picture : int {
    PicNotUsed = 0,    // black lamp: disconnected / not used
    PicStreamed = 1,   // green lamp: "SUPPORTED - ENABLED"
    PicOff = 2,        // black lamp: indicator off
    PicOn = 3,         // red lamp: "ACTIVE"
    PicSupported = 4,  // yellow lamp: "SUPPORTED - DISABLED"
};

// Field colours as 0xRRGGBB.
inline constexpr quint32 kColourWhite = 0xFFFFFF;
inline constexpr quint32 kColourRed = 0xFF0000;

class ValueSet : public QObject {
    Q_OBJECT
public:
    // fieldNames: object names of the value labels ("lblRPMpos", ...).
    // captionCount: size of the caption label array (Label1 indices).
    // pictureCount: size of the register status picture array (Image1).
    // lampCount: further on/off pictures (A/T position lamps, HICAS steering
    // arrows).
    ValueSet(QStringList fieldNames, int switchCount, int captionCount, int pictureCount,
             int lampCount = 0, QObject* parent = nullptr);

    int fieldCount() const { return int(fields_.size()); }
    int fieldIndex(const QString& name) const;  // -1 when unknown
    QString fieldName(int i) const { return names_.value(i); }

    const QString& text(int i) const { return fields_[i].text; }
    // The number the field shows: the leading number of its text (see
    // LeadingNumber), 0 when it has no value.
    double number(int i) const { return fields_[i].number; }
    // False while the field reads "N/A" or is empty.
    bool hasValue(int i) const { return fields_[i].hasValue; }
    bool enabled(int i) const { return fields_[i].enabled; }
    quint32 colour(int i) const { return fields_[i].colour; }
    void setText(int i, const QString& text);
    // The same from Latin-1 characters; an unchanged text costs nothing and a
    // changed one reuses the field's storage where it can.
    void setText(int i, QLatin1StringView text);
    // The same when the caller knows the number the text shows (it must be
    // LeadingNumber(text)); saves reading it back.
    void setText(int i, QLatin1StringView text, double number);
    void setEnabled(int i, bool enabled);
    void setColour(int i, quint32 colour);

    int switchCount() const { return int(switches_.size()); }
    bool switchOn(int i) const { return switches_[i]; }
    void setSwitch(int i, bool on);

    int captionCount() const { return int(captions_.size()); }
    bool captionEnabled(int i) const { return i >= 0 && i < captions_.size() && captions_[i]; }
    void setCaptionEnabled(int i, bool enabled);

    int pictureCount() const { return int(pictures_.size()); }
    int picture(int i) const { return (i >= 0 && i < pictures_.size()) ? pictures_[i] : PicNotUsed; }
    void setPicture(int i, int picture);

    int lampCount() const { return int(lamps_.size()); }
    bool lampOn(int i) const { return i >= 0 && i < lamps_.size() && lamps_[i]; }
    void setLamp(int i, bool on);

    // Groups many changes into one changed() signal (a frame is decoded whole,
    // then the screen updates once).
    class Batch {
    public:
        explicit Batch(ValueSet& set) : set_(set) { ++set_.batchDepth_; }
        ~Batch() {
            if (--set_.batchDepth_ == 0 && set_.dirty_) set_.emitChanged();
        }
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        ValueSet& set_;
    };

signals:
    void changed();

private:
    void touch();
    void emitChanged();

    struct Field {
        QString text;
        double number = 0;
        bool hasValue = false;
        bool enabled = true;
        quint32 colour = kColourWhite;
    };
    QStringList names_;
    QVector<Field> fields_;
    QVector<bool> switches_;
    QVector<bool> captions_;
    QVector<int> pictures_;
    QVector<bool> lamps_;
    int batchDepth_ = 0;
    bool dirty_ = false;
};

}  // namespace tw
