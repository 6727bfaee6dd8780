// The process page without a window, for tests that run the import engine in-process:
// new-file mode, contacts without e-mail admitted, the log and any box kept as lines.
#pragma once

#include "import/ImportRun.h"
#include "outlook/MemoryCheckTree.h"

#include <string>
#include <vector>

namespace kvxtest {

class ProcessPage : public import::ImportView {
public:
    explicit ProcessPage(bool useEmail) : useEmail_(useEmail) {}
    bool AppendMode() const override { return false; }
    std::string XmlFileName() const override { return {}; }
    bool AddNoEmails() const override { return true; }
    bool UseEmail() const override { return useEmail_; }
    outlook::CheckTree& FoldersTree() override { return Tree; }
    void ClearLog() override { Log.clear(); }
    void AddLogLine(const std::string& line) override { Log.push_back(line); }
    void SetProcessEnabled(bool) override {}
    void SetNextEnabled(bool) override {}
    void ShowInformationBox(const std::string& text, const std::string&) override { Log.push_back("box: " + text); }

    outlook::MemoryCheckTree Tree;
    std::vector<std::string> Log;

private:
    bool useEmail_;
};

} // namespace kvxtest
