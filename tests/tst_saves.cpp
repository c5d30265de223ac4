// Whole-file saves (ROM and memory images, the CSV of a log, a new code
// database) against names that are no regular file, and on a full disk.
#include <QCheckBox>
#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

#include "ConsultSim.h"
#include "FileDialogInput.h"
#include "FileSizeLimit.h"
#include "FullDisk.h"
#include "TestSupport.h"
#include "common/UserFiles.h"
#include "common/ui/Prompter.h"
#include "diag/CodeDatabase.h"
#include "diag/ui/CodeEditor.h"
#include "logs/LogFiles.h"
#include "logs/LogRecorder.h"
#include "logs/ui/CsvCancelWindow.h"
#include "logs/ui/RecorderWindow.h"
#include "memtools/ui/MemViewer.h"
#include "memtools/ui/RomWindow.h"
#include "memtools/ui/ScanWindows.h"
#include "memtools/ui/ToolBoxes.h"

using namespace tw;

namespace {

// What holds the name a save writes.
enum class Target {
    File,
    LinkToFile,
    Missing,
    DanglingLink,
    Pipe,
    LinkToPipe,
    DeviceNode,
    LinkToDeviceNode,
    Folder,
    LinkToFolder,
};

// The saves, each driven as the user drives it.
// The saves, each driven as the user drives it: the whole-file saves, and
// SAVE of a record in an open code database.
enum class Saver { Core, RomText, RomBin, MemViewer, Csv, CodeEditor, CodeEditorRecord };

bool IsLink(Target t) {
    return t == Target::LinkToFile || t == Target::DanglingLink || t == Target::LinkToPipe ||
           t == Target::LinkToDeviceNode || t == Target::LinkToFolder;
}

// Makes `path` so; a link's target goes to `path` + ".target".
bool MakeTarget(const QString& path, Target t) {
    using twtest::BadFile;
    const QString target = path + QStringLiteral(".target");
    auto linked = [&](BadFile kind) {
        return twtest::MakeBadFile(target, kind, "old bytes\r\n") && QFile::link(target, path);
    };
    switch (t) {
    case Target::File: return twtest::MakeBadFile(path, BadFile::Bytes, "old bytes\r\n");
    case Target::LinkToFile: return linked(BadFile::Bytes);
    case Target::Missing: return true;
    case Target::DanglingLink: return QFile::link(target, path);
    case Target::Pipe: return twtest::MakeBadFile(path, BadFile::Pipe);
    case Target::LinkToPipe: return linked(BadFile::Pipe);
    case Target::DeviceNode: return twtest::MakeBadFile(path, BadFile::DeviceNode);
    case Target::LinkToDeviceNode: return linked(BadFile::DeviceNode);
    case Target::Folder: return twtest::MakeBadFile(path, BadFile::Directory);
    case Target::LinkToFolder: return linked(BadFile::Directory);
    }
    return false;
}

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray SequenceLogBytes() {
    QByteArray out = SequenceLine(LogHeader(LogFamily::Engine));
    for (int r = 0; r < LogRegisterCount(LogFamily::Engine); ++r)
        out += SequenceLine(r == 0x0C ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
    // rows enough to pass a small size limit and a disk's last pages
    for (int i = 0; i < 4000; ++i) out += SequenceLine(QStringLiteral("AF"));
    return out;
}

// One save of a test: the window or function the user drives, with its
// prompter. prepare() gives the path the save writes (its folder made);
// run() saves and tells whether the save said nothing of a failure.
struct SaveRig {
    twtest::Sandbox box;
    RecordingPrompter prompter;
    QWidget main;
    std::unique_ptr<QWidget> window;
    Saver saver;
    QString folder;  // where the target goes, when the save lets the user pick it
    QString coreError;

    explicit SaveRig(Saver s, const QString& where = {}) : saver(s), folder(where) {
        if (folder.isEmpty()) folder = box.dir.filePath(QStringLiteral("out"));
        QDir().mkpath(folder);
        switch (saver) {
        case Saver::RomText:
        case Saver::RomBin: {
            auto* rom = new RomWindow(*box.state, prompter, nullptr);
            window.reset(rom);
            rom->chkBlankField->setChecked(true);  // a whole image, the empty cells as 0
            break;
        }
        case Saver::MemViewer: window = std::make_unique<MemViewer>(*box.state, prompter); break;
        case Saver::CodeEditor:
        case Saver::CodeEditorRecord: {
            auto* editor = new CodeEditor(*box.state, prompter);
            window.reset(editor);
            // the code folder (made empty by the editor) is a link to the
            // folder given, where one is
            if (!where.isEmpty() && QDir().rmdir(editor->codeFolder())) QFile::link(where, editor->codeFolder());
            folder = editor->codeFolder();
            QDir().mkpath(folder);
            break;
        }
        case Saver::Csv: {
            // the log to convert, there before the disk fills
            QFile f(logPath());
            if (f.open(QIODevice::WriteOnly)) f.write(SequenceLogBytes());
            break;
        }
        case Saver::Core: break;
        }
    }

    QString logPath() const { return folder + QStringLiteral("/drive.log"); }

    // Puts the file the save replaces or changes at path(); false when it
    // could not be made. A code database is opened in the editor.
    bool makeOldFile() {
        if (saver != Saver::CodeEditorRecord) return MakeTarget(path(), Target::File);
        if (!CodeDatabase::Create(path())) return false;
        prompter.fileAnswers << path();
        static_cast<CodeEditor*>(window.get())->openDatabase();
        return prompter.messages.size() == 1 && prompter.messages[0].text == QStringLiteral("No Codes Found In Database");
    }

    QString path() const {
        switch (saver) {
        case Saver::Core: return folder + QStringLiteral("/image.bin");
        case Saver::RomText: return folder + QStringLiteral("/image.rom");
        case Saver::RomBin: return folder + QStringLiteral("/image.bin");
        case Saver::MemViewer: return folder + QStringLiteral("/image.bin");
        case Saver::Csv: return folder + QStringLiteral("/drive.csv");
        case Saver::CodeEditor:
        case Saver::CodeEditorRecord: return folder + QStringLiteral("/codes.sqlite");
        }
        return {};
    }

    // The save, the user answering Yes to any question.
    void run() {
        for (int i = 0; i < 4; ++i) prompter.answers << QMessageBox::Yes;
        switch (saver) {
        case Saver::Core: SaveWholeFile(path(), QByteArray(40000, 'n'), &coreError); return;
        case Saver::RomText:
        case Saver::RomBin:
            prompter.fileAnswers << path();
            static_cast<RomWindow*>(window.get())->cmdSave->click();
            return;
        case Saver::MemViewer:
            prompter.fileAnswers << path();
            static_cast<MemViewer*>(window.get())->cmdSave->click();
            return;
        case Saver::Csv: {
            prompter.fileAnswers << logPath();
            QPointer<CsvCancelWindow> w = StartCsvConversion(*box.state, prompter, &main);
            if (!w) return;
            w->show();
            QTRY_VERIFY(w.isNull());
            return;
        }
        case Saver::CodeEditor:
            prompter.fileAnswers << path();
            static_cast<CodeEditor*>(window.get())->createDatabase();
            return;
        case Saver::CodeEditorRecord: {
            QWidget* editor = window.get();
            editor->findChild<QPushButton*>(QStringLiteral("cmdAdd"))->click();
            editor->findChild<QLineEdit*>(QStringLiteral("txtCodeNumber"))->setText(QStringLiteral("21"));
            editor->findChild<QLineEdit*>(QStringLiteral("txtDescription"))->setText(QString(50, QLatin1Char('D')));
            prompter.messages.clear();
            editor->findChild<QPushButton*>(QStringLiteral("cmdsave"))->click();
            return;
        }
        }
    }

    // The failures the save reported (a box, or the core call's error).
    QStringList failures() const {
        if (saver == Saver::Core) return coreError.isEmpty() ? QStringList() : QStringList{coreError};
        QStringList out;
        for (const auto& m : prompter.messages) {
            if (m.text.contains(QStringLiteral("already exists"), Qt::CaseInsensitive)) continue;
            if (m.text.contains(QStringLiteral("Created Successfully"))) continue;
            out << m.text;
        }
        return out;
    }
    bool askedToReplace() const {
        for (const auto& m : prompter.messages)
            if (m.text.contains(QStringLiteral("already exists"), Qt::CaseInsensitive)) return true;
        return false;
    }
};

const char* SaverName(Saver s) {
    switch (s) {
    case Saver::Core: return "SaveWholeFile";
    case Saver::RomText: return "ROM SAVE .rom";
    case Saver::RomBin: return "ROM SAVE .bin";
    case Saver::MemViewer: return "memory viewer SAVE";
    case Saver::Csv: return "Convert Log To CSV";
    case Saver::CodeEditor: return "Create Database";
    case Saver::CodeEditorRecord: return "code editor SAVE";
    }
    return "";
}

}  // namespace

namespace {

// The windows that save, as the user asks each to: the window, and the
// name it saves under (a file that exists).
enum class Asker { Recorder, Rom, MemViewer, Csv, MemoryScan, CodeEditor };

// Real boxes and dialogs; notes what each file dialog and box answered.
class AnswerLog : public WidgetPrompter {
public:
    using WidgetPrompter::WidgetPrompter;
    QStringList names;  // what the save dialogs gave
    QList<QMessageBox::StandardButton> buttons;

    QString saveFileName(QWidget* parent, const QString& title, const QString& folder, const QString& filter) override {
        names << WidgetPrompter::saveFileName(parent, title, folder, filter);
        return names.last();
    }
    QString saveFileNameWithFilter(QWidget* parent, const QString& title, const QString& folder, const QString& filter,
                                   QString* selectedFilter) override {
        names << WidgetPrompter::saveFileNameWithFilter(parent, title, folder, filter, selectedFilter);
        return names.last();
    }
    QMessageBox::StandardButton message(QWidget* parent, const Message& m, QMessageBox::StandardButtons b,
                                        QMessageBox::StandardButton d) override {
        buttons << WidgetPrompter::message(parent, m, b, d);
        return buttons.last();
    }
};

// The replace question on top: the save dialog's own, or the program's.
QMessageBox* ReplaceQuestion() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    return box && box->isVisible() && box->text().contains(QStringLiteral("already exists")) ? box : nullptr;
}

}  // namespace

Q_DECLARE_METATYPE(Target)
Q_DECLARE_METATYPE(Saver)
Q_DECLARE_METATYPE(Asker)

class TestSaves : public QObject {
    Q_OBJECT

private slots:
    // Every save refuses a name that is no regular file, at once, with the
    // recorders' text and without asking to replace it, and leaves it as it
    // was; a regular file, or one a link names, is replaced (the link stays
    // a link), and a link to nothing is written through.
    void savesRefuseWhatIsNoFile_data() {
        QTest::addColumn<Saver>("saver");
        QTest::addColumn<Target>("target");
        QTest::addColumn<QString>("refusal");
        const struct {
            const char* name;
            Target target;
            QString refusal;
        } targets[] = {
            {"a file", Target::File, {}},
            {"a link to a file", Target::LinkToFile, {}},
            {"missing", Target::Missing, {}},
            {"a dangling link", Target::DanglingLink, {}},
            {"a pipe", Target::Pipe, twtest::kPipeText},
            {"a link to a pipe", Target::LinkToPipe, twtest::kPipeText},
            {"a device node", Target::DeviceNode, twtest::kDeviceText},
            {"a link to a device node", Target::LinkToDeviceNode, twtest::kDeviceText},
            {"a folder", Target::Folder, qt_error_string(EISDIR)},
            {"a link to a folder", Target::LinkToFolder, qt_error_string(EISDIR)},
        };
        for (Saver s : {Saver::Core, Saver::RomText, Saver::RomBin, Saver::MemViewer, Saver::Csv, Saver::CodeEditor}) {
            for (const auto& t : targets) QTest::addRow("%s, %s", SaverName(s), t.name) << s << t.target << t.refusal;
        }
    }
    void savesRefuseWhatIsNoFile() {
        QFETCH(Saver, saver);
        QFETCH(Target, target);
        QFETCH(QString, refusal);
        if ((target == Target::DeviceNode || target == Target::LinkToDeviceNode) && !twtest::CanMakeDeviceNode())
            QSKIP("no device node can be made here");
        SaveRig rig(saver);
        const QString path = rig.path();
        QVERIFY(MakeTarget(path, target));
        // a file of the user's that a temporary name of a save might take
        const QString userNew = path + QStringLiteral(".new");
        QVERIFY(twtest::MakeBadFile(userNew, twtest::BadFile::Bytes, "mine"));
        const QString node = twtest::NodeIdentity(path);
        const QString linked = twtest::NodeIdentity(path + QStringLiteral(".target"));
        rig.run();

        if (refusal.isEmpty()) {
            QVERIFY2(rig.failures().isEmpty(), qPrintable(rig.failures().join(QLatin1Char('\n'))));
            QVERIFY(QFileInfo(path).isFile());
            QVERIFY(QFileInfo(path).size() > 0);
            QCOMPARE(QFileInfo(path).isSymLink(), IsLink(target));
        } else {
            QCOMPARE(rig.failures(), QStringList{refusal});
            QVERIFY(!rig.askedToReplace());
            QCOMPARE(twtest::NodeIdentity(path), node);
            QCOMPARE(twtest::NodeIdentity(path + QStringLiteral(".target")), linked);
        }
        QCOMPARE(ReadAll(userNew), QByteArray("mine"));
        // nothing of a save's own left beside the target
        QStringList left = QDir(rig.folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        left.removeAll(QStringLiteral("drive.log"));
        for (const QString& name : left)
            QVERIFY2(name.startsWith(QFileInfo(path).fileName()), qPrintable(name));
    }

    // A save the disk does not take names the file and says why, in the
    // system's words, and keeps the file of that name as it was, with
    // nothing of the save's own left beside it.
    void savesOnAFullDiskSayWhy_data() {
        QTest::addColumn<Saver>("saver");
        QTest::addColumn<bool>("tmpfs");
        QTest::addColumn<qint64>("room");   // left on the full disk: less than the save needs
        QTest::addColumn<QString>("form");  // the whole text, %1 the cause
        const struct {
            Saver saver;
            qint64 room;
            QString form;
        } savers[] = {
            {Saver::Core, 8192, QStringLiteral("%1")},
            {Saver::RomText, 8192, QStringLiteral("The ROM image file image.rom could not be written: %1.")},
            {Saver::RomBin, 8192, QStringLiteral("The ROM image file image.bin could not be written: %1.")},
            {Saver::MemViewer, 8192, QStringLiteral("The memory image file image.bin could not be written: %1.")},
            {Saver::Csv, 8192, QStringLiteral("The CSV file drive.csv could not be written: %1.")},
            {Saver::CodeEditor, 4096, QStringLiteral("The database file codes.sqlite could not be written: %1.")},
            {Saver::CodeEditorRecord, 0, QStringLiteral("The database file codes.sqlite could not be written: %1.")},
        };
        for (const auto& s : savers) {
            QTest::addRow("%s, a full disk", SaverName(s.saver)) << s.saver << true << s.room << s.form;
            QTest::addRow("%s, past the file size limit", SaverName(s.saver)) << s.saver << false << s.room << s.form;
        }
    }
    void savesOnAFullDiskSayWhy() {
        QFETCH(Saver, saver);
        QFETCH(bool, tmpfs);
        QFETCH(qint64, room);
        QFETCH(QString, form);
        twtest::FullDisk disk;
        if (tmpfs && !disk.ok()) QSKIP("no tmpfs can be mounted here");
        SaveRig rig(saver, tmpfs ? disk.path() : QString());
        const QString path = rig.path();
        QVERIFY(rig.makeOldFile());
        const QByteArray old = ReadAll(path);
        QVERIFY(!old.isEmpty());
        if (tmpfs) QVERIFY(disk.fill(room));
        {
            std::unique_ptr<twtest::FileSizeLimit> limit;
            if (!tmpfs) {
                limit = std::make_unique<twtest::FileSizeLimit>(1000);
                QVERIFY(limit->ok());
            }
            rig.run();
        }
        const QString cause = qt_error_string(tmpfs ? ENOSPC : EFBIG);
        QCOMPARE(rig.failures(), QStringList{form.arg(cause)});
        QCOMPARE(ReadAll(path), old);
        QStringList left = QDir(rig.folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        left.removeAll(QStringLiteral("filler"));
        left.removeAll(QStringLiteral("drive.log"));
        QCOMPARE(left, QStringList{QFileInfo(path).fileName()});
    }

    // The save dialog asks whether to replace a name only when the save may
    // replace it: a pipe or a device of that name comes back without the
    // question (the save then refuses it).
    void saveDialogAsksOnlyForFiles_data() {
        QTest::addColumn<Target>("target");
        QTest::addColumn<bool>("asked");
        QTest::newRow("a file") << Target::File << true;
        QTest::newRow("a link to a file") << Target::LinkToFile << true;
        QTest::newRow("a pipe") << Target::Pipe << false;
        QTest::newRow("a link to a pipe") << Target::LinkToPipe << false;
        QTest::newRow("a device node") << Target::DeviceNode << false;
    }
    void saveDialogAsksOnlyForFiles() {
        QFETCH(Target, target);
        QFETCH(bool, asked);
        if (target == Target::DeviceNode && !twtest::CanMakeDeviceNode()) QSKIP("no device node can be made here");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("image.bin"));
        QVERIFY(MakeTarget(path, target));
        QWidget owner;
        WidgetPrompter prompter(&owner);
        bool question = false;
        QTimer driver;
        driver.setInterval(10);
        QObject::connect(&driver, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                    question = true;
                    if (QAbstractButton* yes = box->button(QMessageBox::Yes)) yes->click();
                    else box->reject();
                    return;
                }
            }
            // again until the dialog takes it (its folder may still be read)
            twtest::TypeFileName(twtest::FileDialogOnTop(), QFileInfo(path).fileName());
        });
        driver.start();
        const QString got = prompter.saveFileName(nullptr, QStringLiteral("SAVE"), dir.path(), QStringLiteral("All files (*)"));
        driver.stop();
        QCOMPARE(QFileInfo(got).fileName(), QStringLiteral("image.bin"));
        QCOMPARE(question, asked);
    }

    // Every dialog and box of the prompter: file and colour dialogs are Qt's
    // own, never a platform theme's native one (which asks its own replace
    // question and knows nothing of the save rules); and each closes,
    // unanswered, when the window that asked for it closes.
    void dialogsAreQtsOwnAndCloseWithTheirWindow_data() {
        QTest::addColumn<QString>("kind");
        for (const char* kind : {"open", "save", "save with filter", "open with filter", "colour", "message"})
            QTest::newRow(kind) << QString::fromLatin1(kind);
    }
    void dialogsAreQtsOwnAndCloseWithTheirWindow() {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        QWidget owner;
        WidgetPrompter prompter(&owner);
        QWidget asker;  // the window that asks: a window of its own, not the owner
        asker.setAttribute(Qt::WA_DeleteOnClose, false);
        asker.show();
        QPointer<QDialog> seen;
        bool found = false;  // `seen` goes with the prompter's dialog
        bool native = false;
        QTimer driver;
        driver.setInterval(10);
        QObject::connect(&driver, &QTimer::timeout, [&] {
            auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!d || !d->isVisible() || found) return;
            seen = d;
            found = true;
            if (auto* f = qobject_cast<QFileDialog*>(d)) native = !f->testOption(QFileDialog::DontUseNativeDialog);
            if (auto* c = qobject_cast<QColorDialog*>(d)) native = !c->testOption(QColorDialog::DontUseNativeDialog);
            asker.close();  // the window goes while its dialog is up
        });
        driver.start();
        // a dialog still up after its window has gone is closed, so that
        // the test fails rather than waits
        bool outlived = false;
        QTimer stray;
        stray.setSingleShot(true);
        QObject::connect(&stray, &QTimer::timeout, [&] {
            outlived = seen && seen->isVisible();
            if (outlived) seen->done(QDialog::Rejected);
        });
        QObject::connect(&driver, &QTimer::timeout, &stray, [&] {
            if (seen && !asker.isVisible() && !stray.isActive()) stray.start(twtest::kPatientMs);
        });
        const QString folder = dir.path(), filter = QStringLiteral("All files (*)");
        bool answered = true;
        QString selected;
        if (kind == QLatin1String("open")) answered = !prompter.openFileName(&asker, kind, folder, filter).isEmpty();
        else if (kind == QLatin1String("save")) answered = !prompter.saveFileName(&asker, kind, folder, filter).isEmpty();
        else if (kind == QLatin1String("save with filter"))
            answered = !prompter.saveFileNameWithFilter(&asker, kind, folder, filter, &selected).isEmpty();
        else if (kind == QLatin1String("open with filter"))
            answered = !prompter.openFileNameWithFilter(&asker, kind, folder, filter, filter).isEmpty();
        else if (kind == QLatin1String("colour")) answered = prompter.colour(&asker, 0).has_value();
        else
            answered = prompter.message(&asker, {kind, kind, Prompter::Icon::Question},
                                        QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) != QMessageBox::NoButton;
        driver.stop();
        QVERIFY(found);
        QVERIFY(!native);
        QVERIFY2(!outlived, "the dialog outlived its window");
        QVERIFY(!answered);
        QVERIFY(!seen || !seen->isVisible());
    }

    // The window that asked closes under the replace question (the
    // watchdog, a lost port): the question closes with it and its dialog,
    // and nothing of it is answered, not even by a Yes that comes after; the
    // file of that name is left as it was.
    void replaceQuestionClosesWithItsWindow_data() {
        QTest::addColumn<Asker>("asker");
        QTest::addColumn<QString>("name");
        QTest::newRow("recorder: RECORD SEQUENCE") << Asker::Recorder << "run.log";
        QTest::newRow("ROM: SAVE") << Asker::Rom << "image.rom";
        QTest::newRow("memory viewer: SAVE") << Asker::MemViewer << "image.bin";
        QTest::newRow("Convert Log To CSV") << Asker::Csv << "drive.csv";
        QTest::newRow("memory scan: START") << Asker::MemoryScan << "scan.twm";
        QTest::newRow("code editor: File > New") << Asker::CodeEditor << "codes.sqlite";
    }
    void replaceQuestionClosesWithItsWindow() {
        QFETCH(Asker, asker);
        QFETCH(QString, name);
        twtest::Sandbox box;
        AppState& s = *box.state;
        QWidget main;  // the boxes' owner
        main.show();
        AnswerLog prompter(&main);
        LogRecorder recorder(s);
        const QString folder = box.dir.filePath(QStringLiteral("out"));
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + QLatin1Char('/') + name;
        QVERIFY(twtest::MakeBadFile(path, twtest::BadFile::Bytes, "old bytes\r\n"));

        // the window, and what the user does to save
        consultsim::ConsultSim sim;  // the memory scan's ECU
        bool asked = false;  // the save dialog has come
        std::unique_ptr<QWidget> own;
        QWidget* window = nullptr;
        std::function<void()> save;
        std::function<void()> close;  // as the program closes it (the watchdog)
        QString typed = path;  // what goes in the dialog's name box
        switch (asker) {
        case Asker::Recorder: {
            s.LinkUp = true;
            auto* w = new RecorderWindow(s, prompter, recorder, LogFamily::Engine, nullptr, nullptr, {});
            own.reset(w);
            save = [w] { w->cmdRecordLog_Click(); };
            break;
        }
        case Asker::Rom: {
            auto* w = new RomWindow(s, prompter, nullptr);
            own.reset(w);
            save = [w] { w->cmdSave->click(); };
            break;
        }
        case Asker::MemViewer: {
            auto* w = new MemViewer(s, prompter);
            own.reset(w);
            save = [w] { w->cmdSave->click(); };
            break;
        }
        case Asker::Csv: {
            // the log chosen has its CSV beside it: the program asks
            typed = folder + QStringLiteral("/drive.log");
            QFile log(typed);
            QVERIFY(log.open(QIODevice::WriteOnly) && log.write(SequenceLogBytes()) > 0);
            log.close();
            window = &main;
            save = [&] { QVERIFY(!StartCsvConversion(s, prompter, &main)); };
            break;
        }
        case Asker::MemoryScan: {
            // the file is asked for once the ECU has answered its wake-up
            sim.setFastMode(true);
            QVERIFY(sim.start());
            sim.setEcuKind(consultsim::EcuKind::Engine);
            s.settings().WriteSetting(QStringLiteral("Ports"), QStringLiteral("COM1"), sim.portPath());
            s.Settings.ComPortText = QStringLiteral("1");
            auto* w = new MemoryScanWindow(s, prompter);
            own.reset(w);
            w->txtRom1->setText(QStringLiteral("8000"));
            w->txtRom2->setText(QStringLiteral("80FF"));
            for (auto* d : w->delays) d->setText(QStringLiteral("5"));
            w->delays[2]->setText(QStringLiteral("150"));  // the wake-up's answer, on a busy machine too
            // START again after a wake-up a busy machine answered late, as a
            // user would, until the dialog has come
            save = [w, &asked] {
                for (int attempt = 0; attempt < 10 && !asked; ++attempt) {
                    w->start();
                    QVERIFY(QTest::qWaitFor([&] { return asked || !w->scanner().busy(); }, twtest::kPatientMs));
                    QVERIFY(QTest::qWaitFor([&] { return !w->scanner().busy(); }, twtest::kPatientMs));
                }
            };
            // a scan under way keeps its window: it closes as the program
            // ends, the scan stopped first
            close = [w] {
                w->runner().cancel();
                w->close();
            };
            break;
        }
        case Asker::CodeEditor: {
            auto* w = new CodeEditor(s, prompter);
            own.reset(w);
            save = [w] { w->createDatabase(); };
            close = [w] { w->exitEditor(); };  // it refuses its close box
            break;
        }
        }
        if (own) {
            own->setAttribute(Qt::WA_DeleteOnClose, false);
            own->show();
            window = own.get();
        }
        QVERIFY(window);
        if (!close) close = [window] { window->close(); };
        QTRY_VERIFY(window->isVisible());

        // The name typed, the window closed under the question; a question
        // still up after is answered Yes, as a user would.
        QPointer<QMessageBox> question;
        QPointer<QWidget> dialog;
        bool closed = false, outlived = false;
        QStringList others;  // boxes that came after the close
        QTimer driver;
        driver.setInterval(10);
        QObject::connect(&driver, &QTimer::timeout, [&] {
            if (QMessageBox* q = ReplaceQuestion()) {
                if (closed) {
                    outlived = true;
                    if (QAbstractButton* yes = q->button(QMessageBox::Yes)) yes->click();
                    else q->reject();
                    return;
                }
                question = q;
                dialog = q->parentWidget();
                close();
                closed = true;
                return;
            }
            if (QWidget* modal = QApplication::activeModalWidget(); closed && modal && modal->isVisible()) {
                auto* b = qobject_cast<QMessageBox*>(modal);
                others << (b ? b->text() : QString::fromLatin1(modal->metaObject()->className()));
                if (auto* d = qobject_cast<QDialog*>(modal)) d->reject();
                else modal->close();
                return;
            }
            if (!closed && twtest::FileDialogOnTop()) asked = true;
            if (!closed) twtest::TypeFileName(twtest::FileDialogOnTop(), typed);
        });
        driver.start();
        save();
        driver.stop();

        QVERIFY(closed);
        QVERIFY2(!outlived, "the replace question outlived its window");
        QVERIFY(!question || !question->isVisible());
        QVERIFY(!dialog || dialog == &main || !dialog->isVisible());
        QVERIFY(!QApplication::activeModalWidget());
        for (const QString& n : prompter.names) QVERIFY2(n.isEmpty(), qPrintable(n));
        for (QMessageBox::StandardButton b : prompter.buttons) QCOMPARE(b, QMessageBox::NoButton);
        QCOMPARE(ReadAll(path), QByteArray("old bytes\r\n"));
        QVERIFY2(others.isEmpty(), qPrintable(others.join(QLatin1Char('|'))));
        QVERIFY(!recorder.recording());
    }

    // RECORD RANDOM empties the old log it checked on its handle: the file
    // that was opened is the one written, and its name is never deleted.
    void randomLogEmptiesTheFileItChecked() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("old.log"));
        QVERIFY(twtest::MakeBadFile(path, twtest::BadFile::Bytes, QByteArray(20000, 'o')));
        const int held = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        QVERIFY(held >= 0);
        RandomLogWriter w;
        QString error;
        QVERIFY2(w.open(path, QStringList(36, QStringLiteral("FALSE")), QDate(2024, 1, 2), &error), qPrintable(error));
        QVERIFY(w.close());
        struct stat st {};
        QCOMPARE(::fstat(held, &st), 0);
        ::close(held);
        QCOMPARE(int(st.st_nlink), 1);  // the file held is the log, not one taken off its name
        QVERIFY(st.st_size < 20000);
        QCOMPARE(qint64(st.st_size), QFileInfo(path).size());
    }
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    TestSaves t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_saves.moc"
