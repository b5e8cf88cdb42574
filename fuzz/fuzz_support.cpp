/*
 * Sets up a process for fuzzing and records what its oracles find. Init has to run first: it
 * creates the application object and the temporary folder that Scratch builds its paths in. Report
 * counts findings per kind for the life of the process, while the statistics file and the folder
 * of kept inputs carry over from one process to the next. A failed setup or a failed WriteFile
 * aborts, since a run without its input on disk would prove nothing.
 */
#include "fuzz_support.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTime>
#include <cstdio>
#include <cstdlib>

#include "components/text_forms.h"
#include "store/database.h"

namespace fuzz {
namespace {
// Points at the static folder inside Init and does not own it. Null until Init has run, so Scratch
// must not be called earlier.
QTemporaryDir* g_scratch = nullptr;
}

void Init(int* argc, char*** argv) {
    // Qt reads the platform name while QApplication is constructed, so this has to come first. A
    // value already in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(*argc, *argv);
    ui::InstallFontSubstitutions();
    static QTemporaryDir scratch;
    if (!scratch.isValid()) {
        std::fprintf(stderr, "no scratch folder\n");
        std::abort();
    }
    g_scratch = &scratch;
}

QString Scratch(const QString& name) { return QDir(g_scratch->path()).filePath(name); }

void WriteFile(const QString& path, const uint8_t* data, size_t size) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        f.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::abort();
    }
}

QByteArray ReadFile(const QString& path) {
    QFile f(path);
    // A file that cannot be opened reads as empty, so a caller cannot tell it from an empty file.
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

int Report(const Finding& finding, const uint8_t* data, size_t size) {
    static QHash<QString, int> seen;
    const QString kind = QString::fromLatin1(finding.kind);
    const int n = ++seen[kind];
    // Later findings of a kind stay off stderr but still reach the statistics and the kept inputs
    // below.
    if (n <= 3)
        std::fprintf(stderr, "\nqinghe-fuzz: wrong accept (%s): %s\n", finding.kind,
                     finding.detail.toUtf8().constData());
    const QByteArray stats = qgetenv("QINGHE_FUZZ_STATS");
    if (!stats.isEmpty()) {
        QFile f(QString::fromLocal8Bit(stats));
        if (f.open(QIODevice::Append)) f.write(QByteArray(finding.kind) + '\n');
    }
    const QString keep = QString::fromLocal8Bit(qgetenv("QINGHE_FUZZ_KEEP"));
    if (!keep.isEmpty()) {
        const QString prefix = QStringLiteral("wrong-") + kind + '-';
        const QDir dir(keep);
        // The notes share the prefix with the inputs, so names with a dot are filtered out before
        // counting. With two inputs and their two .log notes the list shrinks from four to two,
        // and a third input is still kept.
        if (dir.entryList({prefix + '*'}, QDir::Files)
                .filter(QRegularExpression("^[^.]*$"))
                .size() < 3) {
            const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
            // The name comes from the content, so the same input found again overwrites its own
            // file instead of taking another place.
            const QString name =
                prefix + QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex();
            WriteFile(dir.filePath(name), data, size);
            QFile note(dir.filePath(name + QStringLiteral(".log")));
            if (note.open(QIODevice::WriteOnly))
                note.write("qinghe-fuzz: wrong accept (" + QByteArray(finding.kind) +
                           "): " + finding.detail.toUtf8() + '\n');
        }
    }
    return -1;
}

void FillPlanner(store::Database& db) {
    const QDate today = QDate::currentDate();
    db.Execute("INSERT INTO SJ (SJKH, SJKM, SJ0, SJ1) VALUES ('1', '上午', ?, ?)",
               {QTime(8, 0), QTime(10, 0)});
    db.Execute("INSERT INTO SJ (SJKH, SJKM, SJ0, SJ1) VALUES ('2', '下午', ?, ?)",
               {QTime(14, 0), QTime(16, 30)});
    db.Execute(
        "INSERT INTO HD (HDBH, HDMC, HDLB, SFWC, FRGB) VALUES ('A01', '读书', '2-学习', 0, 255)");
    db.Execute(
        "INSERT INTO HD (HDBH, HDMC, HDLB, SFWC, FRGB) VALUES ('A02', '跑步', '3-运动', -1, "
        "65280)");
    // Days 0 and 2 get period 1 with 读书, day 1 gets period 2 with 跑步, and ZYDJ runs from 1 to 3.
    for (int d = 0; d < 3; ++d)
        db.Execute("INSERT INTO JH (RQ, SJKH, HDMC, HDYQ, ZYDJ) VALUES (?, ?, ?, ?, ?)",
                   {today.addDays(d), d % 2 ? "2" : "1", d % 2 ? "跑步" : "读书",
                    QStringLiteral("第%1章\r下一行").arg(d + 1), d + 1});
    db.Execute("INSERT INTO BW (RQ, Memo) VALUES (?, '记一笔')", {today});
    db.Execute("INSERT INTO BW (RQ, Memo) VALUES (?, '')", {today.addDays(1)});
    db.Execute("INSERT INTO MM (KSRQ, JSRQ, MM) VALUES (?, ?, '本周')",
               {today.addDays(-3), today.addDays(3)});
    db.Execute("INSERT INTO JM (jm) VALUES ('DKW0.SKN')");
}

}  // namespace fuzz
