// Splits arbitrary bytes into lines and highlights them twice with the C++
// parser: through the generated line scan reading in place, and token by
// token through the driver reading the virtual line input (see ScanFuzz.h).
#include "ScanFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static kx::TKXCppParser* const lineScan = new kx::TKXCppParser;
    static kxtest::TVirtualInputCppParser* const driver = new kxtest::TVirtualInputCppParser;
    kxfuzz::ScansAgree(*lineScan, *driver, data, size);
    return 0;
}
