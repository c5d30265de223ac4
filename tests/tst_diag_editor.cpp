// The code-database editor window on real SQLite files in a temporary data
// folder: create (and replacing a file only when asked), open failures, the
// list, search with quotes and pattern characters, add, edit after a search,
// duplicate codes, delete, the input rules of the boxes and closing.
#include <QtTest>

#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <cerrno>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/fsuid.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include "FullDisk.h"
#include "TestSupport.h"
#include "diag/CodeDatabase.h"
#include "diag/ui/CodeEditor.h"
#include "common/ui/Prompter.h"

using namespace tw;

namespace {

// What stands beside a database where the engine keeps a file of its own.
enum class Companion { Pipe, LinkToPipe, DeviceNode, DanglingLink, LinkToFile };

// Makes `path` so; a link to nothing or to a file names `path` + ".target"
// (the file holding "mine").
bool MakeCompanion(const QString& path, Companion kind) {
    using twtest::BadFile;
    const QString target = path + ".target";
    switch (kind) {
    case Companion::Pipe: return twtest::MakeBadFile(path, BadFile::Pipe);
    case Companion::LinkToPipe: return twtest::MakeBadFile(path, BadFile::LinkToPipe);
    case Companion::DeviceNode: return twtest::MakeBadFile(path, BadFile::DeviceNode);
    case Companion::DanglingLink: return QFile::link(target, path);
    case Companion::LinkToFile: return twtest::MakeBadFile(target, BadFile::Bytes, "mine") && QFile::link(target, path);
    }
    return false;
}

// What keeps the user from making a file in a folder.
enum class Barred { Mode555, Immutable, ReadOnlyMount };

// Bars making files in `folder` for as long as it lives: its mode 555 (for
// the system's superuser, who passes that, the files are made as nobody on
// this thread alone), its immutable flag (chattr +i), or a read-only bind
// mount of it over itself.
class FolderBar {
public:
    FolderBar(const QString& folder, Barred how) : folder_(QFile::encodeName(folder)), how_(how) {
        switch (how) {
        case Barred::Mode555:
            ok_ = ::chmod(folder_.constData(), 0555) == 0;
            if (ok_ && ::geteuid() == 0) {
                ::setfsgid(65534);
                ::setfsuid(65534);
                ok_ = ::setfsuid(65534) == 65534;
            }
            break;
        case Barred::Immutable: ok_ = SetImmutable(true); break;
        case Barred::ReadOnlyMount:
            ok_ = ::mount(folder_.constData(), folder_.constData(), nullptr, MS_BIND, nullptr) == 0 &&
                  ::mount(nullptr, folder_.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
            break;
        }
    }
    ~FolderBar() { lift(); }
    FolderBar(const FolderBar&) = delete;
    FolderBar& operator=(const FolderBar&) = delete;
    bool ok() const { return ok_; }
    void lift() {
        if (lifted_) return;
        lifted_ = true;
        switch (how_) {
        case Barred::Mode555:
            ::setfsuid(0);
            ::setfsgid(0);
            ::chmod(folder_.constData(), 0755);
            break;
        case Barred::Immutable: SetImmutable(false); break;
        case Barred::ReadOnlyMount: ::umount2(folder_.constData(), MNT_DETACH); break;
        }
    }

private:
    bool SetImmutable(bool on) {
        const int fd = ::open(folder_.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return false;
        int flags = 0;
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        ::close(fd);
        return done;
    }
    QByteArray folder_;
    Barred how_;
    bool ok_ = false;
    bool lifted_ = false;
};

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct EditorRig {
    twtest::Sandbox box;
    RecordingPrompter prompter;
    std::unique_ptr<CodeEditor> editor;

    EditorRig() {
        editor = std::make_unique<CodeEditor>(*box.state, prompter);
        editor->show();
    }
    QString folder() const { return editor->codeFolder(); }
    // A database in the code folder with these records (table order).
    QString makeDb(const QString& name, const QList<std::pair<QString, QString>>& rows) {
        const QString path = folder() + "/" + name;
        CodeDatabase::Create(path);
        CodeDatabase db;
        db.open(path, CodeDatabase::Mode::ReadWrite);
        for (const auto& [c, d] : rows) db.add(c, d);
        return path;
    }
    void open(const QString& path) {
        prompter.fileAnswers << path;
        editor->openDatabase();
    }
    template <class T>
    T* child(const char* name) { return editor->findChild<T*>(QString::fromLatin1(name)); }
    QAction* action(const char* name) { return editor->findChild<QAction*>(QString::fromLatin1(name)); }
    QStringList listed() {
        QStringList out;
        auto* l = child<QListWidget>("lstCode");
        for (int i = 0; i < l->count(); ++i) out << l->item(i)->text();
        return out;
    }
    void clickCode(const QString& code, int nth = 0) {
        auto* l = child<QListWidget>("lstCode");
        for (int i = 0; i < l->count(); ++i) {
            if (l->item(i)->text() != code || nth-- > 0) continue;
            l->setCurrentRow(i);
            emit l->itemClicked(l->item(i));
            return;
        }
        QFAIL("code not listed");
    }
    void type(const char* box, const QString& text) {
        auto* e = child<QLineEdit>(box);
        e->setFocus();
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Backspace);
        QTest::keyClicks(e, text);
    }
    void press(const char* button) { child<QPushButton>(button)->click(); }
    // ADD, the code and its description typed, SAVE: the boxes SAVE gave.
    QList<Prompter::Message> addAndSave(const QString& code, const QString& description) {
        press("cmdAdd");
        type("txtCodeNumber", code);
        type("txtDescription", description);
        prompter.messages.clear();
        press("cmdsave");
        return prompter.messages;
    }
    QStringList stored(const QString& path) {
        CodeDatabase db;
        db.open(path, CodeDatabase::Mode::ReadOnly);
        QList<CodeRecord> all;
        db.records(all);
        QStringList out;
        for (const CodeRecord& r : all) out << r.code + "=" + r.description;
        return out;
    }
};

}  // namespace

Q_DECLARE_METATYPE(Companion)
Q_DECLARE_METATYPE(Barred)

class TestDiagEditor : public QObject {
    Q_OBJECT

private slots:
    void createOpenAndAdd() {
        EditorRig rig;
        QVERIFY(!rig.child<QPushButton>("cmdAdd")->isEnabled());
        QVERIFY(!rig.child<QLineEdit>("txtSearch")->isEnabled());
        QCOMPARE(rig.editor->windowTitle(), QStringLiteral("NISSAN CODE DATABASE - "));

        // a name chosen in another folder lands in the code folder
        rig.prompter.fileAnswers << rig.box.dir.filePath("mine");
        rig.editor->createDatabase();
        const QString path = rig.folder() + "/mine.sqlite";
        QVERIFY(QFile::exists(path));
        QCOMPARE(rig.prompter.messages.size(), 1);
        QCOMPARE(rig.prompter.messages[0].text,
                 "mine.sqlite Has Been Created Successfully In " + QDir::toNativeSeparators(rig.folder()));
        QCOMPARE(rig.prompter.messages[0].title, QStringLiteral("OBD TARNWELL NISSAN"));
        QCOMPARE(int(rig.prompter.messages[0].icon), int(Prompter::Icon::Information));
        QCOMPARE(rig.editor->windowTitle(), QStringLiteral("NISSAN CODE DATABASE - "));  // not opened

        rig.prompter.messages.clear();
        rig.open(path);
        QCOMPARE(rig.prompter.messages.size(), 1);
        QCOMPARE(rig.prompter.messages[0].text, QStringLiteral("No Codes Found In Database"));
        QVERIFY(rig.child<QPushButton>("cmdAdd")->isEnabled());
        QVERIFY(rig.child<QLineEdit>("txtSearch")->isEnabled());
        QCOMPARE(rig.editor->windowTitle(), QStringLiteral("NISSAN CODE DATABASE - mine.sqlite"));

        rig.press("cmdAdd");
        QVERIFY(rig.child<QLineEdit>("txtCodeNumber")->isEnabled());
        QVERIFY(!rig.child<QListWidget>("lstCode")->isEnabled());
        QVERIFY(!rig.action("mnuFileOpen")->isEnabled());
        QVERIFY(!rig.child<QPushButton>("cmdend")->isEnabled());
        rig.type("txtCodeNumber", "1a2b345");  // digits only, four at most
        QCOMPARE(rig.child<QLineEdit>("txtCodeNumber")->text(), QStringLiteral("1234"));
        rig.prompter.messages.clear();
        rig.press("cmdsave");
        QCOMPARE(rig.prompter.messages.size(), 1);
        QCOMPARE(rig.prompter.messages[0].text, QStringLiteral("All Fields Must Contain Data"));
        QCOMPARE(rig.prompter.messages[0].title, QStringLiteral("Error"));
        QVERIFY(rig.child<QPushButton>("cmdsave")->isEnabled());
        QCOMPARE(rig.child<QLineEdit>("txtCodeNumber")->text(), QStringLiteral("1234"));
        rig.type("txtDescription", "abc 'x' %");
        QCOMPARE(rig.child<QLineEdit>("txtDescription")->text(), QStringLiteral("ABC 'X' %"));
        rig.press("cmdsave");
        QCOMPARE(rig.listed(), QStringList{"1234"});
        QCOMPARE(rig.stored(path), QStringList{"1234=ABC 'X' %"});
        QVERIFY(!rig.child<QPushButton>("cmdsave")->isEnabled());
        QVERIFY(rig.child<QPushButton>("cmdAdd")->isEnabled());
    }

    // One question per file: the save dialog asks about replacing the
    // name it gives back (a real dialog does so before it closes); the
    // editor asks only about a file of the code folder the dialog did not
    // name: one chosen in another folder, or given without its extension.
    void createAsksOnceBeforeReplacing_data() {
        QTest::addColumn<QString>("chosen");  // "@" stands for the code folder, "~" for another one
        QTest::addColumn<bool>("asked");      // the editor's own question
        QTest::newRow("in the code folder: the dialog asked") << "@/keep.sqlite" << false;
        QTest::newRow("from another folder") << "~/keep.sqlite" << true;
        QTest::newRow("without its extension") << "@/keep" << true;
    }
    void createAsksOnceBeforeReplacing() {
        QFETCH(QString, chosen);
        QFETCH(bool, asked);
        EditorRig rig;
        const QString path = rig.makeDb("keep.sqlite", {{"11", "A"}});
        chosen.replace(QLatin1Char('@'), rig.folder()).replace(QLatin1Char('~'), rig.box.dir.path());
        if (asked) {
            // No keeps the file
            rig.prompter.fileAnswers << chosen;
            rig.prompter.answers << QMessageBox::No;
            rig.editor->createDatabase();
            QCOMPARE(rig.prompter.messages.size(), 1);
            QCOMPARE(rig.prompter.messages[0].title, QStringLiteral("Database"));
            QVERIFY(rig.prompter.messages[0].text.contains("keep.sqlite"));
            QCOMPARE(rig.stored(path), QStringList{"11=A"});
            rig.prompter.messages.clear();
            rig.prompter.answers << QMessageBox::Yes;
        }
        // a fresh, empty database in its place
        rig.prompter.fileAnswers << chosen;
        rig.editor->createDatabase();
        QCOMPARE(rig.prompter.messages.size(), asked ? 2 : 1);
        QCOMPARE(rig.prompter.messages.last().text.left(30), QStringLiteral("keep.sqlite Has Been Created S"));
        QCOMPARE(rig.stored(path), QStringList{});
    }

    // File > New over the open database, by its own name, by a link to it,
    // or by its own name when it was opened through a link: the file itself
    // is what counts. The editor closes it before it is replaced, the file
    // holds the new, empty database, and codes go into it once it is opened.
    void createOverTheOpenDatabase_data() {
        QTest::addColumn<bool>("openedByLink");
        QTest::addColumn<bool>("createdByLink");
        QTest::newRow("its own name") << false << false;
        QTest::newRow("a link to it") << false << true;
        QTest::newRow("its own name, opened by a link") << true << false;
    }
    void createOverTheOpenDatabase() {
        QFETCH(bool, openedByLink);
        QFETCH(bool, createdByLink);
        EditorRig rig;
        const QString file = rig.makeDb("codes.sqlite", {{"11", "A"}, {"22", "B"}});
        const QString link = rig.folder() + "/link.sqlite";
        QVERIFY(QFile::link(file, link));
        rig.open(openedByLink ? link : file);
        QCOMPARE(rig.listed(), (QStringList{"11", "22"}));
        rig.prompter.messages.clear();
        rig.prompter.fileAnswers << (createdByLink ? link : file);
        rig.editor->createDatabase();
        // the dialog asked about that file: the success alone
        QCOMPARE(rig.prompter.messages.size(), 1);
        QVERIFY(rig.prompter.messages[0].text.contains(QStringLiteral("Has Been Created Successfully")));
        QCOMPARE(rig.editor->windowTitle(), QStringLiteral("NISSAN CODE DATABASE - "));
        QVERIFY(!rig.editor->model().database().isOpen());
        QCOMPARE(rig.listed(), QStringList{});
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(rig.stored(file), QStringList{});

        rig.open(file);
        QCOMPARE(rig.addAndSave("33", "C").size(), 0);
        QCOMPARE(rig.listed(), QStringList{"33"});
        QCOMPARE(rig.stored(file), QStringList{"33=C"});
    }

    void openFailureKeepsEditor() {
        EditorRig rig;
        const QString good = rig.makeDb("good.sqlite", {{"21", "X"}, {"102", "Y"}});
        rig.open(good);
        QCOMPARE(rig.listed(), (QStringList{"102", "21"}));
        const QString junk = rig.folder() + "/junk.sqlite";
        {
            QFile f(junk);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(2048, 'j'));
        }
        const QString missing = rig.folder() + "/missing.sqlite";
        // each failure said in one sentence, not the engine's words run on
        // into the driver's
        const std::pair<QString, QString> failures[] = {
            {junk, QStringLiteral("Cannot Open Database junk.sqlite\nFile is not a database.")},
            {missing, QStringLiteral("Cannot Open Database missing.sqlite\n%1 was not found.")
                          .arg(QDir::toNativeSeparators(missing))},
        };
        for (const auto& [bad, text] : failures) {
            rig.prompter.messages.clear();
            rig.open(bad);
            QCOMPARE(rig.prompter.messages.size(), 1);
            QCOMPARE(rig.prompter.messages[0].title, QStringLiteral("ERROR"));
            QCOMPARE(rig.prompter.messages[0].text, text);
            QCOMPARE(rig.editor->windowTitle(), QStringLiteral("NISSAN CODE DATABASE - good.sqlite"));
            QCOMPARE(rig.listed(), (QStringList{"102", "21"}));
        }
        QVERIFY(!QFile::exists(rig.folder() + "/missing.sqlite"));
        // cancelling the dialog does nothing
        rig.prompter.messages.clear();
        rig.editor->openDatabase();
        QVERIFY(rig.prompter.messages.isEmpty());
    }

    // The files the database engine keeps beside a database (its journal,
    // its write-ahead log and its index) as something other than a regular
    // file or nothing: OPEN says at once which file and why (it never waits
    // on a pipe), opens nothing, and the name stays what it was. The engine
    // never opens them through a link, so a link is refused as a link, even
    // one to a regular file.
    void openRefusesCompanionsThatAreNoFiles_data() {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<Companion>("kind");
        QTest::addColumn<QString>("why");
        const QString link = QStringLiteral("Is a link, not a file");
        for (const char* suffix : {"-journal", "-wal", "-shm"}) {
            const QString name = QString::fromLatin1(suffix);
            QTest::addRow("%s, a pipe", suffix) << name << Companion::Pipe << twtest::kPipeText;
            QTest::addRow("%s, a link to a pipe", suffix) << name << Companion::LinkToPipe << link;
            QTest::addRow("%s, a device node", suffix) << name << Companion::DeviceNode << twtest::kDeviceText;
            QTest::addRow("%s, a link to nothing", suffix) << name << Companion::DanglingLink << link;
            QTest::addRow("%s, a link to a file", suffix) << name << Companion::LinkToFile << link;
        }
    }
    void openRefusesCompanionsThatAreNoFiles() {
        QFETCH(QString, suffix);
        QFETCH(Companion, kind);
        QFETCH(QString, why);
        if (kind == Companion::DeviceNode && !twtest::CanMakeDeviceNode()) QSKIP("no device node can be made here");
        EditorRig rig;
        const QString path = rig.makeDb("codes.sqlite", {{"21", "X"}});
        const QString companion = path + suffix;
        QVERIFY(MakeCompanion(companion, kind));
        const QString node = twtest::NodeIdentity(companion);
        twtest::PipeGuard guard(companion);  // frees an open that waits on it: it fails, not hangs
        rig.prompter.messages.clear();
        rig.open(path);
        QCOMPARE(rig.prompter.messages.size(), 1);
        QCOMPARE(rig.prompter.messages[0].text,
                 "Cannot Open Database codes.sqlite\n" + QDir::toNativeSeparators(companion) + ": " + why);
        QCOMPARE(rig.editor->windowTitle(), QStringLiteral("NISSAN CODE DATABASE - "));
        QVERIFY(!guard.freedAReader());
        QCOMPARE(twtest::NodeIdentity(companion), node);
    }

    // The journal made something else while the database is open: the
    // save that needs it fails with a box that names the journal and why,
    // never waits, leaves the name as it is (nothing made or written through
    // a link), and the database keeps what it held.
    void saveRefusesAJournalMadeMeanwhile_data() {
        QTest::addColumn<Companion>("kind");
        QTest::addColumn<QString>("why");
        const QString link = QStringLiteral("Is a link, not a file");
        QTest::newRow("a pipe") << Companion::Pipe << twtest::kPipeText;
        QTest::newRow("a device node") << Companion::DeviceNode << twtest::kDeviceText;
        QTest::newRow("a link to nothing") << Companion::DanglingLink << link;
        QTest::newRow("a link to a file") << Companion::LinkToFile << link;
    }
    void saveRefusesAJournalMadeMeanwhile() {
        QFETCH(Companion, kind);
        QFETCH(QString, why);
        if (kind == Companion::DeviceNode && !twtest::CanMakeDeviceNode()) QSKIP("no device node can be made here");
        EditorRig rig;
        const QString path = rig.makeDb("codes.sqlite", {{"21", "X"}});
        rig.open(path);
        QCOMPARE(rig.listed(), QStringList{"21"});
        const QString journal = path + "-journal";
        QVERIFY(MakeCompanion(journal, kind));
        const QString node = twtest::NodeIdentity(journal);
        const QByteArray linked = ReadAll(journal + ".target");
        {
            twtest::PipeGuard guard(journal);
            QCOMPARE(rig.addAndSave("33", "Y").size(), 1);
            QCOMPARE(rig.prompter.messages[0].text,
                     QStringLiteral("The database file codes.sqlite-journal could not be written: %1.").arg(why));
            QVERIFY(!guard.freedAReader());
        }
        QCOMPARE(twtest::NodeIdentity(journal), node);
        QCOMPARE(ReadAll(journal + ".target"), linked);
        QVERIFY(!QFileInfo::exists(journal + ".target") || kind == Companion::LinkToFile);
        rig.action("mnuFileClose")->trigger();
        QVERIFY(QFile::remove(journal));
        QCOMPARE(rig.stored(path), QStringList{"21=X"});
    }

    // A database on a file system mounted read-only: SQLite opens it for
    // reading only, and SAVE names the database and the system's cause, not
    // the driver's "attempt to write a readonly database"; the editor stays
    // in add mode and the file keeps what it held.
    void saveOnAReadOnlyFileSystemSaysSo() {
        twtest::FullDisk disk;
        if (!disk.ok()) QSKIP("no tmpfs can be mounted here");
        EditorRig rig;
        const QString path = disk.filePath(QStringLiteral("codes.sqlite"));
        QVERIFY(CodeDatabase::Create(path));
        {
            CodeDatabase db;
            QVERIFY(db.open(path, CodeDatabase::Mode::ReadWrite));
            QVERIFY(db.add(QStringLiteral("21"), QStringLiteral("X")));
        }
        const QByteArray before = ReadAll(path);
        QCOMPARE(::mount("tw-full", QFile::encodeName(disk.path()).constData(), nullptr, MS_REMOUNT | MS_RDONLY,
                         nullptr),
                 0);
        rig.open(path);
        QCOMPARE(rig.listed(), QStringList{"21"});
        QCOMPARE(rig.addAndSave("33", "Y").size(), 1);
        QCOMPARE(rig.prompter.messages[0].text,
                 QStringLiteral("The database file codes.sqlite could not be written: %1.").arg(qt_error_string(EROFS)));
        QVERIFY(rig.child<QPushButton>("cmdsave")->isEnabled());
        rig.press("cmdcancel");
        rig.action("mnuFileClose")->trigger();
        QCOMPARE(ReadAll(path), before);
    }

    // A database in a folder where no file may be made: the journal SAVE
    // needs cannot be made, and the box names the journal and the system's
    // first answer ("Permission denied"), not that of the engine's later try
    // to open it for reading ("No such file or directory"); the file keeps
    // what it held.
    void saveNamesTheJournalThatCannotBeMade_data() {
        QTest::addColumn<Barred>("how");
        QTest::addColumn<int>("cause");
        QTest::newRow("a folder of mode 555") << Barred::Mode555 << EACCES;
        QTest::newRow("an immutable folder (chattr +i)") << Barred::Immutable << EPERM;
        QTest::newRow("a folder mounted read-only") << Barred::ReadOnlyMount << EROFS;
    }
    void saveNamesTheJournalThatCannotBeMade() {
        QFETCH(Barred, how);
        QFETCH(int, cause);
        // a file system of its own where one may be mounted: an immutable
        // folder left by a crash goes with it
        twtest::FullDisk disk;
        QTemporaryDir plain;
        const bool root = ::geteuid() == 0;
        if (how != Barred::Mode555 && !root) QSKIP("only the superuser may bar a folder so");
        const QString base = disk.ok() ? disk.path() : plain.path();
        QCOMPARE(::chmod(QFile::encodeName(base).constData(), 0755), 0);
        const QString folder = base + QStringLiteral("/codes");
        QVERIFY(QDir().mkdir(folder));
        const QString path = folder + QStringLiteral("/codes.sqlite");
        QVERIFY(CodeDatabase::Create(path));
        {
            CodeDatabase db;
            QVERIFY(db.open(path, CodeDatabase::Mode::ReadWrite));
            QVERIFY(db.add(QStringLiteral("21"), QStringLiteral("X")));
        }
        const QByteArray before = ReadAll(path);
        EditorRig rig;
        rig.open(path);
        QCOMPARE(rig.listed(), QStringList{"21"});
        {
            FolderBar bar(folder, how);
            QVERIFY(bar.ok());
            const QList<Prompter::Message> shown = rig.addAndSave("33", "Y");
            bar.lift();
            QCOMPARE(shown.size(), 1);
            QCOMPARE(shown[0].text, QStringLiteral("The database file codes.sqlite-journal could not be written: %1.")
                                        .arg(qt_error_string(cause)));
        }
        QVERIFY(rig.child<QPushButton>("cmdsave")->isEnabled());
        rig.press("cmdcancel");
        rig.action("mnuFileClose")->trigger();
        QCOMPARE(ReadAll(path), before);
        QVERIFY(!QFileInfo::exists(path + QStringLiteral("-journal")));
    }

    // The search box's pattern characters act as patterns (any run, one
    // character, one digit, lists); "%" and "_" are characters. A search
    // that finds nothing, or a pattern that fails, leaves the list.
    void searchPatterns_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("listed");
        const QStringList all{"1%", "102", "11", "12", "1_", "21"};  // text order
        QTest::newRow("star: any run") << "*2" << QStringList{"102", "12", "21"};
        QTest::newRow("question mark") << "1?2" << QStringList{"102"};
        QTest::newRow("hash") << "1#" << QStringList{"102", "11", "12"};
        QTest::newRow("negated list") << "[!1]" << QStringList{"21"};
        QTest::newRow("percent is a character") << "1%" << QStringList{"1%"};
        QTest::newRow("underscore is a character") << "1_" << QStringList{"1_"};
        QTest::newRow("no match: the list stays") << "3*" << all;
        QTest::newRow("list left open: the list stays") << "[2" << all;
    }
    void searchPatterns() {
        QFETCH(QString, typed);
        QFETCH(QStringList, listed);
        EditorRig rig;
        rig.open(rig.makeDb("codes.sqlite", {{"11", "A"}, {"12", "B"}, {"21", "C"}, {"102", "D"}, {"1%", "P"},
                                             {"1_", "U"}}));
        rig.type("txtSearch", typed);
        QCOMPARE(rig.listed(), listed);
    }

    void searchEditDuplicatesDelete() {
        EditorRig rig;
        const QString path = rig.makeDb("codes.sqlite", {{"11", "A"}, {"12", "B1"}, {"12", "B2"}, {"21", "C"},
                                                         {"1%", "P"}, {"1_", "U"}});
        rig.open(path);
        QCOMPARE(rig.listed(), (QStringList{"1%", "11", "12", "12", "1_", "21"}));  // text order
        rig.type("txtSearch", "1");
        QCOMPARE(rig.listed(), (QStringList{"1%", "11", "12", "12", "1_"}));
        rig.type("txtSearch", "1%");
        QCOMPARE(rig.listed(), QStringList{"1%"});
        rig.child<QLineEdit>("txtSearch")->setText("1%'");  // a quote is a character: no match, the list stays
        QCOMPARE(rig.listed(), QStringList{"1%"});
        rig.type("txtSearch", "1_");
        QCOMPARE(rig.listed(), QStringList{"1_"});
        rig.type("txtSearch", "");
        QCOMPARE(rig.listed().size(), 6);

        // the second "12" is the one selected and edited, after a search
        rig.clickCode("12", 1);
        QCOMPARE(rig.child<QLineEdit>("txtDescription")->text(), QStringLiteral("B2"));
        QVERIFY(rig.child<QPushButton>("cmdEdit")->isEnabled());
        rig.type("txtSearch", "2");
        QCOMPARE(rig.listed(), QStringList{"21"});
        rig.press("cmdEdit");
        QCOMPARE(rig.child<QLineEdit>("txtCodeNumber")->text(), QStringLiteral("12"));
        rig.type("txtSearch", "1");
        rig.type("txtDescription", "changed");
        rig.press("cmdsave");
        QCOMPARE(rig.stored(path), (QStringList{"11=A", "12=B1", "12=CHANGED", "21=C", "1%=P", "1_=U"}));
        QCOMPARE(rig.child<QLineEdit>("txtSearch")->text(), QString());
        QVERIFY(!rig.child<QPushButton>("cmdEdit")->isEnabled());

        // DELETE answered No: nothing; Yes: the selected record goes
        rig.clickCode("21");
        rig.type("txtSearch", "1");
        rig.prompter.answers << QMessageBox::No;
        rig.press("cmdDelete");
        QCOMPARE(rig.prompter.messages.last().text, QStringLiteral("Are You Sure You Want To Delete This Code"));
        QCOMPARE(rig.prompter.messages.last().title, QStringLiteral("DELETE CODE"));
        QCOMPARE(rig.stored(path).size(), 6);
        rig.prompter.answers << QMessageBox::Yes;
        rig.press("cmdDelete");
        QCOMPARE(rig.stored(path), (QStringList{"11=A", "12=B1", "12=CHANGED", "1%=P", "1_=U"}));
        QVERIFY(!rig.child<QPushButton>("cmdEdit")->isEnabled());
        QVERIFY(!rig.child<QPushButton>("cmdDelete")->isEnabled());
        QVERIFY(rig.child<QPushButton>("cmdAdd")->isEnabled());

        // ADD CODE then CANCEL adds nothing
        rig.press("cmdAdd");
        rig.type("txtCodeNumber", "77");
        rig.press("cmdcancel");
        QCOMPARE(rig.stored(path).size(), 5);
        QVERIFY(rig.child<QListWidget>("lstCode")->isEnabled());
    }

    void closeAndExit() {
        EditorRig rig;
        const QString path = rig.makeDb("x.sqlite", {{"11", "A"}});
        rig.open(path);
        rig.editor->close();  // the close box does nothing
        QVERIFY(rig.editor->isVisible());
        QTest::keyClick(rig.editor.get(), Qt::Key_Escape);
        QVERIFY(rig.editor->isVisible());
        const QString out = qEnvironmentVariable("TW_DIAG_EDITOR_PNG");
        if (!out.isEmpty()) {
            rig.clickCode("11");
            QVERIFY(rig.editor->grab().save(out));
        }
        rig.action("mnuFileClose")->trigger();
        QVERIFY(rig.listed().isEmpty());
        QVERIFY(!rig.child<QPushButton>("cmdAdd")->isEnabled());
        QCOMPARE(rig.editor->windowTitle(), QStringLiteral("NISSAN CODE DATABASE - "));
        rig.open(path);
        // Ctrl+X in the search box is File > Exit
        rig.editor->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(rig.editor.get()));
        rig.child<QLineEdit>("txtSearch")->setFocus();
        QTest::keyClick(rig.child<QLineEdit>("txtSearch"), Qt::Key_X, Qt::ControlModifier);
        QVERIFY(!rig.editor->isVisible());
        QVERIFY(!rig.editor->model().database().isOpen());
    }
};

QTEST_MAIN(TestDiagEditor)
#include "tst_diag_editor.moc"
