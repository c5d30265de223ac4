/*
 * Two files are compared in equal blocks, one block per event-loop pass through zero-delay single
 * shots, or all in one loop through runToEnd. start opens both files and settles an open failure
 * or a length mismatch at once. step reads the same-size block from each file and stops on a
 * cancel, a short read or the first block that differs. finish closes both files and emits
 * finished. generation_ is bumped on each start, finish and runToEnd, so a single shot scheduled
 * earlier finds a stale number and does nothing.
 */
#include "memtools/FileCompare.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include "common/UserFiles.h"

namespace tw {

namespace {
// A failure names the file it happened on ("C:/Rom Data/a.rom: No such
// file or directory"), so the user knows which of the two it was.
QString FileFailure(const QString& path, const QString& error) {
    return QDir::toNativeSeparators(path) + QStringLiteral(": ") + error;
}
}  // namespace

FileComparer::FileComparer(QObject* parent) : QObject(parent) {}

FileComparer::~FileComparer() = default;

void FileComparer::start(const QString& first, const QString& second) {
    ++generation_;
    cancel_ = false;
    running_ = true;
    done_ = 0;
    a_ = std::make_unique<QFile>();
    b_ = std::make_unique<QFile>();
    aPath_ = first;
    bPath_ = second;
    QString error;
    if (!OpenUserFileForReading(*a_, first, &error)) return finish(Outcome::Failed, FileFailure(first, error));
    if (!OpenUserFileForReading(*b_, second, &error)) return finish(Outcome::Failed, FileFailure(second, error));
    length_ = a_->size();
    // The range runs from 1 to length + 1, so an empty file still has a usable range: length 0
    // gives 1 of 1, and the first step finishes as Same.
    max_ = length_ + 1;
    value_ = 1;
    emit progress(value_, max_);
    // Different lengths settle the outcome without reading a byte.
    if (b_->size() != length_) {
        value_ = max_;
        emit progress(value_, max_);
        return finish(Outcome::Different);
    }
    const int g = generation_;
    QTimer::singleShot(0, this, [this, g] {
        if (g == generation_) step();
    });
}

void FileComparer::step() {
    if (!running_) return;
    if (cancel_) {
        cancel_ = false;
        return finish(Outcome::Cancelled);
    }
    if (done_ >= length_) return finish(Outcome::Same);
    // For example, with length 100000 and the 65536-byte default, the first step reads 65536 bytes
    // and the second reads 34464.
    const qint64 n = std::min(block_, length_ - done_);
    const QByteArray x = a_->read(n);
    const QByteArray y = b_->read(n);
    // A short read fails the comparison and names that file with its own error text.
    if (x.size() != n) return finish(Outcome::Failed, FileFailure(aPath_, a_->errorString()));
    if (y.size() != n) return finish(Outcome::Failed, FileFailure(bPath_, b_->errorString()));
    if (x != y) {
        value_ = max_;
        emit progress(value_, max_);
        return finish(Outcome::Different);
    }
    done_ += n;
    value_ = 1 + done_;
    emit progress(value_, max_);
    if (atOnce_) return;  // runToEnd takes the next step
    const int g = generation_;
    QTimer::singleShot(0, this, [this, g] {
        if (g == generation_) step();
    });
}

void FileComparer::finish(Outcome o, const QString& error) {
    running_ = false;
    ++generation_;
    if (a_) a_->close();
    if (b_) b_->close();
    emit finished(o, error);
}

void FileComparer::runToEnd() {
    ++generation_;  // the step already scheduled drops out
    atOnce_ = true;
    while (running_) step();
    atOnce_ = false;
}

FileComparer::Outcome CompareFilesNow(const QString& first, const QString& second, QString* error) {
    FileComparer c;
    FileComparer::Outcome result = FileComparer::Outcome::Failed;
    QObject::connect(&c, &FileComparer::finished, &c, [&](FileComparer::Outcome o, const QString& e) {
        result = o;
        if (error) *error = e;
    });
    c.start(first, second);
    c.runToEnd();
    return result;
}

}  // namespace tw
