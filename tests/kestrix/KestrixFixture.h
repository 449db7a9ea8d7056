// The application's templates and main window on the offscreen platform,
// answered through the dialog hook; each test gets a folder of its own.
#pragma once

#include "dvvcl/DVDocManager.h"
#include "kestrix/DocManEvents.h"
#include "kestrix/MainFrm.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/Forms.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace kxtest {

// Base fixture that brings up the document manager and main window afresh for each test. A derived
// SetUp must call this one first, since dir, responder and mainForm are ready only afterwards.
class KestrixApp : public ::testing::Test {
protected:
    void SetUp() override {
        temp.emplace("kestrix");
        ASSERT_FALSE(temp->Path.empty());
        dir = temp->Path;
        // Installed before any start-up step, so a dialog raised during start-up already reaches
        // the responder.
        prev = vcl::SetDialogResponder(&responder);
        kestrix::RegisterApplicationUnits();
        dv::TDocManager& dm = dv::DocManager();
        dm.SetTitle("kestrix");
        dm.Initialize();
        dm.SetTopLevelFrames(false);
        kestrix::CreateMainWindows(mainForm);
    }
    // Documents close while the form and the manager still exist; the previous responder returns
    // only after both are gone.
    void TearDown() override {
        dv::DocManager().CloseAllDocuments(true);
        vcl::Free(mainForm);
        dv::FreeDocManager();
        dv::UnregisterDocManagerEvents(kestrix::TDocumentManagerEvents::StaticClass());
        vcl::SetDialogResponder(prev);
        temp.reset();
    }
    // Replaces a file of the same name. Binary mode keeps line ends as given, and the temporary
    // stream is closed before the path is returned.
    std::string Write(std::string_view name, std::string_view text) {
        std::string p = dir + "/" + std::string(name);
        std::ofstream(p, std::ios::binary) << text;
        return p;
    }
    std::optional<TTempDir> temp;
    std::string dir;
    vcl::TQueuedResponder responder;
    vcl::TDialogResponder* prev = nullptr;
    kestrix::TMainForm* mainForm = nullptr;
};

} // namespace kxtest
