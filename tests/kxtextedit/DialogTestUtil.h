// Fixture of the dialog tests: the toolkit started on the offscreen
// platform, the forms and the toolkit freed after the last test, and the
// dialog hook answering modal forms through OnModal.
#pragma once

#include "platform/gui/Dialogs.h"
#include "platform/gui/Forms.h"

#include <gtest/gtest.h>

#include <functional>

namespace kxtest {

// Frees the forms and then the toolkit once all tests ran (at static
// destruction that is no longer safe).
class ToolkitEnvironment : public ::testing::Environment {
public:
    void TearDown() override { vcl::Application()->Finalize(); }
};
inline ::testing::Environment* const kToolkitEnvironment =
    ::testing::AddGlobalTestEnvironment(new ToolkitEnvironment);

class DialogFixture : public ::testing::Test {
protected:
    vcl::TQueuedResponder Responder;
    vcl::TDialogResponder* Saved = nullptr;
    void SetUp() override {
        vcl::Application()->Initialize();
        Saved = vcl::SetDialogResponder(&Responder);
    }
    void TearDown() override {
        vcl::SetDialogResponder(Saved);
        vcl::Application()->ProcessMessages();
    }
    // Runs on the form while it is "shown"; the form's modal result, as a
    // button left it, is the answer.
    template <typename Form> void OnModal(std::function<void(Form&)> fn) {
        Responder.OnShowModal = [fn](vcl::TCustomForm& f) {
            auto* form = dynamic_cast<Form*>(&f);
            ASSERT_NE(form, nullptr);
            fn(*form);
        };
    }
};

} // namespace kxtest
