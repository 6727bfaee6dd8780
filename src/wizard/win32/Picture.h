// The wizard's pictures, decoded by the platform's imaging component (WIC) from the
// bytes built into the program.
#pragma once

#include <windows.h>

#include <cstddef>

namespace wizard::win32 {

// A 32-bit top-down bitmap of the image with premultiplied alpha; nullptr when it cannot be decoded. The caller
// owns the bitmap.
HBITMAP DecodePicture(const unsigned char* data, std::size_t size);

// The page picture (assets/wizard.jpg) and the program's icon (assets/kvx_importer.png).
extern const unsigned char kWizardJpeg[];
extern const std::size_t kWizardJpegSize;
extern const unsigned char kProgramIconPng[];
extern const std::size_t kProgramIconPngSize;

} // namespace wizard::win32
