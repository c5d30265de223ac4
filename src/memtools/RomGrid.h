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

class RomGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit RomGridModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Cell of an address 8000..FFFF (other addresses: empty / ignored).
    QString cell(int address) const;
    void setCell(int address, const QString& text);
    // Row and column of an address in the view (0-based, headers apart).
    static int rowOf(int address) { return (address >> 8) - 0x80; }
    static int columnOf(int address) { return address & 0xFF; }

    // Every cell empty.
    void clear();
    // Replaces every cell: cells[k] is the cell of 8000 + k; missing cells
    // are empty, extra ones ignored.
    void setCells(const QVector<QString>& cells);
    const QVector<QString>& cells() const { return cells_; }

private:
    QVector<QString> cells_;
};

}  // namespace tw
