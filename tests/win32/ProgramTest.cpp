// kvx_importer.exe as a program: it starts on the welcome page and ends when its window closes.
#include "WelcomePage.h"

namespace {

TEST(Program, StartsOnTheWelcomePageAndEndsWithItsWindow) {
    kvxtest::ExpectWelcomePage(KVX_IMPORTER_EXE);
}

} // namespace
