#include "components/busy.h"

#include <QApplication>
#include <QCursor>
#include <QProgressDialog>

#include "components/messages.h"

namespace ui {

namespace {
int g_delayMs = 1000;
}

BusyCursor::BusyCursor() {
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    depth_ = 1;
    // Under a window manager the pointer changes only once the event loop runs.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

BusyCursor::~BusyCursor() {
    // restoreOverrideCursor on an empty stack does nothing, so an earlier reset is harmless.
    if (depth_ && QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
}

void Progress::SetDelayForTests(int ms) { g_delayMs = ms; }

Progress::Progress(const QString& label, qint64 total, QWidget* owner)
    : label_(label), total_(total), owner_(owner) {
    clock_.start();
}

Progress::~Progress() { delete dialog_; }

void Progress::Show() {
    dialog_ = new QProgressDialog(label_, QString(), 0, 100, owner_);
    dialog_->setWindowTitle(ApplicationTitle());
    dialog_->setCancelButton(nullptr);
    dialog_->setWindowModality(Qt::WindowModal);
    dialog_->setMinimumDuration(0);
    dialog_->setAutoClose(false);
    dialog_->setAutoReset(false);
    dialog_->setMinimumWidth(320);
    // Without a cancel button the dialog keeps the height it had with one; fit it to its parts.
    dialog_->resize(dialog_->sizeHint().expandedTo(QSize(320, 0)));
    dialog_->show();
}

void Progress::Step(qint64 done) {
    done_ = done;
    if (total_ <= 0) return;
    // Reading the clock for every row would cost more than the row; look every 256 calls.
    if (!dialog_ && (++calls_ & 255u) != 0) return;
    if (!dialog_) {
        if (clock_.elapsed() < g_delayMs) return;
        Show();
    }
    int percent = int(qBound<qint64>(qint64(0), done_ * 100 / total_, qint64(100)));
    if (percent == lastPercent_) return;
    lastPercent_ = percent;
    dialog_->setValue(percent);
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace ui
