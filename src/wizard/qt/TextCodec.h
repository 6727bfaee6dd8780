// Where the wizard's 8-bit texts meet Qt's strings. Texts from Outlook and the contacts
// document are in the Windows code page; file names are in the file system's encoding.
#pragma once

#include <QString>

#include <string>

namespace wizard {

QString FromAnsi(const std::string& text);
std::string ToAnsi(const QString& text);

QString FromPath(const std::string& path);
std::string ToPath(const QString& path);

} // namespace wizard
