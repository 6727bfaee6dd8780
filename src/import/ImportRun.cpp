#include "import/ImportRun.h"

#include "import/ContactIndex.h"
#include "import/ContactMapping.h"
#include "import/DuplicateDecision.h"

#include "outlook/CodePage.h"

#include <stdexcept>

namespace import {

using outlook::ContactProperty;
using outlook::ToSystemCodePage;

class ImportRun::Impl {
public:
    Impl(TJvSimpleXML& document, ImportView& view, OverwriteQuestion& question, ImportState& state,
         const std::shared_ptr<outlook::NameSpace>& session)
        : Document(document), View(view), Question(question), State(state), Session(session) {}

    TJvSimpleXML& Document;
    ImportView& View;
    OverwriteQuestion& Question;
    ImportState& State;
    const std::shared_ptr<outlook::NameSpace>& Session;
    // Valid from the preparation of the document to the end of the run that built it.
    ContactIndex Index;
};

ImportRun::ImportRun(TJvSimpleXML& document, ImportView& view, OverwriteQuestion& question, ImportState& state,
                     const std::shared_ptr<outlook::NameSpace>& session)
    : impl_(std::make_unique<Impl>(document, view, question, state, session)) {}

ImportRun::~ImportRun() = default;

void ImportRun::AddLog(const std::string& line) {
    impl_->View.AddLogLine(line);
}

void ImportRun::EnterProcessPage() {
    impl_->View.SetNextEnabled(false);
    impl_->View.SetProcessEnabled(true);
    impl_->View.ClearLog();
    AddLog("");
    AddLog("!!IMPORTANT!!");
    AddLog(" If a dialog box appears about a program trying to access your email addresses, tick the box next to "
           "'Allow' and select a long time like 10 min then click 'Yes'. If the import process looks like he has "
           "stopped, restore Outlook to see the alert.");
    AddLog("");
    AddLog(" Only the contacts having a FullName will be imported.");
    AddLog("");
    AddLog(" Click on 'Proceed'.");
}

void ImportRun::btnProcessClick() {
    auto& d = *impl_;
    d.View.ClearLog();
    d.State.ImportCancelled = false;
    d.State.RememberedAnswer = mrNone;
    d.Question.ClearApplyForAll();

    std::int32_t added = 0;
    std::int32_t overwritten = 0;
    ImportSelectedFolders(added, overwritten);

    if (d.State.ImportCancelled) {
        AddLog("The import process was cancelled by the user.");
        AddLog("Click on 'Previous' to make changes or 'Cancel' to quit.");
    } else if (added != 0 || overwritten != 0) {
        AddLog("");
        AddLog("==> " + std::to_string(added) + " contacts added, " + std::to_string(overwritten) + " overwritten");
        AddLog("");
        AddLog("");
        AddLog("   Click on 'Next'.");
        d.View.SetProcessEnabled(false);
        d.View.SetNextEnabled(true);
    } else {
        d.View.ShowInformationBox("There was no contacts to import.\r"
                                  "You can click on 'Previous' to changes the options.",
                                  "Import");
        AddLog("No contacts were imported. You can click on 'Previous' to make changes.");
    }
}

void ImportRun::ImportSelectedFolders(std::int32_t& added, std::int32_t& overwritten) {
    auto& d = *impl_;
    d.Document.Root().ClearElement();
    d.Document.ClearProlog();
    added = 0;
    overwritten = 0;
    if (d.View.AppendMode())
        d.Document.SetFileName(d.View.XmlFileName());
    else
        d.Document.Root().SetElementName("contacts");
    d.Index.Build(d.Document.Root());

    outlook::CheckTree& tree = d.View.FoldersTree();
    // Bounded by the node count as it is on each turn, not as it was at the start.
    for (int i = 0; !d.State.ImportCancelled && i < tree.Count(); ++i) {
        const outlook::CheckTreeNode node = tree.NodeAt(i);
        const outlook::TFolderIds* ids = tree.Record(node);
        if (ids == nullptr || !tree.Checked(node))
            continue;
        // Records exist only after the folder walk, which sets the session first.
        if (!d.Session)
            throw std::logic_error("Outlook session missing although the folder tree was built");
        std::unique_ptr<outlook::MAPIFolder> folder = d.Session->GetFolderFromID(ids->EntryId, ids->StoreId);
        if (!folder)
            continue;
        AddLog("Folder " + ToSystemCodePage(ids->FolderPath) + " :");
        std::int32_t folderAdded = 0;
        std::int32_t folderOverwritten = 0;
        ImportFolder(*folder, folderAdded, folderOverwritten);
        added += folderAdded;
        overwritten += folderOverwritten;
    }
}

void ImportRun::ImportFolder(outlook::MAPIFolder& folder, std::int32_t& added, std::int32_t& overwritten) {
    auto& d = *impl_;
    const bool addNoEmails = d.View.AddNoEmails();
    added = 0;
    overwritten = 0;

    std::unique_ptr<outlook::OutlookItems> items = folder.Items();
    if (!items)
        throw outlook::OutlookError("The folder gave no item collection.", outlook::hresult::E_FAIL_);
    std::unique_ptr<outlook::OutlookItem> item = items->GetFirst();
    while (item && !d.State.ImportCancelled) {
        if (std::unique_ptr<outlook::ContactItem> contact = item->QueryContact()) {
            // Each read can make Outlook ask the user for permission: later addresses are
            // read only while the earlier ones are blank.
            const bool hasEmail = IsNotBlank(contact->Get(ContactProperty::Email1Address)) ||
                                  IsNotBlank(contact->Get(ContactProperty::Email2Address)) ||
                                  IsNotBlank(contact->Get(ContactProperty::Email3Address));
            const std::u16string fullName = contact->Get(ContactProperty::FullName);
            if ((addNoEmails || hasEmail) && IsNotBlank(fullName)) {
                const std::string fileAs8 = ToSystemCodePage(contact->Get(ContactProperty::FileAs));
                const std::string fullName8 = ToSystemCodePage(contact->Get(ContactProperty::FullName));

                TJvSimpleXMLElem& root = d.Document.Root();
                const int match = d.Index.FindExistingContact(fullName8, fileAs8);
                TJvSimpleXMLElem* element = nullptr;
                int position = -1;
                if (match < 0) {
                    AddLog(" - Adding contact " + fullName8);
                    element = &root.AddChild("contact");
                    position = root.ChildCount() - 1;
                    ++added;
                } else if (DecideOnDuplicate(fullName8, d.State, d.Question) == DuplicateAction::Overwrite) {
                    element = root.ChildAt(match);
                    position = match;
                    element->ClearElement();
                    AddLog(" - Overwritting contact " + fullName8);
                    ++overwritten;
                }
                if (element != nullptr) {
                    element->AddChildWithValue("name", fullName8);
                    AddEmails(*contact, hasEmail, *element, d.View.UseEmail());
                    AddAddress(*contact, *element);
                    AddPhones(*contact, *element);
                    d.Index.Refresh(position);
                }
            }
        }
        item.reset();
        item = items->GetNext();
    }

    AddLog("--> New : " + std::to_string(added) + ", Overwrote : " + std::to_string(overwritten));
    AddLog("");
}

} // namespace import
