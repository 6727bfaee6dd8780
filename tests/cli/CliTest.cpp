// kvx-import run as a user runs it, on data files written by our PST writer, and
// compared with the engine run in-process on the same store.
#include "contacts/JvSimpleXml.h"
#include "import/ImportRun.h"
#include "outlook/CodePage.h"
#include "outlook/FolderTree.h"
#include "outlook/MemoryCheckTree.h"
#include "outlook/fake/FakeOutlook.h"

#include "SilentFolderPage.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFile(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary);
    out << bytes;
}

std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

struct Result {
    int status = -1;
    std::string out;
    std::string err;
};

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The engine in-process on the in-memory Outlook, as the wizard drives it: the bytes it
// would save and its log, in UTF-8 as the command line prints it.
struct Reference {
    std::string xml;
    std::vector<std::string> log;
    bool succeeded = false;
};

class ReferenceView : public import::ImportView {
public:
    ReferenceView(outlook::CheckTree& tree, bool skipNoEmail, bool useEmail, std::string append)
        : tree_(tree), skip_(skipNoEmail), useEmail_(useEmail), append_(std::move(append)) {}
    bool AppendMode() const override { return !append_.empty(); }
    std::string XmlFileName() const override { return append_; }
    bool AddNoEmails() const override { return !skip_; }
    bool UseEmail() const override { return useEmail_; }
    outlook::CheckTree& FoldersTree() override { return tree_; }
    void ClearLog() override { log.clear(); }
    void AddLogLine(const std::string& line) override {
        log.push_back(outlook::Utf16ToUtf8(outlook::FromSystemCodePage(line)));
    }
    void SetProcessEnabled(bool) override {}
    void SetNextEnabled(bool on) override { next = on; }
    void ShowInformationBox(const std::string&, const std::string&) override {}
    std::vector<std::string> log;
    bool next = false;

private:
    outlook::CheckTree& tree_;
    bool skip_, useEmail_;
    std::string append_;
};

class Always : public import::OverwriteQuestion {
public:
    explicit Always(int answer) : answer_(answer) {}
    Answer Ask(const std::string&) override { return {answer_, answer_ != import::mrCancel}; }
    void ClearApplyForAll() override {}

private:
    int answer_;
};

Reference RunReference(const fs::path& store, bool skipNoEmail, bool useEmail, int duplicateAnswer,
                       const std::string& append = {}) {
    auto outlookApp = outlook::fake::FakeOutlook::Load(store.string());
    outlook::MemoryCheckTree tree;
    kvxtest::SilentFolderPage folderView;
    outlook::FolderPageState folderState;
    outlook::ContactFolderTree folders(*outlookApp, tree, folderView, folderState);
    folders.FillFoldersTree();

    TJvSimpleXML document;
    document.SetIndentString("    ");
    ReferenceView view(tree, skipNoEmail, useEmail, append);
    Always question(duplicateAnswer);
    import::ImportState state;
    import::ImportRun run(document, view, question, state, folderState.OutlookSession);
    run.btnProcessClick();
    return {document.WriteDocumentToString(), view.log, view.next};
}

class KvxImport : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("kvx-import-test-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        std::error_code ec;
        fs::permissions(dir_ / "locked", fs::perms::owner_all, ec);
        fs::remove_all(dir_, ec);
    }

    Result Run(const std::vector<std::string>& args, const std::string& input = {}) {
        fs::path in = dir_ / "stdin", out = dir_ / "stdout", err = dir_ / "stderr";
        WriteFile(in, input);
        std::string command = Quote(KVX_IMPORT);
        for (const auto& a : args)
            command += " " + Quote(a);
        command += " <" + Quote(in.string()) + " >" + Quote(out.string()) + " 2>" + Quote(err.string());
        int raw = std::system(command.c_str());
        Result r;
        r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        r.out = ReadFile(out);
        r.err = ReadFile(err);
        return r;
    }

    // Writes the description's stores as PST files with our writer (one file a store) and
    // returns their paths.
    std::vector<std::string> Pst(const std::string& descriptionName) {
        fs::path pst = dir_ / (descriptionName + ".pst");
        std::string command = Quote(KVX_PSTWRITE) + " " + Quote(std::string(KVX_CLI_DATA) + "/" + descriptionName) +
                              " " + Quote(pst.string());
        std::vector<std::string> paths;
        if (std::FILE* pipe = ::popen(command.c_str(), "r")) {
            char line[4096];
            while (std::fgets(line, sizeof line, pipe)) {
                std::string path(line);
                while (!path.empty() && (path.back() == '\n' || path.back() == '\r'))
                    path.pop_back();
                paths.push_back(path);
            }
            EXPECT_EQ(::pclose(pipe), 0) << command;
        }
        EXPECT_FALSE(paths.empty()) << command;
        return paths;
    }

    // The arguments followed by the data files.
    static std::vector<std::string> With(std::vector<std::string> args, const std::vector<std::string>& files) {
        args.insert(args.end(), files.begin(), files.end());
        return args;
    }

    static fs::path Store(const std::string& name) { return fs::path(KVX_CLI_DATA) / name; }

    fs::path dir_;
};

TEST_F(KvxImport, ListsTheContactFoldersAsTheTreeShowsThem) {
    Result r = Run(With({"--list-folders"}, Pst("two-stores.store")));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Lines(r.out), (std::vector<std::string>{"0\t0\t\\Contacts", "1\t1\t\\Contacts\\Family",
                                                      "2\t0\t\\Archive\\Old contacts"}));
}

// Every option combination gives the bytes and the log of the engine run in-process on
// the same store, so the program adds nothing of its own to the import.
TEST_F(KvxImport, SavesWhatTheEngineBuildsForTheSameChoices) {
    const std::vector<std::string> pst = Pst("two-stores.store");
    struct Case {
        std::vector<std::string> flags;
        bool skipNoEmail, useEmail;
        int answer;
    } cases[] = {
        {{"--duplicates", "overwrite"}, false, false, import::mrYes},
        {{"--duplicates", "skip", "--skip-without-email"}, true, false, import::mrNo},
        {{"--duplicates=overwrite", "--use-email-as-name"}, false, true, import::mrYes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags[0] + (c.flags.size() > 2 ? " " + c.flags[2] : ""));
        Reference expected = RunReference(Store("two-stores.store"), c.skipNoEmail, c.useEmail, c.answer);
        ASSERT_TRUE(expected.succeeded);

        std::vector<std::string> args = c.flags;
        args.push_back("--print");
        Result printed = Run(With(args, pst));
        EXPECT_EQ(printed.status, 0) << printed.err;
        EXPECT_EQ(printed.out, expected.xml);

        fs::path out = dir_ / "out";
        fs::remove_all(out);
        fs::create_directories(out);
        args = c.flags;
        args.insert(args.end(), {"-o", out.string()});
        Result saved = Run(With(args, pst));
        EXPECT_EQ(saved.status, 0) << saved.err;
        EXPECT_EQ(ReadFile(out / "CONTACTS.XML"), expected.xml);
        EXPECT_EQ(Lines(saved.out), expected.log);
    }
}

TEST_F(KvxImport, AppendsToAnExistingFileAndAsksOnTheDialogsTerms) {
    const std::vector<std::string> pst = Pst("two-stores.store");
    const std::string existing = "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n"
                                 "<contacts>\r\n"
                                 "    <contact>\r\n"
                                 "        <name>Bob Stone</name>\r\n"
                                 "        <email name=\"old\">old@example.com</email>\r\n"
                                 "    </contact>\r\n"
                                 "</contacts>\r\n";
    fs::path file = dir_ / "CONTACTS.XML";
    WriteFile(file, existing);

    // "ann lee" meets "Ann Lee" added earlier in the run, "Bob Stone" the file's contact:
    // keep the first, overwrite the second.
    Result r = Run(With({"--duplicates", "ask", "-a", file.string(), "--print"}, pst), "n\ny\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("The contact ann lee already exists."), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("The contact Bob Stone already exists."), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("<email name=\"Ann Lee\">ann.lee@example.com</email>"), std::string::npos);
    EXPECT_EQ(r.out.find("ann@home.example"), std::string::npos);
    EXPECT_NE(r.out.find("bob@example.com"), std::string::npos);
    EXPECT_EQ(r.out.find("old@example.com"), std::string::npos);
    EXPECT_EQ(ReadFile(file), existing) << "--print never writes";

    // "Apply for all" with No skips both duplicates without a second question.
    r = Run(With({"--duplicates", "ask", "-a", file.string(), "--print"}, pst), "na\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("The contact Bob Stone already exists."), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("old@example.com"), std::string::npos);
}

TEST_F(KvxImport, ImportsOnlyTheNamedFolders) {
    Result r = Run(With({"-f", "\\Archive\\Old contacts", "--print"}, Pst("two-stores.store")));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("<name>Bob Stone</name>"), std::string::npos);
    EXPECT_EQ(r.out.find("Ann Lee"), std::string::npos);
    EXPECT_NE(r.err.find("Folder \\Archive\\Old contacts :"), std::string::npos) << "the log moves to stderr";
}

TEST_F(KvxImport, ExitStatusTellsWhatWentWrong) {
    const std::vector<std::string> pst = Pst("two-stores.store");
    const std::vector<std::string> empty = Pst("no-contacts.store");
    fs::path notPst = dir_ / "notes.pst";
    WriteFile(notPst, std::string(4096, 'x'));
    fs::path malformed = dir_ / "bad" / "CONTACTS.XML";
    fs::create_directories(malformed.parent_path());
    WriteFile(malformed, "<contacts><contact></contacts>");
    fs::path existingDir = dir_ / "has-file";
    fs::create_directories(existingDir);
    WriteFile(existingDir / "CONTACTS.XML", "keep me");
    fs::path locked = dir_ / "locked";
    fs::create_directories(locked);
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    bool root = ::geteuid() == 0; // root writes into any folder

    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::vector<std::string> files;
        int status;
        std::string err;
    } cases[] = {
        {"no data file", {"--print"}, {}, 2, "no Outlook data file given"},
        {"no output", {}, pst, 2, "--output DIR is required"},
        {"bad mode", {"--duplicates", "maybe", "--print"}, pst, 2, "--duplicates takes"},
        {"unknown folder", {"-f", "\\Nowhere", "--print"}, pst, 2, "no contact folder \"\\Nowhere\""},
        {"missing data file", {"--print"}, {(dir_ / "absent.pst").string()}, 3, "absent.pst"},
        {"not a data file", {"--print"}, {notPst.string()}, 3, "notes.pst"},
        {"malformed existing file",
         {"-a", malformed.string(), "--print"},
         pst,
         3,
         "Invalid XML Element: Erroneous end of tag, expecting </contact> but </contacts> found"},
        {"nothing to import", {"--print"}, empty, 1, "There was no contacts to import."},
        {"cancelled", {"--duplicates", "cancel", "--print"}, pst, 1, ""},
        {"target exists, no terminal", {"--duplicates", "skip", "-o", existingDir.string()}, pst, 4, "--force"},
        {"folder absent",
         {"--duplicates", "skip", "-o", (dir_ / "no" / "such").string()},
         pst,
         4,
         "Cannot create file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Result r = Run(With(c.args, c.files));
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    }
    EXPECT_EQ(ReadFile(existingDir / "CONTACTS.XML"), "keep me");

    Result forced = Run(With({"--duplicates", "skip", "--force", "-o", existingDir.string()}, pst));
    EXPECT_EQ(forced.status, 0) << forced.err;
    EXPECT_NE(ReadFile(existingDir / "CONTACTS.XML"), "keep me");

    if (!root) {
        Result r = Run(With({"--duplicates", "skip", "-o", locked.string()}, pst));
        EXPECT_EQ(r.status, 4) << r.err;
        EXPECT_NE(r.err.find("Cannot create file"), std::string::npos) << r.err;
    }
}

TEST_F(KvxImport, CancelledRunLogsTheCancelAndWritesNothing) {
    fs::path out = dir_ / "out";
    fs::create_directories(out);
    Result r = Run(With({"--duplicates", "cancel", "-o", out.string()}, Pst("two-stores.store")));
    EXPECT_EQ(r.status, 1);
    std::vector<std::string> lines = Lines(r.out);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "The import process was cancelled by the user.");
    EXPECT_FALSE(fs::exists(out / "CONTACTS.XML"));
}

TEST_F(KvxImport, HelpAndVersion) {
    Result help = Run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("Usage: kvx-import"), std::string::npos);
    Result version = Run({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "kvx-import 0.2.1\n");
}

} // namespace
