/*
 * Maps each kind of failure to its own exception type, so that handlers can tell them apart, while
 * one helper builds all three texts alike. The reason goes in as passed, with no punctuation
 * added.
 */
#include "contacts/FileSystem.h"

#include "platform/SystemText.h"

namespace contacts {
namespace {

std::string Message(const char* what, const std::filesystem::path& path, const std::string& reason) {
    return std::string(what) + " \"" + platform::PathText(path) + "\". " + reason;
}

} // namespace

void ThrowOpen(const std::filesystem::path& path, const std::string& reason) {
    throw FileOpenError(Message("Cannot open file", path, reason));
}

void ThrowCreate(const std::filesystem::path& path, const std::string& reason) {
    throw FileCreateError(Message("Cannot create file", path, reason));
}

void ThrowWrite(const std::filesystem::path& path, const std::string& reason) {
    throw FileWriteError(Message("Cannot write file", path, reason));
}

} // namespace contacts
