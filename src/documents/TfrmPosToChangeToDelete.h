#pragma once

#include "InvoiceReplacement.h"
#include "stock/AssortimentLinks.h"

#include <QDialog>

#include <functional>
#include <optional>

class Prompt;
class QComboBox;
class QPushButton;
class QTableWidget;

// "Позиции для замены": the sold check lines of an invoice that refuses its
// deletion, each re-pointed to another batch before the invoice goes.
class TfrmPosToChangeToDelete : public QDialog
{
    Q_OBJECT

public:
    using ChooseBatch = std::function<std::optional<StockChoice>(const QString &searchText)>;

    TfrmPosToChangeToDelete(fb::Attachment &att, Prompt &prompt, ChooseBatch chooseBatch,
                            int documentId, QWidget *parent = nullptr);

    // "Заполнить": the sold lines of the chosen invoice.
    void fill();
    // The button of the column "Продано|ID продажи" of a row.
    void chooseReplacement(int row);
    // "Удалить"
    void btnDeleteClick();
    bool deleted() const { return m_deleted; }
    const std::vector<InvoiceReplacement::Row> &rows() const { return m_rows; }

    QComboBox *cbDocs;
    QPushButton *btnFill;
    QPushButton *btnDelete;
    QTableWidget *grid;

    // columns of the grid
    enum Column {
        colDate,
        colCheck,
        colTrade,
        colFabr,
        colQnt,
        colPrice,
        colSale,
        colBatch,
        colReplacement,
        colReplTrade,
        colReplFabr,
        ColumnCount
    };

private:
    void showRow(int row);
    int currentDocument() const;

    InvoiceReplacement m_logic;
    Prompt &m_prompt;
    ChooseBatch m_chooseBatch;
    std::vector<InvoiceReplacement::Row> m_rows;
    bool m_deleted = false;
};
