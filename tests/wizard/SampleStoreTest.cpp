// The wizard on the sample data files that `make run` opens: the folders and the import
// are those of the in-memory Outlook described by the same sample.
#include "WizardHarness.h"
#include "outlook/files/DataFileOutlook.h"

#include "outlook/CodePage.h"
#include "outlook/pst/PstOutlook.h"

namespace wizard::test {
namespace {

struct Seen {
    std::vector<std::string> Nodes; // text, then the folder path, then the parent's index
    std::vector<std::string> Log;
    bool operator==(const Seen&) const = default;
};

Seen RunWizard(outlook::OutlookApplication& application) {
    ScriptedShell shell;
    TForm1 form(shell, application, QString::fromLatin1(kHomepage));
    form.show();
    Seen seen;
    for (int i = 0; i < static_cast<int>(Page::Process); ++i)
        form.Controls().btnNext->click();
    CheckTree& tree = form.FoldersTree();
    for (int i = 0; i < tree.Count(); ++i) {
        const CheckTreeNode node = tree.NodeAt(i);
        int parent = -1;
        for (int j = 0; j < i; ++j)
            if (tree.NodeAt(j) == tree.Parent(node))
                parent = j;
        seen.Nodes.push_back(tree.Text(node) + " | " + outlook::Utf16ToUtf8(tree.Record(node)->FolderPath) + " | " +
                             std::to_string(parent));
    }
    // Every question answered Yes, so the run goes through to its end.
    std::vector<ModalScript::Action> yes(100, [](QWidget& modal) {
        if (auto* button = modal.findChild<QPushButton*>(QStringLiteral("Button1")))
            button->click();
    });
    ModalScript answers(yes);
    form.Controls().btnProcess->click();
    for (const QString& line : form.LogLines())
        seen.Log.push_back(line.toStdString());
    for (const ShownMessage& m : shell.Messages)
        ADD_FAILURE() << m.Text.toStdString();
    return seen;
}

TEST(SampleStore, DataFilesShowWhatTheDescriptionSays) {
    const QDir built(QStringLiteral(KVX_SAMPLE_DIR));
    std::vector<std::filesystem::path> files;
    for (const char* name : {"sample.pst", "sample-2.pst", "sample-3.pst"}) {
        ASSERT_TRUE(built.exists(name)) << name;
        files.push_back(ToPath(built.filePath(name)));
    }
    outlook::files::DataFileOutlook dataFiles(files, {}, {}, [](std::vector<std::filesystem::path> paths) {
        return outlook::pst::MakePstApplication(std::move(paths));
    });
    const Seen fromFiles = RunWizard(dataFiles);
    auto described = outlook::fake::FakeOutlook::Load(KVX_SAMPLE_DESCRIPTION);
    const Seen fromDescription = RunWizard(*described);
    EXPECT_GT(fromFiles.Nodes.size(), 2u);
    EXPECT_EQ(fromFiles.Nodes, fromDescription.Nodes);
    EXPECT_EQ(fromFiles.Log, fromDescription.Log);
}

} // namespace
} // namespace wizard::test
