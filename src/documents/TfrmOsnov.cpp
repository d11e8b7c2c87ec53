/*
 * Edits the list of expense reasons from OutInvoice in a two-column grid and writes each change to
 * the database at once. A change to a name cell reaches itemChanged, which renames the reason when
 * the code cell carries a positive ID under Qt::UserRole, and otherwise inserts it and stores the
 * new ID there. m_filling mutes that handler while the code fills cells itself. m_dropping, set by
 * reject, mutes it while a closing editor writes back. A deletion removes the database row first
 * and drops the grid row only after that succeeds.
 */
#include "TfrmOsnov.h"

#include "OutInvoice.h"
#include "common/Prompt.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

TfrmOsnov::TfrmOsnov(fb::Attachment &att, Prompt &prompt, QWidget *parent)
    : QDialog(parent), m_att(att), m_prompt(prompt)
{
    setObjectName(QStringLiteral("frmOsnov"));
    setWindowTitle(QStringLiteral("Основания расходов"));
    resize(480, 360);
    auto *layout = new QVBoxLayout(this);
    m_model = new QStandardItemModel(this);
    grid = new QTableView(this);
    grid->setObjectName(QStringLiteral("grid"));
    grid->setModel(m_model);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(grid, 1);
    auto *buttons = new QHBoxLayout;
    btnAdd = new QPushButton(QStringLiteral("Добавить"), this);
    btnDelete = new QPushButton(QStringLiteral("Удалить"), this);
    btnOk = new QPushButton(QStringLiteral("OK"), this);
    btnCancel = new QPushButton(QStringLiteral("Отмена"), this);
    btnAdd->setAutoDefault(false);
    btnDelete->setAutoDefault(false);
    buttons->addWidget(btnAdd);
    buttons->addWidget(btnDelete);
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    connect(btnAdd, &QPushButton::clicked, this, &TfrmOsnov::addRow);
    connect(btnDelete, &QPushButton::clicked, this, &TfrmOsnov::deleteCurrent);
    connect(btnOk, &QPushButton::clicked, this, &TfrmOsnov::okClick);
    // a click must not take the focus: the editor would write on losing it
    btnCancel->setFocusPolicy(Qt::NoFocus);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmOsnov::reject);
    connect(m_model, &QStandardItemModel::itemChanged, this, &TfrmOsnov::itemChanged);
    reload();
}

void TfrmOsnov::reload()
{
    m_filling = true;
    // clear also drops the header labels, so they are set again after it.
    m_model->clear();
    m_model->setHorizontalHeaderLabels(
        {QStringLiteral("Код"), QStringLiteral("Наименование основания")});
    guarded([this] {
        for (const OutInvoice::Reason &r : OutInvoice::payKinds(m_att)) {
            auto *code = new QStandardItem(QString::number(r.id));
            code->setEditable(false);
            code->setData(r.id, Qt::UserRole);
            m_model->appendRow({code, new QStandardItem(r.name)});
        }
    });
    m_filling = false;
}

void TfrmOsnov::addRow()
{
    m_filling = true;
    auto *code = new QStandardItem;
    code->setEditable(false);
    // The new code cell carries no ID, so the first name typed into it is inserted rather than
    // renamed.
    m_model->appendRow({code, new QStandardItem});
    m_filling = false;
    const QModelIndex name = m_model->index(m_model->rowCount() - 1, 1);
    grid->setCurrentIndex(name);
    grid->edit(name);
}

void TfrmOsnov::itemChanged(QStandardItem *item)
{
    if (m_filling || m_dropping || item->column() != 1)
        return;
    QStandardItem *code = m_model->item(item->row(), 0);
    const QString name = item->text().trimmed();
    const int id = code->data(Qt::UserRole).toInt();
    // An empty name is refused with a warning, and nothing is written for that row.
    if (name.isEmpty()) {
        m_prompt.warning(QStringLiteral("Введите наименование основания."));
        return;
    }
    guarded([&] {
        if (id > 0) {
            OutInvoice::renameReason(m_att, id, name);
        } else {
            const int newId = OutInvoice::insertReason(m_att, name);
            // Writing the new ID changes the code cell, which fires itemChanged again; m_filling
            // keeps that call from being handled.
            m_filling = true;
            code->setData(newId, Qt::UserRole);
            code->setText(QString::number(newId));
            m_filling = false;
        }
    });
}

void TfrmOsnov::deleteCurrent()
{
    const int row = grid->currentIndex().row();
    if (row < 0)
        return;
    const int id = m_model->item(row, 0)->data(Qt::UserRole).toInt();
    // A row without an ID was never saved, so it only leaves the grid. A failed database delete
    // keeps the row.
    if (id > 0 && !guarded([&] { OutInvoice::deleteReason(m_att, id); }))
        return;
    m_model->removeRow(row);
}

void TfrmOsnov::okClick()
{
    // moving the cursor off the row commits an open editor
    grid->setCurrentIndex(QModelIndex());
    accept();
}

void TfrmOsnov::reject()
{
    // the editor closing with the window would otherwise write its text
    m_dropping = true;
    QDialog::reject();
}

bool TfrmOsnov::guarded(const std::function<void()> &step)
{
    // Only fb::Error is caught and shown. The result tells the caller whether the step finished.
    try {
        step();
        return true;
    } catch (const fb::Error &e) {
        m_prompt.error(e.text());
    }
    return false;
}
