// What both windows' benchmarks read: a vCard file of many plain contacts (each with a
// name, a mail address, a telephone number and a postal address) and a data file of many
// mails beside a few contacts, in a folder of their own with room for the saved files.
#pragma once

#include "MailStore.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace bench {

inline constexpr int kWindowContacts = 100000;
inline constexpr int kWindowMails = 100000;

class WindowInputs {
public:
    // `process`: the benchmark's process number, so that two runs never share a folder.
    explicit WindowInputs(unsigned long process)
        : Dir(std::filesystem::temp_directory_path() / ("kvx-window-bench-" + std::to_string(process))) {
        std::filesystem::create_directories(Saved);
        std::filesystem::create_directories(Cli);
        std::ofstream out(Cards, std::ios::binary);
        for (int i = 0; i < kWindowContacts; ++i)
            out << "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Person Number " << i << "\r\nN:Number " << i
                << ";Person;;;\r\nEMAIL;TYPE=INTERNET:person" << i << "@example.com\r\nTEL;TYPE=HOME:+1 555 " << i
                << "\r\nADR;TYPE=HOME:;;Street " << i << ";Springfield;IL;62701;USA\r\nEND:VCARD\r\n";
        out.close();
        WriteMailStore(Mails.string(), kWindowMails);
    }
    ~WindowInputs() {
        std::error_code ignored;
        std::filesystem::remove_all(Dir, ignored);
    }
    WindowInputs(const WindowInputs&) = delete;
    WindowInputs& operator=(const WindowInputs&) = delete;

    const std::filesystem::path Dir;
    const std::filesystem::path Cards = Dir / "contacts.vcf";
    const std::filesystem::path Mails = Dir / "mail.pst";
    // Where the windows save, and where kvx-import does.
    const std::filesystem::path Saved = Dir / "saved";
    const std::filesystem::path Cli = Dir / "cli";
};

} // namespace bench
