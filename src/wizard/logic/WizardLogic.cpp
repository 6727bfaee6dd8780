#include "wizard/logic/WizardLogic.h"

#include "contacts/ContactsFile.h"
#include "outlook/CodePage.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace wizard {

namespace fs = std::filesystem;

namespace {

bool IsFolder(const std::string& path) {
    std::error_code ec;
    return fs::is_directory(fs::path(path), ec);
}

bool Exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(fs::path(path), ec);
}

} // namespace

std::string AnsiText(const std::string& ansi) {
    return outlook::Utf16ToUtf8(outlook::FromSystemCodePage(ansi));
}

std::string MessageText(const std::string& message) {
    std::u16string decoded;
    return outlook::Utf8ToUtf16Strict(message, decoded) ? message : AnsiText(message);
}

std::string HomeStartFolder() {
#ifdef _WIN32
    const char* home = std::getenv("USERPROFILE");
#else
    const char* home = std::getenv("HOME");
#endif
    return home != nullptr && *home != '\0' ? std::string(home) : std::string("/");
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
    : view_(view), OutlookApplication1_(outlookApplication), psp_(std::move(psp)) {
    JvSimpleXML1_.SetIndentString("    ");
    outlook::FolderPageView& folderPage = *this;
    folderTree_ = std::make_unique<outlook::ContactFolderTree>(OutlookApplication1_, view_.FoldersTree(), folderPage,
                                                               folderState_);
}

WizardLogic::~WizardLogic() {
    folderState_.ContactsFolder.clear();
    folderState_.OutlookSession.reset();
}

// ---- Start-up and shutdown -------------------------------------------------------------

void WizardLogic::FormCreate() {
    SetCurrentPage(pgWelcome);
}

void WizardLogic::FormClose() {
    folderTree_->ReleaseRecords();
    try {
        OutlookApplication1_.Disconnect();
    } catch (...) {
        // Closing never reports a failed disconnect.
    }
}

// ---- Page flow --------------------------------------------------------------------------

void WizardLogic::SetCurrentPage(int page) {
    page_ = page;
    view_.ShowPage(page);
}

void WizardLogic::btnNextClick() {
    const int p = page_;
    if ((p == pgProcess && !view_.ViewXml()) || p == pgPreview) {
        SetCurrentPage(pgSave);
    } else if (p == pgPreferences) {
        EnterProcessPage();
        SetCurrentPage(pgProcess);
    } else if (p != pgSave) {
        SetCurrentPage(p + 1);
    } else if (SaveContactsFile()) {
        SetCurrentPage(pgFinished);
    }
    UpdatePage();
}

void WizardLogic::btnPrevClick() {
    const int p = page_;
    if (p == pgSave && !view_.ViewXml())
        SetCurrentPage(pgProcess);
    else if (p > pgWelcome && p <= pgSave)
        SetCurrentPage(p - 1);
    UpdatePage();
}

void WizardLogic::btnCancelClick() {
    const int p = page_;
    if (p == pgCancelled) {
        CloseMainWindow();
    } else if (p == pgFinished) {
        if (view_.ShowFolderOnClose())
            view_.OpenFolder(folderState_.ContactsFolder);
        CloseMainWindow();
    } else {
        SetCurrentPage(pgCancelled);
    }
    UpdatePage();
}

void WizardLogic::UpdatePage() {
    switch (page_) {
    case pgWelcome:
        view_.SetHeaderVisible(false);
        view_.SetPrevEnabled(false);
        SetNextEnabled(true);
        break;
    case pgTarget:
        view_.SetHeaderVisible(true);
        view_.SetHeaderTexts("Create a new file or edit an existing one ?", "What do you want to do ?");
        view_.SetPrevEnabled(true);
        rdAppendClick();
        break;
    case pgFolders:
        view_.SetHeaderTexts("Contacts folders selection.", "Select the folders to include in the import process.");
        if (folderState_.Tag == 0) {
            folderTree_->FillFoldersTree();
            // A failed build has closed the window already.
            if (!closed_ && OutlookApplication1_.Connected()) {
                ReportOpenFailures();
                ReportWarnings();
            }
        } else {
            folderTree_->FillFoldersTree();
        }
        break;
    case pgPreferences:
        view_.SetHeaderTexts("Preferences", "Set your preferences here.");
        SetNextEnabled(true);
        break;
    case pgProcess:
        view_.SetHeaderTexts("Generate the contacts list.",
                             "Click on 'Proceed' if you're ok with your settings. Else click on 'Previous'.");
        view_.SetNextCaption("Next >");
        break;
    case pgPreview:
        ShowGeneratedXml();
        view_.SetHeaderTexts("Generated XML Code.",
                             "Here is the generated XML code. Click on 'Previous' to make changes.");
        view_.SetNextCaption("Next >");
        break;
    case pgSave:
        view_.SetHeaderTexts("Save the generated contacts file.", "Click on 'Save' to save the contacts file.");
        view_.SetNextCaption("Save");
        break;
    case pgCancelled:
    case pgFinished:
        view_.SetHeaderVisible(false);
        view_.SetPrevVisible(false);
        view_.SetNextVisible(false);
        view_.SetCancelCaption("Close");
        break;
    default:
        break;
    }
}

// ---- Target-file and preferences pages ----------------------------------------------------

void WizardLogic::rdAppendClick() {
    const bool append = view_.AppendMode();
    // The contacts file of a connected PSP is the one most users mean; the box still
    // takes whatever they type or browse to instead.
    if (append && view_.XmlFileText().empty() && psp_) {
        const std::string found = psp_().ContactsFile;
        if (!found.empty())
            view_.SetXmlFileText(found);
    }
    view_.SetFileControlsEnabled(append);
    edtXMLFileChange();
}

void WizardLogic::edtXMLFileChange() {
    if (!view_.AppendMode()) {
        SetNextEnabled(true);
        return;
    }
    SetNextEnabled(contacts::IsContactsFileTarget(view_.XmlFileText()));
}

void WizardLogic::btnBrowseClick() {
    OpenFileRequest request;
    request.Title = "Locate your CONTACTS.XML";
    request.Filter = "Velmora Contacts File (CONTACTS.XML)";
    request.FileName = openDialogFileName_;
    const std::optional<std::string> chosen = view_.OpenFile(request);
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

void WizardLogic::Label9Click() {
    view_.SetAddNoEmails(!view_.AddNoEmails());
}

void WizardLogic::Label10Click() {
    view_.SetUseEmail(!view_.UseEmail());
}

// ---- Folders page -----------------------------------------------------------------------

void WizardLogic::btnCheckAllClick() {
    folderTree_->btnCheckAllClick();
}

void WizardLogic::btnUncheckAllClick() {
    folderTree_->btnUncheckAllClick();
}

void WizardLogic::jvtvFoldersTreeClick() {
    folderTree_->jvtvFoldersTreeClick();
}

void WizardLogic::ReportOpenFailures() {
    const std::vector<std::string> failures = OutlookApplication1_.OpenFailures();
    if (failures.empty())
        return;
    std::string text = "These Outlook data files cannot be read; their folders are not listed:";
    for (const std::string& failure : failures)
        text += '\n' + MessageText(failure);
    view_.MessageBox(text, kApplicationTitle, MsgIcon::Error, MsgButtons::Ok);
}

void WizardLogic::ReportWarnings() {
    const std::vector<std::string> warnings = OutlookApplication1_.TakeWarnings();
    if (warnings.empty())
        return;
    std::string text;
    for (const std::string& warning : warnings)
        text += (text.empty() ? "" : "\n") + MessageText(warning);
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
    request.Folders = importer::TickedFolders(view_.FoldersTree());
    if (view_.AppendMode())
        request.AppendFile = view_.XmlFileText();
    request.AddNoEmails = view_.AddNoEmails();
    request.UseEmail = view_.UseEmail();
    ViewSink sink(view_);
    importer::ImportOutcome outcome;
    try {
        outcome = importer::ImportContacts(JvSimpleXML1_, folderState_.OutlookSession.get(), request, sink);
    } catch (...) {
        // What was left out while reading is told also when the run fails.
        ReportWarnings();
        throw;
    }
    if (outcome.Result == importer::ImportResult::NothingImported)
        view_.MessageBox(AnsiText(importer::kNothingToImportText), AnsiText(importer::kNothingToImportCaption),
                         MsgIcon::Information, MsgButtons::Ok);
    for (const std::string& line : importer::EndingLines(outcome))
        view_.AddLogLine(line);
    if (outcome.Result == importer::ImportResult::Done) {
        view_.SetProcessEnabled(false);
        SetNextEnabled(true);
    }
    ReportWarnings();
}

// ---- Preview, save and finish -------------------------------------------------------------

void WizardLogic::ShowGeneratedXml() {
    std::string bytes;
    TStringSink sink(bytes);
    JvSimpleXML1_.WriteDocument(sink);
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
    std::string& folder = folderState_.ContactsFolder;
    if (!folder.empty() && !IsFolder(folder))
        folder.clear();
    // With nothing preset the browser starts where the user keeps files, not wherever
    // the program happened to be started from.
    std::string start = folder;
    if (start.empty() && psp_)
        start = psp_().DataFolder;
    if (start.empty())
        start = HomeStartFolder();
    const std::optional<std::string> chosen = view_.BrowseForFolder("Contacts file destination folder :", start);
    if (!chosen)
        return false;
    folder = *chosen;
    const std::string target = contacts::ContactsFileIn(*chosen);
    if (Exists(target) &&
        view_.MessageBox("This folder already contains a Velmora contacts file. Overwrite it?",
                         "Overwrite the contacts file ?", MsgIcon::Warning, MsgButtons::YesNo) != mrYes)
        return false;
    JvSimpleXML1_.WriteDocumentFile(target);
    return true;
}

// ---- What the folder tree sees of the window ----------------------------------------------

bool WizardLogic::NewFileMode() const {
    return !view_.AppendMode();
}

void WizardLogic::SetNextEnabled(bool on) {
    view_.SetNextEnabled(on);
}

void WizardLogic::SetCheckAllEnabled(bool on) {
    view_.SetCheckAllEnabled(on);
}

void WizardLogic::SetUncheckAllEnabled(bool on) {
    view_.SetUncheckAllEnabled(on);
}

void WizardLogic::ShowErrorBox(const std::string& text, const std::string& caption) {
    // The box that ends the wizard says which data files failed and why, one per line.
    std::string shown = AnsiText(text);
    for (const std::string& failure : OutlookApplication1_.OpenFailures())
        shown += '\n' + MessageText(failure);
    view_.MessageBox(shown, AnsiText(caption), MsgIcon::Error, MsgButtons::Ok);
}

void WizardLogic::CloseMainWindow() {
    closed_ = true;
    view_.CloseWindow();
}

} // namespace wizard
