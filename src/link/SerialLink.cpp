#include "link/SerialLink.h"

#include <QDeadlineTimer>
#include <QSerialPort>
#include <QThread>
#include <QTimer>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <poll.h>
#endif

namespace tw {

namespace {

// True when the descriptor is hung up (the device went away). A read that
// ends with nothing is not enough to say so: a read notification that comes
// after its bytes were taken by a blocking read or emptied away (both may run
// from an event handler before the notifier's turn in the same pass of the
// event loop) ends the same way on a live device. Only a hung-up descriptor
// also reports hang-up or error when polled.
bool DescriptorHungUp(qintptr handle) {
#ifdef Q_OS_UNIX
    pollfd p{int(handle), POLLIN, 0};
    int rc = 0;
    do rc = ::poll(&p, 1, 0);
    while (rc < 0 && errno == EINTR);
    if (rc < 0) return true;
    return (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
#else
    Q_UNUSED(handle);
    return true;
#endif
}

}  // namespace

SerialLink::SerialLink(PortResolver resolver, QObject* parent)
    : QObject(parent), resolver_(std::move(resolver)), port_(new QSerialPort(this)) {
    port_->setReadBufferSize(0);
    connect(port_, &QSerialPort::readyRead, this, &SerialLink::onReadyRead);
    connect(port_, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError e) {
        // A device that went away (adaptor unplugged, pty closed) hangs up:
        // its reads end with nothing, which the port reports as a read error
        // rather than a resource error on Linux.
        if ((e != QSerialPort::ResourceError && e != QSerialPort::ReadError) || !port_->isOpen() || broken_) return;
        if (!DescriptorHungUp(port_->handle())) {
            // A late read notification on a live port (the input was emptied
            // after the port was told it was readable): nothing was lost, but
            // the port may have stopped watching for input; it watches again.
            port_->clearError();
            WatchInput();
            return;
        }
        broken_ = true;
        error_ = port_->errorString();
        // The dead descriptor stays readable for ever; close it from the
        // event loop so it cannot keep waking the loop.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (broken_ && port_->isOpen()) port_->close();
            },
            Qt::QueuedConnection);
        emit portLost(error_);
    });
}

SerialLink::~SerialLink() = default;

QString SerialLink::devicePath() const { return resolver_ ? resolver_(commPort_) : QString(); }

QString SerialLink::LostText() const {
    return QStringLiteral("The adaptor on COM%1 (%2) stopped answering or was unplugged.")
        .arg(commPort_)
        .arg(devicePath());
}

bool SerialLink::PortOpen() const { return port_->isOpen(); }

bool SerialLink::open() {
    close();
    broken_ = false;
    error_.clear();
    const QString path = devicePath();
    if (path.isEmpty()) {
        error_ = QStringLiteral("Invalid port number");
        return false;
    }
    port_->setPortName(path);
    if (!port_->open(QIODevice::ReadWrite)) {
        error_ = port_->errorString();
        return false;
    }
    port_->setBaudRate(QSerialPort::Baud9600);
    port_->setDataBits(QSerialPort::Data8);
    port_->setParity(QSerialPort::NoParity);
    port_->setStopBits(QSerialPort::OneStop);
    port_->setFlowControl(QSerialPort::NoFlowControl);
    port_->clear(QSerialPort::AllDirections);
    return true;
}

void SerialLink::close() {
    if (port_->isOpen()) port_->close();
    eventQueued_ = false;
    unread_.clear();
    AwaitAcknowledgement({});
    stopHold();
}

bool SerialLink::Output(quint8 byte) {
    if (!port_->isOpen() || broken_) return false;
    const char c = char(byte);
    if (port_->write(&c, 1) != 1) return false;
    // The byte must leave before the pause that follows it.
    QDeadlineTimer deadline(1000);
    while (port_->bytesToWrite() > 0 && !deadline.hasExpired()) {
        if (!port_->waitForBytesWritten(int(deadline.remainingTime()))) break;
    }
    return port_->bytesToWrite() == 0;
}

bool SerialLink::OutputBlock(const QByteArray& bytes) {
    if (!port_->isOpen() || broken_) return false;
    if (bytes.isEmpty()) return true;
    if (port_->write(bytes) != bytes.size()) return false;
    QDeadlineTimer deadline(1000);
    while (port_->bytesToWrite() > 0 && !deadline.hasExpired()) {
        if (!port_->waitForBytesWritten(int(deadline.remainingTime()))) break;
    }
    return port_->bytesToWrite() == 0;
}

QByteArray SerialLink::Input() {
    if (!port_->isOpen()) return {};
    if (!unread_.isEmpty()) {
        QByteArray out;
        if (inputLen_ == 0) {
            out = unread_ + port_->readAll();
            unread_.clear();
        } else {
            out = unread_.left(inputLen_);
            unread_.remove(0, out.size());
            if (out.size() < inputLen_) out += port_->read(inputLen_ - out.size());
        }
        return out;
    }
    if (inputLen_ == 0) return port_->readAll();
    return port_->read(inputLen_);
}

int SerialLink::InBufferCount() const {
    return port_->isOpen() ? int(unread_.size() + port_->bytesAvailable()) : 0;
}

void SerialLink::Unread(const char* bytes, qsizetype count) {
    if (!port_->isOpen() || !bytes || count <= 0) return;
    unread_.prepend(bytes, count);
}

void SerialLink::EmptyInput() {
    unread_.clear();
    if (!port_->isOpen()) return;
    port_->clear(QSerialPort::Input);
    port_->readAll();
}

void SerialLink::AwaitAcknowledgement(const QByteArray& ack) {
    awaitedAck_ = ack;
    ackTail_.clear();
}

qsizetype SerialLink::SkipToAcknowledgement(const char* bytes, qsizetype count) {
    if (awaitedAck_.isEmpty() || !bytes) return 0;
    const qsizetype need = awaitedAck_.size();
    for (qsizetype i = 0; i < count; ++i) {
        ackTail_.append(bytes[i]);
        if (ackTail_.size() > need) ackTail_.remove(0, ackTail_.size() - need);
        if (ackTail_ == awaitedAck_) {
            AwaitAcknowledgement({});
            return i + 1;
        }
    }
    return count;
}

void SerialLink::WatchInput() {
    // (re-)enables the port's read notification; unlimited read buffer
    if (port_->isOpen()) port_->setReadBufferSize(0);
}

void SerialLink::setRThreshold(int t) {
    stopHold();
    rThreshold_ = t > 0 ? 1 : 0;
    // An armed receive event needs the port to be watching for input.
    if (rThreshold_ == 1) WatchInput();
    if (rThreshold_ == 1 && InBufferCount() > 0) raiseIfArmed();
}

void SerialLink::DisarmFor(int ms) {
    stopHold();
    rThreshold_ = 0;
    if (ms <= 0) {
        setRThreshold(1);
        return;
    }
    if (!hold_) {
        hold_ = new QTimer(this);
        hold_->setSingleShot(true);
        hold_->setTimerType(Qt::PreciseTimer);  // the whole pause, never less
        connect(hold_, &QTimer::timeout, this, [this] { setRThreshold(1); });
    }
    hold_->start(ms);
}

bool SerialLink::Holding() const { return hold_ && hold_->isActive(); }

void SerialLink::stopHold() {
    if (hold_) hold_->stop();
}

void SerialLink::Pause(int ms) {
    ++pauseDepth_;
    QDeadlineTimer deadline(ms < 0 ? 0 : ms);
    while (!deadline.hasExpired()) {
        const int left = int(deadline.remainingTime());
        if (port_->isOpen() && !broken_) {
            if (!port_->waitForReadyRead(left)) {
                // nothing arrived (or the port errored): sleep out the rest
                if (!deadline.hasExpired() && (broken_ || !port_->isOpen()))
                    QThread::msleep(ulong(deadline.remainingTime()));
            }
        } else {
            QThread::msleep(ulong(left));
        }
    }
    --pauseDepth_;
    if (pauseDepth_ == 0 && rThreshold_ == 1 && InBufferCount() > 0) raiseIfArmed();
}

bool SerialLink::WaitForData(int ms) {
    if (InBufferCount() > 0) return true;
    if (!port_->isOpen()) return false;
    ++pauseDepth_;
    QDeadlineTimer deadline(ms < 0 ? 0 : ms);
    while (InBufferCount() == 0 && !deadline.hasExpired() && !broken_) {
        if (!port_->waitForReadyRead(int(deadline.remainingTime()))) break;
    }
    --pauseDepth_;
    return InBufferCount() > 0;
}

void SerialLink::Poll() {
    if (port_->isOpen() && !broken_) {
        ++pauseDepth_;
        port_->waitForReadyRead(0);
        --pauseDepth_;
    }
}

void SerialLink::onReadyRead() {
    if (pauseDepth_ > 0 || rThreshold_ != 1) return;
    raiseIfArmed();
}

void SerialLink::raiseIfArmed() {
    if (eventQueued_) return;
    eventQueued_ = true;
    // Raised from the event loop, never nested inside the caller.
    QTimer::singleShot(0, this, [this] {
        eventQueued_ = false;
        if (rThreshold_ != 1 || !port_->isOpen() || InBufferCount() == 0 || inEvent_) return;
        inEvent_ = true;
        emit OnComm(2);
        inEvent_ = false;
        // bytes that came while the handler ran and the event is armed again
        if (rThreshold_ == 1 && port_->isOpen() && InBufferCount() > 0) raiseIfArmed();
    });
}

}  // namespace tw
