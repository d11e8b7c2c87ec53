/*
 * Dialog over a PrintList: the grid shows it through PrintListModel, the copy buttons change every
 * row's copies in the list and then tell the model, and the print buttons resolve a template path
 * from the settings and hand it with the list's report source to the preview link. Each show
 * reloads the list from the database; the grid layout is restored on the first show and saved on
 * every hide and on destruction. Outside services arrive as optional callables in ListToPrintLinks
 * and are skipped when empty.
 */
#include "TfrmListToPrint.h"

#include "FormsFolder.h"
#include "PrintListModel.h"

#include "common/Prompt.h"
#include "data/fb/Fb.h"
#include "settings/GridConfigMenu.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// the key of the grid layouts of this window
const QString kWindowClass = QStringLiteral("TfrmListToPrint");

} // namespace

TfrmListToPrint::TfrmListToPrint(fb::Attachment &att, Prompt &prompt, ListToPrintLinks links,
                                 QWidget *parent)
    : QDialog(parent), m_att(att), m_prompt(prompt), m_links(std::move(links)), m_list(att)
{
    setObjectName(QStringLiteral("frmListToPrint"));
    setWindowTitle(QStringLiteral("Список для печати"));
    setModal(true);
    buildControls();
    // fits a 1366x768 screen with the task bar
    resize(1100, 600);
}

TfrmListToPrint::~TfrmListToPrint()
{
    saveGridLayout();
}

void TfrmListToPrint::buildControls()
{
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    // Buttons are not auto-default, so focusing one never makes it the dialog's default and Enter
    // pressed in the grid does not click it.
    auto button = [this](const char *name, const QString &text) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        return b;
    };
    btnSetZero = button("btnSetZero", QStringLiteral("= 0"));
    btnMinusOne = button("btnMinusOne", QStringLiteral("- 1"));
    btnSetOne = button("btnSetOne", QStringLiteral("= 1"));
    btnPlusOne = button("btnPlusOne", QStringLiteral("+ 1"));
    btnClear = new QToolButton(this);
    btnClear->setObjectName(QStringLiteral("btnClear"));
    btnClear->setIcon(style()->standardIcon(QStyle::SP_TrashIcon));
    btnClear->setToolTip(QStringLiteral("Очистить список"));
    btnClear->setAccessibleName(QStringLiteral("Очистить список"));
    for (QWidget *w : {static_cast<QWidget *>(btnSetZero), static_cast<QWidget *>(btnMinusOne),
                       static_cast<QWidget *>(btnSetOne), static_cast<QWidget *>(btnPlusOne)})
        top->addWidget(w);
    top->addStretch(1);
    top->addWidget(btnClear);
    layout->addLayout(top);

    DBGridEh1 = new QTableView(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    m_model = new PrintListModel(m_list, this);
    DBGridEh1->setModel(m_model);
    DBGridEh1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGridEh1->setSelectionMode(QAbstractItemView::SingleSelection);
    // AnyKeyPressed lets typing start an edit directly, which, with the current cell on the copies
    // column, makes entering a count a matter of typing it.
    DBGridEh1->setEditTriggers(QAbstractItemView::DoubleClicked |
                               QAbstractItemView::EditKeyPressed |
                               QAbstractItemView::AnyKeyPressed);
    DBGridEh1->verticalHeader()->hide();
    DBGridEh1->horizontalHeader()->setStretchLastSection(true);
    DBGridEh1->setColumnWidth(PrintListModel::ColTradeName, 300);
    DBGridEh1->setColumnWidth(PrintListModel::ColFabrName, 160);
    GridConfig = new GridConfigMenu(*DBGridEh1);
    layout->addWidget(DBGridEh1, 1);

    auto *bottom = new QHBoxLayout;
    btnPrintEtiketki = button("btnPrintEtiketki", QStringLiteral("Печатать этикетки"));
    btnPrintCenniki = button("btnPrintCenniki", QStringLiteral("Печатать ценники"));
    btnPrintStelag = button("btnPrintStelag", QStringLiteral("Печатать стелажных карточек"));
    btnClose = button("btnClose", QStringLiteral("Закрыть"));
    bottom->addWidget(btnPrintEtiketki);
    bottom->addWidget(btnPrintCenniki);
    bottom->addWidget(btnPrintStelag);
    bottom->addStretch(1);
    bottom->addWidget(btnClose);
    layout->addLayout(bottom);

    connect(btnSetZero, &QPushButton::clicked, this,
            [this] { changeCopies([this] { m_list.setAllCopies(0); }); });
    connect(btnMinusOne, &QPushButton::clicked, this,
            [this] { changeCopies([this] { m_list.addToAllCopies(-1); }); });
    connect(btnSetOne, &QPushButton::clicked, this,
            [this] { changeCopies([this] { m_list.setAllCopies(1); }); });
    connect(btnPlusOne, &QPushButton::clicked, this,
            [this] { changeCopies([this] { m_list.addToAllCopies(1); }); });
    connect(btnClear, &QToolButton::clicked, this, &TfrmListToPrint::btnClearClick);
    connect(btnPrintEtiketki, &QPushButton::clicked, this, [this] { print(Form::Labels); });
    connect(btnPrintCenniki, &QPushButton::clicked, this, [this] { print(Form::PriceTags); });
    connect(btnPrintStelag, &QPushButton::clicked, this, [this] { print(Form::ShelfCards); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    // The filter lets eventFilter catch Ctrl + right click on these three buttons before they
    // handle the press.
    for (QPushButton *b : {btnPrintEtiketki, btnPrintCenniki, btnPrintStelag})
        b->installEventFilter(this);
    // after the editor has closed: a message box must not interrupt its commit
    connect(
        m_model, &PrintListModel::refused, this,
        [this](const QString &why) { m_prompt.warning(why); }, Qt::QueuedConnection);
}

void TfrmListToPrint::FormShow()
{
    try {
        // A failed read is shown but not rethrown; the model is reset regardless, so the grid
        // matches whatever the list now holds.
        m_list.open();
    } catch (const fb::Error &e) {
        m_prompt.error(e.text());
    }
    m_model->reset();
    if (m_list.count() > 0)
        DBGridEh1->setCurrentIndex(m_model->index(0, PrintListModel::ColCopies));
    DBGridEh1->setFocus();
}

void TfrmListToPrint::showEvent(QShowEvent *event)
{
    // once: a later show keeps the layout the user has now
    if (!m_layoutRestored && m_links.restoreGridLayout)
        m_links.restoreGridLayout(kWindowClass, DBGridEh1);
    // Set even when there is no restore link, since saveGridLayout checks this flag before saving.
    m_layoutRestored = true;
    QDialog::showEvent(event);
    FormShow();
}

void TfrmListToPrint::saveGridLayout()
{
    // Nothing is saved before the first show, so a dialog destroyed unshown does not overwrite the
    // stored layout; a hide followed by destruction saves twice.
    if (m_layoutRestored && m_links.saveGridLayout)
        m_links.saveGridLayout(kWindowClass, DBGridEh1);
}

void TfrmListToPrint::hideEvent(QHideEvent *event)
{
    saveGridLayout();
    QDialog::hideEvent(event);
}

void TfrmListToPrint::changeCopies(const std::function<void()> &change)
{
    // The list is changed before the model is told, so copiesChanged sees the counts already
    // changed.
    change();
    m_model->copiesChanged();
}

void TfrmListToPrint::btnClearClick()
{
    try {
        // On a database error the list and grid are left as they were and the dialog stays open;
        // on success the dialog closes with accept.
        m_list.clear();
    } catch (const fb::Error &e) {
        m_prompt.error(e.text());
        return;
    }
    m_model->reset();
    if (m_links.log)
        m_links.log(QStringLiteral("Список для печати очищен."));
    accept();
}

ListToPrintSettings TfrmListToPrint::settings() const
{
    // Without a settings link the default settings are used, which then decide the template paths
    // and organisation.
    return m_links.settings ? m_links.settings() : ListToPrintSettings();
}

QString TfrmListToPrint::templatePath(Form form) const
{
    const ListToPrintSettings s = settings();
    const FormsFolder folder(s.formsFolder);
    switch (form) {
    case Form::Labels:
        return folder.templatePath(s.labels);
    case Form::PriceTags:
        return folder.templatePath(s.priceTags);
    case Form::ShelfCards:
        return folder.templatePath(s.shelfCards);
    }
    // Reached only for a value outside the three forms; the empty path is then refused by print.
    return {};
}

void TfrmListToPrint::print(Form form)
{
    const QString path = templatePath(form);
    // An empty path and a path that is a folder or missing both give the same warning.
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        m_prompt.warning(
            QStringLiteral("Печатная форма не найдена. Обратитесь в службу поддержки"));
        return;
    }
    // Without a preview link the button does nothing; settings() is read again here for the
    // organisation given to the report source.
    if (m_links.preview)
        m_links.preview(this, path, m_list.reportSource(settings().organisation));
}

void TfrmListToPrint::design(Form form)
{
    if (!m_links.design)
        return;
    const QString path = templatePath(form);
    // a template that is not there yet is made where the settings look for it
    const QString existing = QFileInfo(path).isFile() ? path : QString();
    // The designer gets the existing file to open, or empty for a new one, and always the path to
    // save to.
    m_links.design(this, existing, m_list.reportSource(settings().organisation), path);
}

bool TfrmListToPrint::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // Only a Ctrl + right press on one of the print buttons is consumed (true), so the button
        // never sees it; other watched objects and other events go on to QDialog.
        if (mouse->button() == Qt::RightButton && (mouse->modifiers() & Qt::ControlModifier)) {
            if (watched == btnPrintEtiketki)
                design(Form::Labels);
            else if (watched == btnPrintCenniki)
                design(Form::PriceTags);
            else if (watched == btnPrintStelag)
                design(Form::ShelfCards);
            else
                return QDialog::eventFilter(watched, event);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
