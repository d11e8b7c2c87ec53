#pragma once

#include "exchange/ServerRequests.h"

#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWidget>

#include <array>
#include <functional>

class ParamsStore;
class Prompt;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// A remote-support tool: the Linux program names looked for, in order.
struct RemoteTool
{
    QString caption;
    QStringList programs;
    QUrl site;
};

// The remote-support tools of the help page. Each is looked for in the
// program folder first, then on PATH.
const std::array<RemoteTool, 3> &remoteTools();
// The found program's full path, or empty. `searchPath` empty: PATH.
QString findRemoteTool(const RemoteTool &tool, const QString &programFolder,
                       const QStringList &searchPath = {});

// The help page ("Помощь"): starts remote-support tools and sends a support
// request to the vendor.
class TfrmHelp : public QWidget
{
    Q_OBJECT

public:
    struct Links
    {
        // What the request is sent with, from the settings of the moment.
        std::function<HttpOptions()> http;
        std::function<HelpRequest()> requestBase; // codes, organisation, address
        std::function<QString()> phoneOrg;
        QString programFolder;
        QStringList searchPath; // empty: PATH
    };

    TfrmHelp(Prompt &prompt, ParamsStore &params, Links links, QWidget *parent = nullptr);

    // Runs each time the page becomes active.
    void FormShow();
    void checkPrograms();

    QLabel *lblTool[3];
    QPushButton *btnRun[3]; // btnRunTW, btnRunAmmyy, btnRunAnyDesk
    QPushButton *btnSite[3];
    QPushButton *btnCheck;
    QLineEdit *EditFIO;
    QLineEdit *EditPhone;
    QComboBox *CBSubjectType;
    QPlainTextEdit *MemoText;
    QPushButton *ButtonSend;

private:
    void updateSendEnabled();
    void ButtonSendClick();

    Prompt &m_prompt;
    ParamsStore &m_params;
    Links m_links;
    QString m_found[3];
};
