// Makes the benchmarks' databases once (all sizes, or the labels given), so that the timed runs
// that follow only read them.
#include <QCoreApplication>
#include <cstdio>

#include "bench_data.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList labels = app.arguments().mid(1);
    if (labels.isEmpty())
        for (const bench_data::Size& s : bench_data::AllSizes()) labels << s.label;
    for (const QString& label : labels)
        std::printf("%s\n", qPrintable(bench_data::Ensure(bench_data::SizeOf(label))));
    return 0;
}
