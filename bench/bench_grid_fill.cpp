// The grid component against a bare vector-backed table model: filling 20,000 rows x 5 columns
// and showing them, the texts made before the clock. (The workbook file: bench_grid_file.)
#include <benchmark/benchmark.h>

#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QTableView>
#include <vector>

#include "components/grid.h"
#include "components/text_forms.h"

namespace {

constexpr int kRows = 20000;
constexpr int kCols = 5;

const std::vector<QString>& Texts() {
    static const std::vector<QString> texts = [] {
        std::vector<QString> t;
        t.reserve(size_t(kRows) * kCols);
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kCols; ++c) t.push_back(QStringLiteral("活动%1-%2\r要求").arg(r).arg(c));
        return t;
    }();
    return texts;
}

const QString& TextOf(int r, int c) { return Texts()[size_t(r) * kCols + size_t(c)]; }

// The baseline: one QString per cell in plain vectors. `sameLook`: shown as the grid shows them
// (its default font, centred, wrapped, a current cell); otherwise in the view's defaults.
class BareModel : public QAbstractTableModel {
public:
    explicit BareModel(bool sameLook) : sameLook_(sameLook) {}
    int rowCount(const QModelIndex& = {}) const override { return int(rows_.size()); }
    int columnCount(const QModelIndex& = {}) const override { return kCols; }
    QVariant data(const QModelIndex& i, int role) const override {
        if (sameLook_ && role == Qt::FontRole) return font_;
        if (sameLook_ && role == Qt::TextAlignmentRole) return int(Qt::AlignCenter);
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
    QFont font_{QStringLiteral("宋体"), 8};
    bool sameLook_;
};

void BareModelFillAndShow(benchmark::State& state, bool sameLook) {
    for (auto _ : state) {
        BareModel model(sameLook);
        QTableView view;
        view.resize(800, 600);
        view.setModel(&model);
        view.verticalHeader()->setDefaultSectionSize(38);
        view.setWordWrap(sameLook);
        view.show();
        model.Fill();
        if (sameLook) {
            view.setCurrentIndex(model.index(1, 0));
            view.setCurrentIndex(model.index(0, 0));
        }
        QCoreApplication::processEvents();
        view.repaint();
        if (model.data(model.index(kRows - 1, kCols - 1), Qt::DisplayRole).toString().size() != TextOf(kRows - 1, kCols - 1).size())
            std::abort();
    }
}
// The floor of the pair: the same look as the grid, both filled, shown and painted once.
void BM_BareSameLook(benchmark::State& state) { BareModelFillAndShow(state, true); }
BENCHMARK(BM_BareSameLook)->Name("BM_grid_fill_floor/20000x5")->Unit(benchmark::kMillisecond);
// For reference, outside the pair: the view's defaults (no font, alignment, wrap or current cell).
void BM_BareDefaults(benchmark::State& state) { BareModelFillAndShow(state, false); }
BENCHMARK(BM_BareDefaults)->Name("BM_grid_fill_bare_defaults/20000x5")->Unit(benchmark::kMillisecond);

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
        if (grid.GetCellText(kCols - 1, kRows - 1) != TextOf(kRows - 1, kCols - 1)) std::abort();
    }
}
BENCHMARK(BM_GridFillAndShow)->Name("BM_grid_fill_program/20000x5")->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    ui::InstallFontSubstitutions();  // as the program does at start
    benchmark::Initialize(&argc, argv);
    Texts();
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
