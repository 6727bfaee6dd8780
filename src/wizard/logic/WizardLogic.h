// The wizard without a window: the page flow, the target check, the folders page, the
// import run's ending, the preview and the save rules. A window shows what it is told
// through WizardView and forwards its controls' events to the handlers here, which are
// named after those controls.
#pragma once

#include "wizard/logic/WizardView.h"

#include "contacts/JvSimpleXml.h"
#include "outlook/FolderTree.h"
#include "outlook/ObjectModel.h"
#include "psp/VelmoraFolders.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace wizard {

// Where a connected PSP keeps Velmora's files (paths); empty texts when none is connected.
struct PspPlaces {
    std::string DataFolder;
    std::string ContactsFile;
};
// Asked each time it matters, since a memory stick may be plugged in while the wizard runs.
using PspLocator = std::function<PspPlaces()>;
// The first Data folder found, and the first contacts file found in any of them.
PspPlaces PspPlacesOf(const std::vector<psp::VelmoraDataFolder>& found);
// The PSPs mounted on this machine.
PspPlaces ConnectedPsp();
// The user's home folder.
std::string HomeStartFolder();

// An error's message as UTF-8: file errors carry file-system names, Outlook errors
// carry code-page text, so the bytes are kept when they are valid UTF-8.
std::string MessageText(const std::string& message);
// ANSI text as UTF-8.
std::string AnsiText(const std::string& ansi);

class WizardLogic : private outlook::FolderPageView {
public:
    WizardLogic(WizardView& view, outlook::OutlookApplication& outlookApplication, PspLocator psp = {});
    ~WizardLogic() override;

    // Start-up and shutdown.
    void FormCreate();
    void FormClose();

    // The button bar.
    void btnNextClick();
    void btnPrevClick();
    void btnCancelClick();
    void UpdatePage();

    // The target and preferences pages.
    void rdAppendClick();
    void edtXMLFileChange();
    void btnBrowseClick();
    void Label5Click();  // selects rdNew
    void Label6Click();  // selects rdAppend
    void Label9Click();  // toggles cbAddNoEmails
    void Label10Click(); // toggles cbUseEmail

    // The folders page.
    void btnCheckAllClick();
    void btnUncheckAllClick();
    void jvtvFoldersTreeClick();

    // The process page.
    void btnProcessClick();

    int CurrentPage() const { return page_; }
    TJvSimpleXML& Document() { return JvSimpleXML1_; }
    // The folder the contacts file was saved into (the file system's encoding).
    const std::string& ContactsFolder() const { return folderState_.ContactsFolder; }

private:
    // FolderPageView
    bool NewFileMode() const override;
    std::string OpenDialogFileName() const override { return openDialogFileName_; }
    void SetNextEnabled(bool on) override;
    void SetCheckAllEnabled(bool on) override;
    void SetUncheckAllEnabled(bool on) override;
    void ShowErrorBox(const std::string& text, const std::string& caption) override;
    void CloseMainWindow() override;

    void SetCurrentPage(int page);
    void EnterProcessPage();
    void ShowGeneratedXml();
    // The save step; true when the file was written.
    bool SaveContactsFile();
    // After the first build of the folders page: the files left out, then what was left
    // out of the files that did open.
    void ReportOpenFailures();
    void ReportWarnings();

    WizardView& view_;
    outlook::OutlookApplication& OutlookApplication1_;
    PspLocator psp_;
    TJvSimpleXML JvSimpleXML1_;
    outlook::FolderPageState folderState_;
    std::unique_ptr<outlook::ContactFolderTree> folderTree_;
    std::string openDialogFileName_; // OpenDialog1's file name
    int page_ = pgWelcome;
    bool closed_ = false;
};

} // namespace wizard
