// kvx-import run as a user runs it, on data files written by our PST writer, and
// compared with the engine run in-process on the same store.
#include "contacts/XmlDocument.h"
#include "fake/FakeOutlook.h"
#include "import/ImportRun.h"
#include "outlook/CodePage.h"

#include "ImportAll.h"
#include "TempFolder.h"

#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using namespace kvxtest;

// The names of the contacts in a contacts file, in file order.
std::vector<std::string> Names(const std::string& xml) {
    // The text is searched, not parsed. In "<name>Bo</name>" the tag is found at 0 and its end at
    // 8, so the name starts at 0 + 6 and is 8 - 0 - 6 = 2 characters long. Attributes such as
    // name="Home" do not match, because the search text includes both brackets.
    std::vector<std::string> names;
    for (std::size_t at = xml.find("<name>"); at != std::string::npos; at = xml.find("<name>", at + 1)) {
        std::size_t end = xml.find("</name>", at);
        names.push_back(xml.substr(at + 6, end - at - 6));
    }
    return names;
}

// The engine in-process on the in-memory Outlook, as the wizard drives it: the bytes it
// would save and its log, in UTF-8 as the command line prints it.
struct Reference {
    std::string xml;
    std::vector<std::string> log;
    // True only when the import ran to its end, so a cancelled run can be told from one whose
    // bytes are worth comparing.
    bool succeeded = false;
};

// Every duplicate gets the same answer, for all but Cancel.
class Always : public importer::ImportSink {
public:
    explicit Always(importer::DuplicateAnswer answer) : answer_(answer) {}
    // Converted line by line, because the program's output, with which the log is compared, is
    // UTF-8.
    void Log(const std::string& line) override { log.push_back(outlook::SystemCodePageToUtf8(line)); }
    importer::DuplicateReply AskDuplicate(const std::string&) override {
        return {answer_, answer_ != importer::DuplicateAnswer::Cancel};
    }
    std::vector<std::string> log;

private:
    importer::DuplicateAnswer answer_;
};

// Loads the store description directly, without a PST file, and imports it through the engine.
// What the program then prints from the PST made of the same description must match this result
// byte for byte.
Reference RunReference(const fs::path& store, bool skipNoEmail, bool useEmail,
                       importer::DuplicateAnswer duplicateAnswer, const std::string& append = {}) {
    auto outlookApp = outlook::fake::FakeOutlook::Load(store.string());
    outlookApp->Connect();
    // Held until the function returns, since the import gets only a bare pointer to the session
    // and works on folders taken from it.
    const std::shared_ptr<outlook::NameSpace> session = outlookApp->Session();

    contacts::XmlDocument document;
    // The indentation is part of the compared bytes, so it must equal what the program writes.
    document.SetIndentString("    ");
    importer::ImportRequest request;
    // All the contact folders, which is what the program imports when no -f is given.
    request.Folders = kvxtest::AllContactFolders(*session);
    if (!append.empty())
        request.AppendFile = append;
    // The sense is turned round: the option says whom to skip, the request whom to add.
    request.AddNoEmails = !skipNoEmail;
    request.UseEmail = useEmail;
    Always sink(duplicateAnswer);
    const importer::ImportOutcome outcome = importer::ImportContacts(document, session.get(), request, sink);
    // The ending goes to the log as well; the box of an empty run goes to standard error.
    for (const std::string& line : importer::EndingLines(outcome))
        sink.Log(line);
    return {document.WriteDocumentToString(), sink.log, outcome.Result == importer::ImportResult::Done};
}

// Gives each test a temporary folder and several ways to start the program: Run without a
// terminal, Shell for command lines with redirections, and RunAtTerminal for questions asked of a
// user. Pst supplies the data files for all of them.
class KvxImport : public ::testing::Test {
protected:
    // With the default empty input a question gets no answer, which the program treats as a
    // cancel. Tests that expect duplicates therefore pass --duplicates or supply the answers here.
    Result Run(const std::vector<std::string>& args, const std::string& input = {}) {
        std::string command = Quote(KVX_IMPORT);
        for (const auto& a : args)
            command += " " + Quote(a);
        return RunCaptured(command, dir_, input);
    }

    // Writes the description's stores as PST files with our writer (one file a store) and
    // returns their paths.
    std::vector<std::string> Pst(const std::string& descriptionName) {
        // The file name comes from the description's name, so different descriptions can be used
        // side by side in one test. The order of the returned paths is the order of the writer's
        // output, and tests rely on it to tell the stores apart.
        fs::path pst = dir_ / (descriptionName + ".pst");
        std::string command = Quote(KVX_PSTWRITE) + " " + Quote(std::string(KVX_CLI_DATA) + "/" + descriptionName) +
                              " " + Quote(pst.string());
        std::vector<std::string> paths;
        if (std::FILE* pipe = ::popen(command.c_str(), "r")) {
            char line[4096];
            // One line of output is one path. A line has to fit the buffer to stay in one piece.
            while (std::fgets(line, sizeof line, pipe)) {
                std::string path(line);
                // fgets keeps the line end, which would otherwise become part of the file name.
                while (!path.empty() && (path.back() == '\n' || path.back() == '\r'))
                    path.pop_back();
                paths.push_back(path);
            }
            EXPECT_EQ(::pclose(pipe), 0) << command;
        }
        // An EXPECT, because the ASSERT macros can only be used in functions that return nothing.
        // Callers that index into the result check its size first.
        EXPECT_FALSE(paths.empty()) << command;
        return paths;
    }

    // The arguments followed by the data files.
    static std::vector<std::string> With(std::vector<std::string> args, const std::vector<std::string>& files) {
        // The arguments arrive by value, so a test can add files to the same list again and again
        // without changing its own copy.
        args.insert(args.end(), files.begin(), files.end());
        return args;
    }

    // The description itself, as the in-memory Outlook loads it; Pst turns the same description
    // into data files.
    static fs::path Store(const std::string& name) { return fs::path(KVX_CLI_DATA) / name; }

    // A shell command line run in `cwd`, with HOME there too and kvx-import on the PATH,
    // as a user types it; its own redirections win over the captured ones.
    Result Shell(const std::string& commandLine, const fs::path& cwd, const std::string& input = {}) {
        // The command line is quoted as a whole, so its variables and redirections are left to the
        // inner `sh`, while "$PATH" is expanded by the outer one. The program's folder comes first
        // in the search path, so an installed kvx-import is not picked up instead. If `cd` fails,
        // nothing is run.
        const std::string bin = fs::path(KVX_IMPORT).parent_path().string();
        return RunCaptured("cd " + Quote(cwd.string()) + " && HOME=" + Quote(cwd.string()) + " PATH=" + Quote(bin) +
                               ":\"$PATH\" sh -c " + Quote(commandLine),
                           dir_, input);
    }

    // kvx-import with a terminal as standard input, into which `typed` is typed at once
    // (the terminal holds it until the program reads), and files as standard output and
    // error, as a user at a terminal who keeps the log; or with standard error on the
    // terminal too, whose output (the echo included) is then the result's err.
    Result RunAtTerminal(const std::vector<std::string>& args, const std::string& typed,
                         bool errorsAtTerminal = false) {
        fs::path out = dir_ / "stdout", err = dir_ / "stderr";
        // `raw` points into these strings, so they must all be in place before the first pointer
        // is taken; adding one later could move them. Both lists are ready before the fork, which
        // leaves the child only files to open and the program to start.
        std::vector<std::string> argv{KVX_IMPORT};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<char*> raw;
        for (std::string& a : argv)
            raw.push_back(a.data());
        // execv finds the end of the arguments by this null pointer.
        raw.push_back(nullptr);
        int master = -1;
        pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
        // The child starts with the terminal as its standard input, output and error, and then
        // puts files in place of the last two as asked. `_exit` is reached only if execv fails; it
        // leaves without running the test program's own exit handlers, and 127 is the status a
        // shell gives for a command it cannot find.
        if (pid == 0) {
            int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(o, 1);
            if (!errorsAtTerminal)
                ::dup2(::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
            ::execv(KVX_IMPORT, raw.data());
            ::_exit(127);
        }
        Result r;
        // Without a child there is nothing to wait for, so the failure is recorded and an empty
        // result returned.
        if (pid < 0) {
            ADD_FAILURE() << "no terminal";
            return r;
        }
        EXPECT_EQ(::write(master, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
        // A steady clock, so that setting the system time during a test neither shortens nor
        // stretches the limit.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        std::string shown;
        // The terminal echoes what was typed; read it so that nothing ever blocks.
        auto readTerminal = [&] {
            // Waits at most 20 milliseconds for output. This is also the pause of the loop below,
            // which would otherwise spin while the program works. A hang-up with nothing left to
            // read gives false, so the final draining loop comes to an end.
            pollfd p{master, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0 || (p.revents & POLLIN) == 0)
                return false;
            char echo[256];
            const ssize_t n = ::read(master, echo, sizeof echo);
            if (n <= 0)
                return false;
            shown.append(echo, static_cast<std::size_t>(n));
            return true;
        };
        int status = 0;
        // Whether the program has ended is asked first, so one that finishes just at the deadline
        // is not killed. After a kill the second waitpid blocks, which is brief and collects the
        // child so that no zombie is left.
        for (;;) {
            if (::waitpid(pid, &status, WNOHANG) == pid)
                break;
            if (std::chrono::steady_clock::now() > deadline) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &status, 0);
                ADD_FAILURE() << "kvx-import did not end";
                break;
            }
            readTerminal();
        }
        // Output written just before the end may still be in the terminal. The terminal is closed
        // only after that, since closing it earlier would hang up on a running program.
        while (readTerminal()) {
        }
        ::close(master);
        // A program ended by a signal has no exit status; -1 matches none of those the tests
        // expect.
        r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.out = ReadFile(out);
        // With errors at the terminal no file was opened for them, and `shown` holds the echo and
        // the messages in the order they appeared.
        r.err = errorsAtTerminal ? shown : ReadFile(err);
        return r;
    }

    // The data files of the help's and the README's examples under their names there.
    void ExampleFiles(const fs::path& folder) {
        // The first store plays Outlook.pst and the second Archive.pst. A failed ASSERT leaves
        // only this helper, not the test that called it.
        const std::vector<std::string> pst = Pst("examples.store");
        ASSERT_EQ(pst.size(), 2u);
        fs::create_directories(folder);
        fs::copy_file(pst[0], folder / "Outlook.pst", fs::copy_options::overwrite_existing);
        fs::copy_file(pst[1], folder / "Archive.pst", fs::copy_options::overwrite_existing);
    }

    // Declared before dir_, which is initialised from it.
    kvxtest::TempFolder temp_;
    const fs::path dir_ = temp_.Path();
};

TEST_F(KvxImport, ListsTheContactFoldersAsTheTreeShowsThem) {
    const std::vector<std::string> pst = Pst("two-stores.store");
    ASSERT_EQ(pst.size(), 2u);
    // The columns are the number for -f, the depth below other listed folders, the path and the
    // data file. Family lies under the listed Contacts and so has depth 1; the numbers run on
    // across the two files.
    Result r = Run(With({"--list-folders"}, pst));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Lines(r.out),
              (std::vector<std::string>{"0\t0\t\\Contacts\t" + pst[0], "1\t1\t\\Contacts\\Family\t" + pst[0],
                                        "2\t0\t\\Archive\\Old contacts\t" + pst[1]}));
}

// Every option combination gives the bytes and the log of the engine run in-process on
// the same store, so the program adds nothing of its own to the import.
TEST_F(KvxImport, SavesWhatTheEngineBuildsForTheSameChoices) {
    const std::vector<std::string> pst = Pst("two-stores.store");
    // `flags` goes to the program, and the other three members say the same to the engine. They
    // have to agree, or the two sides are compared on different choices. The last case also covers
    // the form with an equals sign.
    struct Case {
        std::vector<std::string> flags;
        bool skipNoEmail, useEmail;
        importer::DuplicateAnswer answer;
    } cases[] = {
        {{"--duplicates", "overwrite"}, false, false, importer::DuplicateAnswer::Overwrite},
        {{"--duplicates", "skip", "--skip-without-email"}, true, false, importer::DuplicateAnswer::Skip},
        {{"--duplicates=overwrite", "--use-email-as-name"}, false, true, importer::DuplicateAnswer::Overwrite},
    };
    for (const Case& c : cases) {
        // Names the case by its first and third flag, if there is a third: the second case shows
        // as "--duplicates --skip-without-email", the others by their first flag alone.
        SCOPED_TRACE(c.flags[0] + (c.flags.size() > 2 ? " " + c.flags[2] : ""));
        Reference expected = RunReference(Store("two-stores.store"), c.skipNoEmail, c.useEmail, c.answer);
        // Two runs that both stopped early could match as well and would prove nothing.
        ASSERT_TRUE(expected.succeeded);

        std::vector<std::string> args = c.flags;
        args.push_back("--print");
        Result printed = Run(With(args, pst));
        EXPECT_EQ(printed.status, 0) << printed.err;
        EXPECT_EQ(printed.out, expected.xml);

        fs::path out = dir_ / "out";
        // The previous case left a CONTACTS.XML here. Without a terminal to ask at, the program
        // would refuse to replace it and exit with 4.
        fs::remove_all(out);
        fs::create_directories(out);
        args = c.flags;
        args.insert(args.end(), {"-o", out.string()});
        Result saved = Run(With(args, pst));
        EXPECT_EQ(saved.status, 0) << saved.err;
        EXPECT_EQ(ReadFile(out / "CONTACTS.XML"), expected.xml);
        // With -o the contacts go to the file, which leaves standard output to the log alone.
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
    // The input holds one line only. A second question would appear in standard error, where the
    // check below looks for it.
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("The contact Bob Stone already exists."), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("old@example.com"), std::string::npos);
}

TEST_F(KvxImport, ImportsOnlyTheNamedFolders) {
    Result r = Run(With({"-f", "\\Archive\\Old contacts", "--print"}, Pst("two-stores.store")));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("<name>Bob Stone</name>"), std::string::npos);
    EXPECT_EQ(r.out.find("Ann Lee"), std::string::npos);
    // With --print standard output carries the contacts, so log lines there would spoil the XML.
    EXPECT_NE(r.err.find("Folder \\Archive\\Old contacts :"), std::string::npos) << "the log moves to stderr";
}

TEST_F(KvxImport, ExitStatusTellsWhatWentWrong) {
    // The statuses told apart here are 1 for a run that ended without contacts to save, 2 for a
    // command line that cannot be carried out, 3 for input that cannot be read and 4 for output
    // that cannot be written.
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
    // Readable and searchable but not writable, so creating a file in it fails.
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    // The permission bits do not hold root back, so this case stands apart from the table and is
    // skipped for root.
    bool root = ::geteuid() == 0; // root writes into any folder

    // `err` is a piece of text that standard error must contain. An empty one is found in any
    // text, so the cancelled case checks its status alone.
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
    // The refused run must leave the file as it was; the forced one after it must not.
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
    // The folder has to exist, so that status 1 comes from the cancel and not from an output that
    // cannot be created, which would give 4.
    fs::create_directories(out);
    Result r = Run(With({"--duplicates", "cancel", "-o", out.string()}, Pst("two-stores.store")));
    EXPECT_EQ(r.status, 1);
    std::vector<std::string> lines = Lines(r.out);
    // Guards the index below: with fewer than two lines the unsigned subtraction would wrap round.
    ASSERT_GE(lines.size(), 2u);
    // The cancel is the last line but one, as a closing line follows it in the log.
    EXPECT_EQ(lines[lines.size() - 2], "The import process was cancelled by the user.");
    EXPECT_FALSE(fs::exists(out / "CONTACTS.XML"));
}

TEST_F(KvxImport, HelpAndVersion) {
    Result help = Run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("Usage: kvx-import"), std::string::npos);
    Result version = Run({"--version"});
    EXPECT_EQ(version.status, 0);
    // Compared in full, so a new version number has to be entered here too.
    EXPECT_EQ(version.out, "kvx-import 0.2.1\n");
}

// A full disk or a closed output is an error, never a short file passed off as success.
TEST_F(KvxImport, StandardOutputThatCannotBeWrittenIsAnError) {
    // Writing to /dev/full always fails with "No space left on device". Output is usually
    // buffered, so such an error may show only when the buffer is flushed, and the program must
    // notice it even then.
    const std::vector<std::string> pst = Pst("two-stores.store");
    fs::path out = dir_ / "out";
    fs::create_directories(out);
    // Each path is preceded by a space, so the list can follow an option directly and be followed
    // by a redirection.
    std::string files;
    for (const std::string& f : pst)
        files += " " + Quote(f);
    // The message separates the contacts from other output. With -o the contacts go to a file and
    // only the log meets the full device, yet that must fail the run as well.
    struct Case {
        const char* what;
        std::string command;
        std::string err;
    } cases[] = {
        {"the contacts", "kvx-import --print --duplicates overwrite" + files + " >/dev/full",
         "kvx-import: cannot write the contacts to standard output: No space left on device\n"},
        {"-o -", "kvx-import -o - --duplicates overwrite" + files + " >/dev/full",
         "kvx-import: cannot write the contacts to standard output: No space left on device\n"},
        {"the log", "kvx-import -o " + Quote(out.string()) + " --duplicates overwrite" + files + " >/dev/full",
         "kvx-import: cannot write to standard output: No space left on device\n"},
        {"the folder list", "kvx-import --list-folders" + files + " >/dev/full",
         "kvx-import: cannot write to standard output: No space left on device\n"},
        {"the help", "kvx-import --help >/dev/full",
         "kvx-import: cannot write to standard output: No space left on device\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Goes through Shell, because the redirection belongs to the command line and has to win
        // over the capturing one.
        Result r = Shell(c.command, dir_);
        EXPECT_EQ(r.status, 4);
        EXPECT_TRUE(Has(r.err, c.err)) << r.err;
    }
    EXPECT_FALSE(fs::exists(out / "CONTACTS.XML")) << "a run whose log was lost is not saved";
}

TEST_F(KvxImport, ChoosesFoldersByIndexPathOrFileAndPath) {
    // Both files of this store have a \Contacts folder, so a bare path is ambiguous and a file
    // name is needed to pick one of them.
    const std::vector<std::string> pst = Pst("examples.store");
    ASSERT_EQ(pst.size(), 2u);
    Result list = Run(With({"--list-folders"}, pst));
    EXPECT_EQ(Lines(list.out),
              (std::vector<std::string>{"0\t0\t\\Contacts\t" + pst[0], "1\t1\t\\Contacts\\Family\t" + pst[0],
                                        "2\t0\t\\Contacts\t" + pst[1]}));
    const std::string archive = pst[1];
    // The same file spelt with an extra "/./", to show that the file part of a choice is matched
    // as a path and not letter by letter.
    const std::string archiveElsewhere = (dir_ / "." / fs::path(pst[1]).filename()).string();
    // The names come in the order of the folder list, whatever the order of the choices: "2"
    // before "1" still gives Eve Lee from folder 1 and then Bob Stone from folder 2. A bare
    // \Contacts takes folders 0 and 2. The valid numbers are 0 to 2, so "3" is the first that must
    // be refused.
    struct Case {
        std::vector<std::string> choices;
        int status;
        std::vector<std::string> names;
    } cases[] = {
        {{"0"}, 0, {"Ann Lee", "Carl Dorn"}},
        {{"2", "1"}, 0, {"Eve Lee", "Bob Stone"}},
        {{"\\Contacts"}, 0, {"Ann Lee", "Carl Dorn", "Bob Stone"}},
        {{archive + ":\\Contacts"}, 0, {"Bob Stone"}},
        {{pst[0] + ":\\Contacts"}, 0, {"Ann Lee", "Carl Dorn"}},
        {{archiveElsewhere + ":\\Contacts"}, 0, {"Bob Stone"}},
        {{pst[0] + ":\\Contacts\\Family", "\\Contacts"}, 0, {"Ann Lee", "Carl Dorn", "Eve Lee", "Bob Stone"}},
        {{"3"}, 2, {}},
        {{archive + ":\\Contacts\\Family"}, 2, {}},
        {{(dir_ / "other.pst").string() + ":\\Contacts"}, 2, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args;
        // Several folders are chosen by repeating -f, once for each.
        for (const std::string& choice : c.choices)
            args.insert(args.end(), {"-f", choice});
        args.push_back("--print");
        SCOPED_TRACE(c.choices.front());
        Result r = Run(With(args, pst));
        EXPECT_EQ(r.status, c.status) << r.err;
        // For the refused choices the expected list is empty: nothing may be printed before the
        // choice is found wrong.
        EXPECT_EQ(Names(r.out), c.names);
        // Each refused case has a single choice, so the last one is the one the message must
        // quote.
        if (c.status == 2) {
            EXPECT_TRUE(Has(r.err, "no contact folder \"" + c.choices.back() + "\" (see --list-folders)")) << r.err;
        }
    }
}

// The examples are run as they stand, in order, each one on what the ones before it left.
TEST_F(KvxImport, ExamplesOfTheHelpRunAsWritten) {
    Result help = Run({"--help"});
    ASSERT_EQ(help.status, 0);
    // `-e` stops the script at the first command that fails, so a later success cannot hide it.
    // `-x` writes each command to standard error, which is shown when the check fails and so tells
    // which example it was.
    std::string script = "set -ex\n";
    bool inExamples = false;
    int examples = 0;
    // Collects the lines between the "Examples:" heading and the next empty line. Lines without
    // "kvx-import ", such as a `cd` or a continued command, go into the script but are not
    // counted.
    for (const std::string& line : Lines(help.out)) {
        if (line == "Examples:") {
            inExamples = true;
            continue;
        }
        if (inExamples && line.empty())
            break;
        if (inExamples) {
            script += line + "\n";
            examples += Has(line, "kvx-import ") ? 1 : 0;
        }
    }
    // Without this a renamed heading would leave an empty script, which succeeds.
    ASSERT_GE(examples, 3) << help.out;
    // Shell runs the script in this folder, so the examples can name the data files without a
    // path.
    ExampleFiles(dir_);
    // The program does not create the folder it saves into, so the one the examples use has to be
    // there beforehand.
    fs::create_directories(dir_ / "PSP/GAME/__SCE__Velmora/Data");
    Result r = Shell(script, dir_);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Has(r.out, "2\t0\t\\Contacts\tArchive.pst\n")) << r.out;
    EXPECT_TRUE(Has(r.out, "<name>Bob Stone</name>")) << r.out;
    // All four contacts in folder order: two from Contacts, one from Family and one from the
    // archive.
    EXPECT_EQ(Names(ReadFile(dir_ / "PSP/GAME/__SCE__Velmora/Data/CONTACTS.XML")),
              (std::vector<std::string>{"Ann Lee", "Carl Dorn", "Eve Lee", "Bob Stone"}));
}

TEST_F(KvxImport, ExamplesOfTheReadmeRunAsWritten) {
    const std::string readme = ReadFile(KVX_README);
    std::size_t section = readme.find("## From the command line: `kvx-import`");
    // Stops here if the heading is reworded, since the search below would otherwise start from no
    // position at all.
    ASSERT_NE(section, std::string::npos);
    // Takes the first shell block after the heading. The opening fence with its line end is 6
    // characters long, so the commands start at begin + 6 and the first bare fence after them is
    // the end.
    std::size_t begin = readme.find("```sh\n", section);
    std::size_t end = readme.find("```\n", begin + 6);
    ASSERT_NE(end, std::string::npos);
    const std::string block = readme.substr(begin + 6, end - begin - 6);
    ASSERT_TRUE(Has(block, "kvx-import ")) << block;

    // Shell sets HOME to dir_, so a path that starts from the home folder leads here as well. The
    // space in the folder name shows whether the README quotes its paths properly.
    ExampleFiles(dir_ / "Documents" / "Outlook Files");
    fs::create_directories(dir_ / "psp/PSP/GAME/__SCE__Velmora/Data");
    Result r = Shell("set -ex\n" + block, dir_);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Has(r.out, "0\t0\t\\Contacts\tOutlook.pst\n")) << r.out;
    EXPECT_TRUE(Has(r.out, "<name>Bob Stone</name>")) << r.out;
    EXPECT_TRUE(
        Has(r.err, "Saved " + (dir_ / "psp/PSP/GAME/__SCE__Velmora/Data/CONTACTS.XML").string() + " (4 contacts).\n"))
        << r.err;
}

// What the user is told after the log, and what the exit status says.
TEST_F(KvxImport, TellsWhatBecameOfTheRun) {
    // This description holds duplicates, while examples.store, used just below, has none and so
    // needs no --duplicates option.
    const std::vector<std::string> duplicates = Pst("two-stores.store");
    fs::path out = dir_ / "out";
    fs::create_directories(out);

    Result saved = Run(With({"-o", out.string()}, Pst("examples.store")));
    EXPECT_EQ(saved.status, 0) << saved.err;
    // Compared whole: when all goes well and the log is on standard output, this line is all that
    // standard error gets.
    EXPECT_EQ(saved.err, "Saved " + (out / "CONTACTS.XML").string() + " (4 contacts).\n");

    // No option and no input, so the first duplicate stays unanswered. The run is cancelled, and
    // the user is told which option would have answered.
    Result unanswered = Run(With({"--print"}, duplicates));
    EXPECT_EQ(unanswered.status, 1);
    EXPECT_TRUE(Has(unanswered.err, "The import process was cancelled by the user.\n"));
    EXPECT_TRUE(
        Has(unanswered.err, "kvx-import: a duplicate needs an answer: use --duplicates overwrite|skip|cancel\n"))
        << unanswered.err;
    Result chosen = Run(With({"--duplicates", "cancel", "--print"}, duplicates));
    EXPECT_EQ(chosen.status, 1);
    EXPECT_FALSE(Has(chosen.err, "needs an answer")) << "a cancel asked for is no missing answer";

    // At a terminal the folder is checked before the first duplicate is asked about.
    Result missing = RunAtTerminal(With({"-o", (dir_ / "absent").string()}, duplicates), "y\n");
    // The typed "y" would have answered a duplicate question. The exact error text shows that none
    // was asked, and the empty output that no line was logged, so the check comes before the
    // import.
    EXPECT_EQ(missing.status, 4);
    EXPECT_EQ(missing.err, "kvx-import: Cannot create file \"" + (dir_ / "absent" / "CONTACTS.XML").string() +
                               "\". No such file or directory\n");
    EXPECT_EQ(missing.out, "");
}

// While the data files open, a terminal shows which one is read, and the line is wiped
// before anything else; where standard error is no terminal nothing of it is written.
TEST_F(KvxImport, ShowsTheReadingOnATerminalOnly) {
    const std::vector<std::string> pst = Pst("two-stores.store");
    ASSERT_EQ(pst.size(), 2u);
    // Standard error is on the terminal here, so `err` holds what a user would see, while the
    // folder list still goes to a file.
    Result shown = RunAtTerminal(With({"--list-folders"}, pst), "", true);
    EXPECT_EQ(shown.status, 0) << shown.err;
    for (const std::string& file : pst) {
        // The carriage return goes back to the start of the line, so each name is written over the
        // one before it.
        const std::string reading = "\r  Reading " + fs::path(file).filename().string();
        EXPECT_NE(shown.err.find(reading), std::string::npos) << shown.err;
    }
    // Carriage return, escape, "[" and "K" are the last four characters: back to the start of the
    // line and erase to its end.
    EXPECT_EQ(shown.err.substr(shown.err.size() - 4), "\r\x1b[K") << shown.err;
    // RunAtTerminal left the program's output in this file. It has one line for each of the three
    // folders, with nothing of the progress display in between.
    EXPECT_EQ(Lines(ReadFile(dir_ / "stdout")).size(), 3u);

    Result quiet = Run(With({"--list-folders"}, pst));
    EXPECT_EQ(quiet.status, 0) << quiet.err;
    EXPECT_EQ(quiet.err.find("Reading"), std::string::npos) << quiet.err;
}

TEST_F(KvxImport, OverwriteQuestionAtTheTerminal) {
    const std::vector<std::string> pst = Pst("examples.store");
    const std::string question = "This folder already contains a Velmora contacts file. Overwrite it? [y/n]: ";
    fs::path out = dir_ / "out";
    fs::create_directories(out);
    WriteFile(out / "CONTACTS.XML", "keep me");

    // Standard error goes to a file here, so it lacks the echo of what was typed. That is why "not
    // saved" follows the question directly: on the screen the line is ended by the user's own
    // Enter.
    Result declined = RunAtTerminal(With({"-o", out.string()}, pst), "n\n");
    EXPECT_EQ(declined.status, 1);
    EXPECT_EQ(declined.err, question + "kvx-import: not saved\n");
    EXPECT_EQ(ReadFile(out / "CONTACTS.XML"), "keep me");

    // The end of input ends the prompt's line before anything else is said.
    Result ended = RunAtTerminal(With({"-o", out.string()}, pst), "\x04");
    // The typed character is Ctrl-D, which on an empty line is the end of input. No Enter is
    // echoed then, so the program writes the line end itself, and the expected text has one more
    // "\n" than above.
    EXPECT_EQ(ended.status, 1);
    EXPECT_EQ(ended.err, question + "\nkvx-import: not saved\n");
    EXPECT_EQ(ReadFile(out / "CONTACTS.XML"), "keep me");

    // The folder still holds a contacts file, yet the end of input meets the duplicate question.
    // So the duplicates are asked about first and the overwriting only once there is something to
    // save.
    Result duplicate = RunAtTerminal(With({"-o", out.string()}, Pst("two-stores.store")), "\x04");
    EXPECT_EQ(duplicate.status, 1);
    EXPECT_TRUE(Has(duplicate.err, "(\"ya\", \"na\"): \n")) << duplicate.err;

    // Last in the test, as it replaces the "keep me" file on which the runs before it depend.
    Result accepted = RunAtTerminal(With({"-o", out.string()}, pst), "y\n");
    EXPECT_EQ(accepted.status, 0) << accepted.err;
    EXPECT_EQ(Names(ReadFile(out / "CONTACTS.XML")).size(), 4u);
}

// A PSP reads its contacts file whatever the letter case of its name, so the file already
// there is the one replaced and no second one appears beside it.
TEST_F(KvxImport, ReplacesTheContactsFileUnderItsOwnName) {
    const std::vector<std::string> pst = Pst("examples.store");
    fs::path out = dir_ / "out";
    fs::create_directories(out);
    WriteFile(out / "contacts.xml", "keep me");
    // The order of a directory listing is not defined. The comparisons below can do without
    // sorting only because they expect exactly one name.
    auto entries = [&] {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(out))
            names.push_back(e.path().filename().string());
        return names;
    };

    // Run offers no terminal to ask at, so the program refuses with status 4 and names the file as
    // it is spelt on the disk.
    Result refused = Run(With({"-o", out.string()}, pst));
    EXPECT_EQ(refused.status, 4);
    EXPECT_TRUE(Has(refused.err, (out / "contacts.xml").string() + " already exists; use --force")) << refused.err;
    EXPECT_EQ(refused.out, "") << "refused before the run";

    Result asked = RunAtTerminal(With({"-o", out.string()}, pst), "n\n");
    EXPECT_EQ(asked.status, 1);
    EXPECT_EQ(ReadFile(out / "contacts.xml"), "keep me");

    Result forced = Run(With({"-o", out.string(), "--force"}, pst));
    EXPECT_EQ(forced.status, 0) << forced.err;
    EXPECT_EQ(entries(), std::vector<std::string>{"contacts.xml"});
    EXPECT_EQ(Names(ReadFile(out / "contacts.xml")).size(), 4u);
    EXPECT_TRUE(Has(forced.err, "Saved " + (out / "contacts.xml").string())) << forced.err;

    // Puts the old content back, so that the four contacts found below must come from this run and
    // not from the forced one.
    WriteFile(out / "contacts.xml", "keep me");
    Result yes = RunAtTerminal(With({"-o", out.string()}, pst), "y\n");
    EXPECT_EQ(yes.status, 0) << yes.err;
    EXPECT_EQ(entries(), std::vector<std::string>{"contacts.xml"});
    EXPECT_EQ(Names(ReadFile(out / "contacts.xml")).size(), 4u);
}

// File names are the file system's bytes (UTF-8 here) and reach the terminal unchanged.
TEST_F(KvxImport, NamesFilesAsTheFileSystemDoes) {
    const std::vector<std::string> pst = Pst("examples.store");
    // The bytes C3 BC are one letter in UTF-8. The escape ends before the "r", which is not a
    // hexadecimal digit.
    fs::path folder = dir_ / "d\xc3\xbcr";
    fs::create_directories(folder / "malformed");
    WriteFile(folder / "malformed" / "CONTACTS.XML", "<contacts><contact></contacts>");
    // Does not exist yet, and the order of the cases depends on it: "open" needs it absent,
    // "saved" creates it as the last one, and the failing write further down needs it complete.
    const std::string target = (folder / "CONTACTS.XML").string();
    struct Case {
        const char* what;
        std::vector<std::string> args;
        int status;
        std::string err;
    } cases[] = {
        {"open",
         {"-a", target, "--print"},
         3,
         "kvx-import: Cannot open file \"" + target + "\". No such file or directory\n"},
        {"malformed",
         {"-a", (folder / "malformed" / "CONTACTS.XML").string(), "--print"},
         3,
         "kvx-import: " + (folder / "malformed" / "CONTACTS.XML").string() +
             ": Invalid XML Element: Erroneous end of tag, expecting </contact> but </contacts> found\n"},
        {"create",
         {"-o", (folder / "absent").string()},
         4,
         "kvx-import: Cannot create file \"" + (folder / "absent" / "CONTACTS.XML").string() +
             "\". No such file or directory\n"},
        {"saved", {"-o", folder.string()}, 0, "Saved " + target + " (4 contacts).\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Result r = Run(With(c.args, pst));
        EXPECT_EQ(r.status, c.status) << r.err;
        // Compared whole, so a changed byte in a file name or an extra line on standard error
        // fails the case.
        EXPECT_EQ(r.err, c.err);
    }

    // A write that fails half-way: no file may grow at all.
    std::string files;
    for (const std::string& f : pst)
        files += " " + Quote(f);
    // `ulimit -f 0` lets no file grow. A write beyond the limit would normally kill the program
    // with SIGXFSZ; as the shell ignores that signal and the program inherits this, the write
    // returns "File too large" instead. The limit does not apply to pipes, so the messages travel
    // through `cat`, outside the limited subshell. A pipeline has the status of its last command,
    // hence the `echo` of the program's own.
    Result r = Shell("(trap '' XFSZ; ulimit -f 0; kvx-import --force -o " + Quote(folder.string()) + files +
                         " 2>&1 >/dev/null; echo \"exit $?\") | cat",
                     dir_);
    EXPECT_EQ(r.out, "kvx-import: Cannot write file \"" + target + "\". File too large\nexit 4\n");
    EXPECT_EQ(Names(ReadFile(target)).size(), 4u) << "the file of the run before stays whole";
}

// One unreadable file costs only its own contacts; with none readable the run stops.
TEST_F(KvxImport, DataFilesThatCannotBeReadAreLeftOut) {
    const std::vector<std::string> pst = Pst("examples.store");
    fs::path notPst = dir_ / "notes.pst";
    WriteFile(notPst, std::string(4096, 'x'));
    fs::path absent = dir_ / "absent.pst";

    // The readable file stands between the two others, so reading must go on after the first
    // failure and a later one must not undo what was read.
    Result some = Run({"--print", notPst.string(), pst[1], absent.string()});
    EXPECT_EQ(some.status, 0) << some.err;
    EXPECT_EQ(Names(some.out), std::vector<std::string>{"Bob Stone"});
    std::vector<std::string> errors = Lines(some.err);
    // The log follows on standard error because of --print, so there may be more lines than these
    // two. The errors come first, in the order of the arguments.
    ASSERT_GE(errors.size(), 2u) << some.err;
    EXPECT_TRUE(Has(errors[0], "kvx-import: ") && Has(errors[0], notPst.string())) << some.err;
    EXPECT_TRUE(Has(errors[1], "kvx-import: ") && Has(errors[1], absent.string())) << some.err;

    Result listed = Run({"--list-folders", notPst.string(), pst[1]});
    EXPECT_EQ(listed.status, 0) << listed.err;
    // A file that is left out takes no number: the folder of the second file is listed as 0.
    EXPECT_EQ(listed.out, "0\t0\t\\Contacts\t" + pst[1] + "\n");

    Result none = Run({"--print", notPst.string(), absent.string()});
    EXPECT_EQ(none.status, 3);
    errors = Lines(none.err);
    // Exactly three lines: one for each file and one for the run as a whole. With nothing to
    // import from, no log follows.
    ASSERT_EQ(errors.size(), 3u) << none.err;
    EXPECT_TRUE(Has(errors[0], "kvx-import: ") && Has(errors[0], notPst.string())) << none.err;
    EXPECT_TRUE(Has(errors[1], "kvx-import: ") && Has(errors[1], absent.string())) << none.err;
    EXPECT_EQ(errors[2], "kvx-import: Cannot access the Outlook Contacts Folders.");
}

} // namespace
