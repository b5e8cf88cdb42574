// Generated planner databases shared by the benchmarks: one plan in every block of every day,
// made once into files and reused by every later run.
#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <map>
#include <memory>
#include <vector>

namespace bench_data {

struct Size {
    QString label;  // "10y-50b": ten years of days, 50 time blocks; names the benchmark's size
    int days;
    int blocks;
};

// 1 month, 1 year and 10 years, each with 50 and with 500 blocks.
const std::vector<Size>& AllSizes();
// The size with this label; aborts on an unknown one.
const Size& SizeOf(const QString& label);

QDate FirstDay();
inline QDate LastDay(const Size& s) { return FirstDay().addDays(s.days - 1); }
// A date in the middle of the data, with a full week after it.
inline QDate MiddleWeek(const Size& s) { return FirstDay().addDays((s.days - 7) / 2); }

// Block numbers in the order SJ holds them (1..n as text).
QStringList BlockNumbers(const Size& s);
constexpr int kActivities = 60;

// $QINGHE_BENCH_DATA, else the build's bench-data folder.
QString Folder();
// Path of the generated PD.mdb of this size, made first when it is missing. The files are only
// read by the benchmarks; one that changes data works on a copy.
QString Ensure(const Size& s);

// The benchmark's context of one size (its database, window and floor), made on first use and
// kept for the process, so program and floor runs of one size share it; Use() makes it current.
template <class Context>
Context& ContextOf(const Size& s) {
    static std::map<QString, std::unique_ptr<Context>> all;
    auto& c = all[s.label];
    if (!c) c = std::make_unique<Context>(s);
    c->Use();
    return *c;
}

}  // namespace bench_data

struct sqlite3_stmt;

namespace bench_data {
// The floors' raw SQLite: a text parameter bound from UTF-8, and a text column read back.
void BindUtf8(sqlite3_stmt* st, int at, const QByteArray& utf8);
QString ColumnText(sqlite3_stmt* st, int col);

// A benchmark program's main: an application object (offscreen unless a platform is set),
// then Google Benchmark with the command line.
int BenchMain(int argc, char** argv);
}  // namespace bench_data
