/*
 * Checks the function keys of the planning grids: F7 writes the grid to an .HTM file, F8 to an
 * .xls file, and F3 starts a print preview. The parameterized fixture fills a program folder,
 * builds one of three windows by its index and sends the keys through the grid's KeyDown signal,
 * while a printer hook counts the previews. Two further tests call planning::GridKeyDown directly
 * on a one-cell grid, with file names that must not produce a file.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPrinter>
#include <functional>
#include <memory>

#include "components/grid.h"
#include "planning/activity_window.h"
#include "planning/daily_plan_window.h"
#include "planning/grid_keys.h"
#include "planning/time_blocks_window.h"
#include "support/test_support.h"

using testing_support::MessageRecorder;
using testing_support::ProgramFolder;

namespace {

// One row of the test table. The two functions hide the concrete window type, so a single test
// body can drive three unrelated form classes.
struct Window {
    const char* what;
    std::function<std::unique_ptr<ui::Form>()> make;
    std::function<ui::Cell*(ui::Form&)> grid;
    QString exportName;
};

class GridKeys : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        pf.AddBlock("1", QStringLiteral("早读"), "07:00", "08:00");
        pf.AddActivity("HD001", QStringLiteral("跑步"), QStringLiteral("3-运动"), 0, 0xff00);
        printed = 0;
        // The hook is static and captures this, so it must not outlive the fixture; TearDown
        // replaces it with an empty one. Sending the output to a PDF in the program folder keeps
        // the preview away from a real printer.
        ui::Cell::SetPrinterHook([this](QPrinter& printer, bool) {
            ++printed;
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pf.File("preview.pdf"));
            return true;
        });
    }
    void TearDown() override { ui::Cell::SetPrinterHook({}); }

    static std::vector<Window> Windows() {
        return {
            {"time blocks", [] { return std::make_unique<FormSJHF>(); },
             [](ui::Form& f) { return static_cast<FormSJHF&>(f).Cell1; }, QStringLiteral("时间划分")},
            {"activities", [] { return std::make_unique<FormHDXM>(); },
             [](ui::Form& f) { return static_cast<FormHDXM&>(f).Cell1; }, QStringLiteral("活动项目")},
            {"daily plan", [] { return std::make_unique<FormMRJH>(QDate(2007, 5, 22)); },
             [](ui::Form& f) { return static_cast<FormMRJH&>(f).Cell1; },
             QStringLiteral("2007-5-22 活动计划")},
        };
    }

    ProgramFolder pf;
    int printed = 0;
};

TEST_P(GridKeys, F7AndF8WriteTheFilesAndSayWhereF3Previews) {
    const Window w = Windows()[GetParam()];
    MessageRecorder messages;
    std::unique_ptr<ui::Form> form = w.make();
    form->Load();
    form->Activate();
    ui::Cell* grid = w.grid(*form);

    // KeyDown takes the key by reference, hence a named variable instead of the constant; the
    // later check on key proves that the handler did not change it.
    int key = ui::VK_F7;
    emit grid->KeyDown(key);
    key = ui::VK_F8;
    emit grid->KeyDown(key);
    EXPECT_EQ(key, ui::VK_F8) << "the code is left unchanged";
    const QString html = pf.File(w.exportName + ".HTM");
    const QString xls = pf.File(w.exportName + ".xls");
    EXPECT_TRUE(QFile::exists(html)) << w.what;
    EXPECT_TRUE(QFile::exists(xls)) << w.what;
    EXPECT_EQ(messages.Texts(ui::MessageKind::Plain),
              QStringList({html + QStringLiteral("已保存！"), xls + QStringLiteral("已保存！")}))
        << w.what << " " << messages.Texts().join('|').toStdString();

    key = ui::VK_F3;
    emit grid->KeyDown(key);
    EXPECT_EQ(printed, 1) << w.what;
    key = ui::VK_F1;
    emit grid->KeyDown(key);
    // Still the two messages of F7 and F8: neither the preview nor the unhandled F1 may add one.
    EXPECT_EQ(messages.Count(), 2) << w.what;
}

INSTANTIATE_TEST_SUITE_P(PlanningWindows, GridKeys, ::testing::Values(0, 1, 2));

TEST(GridKeysExport, AFailedExportShowsNothing) {
    ProgramFolder pf;
    MessageRecorder messages;
    ui::Cell grid;
    grid.SetCols(1);
    grid.SetRows(1);
    // The name names a file only: never one in another folder, even one that exists.
    ASSERT_TRUE(QDir(pf.Path()).mkdir(QStringLiteral("子")));
    for (const QString& name : {QStringLiteral("a\\b 活动计划"), QStringLiteral("子/文件 活动计划"),
                                QStringLiteral("../上级 活动计划")}) {
        for (int key : {int(ui::VK_F7), int(ui::VK_F8)}) planning::GridKeyDown(grid, key, name);
    }
    EXPECT_EQ(messages.Count(), 0);
    // The folder exists, so a writer that accepted the slash would have succeeded and left a file
    // here.
    EXPECT_TRUE(QDir(pf.File(QStringLiteral("子"))).isEmpty());
    EXPECT_FALSE(QFile::exists(pf.File(QStringLiteral("../上级 活动计划.HTM"))));
}

}  // namespace

namespace {

// A name the file system cannot hold (over 255 bytes) is refused with a reason, not in silence.
TEST(GridKeysExport, ANameTooLongForTheFileSystemSaysWhy) {
    ProgramFolder pf;
    MessageRecorder messages;
    ui::Cell grid;
    grid.SetCols(1);
    grid.SetRows(1);
    // Each of the 80 repeated characters takes three bytes in UTF-8. The base name still fits into
    // 255 bytes, and the four bytes of the extension push it over.
    const QString name = QString(80, QChar(0x6D3B)) + QStringLiteral(" 活动计划");  // 252 bytes + ext
    for (int key : {int(ui::VK_F7), int(ui::VK_F8)}) planning::GridKeyDown(grid, key, name);
    const QStringList shown = messages.Texts(ui::MessageKind::Exclamation);
    ASSERT_EQ(shown.size(), 2);
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("文件名太长"))) << shown[0].toStdString();
    // The name alone is 85 characters long, so a message under 80 cannot be quoting it in full.
    EXPECT_LT(shown[0].size(), 80);
    EXPECT_TRUE(QDir(pf.Path()).entryList({QStringLiteral("*.HTM"), QStringLiteral("*.xls")}).isEmpty());
}

}  // namespace
