// JPEG pictures decoded with libjpeg into QImage.
#pragma once

#include <QImage>

#include <cstddef>

namespace wizard {

// RGB image of the JPEG data; a null image when the data is not a JPEG picture it can
// decode (the caller then shows nothing rather than failing).
QImage DecodeJpeg(const unsigned char* data, std::size_t size);

// Reads a file or a Qt resource (":/...") and decodes it.
QImage LoadJpeg(const QString& path);

} // namespace wizard
