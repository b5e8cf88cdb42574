// Writes the fuzz targets' seeds into <folder>/<target>/, each made by the program itself: a
// backup of a small planner and of an empty one, the layout the week print saves (default and
// with changed sizes), a workbook with several sheets and settings, and the shipped skins.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <cstdio>

#include "components/grid.h"
#include "components/text_forms.h"
#include "fuzz_support.h"
#include "reports/backup_window.h"
#include "support/test_support.h"
#include "weekview/main_window.h"

namespace {

// Root of the seed tree. Main sets it from the command line before the first call of Seed.
QString g_out;

// Makes the target's folder on the way, so the returned path can be written at once.
QString Seed(const QString& target, const QString& name) {
    QDir().mkpath(QDir(g_out).filePath(target));
    return QDir(g_out).filePath(target + '/' + name);
}

void Copy(const QString& from, const QStringList& to) {
    for (const QString& path : to) {
        // QFile::copy refuses to overwrite, so an old seed has to go first or a second run would
        // not refresh it.
        QFile::remove(path);
        if (!QFile::copy(from, path)) std::fprintf(stderr, "cannot copy %s\n", qPrintable(path));
    }
}

void Backup(testing_support::ProgramFolder& pf, const QString& name) {
    testing_support::MessageRecorder msgs;
    FormDRDC w;
    w.Activate();
    const QString file = pf.File(name);
    // The path goes into the field before the click, so that the button's handler finds it there.
    w.Txt3->setText(file);
    w.cmdO->click();
    Copy(file, {Seed("restore", name), Seed("gridfile", name)});
}

void PrintedLayouts(testing_support::ProgramFolder& pf) {
    ui::Cell::SetPrinterHook([&](QPrinter& printer, bool) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pf.File("week.pdf"));
        return true;
    });
    testing_support::MessageRecorder msgs;
    Form0 w;
    w.Load();
    w.Activate();
    w.CmdA_Click(1);
    // Copied before the sizes change, because the second print writes the same JH.PZT again.
    Copy(pf.File("JH.PZT"), {Seed("weekpzt", "JH.PZT"), Seed("gridfile", "JH.PZT")});
    w.Cell1->SetColWidth(0, 80);
    w.Cell1->SetColWidth(3, 200);
    w.Cell1->SetRowHeight(1, 90);
    w.CmdA_Click(1);
    Copy(pf.File("JH.PZT"), {Seed("weekpzt", "JH-sized.PZT"), Seed("gridfile", "JH-sized.PZT")});
    // The hook is global and holds a reference to pf, so it has to be taken down before that
    // folder goes away.
    ui::Cell::SetPrinterHook({});
}

// Builds a grid with many kinds of stored data for the file reader. Row -1 addresses a column's
// title and row -2 the whole column, so titles, column defaults and single cells all end up in the
// seed.
void Workbook(testing_support::ProgramFolder& pf) {
    ui::Cell cell;
    cell.SetCols(4);
    cell.SetRows(5);
    cell.SetCellText(0, -1, QStringLiteral("开始时间"));
    cell.SetCellText(0, 0, QStringLiteral("读书《论语》"));
    cell.SetCellValue(1, 0, 3.5);
    cell.SetCellValue(2, 0, -1);
    // The type is part of the cell's format, so the text set next leaves it in place. Set as text,
    // 007 keeps its zeros.
    cell.SetCellType(3, 0, 1);
    cell.SetCellText(3, 0, QStringLiteral("007"));
    cell.SetCellTag(0, 1, QStringLiteral("10"));
    cell.SetCellText(1, 1, QStringLiteral("两行\r第二行 \"引号\" \\ \t"));
    cell.SetCellColors(1, 1, ui::RGB(255, 0, 0), ui::RGB(230, 220, 255));
    cell.SetCellAlign(2, -2, ui::AlignCenter);
    cell.SetCellWrap(1, -2, 1);
    cell.SetCellLocked(0, -2, true);
    cell.SetCellFont(2, 2, 12, true, QStringLiteral("黑体"));
    cell.SetColWidth(1, 150);
    cell.SetRowHeight(2, 33);
    cell.DrawRangeBorder(0, 1, 2, 3, 1, 1, ui::RGB(0, 0, 0));
    // Two sheets go in at index 1; the sheet filled so far lies before them and stays current.
    cell.InsertSheet(QStringLiteral("1"), 2);
    cell.SetSheetName(1, QStringLiteral("第二页"));
    // From here on, sizes and texts belong to the inserted sheet, which has its own column and row
    // counts.
    cell.SetCurrentSheet(1);
    cell.SetCols(2);
    cell.SetRows(2);
    cell.SetCellText(1, 1, QStringLiteral("😀 emoji"));
    const QString file = pf.File("book.grid");
    cell.SaveGridFile(file);
    Copy(file, {Seed("gridfile", "book.grid")});
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <seed folder>\n", argv[0]);
        return 2;
    }
    // Widgets need the application object, so this comes before the first window or grid.
    fuzz::Init(&argc, &argv);
    g_out = QString::fromLocal8Bit(argv[1]);
    {
        // The block ends the empty program folder before the filled one is created.
        testing_support::ProgramFolder empty;
        Backup(empty, "empty.DKW");
    }
    testing_support::ProgramFolder pf;
    fuzz::FillPlanner(pf.Db());
    Backup(pf, "planner.DKW");
    PrintedLayouts(pf);
    Workbook(pf);
    const QDir skins(QStringLiteral(QINGHE_SOURCE_DIR "/skins"));
    for (const QString& name : skins.entryList({"*.SKN", "*.skn"}, QDir::Files))
        Copy(skins.filePath(name), {Seed("skin", name)});
    return 0;
}
