// What the wizard's page logic reads from and shows on a window. The Qt window and the
// Win32 window implement it; tests implement it in memory. Texts marked ANSI are 8-bit
// Windows code-page text (the log, the document); other texts are UTF-8, the text of
// edtXMLFile's change event too; paths are std::filesystem::path, wide on Windows, so a
// name outside the ANSI code page is chosen and shown whole.
#pragma once

#include "import/ImportRun.h"
#include "wizard/logic/CheckTree.h"
#include "wizard/logic/FoldersPage.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace wizard {

// The pages in the order Next walks them; Cancelled and Finished end the wizard.
enum class Page {
    Welcome,
    Target,
    Folders,
    Preferences,
    Process,
    Preview,
    Save,
    Cancelled,
    Finished,
};

// How a modal window was closed. The values are the ones the systems' message boxes
// return, so a view passes them on without a table.
enum class ModalResult {
    None = 0,
    Ok = 1,
    Cancel = 2,
    Yes = 6,
    No = 7,
};

enum class MsgIcon { Information, Warning, Error };
enum class MsgButtons { Ok, YesNo };

// The caption of the error boxes for errors that reach a handler's edge.
inline constexpr char kApplicationTitle[] = "kvx_importer";

struct OpenFileRequest {
    std::string Title;
    std::string Filter;             // one entry, "Description (pattern ...)"
    std::filesystem::path FileName; // the dialog starts from this file; empty: nowhere in particular
};

// What the user chose is held by the page logic; a window shows it and reports each
// change through the handler named after the control (WizardLogic::EventBindings).
class WizardView : public FolderPageButtons {
public:
    // The page area, the header band and the button bar.
    virtual void ShowPage(Page page) = 0;
    virtual void SetHeaderVisible(bool on) = 0;
    virtual void SetHeaderTexts(const std::string& bold, const std::string& regular) = 0;
    virtual void SetPrevEnabled(bool on) = 0;
    virtual void SetPrevVisible(bool on) = 0;
    virtual void SetNextVisible(bool on) = 0;
    virtual void SetNextCaption(const std::string& caption) = 0;
    virtual void SetCancelCaption(const std::string& caption) = 0;

    // The target page: rdNew / rdAppend, edtXMLFile and btnBrowse.
    // Selects rdAppend (true) or rdNew; a change of selection reaches rdAppendClick.
    virtual void SetAppendMode(bool append) = 0;
    // A new text reaches edtXMLFileChange; the same text again changes nothing.
    virtual void SetXmlFileText(const std::filesystem::path& path) = 0;
    virtual void SetFileControlsEnabled(bool on) = 0;

    // The folders page: jvtvFoldersTree (its buttons: FolderPageButtons).
    virtual CheckTree& FoldersTree() = 0;

    // The preferences page: cbAddNoEmails and cbUseEmail.
    virtual void SetAddNoEmails(bool on) = 0;
    virtual void SetUseEmail(bool on) = 0;

    // The process page: btnProcess and mLog (ANSI lines).
    virtual void SetProcessEnabled(bool on) = 0;
    virtual void ClearLog() = 0;
    virtual void AddLogLine(const std::string& ansi) = 0;

    // More lines at once, as a run gathers them.
    virtual void AddLogLines(const std::vector<std::string>& ansiLines) {
        for (const std::string& line : ansiLines)
            AddLogLine(line);
    }

    // The preview page: the lines of mXML (ANSI), then more lines after them; a large
    // document arrives in parts so that the window keeps answering in between.
    virtual void ShowXml(const std::vector<std::string>& ansiLines) = 0;
    virtual void AppendXml(const std::vector<std::string>& ansiLines) = 0;

    // Work beside the window. Post runs a task on the window's thread after the events
    // waiting there; it is called from any thread and never runs the task at once.
    virtual void Post(std::function<void()> task) = 0;
    // The folders page while the data files open: the file being read (UTF-8; empty
    // until the first is named) and how many of its folders and items are read.
    virtual void ShowReading(const std::string& file, std::uint64_t done) = 0;
    virtual void HideReading() = 0;

    // Modal windows and the shell.
    virtual ModalResult MessageBox(const std::string& text, const std::string& caption, MsgIcon icon,
                                   MsgButtons buttons) = 0;
    virtual std::optional<std::filesystem::path> OpenFile(const OpenFileRequest& request) = 0;
    virtual std::optional<std::filesystem::path> BrowseForFolder(const std::string& title,
                                                                 const std::filesystem::path& initialFolder) = 0;
    // Fire and forget.
    virtual void OpenFolder(const std::filesystem::path& path) = 0;
    // The overwrite question (frmContactExistsDlg), with an ANSI message.
    virtual importer::DuplicateReply AskDuplicate(const std::string& ansiMessage) = 0;
    // Unticks its "Apply for all".
    virtual void ClearApplyForAll() = 0;
    virtual void CloseWindow() = 0;
};

} // namespace wizard
