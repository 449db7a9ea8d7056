// Golden files of the highlighters: a sample file in tests/highlighters/golden
// beside its expected review dump (KXDump.h), <sample>.expected.
//
// ExpectGolden(sample) loads the sample through a text document, which finds
// the parser registered for the sample's extension (register the language
// first), and compares the document's review dump with the expected one; on a
// mismatch it writes the actual dump as <sample>.expected.new for review. The
// same bytes with CR LF line ends must give the same dump.
#pragma once

#include "KXDump.h"
#include "kxtextedit/TextDocFixture.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace kxtest {

inline std::string GoldenDir() {
    const char* src = std::getenv("KX_SOURCE_DIR");
    return std::string(src ? src : ".") + "/tests/highlighters/golden/";
}

// The review dump of Bytes loaded as a file named Name.
inline std::string ReviewDump(const std::string& Name, const std::string& Bytes) {
    DocPtr d = DocFrom(Bytes);
    d->SetFilename(Name, false);
    return kx::DumpForReview(*d);
}

// Every line end of Text as CR LF.
inline std::string WithCrLf(const std::string& Text) {
    std::string s;
    for (char c : Text) {
        if (c == '\n') s += '\r';
        s += c;
    }
    return s;
}

inline void ExpectGolden(const std::string& Sample) {
    SCOPED_TRACE(Sample);
    ASSERT_NE(std::getenv("KX_SOURCE_DIR"), nullptr) << "run through CTest (KX_SOURCE_DIR)";
    const std::string base = GoldenDir() + Sample;
    const std::string bytes = ReadFileBytes(base);
    ASSERT_FALSE(bytes.empty()) << base;
    ASSERT_EQ(bytes.find('\r'), std::string::npos) << "a golden sample has LF line ends";
    const std::string actual = ReviewDump(Sample, bytes);
    if (actual != ReadFileBytes(base + ".expected")) {
        std::ofstream(base + ".expected.new", std::ios::binary) << actual;
        ADD_FAILURE() << "dump differs from " << base << ".expected; see .expected.new";
    }
    EXPECT_EQ(ReviewDump(Sample, WithCrLf(bytes)), actual) << "the CR LF twin";
}

} // namespace kxtest
