// kvx-import: the wizard's import without a window, for scripts that refresh a PSP's
// contacts file. It drives the same folder-tree logic, import engine and document.
#include "CommandLine.h"
#include "Console.h"
#include "Progress.h"

#include "../contacts/JvSimpleXml.h"
#include "../import/ImportRun.h"
#include "../outlook/CodePage.h"
#include "../outlook/FolderTree.h"
#include "../outlook/MemoryCheckTree.h"
#ifdef _WIN32
#include "../outlook/com/ComOutlookApplication.h"
#else
#include "outlook/files/DataFiles.h"
#endif

#include <cstdio>
#include <filesystem>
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

void PrintLine(std::FILE* stream, const std::string& utf8) {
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

class RunView : public import::ImportView {
public:
    RunView(const cli::Options& o, CheckTree& tree, std::FILE* log, ProgressLine& progress)
        : options_(o), tree_(tree), log_(log), progress_(progress) {}
    bool AppendMode() const override { return options_.AppendFile.has_value(); }
    std::string XmlFileName() const override { return options_.AppendFile.value_or(""); }
    bool AddNoEmails() const override { return !options_.SkipWithoutEmail; }
    bool UseEmail() const override { return options_.UseEmailAsName; }
    CheckTree& FoldersTree() override { return tree_; }
    void ClearLog() override {}
    void AddLogLine(const std::string& line) override {
        progress_.Wipe();
        PrintLine(log_, ForConsole(line));
    }
    void SetProcessEnabled(bool) override {}
    void SetNextEnabled(bool on) override { succeeded = on; }
    void ShowInformationBox(const std::string& text, const std::string&) override {
        progress_.Wipe();
        std::string lines = text;
        for (char& c : lines)
            if (c == '\r')
                c = '\n';
        PrintLine(stderr, ForConsole(lines));
    }
    bool succeeded = false;

private:
    const cli::Options& options_;
    CheckTree& tree_;
    std::FILE* log_;
    ProgressLine& progress_;
};

// The overwrite question, asked on the terminal with the dialog's words or settled by
// the mode given on the command line.
class Question : public import::OverwriteQuestion {
public:
    Question(cli::DuplicateMode mode, ProgressLine& progress) : mode_(mode), progress_(progress) {}
    Answer Ask(const std::string& message) override {
        switch (mode_) {
        case cli::DuplicateMode::Overwrite:
            return {import::mrYes, true};
        case cli::DuplicateMode::Skip:
            return {import::mrNo, true};
        case cli::DuplicateMode::Cancel:
            return {import::mrCancel, false};
        case cli::DuplicateMode::Ask:
            break;
        }
        progress_.Wipe();
        PrintLine(stderr, ForConsole(message));
        for (;;) {
            std::fputs("Overwrite it ? [y]es, [n]o, [c]ancel; add \"a\" to apply for all (\"ya\", \"na\"): ", stderr);
            std::fflush(stderr);
            std::string reply;
            if (!cli::ReadLine(reply))
                return {import::mrCancel, false}; // the end of input closes the question like its close box
            bool all = reply.size() == 2 && (reply[1] == 'a' || reply[1] == 'A');
            char c = reply.empty() ? '\0' : reply[0];
            if ((c == 'y' || c == 'Y') && (reply.size() == 1 || all))
                return {import::mrYes, all};
            if ((c == 'n' || c == 'N') && (reply.size() == 1 || all))
                return {import::mrNo, all};
            if ((c == 'c' || c == 'C') && reply.size() == 1)
                return {import::mrCancel, false};
        }
    }
    void ClearApplyForAll() override {}

private:
    cli::DuplicateMode mode_;
    ProgressLine& progress_;
};

int ListFolders(const CheckTree& tree) {
    for (int i = 0; i < tree.Count(); ++i) {
        CheckTreeNode node = tree.NodeAt(i);
        int depth = 0;
        for (CheckTreeNode p = tree.Parent(node); p; p = tree.Parent(p))
            ++depth;
        const TFolderIds* record = tree.Record(node);
        std::printf("%d\t%d\t%s\n", i, depth, record ? Utf16ToUtf8(record->FolderPath).c_str() : "");
    }
    std::fflush(stdout);
    return 0;
}

// Ticks exactly the folders named on the command line; false when a name matches none.
bool SelectFolders(CheckTree& tree, const std::vector<std::string>& paths) {
    for (int i = 0; i < tree.Count(); ++i)
        tree.SetChecked(tree.NodeAt(i), false);
    for (const std::string& path : paths) {
        bool found = false;
        for (int i = 0; i < tree.Count(); ++i) {
            CheckTreeNode node = tree.NodeAt(i);
            const TFolderIds* record = tree.Record(node);
            if (record && Utf16ToUtf8(record->FolderPath) == path) {
                tree.SetChecked(node, true);
                found = true;
            }
        }
        if (!found) {
            Error("no contact folder \"" + path + "\" (see --list-folders)");
            return false;
        }
    }
    return true;
}

bool AskYesNo(const std::string& question) {
    for (;;) {
        std::fputs((question + " [y/n]: ").c_str(), stderr);
        std::fflush(stderr);
        std::string reply;
        if (!cli::ReadLine(reply))
            return false;
        if (reply == "y" || reply == "Y")
            return true;
        if (reply == "n" || reply == "N")
            return false;
    }
}

int Save(TJvSimpleXML& document, const cli::Options& o) {
    std::string dir = *o.OutputDir;
    std::string target = dir;
    if (!target.empty() && target.back() != '/' && target.back() != '\\')
        target += '/';
    target += "CONTACTS.XML";

    std::error_code ec;
    if (std::filesystem::exists(target, ec) && !o.Force) {
        if (!cli::IsTerminal(stdin)) {
            Error(target + " already exists; use --force to replace it");
            return kExitNotSaved;
        }
        if (!AskYesNo("This folder already contains a Velmora contacts file. Overwrite it?")) {
            Error("not saved");
            return kExitNotSaved;
        }
    }
    try {
        document.WriteDocumentFile(target);
    } catch (const EFileStreamError& e) {
        Error(e.what());
        return kExitNotSaved;
    }
    return 0;
}

// Windows reads the Outlook that runs (or is started) on this machine; elsewhere only its
// data files can be read.
std::unique_ptr<OutlookApplication> OpenOutlook([[maybe_unused]] const cli::Options& o) {
#ifdef _WIN32
    return com::MakeComOutlookApplication();
#else
    return files::MakeDataFileApplication(o.DataFiles);
#endif
}

int Run(const cli::Options& o) {
    std::unique_ptr<OutlookApplication> application = OpenOutlook(o);
    try {
        application->Connect();
    } catch (const std::exception& e) {
        Error(e.what());
        Error("Cannot access the Outlook Contacts Folders.");
        return kExitUnreadable;
    }

    MemoryCheckTree tree;
    FolderView folderView(o.AppendFile.value_or(""));
    FolderPageState folderState;
    ContactFolderTree folders(*application, tree, folderView, folderState);
    folders.FillFoldersTree();
    if (folderView.closed)
        return kExitUnreadable;

    if (o.ListFolders)
        return ListFolders(tree);
    if (!o.Folders.empty() && !SelectFolders(tree, o.Folders))
        return kExitUsage;

    // With --print the XML owns standard output, so the log moves to standard error.
    std::FILE* log = o.Print ? stderr : stdout;
    ProgressLine progress(cli::IsTerminal(stderr));
    if (progress.Enabled() && folderState.OutlookSession)
        folderState.OutlookSession = cli::WithProgress(
            folderState.OutlookSession, [&progress](int done, int total) { progress.Show(done, total); });

    cli::DuplicateMode mode =
        o.Duplicates.value_or(cli::IsTerminal(stdin) ? cli::DuplicateMode::Ask : cli::DuplicateMode::Cancel);
    TJvSimpleXML document;
    document.SetIndentString("    ");
    RunView view(o, tree, log, progress);
    Question question(mode, progress);
    import::ImportState state;
    import::ImportRun run(document, view, question, state, folderState.OutlookSession);
    try {
        run.btnProcessClick();
    } catch (const std::exception& e) {
        progress.Wipe();
        Error(ForConsole(e.what()));
        return kExitUnreadable;
    }
    progress.Wipe();
    if (!view.succeeded)
        return kExitNothingImported;

    if (o.Print) {
        std::string bytes = document.WriteDocumentToString();
        cli::SetBinary(stdout);
        std::fwrite(bytes.data(), 1, bytes.size(), stdout);
        std::fflush(stdout);
        return 0;
    }
    return Save(document, o);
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
    if (options.Help) {
        std::fputs(cli::UsageText(), stdout);
        return 0;
    }
    if (options.Version) {
        std::puts("kvx-import " KVX_VERSION);
        return 0;
    }
#ifdef _WIN32
    // Windows hands the arguments over in its ANSI code page, while folder paths are
    // matched as UTF-8.
    for (std::string& path : options.Folders)
        path = Utf16ToUtf8(FromSystemCodePage(path));
#endif
    try {
        return Run(options);
    } catch (const std::exception& e) {
        Error(e.what());
        return kExitUnreadable;
    }
}
