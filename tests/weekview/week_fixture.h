// A program folder with a small planner for the week view's tests, and a statement counter.
#pragma once

#include <sqlite3.h>

#include <QDate>
#include <QString>
#include <memory>

#include "components/grid.h"
#include "appstate/app_state.h"
#include "support/test_support.h"
#include "weekview/main_window.h"

namespace weekview_test {

inline const QDate kMay22(2007, 5, 22);  // a Tuesday
constexpr ui::ColorRef kBlue = ui::RGB(0, 0, 255);
constexpr ui::ColorRef kGreen = ui::RGB(0, 255, 0);
constexpr ui::ColorRef kBlack = ui::RGB(0, 0, 0);
constexpr ui::ColorRef kWhite = ui::RGB(255, 255, 255);
constexpr ui::ColorRef kPlanBack = ui::RGB(230, 220, 255);

// Counts the SELECT statements run on the database, per table named after FROM.
class StatementCounter {
public:
    explicit StatementCounter(store::Database& db) : db_(db.Handle()) {
        sqlite3_trace_v2(db_, SQLITE_TRACE_STMT, &StatementCounter::Trace, this);
    }
    ~StatementCounter() { sqlite3_trace_v2(db_, 0, nullptr, nullptr); }
    int Selects(const QString& table) const {
        int n = 0;
        for (const QString& s : selects_)
            if (s.contains(QStringLiteral("FROM ") + table + QLatin1Char(' ')) ||
                s.endsWith(QStringLiteral("FROM ") + table))
                ++n;
        return n;
    }
    int AllSelects() const { return int(selects_.size()); }
    void Reset() { selects_.clear(); }

private:
    static int Trace(unsigned, void* self, void* stmt, void*) {
        const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(stmt));
        const QString text = QString::fromUtf8(sql ? sql : "").simplified();
        if (text.startsWith(QStringLiteral("SELECT"), Qt::CaseInsensitive))
            static_cast<StatementCounter*>(self)->selects_ << text;
        return 0;
    }
    sqlite3* db_;
    QStringList selects_;
};

// Blocks numbered 1, 10, 2; activities of two categories; plans around 2007-05-22, a memo,
// an empty memo and overlapping week names.
class WeekFixture {
public:
    explicit WeekFixture(bool withBlocks = true) {
        if (withBlocks) {
            pf.AddBlock("1", "早晨", "08:00", "09:00");
            pf.AddBlock("10", "晚上", "20:00", "21:30");
            pf.AddBlock("2", "上午", "09:00", "11:00");
        }
        pf.AddActivity("A001", "读书", "2-学习", 0, kBlue);
        pf.AddActivity("A002", "午睡", "6-休息", 0, kBlack);
        pf.AddActivity("A003", "跑步", "3-运动", 0, kGreen);
        pf.AddPlan(kMay22, "1", "读书", "第三章");
        pf.AddPlan(kMay22, "2", "午睡", "");
        pf.AddPlan(kMay22.addDays(1), "10", "散步", "公园");  // activity not in the catalogue
        pf.AddPlan(kMay22.addDays(2), "1", "跑步", "5公里");   // a slot with two plans
        pf.AddPlan(kMay22.addDays(2), "1", "读书", "第二份");
        pf.Exec("INSERT INTO BW (RQ, Memo) VALUES (?, ?)", {kMay22, QStringLiteral("交报告")});
        pf.Exec("INSERT INTO BW (RQ, Memo) VALUES (?, ?)", {kMay22.addDays(1), QString()});
        // Stored first although it starts later than the second range.
        AddWeekName(QDate(2007, 5, 21), QDate(2007, 5, 31), "冲刺周");
        AddWeekName(QDate(2007, 5, 20), QDate(2007, 5, 26), "第一周");
        AddWeekName(QDate(2007, 5, 24), QDate(2007, 5, 30), "后半周");
    }

    void AddWeekName(const QDate& from, const QDate& to, const QString& name) {
        pf.Exec("INSERT INTO MM (KSRQ, JSRQ, MM) VALUES (?, ?, ?)", {from, to, name});
    }

    // The main window loaded, set to the date and activated once (the first rebuild).
    std::unique_ptr<Form0> OpenWindow(const QDate& date = kMay22) {
        auto w = std::make_unique<Form0>();
        w->Load();
        w->D1->SetValue(date);
        w->Activate();
        return w;
    }

    testing_support::ProgramFolder pf;
    testing_support::MessageRecorder msgs;
};

}  // namespace weekview_test
