/*
 * Plays a recorded log back into the application state, one frame per timer tick. open()
 * recognises the file and refuses a log of the other family. start() reads the flags, marks the
 * requested registers and greys screen fields, then a single-shot timer calls step() once per
 * frame delay. Each step cuts one frame with CutFrame, and DecodeCutFrame runs each register's
 * decoder or shows N/A. Sequence logs are read line by line and reopened for each repeated pass;
 * random logs are read by frame index and can be sought. stop() and fail() both stop the timer and
 * close the readers, and fail() also emits failed().
 */
#include "logs/LogPlayer.h"

#include "common/BitOperations.h"
#include "params/ParamCatalogue.h"

namespace tw {

namespace {

const QString kNA = QStringLiteral("N/A");

// Both bytes of an engine pair map to the same field. Registers without a field here, the forced
// ones among them, give -1.
int EngineFieldOf(int reg) {
    switch (reg) {
    case 0x00: case 0x01: return Eng::RPMpos;
    case 0x02: case 0x03: return Eng::RPMref;
    case 0x04: case 0x05: return Eng::MAF;
    case 0x06: case 0x07: return Eng::MAFRH;
    case 0x08: return Eng::Coolant;
    case 0x09: return Eng::O2LH;
    case 0x0A: return Eng::O2RH;
    case 0x0B: return Eng::Speed;
    case 0x0C: return Eng::VBatt;
    case 0x0D: return Eng::TPS;
    case 0x0F: return Eng::Fuel;
    case 0x11: return Eng::Intake;
    case 0x12: return Eng::Exhaust;
    case 0x14: case 0x15: return Eng::InjectLH;
    case 0x16: return Eng::Timing;
    case 0x17: return Eng::AirValve;
    case 0x1A: return Eng::AlphaLH;
    case 0x1B: return Eng::AlphaRH;
    case 0x1C: return Eng::LearnAlphaLH;
    case 0x1D: return Eng::LearnAlphaRH;
    case 0x22: case 0x23: return Eng::InjectionRH;
    default: return -1;
    }
}

ValueSet& SetOf(AppState& state, LogFamily family) {
    return family == LogFamily::Engine ? static_cast<ValueSet&>(state.Engine) : static_cast<ValueSet&>(state.Trans);
}

}  // namespace

// Engine register 0x21 fills two fields, and every other register at most one. An empty list means
// no screen field belongs to the register.
QVector<int> LogFieldsOfRegister(LogFamily family, int reg) {
    if (family == LogFamily::Engine) {
        if (reg == 0x21) return {Eng::Bank1LH, Eng::Bank1RH};
        const int f = EngineFieldOf(reg);
        return f >= 0 ? QVector<int>{f} : QVector<int>{};
    }
    const int f = TransValues::FieldOfRegister(reg);
    return f >= 0 ? QVector<int>{f} : QVector<int>{};
}

// All fields are enabled first (for the A/T, all but Gear), so fields greyed by an earlier log
// come back. Then every field of a greyed register is disabled. Registers without a flag text stay
// enabled.
void ApplyFlagsToScreen(AppState& state, LogFamily family, const LogFlags& flags) {
    ValueSet& set = SetOf(state, family);
    ValueSet::Batch batch(set);
    if (family == LogFamily::Engine) {
        for (int f = 0; f < Eng::FieldCount; ++f) set.setEnabled(f, true);
    } else {
        for (int f = 0; f < Trans::FieldCount; ++f)
            if (f != Trans::Gear) set.setEnabled(f, true);
    }
    for (int r = 0; r < LogRegisterCount(family); ++r) {
        if (!flags.greyed[std::size_t(r)]) continue;
        // The gear has no value field of its own among the ten A/T fields.
        if (family == LogFamily::Trans && r == 0x0C) continue;
        for (int f : LogFieldsOfRegister(family, r)) set.setEnabled(f, false);
    }
}

// A cut that is not present shows N/A on every field of its register. A present cut goes to the
// register's decoder with one byte, or two for a four-character pair. A register without a
// catalogue entry or decoder is skipped, and its fields keep their old text.
void DecodeCutFrame(AppState& state, LogFamily family, const QVector<RegisterCut>& cuts) {
    ValueSet& set = SetOf(state, family);
    ValueSet::Batch batch(set);
    const EcuKind kind = family == LogFamily::Engine ? EcuKind::Engine : EcuKind::Trans;
    for (const RegisterCut& cut : cuts) {
        if (!cut.present) {
            for (int f : LogFieldsOfRegister(family, cut.reg)) set.setText(f, kNA);
            continue;
        }
        const ParamInfo* p = ParamByRegister(kind, cut.reg);
        if (!p || !p->decoder) continue;
        RegisterBytes in;
        in.reg = cut.reg;
        in.field = p->field;
        in.byte[0] = cut.first;
        in.byte[1] = cut.second;
        // Width 4 occurs only for an engine pair, where second holds the low byte.
        in.count = cut.width == 4 ? 2 : 1;
        p->decoder(state, in);
    }
}

// ---- LogPlayer -------------------------------------------------------------------

LogPlayer::LogPlayer(AppState& state, QObject* parent) : QObject(parent), state_(state) {
    // Single-shot: each step schedules the next only after its frame is decoded, so the delay runs
    // from the end of one frame to the start of the next.
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &LogPlayer::step);
}

LogPlayer::~LogPlayer() = default;

// Any log in play is stopped first. A sequence log must match the current family, and a random log
// needs the engine; a mismatch returns a WrongKind result without opening a reader. path_ is kept
// only on success, for reopening on repeat.
LogPlayer::OpenResult LogPlayer::open(const QString& path, LogFamily current) {
    stop();
    error_.clear();
    QString err;
    const std::optional<LogKind> kind = RecogniseLog(path, &err);
    if (!kind) {
        error_ = err;
        return OpenResult::Failed;
    }
    switch (*kind) {
    case LogKind::Unknown:
        return OpenResult::Unknown;
    case LogKind::EngineSequence:
    case LogKind::TransSequence: {
        const LogFamily fam = *kind == LogKind::EngineSequence ? LogFamily::Engine : LogFamily::Trans;
        if (fam != current) return fam == LogFamily::Engine ? OpenResult::WrongKindEngine : OpenResult::WrongKindTrans;
        if (!seq_.open(path, &err)) {
            error_ = err;
            return OpenResult::Failed;
        }
        // RecogniseLog has already checked the header; reading it here leaves the reader at the
        // first flag line for start().
        seq_.readValue();  // the header
        kind_ = Kind::Sequence;
        family_ = fam;
        break;
    }
    case LogKind::Random: {
        if (current != LogFamily::Engine) return OpenResult::WrongKindEngine;
        if (!rnd_.open(path, &err)) {
            error_ = err;
            return OpenResult::Failed;
        }
        const RandomFrameCount count = rnd_.frameCount();
        total_ = count.frames;
        countFromRecord_ = count.fromCountRecord;
        // When the count record was not used, the total shown is the number of frame records
        // present, such as "3".
        totalText_ = count.fromCountRecord ? count.countText : QString::number(count.frames);
        // LogFrameCount is an int, so a larger total shows as the int maximum.
        state_.Log.LogFrameCount = int(std::min<qint64>(total_, std::numeric_limits<int>::max()));
        kind_ = Kind::Random;
        family_ = LogFamily::Engine;
        break;
    }
    }
    path_ = path;
    return OpenResult::Ok;
}

// Returns false when no log is open or the sequence flag lines run short. Sequence flags are read
// per pass in beginSequencePass, and random flags once here from records 1..36.
bool LogPlayer::start() {
    if (kind_ == Kind::None) return false;
    paused_ = false;
    playing_ = true;
    if (family_ == LogFamily::Engine) state_.Engine.ResetEngineScreen();
    else state_.Trans.ResetTransScreen();
    if (kind_ == Kind::Sequence) {
        if (!beginSequencePass()) return false;
    } else {
        const LogFlags flags = ReadFlags(LogFamily::Engine, rnd_.readFlags());
        requested_ = flags.requested;
        for (int r = 0; r < 36; ++r) state_.Registers.RegisterRequested[std::size_t(r)] = requested_[std::size_t(r)];
        ApplyFlagsToScreen(state_, LogFamily::Engine, flags);
        // The timeline runs from 0 to total - 1; an empty log gets a range of 0.
        emit timelineRange(std::max<qint64>(0, total_ - 1));
        emit timelinePosition(0);
        nextIndex_ = 0;
    }
    schedule();
    return true;
}

// played_ and the shown frame count restart with each pass. Fewer flag lines than the family has
// calls fail(), which closes the readers.
bool LogPlayer::beginSequencePass() {
    played_ = 0;
    state_.Log.LogFrameCount = 0;
    QStringList flagTexts;
    const int n = LogRegisterCount(family_);
    for (int r = 0; r < n; ++r) {
        const std::optional<QString> v = seq_.readValue();
        if (!v) {
            fail(QStringLiteral("Input past end of file"));
            return false;
        }
        flagTexts << *v;
    }
    const LogFlags flags = ReadFlags(family_, flagTexts);
    requested_ = flags.requested;
    for (int r = 0; r < n; ++r) state_.Registers.RegisterRequested[std::size_t(r)] = requested_[std::size_t(r)];
    ApplyFlagsToScreen(state_, family_, flags);
    return true;
}

void LogPlayer::stop() {
    timer_.stop();
    playing_ = false;
    paused_ = false;
    seq_.close();
    rnd_.close();
    kind_ = Kind::None;
}

void LogPlayer::fail(const QString& description) {
    timer_.stop();
    seq_.close();
    rnd_.close();
    error_ = description;
    emit failed(description);
}

void LogPlayer::setPaused(bool paused) {
    paused_ = paused;
    if (paused) timer_.stop();
    else if (playing_) schedule();
}

// Delays outside 0..250 ms are clamped: 300 gives 250.
void LogPlayer::setFrameDelay(int ms) { delayMs_ = std::clamp(ms, 0, 250); }

// Only random logs can seek. The index is clamped to 0..total-1 and takes effect at the next step,
// so seeking to 500 in a 100-frame log plays index 99 next.
void LogPlayer::seek(qint64 index) {
    if (kind_ != Kind::Random) return;
    nextIndex_ = std::clamp<qint64>(index, 0, std::max<qint64>(0, total_ - 1));
}

void LogPlayer::schedule() {
    if (!playing_ || paused_) return;
    timer_.start(delayMs_);
}

// Ignores a timeout that arrives after a stop or a pause.
void LogPlayer::step() {
    if (!playing_ || paused_) return;
    if (kind_ == Kind::Sequence) stepSequence();
    else if (kind_ == Kind::Random) stepRandom();
}

void LogPlayer::stepSequence() {
    if (seq_.atEnd()) {
        if (!repeat_) {
            stop();
            emit ended();
            return;
        }
        QString err;
        seq_.close();
        // The header is checked again on each reopen. If it no longer matches the family, the
        // timer stops and repeatFoundUnknown is emitted, with no further pass.
        if (!seq_.open(path_, &err)) {
            fail(err);
            return;
        }
        if (seq_.readValue().value_or(QString()) != LogHeader(family_)) {
            seq_.close();
            timer_.stop();
            emit repeatFoundUnknown();
            return;
        }
        if (!beginSequencePass()) return;
        emit passStarted();
        // A receiver of passStarted may have stopped playback; nothing more is read then.
        if (!playing_) return;
        if (seq_.atEnd()) {
            // A log without frames passes again and again: at least a
            // millisecond between passes keeps the window responsive until STOP.
            timer_.start(std::max(1, delayMs_));
            return;
        }
        // The frame delay that led here is the one before the new pass's
        // first frame: it plays now, as every frame plays one delay after
        // the one before it.
    }
    // After the flags, line order is frame order, and played_ counts the frames of this pass.
    const QString frame = seq_.readValue().value_or(QString());
    ++played_;
    state_.Log.LogFrameCount = int(std::min<qint64>(played_, std::numeric_limits<int>::max()));
    emit frameNumber(played_);
    DecodeCutFrame(state_, family_, CutFrame(frame, family_, requested_));
    emit frameDecoded(frame);
    schedule();
}

void LogPlayer::stepRandom() {
    // nextIndex_ reaching total_ ends the pass; with repeat, it wraps to index 0.
    if (nextIndex_ >= total_) {
        if (!repeat_) {
            stop();
            emit ended();
            return;
        }
        nextIndex_ = 0;
        // An empty log with REPEAT keeps stepping at the frame delay (at least
        // one millisecond), so the window stays responsive until STOP.
        if (total_ == 0) {
            timer_.start(std::max(1, delayMs_));
            return;
        }
    }
    const qint64 index = nextIndex_;
    // Frame k lives at record 120 + k, so index 0 reads record 120.
    const RandomRecord record = rnd_.readRecord(kRandomFirstFrameRecord + index);
    if (record.status == RandomRecord::Status::BadLength) {
        // A damaged record ends the pass where it lies: the frames before it
        // have been shown, the window says why playback stopped.
        fail(QStringLiteral("Bad record length"));
        return;
    }
    const QString& frame = record.text;  // a record the file does not hold plays as an empty frame
    // The timeline gets the 0-based index, and frameNumber the 1-based frame number.
    emit timelinePosition(index);
    emit frameNumber(index + 1);
    nextIndex_ = index + 1;
    ++played_;
    DecodeCutFrame(state_, LogFamily::Engine, CutFrame(frame, LogFamily::Engine, requested_));
    emit frameDecoded(frame);
    schedule();
}

}  // namespace tw
