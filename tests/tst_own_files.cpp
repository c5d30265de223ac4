// Files the program opens by itself: the settings file and the files of the
// data folder named as something other than a regular file (a named pipe, a
// device node, a folder, a link to one) are refused at once, never waited
// on, never written or replaced; the program starts, says why, and a quit
// signal ends it. And the writers of the program's own files on a full disk:
// the write that fails is found and reported, nothing half is left.
#include <QApplication>
#include <QLockFile>
#include <QProcess>
#include <QTimer>
#include <QtTest>
#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <thread>
#include <unistd.h>
#include <cstdio>

#include "FileSizeLimit.h"
#include "FullDisk.h"
#include "MainWindowRig.h"
#include "TestSupport.h"
#include "common/AppState.h"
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

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
}

// The names of a folder and what each stands for, the names themselves not
// followed.
QStringList FolderNodes(const QString& folder) {
    QStringList out;
    for (const QFileInfo& fi : QDir(folder).entryInfoList(QDir::AllEntries | QDir::System | QDir::Hidden |
                                                          QDir::NoDotAndDotDot, QDir::Name))
        out << fi.fileName() + QLatin1Char(' ') + twtest::NodeIdentity(fi.filePath());
    return out;
}

// The child: the program as main() runs it, its settings file and data folder
// in `dir`, each box answered at once. Once the connection screen is up it
// says the boxes shown ("BOX <text>"), whether the connection log is open,
// and READY; a quit signal then ends it.
int RunProgramChild(int argc, char** argv, const QString& dir) {
    CatchQuitSignals();
    QApplication app(argc, argv);
    AppState state(dir + QStringLiteral("/settings.ini"), dir + QStringLiteral("/data"));
    RecordingPrompter prompter;
    MainWindow window(state, prompter);
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!window.connectionScreen() || !window.connectionScreen()->isVisible()) return;
        poll.stop();
        for (const auto& m : prompter.messages) std::printf("BOX %s\n", qPrintable(m.text));
        std::printf("LOG %d\nREADY\n", int(window.connectionLog().isOpen()));
        std::fflush(stdout);
    });
    poll.start();
    return RunMainWindow(window);
}


}  // namespace

class TestOwnFiles : public QObject {
    Q_OBJECT
private slots:
    // The settings store over a name that is no regular file: it says why,
    // every reader takes its default, a write keeps its value for the
    // session and says it was not saved, and the name is left as it was
    // with nothing put beside it. A regular file, or a link to one, is
    // written as ever.
    void settingsFileKinds_data() {
        QTest::addColumn<QString>("name");  // what is made: the file or its lock
        QTest::addColumn<BadFile>("kind");
        QTest::addColumn<QString>("why");   // empty: usable
        const QString pipe = twtest::kPipeText, device = twtest::kDeviceText;
        QTest::newRow("a regular file") << "settings.ini" << BadFile::Bytes << QString();
        QTest::newRow("missing") << "settings.ini" << BadFile::Missing << QString();
        QTest::newRow("a pipe") << "settings.ini" << BadFile::Pipe << pipe;
        QTest::newRow("a link to a pipe") << "settings.ini" << BadFile::LinkToPipe << pipe;
        QTest::newRow("a device node") << "settings.ini" << BadFile::DeviceNode << device;
        QTest::newRow("a link to a device") << "settings.ini" << BadFile::Device << device;
        QTest::newRow("a folder") << "settings.ini" << BadFile::Directory << qt_error_string(EISDIR);
        QTest::newRow("its lock a pipe") << "settings.ini.lock" << BadFile::Pipe << "settings.ini.lock: " + pipe;
    }
    void settingsFileKinds() {
        QFETCH(QString, name);
        QFETCH(BadFile, kind);
        QFETCH(QString, why);
        if (kind == BadFile::DeviceNode && !twtest::CanMakeDeviceNode()) QSKIP("no device node can be made here");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("settings.ini"));
        QVERIFY(twtest::MakeBadFile(dir.filePath(name), kind, "[Settings]\nTemp=C\n"));
        const QStringList before = FolderNodes(dir.path());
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
            return;
        }
        SettingsStore again(path);
        QCOMPARE(again.ReadSetting(QStringLiteral("Settings"), QStringLiteral("Speed"), "MPH"), QStringLiteral("KPH"));
        if (kind == BadFile::Bytes)
            QCOMPARE(again.ReadSetting(QStringLiteral("Settings"), QStringLiteral("Temp"), "F"), QStringLiteral("C"));
    }

    // The program started over such a settings file, or such a connection
    // log in its data folder: it shows its window and the connection screen
    // (never waits in an open), says why the settings cannot be used, goes
    // on without the log, and SIGTERM ends it with status 0; the name stands
    // for what it stood for.
    void programStarts_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<BadFile>("kind");
        QTest::addColumn<QString>("why");  // of the settings file; empty: no box about it
        QTest::addColumn<bool>("log");     // the connection log opens
        const QString pipe = twtest::kPipeText, device = twtest::kDeviceText;
        const QString log = QStringLiteral("data/TWsystem/log.dat");
        QTest::newRow("settings, a regular file") << "settings.ini" << BadFile::Bytes << QString() << true;
        QTest::newRow("settings, a pipe") << "settings.ini" << BadFile::Pipe << pipe << true;
        QTest::newRow("settings, a link to a pipe") << "settings.ini" << BadFile::LinkToPipe << pipe << true;
        QTest::newRow("settings, a device node") << "settings.ini" << BadFile::DeviceNode << device << true;
        QTest::newRow("settings, a link to a device") << "settings.ini" << BadFile::Device << device << true;
        QTest::newRow("settings, a folder") << "settings.ini" << BadFile::Directory << qt_error_string(EISDIR) << true;
        QTest::newRow("connection log, a pipe") << log << BadFile::Pipe << QString() << false;
        QTest::newRow("connection log, a link to a pipe") << log << BadFile::LinkToPipe << QString() << false;
        QTest::newRow("connection log, a device node") << log << BadFile::DeviceNode << QString() << false;
    }
    void programStarts() {
        QFETCH(QString, name);
        QFETCH(BadFile, kind);
        QFETCH(QString, why);
        QFETCH(bool, log);
        if (kind == BadFile::DeviceNode && !twtest::CanMakeDeviceNode()) QSKIP("no device node can be made here");
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        QVERIFY(twtest::MakeBadFile(path, kind, "[Settings]\nDisplay Warning=False\n"));
        const QString node = twtest::NodeIdentity(path);

        QProcess child;
        QByteArray said;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TW_OWN_FILES_CHILD"), dir.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        child.setProcessEnvironment(env);
        child.setChildProcessModifier([] {
            for (int signal : {SIGTERM, SIGHUP, SIGINT}) ::signal(signal, SIG_DFL);
        });
        QObject::connect(&child, &QProcess::readyReadStandardOutput, [&] { said += child.readAllStandardOutput(); });
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForStarted());
        QTRY_VERIFY2_WITH_TIMEOUT(said.contains("READY\n") || child.state() == QProcess::NotRunning,
                                  qPrintable(QStringLiteral("the child said: ") + QString::fromLocal8Bit(said)), 60000);
        QVERIFY2(child.state() == QProcess::Running, child.readAllStandardError().constData());

        const QString box = QString::fromLatin1(startup_text::SettingsFileUnusable)
                                .arg(dir.filePath(QStringLiteral("settings.ini")), why);
        QCOMPARE(said.contains(("BOX " + box).toUtf8()), !why.isEmpty());
        QVERIFY2(said.contains(log ? "LOG 1\n" : "LOG 0\n"), said.constData());

        QCOMPARE(::kill(pid_t(child.processId()), SIGTERM), 0);
        QVERIFY(child.state() == QProcess::NotRunning || child.waitForFinished(60000));
        const QByteArray errors = child.readAllStandardError();
        QVERIFY2(!errors.contains("Sanitizer") && !errors.contains("runtime error"), errors.constData());
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        // (a regular settings file is rewritten whole, as the store always has)
        if (kind != BadFile::Bytes) QCOMPARE(twtest::NodeIdentity(path), node);
    }

    // The single-copy lock in the runtime folder: a lock file that is no
    // regular file is never read (a pipe's open would wait for a writer);
    // the program runs, unlocked. A regular lock file of a copy that has
    // gone is taken over.
    void singleCopyLockKinds_data() {
        QTest::addColumn<BadFile>("kind");
        QTest::addColumn<bool>("locked");
        QTest::newRow("a stale regular file") << BadFile::Bytes << true;
        QTest::newRow("a pipe") << BadFile::Pipe << false;
        QTest::newRow("a link to a pipe") << BadFile::LinkToPipe << false;
        QTest::newRow("a device node") << BadFile::DeviceNode << false;
    }
    void singleCopyLockKinds() {
        QFETCH(BadFile, kind);
        QFETCH(bool, locked);
        if (kind == BadFile::DeviceNode && !twtest::CanMakeDeviceNode()) QSKIP("no device node can be made here");
        QTemporaryDir dir;
        QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const QByteArray oldRuntime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir.path()));
        const auto restore = qScopeGuard([&] { qputenv("XDG_RUNTIME_DIR", oldRuntime); });
        const QString path = dir.filePath(QStringLiteral("tarnwell-consult.lock"));
        // a lock of this host whose process is gone (above any pid the kernel gives)
        const QByteArray stale = "4194399\ntarnwell-consult\n" + QSysInfo::machineHostName().toUtf8() + "\n";
        QVERIFY(twtest::MakeBadFile(path, kind, stale));
        const QString node = twtest::NodeIdentity(path);

        // on a thread, so that a start that waits can be set free
        std::atomic<bool> done{false};
        std::unique_ptr<QLockFile> lock;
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
        QVERIFY2(returned, "the lock waited on its file");
        QVERIFY(lock);
        QCOMPARE(lock->isLocked(), locked);
        if (!locked) QCOMPARE(twtest::NodeIdentity(path), node);
    }

    // The writers on a file system that is full: the record, entry or field
    // that needs room fails with the system's words and goes in whole or
    // not at all; what was written before stays.
    void writersOnAFullTmpfs_data() {
        QTest::addColumn<int>("writer");  // 0 the connection log, 1 the data file, 2 a memory scan
        QTest::newRow("connection log") << 0;
        QTest::newRow("data file") << 1;
        QTest::newRow("memory scan") << 2;
    }
    void writersOnAFullTmpfs() {
        QFETCH(int, writer);
        twtest::FullDisk fs;
        if (!fs.ok()) QSKIP("no file system can be mounted here");
        const QString path = fs.filePath(writer == 2 ? QStringLiteral("scan.twm") : QStringLiteral("out.dat"));
        const QString cause = qt_error_string(ENOSPC);
        const QString big(9000, QLatin1Char('A'));  // more than a page
        QByteArray before;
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
        QTest::addColumn<int>("writer");  // 0 the connection log, 1 the data file
        QTest::newRow("connection log") << 0;
        QTest::newRow("data file") << 1;
    }
    void writersOnAFullDisk() {
        QFETCH(int, writer);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("out.dat"));
        const QString cause = qt_error_string(EFBIG);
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
