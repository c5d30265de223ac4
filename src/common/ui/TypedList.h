#pragma once
// An editable list whose typed text the program takes as it stands: nothing
// is completed while typing (Qt's completer would fill in the rest of the
// first item that begins with what was typed, selected, so that Tab keeps
// it), and nothing typed becomes an item of the list.
class QComboBox;

namespace tw {

void MakeTypedList(QComboBox* box);

}  // namespace tw
