// Files the program opens by itself: the settings file and the files of the
// data folder named as something other than a regular file (a named pipe, a
// device node, a folder, a link to one) are refused at once, never waited
// on, never written or replaced; the program starts, says why, and a quit
// signal ends it. And the writers of the program's own files on a full disk:
// the write that fails is found and reported, nothing half is left.
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QProcess>
#include <QTimer>
#include <QtTest>
#include <atomic>
#include <functional>
#include <csignal>
#include <fcntl.h>
#include <optional>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <cstdio>

#include "FileSizeLimit.h"
#include "FullDisk.h"
#include "MainWindowRig.h"
#include "TestSupport.h"
#include "common/AppState.h"
#include "common/FileLock.h"
#include "common/UserFiles.h"
#include "common/ui/Prompter.h"
#include "link/ui/ConnectionScreen.h"
#include "logs/DataFile.h"
#include "memtools/MemFiles.h"
#include "shell/ConnectionLog.h"
#include "shell/QuitSignals.h"
#include "shell/StartupSettings.h"
#include "shell/ui/MainWindow.h"
#include "shell/ui/ProgramStart.h"

using namespace tw;
using twtest::BadFile;

namespace {
const QString kNothing = QStringLiteral("Is a link to nothing, not a file");

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
}

// A settings file as a user's grows (code database paths, the last
// trouble-code replies): some 3.6 KB.
QByteArray GrownSettingsFile() {
    QByteArray ini = "[Settings]\n";
    for (int i = 0; ini.size() < 3600; ++i) ini += "DTC" + QByteArray::number(i) + "=" + QByteArray(40, 'F') + "\n";
    return ini;
}

// Two settings written to `store` while its disk refuses them: each says
// the file and the cause, the file stays whole (not cut), the values are
// read back for the session; once `makeRoom` has run, the next write saves
// them all.
void CheckSettingsWriteRefused(tw::SettingsStore& store, const QString& path, const QString& cause,
                               const std::function<void()>& makeRoom) {
    const QByteArray before = ReadAll(path);
    const QString section = QStringLiteral("Settings");
    for (const auto& [key, value] : {std::pair{"Temp", "C"}, {"Speed", "KPH"}}) {
        QString error;
        QVERIFY(!store.WriteSetting(section, QLatin1String(key), QLatin1String(value), &error));
        QCOMPARE(error, QStringLiteral("Cannot write the settings file %1: %2").arg(path, cause));
    }
    QCOMPARE(ReadAll(path), before);
    QCOMPARE(store.ReadSetting(section, QStringLiteral("Temp"), "F"), QStringLiteral("C"));
    makeRoom();
    QVERIFY(store.WriteSetting(section, QStringLiteral("ComPort"), QStringLiteral("2")));
    tw::SettingsStore again(path);
    QCOMPARE(again.ReadSetting(section, QStringLiteral("Temp"), "F"), QStringLiteral("C"));
    QCOMPARE(again.ReadSetting(section, QStringLiteral("Speed"), "MPH"), QStringLiteral("KPH"));
    QCOMPARE(again.ReadSetting(section, QStringLiteral("ComPort"), "1"), QStringLiteral("2"));
    QCOMPARE(again.ReadSetting(section, QStringLiteral("DTC0"), ""), QString(40, QLatin1Char('F')));
}

// What a lock file left by a copy of the program that has gone holds: the
// process (above any the kernel gives), the program, this host.
QByteArray StaleLockBytes() {
    return "4194399\ntarnwell-consult\n" + QSysInfo::machineHostName().toUtf8() + "\n";
}
}


namespace {

// The names of a folder and what each stands for, the names themselves not
// followed.
QStringList FolderNodes(const QString& folder) {
    QStringList out;
    for (const QFileInfo& fi : QDir(folder).entryInfoList(QDir::AllEntries | QDir::System | QDir::Hidden |
                                                          QDir::NoDotAndDotDot, QDir::Name))
        out << fi.fileName() + QLatin1Char(' ') + twtest::NodeIdentity(fi.filePath());
    return out;
}

// The child: the program as main() runs it (its first step, the
// single-copy lock in its runtime folder), its settings file and data folder
// in `dir` (the settings file named by TW_OWN_FILES_SETTINGS, below `dir`),
// each box answered at once. Once the connection screen is up it says the
// boxes shown ("BOX <text>"), whether the connection log is open and why
// not, and READY; then it writes a setting and says whether it was saved
// ("SAVED", or "SAVED <the failure>"). With TW_OWN_FILES_DIALOG it then opens a save dialog,
// says DIALOG once it shows, types a name into it as a user does and says
// the name it gave ("NAME <name>"). A quit signal then ends it.
int RunProgramChild(int argc, char** argv, const QString& dir) {
    PrepareProgramStart();
    QApplication app(argc, argv);
    NameApplication();
    const auto lock = AcquireSingleCopyLock();
    if (!lock) {
        std::printf("ANOTHER COPY\n");
        return 0;
    }
    const QString settings = qEnvironmentVariable("TW_OWN_FILES_SETTINGS", QStringLiteral("settings.ini"));
    AppState state(dir + QLatin1Char('/') + settings, dir + QStringLiteral("/data"));
    RecordingPrompter prompter;
    MainWindow window(state, prompter);
    WidgetPrompter dialogs(&window);
    QTimer poll, drive;
    poll.setInterval(10);
    drive.setInterval(10);
    QObject::connect(&drive, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) return;
        drive.stop();
        std::printf("DIALOG\n");
        std::fflush(stdout);
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!name) return;
        QTest::keyClicks(name, QStringLiteral("out.bin"));
        QTest::keyClick(name, Qt::Key_Return);
    });
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!window.connectionScreen() || !window.connectionScreen()->isVisible()) return;
        poll.stop();
        for (const auto& m : prompter.messages) std::printf("BOX %s\n", qPrintable(m.text));
        std::printf("LOG %d\n", int(window.connectionLog().isOpen()));
        if (!window.connectionLog().errorString().isEmpty())
            std::printf("LOG ERROR %s\n", qPrintable(window.connectionLog().errorString()));
        std::printf("READY\n");
        QString error;
        if (state.settings().WriteSetting(QStringLiteral("Settings"), QStringLiteral("Own Files"), QStringLiteral("yes"), &error))
            std::printf("SAVED\n");
        else
            std::printf("SAVED %s\n", qPrintable(error));
        std::fflush(stdout);
        if (!qEnvironmentVariableIsSet("TW_OWN_FILES_DIALOG")) return;
        drive.start();
        const QString name = dialogs.saveFileName(&window, QStringLiteral("Save"), dir, QStringLiteral("Binary (*.bin)"));
        std::printf("NAME %s\n", qPrintable(QFileInfo(name).fileName()));
        std::fflush(stdout);
    });
    poll.start();
    return RunMainWindow(window);
}

// A program started in a folder of its own, as a user's login would start
// it: the config, data and runtime folders there, quit signals at their
// defaults. What it writes to its output is gathered.
struct ProgramRun {
    QTemporaryDir dir;
    QProcess process;
    QByteArray said;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    qint64 sizeLimit = -1;  // RLIMIT_FSIZE of the program, SIGXFSZ at its default; -1: none

    ProgramRun() {
        QDir().mkpath(dir.filePath(QStringLiteral("config")));
        QDir().mkpath(dir.filePath(QStringLiteral("run")));
        QFile::setPermissions(dir.filePath(QStringLiteral("run")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("share")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.filePath(QStringLiteral("run")));
        QObject::connect(&process, &QProcess::readyReadStandardOutput, [this] { said += process.readAllStandardOutput(); });
    }
    // The test program as the child above.
    void startChild() {
        env.insert(QStringLiteral("TW_OWN_FILES_CHILD"), dir.path());
        start(QCoreApplication::applicationFilePath());
    }
    void start(const QString& program) {
        process.setProcessEnvironment(env);
        const qint64 limit = sizeLimit;
        process.setChildProcessModifier([limit] {
            for (int signal : {SIGTERM, SIGHUP, SIGINT, SIGXFSZ}) ::signal(signal, SIG_DFL);
            if (limit < 0) return;
            rlimit lim{};
            ::getrlimit(RLIMIT_FSIZE, &lim);
            lim.rlim_cur = rlim_t(limit);
            ::setrlimit(RLIMIT_FSIZE, &lim);
        });
        process.start(program, {});
    }
    QString output() const { return QString::fromLocal8Bit(said); }
    bool running() const { return process.state() == QProcess::Running; }
    // SIGTERM ends it in order: status 0, no sanitizer's word.
    void terminate() {
        QCOMPARE(::kill(pid_t(process.processId()), SIGTERM), 0);
        QVERIFY(process.state() == QProcess::NotRunning || process.waitForFinished(60000));
        const QByteArray errors = process.readAllStandardError();
        QVERIFY2(!errors.contains("Sanitizer") && !errors.contains("runtime error"), errors.constData());
        QVERIFY2(process.exitStatus() == QProcess::NormalExit,
                 qPrintable(QStringLiteral("ended by signal %1").arg(process.exitCode())));
        QCOMPARE(process.exitCode(), 0);
    }
};

}  // namespace

class TestOwnFiles : public QObject {
    Q_OBJECT
private slots:
    // The settings store over a name that is no regular file: it says why,
    // every reader takes its default, a write keeps its value for the
    // session and says it was not saved, and the name is left as it was
    // with nothing put beside it. A regular file, or a link to one, is
    // written as ever, whatever the lock file of a copy that has gone left
    // (and whatever has the names the lock once put beside it).
    void settingsFileKinds_data() {
        QTest::addColumn<QString>("name");  // what is made: the file or its lock
        QTest::addColumn<BadFile>("kind");
        QTest::addColumn<QString>("why");   // empty: usable
        QTest::addColumn<bool>("stale");    // a lock file left by a copy that has gone
        const QString pipe = twtest::kPipeText, device = twtest::kDeviceText;
        QTest::newRow("a regular file") << "settings.ini" << BadFile::Bytes << QString() << false;
        QTest::newRow("a file whose read fails") << "settings.ini" << BadFile::ReadFails << qt_error_string(EIO) << false;
        QTest::newRow("a file larger than any settings file")
            << "settings.ini" << BadFile::Bytes << qt_error_string(EFBIG) << false;
        QTest::newRow("a regular file, a stale lock") << "settings.ini" << BadFile::Bytes << QString() << true;
        QTest::newRow("missing") << "settings.ini" << BadFile::Missing << QString() << false;
        QTest::newRow("a pipe") << "settings.ini" << BadFile::Pipe << pipe << false;
        QTest::newRow("a link to a pipe") << "settings.ini" << BadFile::LinkToPipe << pipe << false;
        QTest::newRow("a device node") << "settings.ini" << BadFile::DeviceNode << device << false;
        QTest::newRow("a link to a device") << "settings.ini" << BadFile::Device << device << false;
        QTest::newRow("a folder") << "settings.ini" << BadFile::Directory << qt_error_string(EISDIR) << false;
        QTest::newRow("a link to nothing (written through)") << "settings.ini" << BadFile::DanglingLink << QString() << false;
        const QString lock = QStringLiteral("settings.ini.lock: ");
        QTest::newRow("its lock a pipe") << "settings.ini.lock" << BadFile::Pipe << lock + pipe << false;
        QTest::newRow("its lock a link to a pipe") << "settings.ini.lock" << BadFile::LinkToPipe << lock + pipe << false;
        QTest::newRow("its lock a device node") << "settings.ini.lock" << BadFile::DeviceNode << lock + device << false;
        QTest::newRow("its lock a link to nothing") << "settings.ini.lock" << BadFile::DanglingLink << lock + kNothing << false;
        QTest::newRow("its lock a folder") << "settings.ini.lock" << BadFile::Directory << lock + qt_error_string(EISDIR) << false;
        for (const bool stale : {false, true}) {
            const char* with = stale ? ", a stale lock" : "";
            for (const auto& [label, kind] : {std::pair{"a pipe", BadFile::Pipe}, {"a link to a pipe", BadFile::LinkToPipe},
                                              {"a device node", BadFile::DeviceNode}, {"a link to nothing", BadFile::DanglingLink},
                                              {"a folder", BadFile::Directory}})
                QTest::newRow(qPrintable(QStringLiteral("the lock's old side file %1%2").arg(QLatin1String(label), QLatin1String(with))))
                    << "settings.ini.lock.rmlock" << kind << QString() << stale;
        }
        const QString notFolder = qt_error_string(ENOTDIR);
        QTest::newRow("its folder a file") << "cfg" << BadFile::Bytes << notFolder << false;
        QTest::newRow("its folder a pipe") << "cfg" << BadFile::Pipe << notFolder << false;
        QTest::newRow("its folder a link to a pipe") << "cfg" << BadFile::LinkToPipe << notFolder << false;
        QTest::newRow("its folder a device node") << "cfg" << BadFile::DeviceNode << notFolder << false;
        QTest::newRow("its folder a link to nothing") << "cfg" << BadFile::DanglingLink << notFolder << false;
    }
    void settingsFileKinds() {
        QFETCH(QString, name);
        QFETCH(BadFile, kind);
        QFETCH(QString, why);
        QFETCH(bool, stale);
        if (kind == BadFile::DeviceNode && !twtest::CanMakeDeviceNode()) QSKIP("no device node can be made here");
        QTemporaryDir dir;
        // in a folder of its own where the folder is made
        const QString path = dir.filePath(name == QLatin1String("cfg") ? QStringLiteral("cfg/settings.ini")
                                                                        : QStringLiteral("settings.ini"));
        const bool ofTheFile = name == QLatin1String("settings.ini");
        if (!ofTheFile && name != QLatin1String("cfg"))
            QVERIFY(twtest::MakeBadFile(path, BadFile::Bytes, "[Settings]\nTemp=C\n"));
        const QString lockPath = path + QStringLiteral(".lock");
        if (stale) QVERIFY(twtest::MakeBadFile(lockPath, BadFile::Bytes, StaleLockBytes()));
        QByteArray bytes = "[Settings]\nTemp=C\n";
        if (why == qt_error_string(EFBIG)) bytes += QByteArray(1 << 20, ';');
        QVERIFY(twtest::MakeBadFile(dir.filePath(name), kind, bytes));
        const QStringList before = FolderNodes(dir.path());
        const QByteArray content = kind == BadFile::Bytes ? ReadAll(path) : QByteArray();
        const QString node = twtest::NodeIdentity(dir.filePath(name)), lockNode = twtest::NodeIdentity(lockPath);
        twtest::PipeGuard guard(dir.filePath(name));  // frees a store that waits on it: it fails, not hangs
        {
            SettingsStore store(path);
            QCOMPARE(store.unusable(), why);
            QString error;
            const bool written = store.WriteSetting(QStringLiteral("Settings"), QStringLiteral("Speed"),
                                                    QStringLiteral("KPH"), &error);
            QCOMPARE(written, why.isEmpty());
            // what was written is there for the session, in any letter case
            QCOMPARE(store.ReadSetting(QStringLiteral("settings"), QStringLiteral("SPEED"), "MPH"),
                     QStringLiteral("KPH"));
            if (!why.isEmpty()) {
                QCOMPARE(error, QStringLiteral("Cannot write the settings file %1: %2").arg(path, why));
                QCOMPARE(store.ReadSetting(QStringLiteral("Settings"), QStringLiteral("Temp"), "F"), QStringLiteral("F"));
            }
        }
        QVERIFY(!guard.freedAReader());
        if (!why.isEmpty()) {
            QCOMPARE(FolderNodes(dir.path()), before);
            if (kind == BadFile::Bytes) QVERIFY(ReadAll(path) == content);
            return;
        }
        // what stood beside the file stands as it stood
        if (!ofTheFile) QCOMPARE(twtest::NodeIdentity(dir.filePath(name)), node);
        if (stale) QCOMPARE(twtest::NodeIdentity(lockPath), lockNode);
        if (ofTheFile && kind == BadFile::DanglingLink) QCOMPARE(twtest::NodeIdentity(path), node);
        SettingsStore again(path);
        QCOMPARE(again.ReadSetting(QStringLiteral("Settings"), QStringLiteral("Speed"), "MPH"), QStringLiteral("KPH"));
        if (kind == BadFile::Bytes || !ofTheFile)
            QCOMPARE(again.ReadSetting(QStringLiteral("Settings"), QStringLiteral("Temp"), "F"), QStringLiteral("C"));
    }

    // The program started over a file that it, Qt or the settings store
    // opens by name at start or in a file dialog, made something other than
    // a regular file: it shows its window and the connection screen (never
    // waits in an open), says why the settings cannot be used, goes on
    // without the log, its file dialogs take a name, and SIGTERM ends it
    // with status 0; the name stands for what it stood for.
    void programStarts_data() {
        QTest::addColumn<QString>("name");      // what is made, in the program's folder
        QTest::addColumn<BadFile>("kind");
        QTest::addColumn<QString>("settings");  // the settings file the program is given
        QTest::addColumn<QString>("why");       // of the settings file; empty: no box about it
        QTest::addColumn<bool>("log");          // the connection log opens
        QTest::addColumn<bool>("dialog");       // a save dialog is opened and given a name
        QTest::addColumn<bool>("stale");        // both locks left by a copy that has gone
        const QString pipe = twtest::kPipeText, device = twtest::kDeviceText, ini = QStringLiteral("settings.ini");
        auto row = [&](const QString& what, const QString& name, BadFile kind, const QString& why = {},
                       bool log = true, bool dialog = false, const QString& settings = QStringLiteral("settings.ini"),
                       bool stale = false) {
            static const char* const kinds[] = {"a regular file", "missing", "a folder", "unreadable", "a pipe",
                                                "a link to a pipe", "a link to a device", "a device node",
                                                "a link to nothing"};
            const QString label = what + QStringLiteral(", ") + QLatin1String(kinds[int(kind)]) +
                                  (stale ? QStringLiteral(", stale locks") : QString());
            QTest::newRow(qPrintable(label)) << name << kind << settings << why << log << dialog << stale;
        };
        const QList<BadFile> four{BadFile::Pipe, BadFile::LinkToPipe, BadFile::DeviceNode, BadFile::DanglingLink};
        const QList<BadFile> five{BadFile::Pipe, BadFile::LinkToPipe, BadFile::DeviceNode, BadFile::DanglingLink,
                                  BadFile::Directory};
        row("settings", ini, BadFile::Bytes);
        for (const bool stale : {false, true}) {
            row("settings", ini, BadFile::Pipe, pipe, true, false, ini, stale);
            row("settings", ini, BadFile::LinkToPipe, pipe, true, false, ini, stale);
            row("settings", ini, BadFile::DeviceNode, device, true, false, ini, stale);
            row("settings", ini, BadFile::Directory, qt_error_string(EISDIR), true, false, ini, stale);
            // made through the link at the first write
            row("settings", ini, BadFile::DanglingLink, {}, true, false, ini, stale);
        }
        row("settings", ini, BadFile::Device, device);
        row("settings lock", "settings.ini.lock", BadFile::Pipe, "settings.ini.lock: " + pipe);
        row("settings lock", "settings.ini.lock", BadFile::LinkToPipe, "settings.ini.lock: " + pipe);
        row("settings lock", "settings.ini.lock", BadFile::DeviceNode, "settings.ini.lock: " + device);
        row("settings lock", "settings.ini.lock", BadFile::DanglingLink, "settings.ini.lock: " + kNothing);
        row("settings lock", "settings.ini.lock", BadFile::Directory, "settings.ini.lock: " + qt_error_string(EISDIR));
        for (BadFile kind : four) row("settings folder", "cfg", kind, qt_error_string(ENOTDIR), true, false, "cfg/settings.ini");
        for (BadFile kind : five) row("single-copy lock", "run/tarnwell-consult.lock", kind);
        // the names a lock of Qt's once put beside its file: nothing now
        for (const bool stale : {false, true}) {
            for (BadFile kind : five) row("settings lock's side file", "settings.ini.lock.rmlock", kind, {}, true, false, ini, stale);
            for (BadFile kind : five) row("single-copy lock's side file", "run/tarnwell-consult.lock.rmlock", kind, {}, true, false, ini, stale);
        }
        const QString log = QStringLiteral("data/TWsystem/log.dat");
        row("connection log", log, BadFile::Pipe, {}, false);
        row("connection log", log, BadFile::LinkToPipe, {}, false);
        row("connection log", log, BadFile::DeviceNode, {}, false);
        for (BadFile kind : four) row("dialog state", "config/QtProject.conf", kind, {}, true, true);
        for (BadFile kind : four) row("dialog state lock", "config/QtProject.conf.lock", kind, {}, true, true);
        for (BadFile kind : four) row("logging rules", "config/QtProject/qtlogging.ini", kind);
    }
    void programStarts() {
        QFETCH(QString, name);
        QFETCH(BadFile, kind);
        QFETCH(QString, settings);
        QFETCH(QString, why);
        QFETCH(bool, log);
        QFETCH(bool, dialog);
        QFETCH(bool, stale);
        if (kind == BadFile::DeviceNode && !twtest::CanMakeDeviceNode()) QSKIP("no device node can be made here");
        ProgramRun run;
        const QString path = run.dir.filePath(name);
        const QByteArray quiet = "[Settings]\nDisplay Warning=False\n";
        const bool settingsMade = name != settings && !settings.startsWith(name + QLatin1Char('/'));
        if (settingsMade) QVERIFY(twtest::MakeBadFile(run.dir.filePath(settings), BadFile::Bytes, quiet));
        QStringList staleLocks;
        if (stale)
            staleLocks << run.dir.filePath(settings + QStringLiteral(".lock"))
                       << run.dir.filePath(QStringLiteral("run/tarnwell-consult.lock"));
        QStringList staleNodes;
        for (const QString& lock : staleLocks) {
            QVERIFY(twtest::MakeBadFile(lock, BadFile::Bytes, StaleLockBytes()));
            staleNodes << twtest::NodeIdentity(lock);
        }
        // the store reads its file as ever (no display warning), whatever Qt's own state
        const bool settingsRead = why.isEmpty() && (settingsMade || kind == BadFile::Bytes);
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        QVERIFY(twtest::MakeBadFile(path, kind, quiet));
        const QString node = twtest::NodeIdentity(path);
        twtest::PipeGuard guard(path);  // frees a start that waits on it: it fails, not hangs

        run.env.insert(QStringLiteral("TW_OWN_FILES_SETTINGS"), settings);
        if (dialog) run.env.insert(QStringLiteral("TW_OWN_FILES_DIALOG"), QStringLiteral("1"));
        run.startChild();
        QVERIFY(run.process.waitForStarted());
        const QByteArray done = dialog ? "NAME " : "SAVED";
        QTRY_VERIFY2_WITH_TIMEOUT(run.said.contains(done) || !run.running(),
                                  qPrintable(QStringLiteral("the child said: ") + run.output()), 60000);
        QVERIFY2(run.running(), qPrintable(run.output() + QString::fromLocal8Bit(run.process.readAllStandardError())));

        const QString box = QString::fromLatin1(startup_text::SettingsFileUnusable).arg(run.dir.filePath(settings), why);
        QCOMPARE(run.said.contains(("BOX " + box).toUtf8()), !why.isEmpty());
        QVERIFY2(run.said.contains(log ? "LOG 1\n" : "LOG 0\n"), run.said.constData());
        if (settingsRead) QVERIFY2(!run.said.contains("DISPLAY") && !run.said.contains("Display"), run.said.constData());
        // a setting written once the connection screen is up: saved, or why not
        const QString saved = why.isEmpty() ? QString() : QStringLiteral(" Cannot write the settings file %1: %2").arg(
                                                              run.dir.filePath(settings), why);
        QVERIFY2(run.said.contains(("SAVED" + saved + "\n").toUtf8()), run.said.constData());
        if (dialog) QTRY_VERIFY2(run.said.contains("NAME out.bin\n"), run.said.constData());
        run.terminate();
        if (QTest::currentTestFailed()) return;
        QVERIFY(!guard.freedAReader());
        // (a regular settings file is rewritten whole, as the store always has)
        if (kind != BadFile::Bytes) QCOMPARE(twtest::NodeIdentity(path), node);
        for (qsizetype i = 0; i < staleLocks.size(); ++i) QCOMPARE(twtest::NodeIdentity(staleLocks[i]), staleNodes[i]);
        if (!why.isEmpty()) return;
        SettingsStore written(run.dir.filePath(settings));
        QCOMPARE(written.ReadSetting(QStringLiteral("Settings"), QStringLiteral("Own Files"), "no"), QStringLiteral("yes"));
    }

    // A file-size limit (ulimit -f) with the system's signal for it at its
    // default: a write past it fails and is said, as one on a full disk is;
    // the program goes on and SIGTERM ends it with status 0. The program
    // binary itself, and the test's child, which says what the connection
    // log (the start's first write) met.
    void programUnderASizeLimit_data() {
        QTest::addColumn<bool>("binary");
        QTest::newRow("the program") << true;
        QTest::newRow("the child, which says why") << false;
    }
    void programUnderASizeLimit() {
        QFETCH(bool, binary);
        ProgramRun run;
        run.sizeLimit = 0;  // no file may grow
        // a grown settings file: each write of it (the child's, the
        // connection screen's as the program ends) is refused whole
        const QByteArray quiet = GrownSettingsFile() + "Display Warning=False\n";
        QString log, settings;
        if (binary) {
            QVERIFY(QDir().mkpath(run.dir.filePath(QStringLiteral("config/tarnwell-consult"))));
            settings = run.dir.filePath(QStringLiteral("config/tarnwell-consult/settings.ini"));
            log = run.dir.filePath(QStringLiteral("share/tarnwell-consult/TWsystem/log.dat"));
        } else {
            settings = run.dir.filePath(QStringLiteral("settings.ini"));
            log = run.dir.filePath(QStringLiteral("data/TWsystem/log.dat"));
        }
        QVERIFY(twtest::MakeBadFile(settings, BadFile::Bytes, quiet));
        if (binary) run.start(QStringLiteral(TW_PROGRAM_BINARY));
        else run.startChild();
        QVERIFY(run.process.waitForStarted());
        // The log is made empty, then its header is written at once (by the
        // same step, before a signal can be taken): the write the limit fails.
        QTRY_VERIFY2_WITH_TIMEOUT((QFile::exists(log) && (binary || run.said.contains("SAVED"))) || !run.running(),
                                  qPrintable(run.output()), 60000);
        QVERIFY2(run.running(), qPrintable(QStringLiteral("ended, status %1, by signal: %2")
                                               .arg(run.process.exitCode())
                                               .arg(run.process.exitStatus() == QProcess::CrashExit)));
        if (!binary) {
            QVERIFY2(run.said.contains("LOG 0\n"), run.said.constData());
            QVERIFY2(run.said.contains("LOG ERROR " + qt_error_string(EFBIG).toLocal8Bit() + "\n"), run.said.constData());
            QVERIFY2(run.said.contains(QStringLiteral("SAVED Cannot write the settings file %1: %2\n")
                                           .arg(settings, qt_error_string(EFBIG)).toLocal8Bit()),
                     run.said.constData());
        }
        run.terminate();
        QCOMPARE(QFileInfo(log).size(), 0);
        QCOMPARE(ReadAll(settings), quiet);
    }

    // Another program holds the settings file's lock while the program saves
    // a setting on its window thread (the start-up's time-out repair):
    // SIGTERM during that wait ends the program within two seconds, the save
    // given up (the connection screen's delays as the end closes it, and the
    // last try, do not wait again), the file as it was. The program binary
    // itself; its tries of the lock are seen as the opens of the lock file.
    void programEndsDuringALockWait_data() {
        QTest::addColumn<QByteArray>("settings");
        QTest::newRow("the start-up's time-out repair") << QByteArray("[Settings]\nDisplay Warning=False\nTimeOut=0\n");
    }
    void programEndsDuringALockWait() {
        QFETCH(QByteArray, settings);
        ProgramRun run;
        QVERIFY(QDir().mkpath(run.dir.filePath(QStringLiteral("config/tarnwell-consult"))));
        const QString path = run.dir.filePath(QStringLiteral("config/tarnwell-consult/settings.ini"));
        QVERIFY(twtest::MakeBadFile(path, BadFile::Bytes, settings));
        FileLock holder;
        QCOMPARE(holder.tryLock(path + QStringLiteral(".lock"), nullptr), FileLock::Outcome::Held);
        const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        QVERIFY(watch >= 0);
        const auto closeWatch = qScopeGuard([watch] { ::close(watch); });
        QVERIFY(::inotify_add_watch(watch, QFile::encodeName(path + QStringLiteral(".lock")).constData(), IN_OPEN) >= 0);
        int opens = 0;
        auto countOpens = [&] {
            alignas(inotify_event) char buf[4096];
            for (;;) {
                const ssize_t n = ::read(watch, buf, sizeof buf);
                if (n <= 0) break;
                for (ssize_t at = 0; at < n;) {
                    const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
                    ++opens;
                    at += ssize_t(sizeof(inotify_event) + e->len);
                }
            }
            return opens;
        };
        run.start(QStringLiteral(TW_PROGRAM_BINARY));
        QVERIFY(run.process.waitForStarted());
        // the program tries the lock again and again: it waits
        QTRY_VERIFY2_WITH_TIMEOUT(countOpens() >= 3 || !run.running(), qPrintable(run.output()), 60000);
        QVERIFY(run.running());
        QElapsedTimer ended;
        ended.start();
        QCOMPARE(::kill(pid_t(run.process.processId()), SIGTERM), 0);
        QVERIFY(run.process.waitForFinished(30000));
        const qint64 ms = ended.elapsed();
        QCOMPARE(run.process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(run.process.exitCode(), 0);
        QVERIFY2(ms < 2000, qPrintable(QStringLiteral("SIGTERM took %1 ms").arg(ms)));
        QCOMPARE(ReadAll(path), settings);
    }

    // The single-copy lock in the runtime folder: a lock file that is no
    // regular file is never read (a pipe's open would wait for a writer);
    // the program runs, unlocked. A regular lock file of a copy that has
    // gone is taken over, whatever has the name its old side file had, and
    // one another copy holds ends the start (no lock).
    void singleCopyLockKinds_data() {
        QTest::addColumn<QString>("name");  // what is made: the lock, or its old side file beside a stale lock
        QTest::addColumn<BadFile>("kind");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<bool>("limited");  // under a file-size limit that lets no file grow
        QTest::addColumn<bool>("held");     // by another copy
        const QString lock = QStringLiteral("tarnwell-consult.lock"), side = lock + QStringLiteral(".rmlock");
        QTest::newRow("a stale regular file") << lock << BadFile::Bytes << true << false << false;
        QTest::newRow("a pipe") << lock << BadFile::Pipe << false << false << false;
        QTest::newRow("a link to a pipe") << lock << BadFile::LinkToPipe << false << false << false;
        QTest::newRow("a device node") << lock << BadFile::DeviceNode << false << false << false;
        QTest::newRow("a link to nothing") << lock << BadFile::DanglingLink << false << false << false;
        QTest::newRow("a folder") << lock << BadFile::Directory << false << false << false;
        QTest::newRow("none, under a limit that lets no file grow") << lock << BadFile::Missing << true << true << false;
        QTest::newRow("held by another copy") << lock << BadFile::Bytes << false << false << true;
        QTest::newRow("its old side file a pipe") << side << BadFile::Pipe << true << false << false;
        QTest::newRow("its old side file a link to a pipe") << side << BadFile::LinkToPipe << true << false << false;
        QTest::newRow("its old side file a device node") << side << BadFile::DeviceNode << true << false << false;
        QTest::newRow("its old side file a link to nothing") << side << BadFile::DanglingLink << true << false << false;
        QTest::newRow("its old side file a folder") << side << BadFile::Directory << true << false << false;
    }
    void singleCopyLockKinds() {
        QFETCH(QString, name);
        QFETCH(BadFile, kind);
        QFETCH(bool, locked);
        QFETCH(bool, limited);
        QFETCH(bool, held);
        if (kind == BadFile::DeviceNode && !twtest::CanMakeDeviceNode()) QSKIP("no device node can be made here");
        QTemporaryDir dir;
        QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const QByteArray oldRuntime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir.path()));
        const auto restore = qScopeGuard([&] { qputenv("XDG_RUNTIME_DIR", oldRuntime); });
        const QString lockPath = dir.filePath(QStringLiteral("tarnwell-consult.lock"));
        const QString path = dir.filePath(name);
        if (path != lockPath) QVERIFY(twtest::MakeBadFile(lockPath, BadFile::Bytes, StaleLockBytes()));
        QVERIFY(twtest::MakeBadFile(path, kind, StaleLockBytes()));
        const QString node = twtest::NodeIdentity(path);
        FileLock other;
        if (held) QCOMPARE(other.tryLock(lockPath, nullptr), FileLock::Outcome::Held);

        // on a thread, so that a start that waits can be set free
        std::atomic<bool> done{false};
        decltype(AcquireSingleCopyLock()) lock;
        std::optional<twtest::FileSizeLimit> limit;
        if (limited) QVERIFY(limit.emplace(0).ok());
        std::thread start([&] {
            lock = AcquireSingleCopyLock();
            done = true;
        });
        const bool returned = QTest::qWaitFor([&] { return done.load(); }, 10000);
        if (!returned) {
            const int writer = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0) ::close(writer);
        }
        start.join();
        limit.reset();
        QVERIFY2(returned, "the lock waited on its file");
        if (held) {
            QVERIFY(!lock);
            return;
        }
        QVERIFY(lock);
        QCOMPARE(lock->isLocked(), locked);
        if (kind != BadFile::Missing) QCOMPARE(twtest::NodeIdentity(path), node);
        // held until it goes
        FileLock second;
        QCOMPARE(second.tryLock(lockPath, nullptr), locked ? FileLock::Outcome::Busy : FileLock::Outcome::Failed);
    }

    // A test whose own home cannot be made (TMPDIR names no folder) stops
    // with an error before it runs, and leaves the home it was given alone.
    void testHomeCannotBeMade() {
        QTemporaryDir home;
        QProcess test;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("TW_TEST_HOME"));
        env.remove(QStringLiteral("XDG_CONFIG_HOME"));
        env.insert(QStringLiteral("TMPDIR"), QStringLiteral("/nonexistent"));
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        test.setProcessEnvironment(env);
        test.start(QCoreApplication::applicationFilePath(), {QStringLiteral("settingsFileKinds:missing")});
        QVERIFY(test.waitForFinished(60000));
        QCOMPARE(test.exitStatus(), QProcess::NormalExit);
        QVERIFY(test.exitCode() != 0);
        const QByteArray errors = test.readAllStandardError();
        QVERIFY2(errors.contains("/nonexistent/tw-test-home-") && errors.contains("cannot be made"), errors.constData());
        QCOMPARE(QDir(home.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 QStringList());
    }

    // The writers on a file system that is full: the record, entry or field
    // that needs room fails with the system's words and goes in whole or
    // not at all; what was written before stays.
    void writersOnAFullTmpfs_data() {
        QTest::addColumn<int>("writer");  // 0 the connection log, 1 the data file, 2 a memory scan, 3 the settings
        QTest::newRow("connection log") << 0;
        QTest::newRow("data file") << 1;
        QTest::newRow("memory scan") << 2;
        QTest::newRow("settings") << 3;
    }
    void writersOnAFullTmpfs() {
        QFETCH(int, writer);
        twtest::FullDisk fs;
        if (!fs.ok()) QSKIP("no file system can be mounted here");
        const QString path = fs.filePath(writer == 2 ? QStringLiteral("scan.twm") : writer == 3 ? QStringLiteral("settings.ini") : QStringLiteral("out.dat"));
        const QString cause = qt_error_string(ENOSPC);
        const QString big(9000, QLatin1Char('A'));  // more than a page
        QByteArray before;
        if (writer == 3) {
            QVERIFY(twtest::MakeBadFile(path, BadFile::Bytes, GrownSettingsFile()));
            SettingsStore store(path);
            QVERIFY(fs.fill());
            CheckSettingsWriteRefused(store, path, cause, [&] { QVERIFY(QFile::remove(fs.filePath(QStringLiteral("filler")))); });
            return;
        }
        if (writer == 0) {
            ConnectionLog log;
            QVERIFY(log.open(path));
            log.WriteEntry(QStringLiteral("first"));
            QVERIFY(fs.fill());
            log.WriteEntry(big);
            QVERIFY(!log.isOpen());
            QCOMPARE(log.errorString(), cause);
            before = "\"first\"\r\n";
        } else if (writer == 1) {
            DataFile data;
            data.setFilename(path);
            data.OpenFile();
            data.WriteStrFixed(QStringLiteral("head"));
            QVERIFY(fs.fill());
            QString failure;
            try {
                data.WriteStrFixed(big);
            } catch (const DataFileError& e) {
                failure = QString::fromStdString(e.what());
            }
            QCOMPARE(failure, cause);
            QCOMPARE(data.Position(), 5);
            QVERIFY(ReadAll(path).startsWith("head"));
            return;  // the page it had took what fitted
        } else {
            MemScanWriter scan;
            QVERIFY(scan.open(path, 0x8000));
            QVERIFY(fs.fill());
            int records = 0;
            while (records < 2000 && scan.write(0x8000 + records, QByteArray::fromHex("368000FF013C"))) ++records;
            QVERIFY(!scan.isOpen());
            QCOMPARE(scan.errorString(), QStringLiteral("The memory file scan.twm could not be written: %1.").arg(cause));
            before = MemFileHeaderLines(0x8000);
            for (int k = 0; k < records; ++k) before += MemValueLine(QStringLiteral("3C"));
        }
        QCOMPARE(ReadAll(path), before);
    }

    // The connection screen opens the connection log at every load; once a
    // write of it has failed, the next load opens it no more and the header
    // goes nowhere, until the program starts again.
    void connectionLogStaysOffAfterAFailedWrite() {
        twtest::MainWindowRig rig;
        rig.win->startUp([] { return std::optional<QSize>(QSize(1024, 768)); });
        QVERIFY(rig.win->connectionScreen());
        ConnectionLog& log = rig.win->connectionLog();
        QVERIFY(log.isOpen());
        const QString path = rig.state().dataPath(QStringLiteral("TWsystem")) + QStringLiteral("/log.dat");
        const QByteArray before = ReadAll(path);
        QVERIFY(before.endsWith("\"SOFTWARE VERSION:  1.32\"\r\n"));
        {
            twtest::FileSizeLimit limit(before.size() + 4);
            QVERIFY(limit.ok());
            log.WriteEntry(QStringLiteral("an entry longer than the room"));
        }
        QVERIFY(!log.isOpen());
        rig.win->windows().close(WindowKind::ConnectionScreen);
        QTRY_VERIFY(!rig.win->connectionScreen());
        QVERIFY(rig.win->showConnectionScreen());
        QVERIFY(!log.isOpen());
        QCOMPARE(ReadAll(path), before);
    }

    // The program's own writers on a disk that fills: the write that meets
    // it fails with the system's words, the entry or field goes in whole or
    // not at all, and the connection log writes nothing more until the
    // program starts again (it opens no more).
    void writersOnAFullDisk_data() {
        QTest::addColumn<int>("writer");  // 0 the connection log, 1 the data file, 2 the settings
        QTest::newRow("connection log") << 0;
        QTest::newRow("data file") << 1;
        QTest::newRow("settings") << 2;
    }
    void writersOnAFullDisk() {
        QFETCH(int, writer);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("out.dat"));
        const QString cause = qt_error_string(EFBIG);
        if (writer == 2) {
            QVERIFY(twtest::MakeBadFile(path, BadFile::Bytes, GrownSettingsFile()));
            SettingsStore store(path);
            std::optional<twtest::FileSizeLimit> limit(std::in_place, 1024);
            QVERIFY(limit->ok());
            CheckSettingsWriteRefused(store, path, cause, [&] { limit.reset(); });
            return;
        }
        if (writer == 0) {
            ConnectionLog log;
            QVERIFY(log.open(path));
            log.WriteEntry(QStringLiteral("first"));
            const QByteArray first = ReadAll(path);
            {
                twtest::FileSizeLimit limit(first.size() + 4);
                QVERIFY(limit.ok());
                log.WriteEntry(QStringLiteral("second, longer than the room"));
            }
            QVERIFY(!log.isOpen());
            QCOMPARE(log.errorString(), cause);
            log.WriteEntry(QStringLiteral("third"));
            QString why;
            QVERIFY(!log.open(path, &why));
            QCOMPARE(why, cause);
            QVERIFY(!log.isOpen());
            log.WriteEntry(QStringLiteral("fourth"));
            QCOMPARE(ReadAll(path), first);
            QCOMPARE(first, QByteArray("\"first\"\r\n"));
            return;
        }
        DataFile data;
        data.setFilename(path);
        data.OpenFile();
        data.WriteStrFixed(QStringLiteral("head"));
        QString failure;
        {
            twtest::FileSizeLimit limit(6);
            QVERIFY(limit.ok());
            try {
                data.WriteStrFixed(QStringLiteral("more"));
            } catch (const DataFileError& e) {
                failure = QString::fromStdString(e.what());
            }
        }
        QCOMPARE(failure, cause);
        QCOMPARE(data.Position(), 5);  // the field did not count
        // what the system took stays, and the next write goes on
        data.WriteStrFixed(QStringLiteral("MORE"));
        QCOMPARE(ReadAll(path), QByteArray("headMORE"));
    }
};

int main(int argc, char** argv) {
    const QString child = qEnvironmentVariable("TW_OWN_FILES_CHILD");
    if (!child.isEmpty()) return RunProgramChild(argc, argv, child);
    QApplication app(argc, argv);
    TestOwnFiles t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_own_files.moc"
