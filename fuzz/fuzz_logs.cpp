// Log readers: kind recognition, the sequence reader, the random reader
// (records, flags, frame count with its fallback) and the frame cutter with
// the decoders behind it, over any file.
//
// Input: [options] then the bytes of the file. options bit 0: engine / A/T
// family for the sequence reader; bit 1: also decode every cut frame.
//
// Checked: nothing crashes or loops without end; a value is never longer
// than a line may be; a random log's frame count never exceeds the frame
// records present; every register cut as present holds hex bytes that were
// in the frame text; the cutter never walks past its family's registers.
#include <QFile>

#include "FuzzSupport.h"
#include "common/AppState.h"
#include "common/BitOperations.h"
#include "logs/LogFiles.h"
#include "logs/LogPlayer.h"

namespace {

using namespace tw;

void CheckCuts(AppState& state, const QString& frame, LogFamily fam, const std::array<bool, kRegisterCount>& req,
               bool decode) {
    const QVector<RegisterCut> cuts = CutFrame(frame, fam, req);
    TW_FUZZ_CHECK(cuts.size() <= LogRegisterCount(fam));
    qsizetype pos = 0;
    for (const RegisterCut& c : cuts) {
        TW_FUZZ_CHECK(c.reg >= 0 && c.reg < LogRegisterCount(fam));
        TW_FUZZ_CHECK(req[std::size_t(c.reg)]);
        TW_FUZZ_CHECK(c.width == 2 || (c.width == 4 && fam == LogFamily::Engine && IsEnginePairHigh(c.reg)));
        if (c.present) {
            TW_FUZZ_CHECK(pos + c.width <= frame.size());
            bool err = false;
            TW_FUZZ_CHECK(HexToByte(QStringView(frame).mid(pos, 2), err) == c.first);
        }
        pos += c.width;
    }
    if (decode) DecodeCutFrame(state, fam, cuts);
}

}  // namespace

TW_FUZZ_TARGET(in) {
    const std::uint8_t opt = in.byte();
    const LogFamily fam = (opt & 1) ? LogFamily::Trans : LogFamily::Engine;
    const bool decode = opt & 2;
    const QByteArray bytes(in.rest(), qsizetype(in.restSize()));

    AppState state(twfuzz::InFolder("settings.ini"), twfuzz::InFolder("data"));
    state.Settings.SpeedUnit = QStringLiteral("KPH");
    state.Settings.TempUnit = QStringLiteral("C");

    // Recognition in memory and from the file agree.
    const QString path = twfuzz::InFolder("input.log");
    {
        QFile f(path);
        TW_FUZZ_CHECK(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    const LogKind kind = RecogniseLogBytes(bytes);
    TW_FUZZ_CHECK(RecogniseLog(path, nullptr) == kind);

    // Sequence reading: header, flags, frames to the end of the file.
    {
        SequenceLogReader rd;
        TW_FUZZ_CHECK(rd.open(path, nullptr));
        rd.readValue();
        QStringList flags;
        for (int r = 0; r < LogRegisterCount(fam); ++r) flags << rd.readValue().value_or(QString());
        const LogFlags f = ReadFlags(fam, flags);
        for (int r = 0; r < LogRegisterCount(fam); ++r)
            if (IsForcedNotSupported(fam, r)) TW_FUZZ_CHECK(!f.requested[std::size_t(r)]);
        qint64 lines = 0;
        while (const std::optional<QString> v = rd.readValue()) {
            TW_FUZZ_CHECK(v->size() <= kSequenceLineMax);
            CheckCuts(state, *v, fam, f.requested, decode);
            TW_FUZZ_CHECK(++lines <= qint64(bytes.size()) + 1);
        }
    }

    // Random reading: flags, count, every frame the count gives.
    {
        RandomLogReader rd;
        TW_FUZZ_CHECK(rd.open(path, nullptr));
        const LogFlags f = ReadFlags(LogFamily::Engine, rd.readFlags());
        const RandomFrameCount count = rd.frameCount();
        TW_FUZZ_CHECK(count.frames >= 0 && count.frames <= rd.frameRecordsPresent());
        TW_FUZZ_CHECK(count.frames <= qint64(bytes.size()) / kLogRecordSize + 1);
        for (qint64 k = 0; k < count.frames; ++k) {
            const std::optional<QString> frame = rd.readText(kRandomFirstFrameRecord + k);
            // playback's read agrees: a text exactly when the record is whole
            const RandomRecord record = rd.readRecord(kRandomFirstFrameRecord + k);
            TW_FUZZ_CHECK((record.status == RandomRecord::Status::Ok) == frame.has_value());
            TW_FUZZ_CHECK(!frame || record.text == *frame);
            if (frame) {
                TW_FUZZ_CHECK(frame->size() <= kRecordTextMax);
                CheckCuts(state, *frame, LogFamily::Engine, f.requested, decode);
            }
        }
    }
}
