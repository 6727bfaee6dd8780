// The main window's frame, where Outlook comes from, what closing releases, and the
// picture decoder.
#include "WizardHarness.h"
#include "outlook/files/DataFileOutlook.h"
#include "wizard/qt/JpegImage.h"

#include <QFile>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>

namespace wizard::test {
namespace {

// Checks the window as it first appears, then walks to the target page and back to show that
// Outlook has not been called by then.
TEST(Startup, MainWindowFrame) {
    WizardHarness w;
    EXPECT_EQ(w.form.windowTitle(), "Outlook To Velmora contacts importer");
    EXPECT_EQ(w.form.size(), QSize(427, 355));
    // Equal minimum and maximum sizes mean that the user cannot resize the window.
    EXPECT_EQ(w.form.minimumSize(), w.form.maximumSize());
    EXPECT_FALSE(w.form.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(w.form.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_EQ(w.form.CurrentPage(), Page::Welcome);
    EXPECT_EQ(w.ui().Image1->Picture().size(), QSize(137, 291));
    EXPECT_TRUE(w.ui().btnNext->isDefault());
    // isVisibleTo asks whether the header itself is hidden, whatever the state of the window
    // around it.
    EXPECT_FALSE(w.ui().pnlHeader->isVisibleTo(&w.form));
    EXPECT_EQ(w.ui().Shape1->Color(), QColor(255, 251, 240));
    // Nothing touches Outlook before the folders page.
    w.GoTo(Page::Target);
    w.Prev();
    EXPECT_TRUE(w.outlook.Calls().empty());
}

// An opener for the data-file wrapper that ignores the paths and returns an Outlook without
// stores, so no real data file is needed.
std::unique_ptr<outlook::OutlookApplication> EmptyOutlook(std::vector<std::filesystem::path>) {
    return std::make_unique<outlook::fake::FakeOutlook>(outlook::fake::OutlookDescription{});
}

// Outlook that cannot be reached on the first entry of the folders page: the message,
// then the window closes.
TEST(Startup, OutlookUnavailableClosesTheWindow) {
    struct Case {
        const char* Name;
        bool DataFileAsked; // through the data-file wrapper, the user cancels the open dialog
    };
    for (const Case& c : {Case{"Outlook fails to connect", false}, Case{"no data file chosen", true}}) {
        SCOPED_TRACE(c.Name);
        ScriptedShell shell;
        QTemporaryDir emptyFolder;
        int asked = 0;
        outlook::fake::FakeOutlook fake(outlook::fake::OutlookDescription{});
        fake.FailCall("Application.Connect", outlook::fake::FakeOutlook::kAlways);
        // No files are named and the folder is empty, so the wrapper is left with asking the user,
        // and the callback answers as a cancelled dialog.
        outlook::files::DataFileOutlook dataFiles(
            {}, ToPath(emptyFolder.path()),
            [&asked]() -> std::optional<std::filesystem::path> {
                ++asked;
                return std::nullopt;
            },
            EmptyOutlook);
        // The cast gives both branches the common base type, so the reference binds to the chosen
        // object itself and not to a copy.
        outlook::OutlookApplication& application =
            c.DataFileAsked ? static_cast<outlook::OutlookApplication&>(dataFiles) : fake;
        TForm1 form(shell, application, QString::fromLatin1(kHomepage));
        form.show();
        form.Controls().btnNext->click();
        form.Controls().rdAppend->click();
        form.Controls().rdNew->click();
        // Moving to the target page and switching its modes must not ask for a data file; the
        // question belongs to the next click, which enters the folders page.
        EXPECT_EQ(asked, 0);
        form.Controls().btnNext->click();
        EXPECT_EQ(asked, c.DataFileAsked ? 1 : 0);
        // Has to be an ASSERT, because the lines after it index the first message.
        ASSERT_EQ(shell.Messages.size(), 1u);
        EXPECT_EQ(shell.Messages[0].Text, "Cannot access the Outlook Contacts Folders.");
        EXPECT_EQ(shell.Messages[0].Caption, "Error");
        EXPECT_EQ(shell.Messages[0].Icon, MsgIcon::Error);
        EXPECT_FALSE(form.isVisible());
    }
}

// Disconnect is made to fail in both halves, so the empty message lists show that closing never
// troubles the user with it. The first half closes before any connection exists, the second after
// the folders page has loaded its records.
TEST(Startup, CloseReleasesRecordsAndDisconnects) {
    {
        WizardHarness w;
        w.outlook.FailCall("Application.Disconnect", outlook::fake::FakeOutlook::kAlways);
        w.form.close(); // before the folders page: nothing to release, nothing shown
        EXPECT_EQ(w.outlook.CallCount("Application.Connect"), 0);
        EXPECT_TRUE(w.shell.Messages.empty());
    }
    WizardHarness w;
    w.GoTo(Page::Folders);
    CheckTree& tree = w.form.FoldersTree();
    ASSERT_EQ(tree.Count(), 1);
    EXPECT_TRUE(tree.Checked(tree.NodeAt(0)));
    ASSERT_NE(tree.Record(tree.NodeAt(0)), nullptr);
    EXPECT_EQ(tree.Record(tree.NodeAt(0))->FolderPath, u"\\Contacts");
    w.outlook.FailCall("Application.Disconnect", outlook::fake::FakeOutlook::kAlways);
    w.form.close();
    // The form is closed but not destroyed, so the tree can still be read: its node remains and
    // only the record behind it has been released.
    EXPECT_EQ(tree.Record(tree.NodeAt(0)), nullptr);
    EXPECT_EQ(w.outlook.CallCount("Application.Disconnect"), 1);
    EXPECT_TRUE(w.shell.Messages.empty());
}

// The tree's boxes are independent, and a click on a box reaches the recount.
TEST(Startup, FolderTreeTicksAreIndependent) {
    WizardHarness w(R"store(
store "S"
  folder "Parent" IPF.Contact
    folder "Child" IPF.Contact
)store");
    w.GoTo(Page::Folders);
    CheckTree& tree = w.form.FoldersTree();
    ASSERT_EQ(tree.Count(), 2);
    EXPECT_EQ(tree.Parent(tree.NodeAt(1)), tree.NodeAt(0));
    EXPECT_TRUE(tree.Expanded(tree.NodeAt(0)));
    w.ui().btnUncheckAll->click();
    // With no folder ticked there is nothing to import, so Next is disabled.
    EXPECT_FALSE(w.ui().btnNext->isEnabled());
    // Ticks the child and then the parent, each with the other one clear, to show that a tick
    // spreads neither up nor down the tree.
    tree.SetChecked(tree.NodeAt(1), true);
    EXPECT_FALSE(tree.Checked(tree.NodeAt(0)));
    tree.SetChecked(tree.NodeAt(1), false);
    tree.SetChecked(tree.NodeAt(0), true);
    EXPECT_FALSE(tree.Checked(tree.NodeAt(1)));
    // Leaves both boxes clear, so that the click below starts from a known state.
    tree.SetChecked(tree.NodeAt(0), false);

    // A mouse click on the child's box ticks it alone and enables Next.
    auto* widget = w.ui().jvtvFoldersTree;
    QTreeWidgetItem* child = CheckTreeWidget::Item(tree.NodeAt(1));
    const QRect row = widget->visualItemRect(child);
    // The box's position depends on the style in use, so the style is asked for it. It needs the
    // row's rectangle and the HasCheckIndicator flag; without the flag it would reserve no room
    // for a box.
    QStyleOptionViewItem option;
    option.initFrom(widget);
    option.rect = row;
    option.features |= QStyleOptionViewItem::HasCheckIndicator;
    const QRect box = widget->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, widget);
    // visualItemRect works in viewport coordinates, so the click goes to the viewport and not to
    // the tree widget. Only a real click tests the path from the box to the recount.
    QTest::mouseClick(widget->viewport(), Qt::LeftButton, {}, box.center());
    EXPECT_TRUE(tree.Checked(tree.NodeAt(1)));
    EXPECT_FALSE(tree.Checked(tree.NodeAt(0)));
    EXPECT_TRUE(w.ui().btnNext->isEnabled());

    // Space on the current node unticks it alone, and Next follows.
    widget->setCurrentItem(child);
    QTest::keyClick(widget, Qt::Key_Space);
    EXPECT_FALSE(tree.Checked(tree.NodeAt(1)));
    EXPECT_FALSE(w.ui().btnNext->isEnabled());
}

// The sources are tried in a fixed order, and a later one counts only if those before it gave
// nothing. The first case has both arguments and a folder with data files, and just the arguments
// are opened.
TEST(Startup, DataFilesComeFromArgumentsThenFolderThenTheUser) {
    QTemporaryDir folder;
    const QDir dir(folder.path());
    // The extension is matched without regard to case, so b.PST counts, while c.pst.bak does not
    // because its last extension is bak. The files are created out of order, yet the folder case
    // expects a.ost before b.PST.
    for (const char* name : {"b.PST", "a.ost", "notes.txt", "c.pst.bak"})
        WriteBytes(dir.filePath(name), "x");
    QTemporaryDir emptyFolder;

    struct Case {
        const char* Name;
        std::vector<std::filesystem::path> Arguments;
        std::filesystem::path Folder;
        std::optional<std::filesystem::path> Chosen;
        std::vector<std::filesystem::path> Opened; // empty: Connect fails
    };
    const std::vector<Case> cases = {
        {"arguments first",
         {"/x/one.pst", "/x/two.ost"},
         folder.path().toStdString(),
         {},
         {"/x/one.pst", "/x/two.ost"}},
        {"then the folder's data files",
         {},
         folder.path().toStdString(),
         {},
         {dir.filePath("a.ost").toStdString(), dir.filePath("b.PST").toStdString()}},
        {"then the user's choice", {}, emptyFolder.path().toStdString(), "/y/chosen.pst", {"/y/chosen.pst"}},
        {"a cancelled choice fails", {}, emptyFolder.path().toStdString(), std::nullopt, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<std::filesystem::path> opened;
        outlook::files::DataFileOutlook application(
            c.Arguments, c.Folder, [&c] { return c.Chosen; },
            [&opened](std::vector<std::filesystem::path> paths) {
                opened = paths;
                return EmptyOutlook(paths);
            });
        EXPECT_FALSE(application.Connected());
        if (c.Opened.empty()) {
            // A cancelled choice makes Connect throw and leaves the wrapper unconnected.
            // Disconnect must still be accepted in that state, as an exception from it would fail
            // the test.
            EXPECT_THROW(application.Connect(), outlook::OutlookError);
            EXPECT_FALSE(application.Connected());
            application.Disconnect();
            continue;
        }
        application.Connect();
        EXPECT_EQ(opened, c.Opened);
        EXPECT_TRUE(application.Connected());
        EXPECT_NE(application.Session(), nullptr);
    }
}

TEST(Startup, JpegDecoder) {
    QFile resource(QStringLiteral(":/wizard.jpg"));
    ASSERT_TRUE(resource.open(QIODevice::ReadOnly));
    const QByteArray jpeg = resource.readAll();
    // Hands the array's own buffer and length to the decoder; the bytes are not copied here, and
    // the array outlives the call.
    auto decode = [](const QByteArray& bytes) {
        return DecodeJpeg(reinterpret_cast<const unsigned char*>(bytes.constData()),
                          static_cast<std::size_t>(bytes.size()));
    };
    const QImage picture = decode(jpeg);
    EXPECT_EQ(picture.size(), QSize(137, 291));
    // The top-left corner of our picture is the dark blue of its gradient.
    EXPECT_LT(qRed(picture.pixel(0, 0)), 100);
    EXPECT_GT(qBlue(picture.pixel(0, 0)), 100);

    // Empty input, a foreign signature, a file cut after 2 bytes and one cut after 200 must each
    // give a null image, not a partly filled picture.
    const QByteArray notJpeg[] = {QByteArray(), QByteArray("GIF89a not a jpeg"), jpeg.left(2), jpeg.left(200)};
    for (const QByteArray& bytes : notJpeg) {
        SCOPED_TRACE(bytes.size());
        EXPECT_TRUE(decode(bytes).isNull());
    }
}

} // namespace
} // namespace wizard::test
