#pragma once
// The Consult protocol as the ECUs of one vehicle speak it, without any
// timing or device: bytes from the diagnostic program go in through
// receive(), the ECU's immediate answers come back from it, and while a
// stream runs nextFrame() hands out one frame at a time. The pty layer
// (ConsultSim) adds the wire timing; tests can drive this class directly.
//
// Wire rules modelled:
//  - Wake-up: three initialisation bytes per ECU kind (default FF FF EF
//    engine, EA A/T, E4 HICAS, DF A/C, DC airbag); the ECU answers the
//    complement of the third byte and stays awake until another kind wakes.
//  - Command bytes are acknowledged with their complement: 5A -> A5,
//    9F -> 60, C9 -> 36, 0A -> F5, D0 -> 2F, D1 -> 2E, 51 -> AE, C1 -> 3E.
//  - 5A r: a supported register is echoed and added to the request; an
//    unsupported one gets no answer (or a configured byte) and is left out.
//  - C9 hh ll: both address bytes are echoed; the address is added to the
//    request (one byte of memory).
//  - F0 starts the stream of the request: frames FF N data... until the
//    stop byte 30, which is answered with CF after the frame in progress.
//  - 9F F0 streams every supported register of the awake kind.
//  - D0 / D1 / 51 / C1 followed by F0 send one reply frame (identification,
//    stored codes, current codes, stored codes after clearing them).
//  - 0A id value [value2] is an active test (A/C tests other than 41 carry
//    two value bytes); 0A 8B 00 clears the self-learnt values.
//  - 30 while awake and idle is answered with CF.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QtGlobal>
#include <array>
#include <optional>

#include "DriveCycle.h"

namespace consultsim {

enum class EcuKind { Engine = 0, Trans = 1, Hicas = 2, AC = 3, Airbag = 4 };
constexpr int kEcuKindCount = 5;

// "engine", "at", "hicas", "ac", "airbag".
QString kindName(EcuKind kind);
// Accepts the names above (case-insensitive) and "trans", "a/t", "a/c",
// "engine2" (the engine ECU).
std::optional<EcuKind> parseKind(const QString& name);

// How the simulated engine (and the other ECUs) behave while streaming.
// Idle, Rev and WarmUp step once per frame; Drive is the road test of
// DriveCycle, in simulator time.
enum class Scenario { Idle, Rev, WarmUp, Drive };
std::optional<Scenario> parseScenario(const QString& name);  // idle, rev, warmup, drive

// Deliberate misbehaviour, for tests of the program's error paths.
struct Faults {
    bool silent = false;          // answers nothing at all, streams nothing
    int replyDelayMs = 0;         // every answer leaves this much later (pty layer)
    bool wrongInitReply = false;  // wake-up answered with complement ^ 01
    bool wrongAck = false;        // command bytes answered with complement ^ 01
    bool wrongEcho = false;       // register / address echo ^ 01
    QByteArray garbageBetweenFrames;  // sent before every stream frame
    bool ffInData = false;        // first data byte of every frame reads FF
    int lengthDelta = 0;          // added to the length byte of stream frames
    bool noFrames = false;        // F0 is taken but no frame follows (replies cut short)
};

struct ActiveTest {
    EcuKind kind;
    quint8 id;
    QByteArray value;
};

class EcuProtocol {
public:
    EcuProtocol();

    // ---- configuration ----
    void setAnsweringKinds(const QList<EcuKind>& kinds);
    QList<EcuKind> answeringKinds() const;
    bool answers(EcuKind kind) const { return answering_[idx(kind)]; }

    void setInitBytes(EcuKind kind, quint8 i1, quint8 i2, quint8 i3);
    std::array<quint8, 3> initBytes(EcuKind kind) const { return init_[idx(kind)]; }

    // Registers 00..FF the kind echoes (and streams).
    void setSupportedRegisters(EcuKind kind, const QList<int>& regs);
    QList<int> supportedRegisters(EcuKind kind) const;
    bool supports(EcuKind kind, int reg) const;
    // What an unsupported register number after 5A is answered with: -1
    // (the default) nothing, so the program's wait runs into its time-out;
    // a byte value makes scans of sparse ranges quick.
    void setUnsupportedRegisterReply(int byte) { unsupportedReply_ = byte; }
    static QList<int> defaultSupportedRegisters(EcuKind kind);
    // Data bytes a register carries in a frame: 2 for A/C registers except
    // 41, 43 and 47, otherwise 1.
    static int registerWidth(EcuKind kind, int reg);

    void setScenario(Scenario s) { scenario_ = s; }
    Scenario scenario() const { return scenario_; }
    // The car of the Drive scenario (its clock moves with every frame in
    // any scenario).
    const DriveCycle& drive() const { return drive_; }
    void setDriveClock(double cycleSec) { drive_.setClock(cycleSec); }
    // Pins a register's first (or only) byte; for two-byte A/C registers
    // use setRegisterBytes.
    void setRegisterValue(EcuKind kind, int reg, quint8 value);
    void setRegisterBytes(EcuKind kind, int reg, const QByteArray& bytes);
    void clearRegisterValues();
    // The bytes the register would carry in the next frame.
    QByteArray registerBytes(EcuKind kind, int reg) const;

    // Data bytes of the reply frames of D1 (stored codes) and 51 (current
    // codes). Engine layout: code, starts per record; A/T: code high, code
    // low, starts; airbag: raw bytes.
    void setStoredCodes(EcuKind kind, const QByteArray& data);
    QByteArray storedCodes(EcuKind kind) const { return stored_[idx(kind)]; }
    void setCurrentCodes(EcuKind kind, const QByteArray& data);
    QByteArray currentCodes(EcuKind kind) const { return current_[idx(kind)]; }
    // What D1 shows after C1 ("no malfunction": engine 55 00).
    static QByteArray noCodes(EcuKind kind);
    // What C1 (and every D1 after it) answers instead of noCodes(); an empty
    // array gives the empty reply FF 00, as some ECUs send once cleared.
    void setClearedCodes(EcuKind kind, const QByteArray& data) { cleared_[idx(kind)] = data; }
    QByteArray clearedCodes(EcuKind kind) const { return cleared_[idx(kind)]; }
    // 22 data bytes of the D0 reply.
    void setEcuIdentification(const QByteArray& data) { ident_ = data; }
    QByteArray ecuIdentification() const { return ident_; }
    static QByteArray defaultEcuIdentification();

    // Memory read by C9: a fixed image unless a byte is set.
    void setMemoryByte(quint16 address, quint8 value) { memory_.insert(address, value); }
    quint8 memoryByte(quint16 address) const;
    static quint8 defaultMemoryByte(quint16 address);
    // Sets the bytes from `base` on (as far as 0xFFFF) from an image.
    void setMemoryImage(quint16 base, const QByteArray& bytes);
    // Reads an image file into memory from `base` on (a .bin ROM image from
    // 8000). False when the file cannot be read.
    bool loadMemoryImage(const QString& path, quint16 base = 0x8000);

    void setFaults(const Faults& f) { faults_ = f; }
    const Faults& faults() const { return faults_; }
    // Whatever the ECU would answer to `byte`, it answers `reply` instead
    // (an empty reply: nothing). The protocol state moves on as usual.
    void setReplyOverride(quint8 byte, const QByteArray& reply) { overrides_.insert(byte, reply); }
    void clearReplyOverrides() { overrides_.clear(); }

    // ---- wire ----
    // One byte from the program; returns the immediate answer.
    QByteArray receive(quint8 byte);
    // True while frames are due (a stream or a one-frame reply).
    bool streaming() const;
    // The next frame (FF N data, preceded by any garbage fault bytes), or
    // empty when nothing is streaming.
    QByteArray nextFrame();
    // Forgets the wake-up (as after the ignition was switched off).
    void sleep();

    // ---- cylinder cut (engine test 88) ----
    // While the last cylinder-cut value the engine took equals `cutValue`
    // (00 = all cylinders on), registers 00-03 report `rpm` instead of the
    // scenario's engine speed (unless pinned). Without such a value every
    // scenario's engine speed follows the cut: each cut cylinder takes its
    // own drop off it (DriveCycle::cutDropRpm).
    void setCutRpm(quint8 cutValue, double rpm) { cutRpm_.insert(cutValue, rpm); }
    void clearCutRpm() { cutRpm_.clear(); }
    // The value of the last 0A 88 command (00 before any).
    quint8 cylinderCut() const { return cylinderCut_; }

    // ---- observation ----
    std::optional<EcuKind> awakeKind() const { return awake_; }
    QList<ActiveTest> activeTests() const { return tests_; }
    int framesSent() const { return framesSent_; }
    int stopBytesSeen() const { return stopBytes_; }
    int codeClears() const { return codeClears_; }
    int selfLearnClears() const { return selfLearnClears_; }

private:
    enum class State { Idle, AwaitRegister, AwaitAddressHigh, AwaitAddressLow, AwaitTestId, AwaitTestValue, Streaming };
    enum class Pending { None, Items, StreamAll, Diag };
    struct Item {
        bool memory = false;
        int reg = 0;
        quint16 address = 0;
    };

    static int idx(EcuKind k) { return int(k); }
    QByteArray react(quint8 byte);
    QByteArray ack(quint8 command) const;
    QByteArray echo(quint8 byte) const;
    void startStream();
    QByteArray diagData(quint8 command) const;
    QByteArray scenarioBytes(EcuKind kind, int reg) const;

    std::array<bool, kEcuKindCount> answering_{};
    std::array<std::array<quint8, 3>, kEcuKindCount> init_{};
    std::array<QList<int>, kEcuKindCount> supported_;
    std::array<QByteArray, kEcuKindCount> stored_;
    std::array<QByteArray, kEcuKindCount> current_;
    std::array<QByteArray, kEcuKindCount> cleared_;
    QHash<int, QByteArray> pinned_;  // key kind * 256 + reg
    QHash<quint16, quint8> memory_;
    QHash<quint8, QByteArray> overrides_;
    QByteArray ident_;
    Scenario scenario_ = Scenario::Idle;
    int unsupportedReply_ = -1;
    Faults faults_;

    std::optional<EcuKind> awake_;
    State state_ = State::Idle;
    Pending pending_ = Pending::None;
    quint8 diagCommand_ = 0;
    QList<Item> items_;
    QList<Item> streamItems_;
    bool oneShot_ = false;
    bool firstFramePending_ = false;  // streaming, and no frame of it sent yet
    qint64 lastFrameNs_ = 0;          // steady clock at the last frame sent (0: none yet)
    QByteArray oneShotData_;
    quint8 addressHigh_ = 0;
    quint8 testId_ = 0;
    int testValuesNeeded_ = 0;
    QByteArray testValue_;
    QByteArray history_;  // last bytes received while idle, for the wake-up

    QList<ActiveTest> tests_;
    QHash<quint8, double> cutRpm_;
    quint8 cylinderCut_ = 0;
    DriveCycle drive_;
    double engineRpm(double scenarioRpm) const;
    int framesSent_ = 0;
    int stopBytes_ = 0;
    int codeClears_ = 0;
    int selfLearnClears_ = 0;
    quint64 tick_ = 0;  // frames streamed; drives the scenario
};

}  // namespace consultsim
