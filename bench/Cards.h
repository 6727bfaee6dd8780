// A vCard file of many plain contacts, each with a name, a mail address, a telephone
// number and a postal address, for the benchmarks of the windows' import.
#pragma once

#include <filesystem>
#include <fstream>

namespace bench {

inline void WriteCards(const std::filesystem::path& path, int contacts) {
    std::ofstream out(path, std::ios::binary);
    for (int i = 0; i < contacts; ++i)
        out << "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Person Number " << i << "\r\nN:Number " << i
            << ";Person;;;\r\nEMAIL;TYPE=INTERNET:person" << i << "@example.com\r\nTEL;TYPE=HOME:+1 555 " << i
            << "\r\nADR;TYPE=HOME:;;Street " << i << ";Springfield;IL;62701;USA\r\nEND:VCARD\r\n";
}

} // namespace bench
