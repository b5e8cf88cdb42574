/*
 * Exercises how windows and message boxes behave: when a form loads and is activated, what becomes
 * of an exception in a handler, and where modal windows and boxes end up. Tests that hold a
 * MessageRecorder read back the messages and script the answers, while WithRealBox works on a real
 * QMessageBox. A modal call returns only once its window is closed, so whatever must happen
 * meanwhile is set up before the call, by a ModalScript or a zero timer.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <stdexcept>

#include "components/forms.h"
#include "components/messages.h"
#include "support/test_support.h"

using testing_support::MessageRecorder;
using testing_support::ProcessEvents;

namespace {

class Probe : public ui::Form {
public:
    int loads = 0;
    int activations = 0;
    void Form_Load() override {
        ++loads;
        // Thrown after the count, so a test can see both that the load ran and that its failure
        // did not stop the activation.
        throw std::runtime_error("ignored");
    }
    void Form_Activate() override { ++activations; }
};

TEST(Forms, ActivationOnFirstShowAndAfterAModalChildOnly) {
    MessageRecorder messages;
    Probe owner;
    ui::ShowModeless(owner);
    EXPECT_EQ(owner.loads, 1);
    EXPECT_EQ(owner.activations, 1);

    testing_support::ModalScript script([&](ui::Form&) {
        // While the child is open the owner is not activated.
        EXPECT_EQ(owner.activations, 1);
    });
    {
        // The child is destroyed at the end of this block, before events are processed, so the
        // owner's queued activation must not depend on it.
        Probe child;
        ui::ShowModal(child, &owner);
        EXPECT_EQ(child.activations, 1);
        // Queued: runs after the opening handler has returned.
        EXPECT_EQ(owner.activations, 1);
    }
    ProcessEvents();
    EXPECT_EQ(owner.activations, 2);

    // A message box gives the focus back without an activation.
    ui::Exclamation("x");
    ProcessEvents();
    EXPECT_EQ(owner.activations, 2);
    // Only the child form counts as shown; the message box does not go through the script.
    EXPECT_EQ(script.Shown(), 1);
    owner.Unload();
}

TEST(Forms, GuardShowsTheFailureAndGoesOn) {
    MessageRecorder messages;
    int after = 0;
    QPushButton button;
    QObject::connect(&button, &QPushButton::clicked, ui::Guarded([&] {
        throw std::runtime_error("数据库错误");
    }));
    // Slots run in the order they were connected, so this one is reached only if the exception
    // stays inside the guarded slot.
    QObject::connect(&button, &QPushButton::clicked, [&] { ++after; });
    button.click();
    ASSERT_EQ(messages.Texts(ui::MessageKind::Exclamation), QStringList{QStringLiteral("数据库错误")});
    EXPECT_EQ(after, 1);
}

TEST(Forms, MessageHandlerScriptsAnswers) {
    MessageRecorder messages;
    messages.AnswerYes();
    EXPECT_TRUE(ui::YesNo("q1"));
    EXPECT_FALSE(ui::YesNo("q2"));  // unscripted: No
    ui::Plain("p");
    EXPECT_EQ(messages.Texts(), (QStringList{"q1", "q2", "p"}));
    EXPECT_EQ(ui::ApplicationTitle(), QStringLiteral("青禾日程表"));
}

TEST(Forms, ModalWindowIsTransientForItsOwnerCentredAndInsideTheScreen) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case {
        QPoint ownerAt;
        bool centred;
    };
    // In the first case a 300 x 200 child centred on the 500 x 400 owner starts about 100 right of
    // and below the owner's corner. In the second the owner's centre lies 250 right of a corner
    // only 120 from the screen's edge, so a centred child would stick out.
    for (const Case& c : {Case{screen.topLeft() + QPoint(50, 40), true},
                          Case{screen.bottomRight() - QPoint(120, 80), false}}) {
        ui::Form owner;
        owner.setFixedSize(500, 400);
        owner.move(c.ownerAt);
        ui::ShowModeless(owner);
        ui::Form child;
        child.setFixedSize(300, 200);
        QTimer::singleShot(0, &child, [&] { child.Unload(); });
        ui::RunShowModal(child, &owner);
        EXPECT_EQ(child.parentWidget(), &owner);
        EXPECT_TRUE(screen.contains(child.frameGeometry())) << c.ownerAt.x();
        if (c.centred) EXPECT_EQ(child.frameGeometry().center(), owner.frameGeometry().center());
        owner.close();
    }
}

// Shows a real box for the text; runs check on it once it is up, then closes it.
void WithRealBox(const std::function<void()>& show, const std::function<void(QMessageBox&)>& check) {
    // Stays false when no box was up as the timer fired; without it a check that never ran would
    // pass.
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        seen = true;
        check(*box);
        box->accept();
    });
    show();
    EXPECT_TRUE(seen);
}

TEST(Messages, BoxBelongsToTheActiveModalWindowAndShowsItsWholeTitle) {
    ui::Form main;
    ui::ShowModeless(main);
    ui::Form modal;
    // The window flag keeps the form a top-level window despite its parent. Setting a parent hides
    // the widget, and modality takes effect on showing, so show() comes last.
    modal.setParent(&main, Qt::Window);
    modal.setWindowModality(Qt::ApplicationModal);
    modal.show();
    WithRealBox([] { ui::Exclamation(QStringLiteral("好")); }, [&](QMessageBox& box) {
        EXPECT_EQ(box.parentWidget(), &modal);
        EXPECT_EQ(box.windowTitle(), QStringLiteral("青禾日程表"));
        EXPECT_GE(box.width(), box.fontMetrics().horizontalAdvance(box.windowTitle()) + 120);
    });
    modal.close();
    main.close();
}

TEST(Messages, NoBoxIsLargerThanTheScreen) {
    QStringList manyLines;
    for (int i = 0; i < 5000; ++i) manyLines << QStringLiteral("第%1行").arg(i);
    const QStringList texts = {QString(100000, 'x'), QString(100000, QChar(0x5B57)),
                               manyLines.join('\n'),
                               QStringLiteral("字段太小：") + QString(3000, 'a') + " b"};
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    for (const QString& text : texts) {
        // No recorder exists yet at this point, so a real box opens.
        WithRealBox([&] { ui::Exclamation(text); }, [&](QMessageBox& box) {
            EXPECT_LE(box.frameGeometry().width(), screen.width()) << text.size();
            EXPECT_LE(box.frameGeometry().height(), screen.height()) << text.size();
            // Just the beginning is compared, since the box may shorten what it shows.
            EXPECT_TRUE(box.text().startsWith(text.left(3)));
        });
    }
    // A handler still receives the whole text.
    MessageRecorder messages;
    ui::Exclamation(texts[0]);
    EXPECT_EQ(messages.Last(), texts[0]);
}

}  // namespace
