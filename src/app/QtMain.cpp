// Program entry: the application, its three windows and the Outlook they read.
#include "ProgramInfo.h"
#include "outlook/CodePage.h"
#include "outlook/ReadingWatch.h"
#include "outlook/files/DataFileOutlook.h"
#include "outlook/files/DataFiles.h"
#include "wizard/qt/AboutDlg.h"
#include "wizard/qt/LargeBlocks.h"
#include "wizard/qt/QtShellDialogs.h"
#include "wizard/qt/TextCodec.h"
#include "wizard/qt/Unit1.h"

#include <QApplication>
#include <QIcon>

#include <filesystem>
#include <string>
#include <vector>

int main(int argc, char* argv[]) {
    wizard::MapLargeBlocks();
    QApplication application(argc, argv);
    // The title of the application's own boxes; the window keeps its longer caption.
    QApplication::setApplicationName(QString::fromLatin1(wizard::kApplicationTitle));
    QApplication::setApplicationVersion(QString::fromStdU16String(wizard::AppVersion));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/kvx_importer.png")));

    // What remains after Qt has taken its own options names Outlook data files.
    std::vector<std::filesystem::path> dataFiles;
    const QStringList arguments = QApplication::arguments();
    for (qsizetype i = 1; i < arguments.size(); ++i)
        dataFiles.push_back(wizard::ToPath(arguments[i]));

    wizard::QtShellDialogs shell;
    QWidget* dialogParent = nullptr;
    // The data files open beside the window; what they ask the user is asked on the
    // window's thread, and not at all once the user has cancelled the opening.
    const wizard::WindowThread windowThread([](std::function<void()> task) {
        QMetaObject::invokeMethod(
            qApp, [task = std::move(task)] { task(); }, Qt::QueuedConnection);
    });
    auto readingStop = [] {
        const outlook::ReadingWatch* watch = outlook::CurrentReadingWatch();
        return watch != nullptr ? watch->Stop : nullptr;
    };
    outlook::files::DataFileOutlook outlook(
        std::move(dataFiles), outlook::files::DataFileOutlook::DefaultDataFileFolder(),
        [&]() -> std::optional<std::filesystem::path> {
            return windowThread
                .Ask<std::optional<std::filesystem::path>>(
                    [&]() -> std::optional<std::filesystem::path> {
                        wizard::FileDialogRequest request;
                        request.Title = QStringLiteral("Locate your Outlook data file");
                        request.Filter =
                            QStringLiteral("Contacts (*.pst *.ost *.vcf *.csv);;Outlook Data Files (*.pst *.ost);;"
                                           "vCard Files (*.vcf);;CSV Files (*.csv)");
                        const std::optional<QString> chosen = shell.OpenFile(dialogParent, request);
                        if (!chosen)
                            return std::nullopt;
                        return wizard::ToPath(*chosen);
                    },
                    readingStop())
                .value_or(std::nullopt);
        },
        [](std::vector<std::filesystem::path> paths) {
            return outlook::files::MakeDataFileApplication(std::move(paths));
        },
        // A picked file that cannot be read: why, then the dialog again.
        [&](const std::string& reason) {
            windowThread.Ask<bool>(
                [&] {
                    shell.MessageBox(dialogParent, QString::fromStdString(outlook::MessageToUtf8(reason)),
                                     QString::fromLatin1(wizard::kApplicationTitle), wizard::MsgIcon::Error,
                                     wizard::MsgButtons::Ok);
                    return true;
                },
                readingStop());
        });

    // Where the save's folder browser opens when no folder is preset. This is the place
    // to offer a connected PSP's Data folder before the home folder.

    wizard::TForm1 form(shell, outlook, QStringLiteral(KVX_HOMEPAGE), nullptr, wizard::ConnectedPsp,
                        wizard::MakeThreadRunner());
    dialogParent = &form;
    form.show();
    return QApplication::exec();
}
