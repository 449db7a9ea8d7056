// Test main of the GUI-side suites: runs the tests, then frees the forms and
// the toolkit in order (at static destruction that is no longer safe).
#include "platform/gui/Forms.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    int rc = RUN_ALL_TESTS();
    vcl::Application()->Finalize();
    return rc;
}
