// The grid file reader. Oracle: a file it accepts is valid UTF-8 JSON (Qt's strict parser takes
// it too) and survives its own round trip: saved, loaded and saved again it gives the same bytes.
#include <QJsonDocument>
#include <QJsonParseError>
#include <stdexcept>

#include "components/grid_file.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::Init(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const QString in = fuzz::Scratch("in.grid");
    static const QString first = fuzz::Scratch("first.grid");
    static const QString second = fuzz::Scratch("second.grid");
    fuzz::WriteFile(in, data, size);
    ui::grid::Workbook wb;
    try {
        wb = ui::grid::LoadWorkbook(in);
    } catch (const std::runtime_error&) {
        return 0;  // refused as damaged: fine
    }
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    if (QString::fromUtf8(bytes).toUtf8() != bytes)
        return fuzz::Report({"not-utf8", QStringLiteral("accepted a file that is not valid UTF-8")},
                            data, size);
    QJsonParseError json;
    QJsonDocument::fromJson(bytes, &json);
    if (json.error != QJsonParseError::NoError)
        return fuzz::Report({"not-json", QStringLiteral("accepted a file that is not JSON: %1 at byte %2")
                                             .arg(json.errorString())
                                             .arg(json.offset)},
                            data, size);
    try {
        ui::grid::SaveWorkbook(wb, first);
        ui::grid::SaveWorkbook(ui::grid::LoadWorkbook(first), second);
    } catch (const std::exception& e) {
        return fuzz::Report(
            {"no-round-trip", QStringLiteral("an accepted workbook does not come back: ") +
                                  QString::fromUtf8(e.what())},
            data, size);
    }
    if (fuzz::ReadFile(first) != fuzz::ReadFile(second))
        return fuzz::Report(
            {"round-trip-changes", QStringLiteral("the round trip changes an accepted workbook")},
            data, size);
    return 0;
}
