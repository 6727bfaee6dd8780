#include "import/ImportRun.h"

#include "import/ContactIndex.h"
#include "import/ContactMapping.h"
#include "import/DuplicateDecision.h"

#include "outlook/CodePage.h"

#include <stdexcept>

namespace importer {

using outlook::ContactProperty;
using outlook::ToSystemCodePage;

namespace {

class Run {
public:
    Run(contacts::XmlDocument& document, const ImportRequest& request, ImportSink& sink)
        : document_(document), request_(request), sink_(sink) {}

    ImportOutcome ImportSelectedFolders(outlook::NameSpace* session);

private:
    void ImportFolder(outlook::MAPIFolder& folder, std::int32_t& added, std::int32_t& overwritten);
    // The question's Cancel, or the runner's wish to stop, seen before the next item.
    bool Cancelled() {
        if (!cancelled_ && sink_.Stopping())
            cancelled_ = true;
        return cancelled_;
    }
    void TellLeftOut(const std::string& fullName8, const std::vector<std::u16string>& addresses);

    contacts::XmlDocument& document_;
    const ImportRequest& request_;
    ImportSink& sink_;
    ContactIndex index_;
    DuplicateMemory answers_;
    bool cancelled_ = false;
};

ImportOutcome Run::ImportSelectedFolders(outlook::NameSpace* session) {
    document_.Root().ClearElement();
    document_.ClearProlog();
    if (request_.AppendFile)
        document_.LoadFile(*request_.AppendFile);
    else
        document_.Root().SetElementName("contacts");
    index_.Build(document_.Root());

    if (!request_.Folders.empty() && session == nullptr)
        throw std::logic_error("Outlook session missing although folders were chosen");
    ImportOutcome outcome;
    for (const outlook::FolderIds& ids : request_.Folders) {
        if (Cancelled())
            break;
        std::unique_ptr<outlook::MAPIFolder> folder = session->GetFolderFromID(ids.EntryId, ids.StoreId);
        if (!folder)
            continue;
        sink_.Log("Folder " + ToSystemCodePage(ids.FolderPath) + " :");
        std::int32_t folderAdded = 0;
        std::int32_t folderOverwritten = 0;
        ImportFolder(*folder, folderAdded, folderOverwritten);
        outcome.Added += folderAdded;
        outcome.Overwritten += folderOverwritten;
    }
    if (cancelled_)
        outcome.Result = ImportResult::Cancelled;
    else if (outcome.Added != 0 || outcome.Overwritten != 0)
        outcome.Result = ImportResult::Done;
    else
        outcome.Result = ImportResult::NothingImported;
    return outcome;
}

void Run::ImportFolder(outlook::MAPIFolder& folder, std::int32_t& added, std::int32_t& overwritten) {
    const bool addNoEmails = request_.AddNoEmails;
    added = 0;
    overwritten = 0;

    std::unique_ptr<outlook::OutlookItems> items = folder.Items();
    if (!items)
        throw outlook::OutlookError("The folder gave no item collection.", outlook::hresult::E_FAIL_);
    std::unique_ptr<outlook::OutlookItem> item = items->GetFirst();
    while (item && !Cancelled()) {
        if (std::unique_ptr<outlook::ContactItem> contact = item->QueryContact()) {
            // Each read can make Outlook ask the user for permission: later addresses are
            // read only while the earlier ones are blank.
            // An address the document cannot hold as it is does not count as an address.
            bool hasEmail = false;
            std::vector<std::u16string> unwritable;
            for (ContactProperty p :
                 {ContactProperty::Email1Address, ContactProperty::Email2Address, ContactProperty::Email3Address}) {
                if (hasEmail)
                    break;
                const std::u16string address = contact->Get(p);
                if (!IsNotBlank(address))
                    continue;
                if (IsWritableAddress(address))
                    hasEmail = true;
                else
                    unwritable.push_back(address);
            }
            const std::u16string fullName = contact->Get(ContactProperty::FullName);
            const bool named = IsNotBlank(fullName);
            if (named && !addNoEmails && !hasEmail)
                TellLeftOut(ToDocumentText(fullName), unwritable);
            if ((addNoEmails || hasEmail) && named) {
                const std::string fileAs8 = ToDocumentText(contact->Get(ContactProperty::FileAs));
                const std::string fullName8 = ToDocumentText(fullName);

                contacts::XmlNode& root = document_.Root();
                const int match = index_.FindExistingContact(fullName8, fileAs8);
                contacts::XmlNode* element = nullptr;
                int position = -1;
                if (match < 0) {
                    sink_.Log(" - Adding contact " + fullName8);
                    element = &root.AddChild("contact");
                    position = root.ChildCount() - 1;
                    ++added;
                } else {
                    switch (answers_.Decide(fullName8, sink_)) {
                    case DuplicateAnswer::Overwrite:
                        element = root.ChildAt(match);
                        position = match;
                        element->ClearElement();
                        sink_.Log(" - Overwritting contact " + fullName8);
                        ++overwritten;
                        break;
                    case DuplicateAnswer::Skip:
                        break;
                    case DuplicateAnswer::Cancel:
                        cancelled_ = true;
                        break;
                    }
                }
                if (element != nullptr) {
                    element->AddChildWithValue("name", fullName8);
                    std::vector<std::u16string> leftOut = AddEmails(*contact, hasEmail, *element, request_.UseEmail);
                    TellLeftOut(fullName8, hasEmail ? leftOut : unwritable);
                    AddAddress(*contact, *element);
                    AddPhones(*contact, *element);
                    index_.Refresh(position);
                }
            }
        }
        item.reset();
        item = items->GetNext();
    }

    sink_.Log("--> New : " + std::to_string(added) + ", Overwrote : " + std::to_string(overwritten));
    sink_.Log("");
}

void Run::TellLeftOut(const std::string& fullName8, const std::vector<std::u16string>& addresses) {
    for (const std::u16string& address : addresses)
        sink_.Log(" - The e-mail address " + ShowAddress(address) + " of " + fullName8 +
                  " was left out: the contacts file cannot hold it as it is.");
}

} // namespace

ImportOutcome ImportContacts(contacts::XmlDocument& document, outlook::NameSpace* session, const ImportRequest& request,
                             ImportSink& sink) {
    return Run(document, request, sink).ImportSelectedFolders(session);
}

std::vector<std::string> IntroductionLines() {
    return {"",
            "!!IMPORTANT!!",
            " If a dialog box appears about a program trying to access your email addresses, tick the box next to "
            "'Allow' and select a long time like 10 min then click 'Yes'. If the import process looks like he has "
            "stopped, restore Outlook to see the alert.",
            "",
            " Only the contacts having a FullName will be imported.",
            "",
            " Click on 'Proceed'."};
}

std::vector<std::string> EndingLines(const ImportOutcome& outcome) {
    switch (outcome.Result) {
    case ImportResult::Cancelled:
        return {"The import process was cancelled by the user.",
                "Click on 'Previous' to make changes or 'Cancel' to quit."};
    case ImportResult::Done:
        return {"",
                "==> " + std::to_string(outcome.Added) + " contacts added, " + std::to_string(outcome.Overwritten) +
                    " overwritten",
                "", "", "   Click on 'Next'."};
    case ImportResult::NothingImported:
        break;
    }
    return {"No contacts were imported. You can click on 'Previous' to make changes."};
}

} // namespace importer
