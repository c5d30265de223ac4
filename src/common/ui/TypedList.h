#pragma once
// An editable list whose typed text the program takes as it stands: nothing
// is completed while typing (Qt's completer would fill in the rest of the
// first item that begins with what was typed, selected, so that Tab keeps
// it), and nothing typed becomes an item of the list.
class QComboBox;
class QString;

namespace tw {

void MakeTypedList(QComboBox* box);

// Puts `text` in the list's box; an item of the same text becomes the
// current item. Qt picks (and reports as activated) the item the text names
// when the keyboard leaves a box whose current item reads otherwise, so
// text set any other way would read as the user's pick at the next Tab.
void SetTypedListText(QComboBox* box, const QString& text);

}  // namespace tw
