/*
 * Runs the life of the windows: load, show, activate and unload. Both ways of showing load first
 * and activate on the first showing, which shown_ remembers; a modal showing then waits in a
 * nested event loop until closeEvent emits Unloaded. Exceptions from load and unload handlers are
 * dropped, while a failing activation is reported in a message box.
 */
#include "forms.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include "messages.h"

namespace ui {
namespace {
ModalHook& Hook() {
    static ModalHook h;
    return h;
}
}  // namespace

Form::Form(QWidget* parent) : QWidget(parent, Qt::Window) {}

Form::~Form() = default;

void Form::Load() {
    if (loaded_) return;
    // Set before the handler runs, so a Form_Load that reaches Load again does not recurse and one
    // that throws is not run twice.
    loaded_ = true;
    IgnoreFailures([this] { Form_Load(); });
}

void Form::Activate() {
    try {
        Form_Activate();
    } catch (const std::exception& e) {
        ReportFailure(e);
    } catch (...) {
        ReportUnknownFailure();
    }
}

void Form::Unload() { close(); }

void Form::SetClientSize(int twipsWidth, int twipsHeight) {
    setFixedSize(Px(twipsWidth), Px(twipsHeight));
}

void Form::closeEvent(QCloseEvent* event) {
    IgnoreFailures([this] { Form_Unload(); });
    QWidget::closeEvent(event);
    // A refused close must not emit this, or the modal loop would end with the window still open.
    if (event->isAccepted()) emit Unloaded();
}

QPushButton* TwipsButton(const QString& text, QWidget* parent, int x, int y, int w, int h) {
    auto* b = new QPushButton(text, parent);
    b->setGeometry(Px(x), Px(y), Px(w), Px(h));
    b->setAutoDefault(true);
    return b;
}

QLabel* TwipsLabel(const QString& text, QWidget* parent, int x, int y) {
    auto* l = new QLabel(text, parent);
    l->move(Px(x), Px(y));
    l->adjustSize();
    return l;
}

void ShowModeless(Form& form) {
    form.Load();
    form.show();
    form.raise();
    form.activateWindow();
    if (!form.shown_) {
        form.shown_ = true;
        form.Activate();
    }
}

void PlaceOver(QWidget& window, const QWidget* owner) {
    QScreen* screen = owner ? owner->screen() : window.screen();
    if (!screen) return;
    const QRect avail = screen->availableGeometry();
    // The child's frame is not known before it is shown; the owner's is the best guess.
    const QSize frameExtra =
        owner ? owner->frameGeometry().size() - owner->geometry().size() : QSize(0, 0);
    QRect frame(QPoint(0, 0), window.size() + frameExtra);
    frame.moveCenter(owner ? owner->frameGeometry().center() : avail.center());
    // The left edge is applied last, so a window wider than the screen keeps its left side
    // visible. QRect::right() is left + width - 1, hence the + 1: on a screen 1920 wide, a frame
    // of 400 starts at 1520 at most.
    frame.moveLeft(qMax(avail.left(), qMin(frame.left(), avail.right() + 1 - frame.width())));
    frame.moveTop(qMax(avail.top(), qMin(frame.top(), avail.bottom() + 1 - frame.height())));
    window.move(frame.topLeft());  // a window's position is that of its frame
}

void RunShowModal(Form& form, Form* owner) {
    form.Load();
    // A parent makes the window transient for its owner, so the window manager keeps it above.
    if (owner && form.parentWidget() != owner) {
        // Without the window flag, setParent would turn the form into a child widget inside its
        // owner.
        form.setParent(owner, form.windowFlags() | Qt::Window);
    }
    PlaceOver(form, owner);
    form.setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    QObject::connect(&form, &Form::Unloaded, &loop, &QEventLoop::quit);
    form.show();
    form.raise();
    form.activateWindow();
    if (!form.shown_) {
        form.shown_ = true;
        form.Activate();
    }
    // Form_Activate may already have closed the window. Unloaded has then fired before the loop
    // runs, and nothing would be left to end it.
    if (form.isVisible()) loop.exec();
}

void ShowModal(Form& form, Form* owner) {
    form.Load();
    if (Hook()) {
        Hook()(form, owner);
    } else {
        RunShowModal(form, owner);
    }
    if (owner) {
        QPointer<Form> o(owner);
        QTimer::singleShot(0, owner, [o] {
            if (o) o->Activate();
        });
    }
}

void SetModalHook(ModalHook hook) { Hook() = std::move(hook); }

void ReportFailure(const std::exception& e) { Exclamation(QString::fromUtf8(e.what())); }

void ReportUnknownFailure() { Exclamation(QStringLiteral("发生未知错误。")); }

void IgnoreFailures(const std::function<void()>& f) {
    try {
        f();
    } catch (...) {
    }
}

}  // namespace ui
