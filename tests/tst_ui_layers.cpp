// The screen layers include downwards only: common/ui (shared pieces, the
// window registry, the host interface) below link/ui and params/ui, which
// know nothing of each other, and shell/ui on top. A screen reaches the main
// window through ScreenHost, never through shell/ui.
#include <QDir>
#include <QRegularExpression>
#include <QtTest>

namespace {

QString SourceDir() { return QStringLiteral(QT_TESTCASE_SOURCEDIR "/../src"); }

// "area/ui" folders a file of `folder` includes.
QStringList UiIncludes(const QString& folder) {
    QStringList found;
    const QRegularExpression include(QStringLiteral("^#include \"([a-z]+/ui)/"), QRegularExpression::MultilineOption);
    QDir dir(SourceDir() + QLatin1Char('/') + folder);
    for (const QString& name : dir.entryList({QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files)) {
        QFile f(dir.filePath(name));
        if (!f.open(QIODevice::ReadOnly)) continue;
        const QString text = QString::fromUtf8(f.readAll());
        for (auto it = include.globalMatch(text); it.hasNext();) {
            const QString target = it.next().captured(1);
            if (target != folder) found << name + QStringLiteral(" -> ") + target;
        }
    }
    return found;
}

}  // namespace

class TestUiLayers : public QObject {
    Q_OBJECT
private slots:
    void includesGoDownwards_data() {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QStringList>("allowed");
        QTest::newRow("common/ui") << "common/ui" << QStringList{};
        QTest::newRow("link/ui") << "link/ui" << QStringList{"common/ui"};
        QTest::newRow("params/ui") << "params/ui" << QStringList{"common/ui"};
        QTest::newRow("diag/ui") << "diag/ui" << QStringList{"common/ui"};
        QTest::newRow("displays/ui") << "displays/ui" << QStringList{"common/ui", "params/ui"};
        QTest::newRow("logs/ui") << "logs/ui" << QStringList{"common/ui"};
        QTest::newRow("memtools/ui") << "memtools/ui" << QStringList{"common/ui"};
        // the settings pages show the gauge tint and the gradient bar as samples
        QTest::newRow("settings/ui") << "settings/ui" << QStringList{"common/ui", "displays/ui"};
        QTest::newRow("shell/ui") << "shell/ui"
                                  << QStringList{"common/ui", "link/ui", "params/ui", "diag/ui", "displays/ui",
                                                 "logs/ui", "memtools/ui", "settings/ui"};
    }
    void includesGoDownwards() {
        QFETCH(QString, folder);
        QFETCH(QStringList, allowed);
        QVERIFY(QDir(SourceDir() + QLatin1Char('/') + folder).exists());
        QStringList wrong;
        for (const QString& edge : UiIncludes(folder))
            if (!allowed.contains(edge.section(QStringLiteral(" -> "), 1))) wrong << edge;
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral(", "))));
    }
};

QTEST_MAIN(TestUiLayers)
#include "tst_ui_layers.moc"
