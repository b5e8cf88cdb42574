// Every planning window has its caption from the moment it is built, before any load, and keeps
// it when its first load or activation fails.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "planning/activity_window.h"
#include "planning/daily_plan_window.h"
#include "planning/memo_window.h"
#include "planning/project_plan_window.h"
#include "planning/time_blocks_window.h"
#include "planning/week_names_window.h"
#include "support/test_support.h"

namespace {

struct Caption {
    const char* label;
    std::function<std::unique_ptr<ui::Form>()> make;
    QString title;
};
void PrintTo(const Caption& c, std::ostream* os) { *os << c.label; }

class Captions : public ::testing::TestWithParam<Caption> {};

TEST_P(Captions, FromConstruction) {
    testing_support::ProgramFolder pf;
    testing_support::MessageRecorder msgs;
    auto form = GetParam().make();
    EXPECT_EQ(form->windowTitle(), GetParam().title);
}

INSTANTIATE_TEST_SUITE_P(
    Windows, Captions,
    ::testing::Values(
        Caption{"TimeBlocks", [] { return std::make_unique<FormSJHF>(); }, "作息时间划分"},
        Caption{"Activities", [] { return std::make_unique<FormHDXM>(); }, "没置活动项目"},
        Caption{"DailyPlan",
                [] { return std::make_unique<FormMRJH>(QDate(2024, 5, 6)); }, "每日活动计划"},
        Caption{"ProjectPlan", [] { return std::make_unique<FormXMJH>(); }, "项目活动计划"},
        Caption{"WeekNames", [] { return std::make_unique<FormMZMM>(); }, "每周命名"},
        Caption{"Memo", [] { return std::make_unique<FormBWL>(); }, "备忘录"}),
    [](const auto& p) { return std::string(p.param.label); });

TEST(DailyPlanCaption, StaysWhenTheActivationFails) {
    testing_support::ProgramFolder pf;
    testing_support::MessageRecorder msgs;
    pf.Exec("DROP TABLE SJ");
    // The picker already shows today, so no date change loads the plans before the failure.
    FormMRJH w(QDate::currentDate());
    w.Load();
    w.Activate();
    ASSERT_EQ(msgs.Count(), 1);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("每日活动计划"));
}

}  // namespace
