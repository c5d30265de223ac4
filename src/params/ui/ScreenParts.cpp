#include "params/ui/ScreenParts.h"

#include "params/ui/DataScreen.h"

namespace tw {

QFont SerifFont(qreal points, bool bold) {
    QFont f(QStringLiteral("Liberation Serif"));
    f.setStyleHint(QFont::Serif);
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

QFont SmallBoldFont() {
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setStyleHint(QFont::SansSerif);
    f.setPointSizeF(6);
    f.setBold(true);
    return f;
}

QLabel* MakeCaption(const QString& objectName, const QString& text, QWidget* parent, Qt::Alignment align,
                    qreal points) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(objectName);
    l->setFont(SerifFont(points, true));
    l->setAlignment(align);
    return l;
}

QLabel* MakeUnitCaption(const QString& objectName, const QString& text, QWidget* parent, Qt::Alignment align) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(objectName);
    l->setFont(SmallBoldFont());
    l->setAlignment(align);
    return l;
}

QGroupBox* MakeFrame(const QString& objectName, const QString& title, QWidget* parent) {
    auto* g = new QGroupBox(title, parent);
    g->setObjectName(objectName);
    g->setStyleSheet(QStringLiteral("QGroupBox { font-weight: bold; }"));
    return g;
}

QPushButton* MakeLaunchButton(DataScreen& screen, const QString& objectName, const QString& text,
                              const QString& windowName, QWidget* parent, bool hidesScreen) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(objectName);
    b->setEnabled(bool(WindowOpenerFor(windowName)));
    QObject::connect(b, &QPushButton::clicked, &screen, [&screen, windowName, hidesScreen] {
        const WindowOpener opener = WindowOpenerFor(windowName);
        if (!opener) return;
        if (hidesScreen) screen.hide();
        LaunchContext ctx{screen.mainWindow(), screen.state(), &screen, screen.session()};
        opener(ctx);
    });
    return b;
}

}  // namespace tw
