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

// The program accepted an input that its oracle says it must not, or mishandled it: prints
// the reason with a marker that fuzz/run.sh counts, and ends the process so libFuzzer keeps
// the input.
[[noreturn]] void WrongAccept(const QString& why);

// A dozen rows over the six tables, with plans and a memo in the current week.
void FillPlanner(store::Database& db);

}  // namespace fuzz
