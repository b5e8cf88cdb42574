// The floor of the planner's start-up: a bare Qt program that opens the same database file,
// counts its time blocks, and shows one window of the main window's size with a QTableView of
// as many empty cells as the week grid; it ends right after the table's first paint.
#include <sqlite3.h>

#include <QAbstractItemView>
#include <QAbstractTableModel>
#include <QApplication>
#include <QTableView>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>

namespace {
class EmptyCells : public QAbstractTableModel {
public:
    EmptyCells(int rows, int cols) : rows_(rows), cols_(cols) {}
    int rowCount(const QModelIndex& = {}) const override { return rows_; }
    int columnCount(const QModelIndex& = {}) const override { return cols_; }
    QVariant data(const QModelIndex&, int) const override { return {}; }

private:
    int rows_, cols_;
};

class QuitOnPaint : public QObject {
public:
    explicit QuitOnPaint(QWidget* viewport) : viewport_(viewport) {}
    bool eventFilter(QObject* obj, QEvent* e) override {
        if (obj == viewport_ && e->type() == QEvent::Paint && !done_) {
            done_ = true;
            // As the planner's timing hook does: end at once, without tearing down.
            QTimer::singleShot(0, qApp, [] {
                std::fflush(nullptr);
                std::_Exit(0);
            });
        }
        return false;
    }

private:
    QWidget* viewport_;
    bool done_ = false;
};
}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: startup_floor PD.mdb\n");
        return 2;
    }
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) return 1;
    sqlite3_stmt* st = nullptr;
    int blocks = 0;
    if (sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM SJ", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
        blocks = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);

    // The main window's client area and grid, in pixels (14805 × 9210 and 13290 × 9195 twips).
    QWidget window;
    window.setFixedSize(987, 614);
    EmptyCells model(blocks + 1, 8);
    QTableView view(&window);
    view.setModel(&model);
    view.setGeometry(0, 0, 886, 613);
    QuitOnPaint quit(view.viewport());
    app.installEventFilter(&quit);
    window.show();
    // Ends inside the loop, right after the first paint.
    return app.exec();
}
