// The search for Velmora Data folders over a fake mount table and a temporary folder tree.
#include "psp/VelmoraFolders.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>

namespace {

namespace fs = std::filesystem;
using psp::FixedMountTable;
using psp::MountEntry;
using psp::PosixFileSystem;
using psp::VelmoraDataFolder;

class VelmoraFoldersTest : public ::testing::Test {
protected:
    std::string Folder(const std::string& relative) {
        fs::create_directories(root_ / relative);
        return (root_ / relative).string();
    }
    std::string File(const std::string& relative) {
        fs::create_directories((root_ / relative).parent_path());
        std::ofstream(root_ / relative) << "<contacts/>";
        return (root_ / relative).string();
    }
    std::string Path(const std::string& relative) const { return (root_ / relative).string(); }

    kvxtest::TempFolder temp_;
    const fs::path root_ = temp_.Path();
    PosixFileSystem files_;
};

TEST_F(VelmoraFoldersTest, FindsEveryPspOnEveryKindOfVolumeOnce) {
    // Two PSPs in the table, one with Velmora in two places; one PSP without Velmora.
    File("stick1/PSP/GAME/__SCE__Velmora/Data/CONTACTS.XML");
    Folder("stick1/PSP/GAME303/Velmora/Data");
    Folder("stick2/psp/game150/__sce__velmora/DATA");
    File("stick2/psp/game150/__sce__velmora/DATA/contacts.xml");
    Folder("stick3/PSP/GAME/__SCE__OtherGame/Data");
    Folder("stick3/PSP/GAME/__SCE__Velmora/Daten");
    // Known to the table under a pseudo type: never searched.
    Folder("ram/PSP/GAME/__SCE__Velmora/Data");
    // Mounted where the table does not show it, one and two levels below a media root.
    Folder("media/STICK4/PSP/GAME/__SCE__Velmora/Data");
    Folder("run-media/ann/STICK5/PSP/GAME303/Velmora/Data");
    // The first stick again, below the media root (the table also lists it).
    fs::create_directories(root_ / "run-media/bob");
    fs::create_directory_symlink(root_ / "stick1", root_ / "run-media/bob/STICK1");

    const FixedMountTable mounts({{"/dev/sdb1", Path("stick1"), "vfat"},
                                  {"/dev/sdc1", Path("stick2") + "/", "vfat"},
                                  {"/dev/sdd1", Path("stick3"), "vfat"},
                                  {"tmpfs", Path("ram"), "tmpfs"},
                                  {"/dev/sde1", Path("missing"), "vfat"}});
    const std::vector<VelmoraDataFolder> found =
        psp::FindVelmoraDataFolders(mounts, files_, {Path("media"), Path("run-media"), Path("no-such-root")});

    const std::vector<VelmoraDataFolder> expected{
        {Path("media/STICK4/PSP/GAME/__SCE__Velmora/Data"), Path("media/STICK4"), "PSP/GAME/__SCE__Velmora/Data",
         std::nullopt},
        {Path("run-media/ann/STICK5/PSP/GAME303/Velmora/Data"), Path("run-media/ann/STICK5"),
         "PSP/GAME303/Velmora/Data", std::nullopt},
        {Path("stick1/PSP/GAME/__SCE__Velmora/Data"), Path("stick1"), "PSP/GAME/__SCE__Velmora/Data",
         Path("stick1/PSP/GAME/__SCE__Velmora/Data/CONTACTS.XML")},
        {Path("stick1/PSP/GAME303/Velmora/Data"), Path("stick1"), "PSP/GAME303/Velmora/Data", std::nullopt},
        {Path("stick2/psp/game150/__sce__velmora/DATA"), Path("stick2"), "PSP/GAME150/__SCE__Velmora/Data",
         Path("stick2/psp/game150/__sce__velmora/DATA/contacts.xml")},
    };
    EXPECT_EQ(found, expected);
}

TEST_F(VelmoraFoldersTest, MatchesEachFolderNameInAnyCaseAndOnlyFolders) {
    const struct {
        const char* Tree;     // created below the volume root
        const char* Expected; // the Data folder found, empty for none
    } cases[] = {
        {"PSP/GAME/__SCE__Velmora/Data", "PSP/GAME/__SCE__Velmora/Data"},
        {"psp/game/__sce__velmora/data", "psp/game/__sce__velmora/data"},
        {"Psp/gAmE150/__Sce__VELMORA/dATA", "Psp/gAmE150/__Sce__VELMORA/dATA"},
        {"PSP/GAME303/velmora/Data", "PSP/GAME303/velmora/Data"},
        {"PSP/GAME303/__SCE__Velmora/Data", ""}, // the FW2X folder has no __SCE__ prefix
        {"PSP/GAME150/Velmora/Data", ""},
        {"PSP/GAME/__SCE__Velmora", ""},
        {"PSP/GAME/__SCE__Velmora_/Data", ""},
        {"PSPX/GAME/__SCE__Velmora/Data", ""},
        {"Volume/PSP/GAME/__SCE__Velmora/Data", ""}, // only at the volume's root
    };
    for (const auto& c : cases) {
        const std::string volume = Folder("case" + std::to_string(&c - cases));
        fs::create_directories(fs::path(volume) / c.Tree);
        const std::vector<VelmoraDataFolder> found = psp::FindVelmoraDataFoldersIn(volume, files_);
        if (*c.Expected == '\0') {
            EXPECT_TRUE(found.empty()) << c.Tree;
        } else {
            ASSERT_EQ(found.size(), 1u) << c.Tree;
            EXPECT_EQ(found[0].Path, volume + "/" + c.Expected);
        }
    }

    // A file where a folder belongs ends the path; a folder named like the contacts file is no file.
    File("files/PSP/GAME");
    Folder("files/PSP/GAME303/Velmora/Data/CONTACTS.XML");
    const std::vector<VelmoraDataFolder> found = psp::FindVelmoraDataFoldersIn(Path("files"), files_);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].Layout, "PSP/GAME303/Velmora/Data");
    EXPECT_EQ(found[0].ContactsFile, std::nullopt);
}

TEST_F(VelmoraFoldersTest, ACaseSensitiveCopyWithBothSpellingsGivesBothFolders) {
    File("vol/PSP/GAME/__SCE__Velmora/Data/contacts.xml");
    File("vol/PSP/GAME/__SCE__Velmora/Data/CONTACTS.XML");
    File("vol/psp/GAME/__SCE__Velmora/Data/Contacts.Xml");
    File("vol/psp/GAME/__SCE__Velmora/Data/contacts.xml");
    const FixedMountTable mounts({{"/dev/sdb1", Path("vol"), "ext4"}});
    const std::vector<VelmoraDataFolder> found = psp::FindVelmoraDataFolders(mounts, files_, {});
    ASSERT_EQ(found.size(), 2u);
    // The exact spelling of the contacts file wins; otherwise the first in byte order.
    EXPECT_EQ(found[0].ContactsFile, Path("vol/PSP/GAME/__SCE__Velmora/Data/CONTACTS.XML"));
    EXPECT_EQ(found[1].ContactsFile, Path("vol/psp/GAME/__SCE__Velmora/Data/Contacts.Xml"));
}

// An in-memory tree: paths as the search writes them, for the volume root "/".
class MemoryFileSystem : public psp::FileSystem {
public:
    void AddFolder(const std::string& path) {
        std::string parent = path.substr(0, path.rfind('/'));
        const std::string name = path.substr(path.rfind('/') + 1);
        if (parent.empty())
            parent = "/";
        else
            AddFolder(parent);
        auto& list = folders_[parent];
        for (const psp::FolderEntry& e : list)
            if (e.Name == name)
                return;
        list.push_back({name, true});
    }
    std::vector<psp::FolderEntry> List(const std::string& folder) const override {
        ++listings_;
        auto it = folders_.find(folder);
        return it == folders_.end() ? std::vector<psp::FolderEntry>{} : it->second;
    }
    std::optional<std::string> Identity(const std::string&) const override { return std::nullopt; }

    mutable int listings_ = 0;

private:
    std::map<std::string, std::vector<psp::FolderEntry>> folders_;
};

TEST(VelmoraFolders, TheRootVolumeGivesPathsWithOneSlash) {
    MemoryFileSystem memory;
    memory.AddFolder("/PSP/GAME/__SCE__Velmora/Data");
    const FixedMountTable mounts({{"/dev/sda1", "/", "vfat"}, {"proc", "/proc", "proc"}});
    const std::vector<VelmoraDataFolder> found = psp::FindVelmoraDataFolders(mounts, memory, {});
    const std::vector<VelmoraDataFolder> expected{
        {"/PSP/GAME/__SCE__Velmora/Data", "/", "PSP/GAME/__SCE__Velmora/Data", std::nullopt}};
    EXPECT_EQ(found, expected);
}

TEST(VelmoraFolders, AVolumeWithoutAPspFolderIsListedOnlyAtItsRoot) {
    MemoryFileSystem memory;
    memory.AddFolder("/home/ann/Documents");
    memory.AddFolder("/Music/PSP");
    const FixedMountTable mounts({{"/dev/sda1", "/", "ext4"}});
    EXPECT_TRUE(psp::FindVelmoraDataFolders(mounts, memory, {}).empty());
    // One listing of "/" per layout; nothing below a volume root without a PSP folder is read.
    EXPECT_EQ(memory.listings_, 3);
}

} // namespace
