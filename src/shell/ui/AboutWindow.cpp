/*
 * Builds the about dialog: a fixed-size dialog holding four centred serif labels stacked in a
 * vertical layout, the last two drawn in red, and centres it on the screen. The layout's fixed
 * size constraint sizes the dialog to its labels, so the centring call has to come after every
 * label is in place.
 */
#include "shell/ui/AboutWindow.h"

#include <QLabel>
#include <QVBoxLayout>

#include "common/ui/Fonts.h"
#include "common/ui/ScreenPlacement.h"
#include "common/ui/WindowOwner.h"

namespace tw {

AboutWindow::AboutWindow(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("ABOUT OBD TARN WELL (NISSAN)"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    FixInPlace(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(6);
    // Each call appends its label to the layout, so the order of the calls below is the
    // top-to-bottom order shown; a red label changes only the text colour of its own palette.
    auto label = [&](const char* name, const QString& text, double points, bool red) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QString::fromLatin1(name));
        l->setFont(PointFont(FontRole::Serif, points, false));
        l->setAlignment(Qt::AlignCenter);
        if (red) {
            QPalette p = l->palette();
            p.setColor(QPalette::WindowText, Qt::red);
            l->setPalette(p);
        }
        layout->addWidget(l);
        return l;
    };
    label("lblTitle", QStringLiteral("OBD TARN WELL (NISSAN)"), 24, false);
    label("lblVersion", QStringLiteral("VERSION 1.32"), 24, false);
    layout->addSpacing(16);
    label("lblDisplay", QStringLiteral("MINIMUM DISPLAY SETTING REQUIRED: 1024 X 768 PIXELS"), 9.75, true);
    label("lblDisclaimer", QStringLiteral("DISCLAIMER NOTICE: PLEASE DO NOT USE LAPTOP WHILE DRIVING"), 9.75, true);
    // The dialog takes exactly the layout's size and cannot be resized, so the centring below
    // works with that final size.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    FrameFit::centre(this);  // centred on the screen
}

}  // namespace tw
