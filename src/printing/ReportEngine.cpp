/*
 * Turns report templates into a preview, printed pages, PDF files and designer sessions for the
 * windows. Each entry point loads a template through loadAndWarn and builds a ReportDocument from
 * it over the caller's ReportSource. That document then goes to a QPrinter prepared by
 * setUpPrinter or to the preview dialog. Every failure ends as a warning through the shared Prompt
 * and, where there is a result, as false. The printer name and forms folder come from the settings
 * callbacks once followSettings has given non-empty ones, and from the stored values otherwise.
 */
#include "ReportEngine.h"

#include "common/Prompt.h"
#include "printing/ReportDocument.h"
#include "printing/ReportPdf.h"
#include "printing/ReportTemplate.h"
#include "printing/TfrmReportDesigner.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QToolBar>

namespace {
constexpr qreal kMarginMm = 10;
} // namespace

ReportEngine::ReportEngine(Prompt &prompt, const QString &printerName)
    : m_prompt(prompt)
    , m_printerName(printerName)
{}

void ReportEngine::followSettings(std::function<QString()> printerName,
                                  std::function<QString()> formsFolder)
{
    // While these callbacks are non-empty, the stored printer name and any folder given to
    // setFormsFolder are ignored; passing empty functions brings the stored values back.
    m_printerNameSource = std::move(printerName);
    m_formsFolderSource = std::move(formsFolder);
}

QString ReportEngine::printerName() const
{
    return m_printerNameSource ? m_printerNameSource() : m_printerName;
}

QString ReportEngine::formsFolder() const
{
    return m_formsFolderSource ? m_formsFolderSource() : m_formsFolder;
}

void ReportEngine::setUpPrinter(QPrinter &printer) const
{
    // An empty name leaves QPrinter on its own choice, the system default printer.
    const QString name = printerName();
    if (!name.isEmpty())
        printer.setPrinterName(name);
    // A4 portrait with 10 mm on every side, the same layout ReportPdf gives PDF files.
    printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                      QMarginsF(kMarginMm, kMarginMm, kMarginMm, kMarginMm),
                                      QPageLayout::Millimeter));
}

QString ReportEngine::loadAndWarn(const QString &templatePath, bool *ok)
{
    const ReportTemplate::Loaded loaded = ReportTemplate::load(templatePath);
    *ok = loaded.ok();
    // ok is always written, and the text is returned even on failure, so callers must test ok and
    // not the text.
    if (!loaded.ok())
        m_prompt.warning(loaded.error);
    return loaded.text;
}

bool ReportEngine::preview(QWidget *parent, const QString &templatePath,
                           const ReportSource &source)
{
    bool ok = false;
    const QString text = loadAndWarn(templatePath, &ok);
    // A load failure has already been warned about, so previewText is not reached and no second
    // message appears.
    return ok && previewText(parent, text, source);
}

bool ReportEngine::previewText(QWidget *parent, const QString &templateText,
                               const ReportSource &source)
{
    QString error;
    std::unique_ptr<ReportDocument> document = ReportDocument::build(templateText, source, &error);
    if (!document) {
        m_prompt.warning(error);
        return false;
    }
    QPrinter printer(QPrinter::HighResolution);
    setUpPrinter(printer);
    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setWindowTitle(QStringLiteral("Предварительный просмотр"));
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                     [&document](QPrinter *target) {
                         ReportDocument::printPages(*document, *target);
                     });
    auto *savePdf = new QAction(QStringLiteral("Сохранить в PDF"), &dialog);
    savePdf->setObjectName(QStringLiteral("actSavePdf"));
    QObject::connect(savePdf, &QAction::triggered, &dialog,
                     [this, &document] { saveAsPdf(*document); });
    // The action goes on the dialog's own tool bar when one is found among its children; otherwise
    // it is only attached to the dialog itself.
    if (auto *toolBar = dialog.findChild<QToolBar *>())
        toolBar->addAction(savePdf);
    else
        dialog.addAction(savePdf);
    dialog.resize(1000, 700);
    dialog.exec();
    // True however the dialog was closed; only a load or build failure gives false.
    return true;
}

void ReportEngine::saveAsPdf(QTextDocument &document)
{
    QString path = m_prompt.chooseFile(QStringLiteral("Сохранить в PDF"), formsFolder(),
                                       QStringLiteral("Документы PDF (*.pdf)"), true);
    if (path.isEmpty())
        return;
    // A name without an extension gets one: "отчет" becomes "отчет.pdf", while "отчет.txt" is kept
    // as typed.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".pdf");
    QString error;
    if (!ReportPdf::write(document, path, &error)) {
        m_prompt.warning(error);
        return;
    }
    m_prompt.info(QStringLiteral("Отчет сохранен в файл %1").arg(QDir::toNativeSeparators(path)));
}

bool ReportEngine::print(const QString &templatePath, const ReportSource &source)
{
    bool ok = false;
    const QString text = loadAndWarn(templatePath, &ok);
    if (!ok)
        return false;
    QString error;
    std::unique_ptr<ReportDocument> document = ReportDocument::build(text, source, &error);
    if (!document) {
        m_prompt.warning(error);
        return false;
    }
    // QPrinter quietly stands in a PDF file or nothing for a printer the
    // system does not have.
    const QString name = printerName();
    // Checked before printing because of the fallback noted above; with no name, the system must
    // at least have a default printer.
    const bool known = name.isEmpty() ? !QPrinterInfo::defaultPrinter().isNull()
                                      : QPrinterInfo::availablePrinterNames().contains(name);
    QPrinter printer(QPrinter::HighResolution);
    setUpPrinter(printer);
    if (!known || !printer.isValid()) {
        m_prompt.warning(name.isEmpty()
                             ? QStringLiteral("Принтер не найден: в системе нет принтера по "
                                              "умолчанию")
                             : QStringLiteral("Принтер \"%1\" не найден").arg(name));
        return false;
    }
    // printPages gives false when painting cannot start or the printer ends in its error state.
    if (!ReportDocument::printPages(*document, printer)) {
        m_prompt.warning(QStringLiteral("Не удалось напечатать отчет на принтере \"%1\"")
                             .arg(printer.printerName()));
        return false;
    }
    return true;
}

void ReportEngine::design(QWidget *parent, const QString &templatePath,
                          const ReportSource &source, const QString &savePath)
{
    QString text;
    // A file that is there but cannot be read is not opened: saving the
    // empty editor over it would lose it.
    if (!templatePath.isEmpty() && QFileInfo::exists(templatePath)) {
        bool ok = false;
        text = loadAndWarn(templatePath, &ok);
        // The failed load has shown its warning; the designer is not opened.
        if (!ok)
            return;
    }
    TfrmReportDesigner designer(*this, source, parent);
    // A path whose file is not there yet still reaches the designer with an empty text, so that
    // path can serve as the template's own file on saving.
    designer.open(text, templatePath, savePath);
    designer.exec();
}
