/*
 * Sends one DataMatrix code to the code-check service and prints the request and the raw answer
 * into a read-only text box. runForUnit reads the unit's code, trade name and maker in its own
 * transaction, then builds the dialog, hands it the code with setCode and runs it modally.
 * showEvent starts a short single-shot timer, and Timer1Timer builds the URL and the JSON body,
 * posts them with the token header and appends the outcome. The dialog keeps a copy of the query
 * and the code between these calls.
 */
#include "TfrmCodesCheck.h"

#include "data/fb/Fb.h"
#include "exchange/HttpFunctions.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Frames the service's answer in the text box.
const QString kSeparator = QStringLiteral("=======================");

} // namespace

TfrmCodesCheck::TfrmCodesCheck(const CodesQuery &query, QWidget *parent)
    : QDialog(parent), m_query(query)
{
    setObjectName(QStringLiteral("frmCodesCheck"));
    setWindowTitle(QStringLiteral("Запрос в ЧЗ"));
    auto *root = new QVBoxLayout(this);
    lblTradeName = new QLabel(this);
    lblTradeName->setObjectName(QStringLiteral("lblTradeName"));
    QFont bold = lblTradeName->font();
    bold.setBold(true);
    lblTradeName->setFont(bold);
    lblFabrName = new QLabel(this);
    lblFabrName->setObjectName(QStringLiteral("lblFabrName"));
    memResult = new QPlainTextEdit(this);
    memResult->setObjectName(QStringLiteral("memResult"));
    memResult->setReadOnly(true);
    btnClose = new QPushButton(QStringLiteral("Закрыть"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    root->addWidget(lblTradeName);
    root->addWidget(lblFabrName);
    root->addWidget(memResult, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnClose);
    root->addLayout(buttons);
    resize(700, 500);

    // The short delay lets the dialog appear before the blocking post in Timer1Timer starts.
    Timer1.setSingleShot(true);
    Timer1.setInterval(kStartDelayMs);
    connect(&Timer1, &QTimer::timeout, this, &TfrmCodesCheck::Timer1Timer);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
}

void TfrmCodesCheck::setCode(const QString &dataMatrixCode, const QString &tradeName,
                             const QString &fabrName)
{
    // Kept until the timer fires, so setCode has to run before the dialog is shown.
    m_code = dataMatrixCode;
    lblTradeName->setText(tradeName);
    lblFabrName->setText(fabrName);
}

QString TfrmCodesCheck::checkUrl(const QString &address)
{
    // Trailing slashes are removed so the path joins with exactly one: an address ending in one or
    // two slashes gives the same URL as one ending in none.
    QString base = address.trimmed();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base + QStringLiteral("/api/v4/true-api/codes/check");
}

QByteArray TfrmCodesCheck::requestBody(const QString &dataMatrixCode)
{
    // A one-element array written compactly is `["..."]` with the code escaped.
    const QByteArray codes =
        QJsonDocument(QJsonArray{dataMatrixCode}).toJson(QJsonDocument::Compact);
    // The code reaches the body only through QJsonDocument, so its special characters arrive
    // escaped, giving { "codes": ["..."]}.
    return "{ \"codes\": " + codes + "}";
}

void TfrmCodesCheck::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    btnClose->setFocus();
    Timer1.start();
}

void TfrmCodesCheck::append(const QString &text)
{
    memResult->appendPlainText(text);
}

void TfrmCodesCheck::Timer1Timer()
{
    Timer1.stop();
    // Cleared first, so a repeated show starts a fresh log instead of appending to the last one.
    memResult->clear();
    append(QStringLiteral("Preparing"));
    append(QString());
    const QByteArray body = requestBody(m_code);
    const QString url = checkUrl(m_query.address);
    // The code's group separator is shown escaped, as it is sent.
    append(QStringLiteral("Text to send - ") + QString::fromUtf8(body));
    append(QString());
    append(QStringLiteral("Send codes on ") + url);
    // Lets the preparatory lines paint before HttpPostRaw blocks; user input is held back
    // meanwhile.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

    // A copy of the settings' HTTP options, so the 5000 ms connect and request timeouts apply to
    // this call only.
    HttpOptions http = m_query.http;
    http.connectTimeoutMs = kTimeoutMs;
    http.requestTimeoutMs = kTimeoutMs;
    const HttpAnswer answer = HttpPostRaw(
        http, url, "application/json;charset=UTF-8",
        {{"Accept", "application/json"}, {"X-API-KEY", m_query.token.toUtf8()}}, body);

    append(kSeparator);
    append(QString());
    // A transport error is reported before a bad status; in both cases the body is still appended,
    // even when it is empty.
    if (!answer.error.isEmpty())
        append(QStringLiteral("Сервис не ответил: ") + answer.error);
    else if (!answer.ok)
        append(QStringLiteral("Сервис ответил ошибкой: HTTP %1").arg(answer.status));
    append(QString::fromUtf8(answer.body));
    append(QString());
    append(kSeparator);
    // The verdict follows only answer.ok, not what the answer says about the code.
    append(answer.ok ? QStringLiteral("Ok") : QStringLiteral("Ошибка"));
}

void TfrmCodesCheck::runForUnit(QWidget *parent, fb::Attachment &att, int hsId,
                                const CodesQuery &query)
{
    QString code;
    QString tradeName;
    QString fabrName;
    {
        fb::Transaction tr = att.startTransaction();
        fb::Statement st(
            att, tr,
            QStringLiteral("SELECT hs.data_matrix_code, tn.trade_name, fn.fabr_name "
                           "FROM tbl_honest_sign hs "
                           "left outer join tbl_prihod_doc_lines pdl on pdl.id=hs.prihod_doc_id "
                           "left outer join tbl_trade_name tn on tn.server_id=pdl.trade_name_id "
                           "left outer join tbl_fabr_name fn on fn.server_id=pdl.fabr_name_id "
                           "WHERE hs.id=:hs_id"));
        st.bind("hs_id", hsId);
        // With no row for hsId the block is left without commit and no window opens.
        if (!st.next())
            return;
        code = st.row().toString(0);
        tradeName = st.row().toString(1);
        fabrName = st.row().toString(2);
        st.close();
        // The transaction ends before the dialog opens, so no transaction is held during the
        // network wait.
        tr.commit();
    }
    TfrmCodesCheck window(query, parent);
    window.setCode(code, tradeName, fabrName);
    window.exec();
}
