#include "app/OutlookChoice.h"

#include "outlook/CodePage.h"
#include "outlook/FallbackOutlook.h"
#include "outlook/ReadingWatch.h"
#include "outlook/files/DataFileOutlook.h"
#include "outlook/files/DataFiles.h"
#include "wizard/logic/WizardLogic.h"
#include "wizard/win32/Win32Text.h"

#include <shellapi.h>

#include <algorithm>
#include <filesystem>

namespace wizard::win32 {

namespace {

constexpr wchar_t kPickTitle[] = L"Locate your Outlook data file";
constexpr wchar_t kPickFilter[] = L"Contacts (*.pst *.ost *.vcf *.csv)";

std::unique_ptr<outlook::OutlookApplication> OpenFiles(std::vector<std::filesystem::path> paths) {
    return outlook::files::MakeDataFileApplication(std::move(paths));
}

// The answer of question on the window's thread; nothing once the user has cancelled the
// reading that asks (a question not shown by then never shows).
template <class Answer>
std::optional<Answer> AskOnWindow(const WindowThread* window, std::function<Answer()> question) {
    if (window == nullptr)
        return question();
    const outlook::ReadingWatch* watch = outlook::CurrentReadingWatch();
    return window->Ask<Answer>(std::move(question), watch != nullptr ? watch->Stop : nullptr);
}

// Asks for one file at a time, until one opens or the user gives up; the dialog starts in
// the folder where Outlook keeps its data files, else in Documents, where users keep
// theirs (left alone, the dialog would start in the program's own folder).
std::unique_ptr<outlook::OutlookApplication> PickedFiles(Win32Dialogs& dialogs, std::function<HWND()> owner,
                                                         const WindowThread* window) {
    // The dialog takes the folder as the start of a file name: backslashes, and one at the end.
    const std::filesystem::path outlookFiles =
        outlook::files::DataFileOutlook::DefaultDataFileFolder().lexically_normal();
    std::wstring start;
    for (const std::filesystem::path& folder : {outlookFiles, outlookFiles.parent_path()}) {
        std::error_code ec;
        if (start.empty() && !folder.empty() && std::filesystem::is_directory(folder, ec))
            start = folder.native() + L"\\";
    }
    return std::make_unique<outlook::files::DataFileOutlook>(
        std::vector<std::filesystem::path>{}, std::filesystem::path{},
        [&dialogs, owner, start, window]() -> std::optional<std::filesystem::path> {
            const std::optional<std::optional<std::wstring>> chosen = AskOnWindow<std::optional<std::wstring>>(
                window, [&dialogs, owner, start] { return dialogs.OpenFile(owner(), kPickTitle, kPickFilter, start); });
            if (!chosen || !*chosen)
                return std::nullopt;
            return std::filesystem::path(**chosen);
        },
        OpenFiles,
        [&dialogs, owner, window](const std::string& reason) {
            // Copied: a box still showing when the reading is cancelled outlives this call.
            AskOnWindow<bool>(window, [&dialogs, owner, text = FromUtf8(outlook::MessageToUtf8(reason))] {
                dialogs.MessageBox(owner(), text, FromUtf8(kApplicationTitle), MsgIcon::Error, MsgButtons::Ok);
                return true;
            });
        });
}

} // namespace

std::unique_ptr<outlook::OutlookApplication>
ChooseOutlook(std::vector<std::filesystem::path> dataFiles,
              std::function<std::unique_ptr<outlook::OutlookApplication>()> makeLive, Win32Dialogs& dialogs,
              std::function<HWND()> owner, const WindowThread* window) {
    if (!dataFiles.empty())
        return std::make_unique<outlook::files::DataFileOutlook>(
            std::move(dataFiles), std::filesystem::path{}, outlook::files::DataFileOutlook::FileAsker{}, OpenFiles);
    return std::make_unique<outlook::FallbackOutlook>(
        makeLive(), [&dialogs, owner, window]() { return PickedFiles(dialogs, owner, window); });
}

std::vector<std::filesystem::path> CommandLineFiles(const wchar_t* commandLine) {
    int count = 0;
    LPWSTR* arguments = CommandLineToArgvW(commandLine, &count);
    if (arguments == nullptr)
        return {};
    std::vector<std::filesystem::path> files(arguments + std::min(count, 1), arguments + count);
    LocalFree(arguments);
    return files;
}

} // namespace wizard::win32
