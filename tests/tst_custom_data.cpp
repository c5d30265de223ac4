// The custom data list: boxes from the scan's flags, the partner rule,
// SELECT / DESELECT ALL, the 19-register check and what OK writes back.
#include <QtTest>

#include "TestSupport.h"
#include "params/CustomData.h"

using namespace tw;

namespace {

// Clears all register state first, then marks the listed registers valid and, separately,
// selected; a register may be selected without being valid.
void ValidAndSelected(AppState& s, std::initializer_list<int> valid, std::initializer_list<int> selected) {
    s.Registers = {};
    for (int r : valid) s.Registers.RegisterValid[std::size_t(r)] = true;
    for (int r : selected) s.Registers.RegisterSelected[std::size_t(r)] = true;
}

// Makes every register from 0x00 to 0x23 valid, all with the same selected flag.
void AllValid(AppState& s, bool selected) {
    s.Registers = {};
    for (int r = 0; r <= 0x23; ++r) {
        s.Registers.RegisterValid[std::size_t(r)] = true;
        s.Registers.RegisterSelected[std::size_t(r)] = selected;
    }
}

}  // namespace

class TestCustomData : public QObject {
    Q_OBJECT
private slots:
    void layout() {
        const QList<int> partners = {1, 3, 5, 7, 21, 35};
        QList<int> hidden;
        for (int b = 0; b < kCustomBoxCount; ++b)
            if (!CustomBoxShown(b)) hidden << b;
        // The hidden boxes are the six pair partners plus 14, 16, 24, 25 and 32.
        QCOMPARE(hidden, (QList<int>{1, 3, 5, 7, 14, 16, 21, 24, 25, 32, 35}));
        QCOMPARE(CustomPartnerOf(0), 1);
        QCOMPARE(CustomPartnerOf(20), 21);
        QCOMPARE(CustomPartnerOf(34), 35);
        // Only the first box of a pair names a partner; each partner box itself gives -1.
        for (int p : partners) QCOMPARE(CustomPartnerOf(p), -1);
        QCOMPARE(CustomRowCaption(33), QString("M/R F/C MNT"));
        QCOMPARE(CustomRowCaption(23), QString("AAC VALVE"));
    }

    void loadFromScan() {
        twtest::Sandbox sb;
        AppState& s = *sb.state;
        // 0x00 and 0x08 selected, 0x01 selected as 0x00's partner, 0x0B valid but not selected,
        // and 0x0C not valid at all.
        ValidAndSelected(s, {0x00, 0x01, 0x08, 0x0B}, {0x00, 0x01, 0x08});
        CustomDataList list;
        list.Load(s.Registers);
        // Selected 00: ENABLED in black, ticked, and its partner 01 with it.
        QCOMPARE(list.box(0).text, kBoxEnabled);
        QCOMPARE(list.box(0).colour, kBoxColourEnabled);
        QVERIFY(list.box(0).ticked);
        QVERIFY(list.box(1).ticked);
        QCOMPARE(list.box(1).text, kBoxEnabled);
        // Valid, not selected: DISABLED in red, unticked, usable.
        QCOMPARE(list.box(0x0B).text, kBoxDisabled);
        QCOMPARE(list.box(0x0B).colour, kBoxColourDisabled);
        QVERIFY(!list.box(0x0B).ticked);
        QVERIFY(list.box(0x0B).enabled);
        // Not answered: N/A, dark grey, disabled.
        QCOMPARE(list.box(0x0C).text, kBoxNA);
        QCOMPARE(list.box(0x0C).colour, kBoxColourNA);
        QVERIFY(!list.box(0x0C).enabled);
        // Three ticks: boxes 0 and 1 of the pair, and box 8.
        QCOMPARE(list.TickedCount(), 3);
    }

    void partnerFollowsEvenWhenNotAnswered() {
        // The pair is one parameter: the partner follows its box even when
        // the scan did not find the partner's register.
        twtest::Sandbox sb;
        AppState& s = *sb.state;
        ValidAndSelected(s, {0x22}, {0x22});
        CustomDataList list;
        list.Load(s.Registers);
        // Box numbers here equal register numbers: box 34 is register 0x22, and its partner 35 is
        // ticked although only 0x22 was valid.
        QVERIFY(list.box(34).ticked);
        QVERIFY(list.box(35).ticked);
        QCOMPARE(list.TickedCount(), 2);
    }

    void pairsCountTwo() {
        twtest::Sandbox sb;
        AppState& s = *sb.state;
        AllValid(s, false);
        CustomDataList list;
        list.Load(s.Registers);
        // Six first-of-pair boxes, each ticking its partner too, so the count is 6 × 2 = 12.
        for (int b : {0, 4, 6, 2, 20, 34}) list.SetTicked(b, true);
        QCOMPARE(list.TickedCount(), 12);
    }

    void check_data() {
        QTest::addColumn<int>("ticks");
        QTest::addColumn<int>("verdict");
        QTest::newRow("19 accepted") << 19 << int(CustomDataList::Verdict::Accepted);
        QTest::newRow("1 accepted") << 1 << int(CustomDataList::Verdict::Accepted);
        QTest::newRow("20 refused") << 20 << int(CustomDataList::Verdict::TooMany);
        QTest::newRow("none refused") << 0 << int(CustomDataList::Verdict::NoneTicked);
    }
    void check() {
        QFETCH(int, ticks);
        QFETCH(int, verdict);
        twtest::Sandbox sb;
        AppState& s = *sb.state;
        AllValid(s, false);
        CustomDataList list;
        list.Load(s.Registers);
        // Single-register boxes only, so each tick counts one.
        int n = 0;
        for (int b = 8; b < kCustomBoxCount && n < ticks; ++b) {
            // Skips every box that has a partner and every box that is one, so each tick adds
            // exactly one to TickedCount.
            if (CustomPartnerOf(b) >= 0 || CustomPartnerOf(b - 1) == b) continue;
            list.SetTicked(b, true);
            ++n;
        }
        QCOMPARE(n, ticks);
        QCOMPARE(list.TickedCount(), ticks);
        // Check accepts 1 to 19 ticks, refuses 20 as TooMany and 0 as NoneTicked.
        QCOMPARE(int(list.Check()), verdict);
    }

    void messages() {
        QCOMPARE(CustomDataMessage(CustomDataList::Verdict::TooMany),
                 QString("Maximum PIDS Allowed Is 19 \nSome PIDS Requires 2 Registers Such As RPM, MAF, And "
                         "Injection Time."));
        QCOMPARE(CustomDataMessage(CustomDataList::Verdict::NoneTicked),
                 QString("You Must Have At Least 1 Of The PIDS Selected!"));
        QCOMPARE(kCustomDataTitle, QString("CUSTOM DATA LIST"));
    }

    void selectAllSkipsNA() {
        twtest::Sandbox sb;
        AppState& s = *sb.state;
        ValidAndSelected(s, {0x00, 0x01, 0x0E, 0x11}, {});
        CustomDataList list;
        list.Load(s.Registers);
        // SelectAll ticks every valid box, hidden ones included, and leaves the not-valid 0x0C
        // unticked and showing N/A.
        list.SelectAll(true);
        // The hidden 0E (valid) is ticked too and counts.
        QVERIFY(list.box(0x0E).ticked);
        QVERIFY(!list.box(0x0C).ticked);
        QCOMPARE(list.box(0x0C).text, kBoxNA);
        QCOMPARE(list.TickedCount(), 4);
        // WriteBack copies the ticks into RegisterSelected, hidden 0x0E included.
        list.WriteBack(s);
        QVERIFY(s.Registers.RegisterSelected[0x0E]);
        QVERIFY(!s.Registers.RegisterSelected[0x0C]);
        list.SelectAll(false);
        QCOMPARE(list.TickedCount(), 0);
        QCOMPARE(list.box(0x11).text, kBoxDisabled);
        QCOMPARE(list.box(0x11).colour, kBoxColourDisabled);
    }

    void untickPairThenWriteBack() {
        twtest::Sandbox sb;
        AppState& s = *sb.state;
        AllValid(s, true);
        // 0x40 lies beyond the list's 0x00 to 0x23 range, so WriteBack must leave it selected.
        s.Registers.RegisterSelected[0x40] = true;  // above the list: untouched
        CustomDataList list;
        list.Load(s.Registers);
        // Unticking the first box of a pair unticks its partner too, so both 0x22 and 0x23 end up
        // deselected.
        list.SetTicked(34, false);  // INJECTOR TIME (RH)
        QVERIFY(!list.box(35).ticked);
        QCOMPARE(list.box(35).text, kBoxDisabled);
        list.WriteBack(s);
        QVERIFY(!s.Registers.RegisterSelected[0x22]);
        QVERIFY(!s.Registers.RegisterSelected[0x23]);
        QVERIFY(s.Registers.RegisterSelected[0x21]);
        QVERIFY(s.Registers.RegisterSelected[0x40]);
        // Unticked boxes show "SUPPORTED - DISABLED" on the engine screen,
        // except the last partner; ticked ones keep their picture.
        QCOMPARE(s.Engine.picture(0x22), int(PicSupported));
        QCOMPARE(s.Engine.picture(0x23), int(PicNotUsed));
        QCOMPARE(s.Engine.picture(0x21), int(PicNotUsed));
    }

    void writeBackLeavesNAPictures() {
        twtest::Sandbox sb;
        AppState& s = *sb.state;
        ValidAndSelected(s, {0x08, 0x09}, {0x08});
        // 0x0C is not valid, so WriteBack must keep its PicStreamed picture.
        s.Engine.setPicture(0x0C, PicStreamed);
        CustomDataList list;
        list.Load(s.Registers);
        list.WriteBack(s);
        // 0x09 is valid but unticked, so WriteBack marks it PicSupported.
        QCOMPARE(s.Engine.picture(0x09), int(PicSupported));
        QCOMPARE(s.Engine.picture(0x0C), int(PicStreamed));  // "N/A" box: untouched
        QVERIFY(s.Registers.RegisterSelected[0x08]);
        QVERIFY(!s.Registers.RegisterSelected[0x09]);
    }
};

QTEST_MAIN(TestCustomData)
#include "tst_custom_data.moc"
