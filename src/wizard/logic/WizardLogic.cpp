#include "wizard/logic/WizardLogic.h"

#include "contacts/ContactsFile.h"
#include "outlook/CodePage.h"
#include "outlook/ReadingWatch.h"
#include "platform/SystemText.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <utility>

namespace wizard {

namespace fs = std::filesystem;

namespace {

// How often work beside the window shows how far it is: often enough to look alive, seldom
// enough that showing costs nothing.
constexpr std::chrono::milliseconds kShowInterval{100};
// The most lines a text control is handed at one turn of the window's event loop: a
// thousand lines take it a few milliseconds, ten thousand far more than a turn may.
constexpr std::size_t kShowLines = 1000;
// What one part of the preview may take the text control to show, and the bounds of a
// part's lines. Never fewer than kShowLines: a text control that copies or measures its
// whole text at every insertion costs as much for a small part as for a large one, and
// smaller parts would only mean more of them.
constexpr std::chrono::milliseconds kPartTime{15};
constexpr std::size_t kFewestPartLines = kShowLines;
constexpr std::size_t kMostPartLines = 20000;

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

// What the readers report while the data files open. One showing waits on the window's
// thread at a time and shows the latest, so a fast reader costs no more showings than the
// window can take.
class LatestReading {
public:
    // From the reading thread; true when no showing waits yet, so one is to be posted.
    bool Note(const fs::path& file, std::uint64_t done) {
        std::lock_guard<std::mutex> hold(lock_);
        file_ = file;
        done_ = done;
        const bool post = !posted_;
        posted_ = true;
        return post;
    }
    // On the window's thread: the file (UTF-8) and count to show.
    std::pair<std::string, std::uint64_t> Take() {
        std::lock_guard<std::mutex> hold(lock_);
        posted_ = false;
        return {platform::Utf8Of(file_), done_};
    }

private:
    std::mutex lock_;
    fs::path file_;
    std::uint64_t done_ = 0;
    bool posted_ = false;
};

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

WizardLogic::WizardLogic(WizardView& view, outlook::OutlookApplication& outlookApplication, PspLocator psp,
                         std::unique_ptr<WorkRunner> runner)
    : view_(view), OutlookApplication1_(outlookApplication), psp_(std::move(psp)),
      folders_(outlookApplication, view.FoldersTree(), view),
      window_([&view](std::function<void()> task) { view.Post(std::move(task)); }),
      runner_(runner ? std::move(runner) : MakeInPlaceRunner()) {
    document_.SetIndentString("    ");
}

WizardLogic::~WizardLogic() {
    AbandonWork();
    *alive_ = false;
    runner_->Finish();
}

// ---- Work beside the window --------------------------------------------------------------

void WizardLogic::StartWork(Work kind, std::function<void(const std::shared_ptr<std::atomic<bool>>& stop)> work,
                            std::function<void(std::exception_ptr error)> done) {
    work_ = kind;
    auto stop = std::make_shared<std::atomic<bool>>(false);
    stop_ = stop;
    auto run = [stop, work = std::move(work)]() -> std::exception_ptr {
        try {
            work(stop);
        } catch (...) {
            return std::current_exception();
        }
        return nullptr;
    };
    if (!runner_->Beside()) {
        const std::exception_ptr error = run();
        work_ = Work::None;
        done(error);
        return;
    }
    runner_->Start([this, stop, run = std::move(run), done = std::move(done)]() mutable {
        const std::exception_ptr error = run();
        // Posted from the work thread, so `this` is only touched once the task runs on the
        // window's thread, where these checks hold.
        window_.Post([this, alive = alive_, stop, error, done = std::move(done)] {
            if (!*alive || stop->load())
                return;
            work_ = Work::None;
            Guarded([&] { done(error); });
        });
    });
}

void WizardLogic::PostToLogic(std::function<void()> task) {
    window_.Post([alive = alive_, stop = stop_, task = std::move(task)] {
        if (*alive && !(stop && stop->load()))
            task();
    });
}

void WizardLogic::AbandonWork() {
    if (stop_)
        stop_->store(true);
    if (work_ == Work::Opening)
        view_.HideReading();
    work_ = Work::None;
}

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
    // While a step works, a click would start another on the same document; only Cancel,
    // which abandons the step, is taken. Ticks and texts are choices and always count.
    if (Working() && binding.Event == ControlEvent::Click && std::string_view(binding.Control) != "btnCancel")
        return;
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
    AbandonWork();
    folders_.ReleaseRecords();
    // Outlook is left from the thread that used it.
    runner_->Start([this] {
        try {
            OutlookApplication1_.Disconnect();
        } catch (...) {
            // Closing never reports a failed disconnect.
        }
    });
    runner_->Finish();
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
    } else {
        SaveContactsFile();
        return;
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
    AbandonWork();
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
    folders_.Begin();
    view_.SetPrevEnabled(false);
    view_.ShowReading({}, 0);
    auto reading = std::make_shared<LatestReading>();
    auto found = std::make_shared<outlook::ContactFolderList>();
    StartWork(
        Work::Opening,
        [this, reading, found](const std::shared_ptr<std::atomic<bool>>& stop) {
            auto report = [this, reading](const fs::path& file, std::uint64_t done) {
                if (!reading->Note(file, done))
                    return;
                auto show = [this, reading] {
                    const auto [shownFile, shownDone] = reading->Take();
                    if (work_ == Work::Opening)
                        view_.ShowReading(shownFile, shownDone);
                };
                if (window_.IsCurrent())
                    show();
                else
                    PostToLogic(show);
            };
            const outlook::ReadingWatch watch{report, stop.get()};
            const outlook::WatchedReading watched(watch);
            *found = folders_.Open();
        },
        [this, found](std::exception_ptr error) {
            view_.HideReading();
            view_.SetPrevEnabled(true);
            FoldersOpened(*found, error);
        });
}

void WizardLogic::FoldersOpened(const outlook::ContactFolderList& found, std::exception_ptr error) {
    if (!folders_.Fill(found, error)) {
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
    for (const std::string& warning : warnings) {
        if (!text.empty())
            text += '\n';
        text += outlook::MessageToUtf8(warning);
    }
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

// The run's log goes into mLog and its question to the overwrite dialog, on the window's
// thread: the lines gathered for at most kShowInterval at a time, so that a long run
// costs a repaint per interval, not per line.
class RunSink : public importer::ImportSink {
public:
    RunSink(WizardView& view, const WindowThread& window, bool beside, std::shared_ptr<std::atomic<bool>> stop,
            std::shared_ptr<bool> alive)
        : view_(view), window_(window), beside_(beside), stop_(std::move(stop)), alive_(std::move(alive)) {}

    void Log(const std::string& line) override {
        if (!beside_) {
            view_.AddLogLine(line);
            return;
        }
        pending_.push_back(line);
        if (std::chrono::steady_clock::now() - shown_ >= kShowInterval)
            Flush();
    }

    importer::DuplicateReply AskDuplicate(const std::string& message) override {
        if (!beside_)
            return view_.AskDuplicate(message);
        // The user reads the question below the lines that led to it.
        Flush();
        const std::optional<importer::DuplicateReply> reply = window_.Ask<importer::DuplicateReply>(
            [view = &view_, stop = stop_, alive = alive_, message]() -> importer::DuplicateReply {
                if (!*alive || stop->load())
                    return {};
                return view->AskDuplicate(message);
            },
            stop_.get());
        return reply.value_or(importer::DuplicateReply{});
    }

    bool Stopping() override { return stop_->load(); }

    void Flush() {
        shown_ = std::chrono::steady_clock::now();
        if (pending_.empty())
            return;
        for (std::size_t from = 0; from < pending_.size(); from += kShowLines) {
            const auto first = pending_.begin() + static_cast<std::ptrdiff_t>(from);
            std::vector<std::string> lines(
                first, first + static_cast<std::ptrdiff_t>(std::min(kShowLines, pending_.size() - from)));
            window_.Post([view = &view_, stop = stop_, alive = alive_, lines = std::move(lines)] {
                if (*alive && !stop->load())
                    view->AddLogLines(lines);
            });
        }
        pending_.clear();
    }

private:
    WizardView& view_;
    const WindowThread& window_;
    bool beside_;
    std::shared_ptr<std::atomic<bool>> stop_;
    std::shared_ptr<bool> alive_;
    std::vector<std::string> pending_;
    std::chrono::steady_clock::time_point shown_ = std::chrono::steady_clock::now();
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
    auto outcome = std::make_shared<importer::ImportOutcome>();
    outlook::NameSpace* session = folders_.Session();
    StartWork(
        Work::Importing,
        [this, request, outcome, session](const std::shared_ptr<std::atomic<bool>>& stop) {
            RunSink sink(view_, window_, runner_->Beside(), stop, alive_);
            const outlook::ReadingWatch watch{{}, stop.get()};
            const outlook::WatchedReading watched(watch);
            try {
                *outcome = importer::ImportContacts(document_, session, request, sink);
            } catch (...) {
                sink.Flush();
                throw;
            }
            sink.Flush();
        },
        [this, outcome](std::exception_ptr error) { RunEnded(*outcome, error); });
}

void WizardLogic::RunEnded(const importer::ImportOutcome& outcome, std::exception_ptr error) {
    if (error) {
        // What was left out while reading is told also when the run fails.
        ReportWarnings();
        std::rethrow_exception(error);
    }
    if (outcome.Result == importer::ImportResult::NothingImported)
        view_.MessageBox(outlook::SystemCodePageToUtf8(importer::kNothingToImportText),
                         outlook::SystemCodePageToUtf8(importer::kNothingToImportCaption), MsgIcon::Information,
                         MsgButtons::Ok);
    view_.AddLogLines(importer::EndingLines(outcome));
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
    auto lines = std::make_shared<std::vector<std::string>>();
    StartWork(
        Work::Previewing,
        [this, lines](const std::shared_ptr<std::atomic<bool>>&) {
            std::string bytes;
            contacts::StringSink sink(bytes);
            document_.WriteDocument(sink);
            // One line per CR, LF or CR LF; a break at the very end starts no further line.
            std::size_t start = 0;
            for (std::size_t i = 0; i < bytes.size(); ++i) {
                if (bytes[i] != '\r' && bytes[i] != '\n')
                    continue;
                lines->push_back(bytes.substr(start, i - start));
                if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
                    ++i;
                start = i + 1;
            }
            if (start < bytes.size())
                lines->push_back(bytes.substr(start));
        },
        [this, lines](std::exception_ptr error) {
            if (error)
                std::rethrow_exception(error);
            if (!lines->empty())
                ShowXmlFrom(lines, 0, kShowLines);
        });
}

void WizardLogic::ShowXmlFrom(std::shared_ptr<const std::vector<std::string>> lines, std::size_t from,
                              std::size_t partLines) {
    const std::size_t end = runner_->Beside() ? std::min(lines->size(), from + partLines) : lines->size();
    const std::vector<std::string> part(lines->begin() + static_cast<std::ptrdiff_t>(from),
                                        lines->begin() + static_cast<std::ptrdiff_t>(end));
    const auto began = std::chrono::steady_clock::now();
    if (from == 0)
        view_.ShowXml(part);
    else
        view_.AppendXml(part);
    if (end == lines->size()) {
        work_ = Work::None;
        return;
    }
    work_ = Work::Previewing;
    // A text control takes each line more slowly as its document grows, so the parts are
    // sized by the time the last one took, to keep each turn of the window's event loop
    // short; halfway to the new size, so that one slow turn does not swing it.
    const auto took = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
    const double fitting = static_cast<double>(end - from) * kPartTime.count() / std::max(took, 1.0);
    const std::size_t next =
        std::clamp<std::size_t>((partLines + static_cast<std::size_t>(fitting)) / 2, kFewestPartLines, kMostPartLines);
    PostToLogic([this, lines, end, next] { Guarded([&] { ShowXmlFrom(lines, end, next); }); });
}

void WizardLogic::SaveContactsFile() {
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
    if (!chosen) {
        UpdatePage();
        return;
    }
    folder = *chosen;
    const fs::path target = contacts::ContactsFileIn(*chosen);
    if (Exists(target) &&
        view_.MessageBox("This folder already contains a Velmora contacts file. Overwrite it?",
                         "Overwrite the contacts file ?", MsgIcon::Warning, MsgButtons::YesNo) != ModalResult::Yes) {
        UpdatePage();
        return;
    }
    StartWork(
        Work::Saving,
        [this, target](const std::shared_ptr<std::atomic<bool>>&) { document_.WriteDocumentFile(target); },
        [this](std::exception_ptr error) {
            if (error)
                std::rethrow_exception(error);
            SetCurrentPage(Page::Finished);
            UpdatePage();
        });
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
