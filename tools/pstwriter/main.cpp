// kvx-pstwrite DESCRIPTION OUT.pst: writes the stores of a description as PST files.
#include "PstWriter.h"

#include <exception>
#include <iostream>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: kvx-pstwrite DESCRIPTION OUT.pst\n"
                     "Writes the first store to OUT.pst and any further ones to OUT-2.pst, OUT-3.pst, ...\n";
        return 2;
    }
    try {
        auto description = outlook::fake::LoadOutlookDescription(argv[1]);
        if (description.Stores.empty()) {
            std::cerr << "kvx-pstwrite: " << argv[1] << " describes no store\n";
            return 1;
        }
        for (const std::string& path : pstwriter::WriteDescription(description, argv[2]))
            std::cout << path << '\n';
    } catch (const std::exception& e) {
        std::cerr << "kvx-pstwrite: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
