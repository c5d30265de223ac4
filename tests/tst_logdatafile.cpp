// The data-file class: field layouts byte for byte, positions, and the
// errors it raises.
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include "logs/DataFile.h"

using namespace tw;

class TestLogDataFile : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

    // Reads the bytes as stored on disk through QFile, not through DataFile; if the file cannot be
    // opened, the result is empty.
    QByteArray bytesOf(const QString& path) {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }

private slots:
    // Each encoded byte holds seven bits, high part first; for example 300 = 2*128 + 44 gives 00
    // 00 02 2C. The largest value that fits is 268435455, which is 2^28 - 1.
    void longLayout_data() {
        QTest::addColumn<qint32>("value");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<qint32>("readBack");  // -1: WriteLong refuses it
        QTest::newRow("300") << 300 << QByteArray::fromHex("0000022C") << 300;
        QTest::newRow("1000") << 1000 << QByteArray::fromHex("00000768") << 1000;
        QTest::newRow("max") << 268435455 << QByteArray::fromHex("7F7F7F7F") << 268435455;
        QTest::newRow("2^28 wraps") << 268435456 << QByteArray::fromHex("00000000") << -1;
        QTest::newRow("-1") << -1 << QByteArray::fromHex("0000007F") << -1;
        QTest::newRow("int max") << 2147483647 << QByteArray::fromHex("7F7F7F7F") << -1;
        QTest::newRow("0") << 0 << QByteArray::fromHex("00000000") << 0;
    }
    void longLayout() {
        QFETCH(qint32, value);
        QFETCH(QByteArray, bytes);
        QFETCH(qint32, readBack);
        QCOMPARE(DataFile::EncodeLong(value), bytes);
        DataFile f;
        // Each row writes its own file, named after the row's tag with spaces turned to
        // underscores.
        f.setFilename(dir.filePath(QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_')) + QStringLiteral(".dat")));
        f.OpenFile();
        if (readBack < 0) {  // out of range: refused, nothing written, Position kept
            // EncodeLong still gives bytes for these rows; only WriteLong checks the range.
            QVERIFY_THROWS_EXCEPTION(DataFileError, f.WriteLong(value));
            QCOMPARE(f.Position(), 1);
            QCOMPARE(QFileInfo(f.Filename()).size(), 0);
            return;
        }
        f.WriteLong(value);
        // Positions count from 1, so the four bytes of a long move Position from 1 to 5.
        QCOMPARE(f.Position(), 5);
        f.setPosition(1);
        QCOMPARE(f.ReadLong(), readBack);
    }

    void longRoundTripsOverItsRange() {
        // Steps of 9973 end at 268433268, so the top of the range gets its own check on the next
        // line.
        for (qint64 v = 0; v <= 268435455; v += 9973) QCOMPARE(DataFile::DecodeLong(DataFile::EncodeLong(qint32(v))), qint32(v));
        QCOMPARE(DataFile::DecodeLong(DataFile::EncodeLong(268435455)), 268435455);
    }

    // Each byte is added at seven bits per place with its eighth bit kept: 255*(2^21 + 2^14 + 2^7
    // + 1) = 538984575.
    void highBitsAreNotMasked() { QCOMPARE(DataFile::DecodeLong(QByteArray::fromHex("FFFFFFFF")), 538984575); }

    void recordOfFields() {
        const QString path = dir.filePath(QStringLiteral("rec.dat"));
        QFile::remove(path);
        {
            DataFile f;
            f.setFilename(path);
            f.OpenFile();
            f.WriteByte(0x41);
            f.WriteStr(QStringLiteral("abc"));
            f.WriteStr(QString());
            f.WriteStrFixed(QStringLiteral("XY"));
            f.WriteLong(300);
            // Starting at 1, the fields take 1 (byte), 4 (count and "abc"), 1 (lone zero count for
            // the empty string), 2 (uncounted "XY") and 4 (long), ending at 13.
            QCOMPARE(f.Position(), 1 + 1 + 4 + 1 + 2 + 4);
        }
        QCOMPARE(bytesOf(path), QByteArray::fromHex("41036162630058590000022C"));
        DataFile f;
        f.setFilename(path);
        f.OpenFile();
        QCOMPARE(int(f.ReadByte()), 0x41);
        QCOMPARE(f.ReadStr(), QStringLiteral("abc"));
        QCOMPARE(f.ReadStr(), QString());
        QCOMPARE(f.ReadStrFixed(2), QStringLiteral("XY"));
        QCOMPARE(f.ReadLong(), 300);
        QVERIFY_THROWS_EXCEPTION(DataFileError, f.ReadByte());  // past the end
    }

    void countedTextLimits() {
        DataFile f;
        f.setFilename(dir.filePath(QStringLiteral("str.dat")));
        f.OpenFile();
        // 255 characters is the most a one-byte count allows: 256 bytes on disk, and Position 257.
        f.WriteStr(QString(255, QLatin1Char('z')));
        QCOMPARE(f.Position(), 257);
        // A 256-character string is refused before any byte is written, so the size and Position
        // stay the same.
        QVERIFY_THROWS_EXCEPTION(DataFileError, f.WriteStr(QString(256, QLatin1Char('z'))));
        QCOMPARE(f.Position(), 257);
        QCOMPARE(bytesOf(f.Filename()).size(), 256);
        QVERIFY_THROWS_EXCEPTION(DataFileError, f.ReadStrFixed(-1));
        QCOMPARE(f.Position(), 257);
    }

    void positionsAndErrors() {
        DataFile f;
        // A DataFile that was never opened reports Position 1, and values below 1 leave it at 1.
        QCOMPARE(f.Position(), 1);
        f.setPosition(0);
        QCOMPARE(f.Position(), 1);
        f.setPosition(-7);
        QCOMPARE(f.Position(), 1);
        QVERIFY_THROWS_EXCEPTION(DataFileError, f.ReadByte());  // not open
        f.setFilename(dir.filePath(QStringLiteral("no/such/dir/x.dat")));
        QVERIFY_THROWS_EXCEPTION(DataFileError, f.OpenFile());
        f.setFilename(dir.filePath(QStringLiteral("big.dat")));
        f.OpenFile();
        // A long written here would run past the largest qint32 position, so WriteLong refuses it.
        f.setPosition(std::numeric_limits<qint32>::max() - 1);
        QVERIFY_THROWS_EXCEPTION(DataFileError, f.WriteLong(1));
    }
};

QTEST_GUILESS_MAIN(TestLogDataFile)
#include "tst_logdatafile.moc"
