#pragma once
// A command wire that records what an active-test sender does at the port:
// each write (as a group of bytes), each pause with its length, and each
// stream request, as one event list. `ending` plays a stream that ends with
// the window.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include "diag/ActiveTestCommand.h"

namespace twtest {

class RecordingWire : public tw::CommandWire {
public:
    bool open = true;
    int delay = 20;
    bool ending = false;
    int failAfterWrites = -1;  // the write with this index (0-based) fails
    QStringList events;        // "W:30", "W:0A8496", "P:20", "R"
    int writes = 0;

    bool isOpen() const override { return open; }
    bool write(const QByteArray& bytes) override {
        if (!open) {
            events << QStringLiteral("CLOSED-WRITE");
            return false;
        }
        if (failAfterWrites >= 0 && writes >= failAfterWrites) return false;
        ++writes;
        events << QStringLiteral("W:") + QString::fromLatin1(bytes.toHex().toUpper());
        return true;
    }
    void pause(int ms) override { events << QStringLiteral("P:") + QString::number(ms); }
    int byteDelay() const override { return delay; }
    void restream() override { events << QStringLiteral("R"); }
    bool streamEnding() const override { return ending; }

    // The events as one text: "W:30 P:20 W:0A ...".
    QString trace() const { return events.join(QLatin1Char(' ')); }
    // Only the bytes written, in order, as hex.
    QString bytes() const {
        QString out;
        for (const QString& e : events)
            if (e.startsWith(QLatin1String("W:"))) out += e.mid(2);
        return out;
    }
    void clear() {
        events.clear();
        writes = 0;
    }
};

// A wire that hands everything to a recording wire the test keeps, for
// windows that own their wire and may delete themselves.
class ForwardingWire : public tw::CommandWire {
public:
    explicit ForwardingWire(RecordingWire& to) : to_(to) {}
    bool isOpen() const override { return to_.isOpen(); }
    bool write(const QByteArray& bytes) override { return to_.write(bytes); }
    void pause(int ms) override { to_.pause(ms); }
    int byteDelay() const override { return to_.byteDelay(); }
    void restream() override { to_.restream(); }
    bool streamEnding() const override { return to_.streamEnding(); }

private:
    RecordingWire& to_;
};

}  // namespace twtest
