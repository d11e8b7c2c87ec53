#pragma once

#include "common/Decimal.h"

#include <QDialog>

class CheckModel;
class Prompt;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

// "Выбрать фасовку": how many parts of one package of the current check line
// to sell and, for a batch not divided yet, how many parts a package holds.
// The split itself is the check model's; the dialog only chooses.
class TfrmSetFasovka : public QDialog
{
    Q_OBJECT

public:
    // The largest package size: a larger number is a mistype, as it is in
    // the quantity cell of the check.
    static constexpr int MaxFasovka = 9999;

    TfrmSetFasovka(CheckModel &model, int lineId, Prompt &prompt, QWidget *parent = nullptr);

    int packageSize() const { return m_fasovka; }
    // The count "Выбрать"; anything but a whole number counts as 0.
    int chosenCount() const;

    static int countOf(const QString &text);
    static bool canSplit(int count, int packageSize);
    // The price of one part, by the rule the part batch gets its price.
    static Money partPrice(Money packagePrice, int packageSize);
    // Why a typed package size cannot be taken; empty when it can.
    static QString sizeCheck(const QString &text);

    QLabel *lblTovar;
    QLabel *lblFasovka;
    QPushButton *btnChangeFasovka;
    QGroupBox *gbPack;
    QLabel *lblPricePart;
    QLabel *lblPricePack;
    QLineEdit *edtCount;
    QLabel *lblCountHint;
    QPushButton *btnOk;
    QPushButton *btnCancel;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void showFasovka();
    void edtCountChange();
    void btnChangeFasovkaClick();

    CheckModel &m_model;
    Prompt &m_prompt;
    int m_lineId;
    int m_fasovka = 1;
    Money m_price;
};
