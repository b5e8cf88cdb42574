#include <gtest/gtest.h>

#include <QPushButton>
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

}  // namespace
