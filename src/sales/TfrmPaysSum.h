#pragma once

#include "sales/PaysSumQuery.h"
#include "sales/PaysSumReport.h"

#include <QDialog>

#include <functional>
#include <vector>

class Clock;
class Prompt;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QStandardItemModel;
class QTableView;
class ReportEngine;
class TKPObject;
namespace fb {
class Attachment;
}

// "Выручка": the takings of the fiscalised checks of a period, split as the
// cashier chooses, and its two printed reports. Made for each opening by the
// check window's "Отчет об оплатах", shown modally, freed afterwards; it only
// reads the database.
class TfrmPaysSum : public QDialog
{
    Q_OBJECT

public:
    struct Links
    {
        // The register driver while the register is in use (nullptr otherwise).
        std::function<TKPObject *()> kkm;
        ReportEngine *reportEngine = nullptr;
        // The settings' forms folder (edtDirForms) and the organisation's
        // texts of the reports (the period and list texts are the window's).
        std::function<QString()> formsFolder;
        std::function<PaysSumReport::Values()> organisation;
        std::function<void(const QString &line)> log;
    };

    TfrmPaysSum(fb::Attachment &att, Prompt &prompt, const Clock &clock, Links links,
                QWidget *parent = nullptr);

    // Shows the window modally until it is closed.
    void showReport();

    // The report rows now shown.
    const std::vector<PaysSumQuery::Row> &rows() const { return m_rows; }
    // The register of the report variables and of "По текущей кассе".
    const QString &currentRegister() const { return m_currentRegister; }
    const QString &selectedRegister() const { return m_selectedRegister; }
    // What both reports receive: the rows, the filters' texts, the register.
    ReportSource reportSource() const;
    // The КМ-6 template: "KM-6.html" of the forms folder when it is there.
    QString km6TemplatePath() const;

    QDateEdit *edtFrom;
    QDateEdit *edtTo;
    QComboBox *edtSelUser;
    QComboBox *edtSelTypePay;
    QComboBox *edtSelNumKKM;
    QCheckBox *cbByDiscounts;
    QCheckBox *CBCurrCash;
    QTableView *grid;
    QPushButton *btnReport;
    QPushButton *btnKM6;
    QLabel *lblPeriod;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void openLists();
    void refresh();
    void fillRegisters(const QStringList &numbers);
    void fillGrid();
    void numKkmChosen(int index);
    void currCashClicked(bool checked);
    void printTakings();
    void printKm6(bool design);
    PaysSumQuery::Params params() const;
    void log(const QString &line) const;

    fb::Attachment &m_att;
    Prompt &m_prompt;
    const Clock &m_clock;
    Links m_links;
    bool m_suppressRefresh = true;
    bool m_shown = false;
    QString m_currentRegister;
    QString m_selectedRegister;
    std::vector<PaysSumQuery::Row> m_rows;
    QStandardItemModel *m_model;
};
