// The desktop's own dialogs and file manager behind ShellDialogs.
#pragma once

#include "wizard/qt/ShellDialogs.h"

namespace wizard {

// Has no data members, so no call depends on an earlier one.
class QtShellDialogs : public ShellDialogs {
public:
    // With YesNo, any answer but Yes comes back as No, Esc included; otherwise the result is Ok
    // however the box closes.
    ModalResult MessageBox(QWidget* parent, const QString& text, const QString& caption, MsgIcon icon,
                           MsgButtons buttons) override;
    std::optional<QString> OpenFile(QWidget* parent, const FileDialogRequest& request) override;
    std::optional<QString> BrowseForFolder(QWidget* parent, const QString& title,
                                           const QString& initialFolder) override;
    void OpenFolder(const QString& path) override;
    void OpenUrl(const QString& url) override;
};

} // namespace wizard
