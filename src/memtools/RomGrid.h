#pragma once
// The ROM grid: the cell texts of the addresses 8000 to FFFF, 128 rows (high
// byte 80 to FF) of 256 columns (low byte 00 to FF). A cell holds an empty
// text (never read), two upper-case hex digits (a byte read or opened), "*"
// (a reply value that was not two hex digits) or whatever a .rom file held.
// The model is what the ROM window's table view shows; the read loop and the
// file readers write it.
#include <QAbstractTableModel>
#include <QString>
#include <QVector>

namespace tw {

inline constexpr int kRomFirstAddress = 0x8000;
inline constexpr int kRomLastAddress = 0xFFFF;
inline constexpr int kRomCellCount = 0x8000;  // 32768
inline constexpr int kRomRows = 128;
inline constexpr int kRomColumns = 256;

// "8000" .. "FFFF": four upper-case hex digits.
QString RomAddressText(int address);
// The position label while an address is read: high and low byte in
// upper-case hex without leading zeros, one blank between ("80 0", "9A 1F").
QString RomPositionText(int address);

// A grid of hex cells, one row per high byte: the ROM grid (rows 80 to FF,
// the default) or the memory viewer's (rows 00 to FF).
class RomGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit RomGridModel(QObject* parent = nullptr) : RomGridModel(0x80, kRomRows, parent) {}
    RomGridModel(int firstHighByte, int rows, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    int firstAddress() const { return firstHigh_ << 8; }
    int cellCount() const { return rows_ * kRomColumns; }
    // Cell of an address of the grid (other addresses: empty / ignored).
    QString cell(int address) const;
    void setCell(int address, const QString& text);
    // Row and column of an address in the view (0-based, headers apart).
    int rowOf(int address) const { return (address >> 8) - firstHigh_; }
    static int columnOf(int address) { return address & 0xFF; }

    // Every cell empty.
    void clear();
    // Replaces every cell: cells[k] is the cell of firstAddress() + k;
    // missing cells are empty, extra ones ignored.
    void setCells(const QVector<QString>& cells);
    // Cells from `address` on (the rest kept).
    void setCellsFrom(int address, const QVector<QString>& cells);
    const QVector<QString>& cells() const { return cells_; }

private:
    int firstHigh_ = 0x80;
    int rows_ = kRomRows;
    QVector<QString> cells_;
};

}  // namespace tw
