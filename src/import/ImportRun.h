// The import run of the process page: prepares the document, walks the ticked folders,
// decides on duplicates and writes the log. The wizard and the command-line importer
// plug their controls in through ImportView and OverwriteQuestion.
#pragma once

#include "contacts/JvSimpleXml.h"
#include "outlook/FolderTree.h"
#include "outlook/ObjectModel.h"

#include <cstdint>
#include <memory>
#include <string>

namespace import {

// Dialog results.
inline constexpr int mrNone = 0;
inline constexpr int mrOk = 1;
inline constexpr int mrCancel = 2;
inline constexpr int mrYes = 6;
inline constexpr int mrNo = 7;

// The wizard's controls as the run reads and writes them.
class ImportView {
public:
    virtual ~ImportView() = default;
    virtual bool AppendMode() const = 0;           // rdAppend ticked
    virtual std::string XmlFileName() const = 0;   // text of edtXMLFile
    virtual bool AddNoEmails() const = 0;          // cbAddNoEmails
    virtual bool UseEmail() const = 0;             // cbUseEmail
    virtual outlook::CheckTree& FoldersTree() = 0; // jvtvFoldersTree
    virtual void ClearLog() = 0;                   // mLog emptied
    virtual void AddLogLine(const std::string& line) = 0;
    virtual void SetProcessEnabled(bool on) = 0; // btnProcess
    virtual void SetNextEnabled(bool on) = 0;    // btnNext
    // A modal box with the information icon and one OK button.
    virtual void ShowInformationBox(const std::string& text, const std::string& caption) = 0;
};

// The overwrite question (frmContactExistsDlg).
class OverwriteQuestion {
public:
    struct Answer {
        int Result = mrCancel; // mrYes, mrNo or mrCancel
        bool ApplyForAll = false;
    };
    virtual ~OverwriteQuestion() = default;
    // Shows "The contact NAME already exists." modally.
    virtual Answer Ask(const std::string& message) = 0;
    // Unticks "Apply for all" (cbKeepAnswer) at the start of a run.
    virtual void ClearApplyForAll() = 0;
};

// The main unit's state that the run shares with the rest of the wizard.
struct ImportState {
    bool ImportCancelled = false;
    int RememberedAnswer = mrNone; // mrNone, mrYes or mrNo
};

class ImportRun {
public:
    // The session is kept by reference: the folders page sets it after the run object exists.
    ImportRun(TJvSimpleXML& document, ImportView& view, OverwriteQuestion& question, ImportState& state,
              const std::shared_ptr<outlook::NameSpace>& session);
    ~ImportRun();

    // Next on the preferences page: Next disabled, Proceed enabled, the seven lines.
    void EnterProcessPage();
    // Proceed: one whole run and its ending.
    void btnProcessClick();
    void ImportSelectedFolders(std::int32_t& added, std::int32_t& overwritten);
    void ImportFolder(outlook::MAPIFolder& folder, std::int32_t& added, std::int32_t& overwritten);
    void AddLog(const std::string& line);

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace import
