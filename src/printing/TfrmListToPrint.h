#pragma once

#include "ListToPrintLinks.h"
#include "PrintList.h"

#include <QDialog>

class Prompt;
class PrintListModel;
class GridConfigMenu;
class QPushButton;
class QTableView;
class QToolButton;

namespace fb {
class Attachment;
}

// "Список для печати": the batches queued for price tags, labels and shelf
// cards, their copies, and the three print buttons. Opened modally from the
// stock view's print menu; Ctrl + right click on a print button opens its
// template in the designer.
class TfrmListToPrint : public QDialog
{
    Q_OBJECT

public:
    enum class Form { Labels, PriceTags, ShelfCards };

    TfrmListToPrint(fb::Attachment &att, Prompt &prompt, ListToPrintLinks links,
                    QWidget *parent = nullptr);
    ~TfrmListToPrint() override;

    // At every show: reads the list anew (a database error is shown and
    // leaves it empty) and stands on the first row.
    void FormShow();

    PrintList &list() { return m_list; }

    // Builds the print data and shows the form's report (or says why not).
    void print(Form form);
    // Opens the form's template in the designer.
    void design(Form form);

    QTableView *DBGridEh1;
    GridConfigMenu *GridConfig; // on the column titles
    QPushButton *btnSetZero;
    QPushButton *btnMinusOne;
    QPushButton *btnSetOne;
    QPushButton *btnPlusOne;
    QToolButton *btnClear;
    QPushButton *btnPrintEtiketki;
    QPushButton *btnPrintCenniki;
    QPushButton *btnPrintStelag;
    QPushButton *btnClose;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    void changeCopies(const std::function<void()> &change);
    void btnClearClick();
    ListToPrintSettings settings() const;
    QString templatePath(Form form) const;
    void saveGridLayout();

    fb::Attachment &m_att;
    Prompt &m_prompt;
    ListToPrintLinks m_links;
    PrintList m_list;
    PrintListModel *m_model = nullptr;
    bool m_layoutRestored = false;
};
