// Draws the first page of every shipped template over the sample data into
// PNG files, for the README: form_screenshots <folder>.
#include "SampleReports.h"
#include "printing/DefaultForms.h"
#include "printing/ReportDocument.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>

namespace {

// 96 template pixels per inch divided by 25.4 mm per inch gives about 3.78 pixels per millimetre;
// for example, the 190 mm printable width is about 718 template pixels.
constexpr qreal kMm = 96 / 25.4; // template pixels per millimetre
// Each template pixel becomes 1.5 image pixels, so the 210 mm page width comes out as int(210 ×
// 3.78 × 1.5) = 1190 pixels.
constexpr qreal kScale = 1.5;

// Rows enough to fill the first page of the goods templates.
int goodsFor(const QString &name)
{
    // Matched by substring, so any template whose name holds the word gets the larger count; every
    // other template is drawn over 8 rows.
    if (name.contains(QStringLiteral("Этикетка")))
        return 40;
    if (name.contains(QStringLiteral("Ценник")))
        return 24;
    return 8;
}

// Plain names for the pictures: they are linked from the README.
QString pictureName(const QString &name)
{
    // Only these names get a fixed picture name.
    const std::pair<const char *, const char *> names[] = {
        {"ЛорвантаУчет_Ценник.html", "price-tags.png"},
        {"ЛорвантаУчет_Этикетка.html", "labels.png"},
        {"ЛорвантаУчет_Стеллажная карточка.html", "shelf-cards.png"},
        {"ЛорвантаУчет_Товарный чек.html", "goods-receipt.png"},
        {"ЛорвантаУчет_Текущие остатки_Список остатков.html", "stock-list.png"},
        {"ЛорвантаУчет_Документы_Приходные_Акт приемки.html", "acceptance-act.png"},
        {"ЛорвантаУчет_Отчет по выручке.html", "takings-report.png"},
        {"KM-6.html", "km-6.png"},
    };
    for (const auto &[form, picture] : names) {
        if (name == QString::fromUtf8(form))
            return QString::fromLatin1(picture);
    }
    // Fallback for any other template: every ".html" in the name becomes ".png", so "X.html" is
    // saved as "X.png".
    QString file = name;
    return file.replace(QStringLiteral(".html"), QStringLiteral(".png"));
}

} // namespace

int main(int argc, char **argv)
{
    // Created before anything else so that QPainter can lay out and draw text into the QImage.
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: form_screenshots <folder>\n");
        // Exit code 2 for a wrong call, 1 when any template failed to build or save, 0 otherwise.
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    // A4 (210 × 297 mm) less a 10 mm margin on each side.
    const QSizeF area(190 * kMm, 277 * kMm);
    int failures = 0;
    for (const QString &name : DefaultForms::names()) {
        QString error;
        const auto document = ReportDocument::build(DefaultForms::text(name),
                                                    sampleReportSource(goodsFor(name)), &error);
        // A template that does not build is reported and counted, and the remaining templates are
        // still drawn.
        if (!document) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(name), qPrintable(error));
            ++failures;
            continue;
        }
        document->setPageSize(area);
        QImage page(int(210 * kMm * kScale), int(297 * kMm * kScale), QImage::Format_RGB32);
        page.fill(Qt::white);
        QPainter painter(&page);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(kScale, kScale);
        // Applied after the scale, so the 10 mm margin is given in template pixels and is scaled
        // along with the content.
        painter.translate(10 * kMm, 10 * kMm);
        document->drawContents(&painter, QRectF(QPointF(0, 0), area));
        painter.end();
        const QString file = pictureName(name);
        // The output folder is not created here, so it must already exist or every save fails.
        if (!page.save(out.filePath(file))) {
            std::fprintf(stderr, "%s: cannot write\n", qPrintable(out.filePath(file)));
            ++failures;
        }
    }
    // The failures counter only decides the exit code; the loop never stops early.
    return failures ? 1 : 0;
}
