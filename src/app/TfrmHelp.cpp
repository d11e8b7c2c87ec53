/*
 * Builds the help page: a grid of three remote-support tools, each with a found or not-found
 * label, a start button and a site button, and below it a support-request form. remoteTools holds
 * the fixed list, findRemoteTool resolves one entry to a program path, and checkPrograms stores
 * those paths in m_found, which the start buttons read, so starting always uses the result of the
 * last check. FormShow fills the phone from a callback and the contact from the stored parameters,
 * then checks the tools again. Sending stores the contact, fills a HelpRequest on top of the base
 * the links supply and hands it to SendHelpRequest.
 */
#include "TfrmHelp.h"

#include "common/Prompt.h"
#include "data/ParamsStore.h"
#include "data/fb/Fb.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace {

const QString kParams = QStringLiteral("Params");
const QString kContact = QStringLiteral("Контактное лицо");
// Object names of the three start buttons, in the order of remoteTools().
const char *const kRunNames[3] = {"btnRunTW", "btnRunAmmyy", "btnRunAnyDesk"};

} // namespace

// A function-local static, built on the first call and shared by every caller; its order gives the
// rows of the page and the indexes into kRunNames, lblTool, btnRun, btnSite and m_found.
const std::array<RemoteTool, 3> &remoteTools()
{
    // Ammyy Admin has no Linux build: the names are those of a start script
    // an administrator may put beside the program (e.g. running it in Wine).
    static const std::array<RemoteTool, 3> tools = {{
        {QStringLiteral("TeamViewer"),
         {QStringLiteral("teamviewer-qs"), QStringLiteral("teamviewer")},
         QUrl(QStringLiteral("https://www.teamviewer.com/ru/download/linux/"))},
        {QStringLiteral("Ammyy Admin"),
         {QStringLiteral("AA_V3"), QStringLiteral("AMMYY_Admin")},
         QUrl(QStringLiteral("https://www.ammyy.com/ru/downloads.html"))},
        {QStringLiteral("AnyDesk"),
         {QStringLiteral("anydesk")},
         QUrl(QStringLiteral("https://anydesk.com/ru/downloads/linux"))},
    }};
    return tools;
}

// Two passes: every name is tried in the program folder before any name is searched on the path,
// so a copy beside the program wins over an installed one; within a pass the first listed name
// wins.
QString findRemoteTool(const RemoteTool &tool, const QString &programFolder,
                       const QStringList &searchPath)
{
    for (const QString &name : tool.programs) {
        const QFileInfo here(QDir(programFolder).filePath(name));
        // A file that exists but is not executable is skipped and the search goes on.
        if (here.isFile() && here.isExecutable())
            return here.absoluteFilePath();
    }
    for (const QString &name : tool.programs) {
        // With an empty searchPath, QStandardPaths::findExecutable searches the system PATH.
        const QString found = QStandardPaths::findExecutable(name, searchPath);
        if (!found.isEmpty())
            return found;
    }
    return {};
}

TfrmHelp::TfrmHelp(Prompt &prompt, ParamsStore &params, Links links, QWidget *parent)
    : QWidget(parent), m_prompt(prompt), m_params(params), m_links(std::move(links))
{
    setObjectName(QStringLiteral("frmHelp"));
    auto *layout = new QVBoxLayout(this);
    auto *tools = new QGroupBox(QStringLiteral("Удаленная помощь"), this);
    auto *grid = new QGridLayout(tools);
    for (int i = 0; i < 3; ++i) {
        const RemoteTool &tool = remoteTools()[size_t(i)];
        grid->addWidget(new QLabel(tool.caption, tools), i, 0);
        lblTool[i] = new QLabel(tools);
        grid->addWidget(lblTool[i], i, 1);
        btnRun[i] = new QPushButton(QStringLiteral("Запустить"), tools);
        btnRun[i]->setObjectName(QString::fromLatin1(kRunNames[i]));
        grid->addWidget(btnRun[i], i, 2);
        btnSite[i] = new QPushButton(QStringLiteral("  Перейти на сайт"), tools);
        grid->addWidget(btnSite[i], i, 3);
        // Uses the path from the last checkPrograms; before any check, or when nothing was found,
        // the click does nothing. The program starts detached, with the program folder as its
        // working directory.
        connect(btnRun[i], &QPushButton::clicked, this, [this, i] {
            if (!m_found[i].isEmpty())
                QProcess::startDetached(m_found[i], {}, m_links.programFolder);
        });
        connect(btnSite[i], &QPushButton::clicked, this,
                [i] { QDesktopServices::openUrl(remoteTools()[size_t(i)].site); });
    }
    // The check button takes the whole row below the three tools, spanning all four columns.
    btnCheck = new QPushButton(QStringLiteral("Проверить программы"), tools);
    grid->addWidget(btnCheck, 3, 0, 1, 4);
    connect(btnCheck, &QPushButton::clicked, this, &TfrmHelp::checkPrograms);
    layout->addWidget(tools);

    auto *request = new QGroupBox(QStringLiteral("Запрос в службу поддержки"), this);
    auto *form = new QFormLayout(request);
    EditFIO = new QLineEdit(request);
    EditFIO->setObjectName(QStringLiteral("EditFIO"));
    EditPhone = new QLineEdit(request);
    EditPhone->setObjectName(QStringLiteral("EditPhone"));
    CBSubjectType = new QComboBox(request);
    CBSubjectType->setObjectName(QStringLiteral("CBSubjectType"));
    // The item index, not its text, goes into the request as typeZapros, so this order must be
    // kept.
    CBSubjectType->addItems({QStringLiteral("Прочее"), QStringLiteral("Техническая проблема"),
                             QStringLiteral("Регистрация организации"),
                             QStringLiteral("Неправильное сведение")});
    MemoText = new QPlainTextEdit(request);
    MemoText->setObjectName(QStringLiteral("MemoText"));
    ButtonSend = new QPushButton(QStringLiteral("Отправить запрос"), request);
    ButtonSend->setObjectName(QStringLiteral("ButtonSend"));
    form->addRow(QStringLiteral("Контактное лицо"), EditFIO);
    form->addRow(QStringLiteral("Телефон"), EditPhone);
    form->addRow(QStringLiteral("Причина"), CBSubjectType);
    form->addRow(QStringLiteral("Сообщение"), MemoText);
    form->addRow(ButtonSend);
    layout->addWidget(request);
    layout->addStretch();

    connect(EditFIO, &QLineEdit::textChanged, this, &TfrmHelp::updateSendEnabled);
    connect(EditPhone, &QLineEdit::textChanged, this, &TfrmHelp::updateSendEnabled);
    connect(MemoText, &QPlainTextEdit::textChanged, this, &TfrmHelp::updateSendEnabled);
    connect(ButtonSend, &QPushButton::clicked, this, &TfrmHelp::ButtonSendClick);
    // With all fields empty at construction, this starts the send button disabled.
    updateSendEnabled();
}

void TfrmHelp::FormShow()
{
    // Without a phone callback the field is cleared.
    EditPhone->setText(m_links.phoneOrg ? m_links.phoneOrg() : QString());
    try {
        // The contact stored by the last send; when reading fails the field keeps what it held.
        EditFIO->setText(m_params.read(kParams, kContact));
    } catch (const fb::Error &) {
        // The contact is typed again; nothing else depends on it.
    }
    // The tools are looked for again on every showing, so one installed in the meantime is found.
    checkPrograms();
}

void TfrmHelp::checkPrograms()
{
    for (int i = 0; i < 3; ++i) {
        m_found[i] =
            findRemoteTool(remoteTools()[size_t(i)], m_links.programFolder, m_links.searchPath);
        const bool found = !m_found[i].isEmpty();
        lblTool[i]->setText(found ? QStringLiteral("Найден") : QStringLiteral("Не найдено"));
        lblTool[i]->setStyleSheet(found ? QStringLiteral("color: green")
                                        : QStringLiteral("color: red"));
        btnRun[i]->setEnabled(found);
    }
}

void TfrmHelp::updateSendEnabled()
{
    // Name and phone must hold something other than blanks, but the message only has to be
    // non-empty, so a message of spaces alone enables sending.
    ButtonSend->setEnabled(!EditFIO->text().trimmed().isEmpty() &&
                           !EditPhone->text().trimmed().isEmpty() &&
                           !MemoText->toPlainText().isEmpty());
}

void TfrmHelp::ButtonSendClick()
{
    try {
        // Stored before sending, so the next FormShow offers the contact even if the request then
        // fails.
        m_params.write(kParams, kContact, EditFIO->text());
    } catch (const fb::Error &) {
        // The request matters more than remembering who sent it.
    }
    // The callback supplies the fields that are not on this form; contact, phone, text and type
    // are then taken from the form, overwriting anything the base held.
    HelpRequest request = m_links.requestBase ? m_links.requestBase() : HelpRequest();
    request.contact = EditFIO->text();
    request.phone = EditPhone->text();
    request.text = MemoText->toPlainText();
    request.typeZapros = CBSubjectType->currentIndex();
    // Without an http callback, default-constructed HttpOptions are used; reporting the outcome is
    // left to SendHelpRequest and the prompt.
    SendHelpRequest(m_links.http ? m_links.http() : HttpOptions(), request, m_prompt);
}
