/*
 * QFileInfo drops the folder first, so only the last part of the path counts: for "dump.rom/x" the
 * name is "x", which is too short, and the result is Unknown.
 */
#include "memtools/FileKind.h"

#include <QFileInfo>
#include <QStringView>

namespace tw {

FileKind FileKindOf(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    if (name.size() < 3) return FileKind::Unknown;
    const QStringView last = QStringView(name).right(3);
    if (last == u"rom") return FileKind::Rom;
    if (last == u"bin") return FileKind::Bin;
    if (last == u"twm") return FileKind::Twm;
    if (last == u"txt") return FileKind::Txt;
    return FileKind::Unknown;
}

}  // namespace tw
