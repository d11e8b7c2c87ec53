#pragma once

#include "common/Decimal.h"
#include "fiscal/KKMEnvironment.h"
#include "fiscal/TKPObject.h"

#include <QStringList>

#include <memory>

// The driver for "Тестовая ККМ": no register is attached. Every operation
// answers at once; a sale receipt is shown to the cashier as the JSON task a
// format 1.2 register would get, and a small cash counter stands in for the
// register's cash totals.
class TNoneKKM : public TKPObject
{
public:
    // The simulated register, shared by every no-register driver of a run
    // (there is one at a time); constructing a driver resets it.
    struct SimState
    {
        Money SimCash;
        int SimLastCheck = 0;
        int SimLastDoc = 0;
        QStringList SimDepartments;
    };

    TNoneKKM(int password, const KKMEnvironment &env, std::shared_ptr<SimState> state);

    bool DriverConnect(const QString &port, int baudRate, const QString &operatorText,
                       int timeout) override;
    bool DriverDisconnect() override { return true; }
    int GetStatus() override { return 0; }
    QString GetStatusStr() override;
    int ErrorCode() override { return 0; }
    QString ErrorCodeStr() override;
    int GetLastDoc() override { return m_state->SimLastDoc; }
    int GetLastCheck() override { return m_state->SimLastCheck; }
    QTime GetTimeKKM() override;
    QDate GetDateKKM() override;
    double GetSmenaSumm() override { return 0; }
    QString GetNameKKM() override;
    QString GetKKMNumber() override;
    QString GetNameOp() override;
    QString GetListDepartments() override;
    double GetSumRegistration() override { return m_state->SimCash.toDouble(); }
    double GetSumVozvrat() override { return 0; }
    double GetNalInKKM() override { return m_state->SimCash.toDouble(); }
    double GetCachIncomeSum() override { return 0; }
    double GetCachOutcomeSum() override { return 0; }
    QString GetEKLZNumber() override { return QString(); }
    QString GetINNKKM() override;
    QString GetFPD() override;
    QString GetNumFN() override;
    QString GetKKMParams() override { return QString(); }
    void CachIncomeCurr(Decimal<4> amount) override;
    void CachOutcomeCurr(Decimal<4> amount) override;
    void ZOtchet() override {}
    void XOtchet() override {}
    void SectionOtchet() override {}
    void OpenSmena() override {}
    int PrintString(const QString &text, quint8 alignment, bool wide) override;
    void FeedDoc(int lines) override {}
    void PrintHeader() override {}
    void CutCheck(int cutType) override {}
    bool CancelCheck() override { return true; }
    bool CachIncome(double amount) override;
    bool CachOutcome(double amount) override;
    void Beep() override {}
    void WaitKKM() override {}
    bool Check24() override { return false; }
    bool CheckIsOpen() override { return false; }
    bool CheckEKLZ() override { return false; }
    bool CheckNoFiscalWork() override { return true; }
    bool SessionIsOpened() override { return true; }
    bool CheckPaperIsPresent() override { return true; }
    bool ControlPaperIsPresent() override { return true; }
    void ShowProperties() override {}
    void StartWork() override {}
    void EndWork() override {}
    void OpenDrawer() override {}
    void ClearMarkTable() override {}

    // Every text given to PrintString, in order.
    const QStringList &PrintedLines() const { return m_printedLines; }
    Money SimCash() const { return m_state->SimCash; }

    // The answer the simulated register gives to a sale of that total.
    static QString simulatedAnswer(qint64 totalKopecks);

    // How long a marking-code validation takes here.
    static constexpr int MarkCheckMilliseconds = 2000;

protected:
    qint64 DoPrintCheck(const SaleCheckData &check) override;
    int DoPrintReturnCheck(const ReturnCheckData &check) override;
    bool DoCheckDataMatrix(const QList<int> &quantities, const QList<int> &packs,
                           const QStringList &codes, bool accept) override;

private:
    KKMEnvironment m_env;
    std::shared_ptr<SimState> m_state;
    QStringList m_printedLines;
};
