// Test main of the GUI-side suites: runs the tests, then ends the process
// without the exit handlers. The window layer keeps the toolkit's application
// object in a function-level static whose destruction after main() can crash
// inside the toolkit; the results are already reported by then.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    int rc = RUN_ALL_TESTS();
    std::fflush(nullptr);
    _exit(rc);
}
