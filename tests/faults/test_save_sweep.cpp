// Every replacing save, run with each of its file writes, syncs, truncations and deletions
// failing in turn (once, for good, or as a killed process): the database afterwards is exactly
// as before the save or exactly as after it, and sound.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "components/grid.h"
#include "faults/sweep.h"
#include "planning/daily_plan_window.h"
#include "planning/memo_window.h"
#include "planning/project_plan_window.h"
#include "planning/time_blocks_window.h"
#include "planning/week_names_window.h"
#include "reports/backup_window.h"
#include "weekview/main_window.h"

namespace {

using faults::Fire;
using testing_support::FaultMode;
using testing_support::MessageRecorder;

const QDate kDay(2024, 5, 6);  // a Monday
const QString kSaved = QStringLiteral("保存完毕!");
const QString kRestored = QStringLiteral("恢复已正确完成");
const QString kBackedUp = QStringLiteral("备份已正确完成");

// Fifteen rows over the six tables; the suffix and the plan count make a second, different set.
void Fill(store::Database& db, const QString& s = QString(), int plans = 4) {
    const struct {
        const char* no;
        const char* name;
        QTime start, end;
    } blocks[] = {{"1", "上午", QTime(8, 0), QTime(10, 0)},
                  {"2", "中午", QTime(12, 0), QTime(13, 0)},
                  {"3", "下午", QTime(14, 0), QTime(16, 0)}};
    for (const auto& b : blocks)
        db.Execute("INSERT INTO SJ (SJKH, SJKM, SJ0, SJ1) VALUES (?, ?, ?, ?)",
                   {b.no, QString::fromUtf8(b.name) + s, b.start, b.end});
    const char* activities[][3] = {
        {"A01", "读书", "2-学习"}, {"A02", "跑步", "3-运动"}, {"A03", "写作", "1-工作"}};
    for (const auto& a : activities)
        db.Execute("INSERT INTO HD (HDBH, HDMC, HDLB, SFWC, FRGB) VALUES (?, ?, ?, 0, 255)",
                   {a[0], QString::fromUtf8(a[1]), QString::fromUtf8(a[2])});
    const struct {
        QDate day;
        const char* block;
        const char* activity;
        const char* requirement;
        int grade;
    } plan[] = {{kDay, "1", "读书", "第一章", 3},
                {kDay, "2", "跑步", "五公里", 1},
                {kDay, "3", "写作", "草稿", 2},
                {kDay.addDays(1), "1", "读书", "第二章", 4}};
    // The table has four plans, and a larger count is capped there. WriteBackup asks for 3, so its
    // set lacks the plan of the second day.
    for (int i = 0; i < plans && i < 4; ++i)
        db.Execute("INSERT INTO JH (RQ, SJKH, HDMC, HDYQ, ZYDJ) VALUES (?, ?, ?, ?, ?)",
                   {plan[i].day, plan[i].block, QString::fromUtf8(plan[i].activity),
                    QString::fromUtf8(plan[i].requirement) + s, plan[i].grade});
    // This row depends on the day of the run. Before and after still compare, because both start
    // from the one template filled in the same test.
    db.Execute("INSERT INTO BW (RQ, Memo) VALUES (?, ?)", {QDate::currentDate(), "今天" + s});
    db.Execute("INSERT INTO BW (RQ, Memo) VALUES (?, ?)", {kDay, "那天" + s});
    db.Execute("INSERT INTO MM (KSRQ, JSRQ, MM) VALUES (?, ?, ?)",
               {kDay, kDay.addDays(6), "第一周" + s});
    db.Execute("INSERT INTO MM (KSRQ, JSRQ, MM) VALUES (?, ?, ?)",
               {kDay.addDays(7), kDay.addDays(13), "第二周" + s});
    db.Execute("INSERT INTO JM (jm) VALUES (?)", {"DKW1.SKN"});
}

// One save to sweep. The action opens and edits its window outside fire and hands over only the
// click, so the operations of loading are neither counted nor failed.
struct SaveCase {
    const char* name;
    faults::Action run;
    QString success;        // the text a completed save shows; empty: none
    bool restores = false;  // restores the backup that WriteBackup writes
};

// Built at the first call and kept, so references into it stay valid. The test parameter is an
// index into this list.
const std::vector<SaveCase>& Cases() {
    static const std::vector<SaveCase> cases = {
        {"TimeBlocks",
         [](const Fire& fire, MessageRecorder&) {
             FormSJHF w;
             w.Load();
             w.Activate();
             w.Cell1->SetCellText(3, 0, QStringLiteral("早上"));
             // Grid calls take the column first. Row 3 comes after the template's three blocks, so
             // the save has one block to rename and one to add, its start, end, number and name in
             // columns 0 to 3.
             const QStringList added = {"18:00", "19:00", "4", QStringLiteral("晚上")};
             for (int c = 0; c < 4; ++c) w.Cell1->SetCellText(c, 3, added[c]);
             fire([&] { w.cmdSV->click(); });
         },
         kSaved},
        {"WeekNames",
         [](const Fire& fire, MessageRecorder&) {
             FormMZMM w;
             w.Load();
             w.Activate();
             w.Cell1->SetCellText(2, 0, QStringLiteral("改名"));
             fire([&] { w.cmdSV->click(); });
         },
         kSaved},
        {"ProjectPlan",
         [](const Fire& fire, MessageRecorder&) {
             FormXMJH w;
             w.Load();
             w.Activate();  // opens 读书, the first activity not done
             w.Cell1->SetCellText(3, 0, QStringLiteral("第一章改"));
             w.Cell1->SetCellText(4, 1, "5");
             fire([&] { w.cmdSV->click(); });
         },
         kSaved},
        {"DailyPlan",
         [](const Fire& fire, MessageRecorder&) {
             FormMRJH w(kDay);
             w.Load();
             w.Activate();
             // Two edits and a deletion go into one click, so a save that stopped between them
             // would leave a state that is neither before nor after.
             w.Cell1->SetCellText(1, 0, QStringLiteral("跑步"));  // edits block 1's plan
             w.Cell1->SetCellText(1, 1, QString());               // deletes block 2's plan
             w.Cell1->SetCellText(2, 2, QStringLiteral("终稿"));  // edits block 3's plan
             fire([&] { w.cmdSV->click(); });
         },
         kSaved},
        {"Memo",
         [](const Fire& fire, MessageRecorder&) {
             // This save shows no text when it completes. The empty success text makes the test
             // demand that the undisturbed run reports nothing, and turns off the false success
             // check.
             FormBWL w;
             w.Load();
             w.Text1->setPlainText(QStringLiteral("新的备忘\n两行"));
             fire([&] { w.cmdSV->click(); });
         },
         QString()},
        {"Restore",
         [](const Fire& fire, MessageRecorder&) {
             FormDRDC w;
             w.Load();
             w.Activate();
             // Run empties the program folder each time, so the backup lies one level above it,
             // where Scratch puts its files: "../" leads from the work folder to there.
             w.Txt3->setText(pd::ProgramPath(QStringLiteral("../backup.DKW")));
             fire([&] { w.CmdI->click(); });
         },
         kRestored, true},
        {"ClearAll",
         [](const Fire& fire, MessageRecorder& msgs) {
             Form0 w;
             w.Load();
             w.Activate();
             // The answer has to be ready before the click that asks. Questions are left out of
             // the outcome's messages, so the undisturbed run still counts as silent.
             msgs.AnswerYes();
             fire([&] { w.Command9->click(); });
         },
         QString()},
    };
    return cases;
}

// A backup of the second set, written by the backup window itself.
void WriteBackup(faults::Sweep& sweep) {
    // A second sweep with its own folder holds the other set: texts with the suffix 乙 and three
    // plans in place of four. The restore therefore has something to change.
    faults::Sweep other;
    other.MakeTemplate([](store::Database& db) { Fill(db, QStringLiteral("乙"), 3); });
    // The action ignores fire, so no fault is armed and the position has no effect. Run also
    // points the program at the other sweep's folder; the next run of the caller's sweep points it
    // back.
    const faults::Outcome written = other.Run(
        [&](const Fire&, MessageRecorder&) {
            FormDRDC w;
            w.Load();
            w.Activate();
            w.Txt3->setText(sweep.Scratch(QStringLiteral("backup.DKW")));
            w.cmdO->click();
        },
        INT_MAX);
    // A failed ASSERT leaves only this function, so the caller has to ask HasFatalFailure before
    // it goes on.
    ASSERT_EQ(written.messages.size(), 1);
    ASSERT_TRUE(written.messages[0].startsWith(kBackedUp)) << written.messages[0].toStdString();
}

// Matches the beginning only, so a message may go on after the success text. An empty success text
// would match any message, which is why the callers test for it first.
bool Succeeded(const faults::Outcome& o, const QString& success) {
    for (const QString& m : o.messages)
        if (m.startsWith(success)) return true;
    return false;
}

using Param = std::tuple<int, faults::Variant>;

class SaveSweep : public ::testing::TestWithParam<Param> {};

TEST_P(SaveSweep, EndsBeforeOrAfterAndSoundAtEveryPosition) {
    const SaveCase& c = Cases()[size_t(std::get<0>(GetParam()))];
    const faults::Variant variant = std::get<1>(GetParam());
    const FaultMode mode = variant.mode;
    faults::Sweep sweep;
    sweep.MakeTemplate([](store::Database& db) { Fill(db); });
    if (c.restores) WriteBackup(sweep);
    if (HasFatalFailure()) return;
    // Run writes the bytes of this same file into each fresh work folder, so a database the save
    // left untouched gives an equal dump.
    const QStringList before = faults::DumpFile(sweep.Scratch(QStringLiteral("template.mdb")));

    // The save run to its end, with nothing failing, counts the positions.
    const faults::Outcome done = sweep.Run(c.run, INT_MAX, variant);
    // The variant matters even though nothing fails, because its ops decide what is counted: with
    // LockOnce the locks are positions too, so its sweep is numbered differently from that of
    // Once.
    const QStringList after = done.disk;
    ASSERT_EQ(done.integrity, "ok");
    // Were the two dumps equal, the checks below could not tell a lost save from a stored one.
    ASSERT_NE(after, before) << "the save changes nothing";
    if (!c.success.isEmpty())
        ASSERT_TRUE(Succeeded(done, c.success)) << done.messages.join('|').toStdString();
    else
        ASSERT_TRUE(done.messages.isEmpty()) << done.messages.join('|').toStdString();
    const int positions = done.counted;
    ASSERT_GT(positions, 0);
    RecordProperty("positions", positions);

    // Each counter stands for one kind of bad outcome. A position can raise several, so their sum
    // may exceed the number of bad positions.
    int mixed = 0, corrupt = 0, unlike = 0, falseSuccess = 0;
    QStringList details;
    // Keeps the first four findings for the failure text; the counters are raised apart from it
    // and miss none.
    auto note = [&](int n, const faults::Outcome& o, const QString& what) {
        if (details.size() < 4)
            details << QStringLiteral("position %1 (%2): %3; messages: %4")
                           .arg(n)
                           .arg(QString::fromLatin1(faults::OpName(o.op)), what,
                                o.messages.join(QStringLiteral(" | ")));
    };
    // Positions count from 1. Each run starts again from the template, so what one fault leaves
    // behind cannot reach the next position.
    for (int n = 1; n <= positions; ++n) {
        const faults::Outcome o = sweep.Run(c.run, n, variant);
        ASSERT_TRUE(o.fired) << "position " << n << " of " << positions << " was not reached";
        if (o.integrity != "ok") {
            ++corrupt;
            note(n, o, "integrity_check: " + o.integrity);
        }
        // Both end states are accepted, since a fault may strike before the change is final or
        // after it, as in the clean-up. Any third state means that part of a save was kept.
        if (o.disk != before && o.disk != after) {
            ++mixed;
            note(n, o,
                 "neither before nor after, against before " +
                     faults::FirstDifference(o.disk, before) + ", against after " +
                     faults::FirstDifference(o.disk, after));
        }
        // A difference means that the open connection sees something the file does not hold, such
        // as changes of a transaction left open. Run reads no live dump for a crash, so there is
        // nothing to compare.
        if (mode != FaultMode::Crash && o.live != o.disk) {
            ++unlike;
            note(n, o, "the program reads " + faults::FirstDifference(o.live, o.disk));
        }
        // Only a success reported over an unchanged database counts. The reverse, a stored save
        // that reports a failure, is let through, and a killed process has nobody to report to.
        if (mode != FaultMode::Crash && !c.success.isEmpty() && o.disk == before &&
            Succeeded(o, c.success)) {
            ++falseSuccess;
            note(n, o, "nothing was stored, yet the save reported success");
        }
    }
    EXPECT_EQ(mixed + corrupt + unlike + falseSuccess, 0)
        << positions << " positions: " << mixed << " mixed, " << corrupt << " corrupt, " << unlike
        << " read otherwise than stored, " << falseSuccess << " false successes\n"
        << details.join('\n').toStdString();
}

// Joins case and variant, as in TimeBlocksPersist. gtest needs these names to be unique and made
// of letters, digits and underscores, which new entries have to respect.
std::string Name(const ::testing::TestParamInfo<Param>& info) {
    return std::string(Cases()[size_t(std::get<0>(info.param))].name) +
           std::get<1>(info.param).name;
}

// Crosses the seven cases with the four variants, 28 tests in all. A new entry in either list
// joins the sweep with no change here.
INSTANTIATE_TEST_SUITE_P(Saves, SaveSweep,
                         ::testing::Combine(::testing::Range(0, int(Cases().size())),
                                            ::testing::ValuesIn(faults::kVariants)),
                         Name);

}  // namespace
