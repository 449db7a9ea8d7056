// Fixture of the window tests: a root that owns what a test makes, the
// toolkit started, and a wait that pumps events until a condition holds.
#pragma once

#include "platform/gui/Forms.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>

class GuiFixture : public ::testing::Test {
protected:
    vcl::TComponent Root;
    void SetUp() override { vcl::Application()->Initialize(); }
    void TearDown() override {
        Root.DestroyComponents();
        vcl::Application()->SetMainForm(nullptr);
        vcl::Application()->ProcessMessages();
    }
    // Pumps events until cond holds or two seconds pass.
    template <typename F> bool WaitFor(F cond) {
        QDeadlineTimer t(2000);
        while (!cond() && !t.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return cond();
    }
};
