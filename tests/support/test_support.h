// Shared fixtures of the planner's tests.
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantList>
#include <deque>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "components/messages.h"
#include "store/database.h"

namespace ui {
class Form;
}

namespace testing_support {

// Records every message box and answers the questions from a script (default: No).
class MessageRecorder {
public:
    MessageRecorder();
    ~MessageRecorder();
    void AnswerYes(int times = 1);
    void AnswerNo(int times = 1);
    QStringList Texts() const;
    QStringList Texts(ui::MessageKind kind) const;
    QString Last() const;
    int Count() const { return int(shown_.size()); }
    void Clear() { shown_.clear(); }

private:
    std::vector<std::pair<ui::MessageKind, QString>> shown_;
    std::deque<bool> answers_;
};

// While alive, showing a window modally runs the given action with the window instead of
// waiting for a user; the window is closed afterwards. The windows shown are counted.
class ModalScript {
public:
    using Action = std::function<void(ui::Form& form)>;
    explicit ModalScript(Action action = {});
    ~ModalScript();
    void Set(Action action) { action_ = std::move(action); }
    int Shown() const { return shown_; }
    QStringList Classes() const { return classes_; }

private:
    Action action_;
    int shown_ = 0;
    QStringList classes_;
};

// A program folder in a temporary directory with a fresh PD.mdb opened as AppDatabase, and the
// skin file set to the folder's DKW0.SKN (which does not exist unless a test writes it).
class ProgramFolder {
public:
    ProgramFolder();
    ~ProgramFolder();
    QString Path() const;
    QString File(const QString& name) const;
    store::Database& Db() { return *db_; }
    // Runs an INSERT or other statement directly (test data only).
    void Exec(const QString& sql, const QVariantList& params = {});
    int Count(const QString& table);
    // One column of a query as texts, for compact checks.
    QStringList Column(const QString& sql, const QVariantList& params = {});

    // Convenience inserts.
    void AddBlock(const QString& no, const QString& name, const QString& start, const QString& end);
    void AddActivity(const QString& no, const QString& name, const QString& category, int done,
                     quint32 color);
    void AddPlan(const QDate& date, const QString& block, const QString& activity,
                 const QString& requirement = QString(), int grade = 0);

private:
    QTemporaryDir dir_;
    std::unique_ptr<store::Database> db_;
};

// Runs the queued events (the queued activations after a modal window closed).
void ProcessEvents();

}  // namespace testing_support
