// "regparams.xml": a file that loads writes back to bytes that load to the
// same document and the same bytes; any value stored by the program is read
// back unchanged but for its line breaks (the file keeps CR LF as one break).
#include "FuzzSupport.h"

#include "data/RegParamsXml.h"

#include <QByteArray>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));

    RegParamsXml doc;
    QString error;
    if (doc.loadFromBytes(bytes, &error)) {
        FUZZ_CHECK(error.isEmpty());
        const QByteArray written = doc.toBytes();
        RegParamsXml again;
        QString againError;
        FUZZ_CHECK(again.loadFromBytes(written, &againError));
        FUZZ_CHECK(again.toBytes() == written);
    } else {
        FUZZ_CHECK(!error.isEmpty());
        FUZZ_CHECK(doc.isEmpty());
    }

    // The input as a value the program stores.
    const QString value = RegParamsXml::storableText(fuzzText(data, size));
    QString expected = value;
    expected.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    RegParamsXml stored;
    stored.set(QStringLiteral("Касса"), QStringLiteral("Значение"), value);
    stored.set(QStringLiteral("Касса"), QStringLiteral("Другое"), value + value);
    RegParamsXml read;
    FUZZ_CHECK(read.loadFromBytes(stored.toBytes()));
    QString got;
    FUZZ_CHECK(read.find(QStringLiteral("Касса"), QStringLiteral("Значение"), &got));
    FUZZ_CHECK(got == expected);
    FUZZ_CHECK(read.find(QStringLiteral("Касса"), QStringLiteral("Другое"), &got));
    FUZZ_CHECK(got == QString(value + value).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    return 0;
}
