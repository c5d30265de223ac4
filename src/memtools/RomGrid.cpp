/*
 * Formats addresses and holds the hex-cell grid shown by a table view. Cells sit in one flat
 * vector, row after row, so index row × 256 + column equals address − firstAddress(), because each
 * row is one high byte. Editing a single cell emits dataChanged for that cell only, while clear(),
 * setCells() and setCellsFrom() reset the whole model.
 */
#include "memtools/RomGrid.h"

namespace tw {

namespace {
// For example, with first high byte 0x80, section 127 gives 0xFF, which is "FF".
QString Hex2(int v) { return QStringLiteral("%1").arg(v & 0xFF, 2, 16, QLatin1Char('0')).toUpper(); }
}  // namespace

QString RomAddressText(int address) {
    // Masked to 16 bits: 0x10000 gives "0000".
    return QStringLiteral("%1").arg(address & 0xFFFF, 4, 16, QLatin1Char('0')).toUpper();
}

QString RomPositionText(int address) {
    // For example, 0x8000 gives "80 0".
    return QString::number((address >> 8) & 0xFF, 16).toUpper() + QLatin1Char(' ') +
           QString::number(address & 0xFF, 16).toUpper();
}

RomGridModel::RomGridModel(int firstHighByte, int rows, QObject* parent)
    : QAbstractTableModel(parent), firstHigh_(firstHighByte), rows_(rows), cells_(rows * kRomColumns) {}

int RomGridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int RomGridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kRomColumns; }

QVariant RomGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    // Row 1, column 2 is index 258, which is address 0x8102 in the default grid.
    if (role == Qt::DisplayRole) return cells_.at(index.row() * kRomColumns + index.column());
    if (role == Qt::TextAlignmentRole) return int(Qt::AlignCenter);
    return {};
}

QVariant RomGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role == Qt::TextAlignmentRole) return int(Qt::AlignCenter);
    if (role != Qt::DisplayRole) return {};
    return orientation == Qt::Vertical ? Hex2(firstHigh_ + section) : Hex2(section);
}

QString RomGridModel::cell(int address) const {
    const int k = address - firstAddress();
    // Addresses outside the grid give an empty text.
    if (k < 0 || k >= cells_.size()) return {};
    return cells_.at(k);
}

void RomGridModel::setCell(int address, const QString& text) {
    const int k = address - firstAddress();
    if (k < 0 || k >= cells_.size()) return;
    QString& c = cells_[k];
    // An unchanged text emits nothing.
    if (c == text) return;
    c = text;
    const QModelIndex i = index(rowOf(address), columnOf(address));
    emit dataChanged(i, i, {Qt::DisplayRole});
}

void RomGridModel::clear() {
    beginResetModel();
    cells_.fill(QString());
    endResetModel();
}

void RomGridModel::setCells(const QVector<QString>& cells) {
    beginResetModel();
    // Emptied first, so cells that were not given end up empty.
    cells_.fill(QString());
    const int n = std::min<int>(cells.size(), cells_.size());
    for (int k = 0; k < n; ++k) cells_[k] = cells.at(k);
    endResetModel();
}

void RomGridModel::setCellsFrom(int address, const QVector<QString>& cells) {
    beginResetModel();
    const int first = address - firstAddress();
    for (int k = 0; k < cells.size(); ++k) {
        const int at = first + k;
        // Cells before the grid are skipped and the loop stops at its end; cells outside the given
        // range keep their text.
        if (at < 0) continue;
        if (at >= cells_.size()) break;
        cells_[at] = cells.at(k);
    }
    endResetModel();
}

}  // namespace tw
