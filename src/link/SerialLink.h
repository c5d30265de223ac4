#pragma once
// The serial port of the link, with the members the protocol code uses:
// port number, open/close, one-byte output, reads of all waiting bytes or one
// byte, bytes waiting, emptying the input, a receive threshold that gates the
// receive event, and blocking pauses that keep the port moving.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>

class QSerialPort;
class QTimer;

namespace tw {

class SerialLink : public QObject {
    Q_OBJECT
public:
    // Maps a COM port number (1..6) to a device path.
    using PortResolver = std::function<QString(int port)>;

    explicit SerialLink(PortResolver resolver, QObject* parent = nullptr);
    ~SerialLink() override;

    int CommPort() const { return commPort_; }
    void setCommPort(int port) { commPort_ = port; }

    bool PortOpen() const;
    // Opens on CommPort at 9600 8N1 (closing first when open). Returns false
    // and keeps the platform's error text (errorString()) when it fails.
    bool open();
    void close();
    // Closes when open, sets the port number, opens.
    bool reopen(int port) {
        close();
        setCommPort(port);
        return open();
    }
    QString errorString() const { return error_; }
    QString devicePath() const;
    // What a user is told when the adaptor on this port goes away or stops
    // taking bytes: "The adaptor on COM1 (/dev/ttyUSB0) stopped answering or
    // was unplugged."
    QString LostText() const;

    // Writes exactly one byte and waits until it has left the program.
    bool Output(quint8 byte);
    // Writes the bytes as one output and waits until they have left.
    bool OutputBlock(const QByteArray& bytes);

    // Reads the waiting bytes: all of them (InputLen 0) or at most InputLen.
    QByteArray Input();
    int InputLen() const { return inputLen_; }
    void setInputLen(int n) { inputLen_ = n < 0 ? 0 : n; }

    // Bytes received and not yet read.
    int InBufferCount() const;
    // Puts bytes that were read back in front of the input: the next reads
    // and InBufferCount see them first, as if they had not been read.
    void Unread(const char* bytes, qsizetype count);
    // Discards every waiting byte (InBufferCount = 0).
    void EmptyInput();

    // 0: no receive events (polled). 1: OnComm(2) whenever bytes arrive.
    // Arming with bytes already waiting raises the event at once (queued).
    int RThreshold() const { return rThreshold_; }
    void setRThreshold(int t);
    // Receive events off for `ms`, then on again (bytes that arrived
    // meanwhile then raise the event). Any setRThreshold, EmptyInput-free
    // close or a new hold ends a running hold first. The thread does not wait.
    void DisarmFor(int ms);
    bool Holding() const;

    // Blocking pause that keeps receiving into the input buffer while it waits.
    // No receive event is raised during the pause.
    void Pause(int ms);

    // Waits up to `ms` for at least one byte; returns as soon as one waits.
    bool WaitForData(int ms);

    // Pumps the port once without waiting (collects bytes that arrived).
    void Poll();

    // True when the device vanished or reported a fatal error since open().
    bool Broken() const { return broken_; }

    // The ECU's acknowledgement of the request going out on this port: the
    // answers to its command bytes, in order (empty: none awaited). Until it
    // has come, every byte received answers something sent before (the rest
    // of a frame, the reply to an earlier request, late behind a busy
    // machine or a slow adaptor), and the receive path takes no frame or
    // reply from it. Closing the port forgets it.
    void AwaitAcknowledgement(const QByteArray& ack);
    bool AwaitingAcknowledgement() const { return !awaitedAck_.isEmpty(); }
    // While the acknowledgement is awaited, takes the given bytes (read from
    // this port) in order up to and including its last byte, or all of them
    // while it has not come; the bytes after it are the answer. Returns how
    // many it took (0 when none is awaited). Reads nothing from the port.
    qsizetype SkipToAcknowledgement(const char* bytes, qsizetype count);

    // A stream request has gone out whole on this port (its last byte sent);
    // `answered`: the ECU sent bytes while it went out. Raises
    // streamRequested.
    void NoteStreamRequest(bool answered) { emit streamRequested(answered); }

signals:
    // CommEvent 2 = bytes received.
    void OnComm(int commEvent);
    // The device went away (unplugged, pty gone): raised once; Broken() is
    // then true and the port is closed from the event loop.
    void portLost(const QString& error);
    // See NoteStreamRequest.
    void streamRequested(bool answered);

private:
    void onReadyRead();
    void raiseIfArmed();
    void stopHold();
    // Has the port watch for input again: a read notification that found the
    // input already emptied (a notification run late) stops it watching.
    void WatchInput();

    PortResolver resolver_;
    QSerialPort* port_ = nullptr;
    int commPort_ = 1;
    int inputLen_ = 0;
    int rThreshold_ = 0;
    int pauseDepth_ = 0;
    bool eventQueued_ = false;
    bool inEvent_ = false;
    bool broken_ = false;
    QString error_;
    QByteArray unread_;           // bytes put back by Unread, in front of the port's
    QByteArray awaitedAck_;       // AwaitAcknowledgement
    QByteArray ackTail_;          // the last bytes taken while it is awaited
    QTimer* hold_ = nullptr;        // DisarmFor
};

}  // namespace tw
