#include "wizard/logic/WizardLogic.h"

#include "contacts/ContactsFile.h"
#include "outlook/CodePage.h"
#include "platform/SystemText.h"

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <system_error>

namespace wizard {

namespace fs = std::filesystem;

namespace {

bool IsFolder(const fs::path& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

bool Exists(const fs::path& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

// The folder of the chosen file: its name up to and including the last separator. On
// this platform a path may use '/' as well as the '\' and ':' of a Windows name.
fs::path FolderOfFile(const fs::path& fileName) {
    const fs::path::string_type& name = fileName.native();
    using Char = fs::path::value_type;
    const Char separators[] = {'\\', '/', ':', 0};
    const std::size_t last = name.find_last_of(separators);
    return last == fs::path::string_type::npos ? fs::path() : fs::path(name.substr(0, last + 1));
}

} // namespace

fs::path HomeStartFolder() {
    const fs::path home = platform::HomeFolder();
    return home.empty() ? fs::path("/") : home;
}

PspPlaces PspPlacesOf(const std::vector<psp::VelmoraDataFolder>& found) {
    PspPlaces places;
    if (!found.empty())
        places.DataFolder = found.front().Path;
    for (const psp::VelmoraDataFolder& folder : found) {
        if (folder.ContactsFile) {
            places.ContactsFile = *folder.ContactsFile;
            break;
        }
    }
    return places;
}

PspPlaces ConnectedPsp() {
    return PspPlacesOf(psp::FindVelmoraDataFolders());
}

WizardLogic::WizardLogic(WizardView& view, outlook::OutlookApplication& outlookApplication, PspLocator psp)
    : view_(view), OutlookApplication1_(outlookApplication), psp_(std::move(psp)),
      folders_(outlookApplication, view.FoldersTree(), view) {
    document_.SetIndentString("    ");
}

WizardLogic::~WizardLogic() = default;

// ---- Control events ----------------------------------------------------------------------

const std::vector<EventBinding>& WizardLogic::EventBindings() {
    using L = WizardLogic;
    using I = ControlInput;
    using enum ControlEvent;
    static const std::vector<EventBinding> bindings = {
        {"btnNext", Click, [](L& l, const I&) { l.btnNextClick(); }},
        {"btnPrev", Click, [](L& l, const I&) { l.btnPrevClick(); }},
        {"btnCancel", Click, [](L& l, const I&) { l.btnCancelClick(); }},
        // Only the radio button that becomes selected runs the handler.
        {"rdNew", Toggle,
         [](L& l, const I& in) {
             if (in.Ticked)
                 l.rdAppendClick(false);
         }},
        {"rdAppend", Toggle,
         [](L& l, const I& in) {
             if (in.Ticked)
                 l.rdAppendClick(true);
         }},
        {"edtXMLFile", Change, [](L& l, const I& in) { l.edtXMLFileChange(in.Text); }},
        {"btnBrowse", Click, [](L& l, const I&) { l.btnBrowseClick(); }},
        {"Label5", Click, [](L& l, const I&) { l.Label5Click(); }},
        {"Label6", Click, [](L& l, const I&) { l.Label6Click(); }},
        {"Label13", Click, [](L& l, const I&) { l.Label6Click(); }},
        {"jvtvFoldersTree", Click, [](L& l, const I&) { l.jvtvFoldersTreeClick(); }},
        {"btnCheckAll", Click, [](L& l, const I&) { l.btnCheckAllClick(); }},
        {"btnUncheckAll", Click, [](L& l, const I&) { l.btnUncheckAllClick(); }},
        {"cbAddNoEmails", Toggle, [](L& l, const I& in) { l.cbAddNoEmailsClick(in.Ticked); }},
        {"cbUseEmail", Toggle, [](L& l, const I& in) { l.cbUseEmailClick(in.Ticked); }},
        {"Label9", Click, [](L& l, const I&) { l.Label9Click(); }},
        {"Label10", Click, [](L& l, const I&) { l.Label10Click(); }},
        {"btnProcess", Click, [](L& l, const I&) { l.btnProcessClick(); }},
        {"cbViewXML", Toggle, [](L& l, const I& in) { l.cbViewXMLClick(in.Ticked); }},
        {"cbShowFolderOnClose", Toggle, [](L& l, const I& in) { l.cbShowFolderOnCloseClick(in.Ticked); }},
    };
    return bindings;
}

std::vector<const EventBinding*> WizardLogic::BindingsOf(const std::string& control, ControlEvent event) {
    std::vector<const EventBinding*> found;
    for (const EventBinding& binding : EventBindings())
        if (binding.Event == event && control == binding.Control)
            found.push_back(&binding);
    return found;
}

void WizardLogic::Dispatch(const EventBinding& binding, const ControlInput& input) {
    Guarded([this, &binding, &input] { binding.Handle(*this, input); });
}

void WizardLogic::Guarded(const std::function<void()>& handler) {
    std::string message;
    try {
        handler();
        return;
    } catch (const std::exception& error) {
        message = outlook::MessageToUtf8(error.what());
    } catch (...) {
        message = "An unknown error occurred.";
    }
    try {
        view_.MessageBox(message, kApplicationTitle, MsgIcon::Error, MsgButtons::Ok);
    } catch (...) {
        // Not even the box could be shown; the event loop must still not see the error.
    }
}

// ---- Start-up and shutdown -------------------------------------------------------------

void WizardLogic::FormCreate() {
    SetCurrentPage(Page::Welcome);
}

void WizardLogic::FormClose() {
    folders_.ReleaseRecords();
    try {
        OutlookApplication1_.Disconnect();
    } catch (...) {
        // Closing never reports a failed disconnect.
    }
}

// ---- Page flow --------------------------------------------------------------------------

void WizardLogic::SetCurrentPage(Page page) {
    page_ = page;
    view_.ShowPage(page);
}

namespace {

Page Step(Page page, int by) {
    return static_cast<Page>(static_cast<int>(page) + by);
}

} // namespace

void WizardLogic::btnNextClick() {
    const Page p = page_;
    if ((p == Page::Process && !viewXml_) || p == Page::Preview) {
        SetCurrentPage(Page::Save);
    } else if (p == Page::Preferences) {
        EnterProcessPage();
        SetCurrentPage(Page::Process);
    } else if (p != Page::Save) {
        SetCurrentPage(Step(p, +1));
    } else if (SaveContactsFile()) {
        SetCurrentPage(Page::Finished);
    }
    UpdatePage();
}

void WizardLogic::btnPrevClick() {
    const Page p = page_;
    if (p == Page::Save && !viewXml_)
        SetCurrentPage(Page::Process);
    else if (p > Page::Welcome && p <= Page::Save)
        SetCurrentPage(Step(p, -1));
    UpdatePage();
}

void WizardLogic::btnCancelClick() {
    const Page p = page_;
    if (p == Page::Cancelled) {
        CloseMainWindow();
    } else if (p == Page::Finished) {
        if (showFolderOnClose_)
            view_.OpenFolder(contactsFolder_);
        CloseMainWindow();
    } else {
        SetCurrentPage(Page::Cancelled);
    }
    UpdatePage();
}

void WizardLogic::UpdatePage() {
    switch (page_) {
    case Page::Welcome:
        view_.SetHeaderVisible(false);
        view_.SetPrevEnabled(false);
        SetNextEnabled(true);
        break;
    case Page::Target:
        view_.SetHeaderVisible(true);
        view_.SetHeaderTexts("Create a new file or edit an existing one ?", "What do you want to do ?");
        view_.SetPrevEnabled(true);
        rdAppendClick(appendMode_);
        break;
    case Page::Folders:
        view_.SetHeaderTexts("Contacts folders selection.", "Select the folders to include in the import process.");
        EnterFoldersPage();
        break;
    case Page::Preferences:
        view_.SetHeaderTexts("Preferences", "Set your preferences here.");
        SetNextEnabled(true);
        break;
    case Page::Process:
        view_.SetHeaderTexts("Generate the contacts list.",
                             "Click on 'Proceed' if you're ok with your settings. Else click on 'Previous'.");
        view_.SetNextCaption("Next >");
        break;
    case Page::Preview:
        ShowGeneratedXml();
        view_.SetHeaderTexts("Generated XML Code.",
                             "Here is the generated XML code. Click on 'Previous' to make changes.");
        view_.SetNextCaption("Next >");
        break;
    case Page::Save:
        view_.SetHeaderTexts("Save the generated contacts file.", "Click on 'Save' to save the contacts file.");
        view_.SetNextCaption("Save");
        break;
    case Page::Cancelled:
    case Page::Finished:
        view_.SetHeaderVisible(false);
        view_.SetPrevVisible(false);
        view_.SetNextVisible(false);
        view_.SetCancelCaption("Close");
        break;
    }
}

// ---- Target-file and preferences pages ----------------------------------------------------

void WizardLogic::rdAppendClick(bool append) {
    appendMode_ = append;
    // The contacts file of a connected PSP is the one most users mean; the box still
    // takes whatever they type or browse to instead.
    if (append && targetFile_.empty() && psp_) {
        const fs::path found = psp_().ContactsFile;
        if (!found.empty())
            view_.SetXmlFileText(found);
    }
    view_.SetFileControlsEnabled(append);
    CheckTargetFile();
}

void WizardLogic::edtXMLFileChange(const std::string& utf8) {
    targetFile_ = platform::PathFromUtf8(utf8);
    CheckTargetFile();
}

void WizardLogic::CheckTargetFile() {
    if (!appendMode_) {
        SetNextEnabled(true);
        return;
    }
    SetNextEnabled(contacts::IsContactsFileTarget(targetFile_));
}

void WizardLogic::btnBrowseClick() {
    OpenFileRequest request;
    request.Title = "Locate your CONTACTS.XML";
    request.Filter = "Velmora Contacts File (CONTACTS.XML)";
    request.FileName = openDialogFileName_;
    const std::optional<fs::path> chosen = view_.OpenFile(request);
    if (!chosen)
        return;
    openDialogFileName_ = *chosen;
    view_.SetXmlFileText(*chosen);
}

void WizardLogic::Label5Click() {
    view_.SetAppendMode(false);
}

void WizardLogic::Label6Click() {
    view_.SetAppendMode(true);
}

void WizardLogic::cbAddNoEmailsClick(bool ticked) {
    addNoEmails_ = ticked;
}

void WizardLogic::cbUseEmailClick(bool ticked) {
    useEmail_ = ticked;
}

void WizardLogic::Label9Click() {
    addNoEmails_ = !addNoEmails_;
    view_.SetAddNoEmails(addNoEmails_);
}

void WizardLogic::Label10Click() {
    useEmail_ = !useEmail_;
    view_.SetUseEmail(useEmail_);
}

// ---- Folders page -----------------------------------------------------------------------

void WizardLogic::EnterFoldersPage() {
    if (folders_.Built()) {
        folders_.Enter();
        return;
    }
    // The save step starts in the folder of the file browsed to, if the user browsed.
    contactsFolder_ = appendMode_ ? FolderOfFile(openDialogFileName_) : fs::path();
    if (!folders_.Enter()) {
        ShowErrorBox("Cannot access the Outlook Contacts Folders.", "Error");
        CloseMainWindow();
    }
    // A failed build has closed the window already.
    if (!closed_ && OutlookApplication1_.Connected()) {
        ReportOpenFailures();
        ReportWarnings();
    }
}

void WizardLogic::btnCheckAllClick() {
    folders_.btnCheckAllClick();
}

void WizardLogic::btnUncheckAllClick() {
    folders_.btnUncheckAllClick();
}

void WizardLogic::jvtvFoldersTreeClick() {
    folders_.jvtvFoldersTreeClick();
}

void WizardLogic::ReportOpenFailures() {
    const std::vector<std::string> failures = OutlookApplication1_.OpenFailures();
    if (failures.empty())
        return;
    std::string text = "These Outlook data files cannot be read; their folders are not listed:";
    for (const std::string& failure : failures)
        text += '\n' + outlook::MessageToUtf8(failure);
    view_.MessageBox(text, kApplicationTitle, MsgIcon::Error, MsgButtons::Ok);
}

void WizardLogic::ReportWarnings() {
    const std::vector<std::string> warnings = OutlookApplication1_.TakeWarnings();
    if (warnings.empty())
        return;
    std::string text;
    for (const std::string& warning : warnings)
        text += (text.empty() ? "" : "\n") + outlook::MessageToUtf8(warning);
    view_.MessageBox(text, kApplicationTitle, MsgIcon::Warning, MsgButtons::Ok);
}

// ---- Process page -----------------------------------------------------------------------

void WizardLogic::EnterProcessPage() {
    SetNextEnabled(false);
    view_.SetProcessEnabled(true);
    view_.ClearLog();
    for (const std::string& line : importer::IntroductionLines())
        view_.AddLogLine(line);
}

namespace {

// The run's log goes into mLog, its question to the overwrite dialog.
class ViewSink : public importer::ImportSink {
public:
    explicit ViewSink(WizardView& view) : view_(view) {}
    void Log(const std::string& line) override { view_.AddLogLine(line); }
    importer::DuplicateReply AskDuplicate(const std::string& message) override { return view_.AskDuplicate(message); }

private:
    WizardView& view_;
};

} // namespace

void WizardLogic::btnProcessClick() {
    view_.ClearLog();
    view_.ClearApplyForAll();
    importer::ImportRequest request;
    request.Folders = folders_.TickedFolders();
    if (appendMode_)
        request.AppendFile = targetFile_;
    request.AddNoEmails = addNoEmails_;
    request.UseEmail = useEmail_;
    ViewSink sink(view_);
    importer::ImportOutcome outcome;
    try {
        outcome = importer::ImportContacts(document_, folders_.Session(), request, sink);
    } catch (...) {
        // What was left out while reading is told also when the run fails.
        ReportWarnings();
        throw;
    }
    if (outcome.Result == importer::ImportResult::NothingImported)
        view_.MessageBox(outlook::SystemCodePageToUtf8(importer::kNothingToImportText),
                         outlook::SystemCodePageToUtf8(importer::kNothingToImportCaption), MsgIcon::Information,
                         MsgButtons::Ok);
    for (const std::string& line : importer::EndingLines(outcome))
        view_.AddLogLine(line);
    if (outcome.Result == importer::ImportResult::Done) {
        view_.SetProcessEnabled(false);
        SetNextEnabled(true);
    }
    ReportWarnings();
}

void WizardLogic::cbViewXMLClick(bool ticked) {
    viewXml_ = ticked;
}

// ---- Preview, save and finish -------------------------------------------------------------

void WizardLogic::cbShowFolderOnCloseClick(bool ticked) {
    showFolderOnClose_ = ticked;
}

void WizardLogic::ShowGeneratedXml() {
    std::string bytes;
    contacts::StringSink sink(bytes);
    document_.WriteDocument(sink);
    if (bytes.empty())
        return;
    // One line per CR, LF or CR LF; a break at the very end starts no further line.
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '\r' && bytes[i] != '\n')
            continue;
        lines.push_back(bytes.substr(start, i - start));
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < bytes.size())
        lines.push_back(bytes.substr(start));
    view_.ShowXml(lines);
}

bool WizardLogic::SaveContactsFile() {
    fs::path& folder = contactsFolder_;
    if (!folder.empty() && !IsFolder(folder))
        folder.clear();
    // With nothing preset the browser starts where the user keeps files, not wherever
    // the program happened to be started from.
    fs::path start = folder;
    if (start.empty() && psp_)
        start = psp_().DataFolder;
    if (start.empty())
        start = HomeStartFolder();
    const std::optional<fs::path> chosen = view_.BrowseForFolder("Contacts file destination folder :", start);
    if (!chosen)
        return false;
    folder = *chosen;
    const fs::path target = contacts::ContactsFileIn(*chosen);
    if (Exists(target) &&
        view_.MessageBox("This folder already contains a Velmora contacts file. Overwrite it?",
                         "Overwrite the contacts file ?", MsgIcon::Warning, MsgButtons::YesNo) != ModalResult::Yes)
        return false;
    document_.WriteDocumentFile(target);
    return true;
}

// ---- Shared steps ---------------------------------------------------------------------------

void WizardLogic::SetNextEnabled(bool on) {
    view_.SetNextEnabled(on);
}

void WizardLogic::ShowErrorBox(const std::string& text, const std::string& caption) {
    // The box that ends the wizard says which data files failed and why, one per line.
    std::string shown = outlook::SystemCodePageToUtf8(text);
    for (const std::string& failure : OutlookApplication1_.OpenFailures())
        shown += '\n' + outlook::MessageToUtf8(failure);
    view_.MessageBox(shown, outlook::SystemCodePageToUtf8(caption), MsgIcon::Error, MsgButtons::Ok);
}

void WizardLogic::CloseMainWindow() {
    closed_ = true;
    view_.CloseWindow();
}

} // namespace wizard
