// Windows of the planner: load, activation, modal showing, and the failure guard of handlers.
#pragma once

#include <QString>
#include <QWidget>
#include <concepts>
#include <exception>
#include <functional>
#include <utility>

class QLabel;
class QPushButton;

namespace ui {

// A top-level window. Form_Load runs once from Load(); Form_Activate runs when the window is
// first shown and again each time a window it opened modally has closed (queued after the
// opening handler returns) - never for message boxes or dialogs.
class Form : public QWidget {
    Q_OBJECT
public:
    explicit Form(QWidget* parent = nullptr);
    ~Form() override;

    void Load();              // runs Form_Load once
    bool IsLoaded() const { return loaded_; }
    void Activate();          // runs Form_Activate (guarded)
    void Unload();            // closes the window; ends a modal showing
    void SetClientSize(int twipsWidth, int twipsHeight);

    virtual void Form_Load() {}
    virtual void Form_Activate() {}
    virtual void Form_Unload() {}

signals:
    void Unloaded();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    bool loaded_ = false;
    bool shown_ = false;
    friend void ShowModeless(Form& form);
    friend void ShowModal(Form& form, Form* owner);
    friend void RunShowModal(Form& form, Form* owner);
};

// Twips to pixels at 96 dpi.
constexpr int Px(int twips) { return (twips + 7) / 15; }

// A button placed in twips that Enter presses while it has the focus.
QPushButton* TwipsButton(const QString& text, QWidget* parent, int x, int y, int w, int h);
// A label at a place in twips, as large as its text.
QLabel* TwipsLabel(const QString& text, QWidget* parent, int x, int y);

// Centres the window over its owner (over the screen without one), inside the screen's
// available area.
void PlaceOver(QWidget& window, const QWidget* owner);

// Shows without owner; the first activation runs before this returns.
void ShowModeless(Form& form);
// Loads (when not loaded), shows modally with owner and waits until it is closed; then queues
// the owner's Form_Activate. Goes through a replaceable hook so tests can work inside it.
void ShowModal(Form& form, Form* owner);
using ModalHook = std::function<void(Form& form, Form* owner)>;
void SetModalHook(ModalHook hook);  // empty: really show and wait
// What the real modal showing does, for hooks that want it.
void RunShowModal(Form& form, Form* owner);

// The rule for failures without handling of their own: the description in an exclamation box.
void ReportFailure(const std::exception& e);
void ReportUnknownFailure();

template <typename F>
auto Guarded(F f) {
    // Constrained, so that a signal's arguments the handler does not take are dropped.
    return [f = std::move(f)]<typename... A>(A&&... args) mutable
        requires std::invocable<F&, A...>
    {
        try {
            f(std::forward<A>(args)...);
        } catch (const std::exception& e) {
            ReportFailure(e);
        } catch (...) {
            ReportUnknownFailure();
        }
    };
}

// Runs f and ignores every failure (skins, loads the windows ignore).
void IgnoreFailures(const std::function<void()>& f);

}  // namespace ui
