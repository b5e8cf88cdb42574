#include "start_sequence.h"

#include <QApplication>
#include <QFileInfo>

#include "components/forms.h"
#include "components/messages.h"
#include "components/text_forms.h"
#include "startup/splash_window.h"
#include "appstate/app_state.h"
#include "appstate/program_icon.h"
#include "store/database.h"
#include "weekview/main_window.h"

namespace pd {
namespace {
const QString kSkinSetting = QStringLiteral("SELECT * FROM JM");

// The first row's jm, or the program folder's default skin.
QString ReadSkinSetting(store::Database& db) {
    store::Recordset rs = db.OpenRecordset(kSkinSetting);
    const QString fallback = ProgramPath(QStringLiteral("DKW0.SKN"));
    // Named before the row test, so that a JM without jm fails even when empty.
    store::Field jm = rs.Fields(QStringLiteral("jm"));
    if (rs.RecordCount() == 0) return fallback;
    rs.MoveFirst();
    // A row without text is not something the program writes; treat it as no choice.
    if (jm.IsNull() || jm.Text().trimmed().isEmpty()) return fallback;
    return jm.Text();
}
}  // namespace

std::unique_ptr<Started> StartUp() {
    auto started = std::make_unique<Started>();
    try {
        started->db = std::make_unique<store::Database>();
        const QString path = ProgramPath(QStringLiteral("PD.mdb"));
        if (QFileInfo::exists(path)) {
            started->db->Open(path);
        } else {
            // A new user's first start: make the empty planner database.
            started->db->Create(path);
        }
        SetAppDatabase(started->db.get());
        SetSkinFile(ReadSkinSetting(*started->db));
    } catch (const std::exception& e) {
        SetAppDatabase(nullptr);
        ui::Exclamation(QString::fromUtf8(e.what()));
        return nullptr;
    }

    auto splash = std::make_unique<formSplash>();
    splash->Load();
    ui::ShowModeless(*splash);
    splash->repaint();
    QApplication::processEvents();

    started->mainWindow = std::make_unique<Form0>();
    started->mainWindow->setWindowIcon(pd::ProgramIcon());
    ui::ShowModeless(*started->mainWindow);

    splash->Unload();
    return started;
}

int Main(QApplication& app) {
    ui::InstallFontSubstitutions();
    QApplication::setWindowIcon(pd::ProgramIcon());
    app.setQuitOnLastWindowClosed(true);
    std::unique_ptr<Started> started = StartUp();
    if (!started) return 1;
    return app.exec();
}

}  // namespace pd
