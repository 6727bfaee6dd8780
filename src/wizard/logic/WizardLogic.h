// The wizard without a window: the page flow, the target check, the folders page, the
// import run's ending, the preview and the save rules. A window shows what it is told
// through WizardView and forwards its controls' events to the handlers here, which are
// named after those controls.
#pragma once

#include "wizard/logic/WizardView.h"

#include "wizard/logic/FoldersPage.h"
#include "wizard/logic/WorkBeside.h"

#include "contacts/XmlDocument.h"
#include "outlook/ObjectModel.h"
#include "psp/VelmoraFolders.h"

#include <atomic>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace wizard {

// Where a connected PSP keeps Velmora's files; empty paths when none is connected.
struct PspPlaces {
    std::filesystem::path DataFolder;
    std::filesystem::path ContactsFile;
};
// Asked each time it matters, since a memory stick may be plugged in while the wizard runs.
using PspLocator = std::function<PspPlaces()>;
// The first Data folder found, and the first contacts file found in any of them.
PspPlaces PspPlacesOf(const std::vector<psp::VelmoraDataFolder>& found);
// The PSPs mounted on this machine.
PspPlaces ConnectedPsp();
// Where the folder browser starts when nothing else is known: the user's home folder, else
// the root.
std::filesystem::path HomeStartFolder();

class WizardLogic;

// What a control reports: a click; a check box or radio button whose tick changed; an
// edit box whose text changed.
enum class ControlEvent { Click, Toggle, Change };

// What travels with an event: the new tick of a Toggle, the new text of a Change.
struct ControlInput {
    bool Ticked = false;
    std::string Text;
};

// One control event and the handler it runs. Control is the object name that the forms
// give the control.
struct EventBinding {
    const char* Control;
    ControlEvent Event;
    void (*Handle)(WizardLogic& logic, const ControlInput& input);
};

class WizardLogic {
public:
    // The long steps run on runner: a window passes MakeThreadRunner(); without one they
    // run in place, for tests that click and look at once.
    WizardLogic(WizardView& view, outlook::OutlookApplication& outlookApplication, PspLocator psp = {},
                std::unique_ptr<WorkRunner> runner = nullptr);
    ~WizardLogic();
    WizardLogic(const WizardLogic&) = delete;
    WizardLogic& operator=(const WizardLogic&) = delete;

    // Every control event the wizard handles; a window binds its controls by name from here.
    static const std::vector<EventBinding>& EventBindings();
    // The bindings of one control and event; none for an event the wizard ignores.
    static std::vector<const EventBinding*> BindingsOf(const std::string& control, ControlEvent event);
    // Runs the binding's handler under Guarded.
    void Dispatch(const EventBinding& binding, const ControlInput& input = {});
    // Runs a handler; an error that escapes it is shown in the stop box captioned
    // kApplicationTitle and goes no further, so none crosses the window's event loop.
    void Guarded(const std::function<void()>& handler);

    // Start-up and shutdown.
    void FormCreate();
    void FormClose();

    // The button bar.
    void btnNextClick();
    void btnPrevClick();
    void btnCancelClick();
    void UpdatePage();

    // The target page. rdAppendClick runs for whichever radio button becomes selected.
    void rdAppendClick(bool append);
    void edtXMLFileChange(const std::string& utf8);
    void btnBrowseClick();
    void Label5Click(); // selects rdNew
    void Label6Click(); // selects rdAppend

    // The preferences page.
    void cbAddNoEmailsClick(bool ticked);
    void cbUseEmailClick(bool ticked);
    void Label9Click();  // toggles cbAddNoEmails
    void Label10Click(); // toggles cbUseEmail

    // The folders page.
    void btnCheckAllClick();
    void btnUncheckAllClick();
    void jvtvFoldersTreeClick();

    // The process page.
    void btnProcessClick();
    void cbViewXMLClick(bool ticked);

    // The finished page.
    void cbShowFolderOnCloseClick(bool ticked);

    Page CurrentPage() const { return page_; }
    // A long step is under way: opening the data files, the import run, the preview or
    // the save. Clicks other than Cancel wait for nothing and are not taken meanwhile.
    bool Working() const { return work_ != Work::None; }
    contacts::XmlDocument& Document() { return document_; }
    // The folder the contacts file was saved into.
    const std::filesystem::path& ContactsFolder() const { return contactsFolder_; }

private:
    enum class Work { None, Opening, Importing, Previewing, Saving };

    // Runs work beside the window, then done on the window's thread with the error the
    // work raised, if any; Cancel abandons it, and done never runs.
    void StartWork(Work kind, std::function<void(const std::shared_ptr<std::atomic<bool>>& stop)> work,
                   std::function<void(std::exception_ptr error)> done);
    // Runs task on the window's thread unless the logic is gone or its work was abandoned.
    void PostToLogic(std::function<void()> task);
    void AbandonWork();
    void FoldersOpened(const outlook::ContactFolderList& found, std::exception_ptr error);
    void RunEnded(const importer::ImportOutcome& outcome, std::exception_ptr error);
    void ShowXmlFrom(std::shared_ptr<const std::vector<std::string>> lines, std::size_t from, std::size_t partLines);
    void SetCurrentPage(Page page);
    void SetNextEnabled(bool on);
    // Next goes on from the target page with a new file, or with an existing contacts file.
    void CheckTargetFile();
    void EnterFoldersPage();
    void EnterProcessPage();
    void ShowGeneratedXml();
    // The save step: asks where, then writes the file beside the window and goes on to
    // the finished page; a cancelled question stays on the save page.
    void SaveContactsFile();
    // After the first build of the folders page: the files left out, then what was left
    // out of the files that did open.
    void ReportOpenFailures();
    void ReportWarnings();
    // The box that ends the wizard; it says which data files failed and why.
    void ShowErrorBox(const std::string& text, const std::string& caption);
    void CloseMainWindow();

    WizardView& view_;
    outlook::OutlookApplication& OutlookApplication1_;
    PspLocator psp_;
    contacts::XmlDocument document_;
    FoldersPage folders_;
    std::filesystem::path contactsFolder_;
    std::filesystem::path openDialogFileName_; // OpenDialog1's file name
    Page page_ = Page::Welcome;
    bool closed_ = false;

    // The user's choices, as the forms start them.
    bool appendMode_ = false;          // rdAppend selected
    std::filesystem::path targetFile_; // edtXMLFile
    bool addNoEmails_ = true;
    bool useEmail_ = false;
    bool viewXml_ = false;
    bool showFolderOnClose_ = false;

    WindowThread window_;
    Work work_ = Work::None;
    std::shared_ptr<std::atomic<bool>> stop_; // the current work's
    // Read and cleared on the window's thread only: tasks posted before the logic went
    // away find it false.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::unique_ptr<WorkRunner> runner_; // last: the work ends before anything it uses
};

} // namespace wizard
