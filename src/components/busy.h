// The signs of long work: the busy mouse pointer and a progress dialog for work of known length.
#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QtGlobal>

class QProgressDialog;
class QWidget;

namespace ui {

// Shows the busy pointer from construction to destruction, also when the work ends in an
// exception. Handlers that set the pointer back to the default before their message may undo it
// earlier; the destructor then does nothing.
class BusyCursor {
public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

private:
    int depth_;
};

// Progress of work whose length is known in advance. The dialog (window-modal over owner, no
// cancel button: the work runs to its own end) appears only once the work has run about a second,
// so short work shows nothing. Step() is cheap enough to call for every row.
class Progress {
public:
    Progress(const QString& label, qint64 total, QWidget* owner = nullptr);
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    void Step(qint64 done);           // done of total
    void Advance(qint64 by = 1) { Step(done_ + by); }
    bool Shown() const { return dialog_ != nullptr; }

    // Tests: the delay before the dialog shows (default 1000 ms).
    static void SetDelayForTests(int ms);

private:
    void Show();

    QString label_;
    qint64 total_;
    qint64 done_ = 0;
    QWidget* owner_;
    QProgressDialog* dialog_ = nullptr;
    QElapsedTimer clock_;
    int lastPercent_ = -1;
    unsigned calls_ = 0;
};

}  // namespace ui
