/*
 * Wraps a SerialLink as a polled port. open sets the link's input length and receive threshold to
 * 0, and takeInput calls Poll before taking what has arrived. A failed byte write marks the port
 * stalled, and the port then counts as lost until the next open clears it. errorString prefers the
 * lost text, then the link's own error, then the caller's not-open text.
 */
#include "memtools/LinkPort.h"

#include "link/SerialLink.h"

namespace tw {

PolledLinkPort::PolledLinkPort(SerialLink& link, QString notOpenText)
    : link_(link), notOpenText_(std::move(notOpenText)) {}

bool PolledLinkPort::isOpen() const { return link_.PortOpen() && !link_.Broken(); }

bool PolledLinkPort::open() {
    stalled_ = false;
    if (!link_.open()) return false;
    setPolled();
    return true;
}

void PolledLinkPort::close() { link_.close(); }

bool PolledLinkPort::output(quint8 byte) {
    if (!isOpen()) return false;
    if (link_.Output(byte)) return true;
    stalled_ = true;
    return false;
}

bool PolledLinkPort::lost() const { return link_.Broken() || stalled_; }

void PolledLinkPort::emptyInput() {
    if (link_.PortOpen()) link_.EmptyInput();
}

QByteArray PolledLinkPort::takeInput() {
    // With no open port the result is empty and nothing is polled.
    if (!link_.PortOpen()) return {};
    link_.Poll();
    return link_.Input();
}

void PolledLinkPort::setPolled() {
    link_.setInputLen(0);
    link_.setRThreshold(0);
}

QString PolledLinkPort::errorString() const {
    if (lost()) return link_.LostText();
    if (!link_.errorString().isEmpty()) return link_.errorString();
    return notOpenText_;
}

}  // namespace tw
