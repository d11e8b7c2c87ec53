/*
 * Builds a price-tag document from PriceTagFixture, writes it with ReportPdf::write and inspects
 * the PDF with the poppler tools pdfinfo, pdftotext and pdfimages, which must be runnable by name.
 * The page count, page size, text and page split are checked from tool output, and the barcode
 * images extracted from page one are decoded back to EAN-13 from a single pixel row. The second
 * test expects write to fail with a message for paths it cannot write and to succeed for an
 * ordinary file.
 */
#include "printing/ReportDocument.h"
#include "printing/ReportPdf.h"
#include "support/Ean13Decoder.h"
#include "support/PriceTagFixture.h"
#include "support/TempDir.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// Output of a poppler tool; fails the test when it does not run.
QString runTool(const QString &program, const QStringList &arguments)
{
    // A program that cannot start or does not finish within 60 s fails the EXPECTs, but whatever
    // output was read is still returned, so the test continues.
    QProcess process;
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(60000)) << program.toStdString() << " did not run";
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// One bool per pixel column, true for dark pixels (gray below 128); this row is the input
// decodeEan13 takes.
std::vector<bool> scanLine(const QImage &image, int y)
{
    std::vector<bool> line;
    for (int x = 0; x < image.width(); ++x)
        line.push_back(qGray(image.pixel(x, y)) < 128);
    return line;
}

TEST(ReportPdf, PriceTagsWithReadableBarcodes)
{
    TempDir dir;
    // 100 tags at 24 a page: four full pages hold indices 0–95 and the fifth holds 96–99.
    const int tags = 100; // 24 a page: 5 pages
    QString error;
    auto document = ReportDocument::build(PriceTagFixture::templateText(),
                                          PriceTagFixture::source(tags), &error);
    ASSERT_TRUE(document) << error.toStdString();
    const QString pdf = dir.file("tags.pdf");
    ASSERT_TRUE(ReportPdf::write(*document, pdf, &error)) << error.toStdString();

    const QString info = runTool("pdfinfo", {pdf});
    EXPECT_TRUE(info.contains(QRegularExpression("Pages:\\s+5\\n"))) << info.toStdString();
    // 595 x 841 or 842 pt is A4 portrait; the optional decimals allow for rounding in the tool's
    // output.
    EXPECT_TRUE(info.contains(QRegularExpression("Page size:\\s+595(\\.\\d+)? x 84[12](\\.\\d+)? pts")))
        << info.toStdString();

    const QString text = runTool("pdftotext", {"-layout", pdf, "-"});
    // The first, a middle and the last tag.
    for (const int i : {0, 57, tags - 1}) {
        EXPECT_TRUE(text.contains(PriceTagFixture::tradeName(i))) << i;
        EXPECT_TRUE(text.contains(PriceTagFixture::price(i) + " руб.")) << i;
    }
    // The last page holds the last 4 tags (pages are split by form feeds).
    const QStringList pages = text.split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    ASSERT_GE(pages.size(), 5);
    EXPECT_TRUE(pages.at(4).contains(PriceTagFixture::tradeName(96)));
    // The fifth page must begin with tag 96 and hold nothing of tag 95, the last tag of page four.
    EXPECT_FALSE(pages.at(4).contains(PriceTagFixture::tradeName(95) + " "));

    // The bars of the images read back as the codes of the tags.
    runTool("pdfimages", {"-png", "-f", "1", "-l", "1", pdf, dir.file("img")});
    QStringList images = QDir(dir.path()).entryList({"img-*.png"}, QDir::Files, QDir::Name);
    ASSERT_EQ(images.size(), 24);
    QStringList codes;
    for (const QString &file : images) {
        const QImage image(dir.file(file));
        ASSERT_FALSE(image.isNull());
        // Across the bars, above the digits.
        const auto code = decodeEan13(scanLine(image, image.height() / 3));
        ASSERT_TRUE(code.has_value()) << file.toStdString();
        codes << QString::fromStdString(*code);
    }
    // The decoded codes are compared by membership, not by position, so the order of the extracted
    // images does not matter.
    for (int i = 0; i < 24; ++i)
        EXPECT_TRUE(codes.contains(PriceTagFixture::eanInternal(i))) << i;
}

TEST(ReportPdf, UnwritableFileIsAnError)
{
    TempDir dir;
    QTextDocument document;
    document.setHtml("<p>Отчет</p>");
    QString error;
    // Three paths that cannot take a file: one under missing folders, an existing directory and an
    // empty string. The same error string is reused, and each call must set it anew.
    for (const QString &path : {dir.file("нет/такой/папки/отчет.pdf"), dir.path(), QString()}) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_FALSE(ReportPdf::write(document, path, &error));
        EXPECT_TRUE(error.startsWith(QStringLiteral("Не удалось записать файл"))) << error.toStdString();
    }
    // The same document then writes to an ordinary file, so the failures above come from the paths
    // alone.
    EXPECT_TRUE(ReportPdf::write(document, dir.file("отчет.pdf"), &error)) << error.toStdString();
}

} // namespace
