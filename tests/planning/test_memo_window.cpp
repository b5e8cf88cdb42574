// The daily memo window driven through its handlers.
#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QPushButton>

#include "components/text_forms.h"
#include "planning/memo_window.h"
#include "support/test_support.h"

namespace {

using testing_support::MessageRecorder;
using testing_support::ProgramFolder;

const QString kRefused = QStringLiteral("当前日期的备忘没有正确读入，不能更新。");

class MemoTest : public ::testing::Test {
protected:
    // Takes a QVariant so that a test can store a null memo, which is what makes a load fail.
    void AddMemo(const QDate& day, const QVariant& text) {
        pf.Exec("INSERT INTO BW (RQ, Memo) VALUES (?, ?)", {day, text});
    }
    // Rows come in insertion order, so a test can tell the first memo of a date from a second one.
    // A null memo reads as "<null>", distinct from an empty text.
    QStringList Memos(const QDate& day) {
        return pf.Column("SELECT Memo FROM BW WHERE RQ = ? ORDER BY rowid", {day});
    }

    ProgramFolder pf;
    MessageRecorder msgs;
    const QDate today = QDate::currentDate();
};

TEST_F(MemoTest, OpensAtTodayWithTodaysMemo) {
    AddMemo(today, "今天要记的事");
    // A memo on another date must not leak into the text shown for today.
    AddMemo(today.addDays(-3), "别的日子");
    FormBWL w;
    w.Load();
    EXPECT_EQ(w.D1->Value(), today);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("备忘录  ") + ui::LongDate(today) + " " +
                                   ui::WeekdayText(today));
    EXPECT_EQ(w.Text1->toPlainText(), QStringLiteral("今天要记的事"));
    EXPECT_EQ(w.cmdSV->text(), QStringLiteral("更新(&U) "));
    EXPECT_EQ(msgs.Count(), 0);
}

TEST_F(MemoTest, UpdateTwiceKeepsOneRowAndShowsNoMessage) {
    FormBWL w;
    w.Load();
    w.Text1->setPlainText("第一稿");
    w.cmdSV->click();
    w.Text1->setPlainText("第二稿\n两行");
    w.cmdSV->click();
    // The first click has to insert and the second has to update; an insert on both would leave
    // two rows here.
    EXPECT_EQ(Memos(today), QStringList({"第二稿\n两行"}));
    EXPECT_EQ(w.Text1->toPlainText(), QStringLiteral("第二稿\n两行"));
    EXPECT_EQ(msgs.Count(), 0);
}

TEST_F(MemoTest, EmptyBoxStoresEmptyMemoThatLoadsAgain) {
    FormBWL w;
    w.Load();
    ASSERT_TRUE(w.Text1->toPlainText().isEmpty());
    w.cmdSV_Click();
    EXPECT_EQ(Memos(today), QStringList({""}));
    // One day forward and one back forces a fresh load of today, so the empty text checked below
    // comes from the store and not from the untouched box.
    w.Cm3_Click();
    w.Cm2_Click();
    EXPECT_TRUE(w.Text1->toPlainText().isEmpty());
    EXPECT_EQ(msgs.Count(), 0);
}

TEST_F(MemoTest, DateWithTwoRowsShowsAndEditsTheFirst) {
    const QDate day = today.addDays(1);
    AddMemo(day, "第一条");
    AddMemo(day, "第二条");
    FormBWL w;
    w.Load();
    w.Cm3_Click();
    EXPECT_EQ(w.Text1->toPlainText(), QStringLiteral("第一条"));
    w.Text1->setPlainText("改过的");
    w.cmdSV_Click();
    // Only the row that was shown may change. An update by date alone would overwrite both memos.
    EXPECT_EQ(Memos(day), QStringList({"改过的", "第二条"}));
}

TEST_F(MemoTest, NavigationReloadsAndDropsTypedText) {
    AddMemo(today, "存好的");
    AddMemo(today.addDays(7), "下周的");
    FormBWL w;
    w.Load();
    EXPECT_EQ(w.Cm1->toolTip(), QStringLiteral("上一周"));
    EXPECT_EQ(w.Cm2->toolTip(), QStringLiteral("前一天"));
    EXPECT_EQ(w.Cm3->toolTip(), QStringLiteral("后一天"));
    EXPECT_EQ(w.Cm4->toolTip(), QStringLiteral("下一周"));

    const struct {
        QPushButton* button;
        int days;
    } moves[] = {{w.Cm1, -7}, {w.Cm2, -1}, {w.Cm3, 1}, {w.Cm4, 7}};
    for (const auto& m : moves) {
        // Each round starts from today, and setting the date also reloads the memo, which discards
        // the text typed in the round before.
        w.D1->SetValue(today);
        EXPECT_EQ(w.Text1->toPlainText(), QStringLiteral("存好的"));
        w.Text1->setPlainText("没存的");
        m.button->click();
        EXPECT_EQ(w.D1->Value(), today.addDays(m.days));
        // Only the date seven days ahead has a memo; the other three moves must empty the box
        // instead of keeping the typed text.
        EXPECT_EQ(w.Text1->toPlainText(), m.days == 7 ? QStringLiteral("下周的") : QString());
        EXPECT_EQ(w.windowTitle(), QStringLiteral("备忘录  ") + ui::LongDate(today.addDays(m.days)) +
                                       " " + ui::WeekdayText(today.addDays(m.days)));
    }
    w.D1->SetValue(today);
    EXPECT_EQ(w.Text1->toPlainText(), QStringLiteral("存好的"));
    // The typed text was dropped on each move and never saved on the way.
    EXPECT_EQ(Memos(today), QStringList({"存好的"}));
    EXPECT_EQ(msgs.Count(), 0);
}

TEST_F(MemoTest, UpdateIsRefusedAfterFailedLoad) {
    const QDate broken = today.addDays(1);
    AddMemo(broken, QVariant());  // a memo without a value cannot be shown
    AddMemo(today, "今天的");
    FormBWL w;
    w.Load();
    // This unsaved text is the danger: after the failed load it must not be written to either
    // date.
    w.Text1->setPlainText("今天改了没存");
    w.Cm3->click();
    ASSERT_EQ(msgs.Count(), 1);  // the load's failure
    // The date moves on although its memo could not be read, so the window now stands on a day
    // whose stored content it does not know.
    EXPECT_EQ(w.D1->Value(), broken);

    w.cmdSV->click();
    EXPECT_EQ(msgs.Last(), kRefused);
    // The refused update left the null in place instead of replacing it with whatever the box
    // held.
    EXPECT_EQ(Memos(broken), QStringList({"<null>"}));
    EXPECT_EQ(Memos(today), QStringList({"今天的"}));

    // A load that succeeds allows updating again.
    w.Cm2->click();
    // Drops the earlier failure and refusal, so the count below covers the update alone.
    msgs.Clear();
    w.Text1->setPlainText("新的");
    w.cmdSV->click();
    EXPECT_EQ(Memos(today), QStringList({"新的"}));
    EXPECT_EQ(msgs.Count(), 0);
}

TEST_F(MemoTest, FailedFirstLoadIsShownAndWindowOpens) {
    AddMemo(today, QVariant());
    FormBWL w;
    w.Load();
    EXPECT_EQ(msgs.Count(), 1);
    EXPECT_EQ(w.D1->Value(), today);
    // The refusal also holds when the very first load fails, before any memo was shown.
    w.cmdSV_Click();
    EXPECT_EQ(msgs.Last(), kRefused);
}

}  // namespace
