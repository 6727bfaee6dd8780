// kvx-import: the wizard's import without a window, for scripts that refresh a PSP's
// contacts file. main reads the command line and hands over to the run.
#include "cli/CommandLine.h"
#include "cli/ImportCommand.h"
#include "cli/Output.h"
#include "cli/PspTarget.h"

#include "psp/VelmoraFolders.h"
#ifdef _WIN32
#include "outlook/com/ComOutlookApplication.h"

#include <windows.h>

#include <shellapi.h>
#endif

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace {

// The arguments in UTF-8. Windows hands narrow arguments over in its ANSI code page,
// which cannot name every file, so they are read wide there.
std::vector<std::string> Arguments([[maybe_unused]] int argc, [[maybe_unused]] char** argv) {
#ifdef _WIN32
    std::vector<std::string> args;
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr)
        return args;
    for (int i = 1; i < count; ++i) {
        const int length = static_cast<int>(wcslen(wide[i]));
        const int size = WideCharToMultiByte(CP_UTF8, 0, wide[i], length, nullptr, 0, nullptr, nullptr);
        std::string arg(static_cast<std::size_t>(size), '\0');
        WideCharToMultiByte(CP_UTF8, 0, wide[i], length, arg.data(), size, nullptr, nullptr);
        args.push_back(std::move(arg));
    }
    LocalFree(wide);
    return args;
#else
    return std::vector<std::string>(argv + 1, argv + argc);
#endif
}

} // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
    // Outlook's objects live in this thread's apartment until every one of them is released.
    outlook::com::ComApartment apartment;
#endif
    cli::Options options;
    try {
        options = cli::ParseCommandLine(Arguments(argc, argv));
    } catch (const cli::UsageError& e) {
        cli::ReportError(e.Message);
        std::fputs("Try 'kvx-import --help'.\n", stderr);
        return cli::kExitUsage;
    }
    if (options.Psp && !options.Help && !options.Version) {
        const std::optional<std::string> problem = cli::ChoosePsp(options, psp::FindVelmoraDataFolders());
        if (problem) {
            cli::ReportError(*problem);
            return cli::kExitUsage;
        }
    }
    int status = 0;
    try {
        if (options.Help)
            cli::WriteStdout(cli::UsageText(), "");
        else if (options.Version)
            cli::WriteStdout("kvx-import " KVX_VERSION "\n", "");
        else
            status = cli::RunImport(options);
        cli::CloseStdout();
    } catch (const cli::StdoutError& e) {
        cli::ReportError(e.Message);
        return cli::kExitNotSaved;
    } catch (const std::exception& e) {
        cli::ReportErrorLines(e.what());
        return cli::kExitUnreadable;
    }
    return status;
}
