// Standard output with every write checked, so that a full disk or a closed pipe never
// passes for a complete result.
#pragma once

#include <string>
#include <string_view>

namespace cli {

// Standard output refused bytes; Message is the whole sentence for the user.
struct StdoutError {
    std::string Message;
};

// Writes and flushes; raises StdoutError naming `what` ("the contacts") and the reason.
void WriteStdout(std::string_view bytes, const char* what);
// The final flush and close; raises StdoutError when either fails.
void CloseStdout();

} // namespace cli
