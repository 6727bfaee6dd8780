#include "DifferentialImport.h"

#include "contacts/JvSimpleXml.h"
#include "import/ImportRun.h"
#include "outlook/FolderTree.h"
#include "outlook/MemoryCheckTree.h"

#include <stdexcept>

namespace kvxtest {

namespace {

class FolderView : public outlook::FolderPageView {
public:
    bool NewFileMode() const override { return true; }
    std::string OpenDialogFileName() const override { return {}; }
    void SetNextEnabled(bool) override {}
    void SetCheckAllEnabled(bool) override {}
    void SetUncheckAllEnabled(bool) override {}
    void ShowErrorBox(const std::string& text, const std::string&) override { throw std::runtime_error(text); }
    void CloseMainWindow() override {}
};

class RunView : public import::ImportView {
public:
    RunView(const ImportCase& importCase, outlook::CheckTree& tree, std::string& log)
        : case_(importCase), tree_(tree), log_(log) {}
    bool AppendMode() const override { return false; }
    std::string XmlFileName() const override { return {}; }
    bool AddNoEmails() const override { return case_.AddNoEmails; }
    bool UseEmail() const override { return case_.UseEmail; }
    outlook::CheckTree& FoldersTree() override { return tree_; }
    void ClearLog() override { log_.clear(); }
    void AddLogLine(const std::string& line) override { log_ += line + "\n"; }
    void SetProcessEnabled(bool) override {}
    void SetNextEnabled(bool) override {}
    void ShowInformationBox(const std::string& text, const std::string&) override { log_ += "[box] " + text + "\n"; }

private:
    const ImportCase& case_;
    outlook::CheckTree& tree_;
    std::string& log_;
};

class Question : public import::OverwriteQuestion {
public:
    explicit Question(int answer) : answer_(answer) {}
    Answer Ask(const std::string&) override { return {answer_, true}; }
    void ClearApplyForAll() override {}

private:
    int answer_;
};

} // namespace

const std::vector<ImportCase>& DifferentialCases() {
    static const std::vector<ImportCase> cases{
        {"plain", false, false, import::mrYes},
        {"no-email-contacts-and-addresses-as-names", true, true, import::mrYes},
        {"duplicates-kept", true, false, import::mrNo},
    };
    return cases;
}

std::string ImportToXml(outlook::OutlookApplication& application, const ImportCase& importCase) {
    outlook::MemoryCheckTree tree;
    FolderView folderView;
    outlook::FolderPageState folderState;
    outlook::ContactFolderTree folders(application, tree, folderView, folderState);
    folders.FillFoldersTree();

    TJvSimpleXML document;
    document.SetIndentString("    ");
    std::string log;
    RunView view(importCase, tree, log);
    Question question(importCase.DuplicateAnswer);
    import::ImportState state;
    import::ImportRun run(document, view, question, state, folderState.OutlookSession);
    run.EnterProcessPage();
    run.btnProcessClick();
    return document.WriteDocumentToString() + "-- log --\n" + log;
}

} // namespace kvxtest
