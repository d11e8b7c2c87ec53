#pragma once

#include "exchange/HttpOptions.h"

#include <QDialog>
#include <QTimer>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace fb {
class Attachment;
} // namespace fb

// Where the code query goes: the chosen service address, the organisation's
// token and the proxy of the settings.
struct CodesQuery
{
    QString address; // scheme and host of the chosen environment
    QString token;
    HttpOptions http;
};

// "Запрос в ЧЗ": asks the marking system's code-check service about one
// DataMatrix code and shows the request and the raw answer to the
// pharmacist. Nothing is interpreted and the sale does not wait for it.
class TfrmCodesCheck : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kStartDelayMs = 500;
    static constexpr int kTimeoutMs = 5000;

    explicit TfrmCodesCheck(const CodesQuery &query, QWidget *parent = nullptr);

    void setCode(const QString &dataMatrixCode, const QString &tradeName,
                 const QString &fabrName);

    static QString checkUrl(const QString &address);
    // The JSON body with the code as a JSON string: a DataMatrix code holds
    // the group separator and may hold quotes and backslashes.
    static QByteArray requestBody(const QString &dataMatrixCode);

    // For a marked unit: reads its code, name and maker and shows the window
    // modally; a unit without a row shows nothing.
    static void runForUnit(QWidget *parent, fb::Attachment &att, int hsId,
                           const CodesQuery &query);

    QLabel *lblTradeName;
    QLabel *lblFabrName;
    QPlainTextEdit *memResult;
    QPushButton *btnClose;
    QTimer Timer1;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void Timer1Timer();
    void append(const QString &text);

    CodesQuery m_query;
    QString m_code;
};
