#pragma once

#include "AssortimentLinks.h"
#include "AssortimentSettings.h"
#include "StockRow.h"

#include <QColor>
#include <QDialog>

#include <functional>
#include <optional>
#include <vector>

class Clock;
class FindTovarModel;
class ParamsStore;
class Prompt;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

// The goods chooser "Подбор товара": the stock view opens it when a search
// of the check window finds several rows. The pharmacist types a quantity
// into "Выбрать", or presses Enter (or double-clicks) on a row to take one;
// Esc cancels. Marked goods are refused here: they are sold by scanning.
class TfrmFindTovar : public QDialog
{
    Q_OBJECT

public:
    struct Links
    {
        // The stock view's search: the text goes into its search box, the
        // search runs, and its visible rows come back.
        std::function<std::vector<StockRow>(const QString &text)> search;
        // The background of a row of the bonus goods lists, if it is one.
        std::function<std::optional<QColor>(const StockRow &)> bonusColor;
        std::function<void(const QString &windowClass, QTableView *grid)> restoreGridLayout;
        std::function<void(const QString &windowClass, QTableView *grid)> saveGridLayout;
        std::function<void(const QString &line)> log;
    };

    // `params` keeps the window's place on this computer (none: not kept).
    TfrmFindTovar(Prompt &prompt, const Clock &clock, std::function<AssortimentSettings()> settings,
                  ParamsStore *params, QString computerName, Links links,
                  QWidget *parent = nullptr);
    ~TfrmFindTovar() override;

    // Shows the rows with a balance (modal) and returns the choice; nullopt
    // when cancelled.
    std::optional<StockChoice> choose(const QString &searchText, const std::vector<StockRow> &rows);
    const std::optional<StockChoice> &choice() const { return m_choice; }
    // The parameters store item of the window's place.
    QString placeItem() const;

    QLineEdit *edtFind;
    QTableView *DBGridEh1;
    QLabel *lblHint;
    QPushButton *btnChoose;
    QPushButton *btnCancel;

public slots:
    void reject() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void setRows(const std::vector<StockRow> &rows);
    void edtFindEnter();
    // Enter, the button or a double click on a row.
    void chooseCurrent();
    void quantityTyped(int row, const QString &text);
    // Completes the choice with a quantity above 0 and within the balance.
    void complete(int row, Quantity quantity);
    bool refuseMarked(int row);
    int currentRow() const;
    void restorePlace();
    void savePlace();

    Prompt &m_prompt;
    const Clock &m_clock;
    std::function<AssortimentSettings()> m_settings;
    ParamsStore *m_params;
    QString m_computerName;
    Links m_links;
    FindTovarModel *m_model;
    std::optional<StockChoice> m_choice;
};
