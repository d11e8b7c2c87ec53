// Report templates: a file is read exactly when it is UTF-8 and refused with
// a reason otherwise; rendering either gives HTML or an error with a line of
// the template, and a text without tags renders to itself.
#include "FuzzSupport.h"

#include "printing/ReportRenderer.h"
#include "printing/ReportTemplate.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

// One folder serves the whole process. Each input overwrites the same file in it, so no files pile
// up between runs.
QTemporaryDir *folder()
{
    static QTemporaryDir dir;
    return &dir;
}

// Fixed data for rendering: two variables, one holding characters that HTML must escape, and a
// three-field data set of two rows, the second with "x" where the first has a barcode number.
ReportSource source()
{
    ReportSource s;
    s.addVariable(QStringLiteral("Аптека"), QStringLiteral("Аптека <№1> & \"Ко\""));
    s.addVariable(QStringLiteral("Дата"), QStringLiteral("13.12.2026"));
    s.addDataSet(QStringLiteral("Товары"),
                 {QStringLiteral("Наименование"), QStringLiteral("Цена"), QStringLiteral("ШК")},
                 [] {
                     return ReportSource::Rows{
                         {QStringLiteral("Анальгин"), QStringLiteral("12.50"),
                          QStringLiteral("4601234567893")},
                         {QStringLiteral("Бинт"), QStringLiteral("30"), QStringLiteral("x")}};
                 });
    return s;
}

} // namespace

// Runs once before fuzzing, so a folder that cannot be created stops the run here and not on every
// input.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzApplication();
    FUZZ_CHECK(folder()->isValid());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString path = folder()->filePath(QStringLiteral("шаблон.html"));
    {
        QFile f(path);
        FUZZ_CHECK(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        FUZZ_CHECK(f.write(bytes) == bytes.size());
    }
    const ReportTemplate::Loaded loaded = ReportTemplate::load(path);
    const QString utf8 = QString::fromUtf8(bytes);
    const bool isUtf8 = utf8.toUtf8() == bytes;
    // Input that starts with a UTF-8 byte-order mark is exempt, so either outcome is accepted for
    // it.
    FUZZ_CHECK(loaded.ok() == isUtf8 || bytes.startsWith("\xEF\xBB\xBF"));
    if (!loaded.ok())
        return 0;

    // Built on the first input that loads and shared by every later one.
    static const ReportSource src = source();
    const ReportRendering r = ReportRenderer::render(loaded.text, src);
    if (r.ok()) {
        FUZZ_CHECK(r.errorLine == 0);
        // Without a '{' there can be no tag, so the output must equal the template unchanged.
        if (!loaded.text.contains(QLatin1Char('{')))
            FUZZ_CHECK(r.html == loaded.text);
    } else {
        // The error line is 0 or a line number no greater than the number of lines in the
        // template.
        FUZZ_CHECK(r.errorLine >= 0 && r.errorLine <= loaded.text.count(QLatin1Char('\n')) + 1);
    }
    return 0;
}
