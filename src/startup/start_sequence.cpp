#include "start_sequence.h"

#include <sqlite3.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QTimer>
#include <QTranslator>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <utility>

#include "appstate/app_state.h"
#include "appstate/program_icon.h"
#include "components/forms.h"
#include "components/messages.h"
#include "components/text_forms.h"
#include "startup/splash_window.h"
#include "store/database.h"
#include "weekview/main_window.h"

namespace pd {
namespace {
const QString kSkinSetting = QStringLiteral("SELECT * FROM JM");
const QString kReadOnlyFile =
    QStringLiteral("数据库“%1”是只读文件：计划只能查看，所有保存都将失败。");
const QString kReadOnlyFolder = QStringLiteral(
    "程序文件夹“%1”不能写入：数据库只能读取，所有保存都将失败。");
const QString kDamaged = QStringLiteral(
    "数据库“%1”已损坏（%2）。请用“备 份”窗口中的“恢复”从备份文件恢复数据。");
// How long the splash may take to appear before the main window's work begins anyway.
constexpr int kSplashPaintTimeoutMs = 500;

// A start-up message: the box, and the same text on standard error for a start from a
// terminal or a script.
void StartUpMessage(const QString& text) {
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
    ui::Exclamation(text);
}

QString DamagedText(const QString& finding) {
    return kDamaged.arg(QDir::toNativeSeparators(ProgramPath(QStringLiteral("PD.mdb"))), finding);
}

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

// A file of no bytes holds no tables: what an interrupted first start leaves behind.
bool IsMissingOrEmpty(const QString& path) {
    const QFileInfo info(path);
    return !info.exists() || (info.isFile() && info.size() == 0);
}

// Under a window manager a shown window is mapped later; wait (bounded) for its first paint.
void WaitUntilPainted(formSplash& splash) {
    splash.repaint();
    if (splash.WasPainted()) return;
    QEventLoop loop;
    QObject::connect(&splash, &formSplash::Painted, &loop, &QEventLoop::quit);
    QTimer::singleShot(kSplashPaintTimeoutMs, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

// Runs f once, queued right after the first paint of the window's grid (the filled week).
class AfterFirstPaint : public QObject {
public:
    AfterFirstPaint(QWidget* window, std::function<void()> f) : window_(window), f_(std::move(f)) {
        qApp->installEventFilter(this);
    }
    bool eventFilter(QObject* obj, QEvent* event) override {
        if (f_ && event->type() == QEvent::Paint && obj->isWidgetType()) {
            auto* w = static_cast<QWidget*>(obj);
            if (w->window() == window_ && qobject_cast<QAbstractItemView*>(w->parentWidget())) {
                qApp->removeEventFilter(this);
                QTimer::singleShot(0, qApp, std::exchange(f_, {}));
            }
        }
        return false;
    }

private:
    QWidget* window_;
    std::function<void()> f_;
};
}  // namespace

bool SetUpApplication() {
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    static QTranslator qtTranslator;
    const bool translated =
        qtTranslator.load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"),
                          QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    if (translated) QCoreApplication::installTranslator(&qtTranslator);
    ui::InstallFontSubstitutions();
    ui::InstallDefaultFont();
    QApplication::setWindowIcon(ProgramIcon());
    return translated;
}

QString WriteProblem(store::Database& db, const QString& folder) {
    if (sqlite3_db_readonly(db.Handle(), "main") == 1 || !QFileInfo(db.Path()).isWritable())
        return kReadOnlyFile.arg(QDir::toNativeSeparators(db.Path()));
    // SQLite writes its journal beside the file.
    if (!QFileInfo(folder).isWritable()) return kReadOnlyFolder.arg(QDir::toNativeSeparators(folder));
    return QString();
}

QString DamageFound(store::Database& db) {
    sqlite3* h = db.Handle();
    sqlite3_stmt* stmt = nullptr;
    QStringList findings;
    // A file that is no database at all fails to prepare: that is not damage but an error of
    // its own, which the reads report.
    if (sqlite3_prepare_v2(h, "PRAGMA quick_check", -1, &stmt, nullptr) == SQLITE_OK) {
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            const auto* line = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
            if (line && qstrcmp(line, "ok") != 0) findings << QString::fromUtf8(line);
        }
        if ((rc & 0xff) == SQLITE_CORRUPT) findings << QString::fromUtf8(sqlite3_errmsg(h));
    }
    sqlite3_finalize(stmt);
    // A long list says no more than its first finding.
    return findings.isEmpty() ? QString() : findings.first();
}

Started::~Started() = default;

std::unique_ptr<Started> StartUp() {
    auto started = std::make_unique<Started>();
    bool checkLater = false;
    try {
        started->db = std::make_unique<store::Database>();
        const QString path = ProgramPath(QStringLiteral("PD.mdb"));
        if (IsMissingOrEmpty(path)) {
            // A new user's first start, or one that was cut off before the tables were made.
            if (QFileInfo::exists(path)) QFile::remove(path);
            started->db->Create(path);
        } else {
            started->db->Open(path);
        }
        SetAppDatabase(started->db.get());
        try {
            SetSkinFile(ReadSkinSetting(*started->db));
            checkLater = true;
        } catch (const std::exception&) {
            // A damaged file still opens the main window, from where a backup is restored.
            const QString damage = DamageFound(*started->db);
            if (damage.isEmpty()) throw;
            SetSkinFile(ProgramPath(QStringLiteral("DKW0.SKN")));
            StartUpMessage(DamagedText(damage));
        }
        const QString readOnly = WriteProblem(*started->db, ProgramFolder());
        if (!readOnly.isEmpty()) StartUpMessage(readOnly);
    } catch (const std::exception& e) {
        SetAppDatabase(nullptr);
        StartUpMessage(QString::fromUtf8(e.what()));
        return nullptr;
    }

    auto splash = std::make_unique<formSplash>();
    splash->Load();
    ui::PlaceOver(*splash, nullptr);
    ui::ShowModeless(*splash);
    WaitUntilPainted(*splash);

    started->mainWindow = std::make_unique<Form0>();
    started->mainWindow->setWindowIcon(pd::ProgramIcon());
    ui::ShowModeless(*started->mainWindow);

    splash->Unload();
    if (checkLater) {
        // Reading a whole large file takes longer than the rest of the start: after the week.
        store::Database* db = started->db.get();
        started->afterFirstPaint = std::make_unique<AfterFirstPaint>(started->mainWindow.get(), [db] {
            const QString damage = DamageFound(*db);
            if (!damage.isEmpty()) StartUpMessage(DamagedText(damage));
        });
    }
    return started;
}

int Main(QApplication& app) {
    SetUpApplication();
    app.setQuitOnLastWindowClosed(true);
    std::unique_ptr<Started> started = StartUp();
    if (!started) return 1;
    // For timing the start from outside: the process ends right after the filled week's first
    // paint, before the queued check and without tearing down (installed last, so first).
    std::unique_ptr<AfterFirstPaint> timing;
    if (qEnvironmentVariableIsSet("QINGHE_QUIT_AFTER_FIRST_PAINT"))
        timing = std::make_unique<AfterFirstPaint>(started->mainWindow.get(), [] {
            std::fflush(nullptr);
            std::_Exit(0);
        });
    return app.exec();
}

}  // namespace pd
