#pragma once
// Byte-for-byte comparison of two files, stepped from the event loop in
// blocks so that the window stays responsive, with progress and a cancel
// that takes effect before the next block.
#include <QFile>
#include <QObject>
#include <QString>
#include <memory>

namespace tw {

class FileComparer : public QObject {
    Q_OBJECT
public:
    enum class Outcome { Same, Different, Cancelled, Failed };
    Q_ENUM(Outcome)

    explicit FileComparer(QObject* parent = nullptr);
    ~FileComparer() override;

    // Bytes compared per step (at least 1).
    void setBlockSize(qint64 bytes) { block_ = bytes < 1 ? 1 : bytes; }

    // Starts comparing; finished() follows (possibly before start returns
    // for files of different lengths or a failure to open).
    void start(const QString& first, const QString& second);
    // Asks the running comparison to stop before its next block.
    void cancel() { cancel_ = true; }
    bool running() const { return running_; }
    // Compares what is left of a started comparison here and now, without
    // the event loop; finished() has been raised when it returns.
    void runToEnd();

    // Progress in the window's terms: minimum 1, maximum length + 1.
    qint64 progressMax() const { return max_; }
    qint64 progressValue() const { return value_; }

signals:
    void progress(qint64 value, qint64 maximum);
    // `error`: the failure's description (Failed only).
    void finished(tw::FileComparer::Outcome outcome, const QString& error);

private:
    void step();
    void finish(Outcome o, const QString& error = {});

    std::unique_ptr<QFile> a_, b_;
    QString aPath_, bPath_;  // for the messages (a file opened by handle has no name)
    qint64 length_ = 0;
    qint64 done_ = 0;
    qint64 max_ = 100;
    qint64 value_ = 1;
    qint64 block_ = 64 * 1024;
    bool cancel_ = false;
    bool running_ = false;
    bool atOnce_ = false;  // runToEnd is stepping
    int generation_ = 0;
};

// Runs a comparison to its end at once, without an event loop (tests, tools).
FileComparer::Outcome CompareFilesNow(const QString& first, const QString& second, QString* error = nullptr);

}  // namespace tw
