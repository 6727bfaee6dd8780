// Whole runs of the wizard through its real Win32 controls: clicks are BM_CLICK messages,
// ticks are the tree view's check states, and the overwrite question is the real modal
// window answered from a timer.
#include "Win32Harness.h"

#include "wizard/win32/AboutDlgTable.h"
#include "wizard/win32/ContactExistsDlgTable.h"
#include "wizard/win32/Picture.h"
#include "wizard/win32/Unit1Table.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>

namespace wizard::win32::test {
namespace {

std::vector<std::wstring> Split(const std::wstring& text) {
    std::vector<std::wstring> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find(L"\r\n", start)) != std::wstring::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    lines.push_back(text.substr(start));
    return lines;
}

// Texts grow their control where the font needs more room than the design gave; every
// other control keeps its designed size exactly.
void ExpectDesignedSize(const ControlDef& row, const RECT& r) {
    const bool grows = std::strcmp(row.Base, "QLabel") == 0 || std::strcmp(row.Base, "QCheckBox") == 0 ||
                       std::strcmp(row.Base, "QRadioButton") == 0;
    if (grows && std::strcmp(row.Name, "lblerrormsg") != 0) {
        EXPECT_GE(r.right - r.left, row.Width);
        EXPECT_GE(r.bottom - r.top, row.Height);
    } else {
        EXPECT_EQ(r.right - r.left, row.Width);
        EXPECT_EQ(r.bottom - r.top, row.Height);
    }
}

// The page flow's whole transition table through the real controls.
TEST(Win32Wizard, TransitionTable) {
    for (const kvxtest::flow::Transition& row : kvxtest::flow::Transitions()) {
        SCOPED_TRACE(row.Name);
        Win32Harness w;
        kvxtest::flow::RunRow(w, row);
    }
}

TEST(Win32Wizard, NewFileRunWritesTheExampleFile) {
    Win32Harness w;
    w.GoTo(Page::Folders);
    // The tree view holds the one contact folder, ticked as the logic left it.
    const HWND tree = w.Get("jvtvFoldersTree");
    ASSERT_EQ(TreeView_GetCount(tree), 1u);
    EXPECT_EQ(w.form.FoldersTree().Count(), 1);
    const HTREEITEM contacts = TreeView_GetRoot(tree);
    EXPECT_EQ(TreeView_GetCheckState(tree, contacts), 1u);
    EXPECT_EQ(w.form.FoldersTree().Text(w.form.FoldersTree().NodeAt(0)), "Contacts");
    EXPECT_THROW(w.form.FoldersTree().NodeAt(1), outlook::RangeError);
    // Unticking every folder disables Next; a tick in the control enables it again.
    w.Click("btnUncheckAll");
    EXPECT_EQ(TreeView_GetCheckState(tree, contacts), 0u);
    EXPECT_FALSE(w.Enabled("btnNext"));
    TreeView_SetCheckState(tree, contacts, TRUE);
    w.form.Logic().jvtvFoldersTreeClick();
    EXPECT_TRUE(w.Enabled("btnNext"));

    w.GoTo(Page::Process);
    w.Click("btnProcess");
    EXPECT_EQ(w.form.LogLines(),
              (std::vector<std::wstring>{L"Folder \\Contacts :", L" - Adding contact Ann Lee",
                                         L" - Adding contact Zo\u00e9 O'Hara", L"--> New : 2, Overwrote : 0", L"", L"",
                                         L"==> 2 contacts added, 0 overwritten", L"", L"", L"   Click on 'Next'."}));
    EXPECT_FALSE(w.Enabled("btnProcess"));

    w.Click("cbViewXML");
    w.Click("btnNext");
    ASSERT_EQ(w.form.CurrentPage(), Page::Preview);
    std::vector<std::wstring> preview = Split(FromAnsi(kvxtest::kExampleContactsFile));
    preview.pop_back(); // the file's last line break
    EXPECT_EQ(Split(w.Text("mXML")), preview);
    EXPECT_TRUE(IsWindowVisible(w.Get("mXML")));
    EXPECT_FALSE(IsWindowVisible(w.Get("mLog")));

    w.Click("btnNext");
    ASSERT_EQ(w.form.CurrentPage(), Page::Save);
    w.dialogs.FolderAnswers.push_back(w.temp.Path().native());
    w.Click("btnNext");
    ASSERT_EQ(w.form.CurrentPage(), Page::Finished);
    EXPECT_EQ(ReadBytes(w.temp.File("CONTACTS.XML")), kvxtest::kExampleContactsFile);

    w.Click("cbShowFolderOnClose");
    w.Click("btnCancel");
    EXPECT_TRUE(w.form.Closed());
    EXPECT_FALSE(IsWindowVisible(w.form.Handle()));
    ASSERT_EQ(w.dialogs.OpenedFolders.size(), 1u);
    EXPECT_EQ(w.dialogs.OpenedFolders[0].rfind(w.temp.Path().native(), 0), 0u);
    EXPECT_EQ(w.outlook.CallCount("Application.Disconnect"), 1);
    EXPECT_TRUE(w.dialogs.Messages.empty());
}

TEST(Win32Wizard, NamesOutsideTheCodePageAreChosenShownAndWritten) {
    // Cyrillic, Greek and CJK together: no ANSI code page spells all three.
    const std::wstring name = L"\u041a\u043e\u043d\u0442\u0430\u043a\u0442\u044b "
                              L"\u0395\u03c0\u03b1\u03c6\u03ad\u03c2 \u9023\u7d61\u5148";
    std::filesystem::path folder;
    {
        Win32Harness w;
        folder = w.temp.Path().parent_path() / (w.temp.Path().filename().native() + L"-" + name);
        std::filesystem::create_directory(folder);
        w.GoTo(Page::Save);
        w.dialogs.FolderAnswers.push_back(folder.native());
        w.Click("btnNext");
        ASSERT_EQ(w.form.CurrentPage(), Page::Finished);
        EXPECT_EQ(ReadBytes(folder / L"CONTACTS.XML"), kvxtest::kExampleContactsFile);
        w.Click("cbShowFolderOnClose");
        w.Click("btnCancel");
        EXPECT_EQ(w.dialogs.OpenedFolders, std::vector<std::wstring>{folder.native()});
        EXPECT_TRUE(w.dialogs.Messages.empty());
    }
    // The file just written, browsed to and typed: the existing-file mode takes it, and the
    // save starts in its folder.
    const std::filesystem::path file = folder / L"CONTACTS.XML";
    Win32Harness w;
    w.GoTo(Page::Target);
    w.Click("rdAppend");
    w.dialogs.OpenFileAnswers.push_back(file.native());
    w.Click("btnBrowse");
    EXPECT_EQ(w.Text("edtXMLFile"), file.native());
    EXPECT_TRUE(w.Enabled("btnNext"));
    SetWindowTextW(w.Get("edtXMLFile"), L"");
    EXPECT_FALSE(w.Enabled("btnNext"));
    SetWindowTextW(w.Get("edtXMLFile"), file.c_str());
    EXPECT_TRUE(w.Enabled("btnNext"));
    w.Click("btnNext");
    ASSERT_EQ(w.form.CurrentPage(), Page::Folders);
    EXPECT_EQ(w.form.Logic().ContactsFolder(), folder.native() + L"\\");
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

constexpr char kDuplicateStore[] = R"store(
store "Personal Folders"
  folder "Contacts" IPF.Contact
    contact
      FullName "Ann Lee"
      Email1Address "ann@new.example"
    contact
      FullName "Bob Stone"
      Email1Address "bob@new.example"
    contact
      FullName "Cy Twombly"
      Email1Address "cy@new.example"
)store";

TEST(Win32Wizard, ExistingFileModeAsksThroughTheRealDialog) {
    Win32Harness w(kDuplicateStore);
    const std::filesystem::path existing = w.temp.File("CONTACTS.XML");
    {
        std::ofstream out(existing, std::ios::binary);
        out << "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n<contacts>\r\n"
               "    <contact>\r\n        <name>Ann Lee</name>\r\n    </contact>\r\n"
               "    <contact>\r\n        <name>Bob Stone</name>\r\n    </contact>\r\n</contacts>\r\n";
    }
    w.GoTo(Page::Target);
    w.Click("rdAppend");
    ASSERT_TRUE(w.Ticked("rdAppend"));
    EXPECT_FALSE(w.Ticked("rdNew"));
    EXPECT_TRUE(w.Enabled("btnBrowse"));
    w.dialogs.OpenFileAnswers.push_back(existing.native());
    w.Click("btnBrowse");
    EXPECT_EQ(w.Text("edtXMLFile"), existing.native());
    w.GoTo(Page::Process);

    TfrmContactExistsDlg& dlg = w.form.frmContactExistsDlg();
    std::vector<std::wstring> questions;
    auto ask = [&] {
        wchar_t text[512] = {};
        GetWindowTextW(dlg.Control("lblerrormsg"), text, 512);
        questions.push_back(text);
    };
    {
        ModalScript answers(dlg.Handle(), {[&] {
                                               ask();
                                               SendMessageW(dlg.Control("Button1"), BM_CLICK, 0, 0); // Yes
                                           },
                                           [&] {
                                               ask();
                                               SendMessageW(dlg.Control("Button2"), BM_CLICK, 0, 0); // No
                                           }});
        w.Click("btnProcess");
        EXPECT_EQ(answers.Done(), 2u);
    }
    EXPECT_EQ(questions, (std::vector<std::wstring>{L"The contact Ann Lee already exists.",
                                                    L"The contact Bob Stone already exists."}));
    EXPECT_FALSE(IsWindowVisible(dlg.Handle()));
    EXPECT_TRUE(IsWindowEnabled(w.form.Handle())) << "the owner is enabled again after the modal window";
    const std::vector<std::wstring> log = w.form.LogLines();
    ASSERT_GE(log.size(), 4u);
    EXPECT_EQ(log[1], L" - Overwritting contact Ann Lee");
    EXPECT_EQ(log[2], L" - Adding contact Cy Twombly");

    // Esc in the question is Cancel, and the run stops there.
    w.Click("btnPrev");
    w.Click("btnNext");
    {
        ModalScript answers(dlg.Handle(), {[&] { SendMessageW(dlg.Handle(), WM_COMMAND, IDCANCEL, 0); }});
        w.Click("btnProcess");
        EXPECT_EQ(answers.Done(), 1u);
    }
    EXPECT_NE(Split(w.Text("mLog")).size(), 0u);
    EXPECT_NE(w.Text("mLog").find(L"cancel"), std::wstring::npos) << ToUtf8(w.Text("mLog"));
}

TEST(Win32Wizard, OutlookUnavailableShowsTheErrorAndCloses) {
    ScriptedDialogs dialogs;
    outlook::fake::FakeOutlook fake(outlook::fake::OutlookDescription{});
    fake.FailCall("Application.Connect", outlook::fake::FakeOutlook::kAlways);
    TForm1 form(dialogs, fake, L"");
    SendMessageW(form.Control("btnNext"), BM_CLICK, 0, 0);
    SendMessageW(form.Control("btnNext"), BM_CLICK, 0, 0);
    ASSERT_EQ(dialogs.Messages.size(), 1u);
    EXPECT_EQ(dialogs.Messages[0].Text, L"Cannot access the Outlook Contacts Folders.");
    EXPECT_EQ(dialogs.Messages[0].Icon, MsgIcon::Error);
    EXPECT_TRUE(form.Closed());
}

// The first page has no header band: it is hidden before the window first shows, so
// its empty cream labels never show over the page.
TEST(Win32Wizard, TheHeaderBandIsHiddenBeforeTheWindowShows) {
    ScriptedDialogs dialogs;
    outlook::fake::FakeOutlook fake(outlook::fake::ParseOutlookDescription(kExampleStore));
    TForm1 form(dialogs, fake, L"");
    ASSERT_FALSE(IsWindowVisible(form.Handle()));
    for (const char* name : {"Shape1", "lblhdrboldtext", "lblhdrtext"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(GetWindowLongPtrW(form.Control(name), GWL_STYLE) & WS_VISIBLE, 0);
    }
}

TEST(Win32Wizard, FailingSaveShowsTheErrorAndStaysOnTheSavePage) {
    Win32Harness w;
    // A folder where the file would go: the write fails.
    std::filesystem::create_directory(w.temp.File("CONTACTS.XML"));
    w.GoTo(Page::Save);
    w.dialogs.FolderAnswers.push_back(w.temp.Path().native());
    w.dialogs.YesNoAnswers.push_back(ModalResult::Yes);
    w.Click("btnNext");
    EXPECT_EQ(w.form.CurrentPage(), Page::Save);
    ASSERT_FALSE(w.dialogs.Messages.empty());
    const ShownMessage& error = w.dialogs.Messages.back();
    EXPECT_EQ(error.Caption, L"kvx_importer");
    EXPECT_EQ(error.Icon, MsgIcon::Error);
    EXPECT_FALSE(error.Text.empty());
    EXPECT_FALSE(w.form.Closed());
}

TEST(Win32Wizard, KeyboardEscIsCancelAndTheFocusNeverLandsOnCancel) {
    Win32Harness w;
    w.GoTo(Page::Folders);
    SendMessageW(w.form.Handle(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(w.Get("btnNext")), TRUE);
    ASSERT_EQ(GetFocus(), w.Get("btnNext"));
    // Unticking every folder disables Next under the focus (the logic's own handler, since
    // a click on the button would take the focus first).
    w.form.Logic().btnUncheckAllClick();
    ASSERT_FALSE(w.Enabled("btnNext"));
    EXPECT_NE(GetFocus(), w.Get("btnCancel"));
    const ControlDef* focused = w.form.RowOf(GetFocus());
    ASSERT_NE(focused, nullptr);
    EXPECT_EQ(focused->Page, static_cast<int>(Page::Folders)) << focused->Name;
    // Esc through the dialog manager is a click on Cancel: the cancelled page.
    MSG esc{w.form.Handle(), WM_KEYDOWN, VK_ESCAPE, 0, 0, {}};
    esc.hwnd = GetFocus();
    EXPECT_TRUE(IsDialogMessageW(w.form.Handle(), &esc));
    EXPECT_EQ(w.form.CurrentPage(), Page::Cancelled);
}

// The real windows against the table the build wrote from the .ui file.
TEST(Win32Wizard, LayoutOfTheRealWindowsMatchesTheForm) {
    Win32Harness w;
    RECT client{};
    GetClientRect(w.form.Handle(), &client);
    EXPECT_EQ(client.right, 427);
    EXPECT_EQ(client.bottom, 355);
    const ControlDef& pages = *kTForm1.Find("PageControl1");
    for (const Page page : {Page::Welcome, Page::Target}) {
        w.GoTo(page);
        // Pages 0, 7 and 8 show no header band, so the page area starts higher by its height.
        const int top = page == Page::Welcome ? pages.Y - 49 : pages.Y;
        for (const ControlDef& row : kTForm1) {
            if (row.Container || (row.Page >= 0 && row.Page != static_cast<int>(page)))
                continue;
            SCOPED_TRACE(row.Name);
            const HWND control = w.Get(row.Name);
            RECT r{};
            GetWindowRect(control, &r);
            MapWindowPoints(nullptr, w.form.Handle(), reinterpret_cast<POINT*>(&r), 2);
            const int y = row.Page >= 0 ? top + row.Y : row.Y;
            if (std::strcmp(row.Name, "Bevel3") != 0) {
                EXPECT_EQ(r.top, y);
            }
            EXPECT_EQ(r.left, row.X);
            ExpectDesignedSize(row, r);
            if (row.Text != nullptr && row.Page >= 0) {
                EXPECT_EQ(w.Text(row.Name), FromUtf8(row.Text));
            }
        }
    }
}

} // namespace
} // namespace wizard::win32::test

namespace wizard::win32::test {
namespace {

// The pictures decode with the platform's imaging component, Wine's included.
TEST(Win32Picture, DecodesThePageJpegAndTheIconPng) {
    struct Case {
        const char* Name;
        const unsigned char* Data;
        std::size_t Size;
        LONG Width, Height;
    };
    for (const Case& c : {Case{"wizard.jpg", kWizardJpeg, kWizardJpegSize, 137, 291},
                          Case{"kvx_importer.png", kProgramIconPng, kProgramIconPngSize, 32, 32}}) {
        SCOPED_TRACE(c.Name);
        const HBITMAP bitmap = DecodePicture(c.Data, c.Size);
        ASSERT_NE(bitmap, nullptr);
        DIBSECTION dib{};
        ASSERT_EQ(GetObjectW(bitmap, sizeof dib, &dib), static_cast<int>(sizeof dib));
        EXPECT_EQ(dib.dsBm.bmWidth, c.Width);
        EXPECT_EQ(dib.dsBm.bmHeight, c.Height);
        // Not a blank: the pixels differ from one another.
        const auto* pixels = static_cast<const std::uint32_t*>(dib.dsBm.bmBits);
        const std::size_t count = static_cast<std::size_t>(c.Width * c.Height);
        EXPECT_NE(std::count(pixels, pixels + count, pixels[0]), static_cast<std::ptrdiff_t>(count));
        // Opaque images keep full alpha, so they draw as they are.
        EXPECT_EQ(pixels[count / 2] >> 24, 0xFFu);
        DeleteObject(bitmap);
    }
    const unsigned char garbage[] = {1, 2, 3, 4};
    EXPECT_EQ(DecodePicture(garbage, sizeof garbage), nullptr);
}

} // namespace
} // namespace wizard::win32::test

namespace wizard::win32::test {
namespace {

// A key as the program's message loop hands it to the dialog manager of the focused window.
bool PressKey(HWND dialog, WPARAM key) {
    MSG down{GetFocus(), WM_KEYDOWN, key, 0, 0, {}};
    return FormWindow::DialogMessage(dialog, down);
}

std::string FocusName(FormWindow& window) {
    const HWND focus = GetFocus();
    if (focus == nullptr)
        return "nothing";
    const ControlDef* row = window.RowOf(focus);
    return row != nullptr ? row->Name : focus == window.Handle() ? "the window" : "another window";
}

// Where the focus is after each step a keyboard user takes, and what Enter then does: the
// focus is never left on a control that cannot take it, and Enter presses the focused
// push button (else Next).
TEST(Win32Keyboard, FocusAndEnterAfterEachStep) {
    struct Case {
        const char* Name;
        const char* Store;
        bool Append;
        // Run with the main window active; returns what the modal windows were asked.
        std::function<void(Win32Harness&)> Steps;
        std::string Focus;
        std::optional<Page> PageAfterEnter; // kEnterTried: the steps tried Enter on the focused button
    };
    const std::optional<Page> kEnterTried;
    auto focusOn = [](Win32Harness& w, const char* name) {
        SendMessageW(w.form.Handle(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(w.Get(name)), TRUE);
    };
    auto enter = [](FormWindow& window) { return [&window] { PressKey(window.Handle(), VK_RETURN); }; };
    const std::vector<Case> cases = {
        // Activation gives the focus to the first control, About, and Enter opens its box,
        // where OK has the focus and Enter closes it.
        {"at start", kExampleStore, false,
         [&](Win32Harness& w) {
             TfrmAbout& about = w.form.frmAbout();
             std::string aboutFocus;
             ModalScript script(about.Handle(), {[&] {
                                    aboutFocus = FocusName(about);
                                    PressKey(about.Handle(), VK_RETURN);
                                }});
             ASSERT_EQ(FocusName(w.form), "Button1");
             PressKey(w.form.Handle(), VK_RETURN);
             EXPECT_EQ(script.Done(), 1u) << "Enter on About did not open the box";
             EXPECT_EQ(aboutFocus, "Button1");
             EXPECT_FALSE(IsWindowVisible(about.Handle()));
             EXPECT_TRUE(w.dialogs.OpenedUrls.empty());
         },
         "Button1", kEnterTried},
        {"Esc in the About box", kExampleStore, false,
         [&](Win32Harness& w) {
             TfrmAbout& about = w.form.frmAbout();
             ModalScript script(about.Handle(), {[&] { PressKey(about.Handle(), VK_ESCAPE); }});
             PressKey(w.form.Handle(), VK_RETURN);
             EXPECT_EQ(script.Done(), 1u);
             EXPECT_FALSE(IsWindowVisible(about.Handle()));
             focusOn(w, "btnNext");
         },
         "btnNext", Page::Target},
        // Proceed is disabled after the run under the focus, which moves on to the next
        // control in Tab order.
        {"after a run", kExampleStore, false,
         [&](Win32Harness& w) {
             w.GoTo(Page::Process);
             focusOn(w, "btnProcess");
             PressKey(w.form.Handle(), VK_RETURN);
             EXPECT_FALSE(w.Enabled("btnProcess"));
         },
         "cbViewXML", Page::Save},
        {"after a run with questions answered by Enter", kDuplicateStore, true,
         [&](Win32Harness& w) {
             TfrmContactExistsDlg& dlg = w.form.frmContactExistsDlg();
             ModalScript script(dlg.Handle(), {enter(dlg), enter(dlg)});
             w.GoTo(Page::Process);
             focusOn(w, "btnProcess");
             PressKey(w.form.Handle(), VK_RETURN);
             EXPECT_EQ(script.Done(), 2u);
             EXPECT_FALSE(w.Enabled("btnProcess"));
         },
         "cbViewXML", Page::Save},
        // A cancelled run leaves Proceed enabled and focused: Enter runs again.
        {"after a cancelled run", kDuplicateStore, true,
         [&](Win32Harness& w) {
             TfrmContactExistsDlg& dlg = w.form.frmContactExistsDlg();
             ModalScript script(dlg.Handle(), {[&] { PressKey(dlg.Handle(), VK_ESCAPE); }});
             w.GoTo(Page::Process);
             focusOn(w, "btnProcess");
             PressKey(w.form.Handle(), VK_RETURN);
             EXPECT_EQ(script.Done(), 1u);
             EXPECT_TRUE(w.Enabled("btnProcess"));
             ModalScript again(dlg.Handle(), {[&] { PressKey(dlg.Handle(), VK_ESCAPE); }});
             PressKey(w.form.Handle(), VK_RETURN);
             EXPECT_EQ(again.Done(), 1u) << "Enter on the focused Proceed did not run again";
         },
         "btnProcess", kEnterTried},
        // Enter on Previous back to the first page: Previous is disabled under the focus.
        {"Previous to the first page", kExampleStore, false,
         [&](Win32Harness& w) {
             w.GoTo(Page::Target);
             focusOn(w, "btnPrev");
             PressKey(w.form.Handle(), VK_RETURN);
             ASSERT_EQ(w.form.CurrentPage(), Page::Welcome);
         },
         "btnNext", Page::Target},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Win32Harness w(c.Store);
        if (c.Append) {
            std::ofstream(w.temp.File("CONTACTS.XML"), std::ios::binary)
                << "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n<contacts>\r\n    <contact>\r\n        "
                   "<name>Ann Lee</name>\r\n    </contact>\r\n    <contact>\r\n        <name>Bob "
                   "Stone</name>\r\n    </contact>\r\n</contacts>\r\n";
            w.GoTo(Page::Target);
            w.Click("rdAppend");
            w.dialogs.OpenFileAnswers.push_back(w.temp.File("CONTACTS.XML").native());
            w.Click("btnBrowse");
            w.Click("btnPrev");
        }
        // As the program's window when it shows: active, the focus where activation puts it.
        SetActiveWindow(w.form.Handle());
        SetFocus(w.form.Handle());
        c.Steps(w);
        EXPECT_EQ(FocusName(w.form), c.Focus);
        const HWND focus = GetFocus();
        EXPECT_TRUE(focus != nullptr && IsWindowEnabled(focus) && IsWindowVisible(focus));
        // The keyboard still works: Enter presses the focused button, else Next.
        if (c.PageAfterEnter != kEnterTried) {
            w.dialogs.FolderAnswers.push_back(std::nullopt);
            PressKey(w.form.Handle(), VK_RETURN);
            EXPECT_EQ(w.form.CurrentPage(), *c.PageAfterEnter);
        }
    }
}

TEST(Win32Keyboard, EnterIsNextUnlessAnotherButtonHasTheFocus) {
    Win32Harness w;
    w.GoTo(Page::Target);
    SendMessageW(w.form.Handle(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(w.Get("rdNew")), TRUE);
    ASSERT_EQ(GetFocus(), w.Get("rdNew"));
    EXPECT_TRUE(PressKey(w.form.Handle(), VK_RETURN));
    EXPECT_EQ(w.form.CurrentPage(), Page::Folders);
    // On a push button, Enter presses that button: Previous goes back.
    SendMessageW(w.form.Handle(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(w.Get("btnPrev")), TRUE);
    EXPECT_TRUE(PressKey(w.form.Handle(), VK_RETURN));
    EXPECT_EQ(w.form.CurrentPage(), Page::Target);
    // Tab follows the form's order: from Cancel into the page, at the selected radio button.
    SendMessageW(w.form.Handle(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(w.Get("btnCancel")), TRUE);
    EXPECT_TRUE(PressKey(w.form.Handle(), VK_TAB));
    EXPECT_EQ(GetFocus(), w.Get("rdNew"));
}

TEST(Win32Dialogs, AboutSetsItsVersionOnceAndKeepsOpenForTheHomepage) {
    Win32Harness w;
    TfrmAbout& about = w.form.frmAbout();
    EXPECT_TRUE(about.HasIcon());
    std::vector<std::wstring> versions;
    for (int showing = 0; showing < 2; ++showing) {
        ModalScript script(about.Handle(), {[&] {
                                                wchar_t text[64] = {};
                                                GetWindowTextW(about.Control("lblVersion"), text, 64);
                                                versions.push_back(text);
                                                SendMessageW(about.Control("Button2"), BM_CLICK, 0, 0);
                                            },
                                            [&] {
                                                // OK the first time, Esc the second.
                                                if (showing == 0)
                                                    SendMessageW(about.Control("Button1"), BM_CLICK, 0, 0);
                                                else
                                                    SendMessageW(about.Handle(), WM_COMMAND, IDCANCEL, 0);
                                            }});
        w.Click("Button1");
        EXPECT_EQ(script.Done(), 2u);
    }
    EXPECT_EQ(versions, (std::vector<std::wstring>{L"Version 0.2.1", L"Version 0.2.1"}));
    EXPECT_TRUE(about.VersionShown);
    EXPECT_EQ(w.dialogs.OpenedUrls,
              (std::vector<std::wstring>{L"https://homepage.test/kvx", L"https://homepage.test/kvx"}));
    EXPECT_FALSE(IsWindowVisible(about.Handle()));
    EXPECT_EQ(w.form.CurrentPage(), Page::Welcome);
}

TEST(Win32Dialogs, OverwriteQuestionAnswersEnterEscAndTheCloseBox) {
    Win32Harness w;
    TfrmContactExistsDlg& dlg = w.form.frmContactExistsDlg();
    struct Case {
        const char* Name;
        std::function<void()> Answer;
        importer::DuplicateAnswer Result;
        bool ApplyForAll;
    };
    const std::vector<Case> cases = {
        // The first showing starts on the check box, where Enter answers No.
        {"Enter on the check box", [&] { PressKey(dlg.Handle(), VK_RETURN); }, importer::DuplicateAnswer::Skip, false},
        {"tick, then Yes",
         [&] {
             SendMessageW(dlg.Control("cbKeepAnswer"), BM_CLICK, 0, 0);
             SendMessageW(dlg.Control("Button1"), BM_CLICK, 0, 0);
         },
         importer::DuplicateAnswer::Overwrite, true},
        // The focus is back on Yes, where it was when the window closed: Enter answers Yes.
        {"Enter again", [&] { PressKey(dlg.Handle(), VK_RETURN); }, importer::DuplicateAnswer::Overwrite, true},
        {"Esc", [&] { PressKey(dlg.Handle(), VK_ESCAPE); }, importer::DuplicateAnswer::Cancel, true},
        {"close box", [&] { SendMessageW(dlg.Handle(), WM_CLOSE, 0, 0); }, importer::DuplicateAnswer::Cancel, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ModalScript script(dlg.Handle(), {c.Answer});
        const importer::DuplicateReply answer = dlg.Ask("The contact Ann Lee already exists.");
        EXPECT_EQ(script.Done(), 1u);
        EXPECT_EQ(answer.Answer, c.Result);
        EXPECT_EQ(answer.ApplyForAll, c.ApplyForAll);
    }
    w.form.ClearApplyForAll();
    EXPECT_NE(SendMessageW(dlg.Control("cbKeepAnswer"), BM_GETCHECK, 0, 0), BST_CHECKED);
}

// Every control of the two dialogs where the .ui file puts it.
TEST(Win32Dialogs, LayoutMatchesTheForms) {
    Win32Harness w;
    const std::pair<FormWindow*, const FormDef*> windows[] = {{&w.form.frmContactExistsDlg(), &kTfrmContactExistsDlg},
                                                              {&w.form.frmAbout(), &kTfrmAbout}};
    for (const auto& [window, form] : windows) {
        SCOPED_TRACE(form->Class);
        RECT client{};
        GetClientRect(window->Handle(), &client);
        EXPECT_EQ(client.right, form->Width);
        EXPECT_EQ(client.bottom, form->Height);
        wchar_t caption[128] = {};
        GetWindowTextW(window->Handle(), caption, 128);
        EXPECT_EQ(std::wstring(caption), FromUtf8(form->Caption));
        for (const ControlDef& row : *form) {
            SCOPED_TRACE(row.Name);
            RECT r{};
            GetWindowRect(window->Control(row.Name), &r);
            MapWindowPoints(nullptr, window->Handle(), reinterpret_cast<POINT*>(&r), 2);
            EXPECT_EQ(r.left, row.X);
            EXPECT_EQ(r.top, row.Y);
            ExpectDesignedSize(row, r);
        }
    }
}

} // namespace
} // namespace wizard::win32::test

namespace wizard::win32::test {
namespace {

// Runs what is queued (the tree posts its click to the window).
void Pump() {
    MSG msg{};
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

TEST(Win32Tree, AMouseClickOnTheBoxTogglesItAndReachesThePageLogic) {
    Win32Harness w;
    w.GoTo(Page::Folders);
    const HWND tree = w.Get("jvtvFoldersTree");
    const HTREEITEM item = TreeView_GetRoot(tree);
    RECT text{};
    *reinterpret_cast<HTREEITEM*>(&text) = item;
    ASSERT_TRUE(SendMessageW(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&text)));
    // The check box is the state image left of the text.
    POINT box{-1, (text.top + text.bottom) / 2};
    for (int x = 0; x < text.left && box.x < 0; ++x) {
        TVHITTESTINFO hit{{x, box.y}, 0, nullptr};
        SendMessageW(tree, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
        if (hit.hItem == item && (hit.flags & TVHT_ONITEMSTATEICON) != 0)
            box.x = x + 4;
    }
    ASSERT_GE(box.x, 0) << "no check box found";
    for (const bool ticked : {false, true}) {
        // The control tracks the button until it comes up, from the queue: queued first.
        PostMessageW(tree, WM_LBUTTONUP, 0, MAKELPARAM(box.x, box.y));
        SendMessageW(tree, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(box.x, box.y));
        Pump();
        EXPECT_EQ(w.form.FoldersTree().Checked(w.form.FoldersTree().NodeAt(0)), ticked);
        // The page logic recounted: Next follows the one folder's tick.
        EXPECT_EQ(w.Enabled("btnNext"), ticked);
    }
}

} // namespace
} // namespace wizard::win32::test

namespace wizard::win32::test {
namespace {

// Walks the main window through every page to the finished one, calling at each.
void TickViewXmlAndWalk(Win32Harness& w, const std::function<void(Page)>& at) {
    w.TickViewXml();
    for (const Page page : kvxtest::flow::kWalkedPages) {
        w.GoTo(page);
        ASSERT_EQ(w.form.CurrentPage(), page);
        at(page);
    }
    w.dialogs.FolderAnswers.push_back(w.temp.Path().native());
    w.Click("btnNext");
    ASSERT_EQ(w.form.CurrentPage(), Page::Finished);
    at(Page::Finished);
}

// What a control's text needs in its own font and with the flags its control draws with,
// as Wine measures it; empty when it fits.
std::string Overflow(HWND control, const ControlDef& row) {
    wchar_t text[1024] = {};
    const int length = GetWindowTextW(control, text, 1024);
    if (length == 0)
        return {};
    const LONG_PTR style = GetWindowLongPtrW(control, GWL_STYLE);
    const bool label = std::strcmp(row.Base, "QLabel") == 0;
    const bool button = std::strcmp(row.Base, "QPushButton") == 0;
    const bool box = std::strcmp(row.Base, "QCheckBox") == 0 || std::strcmp(row.Base, "QRadioButton") == 0;
    // A static control breaks words in SS_LEFT and in no other style here; a button only
    // when it is BS_MULTILINE.
    UINT flags = label ? DT_EXPANDTABS | ((style & SS_TYPEMASK) == SS_LEFT ? DT_WORDBREAK : 0) |
                             ((style & SS_NOPREFIX) != 0 ? DT_NOPREFIX : 0)
                       : ((style & BS_MULTILINE) != 0 ? DT_WORDBREAK : DT_SINGLELINE);
    const HDC dc = GetDC(control);
    const HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(control, WM_GETFONT, 0, 0)));
    RECT size{};
    GetClientRect(control, &size);
    // Push buttons keep a margin on each side. A check or radio box's own ideal size tells
    // what it draws before its text: its box, the gap and the focus frame.
    int before = button ? 8 : 0;
    if (box) {
        SIZE ideal{};
        RECT line{0, 0, 0, 0};
        DrawTextW(dc, text, length, &line, DT_CALCRECT | DT_SINGLELINE);
        before = SendMessageW(control, BCM_GETIDEALSIZE, 0, reinterpret_cast<LPARAM>(&ideal)) != FALSE
                     ? ideal.cx - line.right
                     : size.right; // no ideal size: no room, so that the row fails
    }
    const int room = size.right - before;
    const int height = size.bottom;
    RECT need{0, 0, room, 0};
    DrawTextW(dc, text, length, &need, DT_CALCRECT | flags);
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    RECT inWindow{};
    GetWindowRect(control, &inWindow);
    MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&inWindow), 2);
    RECT window{};
    GetClientRect(GetParent(control), &window);
    if (need.right <= room && need.bottom <= height && inWindow.right <= window.right)
        return {};
    return std::string(row.Name) + " needs " + std::to_string(need.right) + " x " + std::to_string(need.bottom) +
           ", has " + std::to_string(room) + " x " + std::to_string(height) + " ending at " +
           std::to_string(inWindow.right) + " of " + std::to_string(window.right);
}

// Every label, check box and radio button of the three windows, on every page (each page
// brings its own header texts) and in both dialogs as they show.
TEST(Win32Layout, EveryTextFitsItsControlInTheFontWineUses) {
    Win32Harness w;
    std::vector<std::string> overflows;
    auto check = [&](FormWindow& window, const FormDef& form, const std::string& where) {
        for (const ControlDef& row : form)
            if (!row.Container && row.Text != nullptr && std::strcmp(row.Name, "lblerrormsg") != 0)
                if (std::string o = Overflow(window.Control(row.Name), row); !o.empty())
                    overflows.push_back(where + " " + form.Class + "." + o);
    };
    TickViewXmlAndWalk(w, [&](Page page) { check(w.form, kTForm1, "page " + std::to_string(static_cast<int>(page))); });
    Win32Harness cancelled;
    cancelled.Click("btnCancel");
    check(cancelled.form, kTForm1, "cancelled");
    TfrmContactExistsDlg& question = w.form.frmContactExistsDlg();
    check(question, kTfrmContactExistsDlg, "question");
    {
        ModalScript close(w.form.frmAbout().Handle(), {[&] { check(w.form.frmAbout(), kTfrmAbout, "About"); },
                                                       [&] { PressKey(w.form.frmAbout().Handle(), VK_ESCAPE); }});
        w.form.Button1Click();
        EXPECT_EQ(close.Done(), 2u);
    }
    EXPECT_EQ(overflows, std::vector<std::string>{});
}

} // namespace
} // namespace wizard::win32::test
