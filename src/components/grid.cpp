/*
 * Implements the grid widget: a workbook of sheets, of which the current one is shown through a Qt
 * model and table view. Cell contents and formats change in the workbook first, and the model is
 * then told what to repaint; changes of shape run between the model's begin and end calls. The
 * current cell lives in Impl, and SyncView pushes it to the view under a Sync guard, so that the
 * view's own signals are not taken for user input. Reading contents, saving and printing first
 * commit an open editor, so text still being typed is not missed.
 */
#include "components/grid.h"

#include <QFileInfo>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "components/busy.h"
#include "components/grid_export.h"
#include "components/grid_file.h"
#include "components/grid_model.h"
#include "components/grid_print.h"
#include "components/grid_view.h"

namespace ui {

using namespace grid;

// Red sits in the lowest byte: 0x0000ff is pure red and 0xff0000 pure blue.
QColor ToQColor(ColorRef c) { return QColor(int(c & 0xff), int((c >> 8) & 0xff), int((c >> 16) & 0xff)); }

namespace {

const QString kPreparingPreview = QStringLiteral("正在准备打印预览……");

Cell::PrinterHook& Hook() {
    static Cell::PrinterHook hook;
    return hook;
}

// Holds the format by value, because a cell's fmt is only a number in the workbook's format table,
// and a load may replace that table between copy and paste.
struct CopiedCell {
    CellData content;  // fmt unused
    Format format;
};

}  // namespace

struct Cell::Impl {
    Cell* q;
    Workbook wb;
    grid::GridModel* model = nullptr;
    GridView* view = nullptr;
    int curRow = -1, curCol = -1;
    // A counter lets guards nest: an inner one that ends leaves the outer one in force.
    int syncing = 0;  // > 0 while the component itself changes the view
    bool resyncQueued = false;
    QRect selection;  // x = column, y = row; null when none
    std::vector<CopiedCell> copy;
    int copyCols = 0, copyRows = 0;

    explicit Impl(Cell* cell) : q(cell) {}

    // Looked up anew on each call. A reference kept across InsertSheet, a sheet switch or a load
    // would dangle or name the wrong sheet.
    Sheet& S() { return wb.Cur(); }
    const Sheet& S() const { return wb.Cur(); }
    int Rows() const { return S().RowCount(); }
    int Cols() const { return S().cols; }

    struct Sync {
        Impl* d;
        explicit Sync(Impl* impl) : d(impl) { ++d->syncing; }
        ~Sync() { --d->syncing; }
    };

    // The view follows the component's current cell, never the other way round.
    void SyncView() {
        Sync guard(this);
        auto* sm = view->selectionModel();
        if (curRow >= 0 && curCol >= 0 && curRow < Rows() && curCol < Cols())
            sm->setCurrentIndex(model->index(curRow, curCol), QItemSelectionModel::ClearAndSelect);
        else
            sm->clear();
    }

    // Runs SyncView once the event loop is back, however often it was asked for in between.
    void QueueResync() {
        if (resyncQueued) return;
        resyncQueued = true;
        QTimer::singleShot(0, q, [this] {
            resyncQueued = false;
            SyncView();
        });
    }

    void OnViewCurrent(const QModelIndex& index) {
        // Under a guard the view's moves are side effects of a change made here, such as Qt
        // choosing a new current cell when rows go. They must not overwrite curRow and curCol.
        if (syncing) return;
        const int row = index.isValid() ? index.row() : -1;
        const int col = index.isValid() ? index.column() : -1;
        const int old = curRow;
        // Both are stored before the signal, so a handler that asks for the current cell gets the
        // new one. A move within the same row raises no signal.
        curRow = row;
        curCol = col;
        if (old != row) {
            emit q->RowChanged(old, row);
            // The handler may have changed rows; the view finishes its click afterwards.
            QueueResync();
        }
    }

    // `fresh`: right after a model reset, when every row's section has the header's default
    // size; setting the default then resizes them all, so only the rows with a height of their
    // own are left (a 100,000-row sheet would otherwise be asked for every row).
    void ApplyRowHeights(bool fresh = false) {
        Sync guard(this);
        const Sheet& s = S();
        QHeaderView* h = view->verticalHeader();
        h->setDefaultSectionSize(s.defaultRowHeight);
        // The short way holds only if the header took the new default; otherwise the loop below
        // compares every row.
        if (fresh && h->defaultSectionSize() == s.defaultRowHeight) {
            // A height below 0 means that the row has none of its own and follows the default.
            for (const RowStore::Entry& e : s.rows.Stored())
                if (e.row.height >= 0 && e.index < s.RowCount() && h->sectionSize(e.index) != e.row.height)
                    h->resizeSection(e.index, e.row.height);
            return;
        }
        for (int r = 0; r < s.RowCount(); ++r) {
            const int size = s.RowHeight(r);
            if (h->sectionSize(r) != size) h->resizeSection(r, size);
        }
    }

    void ApplyColWidths() {
        Sync guard(this);
        const Sheet& s = S();
        QHeaderView* h = view->horizontalHeader();
        h->setDefaultSectionSize(s.defaultColWidth);
        for (int c = 0; c < s.cols; ++c)
            if (h->sectionSize(c) != s.ColWidth(c)) h->resizeSection(c, s.ColWidth(c));
    }

    // After a new sheet is shown: sizes, and no current cell (silently).
    void Reshown() {
        // The callers have just set or reset the model, which is the condition for the fresh way.
        ApplyRowHeights(true);
        ApplyColWidths();
        curRow = curCol = -1;
        selection = QRect();
        SyncView();
        view->viewport()->update();
    }

    // Settings of one cell, a title (row -1) or a whole column (row -2). A whole-column setting
    // becomes the column's default and replaces that setting in the column's cells.
    template <class Set, class Clear>
    void ApplyFormat(int col, int row, Set set, Clear clear) {
        Sheet& s = S();
        if (col < 0 || col >= s.cols) return;
        if (row == -2) {
            Format f = wb.formats.Get(s.Col(col).fmt);
            set(f);
            s.ColAt(col).fmt = wb.formats.Intern(f);
            // Only the setting just given is cleared from the cells' own formats: aligning a
            // column leaves a red cell red. Rows too short to reach the column and cells with
            // format 0 are passed over.
            for (RowStore::Entry& e : s.rows.Stored()) {
                Row& r = e.row;
                if (col >= int(r.cells.size()) || r.cells[col].fmt == 0) continue;
                Format own = wb.formats.Get(r.cells[col].fmt);
                clear(own);
                r.cells[col].fmt = wb.formats.Intern(own);
            }
            if (s.RowCount() > 0) model->Dirty(col, 0, col, s.RowCount() - 1);
            return;
        }
        CellData* c = s.Touch(col, row);
        if (!c) return;
        Format f = wb.formats.Get(c->fmt);
        set(f);
        // Cells share formats by number, so a copy is changed and interned. Changing the stored
        // format in place would restyle the other cells that carry its number.
        c->fmt = wb.formats.Intern(f);
        Dirty(col, row);
    }

    void Dirty(int col, int row) {
        if (row == -1) model->DirtyTitles();
        else model->DirtyCell(col, row);
    }

    void ShiftFramesInserted(int at, int n) {
        for (Frame& f : S().frames) {
            // For a frame over rows 2 to 4, three rows inserted at 2 move it to 5 to 7, inserted
            // at 3 stretch it to 2 to 7, and inserted at 5 leave it alone.
            if (at <= f.r1) {
                f.r1 += n;
                f.r2 += n;
            } else if (at <= f.r2) {
                f.r2 += n;
            }
        }
    }

    void ShiftFramesRemoved(int at, int n) {
        auto& frames = S().frames;
        for (Frame& f : frames) {
            // An edge inside the removed rows moves to the nearest row kept within the frame.
            // Removing rows 4 and 5 turns a frame over 2 to 6 into 2 to 4; removing rows 1 to 4
            // turns one over 2 to 3 into 1 to 0, which is then erased as empty.
            const int r1 = f.r1 < at ? f.r1 : (f.r1 >= at + n ? f.r1 - n : at);
            const int r2 = f.r2 < at ? f.r2 : (f.r2 >= at + n ? f.r2 - n : at - 1);
            f.r1 = r1;
            f.r2 = r2;
        }
        std::erase_if(frames, [](const Frame& f) { return f.r2 < f.r1; });
    }

    void InsertRowsAt(int at, int count) {
        const int rows = Rows();
        if (at < 0 || at > rows || count < 1) return;
        // A request that would pass kMaxRows is cut to the rows that still fit, not refused.
        count = std::min(count, kMaxRows - rows);
        if (count < 1) return;
        {
            Sync guard(this);
            // Qt requires the begin call before the data changes and the end call after it;
            // otherwise the view would work with stale row numbers.
            model->BeginInsert(at, at + count - 1);
            S().rows.Insert(at, count);
            model->EndInsert();
        }
        ShiftFramesInserted(at, count);
        // The same row stays current under a new number, so RowChanged is not raised.
        if (curRow >= at) curRow += count;
        SyncView();
    }

    // A long grid takes a while to paint: the busy pointer, and the progress once it lasts.
    bool PaintWithProgress(QPrinter& printer, const QString& label) {
        BusyCursor busy;
        Progress progress(label, Rows(), q->window());
        return PaintSheet(printer, wb, S(), [&progress](int row) { progress.Step(row); });
    }

    void RemoveRowsAt(int at, int count) {
        const int rows = Rows();
        if (at < 0 || at >= rows || count < 1) return;
        count = std::min(count, rows - at);
        {
            Sync guard(this);
            model->BeginRemove(at, at + count - 1);
            S().rows.Erase(at, count);
            model->EndRemove();
        }
        ShiftFramesRemoved(at, count);
        // With current row 7, removing rows 2 to 4 makes it row 4. If the current row is itself
        // removed, no cell is current afterwards. Neither case raises RowChanged.
        if (curRow >= at + count) curRow -= count;
        else if (curRow >= at) curRow = curCol = -1;
        SyncView();
    }
};

Cell::Cell(QWidget* parent) : QWidget(parent), d_(std::make_unique<Impl>(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    d_->model = new grid::GridModel(this);
    d_->model->SetWorkbook(&d_->wb);
    d_->view = new GridView(&d_->wb, this);
    d_->view->setItemDelegate(new GridDelegate(&d_->wb, d_->view));
    d_->view->setModel(d_->model);
    d_->view->setSelectionMode(QAbstractItemView::SingleSelection);
    d_->view->setSelectionBehavior(QAbstractItemView::SelectItems);
    d_->view->setWordWrap(false);
    d_->view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    d_->view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    for (QHeaderView* h : {d_->view->horizontalHeader(), d_->view->verticalHeader()}) {
        // The style's usual minimum would keep small rows and columns from showing at their stored
        // size.
        h->setMinimumSectionSize(1);
        h->setSectionResizeMode(QHeaderView::Interactive);
        h->setHighlightSections(false);
    }
    d_->view->horizontalHeader()->setSectionsClickable(false);
    layout->addWidget(d_->view);
    setFocusProxy(d_->view);

    Impl* d = d_.get();
    // Has to follow setModel, which gives the view a new selection model; a connection made
    // earlier would listen to the old one.
    connect(d->view->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [d](const QModelIndex& current, const QModelIndex&) { d->OnViewCurrent(current); });
    connect(d->view, &QTableView::clicked, this, [this](const QModelIndex& i) {
        emit CellNotice(i.column(), i.row(), 0, 0);
    });
    connect(d->view, &QTableView::doubleClicked, this,
            [this](const QModelIndex& i) { emit CellActivated(i.column(), i.row()); });
    connect(d->view->verticalHeader(), &QHeaderView::sectionDoubleClicked, this,
            [this](int row) { emit RowNotice(row); });
    // Sizes the user drags become the rows' and columns' own sizes.
    connect(d->view->verticalHeader(), &QHeaderView::sectionResized, this,
            [d](int row, int, int size) {
                // Sizes applied by the code itself arrive under a guard and are skipped. Otherwise
                // each default height pushed to the header would be stored as the row's own, and a
                // later default would no longer reach it.
                if (d->syncing || row < 0 || row >= d->Rows()) return;
                d->S().rows.Get(row).height = size;
            });
    connect(d->view->horizontalHeader(), &QHeaderView::sectionResized, this,
            [d](int col, int, int size) {
                if (d->syncing || col < 0 || col >= d->Cols()) return;
                d->S().ColAt(col).width = size;
            });
    d->view->installEventFilter(new KeyFilter([this](int& code) { emit KeyDown(code); }, this));

    SetEditingOptions();
    d->Reshown();
}

Cell::~Cell() {
    // The view asks the model while it is torn down: it goes before the workbook.
    delete d_->view;
    // The model is a child object and dies in the base class destructor, after d_ and its workbook
    // are gone, so it has to let go of the workbook here.
    d_->model->SetWorkbook(nullptr);
}

int Cell::Cols() const { return d_->Cols(); }

void Cell::SetCols(int cols) {
    const int old = d_->Cols();
    // A count out of range is ignored, not cut to the limit.
    if (cols < 0 || cols > kMaxCols || cols == old) return;
    {
        Impl::Sync guard(d_.get());
        if (cols < old) {
            d_->model->BeginRemoveCols(cols, old - 1);
            d_->S().SetCols(cols);
            d_->model->EndRemoveCols();
        } else {
            d_->model->BeginInsertCols(old, cols - 1);
            d_->S().SetCols(cols);
            d_->model->EndInsertCols();
        }
    }
    auto& frames = d_->S().frames;
    // Frames wholly in removed columns go and the others are cut: with 3 columns left, a frame
    // over columns 1 to 5 becomes 1 to 2.
    std::erase_if(frames, [cols](const Frame& f) { return f.c1 >= cols; });
    for (Frame& f : frames) f.c2 = std::min(f.c2, cols - 1);
    d_->ApplyColWidths();
    // A removed current column moves the current cell to the last one left, so its row stays
    // current. Without columns no cell can be current.
    if (d_->curCol >= cols) {
        if (cols == 0) d_->curRow = d_->curCol = -1;
        else d_->curCol = cols - 1;
    }
    d_->SyncView();
}

int Cell::Rows() const { return d_->Rows(); }

void Cell::SetRows(int rows) {
    const int old = d_->Rows();
    if (rows < 0 || rows > kMaxRows || rows == old) return;
    if (rows > old) {
        // New rows are appended; a smaller count below cuts rows off at the end.
        d_->InsertRowsAt(old, rows - old);
        return;
    }
    d_->RemoveRowsAt(rows, old - rows);
}

void Cell::SetViewingOptions() {
    QTableView* v = d_->view;
    v->setEditTriggers(QAbstractItemView::NoEditTriggers);
    d_->model->SetRowNumbers(false);
    // A narrow strip without numbers keeps the rows' heights adjustable by hand.
    v->verticalHeader()->setFixedWidth(8);
    v->setShowGrid(true);
    v->verticalHeader()->headerDataChanged(Qt::Vertical, 0, std::max(0, d_->Rows() - 1));
}

void Cell::SetEditingOptions() {
    QTableView* v = d_->view;
    // A double-click activates a cell (CellActivated) instead of opening its editor.
    v->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed |
                       QAbstractItemView::SelectedClicked);
    d_->model->SetRowNumbers(true);
    // Lifts the fixed width of SetViewingOptions, which pins both the minimum and the maximum.
    v->verticalHeader()->setMinimumWidth(0);
    v->verticalHeader()->setMaximumWidth(QWIDGETSIZE_MAX);
    v->setShowGrid(true);
    v->verticalHeader()->headerDataChanged(Qt::Vertical, 0, std::max(0, d_->Rows() - 1));
}

void Cell::ScrollTo(int col, int row) {
    QTableView* v = d_->view;
    // Scrolling is per pixel, so a section's position serves directly as the scroll bar's value. A
    // column or row outside the grid scrolls to the start.
    const int x = (col >= 0 && col < Cols()) ? v->horizontalHeader()->sectionPosition(col) : 0;
    const int y = (row >= 0 && row < Rows()) ? v->verticalHeader()->sectionPosition(row) : 0;
    v->horizontalScrollBar()->setValue(x);
    v->verticalScrollBar()->setValue(y);
}

void Cell::SetUpdating(bool on) {
    // The changes gathered by the model are passed on before painting resumes, so the first
    // repaint already has them.
    if (on) d_->model->Flush();
    setUpdatesEnabled(on);
    if (on) d_->view->viewport()->update();
}

void Cell::SetDefaultRowHeight(int px) {
    if (px < 0 || px > kMaxSize) return;
    d_->S().defaultRowHeight = px;
    // Sections may have any size by now, so this takes the slow way and compares each row with its
    // stored height.
    d_->ApplyRowHeights();
}

void Cell::SetRowHeight(int row, int px) {
    if (row < 0 || row >= Rows() || px < 0 || px > kMaxSize) return;
    d_->S().rows.Get(row).height = px;
    Impl::Sync guard(d_.get());
    d_->view->verticalHeader()->resizeSection(row, px);
}

int Cell::RowHeight(int row) const { return d_->S().RowHeight(row); }

void Cell::SetColWidth(int col, int px) {
    if (col < 0 || col >= Cols() || px < 0 || px > kMaxSize) return;
    d_->S().ColAt(col).width = px;
    Impl::Sync guard(d_.get());
    d_->view->horizontalHeader()->resizeSection(col, px);
}

int Cell::ColWidth(int col) const { return d_->S().ColWidth(col); }

void Cell::SetDefaultFont(int pointSize, bool bold, const QString& face) {
    Sheet& s = d_->S();
    // A size of 0 or less and an empty face keep the present ones, whereas bold is set on each
    // call.
    if (pointSize > 0) s.fontSize = pointSize;
    s.fontBold = bold;
    if (!face.isEmpty()) s.fontFace = face;
    d_->model->Dirty(0, 0, std::max(0, Cols() - 1), std::max(0, Rows() - 1));
    d_->model->DirtyTitles();
}

// In a Format, -1 and an empty face mean "not set here", which is what a whole-column setting
// leaves in the column's cells. The size is held to 1 to 400, so it can neither become -1 nor
// overflow the qint16.
void Cell::SetCellFont(int col, int row, int pointSize, bool bold, const QString& face) {
    d_->ApplyFormat(
        col, row,
        [&](Format& f) {
            f.fontSize = qint16(std::clamp(pointSize, 1, 400));
            f.bold = bold ? 1 : 0;
            f.face = face;
        },
        [](Format& f) {
            f.fontSize = -1;
            f.bold = -1;
            f.face.clear();
        });
}

void Cell::InsertRows(int row, int count) { d_->InsertRowsAt(row, count); }

void Cell::DeleteRows(int row, int count) { d_->RemoveRowsAt(row, count); }

void Cell::InsertRowsBelow(int count) {
    // With no current row the rows go to the top.
    d_->InsertRowsAt(d_->curRow + 1, count);
}

void Cell::SetCellText(int col, int row, const QString& text) {
    // Row -1 is the title. Row -2, the whole column, works for settings but not for contents, so
    // it is refused here and in the other content setters.
    if (row < -1) return;
    CellData* c = d_->S().Touch(col, row);
    if (!c) return;
    c->text = text;
    c->kind = Kind::Text;
    d_->Dirty(col, row);
}

void Cell::SetCellTextUtf8(int col, int row, QByteArrayView utf8) {
    if (row < -1) return;
    CellData* c = d_->S().Touch(col, row);
    if (!c) return;
    // Bytes that pass IsPlainUtf8 are copied into the workbook's own store and kept as UTF-8,
    // without a conversion to QString. Other input is decoded at once.
    if (IsPlainUtf8(utf8.data(), utf8.size())) c->text.SetUtf8(d_->wb.utf8.Copy(utf8));
    else c->text = QString::fromUtf8(utf8);
    c->kind = Kind::Text;
    d_->Dirty(col, row);
}

void Cell::SetCellValue(int col, int row, double value) {
    if (row < -1) return;
    CellData* c = d_->S().Touch(col, row);
    if (!c) return;
    c->text.clear();
    c->value = value;
    // Readers go by the kind and not by which field is filled, so it has to change together with
    // the content.
    c->kind = Kind::Value;
    d_->Dirty(col, row);
}

QVariant Cell::GetCellValue(int col, int row) const {
    d_->view->CommitOpenEditor();
    const CellData* c = d_->S().At(col, row);
    if (!c || c->kind == Kind::Empty) return {};
    if (c->kind == Kind::Value) return c->value;
    return c->text.Text();
}

Cell::Content Cell::GetCellContent(int col, int row, QString* text, double* value) const {
    return GetCellContent(col, row, text, value, nullptr);
}

// Fills only the output that fits the result: value for a number, and for a text either utf8 or
// text. When the caller passes utf8 and the cell keeps UTF-8 bytes, text stays untouched; a null
// view tells the caller to look in text instead. The view borrows the stored bytes, so it has to
// be used before the grid changes. None writes to no output.
Cell::Content Cell::GetCellContent(int col, int row, QString* text, double* value, QByteArrayView* utf8) const {
    d_->view->CommitOpenEditor();
    const CellData* c = d_->S().At(col, row);
    if (!c || c->kind == Kind::Empty) return Content::None;
    if (c->kind == Kind::Value) {
        *value = c->value;
        return Content::Value;
    }
    if (utf8) {
        const QByteArray* bytes = c->text.Utf8();
        // constData() is never null, also for an empty text.
        *utf8 = bytes ? QByteArrayView(bytes->constData(), bytes->size()) : QByteArrayView();
        if (bytes) return Content::Text;
    }
    *text = c->text.Text();
    return Content::Text;
}

// Walks the stored rows beside the number expected next, so a gap is itself the answer: with rows
// 0, 1 and 3 filled in a sheet of 5, entry 3 meets the expected 2 and 2 is returned. If emptyText
// is set, an empty text counts as no content. The result is -1 when no such row exists, and a
// column outside the sheet gives row 0 if there are rows.
int Cell::FirstRowWithoutContent(int col, bool emptyText) const {
    d_->view->CommitOpenEditor();
    const Sheet& s = d_->S();
    const int rows = s.RowCount();
    if (col < 0 || col >= s.cols) return rows > 0 ? 0 : -1;
    int next = 0;  // rows are stored in order; one that is not stored holds nothing
    for (const RowStore::Entry& e : s.rows.Stored()) {
        if (e.index != next || col >= int(e.row.cells.size())) return next;
        const CellData& c = e.row.cells[size_t(col)];
        if (c.kind == Kind::Empty || (emptyText && c.kind == Kind::Text && c.text.isEmpty())) return next;
        ++next;
    }
    return next < rows ? next : -1;
}

QString Cell::GetCellText(int col, int row) const {
    d_->view->CommitOpenEditor();
    const CellData* c = d_->S().At(col, row);
    return c ? ContentText(*c) : QString();
}

void Cell::SetCellTag(int col, int row, const QString& tag) {
    if (row < -1) return;
    CellData* c = d_->S().Touch(col, row);
    // The kind stays as it is, so a tag alone does not give an empty cell content.
    if (c) c->tag = tag;
}

QString Cell::GetCellTag(int col, int row) const {
    const CellData* c = d_->S().At(col, row);
    return c ? QString(c->tag) : QString();
}

void Cell::SetCellType(int col, int row, int type) {
    // Negative types become 0, because -1 in the format stands for "not set". SetCellAlign does
    // the same with its code.
    d_->ApplyFormat(
        col, row, [&](Format& f) { f.type = std::max(0, type); }, [](Format& f) { f.type = -1; });
}

void Cell::SetCellAlign(int col, int row, int code) {
    d_->ApplyFormat(
        col, row, [&](Format& f) { f.align = std::max(0, code); }, [](Format& f) { f.align = -1; });
}

void Cell::SetCellWrap(int col, int row, int wrap) {
    d_->ApplyFormat(
        col, row, [&](Format& f) { f.wrap = wrap ? 1 : 0; }, [](Format& f) { f.wrap = -1; });
}

void Cell::SetCellColors(int col, int row, ColorRef text, ColorRef back) {
    d_->ApplyFormat(
        col, row,
        [&](Format& f) {
            // The mask keeps a set colour at 0 or above, so it cannot be mistaken for the -1 of an
            // unset one.
            f.fore = text & 0xffffff;
            f.back = back & 0xffffff;
        },
        [](Format& f) { f.fore = f.back = -1; });
}

ColorRef Cell::CellTextColor(int col, int row) const {
    const Format f = d_->wb.Effective(d_->S(), col, row);
    return f.fore >= 0 ? ColorRef(f.fore) : RGB(0, 0, 0);
}

ColorRef Cell::CellBackColor(int col, int row) const {
    const Format f = d_->wb.Effective(d_->S(), col, row);
    return f.back >= 0 ? ColorRef(f.back) : RGB(255, 255, 255);
}

int Cell::CellAlign(int col, int row) const {
    return EffectiveAlign(d_->wb.Effective(d_->S(), col, row), d_->S().At(col, row));
}

bool Cell::CellBold(int col, int row) const {
    const Format f = d_->wb.Effective(d_->S(), col, row);
    // A cell without a bold setting follows the sheet's default font.
    return f.bold >= 0 ? f.bold > 0 : d_->S().fontBold;
}

QFont Cell::CellFont(int col, int row) const {
    return d_->wb.FontOf(d_->S(), d_->wb.Effective(d_->S(), col, row));
}

bool Cell::CellWrap(int col, int row) const {
    return d_->wb.Effective(d_->S(), col, row).wrap > 0;
}

int Cell::CellType(int col, int row) const {
    return std::max(0, int(d_->wb.Effective(d_->S(), col, row).type));
}

void Cell::SetCellLocked(int col, int row, bool locked) {
    d_->ApplyFormat(
        col, row, [&](Format& f) { f.locked = locked ? 1 : 0; }, [](Format& f) { f.locked = -1; });
}

bool Cell::CellLocked(int col, int row) const {
    return d_->wb.Effective(d_->S(), col, row).locked > 0;
}

void Cell::DrawRangeBorder(int col1, int row1, int col2, int row2, int style, int width,
                           ColorRef color) {
    Sheet& s = d_->S();
    Frame f;
    // The corners may come in any order and are cut to the sheet. With 4 columns and 5 rows,
    // corners (6, 4) and (2, 1) give columns 2 to 3 and rows 1 to 4. A range wholly outside ends
    // up with its start past its end and draws nothing.
    f.c1 = std::max(0, std::min(col1, col2));
    f.c2 = std::min(s.cols - 1, std::max(col1, col2));
    f.r1 = std::max(0, std::min(row1, row2));
    f.r2 = std::min(s.RowCount() - 1, std::max(row1, row2));
    if (f.c1 > f.c2 || f.r1 > f.r2) return;
    f.style = style;
    f.width = std::clamp(width, 1, 10);
    f.color = color & 0xffffff;
    // A new frame replaces the frames it overlaps, so that redrawing a grown grid's frame
    // leaves no old line inside it.
    std::erase_if(s.frames, [&](const Frame& o) {
        // Two ranges overlap unless one ends before the other begins. Frames that merely lie side
        // by side, such as columns 0 to 1 and 2 to 3, both stay.
        return o.c1 <= f.c2 && f.c1 <= o.c2 && o.r1 <= f.r2 && f.r1 <= o.r2;
    });
    s.frames.push_back(f);
    d_->view->viewport()->update();
}

int Cell::CurrentRow() const { return d_->curRow; }
int Cell::CurrentCol() const { return d_->curCol; }

void Cell::SetCurrentCell(int col, int row) {
    const bool exists = row >= 0 && row < Rows() && Cols() > 0;
    // A missing row leaves no current cell, whereas a column out of range goes to the nearest
    // edge: with 4 columns, column 9 becomes 3.
    const int newRow = exists ? row : -1;
    const int newCol = exists ? std::clamp(col, 0, Cols() - 1) : -1;
    const int old = d_->curRow;
    d_->curRow = newRow;
    d_->curCol = newCol;
    d_->SyncView();
    // Comes last, when the stored cell and the view agree, so a handler may read or move the
    // current cell.
    if (old != newRow) emit RowChanged(old, newRow);
}

void Cell::SetFocus() { d_->view->setFocus(); }

void Cell::Redraw() {
    d_->model->Flush();
    d_->view->viewport()->update();
    d_->view->horizontalHeader()->viewport()->update();
}

void Cell::RedrawRange(int col1, int row1, int col2, int row2) {
    d_->model->Dirty(col1, row1, col2, row2);
    d_->model->Flush();
}

void Cell::RedrawCell(int col, int row) { RedrawRange(col, row, col, row); }

void Cell::SelectRange(int col1, int row1, int col2, int row2) {
    // Stored with ordered corners but uncut. The view gets only the part inside the sheet, and
    // CopySelection cuts it again to the size the sheet has by then.
    d_->selection = QRect(QPoint(std::min(col1, col2), std::min(row1, row2)),
                          QPoint(std::max(col1, col2), std::max(row1, row2)));
    const QRect inGrid = d_->selection.intersected(QRect(0, 0, Cols(), Rows()));
    Impl::Sync guard(d_.get());
    auto* sm = d_->view->selectionModel();
    if (inGrid.isEmpty()) {
        sm->clearSelection();
        return;
    }
    sm->select(QItemSelection(d_->model->index(inGrid.top(), inGrid.left()),
                              d_->model->index(inGrid.bottom(), inGrid.right())),
               QItemSelectionModel::ClearAndSelect);
}

void Cell::CopySelection() {
    // The old copy goes first, so copying without a usable selection leaves nothing to paste.
    d_->copy.clear();
    d_->copyCols = d_->copyRows = 0;
    const QRect r = d_->selection.intersected(QRect(0, 0, Cols(), Rows()));
    if (d_->selection.isNull() || r.isEmpty()) return;
    d_->copyCols = r.width();
    d_->copyRows = r.height();
    d_->copy.reserve(size_t(r.width()) * size_t(r.height()));
    for (int row = r.top(); row <= r.bottom(); ++row)
        for (int col = r.left(); col <= r.right(); ++col) {
            CopiedCell cc;
            if (const CellData* c = d_->S().At(col, row)) {
                cc.content = *c;
                // The copy stays when a load replaces the workbook, so its text must not lean on
                // that workbook's UTF-8 store.
                cc.content.text.Own();
                cc.format = d_->wb.formats.Get(c->fmt);
            }
            d_->copy.push_back(std::move(cc));
        }
}

void Cell::PasteAt(int col, int row, bool withSettings) {
    if (d_->copy.empty() || row < 0) return;
    Sheet& s = d_->S();
    for (int j = 0; j < d_->copyRows; ++j)
        for (int i = 0; i < d_->copyCols; ++i) {
            CellData* c = s.Touch(col + i, row + j);
            // Places for which Touch gives no cell are skipped, and the rest of the block still
            // lands.
            if (!c) continue;
            // The copy is stored row by row: with 3 copied columns, row 1 and column 2 are entry 1
            // * 3 + 2 = 5.
            const CopiedCell& from = d_->copy[size_t(j) * size_t(d_->copyCols) + size_t(i)];
            // Worked out before the content is assigned, since that overwrites c->fmt. Interning
            // the copied format gives a number that is valid in the present workbook.
            const quint32 fmt = withSettings ? d_->wb.formats.Intern(from.format) : c->fmt;
            *c = from.content;
            c->fmt = fmt;
        }
    d_->model->Dirty(col, row, col + d_->copyCols - 1, row + d_->copyRows - 1);
}

void Cell::EndCopy() {
    d_->copy.clear();
    d_->copyCols = d_->copyRows = 0;
}

void Cell::InsertSheet(const QString& position, int count) {
    auto& sheets = d_->wb.sheets;
    if (count < 1) return;
    count = std::min(count, kMaxSheets - int(sheets.size()));
    if (count < 1) return;
    bool ok = false;
    // A number is held to the range from 0 to the sheet count, and other text appends. With 3
    // sheets, "1" inserts at index 1, while "9" and "end" both insert at 3.
    int at = position.trimmed().toInt(&ok);
    if (!ok) at = int(sheets.size());
    at = std::clamp(at, 0, int(sheets.size()));
    std::vector<Sheet> fresh(static_cast<size_t>(count));
    // Names count on from the number of sheets before the insertion, wherever the new ones go: two
    // sheets added to one become Sheet2 and Sheet3.
    for (int i = 0; i < count; ++i)
        fresh[size_t(i)].name = QStringLiteral("Sheet%1").arg(sheets.size() + size_t(i) + 1);
    sheets.insert(sheets.begin() + at, fresh.begin(), fresh.end());
    // The shown sheet keeps being shown under its new index, so the model needs no reset.
    if (d_->wb.current >= at) d_->wb.current += count;
}

void Cell::SetSheetName(int sheet, const QString& name) {
    if (sheet < 0 || sheet >= SheetCount()) return;
    d_->wb.sheets[size_t(sheet)].name = name;
}

QString Cell::SheetName(int sheet) const {
    if (sheet < 0 || sheet >= SheetCount()) return {};
    return d_->wb.sheets[size_t(sheet)].name;
}

void Cell::SetCurrentSheet(int sheet) {
    if (sheet < 0 || sheet >= SheetCount() || sheet == d_->wb.current) return;
    {
        Impl::Sync guard(d_.get());
        // The index may change only inside the reset, because the two sheets can differ in rows
        // and columns. Reshown then applies the new sheet's sizes.
        d_->model->BeginReset();
        d_->wb.current = sheet;
        d_->model->EndReset();
    }
    d_->Reshown();
}

int Cell::CurrentSheet() const { return d_->wb.current; }
int Cell::SheetCount() const { return int(d_->wb.sheets.size()); }

void Cell::SaveGridFile(const QString& path) {
    d_->view->CommitOpenEditor();
    SaveWorkbook(d_->wb, path);
}

void Cell::LoadGridFile(const QString& path) {
    Workbook loaded = LoadWorkbook(path);  // throws before anything changes
    {
        Impl::Sync guard(d_.get());
        d_->model->BeginReset();
        // Model, view and delegate hold the address of wb. Replacing its content in place keeps
        // those pointers valid.
        d_->wb = std::move(loaded);
        d_->model->EndReset();
    }
    d_->Reshown();
}

int Cell::SaveAsHtml(const QString& path) {
    d_->view->CommitOpenEditor();
    return WriteWhole(path, HtmlOf(d_->wb, d_->S(), QFileInfo(path).completeBaseName())) ? 1 : 0;
}

int Cell::SaveAsSpreadsheet(const QString& path) {
    d_->view->CommitOpenEditor();
    const QByteArray bytes = XlsOf(d_->wb, d_->S());
    // An empty result counts as failure, and returning here leaves an existing file at the path as
    // it was.
    if (bytes.isEmpty()) return 0;
    return WriteWhole(path, bytes) ? 1 : 0;
}

void Cell::SetPrinterHook(PrinterHook hook) { Hook() = std::move(hook); }

int Cell::PrintGrid(bool askDialog) {
    d_->view->CommitOpenEditor();
    d_->model->Flush();
    QPrinter printer(QPrinter::HighResolution);
    ApplyPrintSettings(printer, d_->wb.print);
    // The hook replaces the dialog and runs even when askDialog is false. It comes after the
    // stored settings are applied, so it starts from them and may change them; false from it
    // cancels the print.
    if (Hook()) {
        if (!Hook()(printer, askDialog)) return 0;
    } else if (askDialog) {
        QPrintDialog dialog(&printer, this);
        if (dialog.exec() != QDialog::Accepted) return 0;
    }
    if (!d_->PaintWithProgress(printer, QStringLiteral("正在打印……"))) return 0;
    // Reached only after a completed print, so a cancelled or failed one leaves the stored
    // settings alone. PrintPreview does not store any.
    d_->wb.print = PrintSettingsOf(printer);
    return 1;
}

int Cell::PrintPreview(bool askDialog) {
    d_->view->CommitOpenEditor();
    d_->model->Flush();
    QPrinter printer(QPrinter::HighResolution);
    ApplyPrintSettings(printer, d_->wb.print);
    // With a hook the pages are painted once, into the printer it prepared. Without one, the
    // dialog requests painting whenever it needs the pages, and the result is 1 however it is
    // closed.
    if (Hook()) {
        if (!Hook()(printer, askDialog)) return 0;
        return d_->PaintWithProgress(printer, kPreparingPreview) ? 1 : 0;
    }
    QPrintPreviewDialog dialog(&printer, this);
    connect(&dialog, &QPrintPreviewDialog::paintRequested, this,
            [this](QPrinter* p) { d_->PaintWithProgress(*p, kPreparingPreview); });
    dialog.exec();
    return 1;
}

QTableView* Cell::View() const { return d_->view; }

}  // namespace ui
