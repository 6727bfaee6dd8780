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

QString FromPath(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}

std::string ToPath(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

} // namespace wizard
