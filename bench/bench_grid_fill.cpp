// The grid component against a bare vector-backed table model: filling 20,000 rows x 5 columns
// and showing them, and loading a large five-sheet workbook (a backup of 100,000 records).
#include <benchmark/benchmark.h>

#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QTableView>
#include <QTemporaryDir>
#include <vector>

#include "components/grid.h"

namespace {

constexpr int kRows = 20000;
constexpr int kCols = 5;

QString TextOf(int r, int c) { return QStringLiteral("活动%1-%2\r要求").arg(r).arg(c); }

// The baseline: one QString per cell in plain vectors, nothing else.
class BareModel : public QAbstractTableModel {
public:
    int rowCount(const QModelIndex& = {}) const override { return int(rows_.size()); }
    int columnCount(const QModelIndex& = {}) const override { return kCols; }
    QVariant data(const QModelIndex& i, int role) const override {
        if (role != Qt::DisplayRole) return {};
        QString t = rows_[size_t(i.row())][size_t(i.column())];
        return t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    }
    void Fill() {
        beginResetModel();
        rows_.assign(kRows, std::vector<QString>(kCols));
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kCols; ++c) rows_[size_t(r)][size_t(c)] = TextOf(r, c);
        endResetModel();
    }

private:
    std::vector<std::vector<QString>> rows_;
};

void BM_BareModelFillAndShow(benchmark::State& state) {
    for (auto _ : state) {
        BareModel model;
        QTableView view;
        view.resize(800, 600);
        view.setModel(&model);
        view.verticalHeader()->setDefaultSectionSize(38);
        view.show();
        model.Fill();
        QCoreApplication::processEvents();
        view.repaint();
    }
}
BENCHMARK(BM_BareModelFillAndShow)->Unit(benchmark::kMillisecond);

void BM_GridFillAndShow(benchmark::State& state) {
    for (auto _ : state) {
        ui::Cell grid;
        grid.resize(800, 600);
        grid.SetCols(kCols);
        grid.SetRows(0);
        grid.SetEditingOptions();
        grid.SetDefaultRowHeight(38);
        for (int c = 0; c < kCols; ++c) {
            grid.SetCellAlign(c, -2, ui::AlignCenter);
            grid.SetCellWrap(c, -2, 1);
        }
        grid.show();
        grid.SetRows(kRows);
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kCols; ++c) grid.SetCellText(c, r, TextOf(r, c));
        grid.Redraw();
        grid.SetCurrentCell(0, 1);
        grid.SetCurrentCell(0, 0);
        QCoreApplication::processEvents();
        grid.View()->repaint();
    }
}
BENCHMARK(BM_GridFillAndShow)->Unit(benchmark::kMillisecond);

// Five sheets as the backup writes them: 20,000 records each, numbers and texts.
QString WriteBackup(const QTemporaryDir& dir) {
    ui::Cell grid;
    const char* names[] = {"SJ", "HD", "JH", "BW", "MM"};
    for (int k = 0; k < 5; ++k) {
        grid.InsertSheet(QString::number(k + 1), 1);
        grid.SetSheetName(k, names[k]);
        grid.SetCurrentSheet(k);
        grid.SetRows(0);
        grid.SetCols(0);
        grid.SetRows(20000);
        grid.SetCols(6);
        for (int r = 0; r < 20000; ++r) {
            grid.SetCellValue(0, r, r);
            for (int c = 1; c < 6; ++c) {
                grid.SetCellType(c, r, 1);
                grid.SetCellText(c, r, c == 1 ? QStringLiteral("2007-5-%1").arg(r % 28 + 1)
                                              : QStringLiteral("学习英语%1").arg(r * c));
            }
        }
    }
    const QString path = dir.filePath("backup.DKW");
    grid.SaveGridFile(path);
    return path;
}

void BM_LoadBackupWorkbook(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = WriteBackup(dir);
    ui::Cell grid;
    for (auto _ : state) grid.LoadGridFile(path);
    state.counters["records"] = 100000;
}
BENCHMARK(BM_LoadBackupWorkbook)->Unit(benchmark::kMillisecond);

void BM_SaveBackupWorkbook(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = WriteBackup(dir);
    ui::Cell grid;
    grid.LoadGridFile(path);
    for (auto _ : state) grid.SaveGridFile(dir.filePath("again.DKW"));
}
BENCHMARK(BM_SaveBackupWorkbook)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
