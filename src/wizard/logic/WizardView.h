// What the wizard's page logic reads from and shows on a window. The Qt window and the
// Win32 window implement it; tests implement it in memory. Texts marked ANSI are 8-bit
// Windows code-page text (the log, the document); other texts are UTF-8; paths are in
// the file system's encoding.
#pragma once

#include "import/ImportRun.h"
#include "outlook/FolderTree.h"

#include <optional>
#include <string>
#include <vector>

namespace wizard {

// The pages by index.
enum Page : int {
    pgWelcome = 0,
    pgTarget = 1,
    pgFolders = 2,
    pgPreferences = 3,
    pgProcess = 4,
    pgPreview = 5,
    pgSave = 6,
    pgCancelled = 7,
    pgFinished = 8,
};

// The results of modal windows, as their buttons return them.
inline constexpr int mrNone = 0;
inline constexpr int mrOk = 1;
inline constexpr int mrCancel = 2;
inline constexpr int mrYes = 6;
inline constexpr int mrNo = 7;

// The overwrite dialog's result as the run's answer: any result but Yes and No counts as
// Cancel, as its close box does.
inline importer::DuplicateReply DuplicateReplyOf(int modalResult, bool applyForAll) {
    switch (modalResult) {
    case mrYes:
        return {importer::DuplicateAnswer::Overwrite, applyForAll};
    case mrNo:
        return {importer::DuplicateAnswer::Skip, applyForAll};
    default:
        return {importer::DuplicateAnswer::Cancel, applyForAll};
    }
}

enum class MsgIcon { Information, Warning, Error };
enum class MsgButtons { Ok, YesNo };

// The caption of the error boxes for errors that reach a handler's edge.
inline constexpr char kApplicationTitle[] = "kvx_importer";

struct OpenFileRequest {
    std::string Title;
    std::string Filter;   // one entry, "Description (pattern ...)"
    std::string FileName; // a path; the dialog starts from this file; empty: nowhere in particular
};

class WizardView {
public:
    virtual ~WizardView() = default;

    // The page area, the header band and the button bar.
    virtual void ShowPage(int page) = 0;
    virtual void SetHeaderVisible(bool on) = 0;
    virtual void SetHeaderTexts(const std::string& bold, const std::string& regular) = 0;
    virtual void SetPrevEnabled(bool on) = 0;
    virtual void SetPrevVisible(bool on) = 0;
    // Disabling Next must not leave the keyboard focus on Cancel.
    virtual void SetNextEnabled(bool on) = 0;
    virtual void SetNextVisible(bool on) = 0;
    virtual void SetNextCaption(const std::string& caption) = 0;
    virtual void SetCancelCaption(const std::string& caption) = 0;

    // The target page: rdNew / rdAppend, edtXMLFile and btnBrowse.
    virtual bool AppendMode() const = 0;
    // Selects rdAppend (true) or rdNew; a change of selection reaches rdAppendClick.
    virtual void SetAppendMode(bool append) = 0;
    virtual std::string XmlFileText() const = 0;
    // A new text reaches edtXMLFileChange; the same text again changes nothing.
    virtual void SetXmlFileText(const std::string& path) = 0;
    virtual void SetFileControlsEnabled(bool on) = 0;

    // The folders page.
    virtual outlook::CheckTree& FoldersTree() = 0;
    virtual void SetCheckAllEnabled(bool on) = 0;
    virtual void SetUncheckAllEnabled(bool on) = 0;

    // The preferences page: cbAddNoEmails and cbUseEmail.
    virtual bool AddNoEmails() const = 0;
    virtual void SetAddNoEmails(bool on) = 0;
    virtual bool UseEmail() const = 0;
    virtual void SetUseEmail(bool on) = 0;

    // The process page: btnProcess, mLog (ANSI lines) and cbViewXML.
    virtual void SetProcessEnabled(bool on) = 0;
    virtual void ClearLog() = 0;
    virtual void AddLogLine(const std::string& ansi) = 0;
    virtual bool ViewXml() const = 0;

    // The preview page: the lines of mXML (ANSI).
    virtual void ShowXml(const std::vector<std::string>& ansiLines) = 0;

    // The finished page: cbShowFolderOnClose.
    virtual bool ShowFolderOnClose() const = 0;

    // Modal windows and the shell.
    virtual int MessageBox(const std::string& text, const std::string& caption, MsgIcon icon, MsgButtons buttons) = 0;
    virtual std::optional<std::string> OpenFile(const OpenFileRequest& request) = 0;
    virtual std::optional<std::string> BrowseForFolder(const std::string& title, const std::string& initialFolder) = 0;
    // Fire and forget.
    virtual void OpenFolder(const std::string& path) = 0;
    // The overwrite question (frmContactExistsDlg), with an ANSI message.
    virtual importer::DuplicateReply AskDuplicate(const std::string& ansiMessage) = 0;
    // Unticks its "Apply for all".
    virtual void ClearApplyForAll() = 0;
    virtual void CloseWindow() = 0;
};

} // namespace wizard
