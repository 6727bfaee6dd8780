// A ShellDialogs that records what the wizard asks and answers from a script.
#pragma once

#include "wizard/ShellDialogs.h"

#include <QString>
#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <vector>

namespace wizard::test {

struct ShownMessage {
    QString Text;
    QString Caption;
    MsgIcon Icon;
    MsgButtons Buttons;
};

class ScriptedShell : public ShellDialogs {
public:
    int MessageBox(QWidget*, const QString& text, const QString& caption, MsgIcon icon, MsgButtons buttons) override {
        Messages.push_back({text, caption, icon, buttons});
        if (buttons == MsgButtons::Ok)
            return wizard::mrOk;
        if (YesNoAnswers.empty()) {
            ADD_FAILURE() << "unscripted question: " << text.toStdString();
            return wizard::mrNo;
        }
        const int answer = YesNoAnswers.front();
        YesNoAnswers.pop_front();
        return answer;
    }
    std::optional<QString> OpenFile(QWidget*, const FileDialogRequest& request) override {
        OpenFileRequests.push_back(request);
        if (OpenFileAnswers.empty()) {
            ADD_FAILURE() << "unscripted open-file dialog: " << request.Title.toStdString();
            return std::nullopt;
        }
        auto answer = OpenFileAnswers.front();
        OpenFileAnswers.pop_front();
        return answer;
    }
    std::optional<QString> BrowseForFolder(QWidget*, const QString& title, const QString& initialFolder) override {
        BrowserTitles.push_back(title);
        BrowserInitialFolders.push_back(initialFolder);
        if (FolderAnswers.empty()) {
            ADD_FAILURE() << "unscripted folder browser";
            return std::nullopt;
        }
        auto answer = FolderAnswers.front();
        FolderAnswers.pop_front();
        return answer;
    }
    void OpenFolder(const QString& path) override { OpenedFolders.push_back(path); }
    void OpenUrl(const QString& url) override { OpenedUrls.push_back(url); }

    std::vector<ShownMessage> Messages;
    std::deque<int> YesNoAnswers;
    std::vector<FileDialogRequest> OpenFileRequests;
    std::deque<std::optional<QString>> OpenFileAnswers;
    std::vector<QString> BrowserTitles;
    std::vector<QString> BrowserInitialFolders;
    std::deque<std::optional<QString>> FolderAnswers;
    std::vector<QString> OpenedFolders;
    std::vector<QString> OpenedUrls;
};

} // namespace wizard::test
