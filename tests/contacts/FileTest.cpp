// Loading and saving files: the messages, and a save that never destroys the old file.
#include "contacts/XmlDocument.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <sys/resource.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// Each test works in a temporary folder of its own. The helpers read and write files without the
// code under test, so that saved bytes are checked independently, and the number of entries in the
// folder shows whether a save left a temporary file behind.
class Files : public ::testing::Test {
protected:
    std::string PathOf(const std::string& name) const { return (folder_ / name).string(); }

    static void Put(const std::string& path, const std::string& bytes) {
        // The stream is a temporary: it is flushed and closed at the end of this statement, so the
        // file is complete when the caller goes on.
        std::ofstream(path, std::ios::binary) << bytes;
    }
    static std::string Get(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    std::size_t EntriesInFolder() const {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()));
    }

    static void Fill(contacts::XmlDocument& document, int contacts) {
        // The same preparation as for an import into a used document; it makes Fill repeatable on
        // one document without piling up contacts.
        document.Root().ClearElement();
        document.ClearProlog();
        document.Root().SetElementName("contacts");
        for (int i = 0; i < contacts; ++i)
            document.Root().AddChild("contact").AddChildWithValue("name", "Contact " + std::to_string(i));
    }

    // Declared before folder_, which is initialised from it.
    kvxtest::TempFolder temp_;
    const fs::path folder_ = temp_.Path();
};

const std::string kOld = "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n<contacts>\r\n  <contact>\r\n    "
                         "<name>Old</name>\r\n  </contact>\r\n</contacts>\r\n";

TEST_F(Files, AssigningFileNameLoadsEveryTime) {
    const std::string path = PathOf("CONTACTS.XML");
    Put(path, kOld);
    contacts::XmlDocument document;
    document.LoadFile(path);
    EXPECT_EQ(document.FileName(), path);
    ASSERT_EQ(document.Root().ChildCount(), 1);
    // Changes the tree in memory but not the file, so the count of 1 below can come only from a
    // fresh reading.
    document.Root().AddChild("contact");
    document.LoadFile(path); // the same path again: read again, the change is gone
    EXPECT_EQ(document.Root().ChildCount(), 1);
    EXPECT_EQ(document.Root().ChildAt(0)->FindChild("name")->Value(), "Old");
}

TEST_F(Files, AFileThatCannotBeOpenedLeavesTheTreeAlone) {
    contacts::XmlDocument document;
    Fill(document, 2);
    const std::string missing = PathOf("missing.xml");
    try {
        document.LoadFile(missing);
        ADD_FAILURE() << "no error";
    } catch (const contacts::FileOpenError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot open file \"" + missing + "\". No such file or directory");
    }
    // The name is taken over even though the loading failed, while the tree keeps its two
    // contacts. A caller cannot conclude from FileName that the content came from that file.
    EXPECT_EQ(document.FileName(), missing);
    EXPECT_EQ(document.Root().ChildCount(), 2);
    EXPECT_THROW(document.ReadDocumentFile(folder_.string()), contacts::FileOpenError); // a folder
    EXPECT_EQ(document.Root().ChildCount(), 2);
}

TEST_F(Files, SaveWritesTheDocumentBytesAndKeepsPermissions) {
    const std::string path = PathOf("CONTACTS.XML");
    Put(path, "previous content that is longer than the new one ........................................");
    // A mode that a newly created file would not normally have, so it survives only if the save
    // carries it over.
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    contacts::XmlDocument document;
    Fill(document, 1);
    document.WriteDocumentFile(path);
    EXPECT_EQ(Get(path), document.WriteDocumentToString());
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The mask removes the file type bits and leaves the permissions with the set-id and sticky
    // bits.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(EntriesInFolder(), 1u); // no temporary file left behind

    const std::string fresh = PathOf("NEW.XML");
    // The same call with no file there yet: nothing to replace and no permissions to carry over.
    document.WriteDocumentFile(fresh);
    EXPECT_EQ(Get(fresh), document.WriteDocumentToString());
}

TEST_F(Files, ASaveThroughALinkReplacesTheFileItPointsTo) {
    const std::string real = PathOf("real.xml");
    const std::string link = PathOf("CONTACTS.XML");
    Put(real, kOld);
    fs::create_symlink(real, link);
    contacts::XmlDocument document;
    Fill(document, 1);
    document.WriteDocumentFile(link);
    // Replacing the link itself would leave real.xml with the old contacts and break the
    // connection between the two names.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(Get(real), document.WriteDocumentToString());
}

TEST_F(Files, AReadOnlyTargetIsRefusedAndUntouched) {
    const std::string path = PathOf("CONTACTS.XML");
    Put(path, kOld);
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    contacts::XmlDocument document;
    Fill(document, 3);
    try {
        document.WriteDocumentFile(path);
        ADD_FAILURE() << "no error";
    } catch (const contacts::FileOpenError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot open file \"" + path + "\". Permission denied");
    }
    // The refusal comes before any byte is changed, and the entry count after it shows that no
    // temporary file remains.
    EXPECT_EQ(Get(path), kOld);
    EXPECT_EQ(EntriesInFolder(), 1u);
}

TEST_F(Files, ATargetThatCannotBeCreatedIsReported) {
    const std::string path = PathOf("no/such/folder/CONTACTS.XML");
    contacts::XmlDocument document;
    Fill(document, 1);
    try {
        document.WriteDocumentFile(path);
        ADD_FAILURE() << "no error";
    } catch (const contacts::FileCreateError& e) {
        // A missing folder is a failure to create, with an error type of its own. A target that
        // exists but is a folder, as below, is a failure to open.
        EXPECT_EQ(std::string(e.what()), "Cannot create file \"" + path + "\". No such file or directory");
    }
    EXPECT_THROW(document.WriteDocumentFile(folder_.string()), contacts::FileOpenError); // a folder is no file
}

// The file system refuses to let the file grow past a limit, like a full disk: the save
// fails after some bytes went out, and the old file must come through whole.
TEST_F(Files, AWriteThatFailsHalfwayLeavesTheOldFileIntact) {
    const std::string path = PathOf("CONTACTS.XML");
    Put(path, kOld);
    contacts::XmlDocument document;
    Fill(document, 20000); // far more than the limit, and more than one buffer
    // Makes sure the document really exceeds the limit of 100,000 bytes set below; a smaller one
    // would be saved without an error and prove nothing.
    ASSERT_GT(document.WriteDocumentToString().size(), 300000u);

    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Growing past the limit raises SIGXFSZ, which by default ends the process. Ignored, it lets
    // the write call fail with "File too large" instead.
    auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = saved;
    // Just the soft limit is lowered. The hard one stays, so the process may raise the soft limit
    // again afterwards.
    limited.rlim_cur = 100000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    std::string message;
    try {
        document.WriteDocumentFile(path);
    } catch (const contacts::FileWriteError& e) {
        // Kept for later and not checked here, because the limit still applies to the whole
        // process. If nothing is thrown, the message stays empty and the comparison below fails.
        message = e.what();
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    // Limit and handler are restored before the first check, so that a failing check cannot leave
    // them in force for other tests.
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_EQ(message, "Cannot write file \"" + path + "\". File too large");
    EXPECT_EQ(Get(path), kOld);
    EXPECT_EQ(EntriesInFolder(), 1u);
}

// Accepts blocks until the allowance is used up, then throws. A block is taken whole or not at
// all: with 10 allowed, a block of 6 leaves 4, and a following one of 5 throws with 6 bytes kept.
class FailingSink : public contacts::ByteSink {
public:
    explicit FailingSink(std::size_t allowed) : allowed_(allowed) {}
    void Write(const char* data, std::size_t size) override {
        // Tested before the subtraction, since the unsigned allowance would otherwise wrap round
        // to a huge number.
        if (size > allowed_)
            throw contacts::FileWriteError("sink full");
        allowed_ -= size;
        written_.append(data, size);
    }
    std::string written_;

private:
    std::size_t allowed_;
};

TEST_F(Files, ASinkFailureReachesTheCaller) {
    contacts::XmlDocument document;
    Fill(document, 20000);
    const std::string all = document.WriteDocumentToString();
    // Half the document's size: enough for some blocks to go out, too little for all of them.
    FailingSink sink(all.size() / 2);
    EXPECT_THROW(document.WriteDocument(sink), contacts::FileWriteError);
    // Whatever went out before the failure is a true prefix of the document.
    EXPECT_GT(sink.written_.size(), 0u);
    // Compares as many leading bytes of the document as the sink took, so lost, repeated or
    // reordered blocks would be noticed.
    EXPECT_EQ(all.compare(0, sink.written_.size(), sink.written_), 0);
}

// A name outside ASCII, given as a path, is the file saved, loaded and named in messages.
TEST_F(Files, ANonAsciiPathRoundTripsThroughSaveAndLoad) {
    // Three scripts in one name, so no single 8-bit code page could hold it. The escapes keep the
    // source itself in ASCII.
    const fs::path path =
        folder_ / fs::path(u8"\u041A\u043E\u043D\u0442\u0430\u043A\u0442\u044B-\u0395\u03C0\u03B1\u03C6\u03AD\u03C2-"
                           u8"\u9023\u7D61\u5148.xml");
    contacts::XmlDocument saved;
    Fill(saved, 2);
    saved.WriteDocumentFile(path);
    ASSERT_TRUE(fs::is_regular_file(path));
    EXPECT_EQ(EntriesInFolder(), 1u);

    contacts::XmlDocument loaded;
    loaded.LoadFile(path);
    // The name comes back as the path that was given, without a detour through a narrower encoding
    // that would lose characters.
    EXPECT_EQ(loaded.FileName(), path);
    EXPECT_EQ(loaded.WriteDocumentToString(), saved.WriteDocumentToString());

    const fs::path missing = folder_ / fs::path(u8"\u9023\u7D61\u5148-missing.xml");
    try {
        loaded.ReadDocumentFile(missing);
        ADD_FAILURE() << "no error";
    } catch (const contacts::FileOpenError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot open file \"" + missing.string() + "\". No such file or directory");
    }
}

} // namespace
