/*
 * Makes combo boxes editable without completion or insertion, and sets their text so that a
 * matching item becomes current.
 */
#include "common/ui/TypedList.h"

#include <QComboBox>

namespace tw {

void MakeTypedList(QComboBox* box) {
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setCompleter(nullptr);  // after setEditable, which makes one
}

void SetTypedListText(QComboBox* box, const QString& text) {
    // Matches exactly, case included; with no match, the current item stays and only the text
    // changes.
    const int item = box->findText(text, Qt::MatchFixedString | Qt::MatchCaseSensitive);
    if (item >= 0) box->setCurrentIndex(item);
    box->setEditText(text);
}

}  // namespace tw
