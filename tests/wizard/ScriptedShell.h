// A ShellDialogs that records what the wizard asks and answers from a script.
#pragma once

#include "ScriptedAnswers.h"
#include "wizard/qt/ShellDialogs.h"

#include <QString>
#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <vector>

namespace wizard::test {

// Keeps the arguments of one message box by value, so a test can check them after the call has
// returned.
struct ShownMessage {
    QString Text;
    QString Caption;
    MsgIcon Icon;
    MsgButtons Buttons;
};

// Opens no window. Each question is recorded before its answer is taken, so the order of use is:
// queue the answers, click whatever opens the dialog, then check the records. Messages and
// requests are kept in the order they came.
class ScriptedShell : public ShellDialogs {
public:
    ModalResult MessageBox(QWidget*, const QString& text, const QString& caption, MsgIcon icon,
                           MsgButtons buttons) override {
        Messages.push_back({text, caption, icon, buttons});
        return kvxtest::AnswerMessageBox(YesNoAnswers, buttons, text.toStdString());
    }
    std::optional<QString> OpenFile(QWidget*, const FileDialogRequest& request) override {
        OpenFileRequests.push_back(request);
        return OpenFileAnswers.Take("open-file dialog: " + request.Title.toStdString());
    }
    std::optional<QString> BrowseForFolder(QWidget*, const QString& title, const QString& initialFolder) override {
        BrowserTitles.push_back(title);
        BrowserInitialFolders.push_back(initialFolder);
        return FolderAnswers.Take("folder browser");
    }
    // Folders and addresses are only noted, so a test starts no file manager or web browser.
    void OpenFolder(const QString& path) override { OpenedFolders.push_back(path); }
    void OpenUrl(const QString& url) override { OpenedUrls.push_back(url); }

    std::vector<ShownMessage> Messages;
    kvxtest::ScriptedAnswers<ModalResult> YesNoAnswers;
    std::vector<FileDialogRequest> OpenFileRequests;
    kvxtest::ScriptedAnswers<std::optional<QString>> OpenFileAnswers;
    std::vector<QString> BrowserTitles;
    std::vector<QString> BrowserInitialFolders;
    // An entry of std::nullopt means that the user cancels the folder browser; a path means that
    // folder was chosen.
    kvxtest::ScriptedAnswers<std::optional<QString>> FolderAnswers;
    std::vector<QString> OpenedFolders;
    std::vector<QString> OpenedUrls;
};

} // namespace wizard::test
