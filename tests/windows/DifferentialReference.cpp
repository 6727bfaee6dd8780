// The native side of the differential test: the import over the in-memory Outlook,
// one reference file per case.
// Usage: differential_reference DESCRIPTION OUTPUT_FOLDER
#include "DifferentialImport.h"

#include "fake/FakeOutlook.h"

#include <cstdio>
#include <exception>
#include <fstream>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: differential_reference DESCRIPTION OUTPUT_FOLDER\n", stderr);
        return 2;
    }
    try {
        for (const kvxtest::ImportCase& importCase : kvxtest::DifferentialCases()) {
            std::unique_ptr<outlook::fake::FakeOutlook> application = outlook::fake::FakeOutlook::Load(argv[1]);
            const std::string bytes = kvxtest::ImportToXml(*application, importCase);
            std::ofstream out(std::string(argv[2]) + "/" + importCase.Name + ".xml", std::ios::binary);
            out << bytes;
            if (!out.flush()) {
                std::fprintf(stderr, "differential_reference: cannot write %s\n", importCase.Name);
                return 1;
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "differential_reference: %s\n", e.what());
        return 1;
    }
    return 0;
}
