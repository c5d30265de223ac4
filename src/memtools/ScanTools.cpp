/*
 * Provides hex and delay-text helpers, a ToolRunner base that chains send, log and pause steps
 * through an injectable scheduler, and three ECU probes built on it: a memory scan, an ECU finder
 * and a register finder. Each start bumps generation_, and every scheduled callback carries the
 * generation it was made under and returns once that no longer matches; finish and fail bump it
 * too, so callbacks left over from an ended run do nothing. busy_ spans the whole run, while
 * running_ is the cancel flag each tool checks at the start of a pass.
 */
#include "memtools/ScanTools.h"

#include <QTimer>


namespace tw {

// Only the low byte is shown: 0x1A5 gives "A5", and 7 gives "07".
QString Hex2(int byte) { return QStringLiteral("%1").arg(byte & 0xFF, 2, 16, QLatin1Char('0')).toUpper(); }

QString RxByteHexOf(const QByteArray& bytes) {
    QString s;
    s.reserve(bytes.size() * 3);
    // Each byte adds a leading space, so bytes 10 EF give " 10 EF", and an empty array gives an
    // empty string.
    for (char c : bytes) s += QLatin1Char(' ') + Hex2(quint8(c));
    return s;
}

int DelayValue(const QString& text) {
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    // Zero, negative and unparsable texts all give 0; surrounding blanks are ignored, so " 25 "
    // gives 25.
    return ok && v > 0 ? v : 0;
}

namespace {
// The register finder's delay line: "D4:   25 mS".
QString DelayLine(int n, int ms) { return QStringLiteral("D%1:   %2 mS").arg(n).arg(ms); }
}  // namespace

bool LastByteIs(const QByteArray& reply, int expected) {
    // Both sides are compared as bytes, so an expected 255 - 0xEF = 0x10 matches a last byte of
    // 10.
    return !reply.isEmpty() && quint8(reply.back()) == quint8(expected);
}

// ---- ToolRunner ---------------------------------------------------------------------

ToolRunner::ToolRunner(ToolPort& port, QObject* parent)
    : QObject(parent), port_(port), clock_(std::make_shared<QElapsedTimer>()) {
    clock_->start();
    schedule_ = [this](int ms, std::function<void()> next) {
        QTimer::singleShot(ms, Qt::PreciseTimer, this, std::move(next));
    };
    // The lambda holds its own reference to the elapsed timer, so the clock lives as long as the
    // default now_ does.
    now_ = [c = clock_] { return c->elapsed(); };
}

void ToolRunner::log(const QString& line) {
    transcript_ << line;
    emit logLine(line);
}

void ToolRunner::later(int ms, std::function<void()> next) { schedule_(ms < 0 ? 0 : ms, std::move(next)); }

bool ToolRunner::send(quint8 byte) {
    if (port_.output(byte)) return true;
    const QString e = port_.errorString();
    // Write failures are reported as failures during the scan proper (inScan true); open failures
    // are not.
    fail(e.isEmpty() ? QStringLiteral("Port write failed") : e, true);
    return false;
}

bool ToolRunner::openPort() {
    if (port_.isOpen()) return true;
    if (port_.open()) return true;
    const QString e = port_.errorString();
    fail(e.isEmpty() ? QStringLiteral("Port cannot be opened") : e, false);
    return false;
}

void ToolRunner::fail(const QString& description, bool inScan) {
    // Bumping the generation first makes every step still scheduled for this run return without
    // acting.
    ++generation_;
    running_ = false;
    busy_ = false;
    // onStop runs before the signals, so the memory scan's file is closed before the failed() and
    // idle() slots run.
    onStop();
    emit panel(2, QString());
    emit failed(description, inScan);
    emit idle();
}

void ToolRunner::finish() {
    ++generation_;
    running_ = false;
    busy_ = false;
    onStop();
    emit idle();
}

void ToolRunner::finishWith(const QString& first) {
    emit panel(1, first);
    emit panel(2, QString());
    finish();
}

void ToolRunner::logReceived(const QByteArray& reply) {
    rx_ = RxByteHexOf(reply);
    log(QStringLiteral("RECEIVED:  ") + rx_);
}

void ToolRunner::runSteps(int gen, std::vector<Step> steps, std::function<void()> done) {
    // The list, the position and the chain live in shared objects, so each rescheduled call
    // resumes where the previous one stopped.
    auto list = std::make_shared<std::vector<Step>>(std::move(steps));
    auto at = std::make_shared<size_t>(0);
    auto go = std::make_shared<std::function<void()>>();
    *go = [this, gen, list, at, done, weak = std::weak_ptr<std::function<void()>>(go)] {
        while (gen == generation_ && *at < list->size()) {
            const Step& s = (*list)[(*at)++];
            switch (s.kind) {
            case Step::Send:
                if (!send(quint8(s.value))) return;
                break;
            case Step::Log:
                log(s.text);
                break;
            case Step::Pause:
                // A pause of 0 or less schedules nothing, and the next step runs at once.
                if (s.value > 0) {
                    auto self = weak.lock();
                    if (!self) return;
                    // Each scheduled resumption holds a strong reference, which is what keeps the
                    // chain alive between pauses.
                    later(s.value, [self] { (*self)(); });
                    return;
                }
                break;
            }
        }
        // done runs only while the run is current, so a cancelled or superseded run never reaches
        // its continuation.
        if (gen == generation_) done();
    };
    // the chain keeps itself alive through the scheduled lambdas; the first
    // call holds it here
    auto keep = go;
    (*keep)();
}

// ---- memory scan --------------------------------------------------------------------

MemScanOutput SettleMemScanOutput(const QString& chosen) {
    MemScanOutput out;
    const FileKind kind = FileKindOf(chosen);
    // An empty name, or a name of any other kind, yields the default output: an empty path and
    // Unknown kind, so nothing is saved.
    if (chosen.isEmpty() || (kind != FileKind::Twm && kind != FileKind::Txt)) return out;
    out.path = chosen;
    out.kind = kind;
    return out;
}

void MemoryScanner::start(const MemScanParams& p, OutputChooser choose) {
    if (busy_) return;
    p_ = p;
    choose_ = std::move(choose);
    out_ = {};
    const int gen = ++generation_;
    busy_ = true;
    address_ = p.first;
    progress_ = 0;
    lineCount_ = 0;
    rx_.clear();
    // The range counts both ends: first 0 and last 0xFFFF give 65536.
    emit progressRange(p.last - p.first + 1);
    emit progressValue(0);
    if (!openPort()) return;
    // Only what answers these initialisation bytes counts as the answer.
    port_.emptyInput();
    emit panel(1, QStringLiteral("INITIALIZING ECU..."));
    emit panel(2, QString());
    emit panel(4, QStringLiteral("TOTAL: 0"));
    runSteps(gen,
             {sendStep(p.i1), pauseStep(p.d[0]), sendStep(p.i2), pauseStep(p.d[1]), sendStep(p.i3),
              pauseStep(p.d[2])},
             [this, gen] {
                 running_ = true;
                 // ScanRunning is set only after the three wake-up bytes and their pauses; the
                 // reply is read 30 ms later.
                 later(30, [this, gen] { afterInit(gen); });
             });
}

void MemoryScanner::afterInit(int gen) {
    if (gen != generation_) return;
    const QByteArray reply = port_.takeInput();
    rx_ = RxByteHexOf(reply);
    // The ECU must answer the third wake-up byte with its complement, so i3 = 0xEF expects 0x10 as
    // the last byte.
    if (!LastByteIs(reply, 255 - p_.i3)) {
        emit panel(1, QStringLiteral("INTIALIZE FAILED"));
        // A wrong answer ends the run quietly through finish(), not as a failure.
        finish();
        return;
    }
    emit panel(1, QStringLiteral("INITIALIZE OK"));
    emit panel(2, QStringLiteral("REQUESTING IN PROGRESS..."));
    // The ECU is awake: now the output file is asked for. The chooser may
    // run a dialog; nothing of this run goes on once a newer one began.
    QString why;
    waitingOnUser_ = true;
    // Without a chooser the scan runs with the default output and shows its bytes only.
    const std::optional<MemScanOutput> out = choose_ ? choose_(&why) : std::optional<MemScanOutput>(MemScanOutput{});
    waitingOnUser_ = false;
    // The chooser may run a dialog with its own event loop; a START or a failure during it moves
    // the generation, and this run stops here.
    if (gen != generation_) return;
    if (!out) {
        fail(why.isEmpty() ? QStringLiteral("Cancel was selected.") : why, false);
        return;
    }
    out_ = *out;
    // Only Twm and Txt outputs open the writer.
    if (out_.kind == FileKind::Twm || out_.kind == FileKind::Txt) {
        QString error;
        if (!writer_.open(out_.path, p_.first, &error)) {
            fail(error.isEmpty() ? QStringLiteral("File cannot be created") : error, false);
            return;
        }
    }
    pass(gen);
}

void MemoryScanner::onStop() { writer_.close(); }

void MemoryScanner::pass(int gen) {
    if (gen != generation_) return;
    if (!running_) {
        finishWith(QStringLiteral("USER CANCELED"));
        return;
    }
    rx_.clear();
    // The last address itself is scanned; the run ends only once address_ has passed it.
    if (address_ > p_.last) {
        emit panel(2, QStringLiteral("END OF PROGRESS..."));
        finish();
        return;
    }
    later(1, [this, gen] {
        if (gen != generation_) return;
        port_.emptyInput();
        const int hi = address_ >> 8, lo = address_ & 0xFF;
        // Per address: C9, high and low bytes, each followed by d[3], then F0 followed by d[4],
        // then 30 and a final d[3]; e.g. 0x8123 sends C9 81 23 F0 30.
        runSteps(gen,
                 {sendStep(0xC9), pauseStep(p_.d[3]), sendStep(hi), pauseStep(p_.d[3]), sendStep(lo),
                  pauseStep(p_.d[3]), sendStep(0xF0), pauseStep(p_.d[4]), sendStep(0x30), pauseStep(p_.d[3])},
                 [this, gen] { endPass(gen); });
    });
}

void MemoryScanner::endPass(int gen) {
    const int hi = address_ >> 8, lo = address_ & 0xFF;
    // Digits are not padded, so address 0x0A05 shows "A 5".
    emit panel(4, QString::number(hi, 16).toUpper() + QLatin1Char(' ') + QString::number(lo, 16).toUpper());
    const QByteArray reply = port_.takeInput();
    QString line;
    for (char c : reply) {
        // rx_ ends as the hex of the reply's last byte, or stays empty when nothing came.
        rx_ = Hex2(quint8(c));
        line += rx_ + QLatin1Char(' ');
    }
    if (!line.isEmpty()) emit activityText(line);
    if (writer_.isOpen() && !writer_.write(address_, reply)) {
        fail(writer_.errorString(), true);
        return;
    }
    emit activityNewLine();
    if (++lineCount_ >= 28) {
        lineCount_ = 0;
        emit activityCleared();
    }
    emit progressValue(++progress_);
    ++address_;
    // The next pass is scheduled rather than called, so the stack does not grow with each address.
    later(0, [this, gen] { pass(gen); });
}

// ---- ECU finder ---------------------------------------------------------------------

void EcuFinder::start(const EcuFinderParams& p) {
    if (busy_) return;
    p_ = p;
    passCount_ = 0;
    transcript_.clear();
    found_.clear();
    const int gen = ++generation_;
    busy_ = true;
    if (!openPort()) return;
    emit panel(1, QStringLiteral("INITIALIZING ECU..."));
    running_ = true;
    candidate_ = p.start;
    later(0, [this, gen] { run(gen); });
}

void EcuFinder::run(int gen) {
    if (gen != generation_) return;
    if (twice_) {
        // With TxTwice the counter alternates 1, 2, 1, 2: the first pass only sends, and the
        // second sends the same candidate again and is judged.
        if (passCount_ >= 2) passCount_ = 0;
        ++passCount_;
    }
    rx_.clear();
    reply_.clear();
    // the event point of the run has passed (this step came from the loop)
    if (!running_) {
        finishWith(QStringLiteral("USER CANCELED"));
        return;
    }
    port_.emptyInput();
    const QString c = Hex2(candidate_);
    emit panel(2, QStringLiteral("REQUESTING... ") + c);
    const auto delay = [](int ms) { return QStringLiteral("DELAYING:   %1mS").arg(ms); };
    runSteps(gen,
             {logStep(QStringLiteral("SENDING:    FF")), sendStep(0xFF), logStep(delay(p_.d[0])), pauseStep(p_.d[0]),
              logStep(QStringLiteral("SENDING:    FF")), sendStep(0xFF), logStep(delay(p_.d[1])), pauseStep(p_.d[1]),
              logStep(QStringLiteral("SENDING:    ") + c), sendStep(candidate_), logStep(delay(p_.d[2])),
              pauseStep(p_.d[2])},
             [this, gen] {
                 reply_ = port_.takeInput();
                 // First of the two passes: its reply is dropped, and the same candidate is sent
                 // again.
                 if (twice_ && passCount_ == 1) {
                     later(0, [this, gen] { run(gen); });
                     return;
                 }
                 judge();
                 // The end value is included, because candidate_ advances only while it is below
                 // it.
                 if (candidate_ >= p_.end) {
                     finishWith(QStringLiteral("END OF PROGRESS"));
                     return;
                 }
                 ++candidate_;
                 later(0, [this, gen] { run(gen); });
             });
}

void EcuFinder::judge() {
    logReceived(reply_);
    // A live ECU answers with the complement of the address byte; e.g. candidate 0x10 expects EF.
    if (LastByteIs(reply_, 255 - candidate_)) {
        log(QStringLiteral("INITIALIZE OK ..."));
        log(QString());
        const QString line = QStringLiteral("FOUND:  FF FF ") + Hex2(candidate_);
        found_ << line;
        emit foundLine(line);
    } else {
        log(QString());
    }
}

// ---- register finder ----------------------------------------------------------------

void RegisterFinder::start(const RegFinderParams& p) {
    if (busy_) return;
    p_ = p;
    valid_ = 0;
    transcript_.clear();
    found_.clear();
    rx_.clear();
    port_.emptyInput();
    const int gen = ++generation_;
    busy_ = true;
    if (!openPort()) return;
    emit panel(1, QStringLiteral("INITIALIZING ECU..."));
    emit panel(4, QStringLiteral("TOTAL: 0"));
    std::vector<Step> steps;
    for (int k = 0; k < 3; ++k) {
        steps.push_back(logStep(QStringLiteral("SENDING:    ") + p.iText[k]));
        steps.push_back(sendStep(p.i[k]));
        steps.push_back(logStep(DelayLine(k + 1, p.d[k])));
        steps.push_back(pauseStep(p.d[k]));
    }
    runSteps(gen, std::move(steps), [this, gen] {
        // Set before the answer is checked; a failed wake-up still ends through finish(), which
        // clears it.
        running_ = true;
        const QByteArray reply = port_.takeInput();
        logReceived(reply);
        // Same complement rule as the memory scan: i[2] = 0xEF expects 0x10.
        if (LastByteIs(reply, 255 - p_.i[2])) {
            emit panel(1, QString());
            log(QStringLiteral("INITIALIZE OK ..."));
            log(QString());
            reg_ = p_.first;
            emit panel(1, QStringLiteral("REQUESTING IN PROGRESS..."));
            scanRegister(gen);
        } else {
            emit panel(1, QStringLiteral("INTIALIZE FAILED"));
            log(QStringLiteral("INITIALIZE FAILED ..."));
            log(QString());
            finish();
        }
    });
}

void RegisterFinder::scanRegister(int gen) {
    if (gen != generation_) return;
    if (!running_) {
        finishWith(QStringLiteral("USER CANCELED"));
        return;
    }
    const QString rr = Hex2(reg_);
    rx_.clear();
    reply_.clear();
    log(QString());
    port_.emptyInput();
    runSteps(gen,
             {logStep(QStringLiteral("SENDING:    ") + p_.commandText), sendStep(p_.command), logStep(DelayLine(4, p_.d[3])),
              pauseStep(p_.d[3])},
             [this, gen, rr] {
                 waitReply(gen, [this, gen, rr] {
                     // The command must be answered with its complement (0x5A expects A5);
                     // otherwise this register is skipped, and no 30 is sent for it.
                     if (!LastByteIs(reply_, 255 - p_.command)) {
                         log(QStringLiteral("ERROR REGISTER ") + rr);
                         log(QString());
                         nextRegister(gen);
                         return;
                     }
                     port_.emptyInput();
                     // The register byte is sent directly rather than as a step; on failure,
                     // fail() has already ended the run.
                     if (!send(quint8(reg_))) return;
                     emit panel(2, QStringLiteral("REQUESTING REGISTER ") + QString::number(reg_, 16).toUpper() +
                                       QStringLiteral("..."));
                     runSteps(gen, {logStep(QStringLiteral("SENDING:    ") + rr), logStep(DelayLine(5, p_.d[4])), pauseStep(p_.d[4])},
                              [this, gen, rr] {
                                  waitReply(gen, [this, gen, rr] {
                                      // A register counts as valid when the ECU's last byte echoes
                                      // it.
                                      if (LastByteIs(reply_, reg_)) {
                                          ++valid_;
                                          log(QStringLiteral("REGISTER ") + rr + QStringLiteral(" ... VALID"));
                                          const QString line = QStringLiteral("FOUND:  ") + rr;
                                          found_ << line;
                                          emit foundLine(line);
                                          emit panel(4, QStringLiteral("TOTAL: %1").arg(valid_));
                                          emit totalChanged(valid_);
                                      } else {
                                          log(QStringLiteral("REGISTER ") + rr + QStringLiteral(" ... INVALID"));
                                      }
                                      // After each probed register a 30 is sent and its reply is
                                      // awaited before the next register.
                                      runSteps(gen,
                                               {logStep(QStringLiteral("SENDING:    30 (STOP)")), sendStep(0x30),
                                                logStep(DelayLine(5, p_.d[4])), pauseStep(p_.d[4])},
                                               [this, gen] { waitReply(gen, [this, gen] { nextRegister(gen); }); });
                                  });
                              });
                 });
             });
}

void RegisterFinder::nextRegister(int gen) {
    // The last register is included, because reg_ advances only while below p_.last.
    if (reg_ >= p_.last) {
        finishWith(QStringLiteral("SCAN COMPLETED"));
        return;
    }
    ++reg_;
    later(0, [this, gen] { scanRegister(gen); });
}

void RegisterFinder::waitReply(int gen, std::function<void()> then) {
    rx_.clear();
    reply_.clear();
    // The wait window starts from now_, so a test clock that moves with the pauses decides the
    // timeout.
    poll(gen, now_(), std::move(then));
}

void RegisterFinder::poll(int gen, qint64 since, std::function<void()> then) {
    if (gen != generation_) return;
    const QByteArray got = port_.takeInput();
    // The first non-empty read ends the wait; bytes arriving after it are not awaited.
    if (!got.isEmpty()) {
        reply_ = got;
        rx_ = RxByteHexOf(got);
    } else if (now_() - since < kReplyWaitMs) {
        // Polls every 5 ms until 1000 ms have passed since waitReply; e.g. bytes arriving at 12 ms
        // are picked up by the poll at about 15 ms.
        later(kReplyPollMs, [this, gen, since, then] { poll(gen, since, then); });
        return;
    } else {
        // On timeout reply_ and rx_ stay empty, so the RECEIVED line shows no bytes and every
        // LastByteIs check on the reply fails.
        log(QStringLiteral("TIMEOUT NO DATA"));
    }
    log(QStringLiteral("RECEIVED:  ") + rx_);
    then();
}

}  // namespace tw
