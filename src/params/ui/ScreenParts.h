#pragma once
// Small building blocks of the data screens and the custom data list: fonts,
// captions, unit captions, picture boxes, value cells and the buttons that
// open another window by its registered name.
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QString>

#include "common/ui/WindowRegistry.h"

class QVBoxLayout;

namespace tw {

class DataScreen;

// A bold caption label (`Label1` element or a switch row caption).
QLabel* MakeCaption(const QString& objectName, const QString& text, QWidget* parent,
                    Qt::Alignment align = Qt::AlignRight | Qt::AlignVCenter, qreal points = 12);
// A small unit caption ("KPH", "Deg {C}", "Raw").
QLabel* MakeUnitCaption(const QString& objectName, const QString& text, QWidget* parent,
                        Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter);
// A unit caption as a screen's table gives it: the control array element
// `base(index)` with its design text; no base, no caption.
struct UnitCaptionSpec {
    const char* base;
    int index;
    const char* text;
};
// The unit caption of `unit`; null when it has no base.
QLabel* MakeUnitCaption(const UnitCaptionSpec& unit, QWidget* parent,
                        Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter);

// A register's value as a screen's table gives it: the register (its
// status picture `Image1_<reg>`), the caption text and its `Label1` index,
// the value field and the unit caption.
struct RegisterValueSpec {
    int reg;
    const char* caption;
    int label1;
    int field;
    UnitCaptionSpec unit;
};

// A titled frame with a bold title.
QGroupBox* MakeFrame(const QString& objectName, const QString& title, QWidget* parent);

// The picture box `objectName` that fills `frame` (the frame's layout holds
// it alone).
QWidget* MakeFramePicture(QGroupBox* frame, const QString& objectName);

// The picture box `objectName` that fills a data screen's content frame
// (6 px margins), with the lamp legend below it when `withLegend`.
QWidget* MakeContentPicture(DataScreen& screen, const QString& objectName, bool withLegend = true);

// One cell of a value grid: the caption, the value field centred below it,
// then the unit caption; without a unit caption (null) an empty line of its
// height keeps the cells of a row aligned.
QVBoxLayout* MakeValueCell(QLabel* caption, QWidget* field, QLabel* unit);

// A button that opens a window of `kind` with the screen as its opener (the
// kind's traits say whether the screen hides). Disabled while no factory of
// that kind is registered.
QPushButton* MakeLaunchButton(DataScreen& screen, const QString& objectName, const QString& text, WindowKind kind,
                              QWidget* parent);

}  // namespace tw
