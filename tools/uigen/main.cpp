// uigen FORM.ui SYMBOL OUT.h: writes the form's control table for the Win32 window.
#include "UiForm.h"

#include <cstdio>
#include <exception>
#include <fstream>
#include <sstream>

// Reads the form into memory, turns it into table text with ReadForm and WriteTable, and compares
// that with the existing output before writing. Exceptions end in the one handler, which returns
// 1; a wrong argument count returns 2.
int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: uigen FORM.ui SYMBOL OUT.h\n");
        return 2;
    }
    try {
        std::ifstream in(argv[1], std::ios::binary);
        if (!in)
            throw std::runtime_error("cannot read the file");
        std::ostringstream text;
        text << in.rdbuf();
        std::string source = argv[1];
        // Only the file name reaches the table, so "forms/main.ui" and "main.ui" give WriteTable
        // the same source name.
        if (const std::size_t slash = source.find_last_of("/\\"); slash != std::string::npos)
            source.erase(0, slash + 1);
        const std::string table = uigen::WriteTable(uigen::ReadForm(text.str()), argv[2], source);
        // Rewritten only when it changes, so that a regenerated table rebuilds nothing.
        std::ifstream old(argv[3], std::ios::binary);
        std::ostringstream oldText;
        if (old)
            oldText << old.rdbuf();
        if (!old || oldText.str() != table) {
            old.close();
            std::ofstream out(argv[3], std::ios::binary | std::ios::trunc);
            out << table;
            // Buffered output may fail only when flushed, and the destructor would swallow that
            // error.
            if (!out.flush())
                throw std::runtime_error(std::string("cannot write ") + argv[3]);
        }
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "uigen: %s: %s\n", argv[1], error.what());
        return 1;
    }
}
