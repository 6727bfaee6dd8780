// The few file operations the document needs, behind one seam so that another
// platform's implementation can take the place of the POSIX one.
#pragma once

#include "contacts/XmlDocument.h"

#include <filesystem>
#include <string>

namespace contacts {

// The whole file; FileOpenError ("Cannot open file ...") when it cannot be read.
std::string ReadWholeFile(const std::filesystem::path& path);

// A sink that builds a new file beside the target and puts it in the target's place only
// on Commit, after the bytes are on the device. Until then, and after any failure, the
// target keeps its old content; an uncommitted temporary file is removed.
class ReplacingFileSink : public ByteSink {
public:
    // FileOpenError for an existing target that may not be written, FileCreateError when the
    // target does not exist and cannot be created.
    explicit ReplacingFileSink(const std::filesystem::path& path);
    ReplacingFileSink(const ReplacingFileSink&) = delete;
    ReplacingFileSink& operator=(const ReplacingFileSink&) = delete;
    ~ReplacingFileSink() override;

    // FileWriteError naming the target on any failure.
    void Write(const char* data, std::size_t size) override;
    void Commit();

private:
    struct Impl;
    Impl* impl_;
};

// The exceptions of the two platforms' implementations, with the path as messages spell it
// and the system's reason: "Cannot open file "PATH". REASON" and the like.
[[noreturn]] void ThrowOpen(const std::filesystem::path& path, const std::string& reason);
[[noreturn]] void ThrowCreate(const std::filesystem::path& path, const std::string& reason);
[[noreturn]] void ThrowWrite(const std::filesystem::path& path, const std::string& reason);

} // namespace contacts
