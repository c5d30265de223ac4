#pragma once
// Fonts a screen gives its widgets: a font set on a widget carries only what
// was set on it, and takes the rest from the widget it lies on. A weight
// taken so turns a regular value bold on a bold panel.
#include <QFont>
#include <QStringList>
#include <QWidget>

namespace twtest {

// The widgets under `root` (itself included) given a font of their own
// whose weight still follows the widget they lie on: the parent's weight is
// changed for a moment and the widget's watched.
inline QStringList WeightsTakenFromParent(QWidget* root) {
    QList<QWidget*> all{root};
    all += root->findChildren<QWidget*>();  // parents before their children
    QStringList out;
    for (QWidget* w : all) {
        QWidget* parent = w->parentWidget();
        // a window of its own (a list's popup) follows no parent
        if (!parent || w->isWindow() || !w->testAttribute(Qt::WA_SetFont)) continue;
        const int weight = w->font().weight();
        const bool parentHadFont = parent->testAttribute(Qt::WA_SetFont);
        const QFont parentFont = parent->font();
        QFont probe = parentFont;
        probe.setWeight(weight == QFont::Thin ? QFont::Black : QFont::Thin);
        parent->setFont(probe);
        const bool follows = w->font().weight() != weight;
        parent->setFont(parentHadFont ? parentFont : QFont());
        if (follows)
            out << QStringLiteral("%1 %2").arg(QString::fromLatin1(w->metaObject()->className()), w->objectName());
    }
    return out;
}

}  // namespace twtest
