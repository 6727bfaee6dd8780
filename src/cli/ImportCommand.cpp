#include "cli/ImportCommand.h"

#include "cli/Console.h"
#include "cli/FolderChoice.h"
#include "cli/Output.h"
#include "cli/Progress.h"
#include "outlook/ReadingWatch.h"
#include "platform/SystemText.h"

#include "contacts/ContactsFile.h"
#include "contacts/XmlDocument.h"
#include "import/ImportRun.h"
#include "outlook/CodePage.h"
#include "outlook/ContactFolders.h"
#include "outlook/DataFileApplication.h"
#include "outlook/files/DataFiles.h"
#ifdef _WIN32
#include "outlook/com/ComOutlookApplication.h"
#endif

#include <chrono>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace cli {

namespace {

using namespace outlook;
namespace fs = std::filesystem;

// Standard error is where the user is told what went wrong; if it cannot be written
// there is nobody left to tell.
void PrintLine(std::FILE* stream, const std::string& utf8) {
    if (stream == stdout) {
        WriteStdout(utf8 + "\n", "");
        return;
    }
    std::fputs(utf8.c_str(), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}

void Error(const std::string& utf8) {
    PrintLine(stderr, "kvx-import: " + utf8);
}

// The progress line lives on standard error and is wiped before any other output.
class ProgressLine {
public:
    explicit ProgressLine(bool enabled) : enabled_(enabled) {}
    bool Enabled() const { return enabled_; }
    void Show(int done, int total) {
        if (total >= 0)
            std::fprintf(stderr, "\r  %d of %d items\x1b[K", done, total);
        else
            std::fprintf(stderr, "\r  %d items\x1b[K", done);
        std::fflush(stderr);
        shown_ = true;
    }
    // The file being read and how many of its folders and items are read: at each new
    // file, else at most ten times a second, since a reader reports far more often.
    void ShowReading(const std::filesystem::path& file, std::uint64_t done) {
        const auto now = std::chrono::steady_clock::now();
        if (file == readingFile_ && now - readingShown_ < std::chrono::milliseconds(100))
            return;
        readingFile_ = file;
        readingShown_ = now;
        std::string line = "\r  Reading " + platform::Utf8Of(file.filename());
        if (done > 0)
            line += ": " + std::to_string(done) + " folders and items";
        std::fputs((line + "\x1b[K").c_str(), stderr);
        std::fflush(stderr);
        shown_ = true;
    }
    void Wipe() {
        if (shown_) {
            std::fputs("\r\x1b[K", stderr);
            std::fflush(stderr);
            shown_ = false;
        }
    }

private:
    bool enabled_;
    bool shown_ = false;
    std::filesystem::path readingFile_;
    std::chrono::steady_clock::time_point readingShown_;
};

// What was left out while reading, told as soon as the backend knows of it.
void PrintWarnings(OutlookApplication& application, ProgressLine* progress = nullptr) {
    std::vector<std::string> warnings = application.TakeWarnings();
    if (progress && !warnings.empty())
        progress->Wipe();
    for (const std::string& warning : warnings)
        Error(warning);
}

// One line from the terminal; at the end of input the prompt's line is ended first, so
// that what follows does not run on behind the question.
bool ReadReply(std::string& reply) {
    if (ReadLine(reply))
        return true;
    std::fputc('\n', stderr);
    std::fflush(stderr);
    return false;
}

// The run's log goes to the log stream; the overwrite question is asked on the terminal
// with the dialog's words or settled by the answer given on the command line.
class RunSink : public importer::ImportSink {
public:
    // `given`: the answer came from the command line rather than from the lack of a terminal.
    RunSink(std::FILE* log, std::optional<importer::DuplicateAnswer> answer, bool given, ProgressLine& progress)
        : log_(log), answer_(answer), given_(given), progress_(progress) {}
    void Log(const std::string& line) override {
        progress_.Wipe();
        PrintLine(log_, SystemCodePageToUtf8(line));
    }
    importer::DuplicateReply AskDuplicate(const std::string& message) override {
        using importer::DuplicateAnswer;
        if (answer_) {
            if (*answer_ != DuplicateAnswer::Cancel)
                return {*answer_, true};
            if (!given_)
                unanswered = true;
            return {DuplicateAnswer::Cancel, false};
        }
        progress_.Wipe();
        PrintLine(stderr, SystemCodePageToUtf8(message));
        for (;;) {
            std::fputs("Overwrite it ? [y]es, [n]o, [c]ancel; add \"a\" to apply for all (\"ya\", \"na\"): ", stderr);
            std::fflush(stderr);
            std::string reply;
            if (!ReadReply(reply))
                return {DuplicateAnswer::Cancel, false}; // the end of input closes the question like its close box
            bool all = reply.size() == 2 && (reply[1] == 'a' || reply[1] == 'A');
            char c = reply.empty() ? '\0' : reply[0];
            if ((c == 'y' || c == 'Y') && (reply.size() == 1 || all))
                return {DuplicateAnswer::Overwrite, all};
            if ((c == 'n' || c == 'N') && (reply.size() == 1 || all))
                return {DuplicateAnswer::Skip, all};
            if ((c == 'c' || c == 'C') && reply.size() == 1)
                return {DuplicateAnswer::Cancel, false};
        }
    }
    // The box of a run that imported nothing, on standard error.
    void NothingToImport() {
        progress_.Wipe();
        std::string lines = importer::kNothingToImportText;
        for (char& c : lines)
            if (c == '\r')
                c = '\n';
        PrintLine(stderr, SystemCodePageToUtf8(lines));
    }
    // A duplicate was met that nobody could be asked about.
    bool unanswered = false;

private:
    std::FILE* log_;
    std::optional<importer::DuplicateAnswer> answer_; // none: ask on the terminal
    bool given_;
    ProgressLine& progress_;
};

bool AskYesNo(const std::string& question) {
    for (;;) {
        std::fputs((question + " [y/n]: ").c_str(), stderr);
        std::fflush(stderr);
        std::string reply;
        if (!ReadReply(reply))
            return false;
        if (reply == "y" || reply == "Y")
            return true;
        if (reply == "n" || reply == "N")
            return false;
    }
}

bool Exists(const fs::path& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

// What would stop the save, found before any question of the run is asked.
int CheckOutputFolder(const Options& o) {
    const fs::path target = contacts::ContactsFileIn(*o.OutputDir);
    std::string problem = FolderProblem(*o.OutputDir);
    if (!problem.empty()) {
        Error("Cannot create file \"" + platform::Utf8Of(target) + "\". " + problem);
        return kExitNotSaved;
    }
    if (Exists(target) && !o.Force && !IsTerminal(stdin)) {
        Error(platform::Utf8Of(target) + " already exists; use --force to replace it");
        return kExitNotSaved;
    }
    return 0;
}

int CountContacts(const contacts::XmlDocument& document) {
    int count = 0;
    for (int i = 0; i < document.Root().ChildCount(); ++i)
        if (document.Root().ChildAt(i)->Name() == "contact")
            ++count;
    return count;
}

std::string Absolute(const fs::path& path) {
    std::error_code ec;
    fs::path absolute = fs::absolute(path, ec);
    return platform::Utf8Of(ec ? path : absolute.lexically_normal());
}

int Save(contacts::XmlDocument& document, const Options& o) {
    const fs::path target = contacts::ContactsFileIn(*o.OutputDir);
    if (Exists(target) && !o.Force) {
        if (!IsTerminal(stdin)) {
            Error(platform::Utf8Of(target) + " already exists; use --force to replace it");
            return kExitNotSaved;
        }
        if (!AskYesNo("This folder already contains a Velmora contacts file. Overwrite it?")) {
            Error("not saved");
            return kExitNothingImported;
        }
    }
    try {
        document.WriteDocumentFile(target);
    } catch (const contacts::FileStreamError& e) {
        Error(e.what()); // the path in it is the file system's, already UTF-8
        return kExitNotSaved;
    }
    PrintLine(stderr, "Saved " + Absolute(target) + " (" + std::to_string(CountContacts(document)) + " contacts).");
    return 0;
}

// Each data file is opened as its own store; the store's id tells later which file a
// folder comes from, so that --list-folders can name it and -f FILE:PATH can find it.
// Without data files, Windows reads the Outlook that runs (or is started) on this machine.
std::unique_ptr<OutlookApplication> OpenOutlook(const Options& o, std::map<std::u16string, std::string>& files) {
#ifdef _WIN32
    if (o.DataFiles.empty())
        return com::MakeComOutlookApplication();
#endif
    std::map<fs::path, std::string> shown; // each name as given, in UTF-8
    for (const fs::path& path : o.DataFiles)
        shown.emplace(path, platform::Utf8Of(path));
    StoreOpener open = [&files, shown](const fs::path& path, const Warn& warn) {
        std::shared_ptr<NameSpace> store = files::OpenDataFile(path, warn);
        std::unique_ptr<OutlookFolders> roots = store->Folders();
        if (std::unique_ptr<MAPIFolder> root = roots->GetFirst())
            files.emplace(root->StoreID(), shown.at(path));
        return store;
    };
    return std::make_unique<DataFileApplication>(o.DataFiles, open);
}

} // namespace

void ReportError(const std::string& utf8) {
    Error(utf8);
}

void ReportErrorLines(const std::string& utf8) {
    std::size_t start = 0;
    for (std::size_t end; (end = utf8.find('\n', start)) != std::string::npos; start = end + 1)
        Error(utf8.substr(start, end - start));
    if (start < utf8.size())
        Error(utf8.substr(start));
}

int RunImport(const Options& o) {
    if (o.OutputDir && !o.ListFolders) {
        if (int status = CheckOutputFolder(o))
            return status;
    }
    std::map<std::u16string, std::string> files;
    std::unique_ptr<OutlookApplication> application = OpenOutlook(o, files);
    ProgressLine progress(IsTerminal(stderr));
    try {
        outlook::ReadingWatch watch;
        if (progress.Enabled())
            watch.Progress = [&progress](const std::filesystem::path& file, std::uint64_t done) {
                progress.ShowReading(file, done);
            };
        const outlook::WatchedReading watched(watch);
        application->Connect();
        progress.Wipe();
    } catch (const std::exception& e) {
        progress.Wipe();
        ReportErrorLines(e.what());
        Error("Cannot access the Outlook Contacts Folders.");
        return kExitUnreadable;
    }
    for (const std::string& failure : application->OpenFailures())
        Error(failure);

    // An RangeError while listing leaves the folders found so far, none of them chosen:
    // the wizard's folders page does the same.
    std::shared_ptr<NameSpace> session;
    ContactFolderList folders;
    bool listed = true;
    try {
        session = application->Session();
        folders = ListContactFolders(*session);
    } catch (const RangeError&) {
        folders.Complete = false;
    } catch (...) {
        Error(SystemCodePageToUtf8("Cannot access the Outlook Contacts Folders."));
        listed = false;
    }
    PrintWarnings(*application);
    if (!listed)
        return kExitUnreadable;

    std::vector<FolderIds> chosen;
    if (folders.Complete)
        for (const ContactFolder& folder : folders.Folders)
            chosen.push_back(folder.Ids);
    if (o.ListFolders || !o.Folders.empty()) {
        const StoreLabels labels = session ? LabelStores(*session, files) : StoreLabels{};
        if (o.ListFolders) {
            for (const std::string& line : FolderListing(folders.Folders, labels))
                PrintLine(stdout, line);
            return 0;
        }
        if (std::optional<std::string> unknown = SelectFolders(folders.Folders, o.Folders, labels, chosen)) {
            Error("no contact folder \"" + *unknown + "\" (see --list-folders)");
            return kExitUsage;
        }
    }

    // With --print the XML owns standard output, so the log moves to standard error.
    std::FILE* log = o.Print ? stderr : stdout;
    if (progress.Enabled() && session)
        session = WithProgress(session, [&progress](int done, int total) { progress.Show(done, total); });

    const bool terminal = IsTerminal(stdin);
    const bool given = o.DuplicateAnswer || o.AskDuplicates;
    std::optional<importer::DuplicateAnswer> answer = o.DuplicateAnswer;
    if (!given && !terminal)
        answer = importer::DuplicateAnswer::Cancel;
    contacts::XmlDocument document;
    document.SetIndentString("    ");
    RunSink sink(log, answer, given, progress);
    importer::ImportRequest request;
    request.Folders = std::move(chosen);
    if (o.AppendFile)
        request.AppendFile = *o.AppendFile;
    request.AddNoEmails = !o.SkipWithoutEmail;
    request.UseEmail = o.UseEmailAsName;
    importer::ImportOutcome outcome;
    try {
        outcome = importer::ImportContacts(document, session.get(), request, sink);
        if (outcome.Result == importer::ImportResult::NothingImported)
            sink.NothingToImport();
        for (const std::string& line : importer::EndingLines(outcome))
            sink.Log(line);
    } catch (const contacts::XmlError& e) {
        // The reader quotes the file's own bytes, which are Windows-1252; the file's name
        // is the file system's and stays as it is.
        progress.Wipe();
        PrintWarnings(*application);
        Error(platform::Utf8Of(*o.AppendFile) + ": " + SystemCodePageToUtf8(e.what()));
        return kExitUnreadable;
    } catch (const StdoutError&) {
        throw;
    } catch (const std::exception& e) {
        progress.Wipe();
        PrintWarnings(*application);
        ReportErrorLines(e.what());
        return kExitUnreadable;
    }
    progress.Wipe();
    PrintWarnings(*application);
    if (sink.unanswered)
        Error("a duplicate needs an answer: use --duplicates overwrite|skip|cancel");
    if (outcome.Result != importer::ImportResult::Done)
        return kExitNothingImported;

    if (o.Print) {
        SetBinary(stdout);
        WriteStdout(document.WriteDocumentToString(), "the contacts");
        return 0;
    }
    return Save(document, o);
}

} // namespace cli
