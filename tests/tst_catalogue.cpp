// The parameter catalogue: one table per ECU kind that the requests, the
// frame walk, the value sets and the screens share.
#include <QtTest>

#include "TestSupport.h"
#include "params/EngineDecoders.h"
#include "params/ParamCatalogue.h"

using namespace tw;

class TestCatalogue : public QObject {
    Q_OBJECT
private slots:
    // Every entry can be found again by its register and by each field it
    // fills, and a field exists in the kind's value set.
    void lookupsAgree_data() {
        QTest::addColumn<QString>("kind");
        for (const char* k : {"ENGINE", "ENGINE2", "TRANS", "HICAS", "AC"}) QTest::newRow(k) << k;
    }
    void lookupsAgree() {
        QFETCH(QString, kind);
        const EcuKind k = *twtest::Kind(kind);
        twtest::Sandbox box;
        AppState& s = *box.state;
        const ValueSet* set = k == EcuKind::Engine ? static_cast<ValueSet*>(&s.Engine)
                              : k == EcuKind::Engine2 ? static_cast<ValueSet*>(&s.Engine2)
                              : k == EcuKind::Trans   ? static_cast<ValueSet*>(&s.Trans)
                              : k == EcuKind::Hicas   ? static_cast<ValueSet*>(&s.Hicas)
                                                      : static_cast<ValueSet*>(&s.AC);
        int last = -1;
        QSet<int> fields;
        for (const ParamInfo& p : ParamCatalogue(k)) {
            QVERIFY2(p.reg > last, qPrintable(QString::number(p.reg, 16)));  // frame order
            last = p.partner >= 0 ? p.partner : p.reg;
            QCOMPARE(ParamByRegister(k, p.reg), &p);
            QVERIFY(p.width == 1 || p.width == 2);
            for (int f : {p.field, p.field2}) {
                if (f < 0) continue;
                QVERIFY(f < set->fieldCount());
                QVERIFY(!fields.contains(f));
                fields.insert(f);
                QCOMPARE(ParamByField(k, f), &p);
            }
        }
        QCOMPARE(int(fields.size()), set->fieldCount());  // every field has its register
        QVERIFY(!ParamByRegister(k, 0x48));
        QVERIFY(!ParamByField(k, -1));
        QVERIFY(ParamCatalogue(EcuKind::Airbag).empty());
    }

    // The engine's two-register values and the registers it never requests.
    void engineRules() {
        QList<int> pairs, unsent;
        for (const ParamInfo& p : ParamCatalogue(EcuKind::Engine)) {
            if (p.partner >= 0) {
                pairs << p.reg;
                QCOMPARE(p.partner, p.reg + 1);
                QVERIFY(!ParamByRegister(EcuKind::Engine, p.partner));
            }
            if (!p.sent) unsent << p.reg;
        }
        QCOMPARE(pairs, QList<int>({0x00, 0x02, 0x04, 0x06, 0x14, 0x22}));
        QCOMPARE(unsent, QList<int>({0x0E, 0x10, 0x18, 0x19, 0x20}));
        QVERIFY(IsPairStart(EcuKind::Engine, 0x14));
        QVERIFY(!IsPairStart(EcuKind::AC, 0x20));  // one register, two bytes
        QCOMPARE(ParamByRegister(EcuKind::AC, 0x20)->width, 2);
        QCOMPARE(ParamByRegister(EcuKind::AC, 0x43)->width, 1);
        QCOMPARE(FieldOfRegister(EcuKind::Engine, 0x0B), int(Eng::Speed));
        QCOMPARE(ParamByField(EcuKind::Engine, Eng::Bank1RH)->reg, 0x21);
        QCOMPARE(ParamByRegister(EcuKind::Engine, 0x0B)->unit, UnitKind::Speed);
        QVERIFY(EngineDecoderFor(0x00) == ParamByRegister(EcuKind::Engine, 0x00)->decoder);
        QCOMPARE(QString::fromLatin1(ParamByRegister(EcuKind::Engine, 0x04)->caption), QStringLiteral("MAF - LH"));
        QCOMPARE(QString::fromLatin1(ParamByRegister(EcuKind::Engine, 0x04)->listCaption), QStringLiteral("MAF (LH)"));
    }
};

QTEST_GUILESS_MAIN(TestCatalogue)
#include "tst_catalogue.moc"
