#pragma once

#include "common/Decimal.h"
#include "fiscal/ReturnCheckData.h"
#include "fiscal/SaleCheckData.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>

// The fiscal register driver. The rest of the program reaches a register only
// through this interface; one driver per register family implements it.
// Money crosses it as kopecks (PrintCheck), real rubles (totals, cash in and
// out, returns) or four-decimal currency (CachIncomeCurr, CachOutcomeCurr).
// Texts come back as results; drivers report failures by result values and
// ErrorCodeStr, and raise ECashError only where noted.
class TKPObject
{
public:
    // What PrintCheck and PrintReturnCheck return for lists of unequal lengths.
    static constexpr int ListsRefused = -3;

    explicit TKPObject(int password);
    virtual ~TKPObject();

    TKPObject(const TKPObject &) = delete;
    TKPObject &operator=(const TKPObject &) = delete;

    // Opens the register on the port; stores the operator text and timeout
    // and sets Connected to the result.
    virtual bool DriverConnect(const QString &port, int baudRate, const QString &operatorText,
                               int timeout) = 0;
    virtual bool DriverDisconnect() = 0;
    virtual int GetStatus() = 0;
    virtual QString GetStatusStr() = 0;
    virtual int ErrorCode() = 0;
    virtual QString ErrorCodeStr() = 0;
    virtual int GetLastDoc() = 0;
    virtual int GetLastCheck() = 0;
    virtual QTime GetTimeKKM() = 0;
    virtual QDate GetDateKKM() = 0;
    virtual double GetSmenaSumm() = 0;
    virtual QString GetNameKKM() = 0;
    virtual QString GetKKMNumber() = 0;
    virtual QString GetNameOp() = 0;
    virtual QString GetListDepartments() = 0;
    virtual double GetSumRegistration() = 0;
    virtual double GetSumVozvrat() = 0;
    virtual double GetNalInKKM() = 0;
    virtual double GetCachIncomeSum() = 0;
    virtual double GetCachOutcomeSum() = 0;
    virtual QString GetEKLZNumber() = 0;
    virtual QString GetINNKKM() = 0;
    virtual QString GetFPD() = 0;
    virtual QString GetNumFN() = 0;
    virtual QString GetKKMParams() = 0;
    virtual void CachIncomeCurr(Decimal<4> amount) = 0;
    virtual void CachOutcomeCurr(Decimal<4> amount) = 0;
    virtual void ZOtchet() = 0;
    virtual void XOtchet() = 0;
    virtual void SectionOtchet() = 0;
    virtual void OpenSmena() = 0;
    // Alignment: 0 left, 1 right, 2 centre.
    virtual int PrintString(const QString &text, quint8 alignment, bool wide) = 0;
    virtual void FeedDoc(int lines) = 0;
    virtual void PrintHeader() = 0;
    // Registers and closes a sale receipt: the receipt total in kopecks on
    // success, 0 or negative on failure.
    qint64 PrintCheck(const SaleCheckData &check);
    // Registers and closes a return receipt: 0 on success, else the failing
    // result code.
    int PrintReturnCheck(const ReturnCheckData &check);
    // Cut type: 1 full, 2 partial.
    virtual void CutCheck(int cutType) = 0;
    virtual bool CancelCheck() = 0;
    virtual bool CachIncome(double amount) = 0;
    virtual bool CachOutcome(double amount) = 0;
    virtual void Beep() = 0;
    virtual void WaitKKM() = 0;
    virtual bool Check24() = 0;
    virtual bool CheckIsOpen() = 0;
    virtual bool CheckEKLZ() = 0;
    virtual bool CheckNoFiscalWork() = 0;
    virtual bool SessionIsOpened() = 0;
    virtual bool CheckPaperIsPresent() = 0;
    virtual bool ControlPaperIsPresent() = 0;
    virtual void ShowProperties() = 0;
    virtual void StartWork() = 0;
    virtual void EndWork() = 0;
    virtual void OpenDrawer() = 0;
    // Validates every marking code online and, with accept, keeps them for
    // the next receipt; true when all validated. The three lists run in
    // parallel; lists of unequal lengths give false.
    bool CheckDataMatrix(const QList<int> &quantities, const QList<int> &packs,
                         const QStringList &codes, bool accept);
    virtual void ClearMarkTable() = 0;

    void SetSid(const QString &sid) { m_sid = sid; }
    void SetTaxSystem(int taxSystem) { m_taxSystem = taxSystem; }

    const QString &Sid() const { return m_sid; }
    int TaxSystem() const { return m_taxSystem; }
    int Password() const { return m_password; }
    int Timeout() const { return m_timeout; }
    int LineLength() const { return m_lineLength; }
    const QString &Operator() const { return m_operator; }
    bool Connected() const { return m_connected; }

protected:
    // The driver's own work behind PrintCheck, PrintReturnCheck and
    // CheckDataMatrix; called only with lists of equal lengths.
    virtual qint64 DoPrintCheck(const SaleCheckData &check) = 0;
    virtual int DoPrintReturnCheck(const ReturnCheckData &check) = 0;
    virtual bool DoCheckDataMatrix(const QList<int> &quantities, const QList<int> &packs,
                                   const QStringList &codes, bool accept) = 0;

    QString m_sid;
    int m_taxSystem = 0;
    int m_password = 0;
    int m_timeout = 0;
    int m_lineLength = 0;
    QString m_operator;
    bool m_connected = false;
};
