/*
 * Two helpers for params-store tests. The first reads one stored value straight from
 * TBL_PROG_PARAMS. The second turns a good regparams.xml into damaged or re-encoded variants, each
 * tagged with whether the program should read it.
 */
#include "ParamsFiles.h"

#include "common/CodePage.h"
#include "data/TmdData.h"

std::optional<QString> storedParam(TmdData &data, const QString &item, const QString &param)
{
    auto q = data.openQuery(QStringLiteral("SELECT VALUE_PARAM FROM TBL_PROG_PARAMS "
                                           "WHERE ITEM_NAME = :I AND PARAM_NAME = :P"),
                            {{QStringLiteral("I"), item}, {QStringLiteral("P"), param}});
    // No matching row gives nullopt; when several rows match, only the first is used.
    if (!q->next())
        return std::nullopt;
    return q->row().toString(0);
}

std::vector<ParamsFileKind> paramsFileKinds(const QByteArray &good)
{
    // The good bytes are Windows-1251. Written back out as UTF-8, this text still declares
    // Windows-1251.
    const QString utf8Text = CodePage::fromCp1251(good);
    QByteArray noise;
    // A fixed formula, so the noise bytes are the same on every run.
    for (int i = 0; i < 300; ++i)
        noise += char((i * 7919 + 13) % 256);
    QByteArray utf16Bom("\xFF\xFE", 2);
    // The declaration is renamed to UTF-16 and the text's code units are appended after the
    // two-byte mark. The kind without a mark is the same bytes with the first two dropped.
    const QString utf16Text = QString(utf8Text).replace(QStringLiteral("Windows-1251"),
                                                        QStringLiteral("UTF-16"));
    utf16Bom += QByteArray(reinterpret_cast<const char *>(utf16Text.utf16()),
                           utf16Text.size() * 2);
    return {
        {"truncated", good.left(good.size() / 2), false},
        {"random bytes", noise, false},
        {"empty", QByteArray(), false},
        {"blank lines", QByteArray("\r\n\r\n"), false},
        {"UTF-16 without a byte order mark", utf16Bom.mid(2), false},
        {"another root element", QByteArray("<?xml version=\"1.0\"?><R><Params/></R>"), false},
        {"no read permission", good, false, true},
        // What other tools leave, read as they meant it.
        {"UTF-8 keeping the Windows-1251 declaration", utf8Text.toUtf8(), true},
        {"UTF-16 with a byte order mark", utf16Bom, true},
    };
}
