#pragma once

#include "printing/ReportSource.h"

#include <QString>

#include <functional>

class Prompt;
class QPrinter;
class QTextDocument;
class QWidget;

// Preview, printing and editing of report templates for the windows.
class ReportEngine
{
public:
    // `printerName` is the settings' printer; empty for the system default.
    ReportEngine(Prompt &prompt, const QString &printerName);

    // Where "Сохранить как..." starts when the template has no folder yet.
    void setFormsFolder(const QString &folder) { m_formsFolder = folder; }
    QString formsFolder() const;
    // The printer and the forms folder read at each use from the settings,
    // so that a change made in the settings window counts at once.
    void followSettings(std::function<QString()> printerName,
                        std::function<QString()> formsFolder);

    // Loads and renders the template and shows it in the preview window; a
    // load or template error is shown as a warning and gives false.
    bool preview(QWidget *parent, const QString &templatePath, const ReportSource &source);
    // The same for a template text (the designer's "Просмотр").
    bool previewText(QWidget *parent, const QString &templateText, const ReportSource &source);
    // Straight to the printer.
    bool print(const QString &templatePath, const ReportSource &source);
    // Opens the template editor modally on the file, on an empty text when
    // the path is empty or the file is not there yet. Saving writes
    // `savePath` when given, else the template's own file, else asks.
    void design(QWidget *parent, const QString &templatePath, const ReportSource &source,
                const QString &savePath);

    Prompt &prompt() { return m_prompt; }

private:
    QString loadAndWarn(const QString &templatePath, bool *ok);
    void setUpPrinter(QPrinter &printer) const;
    void saveAsPdf(QTextDocument &document);
    QString printerName() const;

    Prompt &m_prompt;
    QString m_printerName;
    QString m_formsFolder;
    std::function<QString()> m_printerNameSource;
    std::function<QString()> m_formsFolderSource;
};
