/*
 * Builds the text of an electronic-receipt request from a check and posts it to the exchange
 * server. ECheckLines gives the lines: the ten fixed values first, then one row per sold line.
 * SendECheckRequest sends those lines, tells the user the outcome through the prompt and reports
 * whether the server answered "1".
 */
#include "ECheckRequest.h"

#include "HttpFunctions.h"
#include "ServerRequests.h"

#include "common/Prompt.h"

namespace {

template <int N>
QString formatNumber(Decimal<N> value, const QString &decimalPoint)
{
    // Any '.' in the number's text becomes the workstation's separator, so with ',' a text such as
    // "12.50" is sent as "12,50".
    QString text = value.toString();
    text.replace(QLatin1Char('.'), decimalPoint);
    return text;
}

QString money(Money value, const QString &decimalPoint)
{
    return formatNumber(value, decimalPoint);
}

QString quantity(Quantity value, const QString &decimalPoint)
{
    // The quantity goes through Decimal<3>, so it is written with that type's three decimal
    // places.
    return formatNumber(Decimal<3>::from(value), decimalPoint);
}

} // namespace

QStringList ECheckLines(const ECheckRequest &request)
{
    const QString &dp = request.decimalPoint;
    QStringList lines;
    // The order is fixed: contact, fiscal drive, register, document number, check time to the
    // minute with no seconds, sum, fiscal sign, organisation, address, INN.
    lines << request.contact << request.numFn << request.numKkm << request.docNum
          << request.dtCheck.toString(QStringLiteral("yyyyMMdd'T'HHmm"))
          << money(request.sumKkm, dp) << request.fpd << request.orgName << request.pointAddress
          << request.inn;
    const QChar tab(QLatin1Char('\t'));
    for (const ECheckLine &line : request.lines) {
        QString name = line.tradeName;
        Quantity qnt = line.qntSale;
        Money price = line.priceWithDiscount;
        // A line sold in parts is shown by its part count. Example: 2 parts of a pack of 10 at the
        // part price gives the name "Name(2/10)", the quantity 2 and the sum of the part price
        // times 2.
        if (line.pickingId >= 1) {
            name += QStringLiteral("(%1/%2)").arg(line.pickingQnt).arg(line.fasovka);
            qnt = Quantity(line.pickingQnt);
            price = line.pickingPriceWithDiscount;
        }
        const Money sum = price.mul(qnt);
        // Every row ends with a TAB after the sum.
        lines << name + tab + quantity(qnt, dp) + tab + money(price, dp) + tab + money(sum, dp)
                     + tab;
    }
    return lines;
}

bool SendECheckRequest(const HttpOptions &options, const ECheckRequest &request, Prompt &prompt)
{
    const QStringList lines = ECheckLines(request);
    const QString url = ServerUrl(options, QLatin1String(ServerPaths::SendECheck))
                        + "?user_code=" + PlainUrlValue(request.userCode.trimmed())
                        + "&point_id=" + PlainUrlValue(request.pointCode)
                        + "&doc_num=" + PlainUrlValue(request.docNum)
                        + "&num_kkm=" + PlainUrlValue(request.numKkm);
    QByteArray answer;
    // The same lines go in as the field list, but only lines with '=' after their first character
    // become form fields; the file part carries all of them.
    HttpPostFile(options, url, UploadPartName, UploadPartName, answer, lines,
                 MakeUploadPayload(lines));
    // A failed exchange leaves the answer empty, so its first line is empty and the call ends in
    // the warning.
    if (FirstAnswerLine(AnswerLines(answer)) == QLatin1String("1")) {
        prompt.info(QStringLiteral("Запрос на отправку чека успешно подготовлен. \r\n"
                                   "В ближайшее время чек будет отправлен покупателю"));
        return true;
    }
    prompt.warning(QStringLiteral("Ошибка формирования запроса на электронный чек. \r\n"
                                  "Повторите запрос чуть попозже вручную пожалуйста."));
    return false;
}
