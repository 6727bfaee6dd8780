// The desktop of a user who moves the wizard forward at every question: Yes and OK to
// every box, the given folder to the folder browser, no file picked.
#pragma once

#include "wizard/qt/ShellDialogs.h"

#include <QString>

#include <optional>

namespace wizard {

class ForwardShell : public ShellDialogs {
public:
    explicit ForwardShell(QString folder) : folder_(std::move(folder)) {}
    ModalResult MessageBox(QWidget*, const QString&, const QString&, MsgIcon, MsgButtons buttons) override {
        return buttons == MsgButtons::YesNo ? ModalResult::Yes : ModalResult::Ok;
    }
    std::optional<QString> OpenFile(QWidget*, const FileDialogRequest&) override { return std::nullopt; }
    std::optional<QString> BrowseForFolder(QWidget*, const QString&, const QString&) override { return folder_; }
    void OpenFolder(const QString&) override {}
    void OpenUrl(const QString&) override {}

private:
    QString folder_;
};

} // namespace wizard
