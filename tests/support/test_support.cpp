/*
 * Replaces the parts of the program that need a user or a real installation, for as long as a
 * fixture object lives. MessageRecorder and ModalScript hook into the global message and modal
 * handlers, and ProgramFolder points the global program folder and database at a temporary
 * directory. Their destructors reset these globals to empty and do not restore earlier values, so
 * two fixtures of one kind should not overlap.
 */
#include "test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <stdexcept>

#include "components/forms.h"
#include "appstate/app_state.h"

namespace testing_support {

// The handler captures this, so the recorder must stay at its address until the destructor removes
// the handler.
MessageRecorder::MessageRecorder() {
    ui::SetMessageHandler([this](ui::MessageKind kind, const QString& text) {
        shown_.emplace_back(kind, text);
        if (kind != ui::MessageKind::YesNo) return false;
        // Only questions use up answers. After AnswerYes(2), three questions get yes, yes and no.
        if (answers_.empty()) return false;
        bool a = answers_.front();
        answers_.pop_front();
        return a;
    });
}

MessageRecorder::~MessageRecorder() { ui::SetMessageHandler({}); }

void MessageRecorder::AnswerYes(int times) {
    for (int i = 0; i < times; ++i) answers_.push_back(true);
}
void MessageRecorder::AnswerNo(int times) {
    for (int i = 0; i < times; ++i) answers_.push_back(false);
}

QStringList MessageRecorder::Texts() const {
    QStringList out;
    for (const auto& s : shown_) out << s.second;
    return out;
}

QStringList MessageRecorder::Texts(ui::MessageKind kind) const {
    QStringList out;
    for (const auto& s : shown_)
        if (s.first == kind) out << s.second;
    return out;
}

QString MessageRecorder::Last() const { return shown_.empty() ? QString() : shown_.back().second; }

ModalScript::ModalScript(Action action) : action_(std::move(action)) {
    ui::SetModalHook([this](ui::Form& form, ui::Form*) {
        // Counted before the action runs, so the action already finds its own window in Shown()
        // and Classes().
        ++shown_;
        classes_ << QString::fromLatin1(form.metaObject()->className());
        form.Activate();  // first showing
        if (action_) action_(form);
        form.Unload();
    });
}

ModalScript::~ModalScript() { ui::SetModalHook({}); }

ProgramFolder::ProgramFolder() {
    if (!dir_.isValid()) throw std::runtime_error("no temporary directory");
    pd::SetProgramFolder(dir_.path());
    db_ = std::make_unique<store::Database>();
    db_->Create(File("PD.mdb"));
    pd::SetAppDatabase(db_.get());
    pd::SetSkinFile(File("DKW0.SKN"));
}

ProgramFolder::~ProgramFolder() {
    // Runs before the members are destroyed, so the global pointer never outlives the database.
    // db_ is then destroyed before dir_, which removes the directory.
    pd::SetAppDatabase(nullptr);
    pd::SetProgramFolder(QString());
}

QString ProgramFolder::Path() const { return dir_.path(); }
QString ProgramFolder::File(const QString& name) const { return QDir(dir_.path()).filePath(name); }

void ProgramFolder::Exec(const QString& sql, const QVariantList& params) {
    db_->Execute(sql, params);
}

int ProgramFolder::Count(const QString& table) {
    store::Recordset rs = db_->OpenTable(table);
    return rs.RecordCount();
}

// Reads only the first column, and shows NULL as "<null>" to tell it from an empty text.
QStringList ProgramFolder::Column(const QString& sql, const QVariantList& params) {
    QStringList out;
    store::Recordset rs = db_->OpenRecordset(sql, params);
    while (!rs.Eof()) {
        out << (rs.Fields(0).IsNull() ? QStringLiteral("<null>") : rs.Fields(0).Text());
        rs.MoveNext();
    }
    return out;
}

void ProgramFolder::AddBlock(const QString& no, const QString& name, const QString& start,
                             const QString& end) {
    store::Recordset rs = db_->OpenTable(QStringLiteral("SJ"));
    rs.AddNew();
    rs.Fields("SJKH") = no;
    rs.Fields("SJKM") = name;
    rs.Fields("SJ0") = start;
    rs.Fields("SJ1") = end;
    rs.Update();
}

void ProgramFolder::AddActivity(const QString& no, const QString& name, const QString& category,
                                int done, quint32 color) {
    store::Recordset rs = db_->OpenTable(QStringLiteral("HD"));
    rs.AddNew();
    rs.Fields("HDBH") = no;
    rs.Fields("HDMC") = name;
    rs.Fields("HDLB") = category;
    rs.Fields("SFWC") = done;
    // Widened so that colors with the top bit set stay positive: 0xFF000000 is stored as
    // 4278190080.
    rs.Fields("FRGB") = qint64(color);
    rs.Update();
}

void ProgramFolder::AddPlan(const QDate& date, const QString& block, const QString& activity,
                            const QString& requirement, int grade) {
    store::Recordset rs = db_->OpenTable(QStringLiteral("JH"));
    rs.AddNew();
    rs.Fields("RQ") = date;
    rs.Fields("SJKH") = block;
    rs.Fields("HDMC") = activity;
    rs.Fields("HDYQ") = requirement;
    rs.Fields("ZYDJ") = grade;
    rs.Update();
}

void ProcessEvents() {
    // processEvents does not wait for new events; the repeated rounds also give events queued by
    // earlier handlers a chance to run.
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

}  // namespace testing_support
