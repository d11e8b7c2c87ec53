#pragma once

#include "common/Decimal.h"

#include <QDialog>
#include <QMap>
#include <QTimer>

#include <vector>

class CheckModel;
class QPushButton;
class QTableWidget;
class TKPObject;

// "Проверка марок": every marked line of the check is validated by the
// register, one line at a time, and gets "Успешно" or "Ошибка". OK
// ("Проверено") opens only when all succeeded; the sale does not depend on it.
class TfrmCheckControlMarks : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kStartDelayMs = 3000;

    // A row of the marks table.
    struct Mark
    {
        int id = 0; // check line
        QString tradeName;
        QString fabrName;
        Quantity qntSale;
        int hsId = 0;
        QString dataMatrixCode;
        int fasovkaPack = 1;
        QString status;
    };

    TfrmCheckControlMarks(TKPObject &kkm, std::vector<Mark> marks,
                          QMap<int, QString> scannedCodes, QWidget *parent = nullptr);

    // The marked lines of the check, in the order of its lines.
    static std::vector<Mark> marksOf(const CheckModel &check);
    // What the register gets for a row: the scanned text in Latin letters,
    // else the stored code.
    static QString codeFor(const Mark &mark, const QMap<int, QString> &scannedCodes);

    // "Проверить марки чека": nothing for a check without marked lines;
    // otherwise clears the register's mark table and shows the window.
    // True when it ended with OK.
    static bool run(QWidget *parent, TKPObject &kkm, const CheckModel &check,
                    int startDelayMs = kStartDelayMs);

    const std::vector<Mark> &marks() const { return m_marks; }
    void setStartDelay(int ms) { Timer1.setInterval(ms); }

    QTableWidget *gridMarks;
    QPushButton *btnOk;
    QPushButton *btnCancel;
    QTimer Timer1;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void Timer1Timer();
    void fillGrid();

    TKPObject &m_kkm;
    std::vector<Mark> m_marks;
    QMap<int, QString> m_scanned;
};
