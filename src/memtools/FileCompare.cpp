#include "memtools/FileCompare.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>

namespace tw {

FileComparer::FileComparer(QObject* parent) : QObject(parent) {}

FileComparer::~FileComparer() = default;

void FileComparer::start(const QString& first, const QString& second) {
    ++generation_;
    cancel_ = false;
    running_ = true;
    done_ = 0;
    a_ = std::make_unique<QFile>(first);
    b_ = std::make_unique<QFile>(second);
    if (!a_->open(QIODevice::ReadOnly)) return finish(Outcome::Failed, a_->errorString());
    if (!b_->open(QIODevice::ReadOnly)) return finish(Outcome::Failed, b_->errorString());
    length_ = a_->size();
    max_ = length_ + 1;
    value_ = 1;
    emit progress(value_, max_);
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
    const qint64 n = std::min(block_, length_ - done_);
    const QByteArray x = a_->read(n);
    const QByteArray y = b_->read(n);
    if (x.size() != n) return finish(Outcome::Failed, a_->errorString());
    if (y.size() != n) return finish(Outcome::Failed, b_->errorString());
    if (x != y) {
        value_ = max_;
        emit progress(value_, max_);
        return finish(Outcome::Different);
    }
    done_ += n;
    value_ = 1 + done_;
    emit progress(value_, max_);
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

FileComparer::Outcome CompareFilesNow(const QString& first, const QString& second, QString* error) {
    FileComparer c;
    FileComparer::Outcome result = FileComparer::Outcome::Failed;
    bool done = false;
    QEventLoop loop;
    QObject::connect(&c, &FileComparer::finished, &loop, [&](FileComparer::Outcome o, const QString& e) {
        result = o;
        if (error) *error = e;
        done = true;
        loop.quit();
    });
    c.start(first, second);
    if (!done) loop.exec();
    return result;
}

}  // namespace tw
