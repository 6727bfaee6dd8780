// kvx-import --psp on a machine whose removable media are a temporary folder tree: the
// program runs in a mount namespace of its own in which that tree is bound over /media,
// so it reads the real mount table and file system, not a stand-in.
#include "ProgramRun.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using namespace kvxtest;

const std::string kAnn = "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Lee;Ann\r\nFN:Ann Lee\r\nEMAIL:ann.lee@example.com\r\n"
                         "END:VCARD\r\n";
// Holds a contact other than the card's, so that an append can be told from an overwrite: after an
// append both Bob Stone and Ann Lee must be found in the file.
const std::string kExisting = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<contacts>\r\n"
                              "<contact><name>Bob Stone</name><email>bob@example.com</email></contact>\r\n"
                              "</contacts>\r\n";

class PspCli : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp keeps the test body from running, so a machine that cannot do the mounts
        // reports a skip and not a failure.
        if (::geteuid() != 0)
            GTEST_SKIP() << "binding a folder over /media needs root";
        // A trial run of true in the same kind of namespace that Run needs. Being root is not
        // enough everywhere, for instance in a container without the right to mount.
        if (std::system("unshare --mount --propagation private true 2>/dev/null") != 0)
            GTEST_SKIP() << "no private mount namespace can be made here";
        // These must exist before Run, as mount --bind needs an existing folder as its source. The
        // one named empty hides whatever is really mounted below /run/media.
        fs::create_directories(dir_ / "media");
        fs::create_directories(dir_ / "empty");
        WriteFile(dir_ / "Ann.vcf", kAnn);
    }
    fs::path Media() const { return dir_ / "media"; }

    // kvx-import with dir_/media as /media and nothing under /run/media.
    Result Run(const std::vector<std::string>& args) {
        // The binds are made inside the namespace and vanish with it, so nothing has to be
        // unmounted. Where /run/media does not exist, the test before || succeeds and the && chain
        // goes on. The exec replaces the shell, so the status that comes back is the program's
        // own.
        std::string inner = "mount --bind " + Quote(Media().string()) + " /media && " +
                            "{ [ ! -d /run/media ] || mount --bind " + Quote((dir_ / "empty").string()) +
                            " /run/media; } && exec " + Quote(KVX_IMPORT);
        for (const auto& a : args)
            inner += " " + Quote(a);
        // The inner command is quoted a second time, over the quotes of its parts, to reach sh -c
        // as a single argument. Private propagation keeps the binds away from the rest of the
        // machine, and timeout ends a run that hangs after 120 seconds.
        return RunCaptured("timeout 120 unshare --mount --propagation private sh -c " + Quote(inner), dir_);
    }

    std::string Cards() const { return (dir_ / "Ann.vcf").string(); }
    // Must stay above dir_: members are initialised in the order of their declaration, and dir_ is
    // taken from this one.
    kvxtest::TempFolder temp_;
    const fs::path dir_ = temp_.Path();
};

TEST_F(PspCli, SavesIntoTheDataFolderOfTheOnePspWhateverItsLetterCase) {
    // A FAT stick written by another system: the folder names in lower case.
    const fs::path data = Media() / "stick" / "psp" / "game" / "__sce__velmora" / "data";
    fs::create_directories(data);
    const Result run = Run({"--psp", Cards()});
    ASSERT_EQ(run.status, 0) << run.err;
    // The test process itself stands outside the namespace, so the path that the program wrote to
    // must not lead to a file here.
    const std::string saved = ReadFile(fs::path("/media/stick/psp/game/__sce__velmora/data/CONTACTS.XML"));
    EXPECT_TRUE(saved.empty()) << "the namespace's /media leaked into the test's";
    // The bytes are looked up through the temporary folder, which is the same place that the
    // program saw as /media/stick.
    EXPECT_NE(ReadFile(data / "CONTACTS.XML").find("<name>Ann Lee</name>"), std::string::npos);
    // The message must give the path as the program saw it, with the folder names in the case
    // found on the stick.
    EXPECT_NE(run.err.find("Saved /media/stick/psp/game/__sce__velmora/data/CONTACTS.XML (1 contacts)."),
              std::string::npos)
        << run.err;
}

TEST_F(PspCli, AppendAddsToTheContactsFileThereUnderItsOwnName) {
    const fs::path data = Media() / "stick" / "PSP" / "GAME303" / "Velmora" / "Data";
    WriteFile(data / "contacts.xml", kExisting);
    const Result run = Run({"--psp=append", "--force", Cards()});
    ASSERT_EQ(run.status, 0) << run.err;
    // On a file system that tells cases apart, a save under the standard name would put a second
    // file beside contacts.xml.
    EXPECT_FALSE(fs::exists(data / "CONTACTS.XML"));
    const std::string saved = ReadFile(data / "contacts.xml");
    EXPECT_NE(saved.find("Bob Stone"), std::string::npos) << saved;
    EXPECT_NE(saved.find("Ann Lee"), std::string::npos) << saved;
}

TEST_F(PspCli, NoneSeveralOrNothingToAddToIsAUsageError) {
    struct Case {
        const char* Name;
        std::vector<std::string> Folders; // Data folders to make below /media
        std::string Option;
        std::string Message;
    };
    const Case cases[] = {
        {"no PSP", {}, "--psp", "--psp: no connected PSP holds a Velmora Data folder; name the folder with -o DIR"},
        {"a PSP without Velmora", {"a/PSP/GAME"}, "--psp", "--psp: no connected PSP holds a Velmora Data folder"},
        {"two PSPs",
         {"a/PSP/GAME/__SCE__Velmora/Data", "b/PSP/GAME150/__SCE__Velmora/Data"},
         "--psp",
         "--psp: there are several Velmora Data folders; name one with -o DIR:\n"
         "  /media/a/PSP/GAME/__SCE__Velmora/Data\n  /media/b/PSP/GAME150/__SCE__Velmora/Data"},
        {"nothing to add to",
         {"a/PSP/GAME/__SCE__Velmora/Data"},
         "--psp=append",
         "--psp=append: the Velmora Data folder /media/a/PSP/GAME/__SCE__Velmora/Data holds no CONTACTS.XML"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Folders of the previous case would count as further PSPs. The media folder itself is
        // made again at once because Run binds it.
        fs::remove_all(Media());
        fs::create_directories(Media());
        for (const std::string& folder : c.Folders)
            fs::create_directories(Media() / folder);
        const Result run = Run({c.Option, Cards()});
        EXPECT_EQ(run.status, 2) << run.err;
        // A search and not a comparison, so a case may give just the start of the message, as the
        // second one does with the text of the first.
        EXPECT_NE(run.err.find(c.Message), std::string::npos) << run.err;
        // Nothing is read or written before the target is known.
        EXPECT_EQ(run.out, "");
    }
}

} // namespace
