// The grid's workbook file against a floor that writes and parses the same bytes by hand: a
// backup of 100,000 records in five sheets (dates and texts as text cells of type 1, numbers as
// values, a numeric ID left empty), saved with SaveGridFile and loaded with LoadGridFile.
//
//   bench_grid_file --benchmark_enable_random_interleaving=true --benchmark_repetitions=7
//   bench_grid_file --peak save FILE, then --peak load FILE: one fill and save, or one load, of
//   the same workbook in a process of its own; prints the peak RSS
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QApplication>
#include <QFile>
#include <QSaveFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <variant>
#include <vector>

#include "components/grid.h"

namespace {

// A cell of the floor: nothing, a number or a text.
using Value = std::variant<std::monostate, double, QString>;

struct Table {
    const char* name;
    int records;
    const char* types;  // per field: n empty ID, i number, d date text, t text
};
constexpr Table kTables[] = {{"SJ", 50, "ttdd"},
                             {"HD", 200, "tttii"},
                             {"JH", 99000, "nddti"},
                             {"BW", 500, "dt"},
                             {"MM", 250, "tdd"}};

Value Field(int k, int r, int j, char type) {
    switch (type) {
    case 'n': return {};
    case 'i': return double(r * 7 + j + k);
    case 'd': return QStringLiteral("2007-%1-%2 %3:00:00").arg(r % 12 + 1).arg(r % 28 + 1).arg(r % 24);
    default: return QStringLiteral("第%1项活动：学习英语\r阅读 %2").arg(r).arg(j);
    }
}

// The content, made once before any clock runs.
struct Content {
    std::vector<std::vector<std::vector<Value>>> sheets;  // sheet, row, field
    Content() {
        for (int k = 0; k < 5; ++k) {
            const Table& t = kTables[k];
            auto& rows = sheets.emplace_back(size_t(t.records));
            for (int r = 0; r < t.records; ++r)
                for (int j = 0; t.types[j]; ++j) rows[size_t(r)].push_back(Field(k, r, j, t.types[j]));
        }
    }
};

const Content& TheContent() {
    static const Content c;
    return c;
}

// The backup window's way: five sheets into a fresh grid. Values come from the content made
// before the clock, or (for the peak memory) one by one as a reader of the tables makes them.
void Fill(ui::Cell& grid, bool fromContent = true) {
    for (int k = 0; k < 5; ++k) {
        const Table& t = kTables[k];
        grid.InsertSheet(QString::number(k + 1), 1);
        grid.SetSheetName(k, t.name);
        grid.SetCurrentSheet(k);
        grid.SetRows(0);
        grid.SetCols(0);
        grid.SetRows(t.records);
        grid.SetCols(int(std::strlen(t.types)));
        for (int r = 0; r < t.records; ++r)
            for (int j = 0; t.types[j]; ++j) {
                const Value v = fromContent ? TheContent().sheets[size_t(k)][size_t(r)][size_t(j)]
                                            : Field(k, r, j, t.types[j]);
                if (const double* d = std::get_if<double>(&v)) {
                    grid.SetCellValue(j, r, *d);
                } else if (const QString* s = std::get_if<QString>(&v)) {
                    grid.SetCellType(j, r, 1);
                    grid.SetCellText(j, r, *s);
                }
            }
    }
}

// ---- the floor: the same bytes, written and parsed knowing exactly what they hold ----

void AppendInt(QByteArray& out, qint64 v) {
    char buf[24];
    out.append(buf, std::to_chars(buf, buf + sizeof buf, v).ptr - buf);
}

// Qt's own UTF-8 encoder straight into the buffer; the only escape these texts need is \r.
void AppendString(QByteArray& out, const QString& s) {
    static QStringEncoder encoder(QStringEncoder::Utf8);
    const qsizetype at = out.size();
    const qsizetype room = encoder.requiredSpace(s.size());
    out.resize(at + 1 + 2 * room + 1);
    char* o = out.data() + at;
    *o++ = '"';
    char* text = o + room;  // encoded behind, then moved forward with the escapes
    char* end = encoder.appendToBuffer(text, s);
    while (text < end) {
        const char* cr = static_cast<const char*>(std::memchr(text, '\r', size_t(end - text)));
        const char* stop = cr ? cr : end;
        std::memmove(o, text, size_t(stop - text));
        o += stop - text;
        if (!cr) break;
        *o++ = '\\';
        *o++ = 'r';
        text = const_cast<char*>(cr) + 1;
    }
    *o++ = '"';
    out.truncate(o - out.constData());
}

// Mirrors what SaveGridFile writes for this content: the five sheets, then the empty sheet that
// inserting them one by one into a fresh grid leaves at the end.
QByteArray FloorBytes(const Content& c) {
    QByteArray out;
    out.reserve(1 << 22);
    out.append("{\"format\":\"qinghe-grid\",\"version\":2,\n\"currentSheet\":4,\n"
               "\"print\":{\"orientation\":\"portrait\",\"margins\":[15,15,15,15]},\n\"sheets\":[");
    auto head = [&](const char* name, int cols, int rows) {
        out.append("{\"name\":\"").append(name).append("\",\"cols\":");
        AppendInt(out, cols);
        out.append(",\"rows\":");
        AppendInt(out, rows);
        out.append(",\"defaultRowHeight\":22,\"defaultColWidth\":80,"
                   "\"font\":{\"size\":8,\"bold\":false,\"face\":\"宋体\"},\n\"columns\":[");
    };
    for (int k = 0; k < 5; ++k) {
        const Table& t = kTables[k];
        out.append(k ? ",\n" : "\n");
        head(t.name, int(std::strlen(t.types)), t.records);
        bool first = true;
        for (int j = 0; t.types[j]; ++j) {
            if (t.types[j] == 'i' || t.types[j] == 'n') continue;
            out.append(first ? "" : ",").append("{\"col\":");
            AppendInt(out, j);
            out.append(",\"cellStyle\":1}");
            first = false;
        }
        out.append("],\"rowHeights\":[],\"frames\":[],\"cells\":[");
        const auto& rows = c.sheets[size_t(k)];
        for (size_t r = 0; r < rows.size(); ++r) {
            out.append(r ? ",\n[" : "\n[");
            for (size_t j = 0; j < rows[r].size(); ++j) {
                if (j) out.append(',');
                const Value& v = rows[r][j];
                if (const double* d = std::get_if<double>(&v)) AppendInt(out, qint64(*d));
                else if (const QString* s = std::get_if<QString>(&v)) AppendString(out, *s);
                else out.append("null");
            }
            out.append(']');
        }
        out.append("]}");
    }
    out.append(",\n");
    head("Sheet6", 0, 0);
    out.append("],\"rowHeights\":[],\"frames\":[],\"cells\":[]}],\n\"styles\":[{},{\"type\":1}]}\n");
    return out;
}

void FloorSave(const Content& c, const QString& path) {
    const QByteArray bytes = FloorBytes(c);
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) std::abort();
}

// Parses the cells of every sheet into values; everything else is skipped knowing its form.
std::vector<std::vector<std::vector<Value>>> FloorParse(const QByteArray& bytes) {
    std::vector<std::vector<std::vector<Value>>> sheets;
    const char* p = bytes.constData();
    const char* end = p + bytes.size();
    static const char kCells[] = "\"cells\":[";
    for (;;) {
        const char* at = static_cast<const char*>(memmem(p, size_t(end - p), kCells, sizeof kCells - 1));
        if (!at) break;
        p = at + sizeof kCells - 1;
        auto& rows = sheets.emplace_back();
        while (*p != ']') {
            if (*p == ',') ++p;
            if (*p == '\n') ++p;
            ++p;  // [
            auto& row = rows.emplace_back();
            while (*p != ']') {
                if (*p == ',') ++p;
                if (*p == '"') {
                    const char* s = ++p;
                    while (*p != '"') p += *p == '\\' ? 2 : 1;
                    QString text = QString::fromUtf8(s, p - s);
                    text.replace(QLatin1String("\\r"), QLatin1String("\r"));
                    row.emplace_back(std::move(text));
                    ++p;
                } else if (*p == 'n') {
                    row.emplace_back();
                    p += 4;
                } else {
                    double v = 0;
                    p = std::from_chars(p, end, v).ptr;
                    row.emplace_back(v);
                }
            }
            ++p;
        }
    }
    return sheets;
}

struct Files {
    QTemporaryDir dir;
    QString program = dir.filePath("program.DKW");
    QString floor = dir.filePath("floor.DKW");
    Files() {
        ui::Cell grid;
        Fill(grid);
        grid.SaveGridFile(program);
        FloorSave(TheContent(), floor);
        QFile a(program), b(floor);
        a.open(QIODevice::ReadOnly);
        b.open(QIODevice::ReadOnly);
        if (a.readAll() != b.readAll()) {
            std::fprintf(stderr, "the floor writes other bytes than the program\n");
            std::abort();
        }
    }
};

const Files& TheFiles() {
    static const Files f;
    return f;
}

void BM_ProgramSave(benchmark::State& state) {
    ui::Cell grid;
    Fill(grid);
    const QString path = TheFiles().dir.filePath("save_program.DKW");
    for (auto _ : state) grid.SaveGridFile(path);
    state.counters["bytes"] = double(QFile(path).size());
}
BENCHMARK(BM_ProgramSave)->Name("BM_grid_save_program/100k")->Unit(benchmark::kMillisecond);

void BM_FloorSave(benchmark::State& state) {
    const QString path = TheFiles().dir.filePath("save_floor.DKW");
    for (auto _ : state) FloorSave(TheContent(), path);
    state.counters["bytes"] = double(QFile(path).size());
}
BENCHMARK(BM_FloorSave)->Name("BM_grid_save_floor/100k")->Unit(benchmark::kMillisecond);

void BM_ProgramLoad(benchmark::State& state) {
    ui::Cell grid;
    for (auto _ : state) {
        grid.LoadGridFile(TheFiles().program);
        grid.SetCurrentSheet(2);
        if (grid.GetCellText(1, 98999) != std::get<QString>(TheContent().sheets[2][98999][1])) std::abort();
    }
}
BENCHMARK(BM_ProgramLoad)->Name("BM_grid_load_program/100k")->Unit(benchmark::kMillisecond);

void BM_FloorLoad(benchmark::State& state) {
    for (auto _ : state) {
        QFile f(TheFiles().floor);
        f.open(QIODevice::ReadOnly);
        const auto sheets = FloorParse(f.readAll());
        if (sheets.size() != 6 || std::get<QString>(sheets[2][98999][1]) !=
                                      std::get<QString>(TheContent().sheets[2][98999][1]))
            std::abort();
    }
}
BENCHMARK(BM_FloorLoad)->Name("BM_grid_load_floor/100k")->Unit(benchmark::kMillisecond);

long PeakKiB() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    if (argc == 4 && std::strcmp(argv[1], "--peak") == 0) {
        const QString path = QString::fromLocal8Bit(argv[3]);
        const long before = PeakKiB();
        ui::Cell grid;
        if (std::strcmp(argv[2], "save") == 0) {
            Fill(grid, false);
            grid.SaveGridFile(path);
        } else {
            grid.LoadGridFile(path);
        }
        std::printf("%s: peak RSS %ld KiB (%ld KiB before)\n", argv[2], PeakKiB(), before);
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    TheFiles();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
