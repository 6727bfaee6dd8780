/*
 * Accepts the search result only when it holds exactly one folder; none or several give a message
 * that points to -o. The refusals all come before the first assignment, so options is unchanged
 * whenever a message is returned.
 */
#include "cli/PspTarget.h"

#include "platform/SystemText.h"

namespace cli {

std::optional<std::string> ChoosePsp(Options& options, const std::vector<psp::VelmoraDataFolder>& found) {
    if (found.empty())
        return std::string("--psp: no connected PSP holds a Velmora Data folder; name the folder with -o DIR");
    if (found.size() > 1) {
        std::string message = "--psp: there are several Velmora Data folders; name one with -o DIR:";
        for (const psp::VelmoraDataFolder& folder : found)
            message += "\n  " + folder.Path;
        return message;
    }
    const psp::VelmoraDataFolder& folder = found.front();
    // Without append, AppendFile is left as it was and only the folder is filled in.
    if (options.PspAppend) {
        if (!folder.ContactsFile)
            return "--psp=append: the Velmora Data folder " + folder.Path + " holds no CONTACTS.XML to add to";
        options.AppendFile = platform::AnsiPath(*folder.ContactsFile);
    }
    options.OutputDir = platform::AnsiPath(folder.Path);
    return std::nullopt;
}

} // namespace cli
