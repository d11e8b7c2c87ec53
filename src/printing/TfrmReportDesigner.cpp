/*
 * Template editor dialog with three panes: the HTML text, a live preview with an error line under
 * it, and a tree of the data-set, field and variable names from the ReportSource. Each edit
 * restarts a single-shot timer, and when typing pauses renderPreview runs ReportRenderer over the
 * whole text, showing the new document or marking the error line while the last good preview
 * stays. Saving goes to the path given to open, or to one chosen in saveAs, which then becomes the
 * target; closing asks about unsaved changes first.
 */
#include "TfrmReportDesigner.h"

#include "common/Prompt.h"
#include "printing/ReportDocument.h"
#include "printing/ReportEngine.h"
#include "printing/ReportRenderer.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QShortcut>
#include <QSplitter>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>
#include <QTextCursor>
#include <QVBoxLayout>

namespace {

// What a double click on a name inserts.
enum ItemRole { TagRole = Qt::UserRole };

// For a data set named X the tag is "{{#X}}", an empty line, then "{{/X}}"; insertTag puts the
// caret on that empty line.
QString sectionTag(const QString &name)
{
    return QStringLiteral("{{#%1}}\n\n{{/%1}}").arg(name);
}

} // namespace

TfrmReportDesigner::TfrmReportDesigner(ReportEngine &engine, const ReportSource &source,
                                       QWidget *parent)
    : QDialog(parent)
    , m_engine(engine)
    , m_source(source)
    , m_renderTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("TfrmReportDesigner"));
    setWindowTitle(QStringLiteral("Дизайнер отчетов"));

    edtTemplate = new QPlainTextEdit(this);
    edtTemplate->setObjectName(QStringLiteral("edtTemplate"));
    edtTemplate->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    edtTemplate->setLineWrapMode(QPlainTextEdit::NoWrap);
    edtTemplate->setTabChangesFocus(false);

    previewView = new QTextEdit(this);
    previewView->setObjectName(QStringLiteral("previewView"));
    previewView->setReadOnly(true);

    lblError = new QLabel(this);
    lblError->setObjectName(QStringLiteral("lblError"));
    lblError->setWordWrap(true);
    lblError->setStyleSheet(QStringLiteral("color: #b00000"));
    lblError->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto *previewPane = new QWidget(this);
    auto *previewLayout = new QVBoxLayout(previewPane);
    previewLayout->setContentsMargins(0, 0, 0, 0);
    previewLayout->addWidget(previewView, 1);
    previewLayout->addWidget(lblError);

    treeNames = new QTreeWidget(this);
    treeNames->setObjectName(QStringLiteral("treeNames"));
    treeNames->setHeaderLabel(QStringLiteral("Данные отчета"));
    treeNames->setToolTip(QStringLiteral("Двойной щелчок или Enter вставляет тег в шаблон"));

    auto *splitter = new QSplitter(Qt::Horizontal, this);
    splitter->addWidget(edtTemplate);
    splitter->addWidget(previewPane);
    splitter->addWidget(treeNames);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 3);
    splitter->setStretchFactor(2, 1);
    splitter->setChildrenCollapsible(false);

    const auto makeButton = [this](const char *name, const QString &caption) {
        auto *button = new QPushButton(caption, this);
        button->setObjectName(QString::fromLatin1(name));
        button->setAutoDefault(false);
        return button;
    };
    btnSave = makeButton("btnSave", QStringLiteral("Сохранить"));
    btnSaveAs = makeButton("btnSaveAs", QStringLiteral("Сохранить как..."));
    btnPreview = makeButton("btnPreview", QStringLiteral("Просмотр"));
    btnClose = makeButton("btnClose", QStringLiteral("Закрыть"));
    lblStatus = new QLabel(this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(lblStatus, 1);
    buttons->addWidget(btnSave);
    buttons->addWidget(btnSaveAs);
    buttons->addWidget(btnPreview);
    buttons->addWidget(btnClose);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(splitter, 1);
    layout->addLayout(buttons);

    m_renderTimer->setSingleShot(true);
    m_renderTimer->setInterval(kRenderDelayMs);
    connect(m_renderTimer, &QTimer::timeout, this, &TfrmReportDesigner::renderPreview);
    // start() restarts a running timer, so a steady burst of typing renders once, kRenderDelayMs
    // after the last change.
    connect(edtTemplate, &QPlainTextEdit::textChanged, m_renderTimer,
            qOverload<>(&QTimer::start));
    // A double click inserts a tag; it must not fold the data set as well.
    treeNames->setExpandsOnDoubleClick(false);
    connect(treeNames, &QTreeWidget::itemActivated, this,
            [this](QTreeWidgetItem *item) { insertTag(item); });
    connect(btnSave, &QPushButton::clicked, this, [this] { save(); });
    connect(btnSaveAs, &QPushButton::clicked, this, [this] { saveAs(); });
    // The preview button shows the editor's current text, saved or not.
    connect(btnPreview, &QPushButton::clicked, this,
            [this] { m_engine.previewText(this, text(), m_source); });
    connect(btnClose, &QPushButton::clicked, this, &TfrmReportDesigner::reject);
    auto *saveShortcut = new QShortcut(QKeySequence::Save, this);
    connect(saveShortcut, &QShortcut::activated, this, [this] { save(); });

    fillNames();
    setMinimumSize(640, 400);
    resize(1200, 680);
}

// m_document is a member and is destroyed before the base class deletes the child widgets, so the
// view is first given a document of its own.
TfrmReportDesigner::~TfrmReportDesigner()
{
    // The view must let go of the document before it is deleted.
    previewView->setDocument(new QTextDocument(previewView));
}

void TfrmReportDesigner::fillNames()
{
    treeNames->clear();
    // Data sets appear in the order they were added to the source, each expanded with its fields
    // under it.
    for (const QString &set : m_source.dataSetNames()) {
        auto *setItem = new QTreeWidgetItem(treeNames, {set});
        setItem->setData(0, TagRole, sectionTag(set));
        for (const QString &field : m_source.fields(set)) {
            auto *fieldItem = new QTreeWidgetItem(setItem, {field});
            fieldItem->setData(0, TagRole, QStringLiteral("{{%1}}").arg(field));
        }
        setItem->setExpanded(true);
    }
    const QStringList variables = m_source.variableNames();
    if (!variables.isEmpty()) {
        // The group item carries no tag, so activating it inserts nothing; the group is left out
        // when there are no variables.
        auto *group = new QTreeWidgetItem(treeNames, {QStringLiteral("Переменные")});
        for (const QString &variable : variables) {
            auto *item = new QTreeWidgetItem(group, {variable});
            item->setData(0, TagRole, QStringLiteral("{{%1}}").arg(variable));
        }
        group->setExpanded(true);
    }
}

void TfrmReportDesigner::open(const QString &text, const QString &templatePath,
                              const QString &savePath)
{
    m_templatePath = templatePath;
    m_savePath = savePath;
    edtTemplate->setPlainText(text);
    // Marked unmodified after the text is set, so a freshly opened template does not ask to be
    // saved on close.
    edtTemplate->document()->setModified(false);
    const QString target = targetPath();
    lblStatus->setText(target.isEmpty() ? QStringLiteral("Новый шаблон")
                                        : QDir::toNativeSeparators(target));
    // setPlainText has just started the timer; it is stopped and the new text is rendered at once
    // instead of after the delay.
    m_renderTimer->stop();
    renderPreview();
}

QString TfrmReportDesigner::text() const
{
    return edtTemplate->toPlainText();
}

bool TfrmReportDesigner::isModified() const
{
    return edtTemplate->document()->isModified();
}

QString TfrmReportDesigner::targetPath() const
{
    // The path chosen in saveAs wins over the one the template was opened from; empty for both
    // means a new template.
    return m_savePath.isEmpty() ? m_templatePath : m_savePath;
}

void TfrmReportDesigner::renderPreview()
{
    const ReportRendering rendering = ReportRenderer::render(text(), m_source);
    QList<QTextEdit::ExtraSelection> marks;
    if (!rendering.ok()) {
        lblError->setText(rendering.error);
        if (rendering.errorLine > 0) {
            const QTextBlock block
                = edtTemplate->document()->findBlockByNumber(rendering.errorLine - 1);
            QTextEdit::ExtraSelection mark;
            mark.format.setBackground(QColor(255, 200, 200));
            mark.format.setProperty(QTextFormat::FullWidthSelection, true);
            mark.cursor = QTextCursor(block);
            marks << mark;
        }
        edtTemplate->setExtraSelections(marks);
        return; // the last good preview stays
    }
    lblError->clear();
    // The empty list clears the mark left by an earlier error.
    edtTemplate->setExtraSelections(marks);
    auto document = std::make_unique<ReportDocument>();
    document->setHtml(rendering.html);
    // The view is switched to the new document before m_document releases the old one, so it never
    // holds a deleted document.
    previewView->setDocument(document.get());
    m_document = std::move(document);
}

void TfrmReportDesigner::insertTag(QTreeWidgetItem *item)
{
    const QString tag = item ? item->data(0, TagRole).toString() : QString();
    if (tag.isEmpty())
        return;
    edtTemplate->insertPlainText(tag);
    // A section's fields go between its two tags: the caret waits there.
    const int inside = tag.indexOf(QLatin1String("\n\n"));
    if (inside >= 0) {
        QTextCursor cursor = edtTemplate->textCursor();
        // For a set named X the tag has 14 characters with its blank line found at 6, so the caret
        // moves back 14 - 6 - 1 = 7 to position 7, between the two line breaks; field and variable
        // tags have no blank line and leave the caret after them.
        cursor.movePosition(QTextCursor::Left, QTextCursor::MoveAnchor,
                            int(tag.size()) - inside - 1);
        edtTemplate->setTextCursor(cursor);
    }
    edtTemplate->setFocus();
}

bool TfrmReportDesigner::writeTo(const QString &path)
{
    // QSaveFile writes to a separate file and replaces the target only on commit, so a failed save
    // leaves the old template whole; the text is written as UTF-8, the encoding
    // ReportTemplate::load expects.
    QSaveFile file(path);
    const QByteArray bytes = text().toUtf8();
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        m_engine.prompt().error(QStringLiteral("Не удалось сохранить шаблон %1: %2")
                                    .arg(QDir::toNativeSeparators(path), file.errorString()));
        return false;
    }
    // Only a complete save clears the modified mark; on failure the text still counts as changed.
    edtTemplate->document()->setModified(false);
    lblStatus->setText(
        QStringLiteral("Шаблон сохранен: %1").arg(QDir::toNativeSeparators(path)));
    return true;
}

bool TfrmReportDesigner::save()
{
    const QString target = targetPath();
    // With no target, save asks for a file, which gives false when the user cancels the choice.
    if (target.isEmpty())
        return saveAs();
    return writeTo(target);
}

bool TfrmReportDesigner::saveAs()
{
    // The file dialog starts in the target's folder, or in the engine's forms folder for a new
    // template.
    QString folder = QFileInfo(targetPath()).absolutePath();
    if (targetPath().isEmpty())
        folder = m_engine.formsFolder();
    QString path = m_engine.prompt().chooseFile(QStringLiteral("Сохранить шаблон"), folder,
                                                QStringLiteral("Шаблоны отчетов (*.html)"), true);
    if (path.isEmpty())
        return false;
    // A name without a suffix gets ".html", so "label" is saved as "label.html".
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".html");
    if (!writeTo(path))
        return false;
    // Later saves go to the file chosen.
    m_savePath = path;
    return true;
}

void TfrmReportDesigner::reject()
{
    if (isModified()) {
        const int answer = m_engine.prompt().message(
            Prompt::applicationTitle(), QStringLiteral("Сохранить изменения в шаблоне?"),
            Prompt::Icon::Question, Prompt::Yes | Prompt::No | Prompt::Cancel, Prompt::Yes);
        // Cancel, or Yes with a save that failed or was cancelled, keeps the dialog open; No
        // closes it and drops the changes.
        if (answer == Prompt::Cancel || (answer == Prompt::Yes && !save()))
            return;
    }
    QDialog::reject();
}
