// The folders page: the check-box tree of the session's contact folders, built on the
// first entry of a run and only recounted after that, its two tick buttons and the
// recount that decides whether Next is enabled.
#pragma once

#include "wizard/logic/CheckTree.h"

#include "outlook/ContactFolders.h"
#include "outlook/ObjectModel.h"

#include <exception>
#include <memory>
#include <string>
#include <vector>

namespace wizard {

// The buttons that the folders page enables and disables.
class FolderPageButtons {
public:
    virtual ~FolderPageButtons() = default;
    // Disabling Next must not leave the keyboard focus on Cancel.
    virtual void SetNextEnabled(bool on) = 0;
    virtual void SetCheckAllEnabled(bool on) = 0;
    virtual void SetUncheckAllEnabled(bool on) = 0;
};

class FoldersPage {
public:
    FoldersPage(outlook::OutlookApplication& application, CheckTree& tree, FolderPageButtons& buttons);

    // Whether the build has been tried; it is tried once per run, whatever its outcome.
    bool Built() const { return built_; }
    // The first entry connects, builds the tree, ticks every folder and recounts; a list
    // index out of range keeps the tree as far as it got. False when the folders cannot
    // be read at all, and the wizard cannot go on. Every later entry only recounts.
    bool Enter();
    // The first entry in halves, for a build beside the window: Begin disables the
    // buttons and marks the build as tried; Open connects and lists the folders (any
    // thread; a range error gives the folders found so far); Fill builds the tree from
    // what Open found, or takes Open's error: false when the folders cannot be read.
    void Begin();
    outlook::ContactFolderList Open();
    bool Fill(const outlook::ContactFolderList& found, std::exception_ptr error);

    void SetAllChecked(bool on);
    void jvtvFoldersTreeClick(); // the recount
    void btnCheckAllClick();
    void btnUncheckAllClick();

    // The ticked folders that still have their records, in the tree's order.
    std::vector<FolderIds> TickedFolders() const;
    // The session the build opened; null before it or when it failed early.
    outlook::NameSpace* Session() const { return session_.get(); }
    // Frees every node's record; the first step of closing the window.
    void ReleaseRecords();

private:
    outlook::OutlookApplication& application_;
    CheckTree& tree_;
    FolderPageButtons& buttons_;
    bool built_ = false;
    std::shared_ptr<outlook::NameSpace> session_;
};

} // namespace wizard
