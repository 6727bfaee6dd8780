/*
 * Turns the argument list into one Options value, or throws UsageError with the text to show the
 * user. ParseCommandLine works in two passes: a loop fills Options argument by argument, then a
 * run of checks rejects combinations that contradict each other. The checks come last because
 * options may arrive in any order, and their own order matters too, since "-o -" is rewritten to
 * Print before the exclusions are tested. Files and folders are not looked at here; names are only
 * converted to paths.
 */
#include "cli/CommandLine.h"

#include "platform/SystemText.h"

#include <string_view>

namespace cli {

namespace {

// Writes both duplicate fields on every call, so the last --duplicates wins whole: "--duplicates
// skip --duplicates ask" ends with AskDuplicates true and no stored answer. The match is exact and
// case-sensitive.
void ParseDuplicates(const std::string& text, Options& o) {
    o.AskDuplicates = text == "ask";
    // Clears the answer of an earlier --duplicates; otherwise "ask" after "skip" would still carry
    // Skip, and RunImport would use it instead of asking.
    o.DuplicateAnswer.reset();
    if (text == "overwrite")
        o.DuplicateAnswer = importer::DuplicateAnswer::Overwrite;
    else if (text == "skip")
        o.DuplicateAnswer = importer::DuplicateAnswer::Skip;
    else if (text == "cancel")
        o.DuplicateAnswer = importer::DuplicateAnswer::Cancel;
    else if (!o.AskDuplicates)
        throw UsageError{"--duplicates takes ask, overwrite, skip or cancel, not \"" + text + "\""};
}

} // namespace

// Adjacent literals join into one string across the #ifdef blocks, so both branches of each block
// must stay complete: the first supplies the return, the last the closing semicolon. The options
// are listed by hand, so a change in ParseCommandLine has to be repeated here.
const char* UsageText() {
#ifdef _WIN32
    return "Usage: kvx-import [OPTIONS] [DATAFILE ...]\n"
           "Copies Outlook contacts into a Velmora CONTACTS.XML: those of the data files named (.pst,\n"
           ".ost, .vcf, .csv), else those of the running Outlook (started if need be).\n"
#else
    return "Usage: kvx-import [OPTIONS] DATAFILE.pst [DATAFILE ...]\n"
           "Copies Outlook contacts into a Velmora CONTACTS.XML.\n"
#endif
           "\n"
           "  -o, --output DIR           folder to save CONTACTS.XML into (required unless --print);\n"
           "                             \"-o -\" is the same as --print\n"
           "  -a, --append FILE          add to this existing CONTACTS.XML; default: a new file\n"
           "      --psp                  save into the Velmora Data folder of the connected PSP (for -o DIR)\n"
           "      --psp=append           the same, adding to the CONTACTS.XML there (for -o DIR -a FILE)\n"
           "  -f, --folder WHICH         import only this contact folder, named as --list-folders shows it:\n"
           "                             by its index (-f 0), by its path (-f '\\Contacts', every folder with\n"
#ifdef _WIN32
           "                             that path) or as STORE:PATH for the folder of one store (FILE:PATH\n"
           "                             for one data file); repeatable; default: every one\n"
           "      --list-folders         print the contact folders (index, depth, path, store or data file;\n"
           "                             separated by tabs) and stop\n"
#else
           "                             that path) or as FILE:PATH for the folder of one data file;\n"
           "                             repeatable; default: every one\n"
           "      --list-folders         print the contact folders (index, depth, path, data file; separated\n"
           "                             by tabs) and stop\n"
#endif
           "      --skip-without-email   leave out contacts that have no e-mail address\n"
           "      --use-email-as-name    the e-mail's display name is the address itself\n"
           "      --duplicates MODE      ask (default on a terminal), overwrite, skip, or cancel (default otherwise)\n"
           "      --print                write the XML to standard output instead of saving; beware that\n"
           "                             \"> FILE\" empties FILE before kvx-import even starts, so a failed or\n"
           "                             cancelled run leaves it empty: save with -o DIR instead\n"
           "      --force                replace the contacts file already in DIR (CONTACTS.XML in any letter\n"
           "                             case) without asking\n"
           "  -h, --help                 show this help\n"
           "      --version              show the version\n"
           "\n"
#ifdef _WIN32
           "A data file that cannot be read is reported on standard error and left out; the contacts\n"
           "of the others are imported all the same. Items or folders that cannot be read are reported\n"
           "and left out likewise.\n"
           "\n"
           "Examples:\n"
           "  kvx-import --list-folders\n"
           "  kvx-import -f 0 -o E:\\PSP\\GAME\\__SCE__Velmora\\Data\n"
           "  kvx-import -o E:\\PSP\\GAME\\__SCE__Velmora\\Data Outlook.pst Archive.pst\n"
           "\n"
           "Exit status: 0 success, 1 nothing imported, cancelled or not saved, 2 usage error,\n"
           "3 Outlook, the data files or the existing contacts file could not be read, 4 the contacts\n"
           "could not be saved or written.\n";
#else
           "A data file that cannot be read is reported on standard error and left out; the contacts\n"
           "of the others are imported all the same. Items or folders that cannot be read are reported\n"
           "and left out likewise.\n"
           "\n"
           "Examples:\n"
           "  kvx-import --list-folders Outlook.pst Archive.pst\n"
           "  kvx-import -o PSP/GAME/__SCE__Velmora/Data Outlook.pst Archive.pst\n"
           "  kvx-import -f 0 -f 'Archive.pst:\\Contacts' --print Outlook.pst Archive.pst\n"
           "  kvx-import --duplicates overwrite -a PSP/GAME/__SCE__Velmora/Data/CONTACTS.XML --force \\\n"
           "             -o PSP/GAME/__SCE__Velmora/Data Outlook.pst\n"
           "\n"
           "Exit status: 0 success, 1 nothing imported, cancelled or not saved, 2 usage error,\n"
           "3 no data file or the existing contacts file could not be read, 4 the contacts could not be\n"
           "saved or written.\n";
#endif
}

// Options that take a value keep the last one given, except --folder, which collects them all. An
// unknown option or a missing value throws at once, even when --help stands elsewhere on the line.
Options ParseCommandLine(const std::vector<std::string>& args) {
    Options o;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        // A lone "-" and an empty argument count as data file names, not options. The empty test
        // must precede arg[0] and the optionsEnded test comes first, so that after "--" a name
        // such as "-old.pst" is taken as a file.
        if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
            o.DataFiles.push_back(platform::PathFromUtf8(arg));
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        // "--name=value" is the same as "--name value".
        std::optional<std::string> inlineValue;
        // Only long options are split, at the first "=": "--folder=a=b" gives the name "--folder"
        // and the value "a=b", while "-f=0" stays whole and ends as an unknown option. Cutting arg
        // down to the name lets the comparisons below and the error texts use it alone.
        if (arg.rfind("--", 0) == 0) {
            auto eq = arg.find('=');
            if (eq != std::string::npos) {
                inlineValue = arg.substr(eq + 1);
                arg.resize(eq);
            }
        }
        // Takes the inline value if there is one, else consumes the next argument by advancing the
        // loop's own i. It must therefore be called at most once per option. The next argument is
        // taken whatever it looks like, which is what makes "-o -" work; it also means "-o
        // --print" names a folder called "--print".
        auto value = [&]() -> std::string {
            if (inlineValue)
                return *inlineValue;
            if (i + 1 >= args.size())
                throw UsageError{arg + " needs a value"};
            return args[++i];
        };
        // For switches: an inline value such as "--force=yes" is refused rather than ignored.
        auto flag = [&](bool& target) {
            if (inlineValue)
                throw UsageError{arg + " takes no value"};
            target = true;
        };

        if (arg == "-o" || arg == "--output")
            o.OutputDir = platform::PathFromUtf8(value());
        else if (arg == "-a" || arg == "--append")
            o.AppendFile = platform::PathFromUtf8(value());
        else if (arg == "-f" || arg == "--folder")
            o.Folders.push_back(value());
        else if (arg == "--psp") {
            // The value of --psp is optional, so it is read only from the inline form and value()
            // is not used: in "--psp append" the second word becomes a data file. "--psp=" is
            // refused, as its empty value is not "append".
            if (inlineValue && *inlineValue != "append")
                throw UsageError{"--psp takes no value or \"append\", not \"" + *inlineValue + "\""};
            o.Psp = true;
            // Past the check above, an inline value can only be "append", so its presence is the
            // answer. A later plain --psp turns appending off again.
            o.PspAppend = inlineValue.has_value();
        } else if (arg == "--duplicates")
            ParseDuplicates(value(), o);
        else if (arg == "--list-folders")
            flag(o.ListFolders);
        else if (arg == "--skip-without-email")
            flag(o.SkipWithoutEmail);
        else if (arg == "--use-email-as-name")
            flag(o.UseEmailAsName);
        else if (arg == "--print")
            flag(o.Print);
        else if (arg == "--force")
            flag(o.Force);
        else if (arg == "-h" || arg == "--help")
            flag(o.Help);
        else if (arg == "--version")
            flag(o.Version);
        else
            throw UsageError{"unknown option " + arg};
    }
    // Help and version skip the checks below, so "kvx-import --help" works without a data file or
    // an output folder.
    if (o.Help || o.Version)
        return o;
#ifndef _WIN32
    // Windows has Outlook itself to fall back on when no file is named.
    if (o.DataFiles.empty())
        throw UsageError{"no Outlook data file given"};
#endif
    // "-o -" names standard output, so that one option covers both ways of writing.
    if (o.OutputDir && o.OutputDir->native() == std::filesystem::path("-").native()) {
        // Clearing OutputDir keeps "-o -" from tripping the --print and --output exclusion below,
        // and setting Print lets the --psp check reject it like --print itself.
        o.OutputDir.reset();
        o.Print = true;
    }
    if (o.Psp && (o.OutputDir || o.Print))
        throw UsageError{"--psp names the folder to save into: it excludes --output and --print"};
    if (o.PspAppend && o.AppendFile)
        throw UsageError{"--psp=append names the contacts file to add to: it excludes --append"};
    // Listing folders saves nothing, so it needs no destination, but one given along with it is
    // accepted.
    if (!o.ListFolders && !o.Print && !o.OutputDir && !o.Psp)
        throw UsageError{"--output DIR is required unless --print or --list-folders is given"};
    // Only a real folder can still be in OutputDir here, so this catches "--print -o DIR" and lets
    // "--print -o -" pass.
    if (o.Print && o.OutputDir)
        throw UsageError{"--print and --output exclude each other"};
    return o;
}

} // namespace cli
