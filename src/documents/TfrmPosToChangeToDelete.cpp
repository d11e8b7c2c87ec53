/*
 * Lists the sold lines of a chosen invoice and lets each line get another batch before the invoice
 * is deleted. InvoiceReplacement (m_logic) supplies the invoices for the box and the rows kept in
 * m_rows, stores each chosen replacement and performs the deletion. Each row has a tool button
 * that asks the m_chooseBatch callback for a batch and passes its ID to setReplacement. Delete
 * closes the dialog as accepted, with m_deleted set, only when deleteWithReplacements returns
 * true.
 */
#include "TfrmPosToChangeToDelete.h"

#include "common/Prompt.h"
#include "data/fb/Fb.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

TfrmPosToChangeToDelete::TfrmPosToChangeToDelete(fb::Attachment &att, Prompt &prompt,
                                                 ChooseBatch chooseBatch, int documentId,
                                                 QWidget *parent)
    : QDialog(parent), m_logic(att), m_prompt(prompt), m_chooseBatch(std::move(chooseBatch))
{
    setWindowTitle(QStringLiteral("Позиции для замены"));
    resize(1100, 520);
    cbDocs = new QComboBox(this);
    cbDocs->setObjectName(QStringLiteral("cbDocs"));
    btnFill = new QPushButton(QStringLiteral("Заполнить"), this);
    btnDelete = new QPushButton(QStringLiteral("Удалить"), this);
    grid = new QTableWidget(0, ColumnCount, this);
    grid->setObjectName(QStringLiteral("grid"));
    grid->setHorizontalHeaderLabels(
        {QStringLiteral("Чек\nДата"), QStringLiteral("Чек\nНомер"),
         QStringLiteral("Товар\nНаименование"), QStringLiteral("Товар\nПроизводитель"),
         QStringLiteral("Продано\nКол-во"), QStringLiteral("Продано\nЦена со скидкой"),
         QStringLiteral("Продано\nID продажи"), QStringLiteral("Продано\nID прихода"),
         QStringLiteral("Заменить на\nID прихода"), QStringLiteral("Заменить на\nНаименование"),
         QStringLiteral("Заменить на\nПроизводитель")});
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->horizontalHeader()->setSectionResizeMode(colTrade, QHeaderView::Stretch);

    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Накладная:"), this));
    top->addWidget(cbDocs, 1);
    top->addWidget(btnFill);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(btnDelete);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(grid, 1);
    layout->addLayout(bottom);

    for (const InvoiceReplacement::Invoice &inv : m_logic.invoices())
        cbDocs->addItem(inv.caption, inv.id);
    // When documentId is not in the list, findData gives -1, the box has no current item and
    // currentDocument reads 0.
    cbDocs->setCurrentIndex(cbDocs->findData(documentId));
    connect(btnFill, &QPushButton::clicked, this, &TfrmPosToChangeToDelete::fill);
    connect(btnDelete, &QPushButton::clicked, this, &TfrmPosToChangeToDelete::btnDeleteClick);
    fill();
}

int TfrmPosToChangeToDelete::currentDocument() const
{
    return cbDocs->currentData().toInt();
}

void TfrmPosToChangeToDelete::fill()
{
    // Each fill replaces m_rows and rebuilds every cell and button from it. The buttons capture
    // their row index, which matches m_rows until the next fill.
    m_rows = m_logic.rows(currentDocument());
    grid->setRowCount(int(m_rows.size()));
    for (int r = 0; r < int(m_rows.size()); ++r) {
        showRow(r);
        auto *button = new QToolButton(grid);
        button->setText(QString::number(m_rows[size_t(r)].checkLineId) + QStringLiteral(" ..."));
        button->setToolTip(QStringLiteral("Выбрать партию для замены"));
        connect(button, &QToolButton::clicked, this, [this, r] { chooseReplacement(r); });
        // The button sits over the sale ID column and shows the same check line ID followed by an
        // ellipsis.
        grid->setIndexWidget(grid->model()->index(r, colSale), button);
    }
}

void TfrmPosToChangeToDelete::showRow(int row)
{
    const InvoiceReplacement::Row &r = m_rows[size_t(row)];
    // The texts follow the order of the header labels, so a new column needs an entry here at the
    // same position. A replacement of 0 or less shows as an empty cell.
    const QStringList texts = {r.checkDate.toString(QStringLiteral("dd.MM.yyyy hh:mm")),
                               QString::number(r.checkId),
                               r.tradeName,
                               r.fabrName,
                               r.qnt,
                               r.priceWithDiscount,
                               QString::number(r.checkLineId),
                               QString::number(r.soldBatch),
                               r.replacement > 0 ? QString::number(r.replacement) : QString(),
                               r.replacementTrade,
                               r.replacementFabr};
    for (int c = 0; c < ColumnCount; ++c)
        grid->setItem(row, c, new QTableWidgetItem(texts[c]));
}

void TfrmPosToChangeToDelete::chooseReplacement(int row)
{
    if (row < 0 || row >= int(m_rows.size()) || !m_chooseBatch)
        return;
    // The callback gets the row's discounted price as shown. If it returns no choice, or a
    // quantity that is not above zero, the row stays unchanged.
    const std::optional<StockChoice> choice = m_chooseBatch(m_rows[size_t(row)].priceWithDiscount);
    if (!choice || choice->quantity <= Quantity())
        return;
    try {
        // The row is redrawn only when setReplacement returns true. A database error is shown and
        // the row's display stays as it was.
        if (m_logic.setReplacement(m_rows[size_t(row)], choice->row.ID))
            showRow(row);
    } catch (const fb::Error &e) {
        m_prompt.error(e.text());
    }
}

void TfrmPosToChangeToDelete::btnDeleteClick()
{
    try {
        // A false result is answered with the warning below, which asks for a batch for every sold
        // position. A database error gets its own message, and in both cases the dialog stays
        // open.
        if (m_logic.deleteWithReplacements(currentDocument(), m_rows)) {
            m_deleted = true;
            accept();
            return;
        }
    } catch (const fb::Error &e) {
        m_prompt.error(QStringLiteral("Накладная не удалена: %1").arg(e.text()));
        return;
    }
    m_prompt.warning(QStringLiteral("Для каждой проданной позиции выберите другую партию "
                                    "для замены: накладная не удалена."));
}
