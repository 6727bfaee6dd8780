/*
 * Converts texts through UTF-16 and the system code page, but paths through the platform's own
 * file name form, so the two pairs of functions are not interchangeable.
 */
#include "wizard/qt/TextCodec.h"

#include "outlook/CodePage.h"

#include <QFile>
#include <QStringDecoder>

namespace wizard {

QString FromAnsi(const std::string& text) {
    return QString::fromStdU16String(outlook::FromSystemCodePage(text));
}

std::string ToAnsi(const QString& text) {
    return outlook::ToSystemCodePage(text.toStdU16String());
}

QString FromPath(const std::filesystem::path& path) {
#ifdef _WIN32
    return QString::fromStdWString(path.native());
#else
    // Paths are bytes here; decodeName reverses the encodeName used in ToPath.
    return QFile::decodeName(QByteArray::fromStdString(path.native()));
#endif
}

std::filesystem::path ToPath(const QString& path) {
#ifdef _WIN32
    return std::filesystem::path(path.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

} // namespace wizard
