// kvx-import: the wizard's import without a window, for scripts that refresh a PSP's
// contacts file. It drives the same folder-tree logic, import engine and document.
#include "cli/CommandLine.h"
#include "cli/Console.h"
#include "cli/FolderChoice.h"
#include "cli/Output.h"
#include "cli/Progress.h"
#include "cli/PspTarget.h"

#include "contacts/ContactsFile.h"
#include "contacts/JvSimpleXml.h"
#include "import/ImportRun.h"
#include "outlook/CodePage.h"
#include "outlook/DataFileApplication.h"
#include "outlook/FolderTree.h"
#include "outlook/MemoryCheckTree.h"
#include "outlook/files/DataFiles.h"
#ifdef _WIN32
#include "outlook/com/ComOutlookApplication.h"
#endif

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace outlook;

constexpr int kExitNothingImported = 1;
constexpr int kExitUsage = 2;
constexpr int kExitUnreadable = 3;
constexpr int kExitNotSaved = 4;

// The document and log hold Windows-1252 bytes; a terminal or a script reads UTF-8.
std::string ForConsole(const std::string& text8) {
    return Utf16ToUtf8(FromSystemCodePage(text8));
}

// Standard error is where the user is told what went wrong; if it cannot be written
// there is nobody left to tell.
void PrintLine(std::FILE* stream, const std::string& utf8) {
    if (stream == stdout) {
        cli::WriteStdout(utf8 + "\n", "");
        return;
    }
    std::fputs(utf8.c_str(), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}

void Error(const std::string& utf8) {
    PrintLine(stderr, "kvx-import: " + utf8);
}

// Messages of several lines (one per data file) keep the prefix on each line.
void ErrorLines(const std::string& utf8) {
    std::size_t start = 0;
    for (std::size_t end; (end = utf8.find('\n', start)) != std::string::npos; start = end + 1)
        Error(utf8.substr(start, end - start));
    if (start < utf8.size())
        Error(utf8.substr(start));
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
};

// What was left out while reading, told as soon as the backend knows of it.
void PrintWarnings(OutlookApplication& application, ProgressLine* progress = nullptr) {
    std::vector<std::string> warnings = application.TakeWarnings();
    if (progress && !warnings.empty())
        progress->Wipe();
    for (const std::string& warning : warnings)
        Error(warning);
}

class FolderView : public FolderPageView {
public:
    explicit FolderView(std::string appendFile) : appendFile_(std::move(appendFile)) {}
    bool NewFileMode() const override { return appendFile_.empty(); }
    std::string OpenDialogFileName() const override { return appendFile_; }
    void SetNextEnabled(bool) override {}
    void SetCheckAllEnabled(bool) override {}
    void SetUncheckAllEnabled(bool) override {}
    void ShowErrorBox(const std::string& text, const std::string&) override { Error(ForConsole(text)); }
    void CloseMainWindow() override { closed = true; }
    bool closed = false;

private:
    std::string appendFile_;
};

// One line from the terminal; at the end of input the prompt's line is ended first, so
// that what follows does not run on behind the question.
bool ReadReply(std::string& reply) {
    if (cli::ReadLine(reply))
        return true;
    std::fputc('\n', stderr);
    std::fflush(stderr);
    return false;
}

// The run's log goes to the log stream; the overwrite question is asked on the terminal
// with the dialog's words or settled by the mode given on the command line.
class RunSink : public importer::ImportSink {
public:
    // `chosen`: the mode came from the command line rather than from the lack of a terminal.
    RunSink(std::FILE* log, cli::DuplicateMode mode, bool chosen, ProgressLine& progress)
        : log_(log), mode_(mode), chosen_(chosen), progress_(progress) {}
    void Log(const std::string& line) override {
        progress_.Wipe();
        PrintLine(log_, ForConsole(line));
    }
    importer::DuplicateReply AskDuplicate(const std::string& message) override {
        using importer::DuplicateAnswer;
        switch (mode_) {
        case cli::DuplicateMode::Overwrite:
            return {DuplicateAnswer::Overwrite, true};
        case cli::DuplicateMode::Skip:
            return {DuplicateAnswer::Skip, true};
        case cli::DuplicateMode::Cancel:
            if (!chosen_)
                unanswered = true;
            return {DuplicateAnswer::Cancel, false};
        case cli::DuplicateMode::Ask:
            break;
        }
        progress_.Wipe();
        PrintLine(stderr, ForConsole(message));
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
        PrintLine(stderr, ForConsole(lines));
    }
    // A duplicate was met that nobody could be asked about.
    bool unanswered = false;

private:
    std::FILE* log_;
    cli::DuplicateMode mode_;
    bool chosen_;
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

bool Exists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::path(path), ec);
}

// What would stop the save, found before any question of the run is asked.
int CheckOutputFolder(const cli::Options& o) {
    const std::string target = contacts::ContactsFileIn(*o.OutputDir);
    std::string problem = cli::FolderProblem(*o.OutputDir);
    if (!problem.empty()) {
        Error("Cannot create file \"" + target + "\". " + problem);
        return kExitNotSaved;
    }
    if (Exists(target) && !o.Force && !cli::IsTerminal(stdin)) {
        Error(target + " already exists; use --force to replace it");
        return kExitNotSaved;
    }
    return 0;
}

int CountContacts(const TJvSimpleXML& document) {
    int count = 0;
    for (int i = 0; i < document.Root().ChildCount(); ++i)
        if (document.Root().ChildAt(i)->Name() == "contact")
            ++count;
    return count;
}

std::string Shown(const std::string& path) {
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(std::filesystem::path(path), ec);
    return ec ? path : absolute.lexically_normal().string();
}

int Save(TJvSimpleXML& document, const cli::Options& o) {
    const std::string target = contacts::ContactsFileIn(*o.OutputDir);
    if (Exists(target) && !o.Force) {
        if (!cli::IsTerminal(stdin)) {
            Error(target + " already exists; use --force to replace it");
            return kExitNotSaved;
        }
        if (!AskYesNo("This folder already contains a Velmora contacts file. Overwrite it?")) {
            Error("not saved");
            return kExitNothingImported;
        }
    }
    try {
        document.WriteDocumentFile(target);
    } catch (const EFileStreamError& e) {
        Error(e.what()); // the path in it is the file system's, already UTF-8
        return kExitNotSaved;
    }
    PrintLine(stderr, "Saved " + Shown(target) + " (" + std::to_string(CountContacts(document)) + " contacts).");
    return 0;
}

// Each data file is opened as its own store; the store's id tells later which file a
// folder comes from, so that --list-folders can name it and -f FILE:PATH can find it.
// Without data files, Windows reads the Outlook that runs (or is started) on this machine.
std::unique_ptr<OutlookApplication> OpenOutlook(const cli::Options& o, std::map<std::u16string, std::string>& files) {
#ifdef _WIN32
    if (o.DataFiles.empty())
        return com::MakeComOutlookApplication();
#endif
    StoreOpener open = [&files](const std::filesystem::path& path, const Warn& warn) {
        std::shared_ptr<NameSpace> store = files::OpenDataFile(path, warn);
        std::unique_ptr<OutlookFolders> roots = store->Folders();
        if (std::unique_ptr<MAPIFolder> root = roots->GetFirst())
            files.emplace(root->StoreID(), platform::PathText(path));
        return store;
    };
    return std::make_unique<DataFileApplication>(o.DataFiles, open);
}

int Run(const cli::Options& o) {
    if (o.OutputDir && !o.ListFolders) {
        if (int status = CheckOutputFolder(o))
            return status;
    }
    std::map<std::u16string, std::string> files;
    std::unique_ptr<OutlookApplication> application = OpenOutlook(o, files);
    try {
        application->Connect();
    } catch (const std::exception& e) {
        ErrorLines(e.what());
        Error("Cannot access the Outlook Contacts Folders.");
        return kExitUnreadable;
    }
    for (const std::string& failure : application->OpenFailures())
        Error(failure);

    MemoryCheckTree tree;
    FolderView folderView(o.AppendFile.value_or(""));
    FolderPageState folderState;
    ContactFolderTree folders(*application, tree, folderView, folderState);
    folders.FillFoldersTree();
    PrintWarnings(*application);
    if (folderView.closed)
        return kExitUnreadable;

    if (o.ListFolders || !o.Folders.empty()) {
        const cli::StoreLabels labels =
            folderState.OutlookSession ? cli::LabelStores(*folderState.OutlookSession, files) : cli::StoreLabels{};
        if (o.ListFolders) {
            for (const std::string& line : cli::FolderListing(tree, labels))
                PrintLine(stdout, line);
            return 0;
        }
        if (std::optional<std::string> unknown = cli::SelectFolders(tree, o.Folders, labels)) {
            Error("no contact folder \"" + *unknown + "\" (see --list-folders)");
            return kExitUsage;
        }
    }

    // With --print the XML owns standard output, so the log moves to standard error.
    std::FILE* log = o.Print ? stderr : stdout;
    ProgressLine progress(cli::IsTerminal(stderr));
    if (progress.Enabled() && folderState.OutlookSession)
        folderState.OutlookSession = cli::WithProgress(
            folderState.OutlookSession, [&progress](int done, int total) { progress.Show(done, total); });

    const bool terminal = cli::IsTerminal(stdin);
    cli::DuplicateMode mode = o.Duplicates.value_or(terminal ? cli::DuplicateMode::Ask : cli::DuplicateMode::Cancel);
    TJvSimpleXML document;
    document.SetIndentString("    ");
    RunSink sink(log, mode, o.Duplicates.has_value(), progress);
    importer::ImportRequest request;
    request.Folders = importer::TickedFolders(tree);
    request.AppendFile = o.AppendFile;
    request.AddNoEmails = !o.SkipWithoutEmail;
    request.UseEmail = o.UseEmailAsName;
    importer::ImportOutcome outcome;
    try {
        outcome = importer::ImportContacts(document, folderState.OutlookSession.get(), request, sink);
        if (outcome.Result == importer::ImportResult::NothingImported)
            sink.NothingToImport();
        for (const std::string& line : importer::EndingLines(outcome))
            sink.Log(line);
    } catch (const EJvSimpleXMLError& e) {
        // The reader quotes the file's own bytes, which are Windows-1252; the file's name
        // is the file system's and stays as it is.
        progress.Wipe();
        PrintWarnings(*application);
        Error(*o.AppendFile + ": " + ForConsole(e.what()));
        return kExitUnreadable;
    } catch (const cli::StdoutError&) {
        throw;
    } catch (const std::exception& e) {
        progress.Wipe();
        PrintWarnings(*application);
        ErrorLines(e.what());
        return kExitUnreadable;
    }
    progress.Wipe();
    PrintWarnings(*application);
    if (sink.unanswered)
        Error("a duplicate needs an answer: use --duplicates overwrite|skip|cancel");
    if (outcome.Result != importer::ImportResult::Done)
        return kExitNothingImported;

    if (o.Print) {
        cli::SetBinary(stdout);
        cli::WriteStdout(document.WriteDocumentToString(), "the contacts");
        return 0;
    }
    return Save(document, o);
}

} // namespace

namespace {

std::vector<psp::VelmoraDataFolder> FindConnectedPsps() {
#ifdef _WIN32
    return {}; // no mount table to read: the folder is named with -o there
#else
    return psp::FindVelmoraDataFolders();
#endif
}

} // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
    // Outlook's objects live in this thread's apartment until every one of them is released.
    outlook::com::ComApartment apartment;
#endif
    cli::Options options;
    try {
        options = cli::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const cli::UsageError& e) {
        Error(e.Message);
        std::fputs("Try 'kvx-import --help'.\n", stderr);
        return kExitUsage;
    }
#ifdef _WIN32
    // Windows hands the arguments over in its ANSI code page, while folder paths are
    // matched as UTF-8.
    for (std::string& path : options.Folders)
        path = Utf16ToUtf8(FromSystemCodePage(path));
#endif
    if (options.Psp && !options.Help && !options.Version) {
        const std::optional<std::string> problem = cli::ChoosePsp(options, FindConnectedPsps());
        if (problem) {
            Error(*problem);
            return kExitUsage;
        }
    }
    int status = 0;
    try {
        if (options.Help)
            cli::WriteStdout(cli::UsageText(), "");
        else if (options.Version)
            cli::WriteStdout("kvx-import " KVX_VERSION "\n", "");
        else
            status = Run(options);
        cli::CloseStdout();
    } catch (const cli::StdoutError& e) {
        Error(e.Message);
        return kExitNotSaved;
    } catch (const std::exception& e) {
        ErrorLines(e.what());
        return kExitUnreadable;
    }
    return status;
}
