#include "common/ui/TypedList.h"

#include <QComboBox>

namespace tw {

void MakeTypedList(QComboBox* box) {
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setCompleter(nullptr);  // after setEditable, which makes one
}

}  // namespace tw
