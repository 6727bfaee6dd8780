// The differential test's Windows side: the same import over the fake automation
// server must give, byte for byte, what the in-memory Outlook gave natively.
#include "ComTestSupport.h"
#include "DifferentialImport.h"

#include "outlook/com/ComOutlookApplication.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>

namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in.good()) << "cannot read " << path;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(DifferentialTest, AutomationClientImportsTheSameBytesAsTheInMemoryOutlook) {
    outlook::com::ComApartment apartment;
    const std::string description = ReadFile(KVX_DIFFERENTIAL_DESCRIPTION);
    kvxtest::RegisteredFakeOutlook fake(description.c_str());
    for (const kvxtest::ImportCase& importCase : kvxtest::DifferentialCases()) {
        SCOPED_TRACE(importCase.Name);
        const std::string expected = ReadFile(std::string(KVX_DIFFERENTIAL_EXPECTED) + "/" + importCase.Name + ".xml");
        ASSERT_FALSE(expected.empty());
        auto application = outlook::com::MakeComOutlookApplication();
        const std::string actual = kvxtest::ImportToXml(*application, importCase);
        application->Disconnect();
        EXPECT_EQ(actual, expected);
    }
}

} // namespace
