// JH.PZT in the program folder, through the main window's week rebuild and its print.
// Oracle: the rebuild runs to its end without a message whatever the file holds (a file the grid
// refuses gives the default layout), the print completes, and the layout the print saves is
// one the reader takes back.
#include <QPrinter>
#include <memory>

#include "components/grid.h"
#include "components/grid_file.h"
#include "fuzz_support.h"
#include "support/test_support.h"
#include "weekview/main_window.h"

namespace {
testing_support::ProgramFolder* g_folder = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::Init(argc, argv);
    g_folder = new testing_support::ProgramFolder;
    fuzz::FillPlanner(g_folder->Db());
    ui::Cell::SetPrinterHook([](QPrinter& printer, bool) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(fuzz::Scratch("week.pdf"));
        return true;
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString layout = g_folder->File("JH.PZT");
    fuzz::WriteFile(layout, data, size);
    testing_support::MessageRecorder msgs;
    auto w = std::make_unique<Form0>();
    w->Load();
    w->Activate();
    if (w->NeedRebuild || msgs.Count())
        return fuzz::Report({"rebuild-failed", msgs.Texts().join(" | ")}, data, size);
    w->CmdA_Click(1);  // prints, then saves the layout in force
    if (msgs.Count()) return fuzz::Report({"print-failed", msgs.Texts().join(" | ")}, data, size);
    try {
        ui::grid::LoadWorkbook(layout);
    } catch (const std::exception& e) {
        return fuzz::Report({"saved-layout-refused", QString::fromUtf8(e.what())}, data, size);
    }
    return 0;
}
