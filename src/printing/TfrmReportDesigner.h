#pragma once

#include "printing/ReportSource.h"

#include <QDialog>
#include <QString>

#include <memory>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTextEdit;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class ReportDocument;
class ReportEngine;

// The template editor: the HTML text beside a live preview over the
// source's current data, the source's data sets, fields and variables to
// insert, and saving.
class TfrmReportDesigner : public QDialog
{
    Q_OBJECT

public:
    // Re-rendered this long after the last keystroke.
    static constexpr int kRenderDelayMs = 300;

    TfrmReportDesigner(ReportEngine &engine, const ReportSource &source,
                       QWidget *parent = nullptr);
    ~TfrmReportDesigner() override;

    // `savePath` first, else `templatePath`, else a chosen file is written.
    void open(const QString &text, const QString &templatePath, const QString &savePath);

    QString text() const;
    bool isModified() const;
    // The file the next "Сохранить" writes; empty when it will ask.
    QString targetPath() const;

    // True when written (or nothing to write); messages go through Prompt.
    bool save();
    bool saveAs();

    QPlainTextEdit *edtTemplate;
    QTextEdit *previewView;
    QLabel *lblError;
    QLabel *lblStatus;
    QTreeWidget *treeNames;
    QPushButton *btnSave;
    QPushButton *btnSaveAs;
    QPushButton *btnPreview;
    QPushButton *btnClose;

public slots:
    void reject() override;

private:
    void renderPreview();
    void insertTag(QTreeWidgetItem *item);
    bool writeTo(const QString &path);
    void fillNames();

    ReportEngine &m_engine;
    const ReportSource &m_source;
    QString m_templatePath;
    QString m_savePath;
    QTimer *m_renderTimer;
    std::unique_ptr<ReportDocument> m_document;
};
