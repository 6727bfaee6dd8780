#include "wizard/Unit1.h"

#include "ui_AboutDlg.h"
#include "ui_Unit1.h"
#include "wizard/AboutDlg.h"
#include "wizard/ContactExistsDlg.h"
#include "wizard/Controls.h"
#include "wizard/JpegImage.h"
#include "wizard/TextCodec.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QKeyEvent>
#include <QLayout>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

#include <exception>

namespace wizard {

namespace {

const QString kContactsFileName = QStringLiteral("CONTACTS.XML");

void InstallFontSubstitutes() {
    // The forms name the font they were designed with; where it is missing, take the
    // closest metrics that a Linux desktop usually has.
    static const bool installed = [] {
        QFont::insertSubstitutions(QStringLiteral("Microsoft Sans Serif"),
                                   {QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"),
                                    QStringLiteral("Nimbus Sans"), QStringLiteral("DejaVu Sans")});
        return true;
    }();
    (void)installed;
}

bool IsContactsFileName(const QString& name) {
    if (name.size() != kContactsFileName.size())
        return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        char16_t c = name[i].unicode();
        if (c >= u'a' && c <= u'z')
            c = static_cast<char16_t>(c - u'a' + u'A');
        if (c != kContactsFileName[i].unicode())
            return false;
    }
    return true;
}

const QImage& WizardPicture() {
    static const QImage picture = LoadJpeg(QStringLiteral(":/wizard.jpg"));
    return picture;
}

} // namespace

bool IsContactsFileTarget(const QString& path) {
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    if (!info.isFile())
        return false;
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return IsContactsFileName(path.mid(slash + 1));
}

QString ContactsFileIn(const QString& folder) {
    const QDir dir(folder);
    if (dir.exists(kContactsFileName) && QFileInfo(dir.filePath(kContactsFileName)).isFile())
        return dir.filePath(kContactsFileName);
    // On a file system that tells letter case apart the file the user copied there may be
    // spelled otherwise; it is still the one file Velmora reads, so it is replaced, not joined.
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString& name : names)
        if (IsContactsFileName(name))
            return dir.filePath(name);
    return dir.filePath(kContactsFileName);
}

QString HomeStartFolder() {
    return QDir::homePath();
}

PspPlaces PspPlacesOf(const std::vector<psp::VelmoraDataFolder>& found) {
    PspPlaces places;
    if (!found.empty())
        places.DataFolder = FromPath(found.front().Path);
    for (const psp::VelmoraDataFolder& folder : found) {
        if (folder.ContactsFile) {
            places.ContactsFile = FromPath(*folder.ContactsFile);
            break;
        }
    }
    return places;
}

PspPlaces ConnectedPsp() {
    return PspPlacesOf(psp::FindVelmoraDataFolders());
}

TForm1::TForm1(ShellDialogs& shell, outlook::OutlookApplication& outlookApplication, QString homepage, QWidget* parent,
               PspLocator psp)
    : QDialog(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      ui(std::make_unique<Ui::TForm1>()), shell_(shell), OutlookApplication1_(outlookApplication),
      psp_(std::move(psp)) {
    InstallFontSubstitutes();
    ui->setupUi(this);
    setFixedSize(427, 355);
    // The pages get their real size from the layout, which sizes only the page shown;
    // fitting before that would measure the others at the designer's default size.
    layout()->activate();
    for (int i = 0; i < ui->PageControl1->count(); ++i)
        ui->PageControl1->widget(i)->resize(ui->PageControl1->size());
    FitTexts();
    // The log is read-only, yet the keyboard moves through it (Ctrl+End to its end).
    ui->mLog->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    move(357, 170);
    for (TImage* image : {ui->Image1, ui->Image2, ui->Image3})
        image->SetPicture(WizardPicture());

    JvSimpleXML1_.SetIndentString("    ");

    // Created after the main window and kept hidden until needed.
    frmContactExistsDlg_ = new TfrmContactExistsDlg(this);
    frmAbout_ = new TfrmAbout(shell_, std::move(homepage), this);

    folderTree_ =
        std::make_unique<outlook::ContactFolderTree>(OutlookApplication1_, *ui->jvtvFoldersTree, *this, folderState_);
    importRun_ = std::make_unique<import::ImportRun>(JvSimpleXML1_, *this, *frmContactExistsDlg_, importState_,
                                                     folderState_.OutlookSession);
    ConnectHandlers();
    FormCreate();
}

TForm1::~TForm1() {
    folderState_.ContactsFolder.clear();
    folderState_.OutlookSession.reset();
}

template <typename Handler> void TForm1::Guarded(Handler&& handler) {
    QString message;
    try {
        handler();
        return;
    } catch (const std::exception& error) {
        message = FromMessage(error.what());
    } catch (...) {
        message = QStringLiteral("An unknown error occurred.");
    }
    try {
        shell_.MessageBox(this, message, QString::fromLatin1(kApplicationTitle), MsgIcon::Error, MsgButtons::Ok);
    } catch (...) {
        // Not even the box could be shown; the event loop must still not see the error.
    }
}

void TForm1::ConnectHandlers() {
    auto on = [this](auto* sender, auto signal, void (TForm1::*handler)()) {
        connect(sender, signal, this, [this, handler] { Guarded([this, handler] { (this->*handler)(); }); });
    };
    on(ui->btnNext, &QPushButton::clicked, &TForm1::btnNextClick);
    on(ui->btnPrev, &QPushButton::clicked, &TForm1::btnPrevClick);
    on(ui->btnCancel, &QPushButton::clicked, &TForm1::btnCancelClick);
    on(ui->Button1, &QPushButton::clicked, &TForm1::Button1Click);
    on(ui->btnBrowse, &QPushButton::clicked, &TForm1::btnBrowseClick);
    on(ui->btnCheckAll, &QPushButton::clicked, &TForm1::btnCheckAllClick);
    on(ui->btnUncheckAll, &QPushButton::clicked, &TForm1::btnUncheckAllClick);
    on(ui->btnProcess, &QPushButton::clicked, &TForm1::btnProcessClick);
    on(ui->edtXMLFile, &QLineEdit::textChanged, &TForm1::edtXMLFileChange);
    on(ui->Label5, &TClickLabel::clicked, &TForm1::Label5Click);
    on(ui->Label6, &TClickLabel::clicked, &TForm1::Label6Click);
    on(ui->Label13, &TClickLabel::clicked, &TForm1::Label6Click);
    on(ui->Label9, &TClickLabel::clicked, &TForm1::Label9Click);
    on(ui->Label10, &TClickLabel::clicked, &TForm1::Label10Click);
    on(ui->jvtvFoldersTree, &TCheckTree::treeClicked, &TForm1::jvtvFoldersTreeClick);
    on(ui->jvtvFoldersTree, &TCheckTree::treeDoubleClicked, &TForm1::jvtvFoldersTreeDblClick);
    // Only the button that becomes selected runs the handler; re-selecting runs nothing.
    for (QRadioButton* radio : {ui->rdNew, ui->rdAppend}) {
        connect(radio, &QRadioButton::toggled, this, [this](bool checked) {
            UpdateRadioTabStops();
            if (checked)
                Guarded([this] { rdAppendClick(); });
        });
    }
    UpdateRadioTabStops();
}

void TForm1::UpdateRadioTabStops() {
    // Tab enters the group at the selected button, arrows move within it; a button that
    // is not selected still takes the focus from a click.
    for (QRadioButton* radio : {ui->rdNew, ui->rdAppend})
        radio->setFocusPolicy(radio->isChecked() ? Qt::StrongFocus : Qt::ClickFocus);
}

// ---- Start-up and shutdown -------------------------------------------------------------

void TForm1::FormCreate() {
    // The page area shows no tabs at all, so there is nothing to hide page by page.
    ui->PageControl1->setCurrentIndex(pgWelcome);
}

void TForm1::FormClose() {
    folderTree_->ReleaseRecords();
    try {
        OutlookApplication1_.Disconnect();
    } catch (...) {
        // Closing never reports a failed disconnect.
    }
}

void TForm1::closeEvent(QCloseEvent* event) {
    Guarded([this] { FormClose(); });
    event->accept();
}

void TForm1::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        if (ui->btnCancel->isVisible() && ui->btnCancel->isEnabled())
            ui->btnCancel->click();
        return;
    }
    // Enter: the focused push button, else the default button btnNext while it is
    // visible and enabled.
    QDialog::keyPressEvent(event);
}

// ---- Page flow --------------------------------------------------------------------------

int TForm1::CurrentPage() const {
    return ui->PageControl1->currentIndex();
}

void TForm1::SetCurrentPage(int page) {
    ui->PageControl1->setCurrentIndex(page);
}

void TForm1::SetHeaderVisible(bool on) {
    ui->Shape1->setVisible(on);
    ui->pnlHeader->setVisible(on);
    // The page area takes the band's room at once, not at the next turn of the event loop.
    layout()->activate();
}

void TForm1::SetHeaderTexts(const char* bold, const char* regular) {
    ui->lblhdrboldtext->setText(QString::fromLatin1(bold));
    ui->lblhdrtext->setText(QString::fromLatin1(regular));
    // Each page brings its own header texts, measured afresh.
    FitLabel(ui->lblhdrboldtext, this);
    FitLabel(ui->lblhdrtext, this);
}

void TForm1::FitTexts() {
    AutoSizeLabels(this);
}

void TForm1::btnNextClick() {
    const int p = CurrentPage();
    if ((p == pgProcess && !ui->cbViewXML->isChecked()) || p == pgPreview) {
        SetCurrentPage(pgSave);
    } else if (p == pgPreferences) {
        importRun_->EnterProcessPage();
        SetCurrentPage(pgProcess);
    } else if (p != pgSave) {
        SetCurrentPage(p + 1);
    } else if (SaveContactsFile()) {
        SetCurrentPage(pgFinished);
    }
    UpdatePage();
}

void TForm1::btnPrevClick() {
    const int p = CurrentPage();
    if (p == pgSave && !ui->cbViewXML->isChecked())
        SetCurrentPage(pgProcess);
    else if (p > pgWelcome && p <= pgSave)
        SetCurrentPage(p - 1);
    UpdatePage();
}

void TForm1::btnCancelClick() {
    const int p = CurrentPage();
    if (p == pgCancelled) {
        close();
    } else if (p == pgFinished) {
        if (ui->cbShowFolderOnClose->isChecked())
            shell_.OpenFolder(FromPath(folderState_.ContactsFolder));
        close();
    } else {
        SetCurrentPage(pgCancelled);
    }
    UpdatePage();
}

void TForm1::UpdatePage() {
    switch (CurrentPage()) {
    case pgWelcome:
        SetHeaderVisible(false);
        ui->btnPrev->setEnabled(false);
        SetNextEnabled(true);
        break;
    case pgTarget:
        SetHeaderVisible(true);
        SetHeaderTexts("Create a new file or edit an existing one ?", "What do you want to do ?");
        ui->btnPrev->setEnabled(true);
        rdAppendClick();
        break;
    case pgFolders:
        SetHeaderTexts("Contacts folders selection.", "Select the folders to include in the import process.");
        if (folderState_.Tag == 0) {
            folderTree_->FillFoldersTree();
            // A failed build has closed the window already.
            if (isVisible() && OutlookApplication1_.Connected()) {
                ReportOpenFailures();
                ReportWarnings();
            }
        } else {
            folderTree_->FillFoldersTree();
        }
        break;
    case pgPreferences:
        SetHeaderTexts("Preferences", "Set your preferences here.");
        SetNextEnabled(true);
        break;
    case pgProcess:
        SetHeaderTexts("Generate the contacts list.",
                       "Click on 'Proceed' if you're ok with your settings. Else click on 'Previous'.");
        ui->btnNext->setText(QStringLiteral("Next >"));
        break;
    case pgPreview:
        ShowGeneratedXml();
        SetHeaderTexts("Generated XML Code.", "Here is the generated XML code. Click on 'Previous' to make changes.");
        ui->btnNext->setText(QStringLiteral("Next >"));
        break;
    case pgSave:
        SetHeaderTexts("Save the generated contacts file.", "Click on 'Save' to save the contacts file.");
        ui->btnNext->setText(QStringLiteral("Save"));
        break;
    case pgCancelled:
    case pgFinished:
        SetHeaderVisible(false);
        ui->btnPrev->setVisible(false);
        ui->btnNext->setVisible(false);
        ui->btnCancel->setText(QStringLiteral("Close"));
        break;
    default:
        break;
    }
}

// ---- Target-file and preferences pages ----------------------------------------------------

void TForm1::rdAppendClick() {
    const bool append = ui->rdAppend->isChecked();
    // The contacts file of a connected PSP is the one most users mean; the box still
    // takes whatever they type or browse to instead.
    if (append && ui->edtXMLFile->text().isEmpty() && psp_) {
        const QString found = psp_().ContactsFile;
        if (!found.isEmpty()) {
            ui->edtXMLFile->setText(found);
        }
    }
    ui->edtXMLFile->setEnabled(append);
    ui->btnBrowse->setEnabled(append);
    edtXMLFileChange();
}

void TForm1::edtXMLFileChange() {
    const QString text = ui->edtXMLFile->text();
    if (!ui->rdAppend->isChecked()) {
        SetNextEnabled(true);
        return;
    }
    SetNextEnabled(IsContactsFileTarget(text));
}

void TForm1::btnBrowseClick() {
    OpenFileRequest request;
    request.Title = QStringLiteral("Locate your CONTACTS.XML");
    request.Filter = QStringLiteral("Velmora Contacts File (CONTACTS.XML)");
    request.FileName = FromPath(openDialogFileName_);
    const std::optional<QString> chosen = shell_.OpenFile(this, request);
    if (!chosen)
        return;
    openDialogFileName_ = ToPath(*chosen);
    // Setting the text the box already holds changes nothing, and then runs nothing.
    ui->edtXMLFile->setText(*chosen);
}

void TForm1::Label5Click() {
    ui->rdNew->setChecked(true);
}

void TForm1::Label6Click() {
    ui->rdAppend->setChecked(true);
}

void TForm1::Label9Click() {
    ui->cbAddNoEmails->setChecked(!ui->cbAddNoEmails->isChecked());
}

void TForm1::Label10Click() {
    ui->cbUseEmail->setChecked(!ui->cbUseEmail->isChecked());
}

// ---- Folders page -----------------------------------------------------------------------

void TForm1::btnCheckAllClick() {
    folderTree_->btnCheckAllClick();
}

void TForm1::btnUncheckAllClick() {
    folderTree_->btnUncheckAllClick();
}

void TForm1::jvtvFoldersTreeClick() {
    folderTree_->jvtvFoldersTreeClick();
}

void TForm1::jvtvFoldersTreeDblClick() {}

// ---- Process page -----------------------------------------------------------------------

void TForm1::btnProcessClick() {
    try {
        importRun_->btnProcessClick();
    } catch (...) {
        ReportWarnings();
        throw;
    }
    ReportWarnings();
}

void TForm1::ReportOpenFailures() {
    const std::vector<std::string> failures = OutlookApplication1_.OpenFailures();
    if (failures.empty())
        return;
    QString text = QStringLiteral("These Outlook data files cannot be read; their folders are not listed:");
    for (const std::string& failure : failures)
        text += QLatin1Char('\n') + FromMessage(failure);
    shell_.MessageBox(this, text, QString::fromLatin1(kApplicationTitle), MsgIcon::Error, MsgButtons::Ok);
}

void TForm1::ReportWarnings() {
    const std::vector<std::string> warnings = OutlookApplication1_.TakeWarnings();
    if (warnings.empty())
        return;
    QStringList lines;
    for (const std::string& warning : warnings)
        lines.append(FromMessage(warning));
    shell_.MessageBox(this, lines.join(QLatin1Char('\n')), QString::fromLatin1(kApplicationTitle), MsgIcon::Warning,
                      MsgButtons::Ok);
}

// ---- Preview, save and finish -------------------------------------------------------------

void TForm1::ShowGeneratedXml() {
    std::string bytes;
    TStringSink sink(bytes);
    JvSimpleXML1_.WriteDocument(sink);
    if (bytes.empty())
        return;
    // One line per CR, LF or CR LF; a break at the very end starts no further line.
    QStringList lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '\r' && bytes[i] != '\n')
            continue;
        lines.append(FromAnsi(bytes.substr(start, i - start)));
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < bytes.size())
        lines.append(FromAnsi(bytes.substr(start)));
    ui->mXML->setPlainText(lines.join(QLatin1Char('\n')));
}

bool TForm1::SaveContactsFile() {
    std::string& folder = folderState_.ContactsFolder;
    if (!folder.empty() && !QFileInfo(FromPath(folder)).isDir())
        folder.clear();
    // With nothing preset the browser starts where the user keeps files, not wherever
    // the program happened to be started from.
    QString start = FromPath(folder);
    if (start.isEmpty() && psp_)
        start = psp_().DataFolder;
    if (start.isEmpty())
        start = HomeStartFolder();
    const std::optional<QString> chosen =
        shell_.BrowseForFolder(this, QStringLiteral("Contacts file destination folder :"), start);
    if (!chosen)
        return false;
    folder = ToPath(*chosen);
    const QString target = ContactsFileIn(*chosen);
    if (QFileInfo::exists(target) &&
        shell_.MessageBox(this, QStringLiteral("This folder already contains a Velmora contacts file. Overwrite it?"),
                          QStringLiteral("Overwrite the contacts file ?"), MsgIcon::Warning,
                          MsgButtons::YesNo) != import::mrYes)
        return false;
    JvSimpleXML1_.WriteDocumentFile(ToPath(target));
    return true;
}

// ---- About ------------------------------------------------------------------------------

void TForm1::Button1Click() {
    if (frmAbout_->Tag != 1) {
        frmAbout_->Controls().lblVersion->setText(QStringLiteral("Version ") +
                                                  QString::fromStdU16String(std::u16string(AppVersion)));
        frmAbout_->Controls().lblVersion->adjustSize();
        frmAbout_->Tag = 1;
    }
    frmAbout_->exec();
}

// ---- What the folder tree and the import run see of the window ----------------------------

bool TForm1::NewFileMode() const {
    return ui->rdNew->isChecked();
}

void TForm1::SetNextEnabled(bool on) {
    // Disabling the focused Next would hand the focus on to Cancel, where the user's next
    // Enter would end the wizard; it goes into the page instead.
    if (!on && ui->btnNext->hasFocus())
        MoveFocusIntoPage();
    ui->btnNext->setEnabled(on);
}

void TForm1::MoveFocusIntoPage() {
    QWidget* page = ui->PageControl1->currentWidget();
    for (QWidget* w = ui->btnNext->nextInFocusChain(); w != ui->btnNext; w = w->nextInFocusChain()) {
        if (page->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && w->isEnabled() &&
            w->isVisibleTo(page)) {
            w->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    // A page without any control: the bar's first button, which never ends the wizard.
    ui->Button1->setFocus(Qt::OtherFocusReason);
}

void TForm1::SetCheckAllEnabled(bool on) {
    ui->btnCheckAll->setEnabled(on);
}

void TForm1::SetUncheckAllEnabled(bool on) {
    ui->btnUncheckAll->setEnabled(on);
}

void TForm1::ShowErrorBox(const std::string& text, const std::string& caption) {
    // The box that ends the wizard says which data files failed and why, one per line.
    QString shown = FromAnsi(text);
    for (const std::string& failure : OutlookApplication1_.OpenFailures())
        shown += QLatin1Char('\n') + FromMessage(failure);
    shell_.MessageBox(this, shown, FromAnsi(caption), MsgIcon::Error, MsgButtons::Ok);
}

void TForm1::CloseMainWindow() {
    close();
}

bool TForm1::AppendMode() const {
    return ui->rdAppend->isChecked();
}

std::string TForm1::XmlFileName() const {
    return ToPath(ui->edtXMLFile->text());
}

bool TForm1::AddNoEmails() const {
    return ui->cbAddNoEmails->isChecked();
}

bool TForm1::UseEmail() const {
    return ui->cbUseEmail->isChecked();
}

outlook::CheckTree& TForm1::FoldersTree() {
    return *ui->jvtvFoldersTree;
}

void TForm1::ClearLog() {
    ui->mLog->clear();
    logLineCount_ = 0;
}

void TForm1::AddLogLine(const std::string& line) {
    // Like a console, the log follows its end unless the user has scrolled up to read.
    QScrollBar* bar = ui->mLog->verticalScrollBar();
    const bool follow = bar->value() >= bar->maximum();
    // A fresh document already holds one empty block, so the first line goes into it;
    // every later line opens a block of its own, empty lines included.
    QTextCursor cursor(ui->mLog->document());
    cursor.movePosition(QTextCursor::End);
    if (logLineCount_ > 0)
        cursor.insertBlock();
    cursor.insertText(FromAnsi(line));
    ++logLineCount_;
    if (follow) {
        ui->mLog->moveCursor(QTextCursor::End);
        bar->setValue(bar->maximum());
    }
}

QStringList TForm1::LogLines() const {
    QStringList lines;
    if (logLineCount_ == 0)
        return lines;
    for (QTextBlock block = ui->mLog->document()->begin(); block.isValid(); block = block.next())
        lines.append(block.text());
    return lines;
}

void TForm1::SetProcessEnabled(bool on) {
    ui->btnProcess->setEnabled(on);
}

void TForm1::ShowInformationBox(const std::string& text, const std::string& caption) {
    shell_.MessageBox(this, FromAnsi(text), FromAnsi(caption), MsgIcon::Information, MsgButtons::Ok);
}

} // namespace wizard
