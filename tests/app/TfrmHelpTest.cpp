/*
 * Tests TfrmHelp: finding remote-support tools, opening their sites, when Send is enabled, and the
 * help request sent to the exchange server. The fixture opens a ParamsStore on an XML file in one
 * temporary folder. It builds the page's Links: HTTP options aimed at the local server, a fixed
 * request base and phone, that folder as the program folder, and a second temporary folder as the
 * only search path. The contact person typed on the page is written back to the params store and
 * restored on the next FormShow.
 */
#include "app/TfrmHelp.h"
#include "common/CodePage.h"
#include "data/ParamsStore.h"
#include "support/ScriptedPrompt.h"
#include "support/TempDir.h"
#include "support/TestExchangeServer.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using Endpoint = TestExchangeServer::Endpoint;

namespace {

// A tool counts as found only if its file can run. This writes a shell script with owner-only
// permissions, including execute.
void makeExecutable(const QString &path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\nexit 0\n");
    f.close();
    ASSERT_TRUE(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

// Registered as the https handler, so site buttons land here instead of in a browser.
// QDesktopServices calls "open" by name, so it must stay a slot.
class UrlCatcher : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> urls;

public slots:
    void open(const QUrl &url) { urls << url; }
};

class HelpPage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid() && m_path.isValid());
        m_params = std::make_unique<ParamsStore>(m_folder.file("regparams.xml"), QStringList{},
                                                 QStringLiteral("KASSA1"));
        // The XML store must be open before the page is built, since the page reads and saves the
        // contact person through it.
        m_params->openXml();
        TfrmHelp::Links links;
        links.http = [this] {
            HttpOptions o;
            o.baseUrl = m_server.baseUrl();
            o.connectTimeoutMs = 2000;
            o.requestTimeoutMs = 5000;
            return o;
        };
        links.requestBase = [] {
            HelpRequest r;
            // The padded user code checks that the request sends it trimmed.
            r.userCode = QStringLiteral(" 0123456789 ");
            r.regCode = 7;
            r.nameOrg = QStringLiteral("ООО Аптека");
            r.pointAddress = QStringLiteral("Тула, Мира 1");
            return r;
        };
        links.phoneOrg = [] { return QStringLiteral("+7 (4872) 12-34-56"); };
        links.programFolder = m_folder.path();
        links.searchPath = {m_path.path()};
        m_page = std::make_unique<TfrmHelp>(m_prompt, *m_params, links);
    }

    TempDir m_folder;
    TempDir m_path;
    ScriptedPrompt m_prompt;
    TestExchangeServer m_server;
    std::unique_ptr<ParamsStore> m_params;
    std::unique_ptr<TfrmHelp> m_page;
};

} // namespace

TEST_F(HelpPage, ToolsFoundInTheProgramFolderThenOnThePath)
{
    // TeamViewer beside the program, AnyDesk on PATH, Ammyy nowhere (a file
    // of its name that cannot run does not count).
    makeExecutable(m_folder.file("teamviewer"));
    makeExecutable(m_path.file("anydesk"));
    QFile notRunnable(m_folder.file("AA_V3"));
    ASSERT_TRUE(notRunnable.open(QIODevice::WriteOnly));
    notRunnable.close();
    m_page->FormShow();
    EXPECT_EQ(m_page->lblTool[0]->text(), "Найден");
    EXPECT_TRUE(m_page->btnRun[0]->isEnabled());
    EXPECT_EQ(m_page->lblTool[1]->text(), "Не найдено");
    EXPECT_FALSE(m_page->btnRun[1]->isEnabled());
    EXPECT_EQ(m_page->lblTool[2]->text(), "Найден");
    EXPECT_TRUE(m_page->btnRun[2]->isEnabled());
    EXPECT_EQ(findRemoteTool(remoteTools()[0], m_folder.path(), {m_path.path()}),
              m_folder.file("teamviewer"));
    EXPECT_EQ(findRemoteTool(remoteTools()[2], m_folder.path(), {m_path.path()}),
              m_path.file("anydesk"));

    // The program folder wins over PATH; "Проверить программы" sees changes.
    makeExecutable(m_path.file("AMMYY_Admin"));
    makeExecutable(m_folder.file("AMMYY_Admin"));
    m_page->btnCheck->click();
    EXPECT_EQ(m_page->lblTool[1]->text(), "Найден");
    EXPECT_EQ(findRemoteTool(remoteTools()[1], m_folder.path(), {m_path.path()}),
              m_folder.file("AMMYY_Admin"));
    // Removing tool 0's file is noticed on the next check, which also disables its run button.
    QFile::remove(m_folder.file("teamviewer"));
    m_page->btnCheck->click();
    EXPECT_EQ(m_page->lblTool[0]->text(), "Не найдено");
    EXPECT_FALSE(m_page->btnRun[0]->isEnabled());
}

TEST_F(HelpPage, SiteButtonsGoThroughTheDesktopBrowser)
{
    UrlCatcher catcher;
    // The handler is removed afterwards, so later tests get the default https handling.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
    for (int i = 0; i < 3; ++i)
        m_page->btnSite[i]->click();
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    ASSERT_EQ(catcher.urls.size(), 3);
    // Button i must open the site of remoteTools()[i].
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(catcher.urls[i], remoteTools()[size_t(i)].site);
}

TEST_F(HelpPage, SendIsEnabledOnlyWithContactPhoneAndMessage)
{
    m_page->FormShow();
    EXPECT_EQ(m_page->EditPhone->text(), "+7 (4872) 12-34-56");
    EXPECT_EQ(m_page->CBSubjectType->currentText(), "Прочее");
    struct Case
    {
        const char *fio;
        const char *phone;
        const char *text;
        bool enabled;
    };
    // A name or phone of only spaces disables Send, and so does an empty text. A text of one space
    // enables it, so only the name and phone are trimmed.
    const Case cases[] = {
        {"Иванова", "123", "Не печатает", true}, {"  ", "123", "Не печатает", false},
        {"Иванова", " ", "Не печатает", false},  {"Иванова", "123", "", false},
        {"Иванова", "123", " ", true},
    };
    for (const Case &c : cases) {
        m_page->EditFIO->setText(QString::fromUtf8(c.fio));
        m_page->EditPhone->setText(QString::fromUtf8(c.phone));
        m_page->MemoText->setPlainText(QString::fromUtf8(c.text));
        EXPECT_EQ(m_page->ButtonSend->isEnabled(), c.enabled)
            << c.fio << "|" << c.phone << "|" << c.text;
    }
}

TEST_F(HelpPage, TheRequestCarriesThePageAndRemembersTheContact)
{
    m_page->FormShow();
    m_page->EditFIO->setText(QStringLiteral("Петрова Анна"));
    m_page->EditPhone->setText(QStringLiteral("8-900-1"));
    // The chosen index itself is sent as TypeZapros, as the "2" below shows.
    m_page->CBSubjectType->setCurrentIndex(2);
    m_page->MemoText->setPlainText(QStringLiteral("Нет чека"));
    m_page->ButtonSend->click();

    const TestExchangeServer::Request r = m_server.lastRequest();
    EXPECT_EQ(r.path, "/client_scripts/version12/need_help.php");
    // The keys must appear in exactly this order in the query.
    EXPECT_EQ(r.queryKeys(),
              (QList<QByteArray>{"operation", "user_code", "reg_code", "NameOrg", "Contact",
                                 "Phone", "EMail", "PointAddress", "DopText", "TypeZapros"}));
    EXPECT_EQ(r.queryValue("user_code"), "0123456789");
    EXPECT_EQ(r.queryValue("reg_code"), "7");
    EXPECT_EQ(r.queryText("Contact"), "Петрова Анна");
    EXPECT_EQ(r.queryText("Phone"), "8-900-1");
    EXPECT_EQ(r.queryText("DopText"), "Нет чека");
    EXPECT_EQ(r.queryText("NameOrg"), "ООО Аптека");
    EXPECT_EQ(r.queryValue("TypeZapros"), "2");
    // Typed text travels as Windows-1251 bytes, percent-encoded.
    EXPECT_TRUE(r.target.contains("&Contact=%CF%E5%F2%F0%EE%E2%E0%20%C0%ED%ED%E0&"))
        << r.target.toStdString();
    ASSERT_EQ(m_prompt.messages().size(), 1u);
    EXPECT_EQ(m_prompt.messages()[0].text, "Ваш запрос отправлен успешно.");

    // The contact is kept for the next time the page shows.
    m_page->EditFIO->clear();
    m_page->FormShow();
    EXPECT_EQ(m_page->EditFIO->text(), "Петрова Анна");
    EXPECT_EQ(m_params->read("Params", "Контактное лицо"), "Петрова Анна");

    // An answer of "0" counts as a failed send, reported under the caption "Сообщение".
    m_server.setAnswer(Endpoint::NeedHelp, "0\r\n");
    m_prompt.clear();
    m_page->MemoText->setPlainText(QStringLiteral("Еще раз"));
    m_page->ButtonSend->click();
    ASSERT_EQ(m_prompt.messages().size(), 1u);
    EXPECT_EQ(m_prompt.messages()[0].text, "Не могу отправить запрос. Проверьте - есть ли у Вас "
                                           "подключение к Интернету. ");
    EXPECT_EQ(m_prompt.messages()[0].caption, "Сообщение");
}

#include "TfrmHelpTest.moc"
