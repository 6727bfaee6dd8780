// Where the wizard's 8-bit texts meet Qt's strings. Texts from Outlook and the contacts
// document are in the Windows code page; file names are paths.
#pragma once

#include <QString>

#include <filesystem>
#include <string>

namespace wizard {

QString FromAnsi(const std::string& text);
std::string ToAnsi(const QString& text);

QString FromPath(const std::filesystem::path& path);
std::filesystem::path ToPath(const QString& path);

} // namespace wizard
