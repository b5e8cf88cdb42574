// Shared parts of the fuzz targets: the application object, a scratch folder, the oracle's
// report, and a small planner to work on.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

namespace store {
class Database;
}

namespace fuzz {

// Makes the application object once (offscreen) and this process's scratch folder.
void Init(int* argc, char*** argv);
QString Scratch(const QString& name);
void WriteFile(const QString& path, const uint8_t* data, size_t size);
QByteArray ReadFile(const QString& path);

// What an oracle found wrong: a short ASCII name of the kind of fault, and the details.
struct Finding {
    const char* kind;
    QString detail;
};

// The program accepted an input that its oracle says it must not, or mishandled it. Counts it
// (a line in $QINGHE_FUZZ_STATS), prints the first few of each kind, keeps up to three inputs of
// each kind in $QINGHE_FUZZ_KEEP as wrong-<kind>-<sha1>, and returns -1 so libFuzzer leaves
// the input out of its corpus and fuzzing goes on.
int Report(const Finding& finding, const uint8_t* data, size_t size);

// A dozen rows over the six tables, with plans and a memo in the current week.
void FillPlanner(store::Database& db);

}  // namespace fuzz
