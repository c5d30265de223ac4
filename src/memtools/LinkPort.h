#pragma once
// The port of the ROM read and of the probing tools over a SerialLink, read
// by polling: no receive events, every waiting byte per read. One adaptor
// serves both interfaces; nothing is sent or read on a closed or lost port.
#include <QByteArray>
#include <QString>

#include "memtools/RomRead.h"
#include "memtools/ScanTools.h"

namespace tw {

class SerialLink;

class PolledLinkPort final : public RomPort, public ToolPort {
public:
    // `notOpenText`: what errorString() gives while the link has no error
    // text of its own (empty: nothing).
    explicit PolledLinkPort(SerialLink& link, QString notOpenText = {});

    bool isOpen() const override;  // open and not lost
    bool open() override;          // opened polled
    void close() override;
    bool output(quint8 byte) override;
    void emptyInput() override;
    QByteArray takeInput() override;
    void setPolled() override;
    // Once the adaptor has gone away or stopped taking bytes: the link's
    // LostText(); otherwise the platform's text.
    QString errorString() const override;
    bool lost() const override;
    SerialLink& link() { return link_; }

private:
    SerialLink& link_;
    QString notOpenText_;
    bool stalled_ = false;  // a byte was refused on an open, unbroken port
};

}  // namespace tw
