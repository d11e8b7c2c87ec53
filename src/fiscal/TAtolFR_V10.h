#pragma once

#include "fiscal/KKMEnvironment.h"
#include "fiscal/TKPObject.h"

#include <QVariant>

#include <memory>

class IFptr10;

// What the two drivers of the Atol version 10 component ("AddIn.Fptr10")
// share: connection, queries, reports, cash in and out, return receipts.
// They differ in how a sale receipt is sent and whether marking codes are
// validated online.
class TAtolFR_V10 : public TKPObject
{
public:
    // The file ShowProperties saves the component's settings to.
    static constexpr const char *SettingsFileName = "atol.set";

    // Raises ECashError when no component is registered as "AddIn.Fptr10";
    // what the component's creator raises passes through. "atol.set" goes
    // to programFolder (the program folder when empty).
    TAtolFR_V10(int password, const KKMEnvironment &env, const QString &programFolder = {});
    ~TAtolFR_V10() override;

    bool DriverConnect(const QString &port, int baudRate, const QString &operatorText,
                       int timeout) override;
    // Closes the port, so that the next login (or another program) can open it.
    bool DriverDisconnect() override;
    int GetStatus() override;
    QString GetStatusStr() override { return QString(); }
    int ErrorCode() override;
    QString ErrorCodeStr() override;
    int GetLastDoc() override;
    int GetLastCheck() override;
    QTime GetTimeKKM() override;
    QDate GetDateKKM() override;
    double GetSmenaSumm() override;
    QString GetNameKKM() override;
    QString GetKKMNumber() override;
    QString GetNameOp() override { return m_operator; }
    QString GetListDepartments() override { return QString(); }
    double GetSumRegistration() override;
    double GetSumVozvrat() override;
    double GetNalInKKM() override;
    double GetCachIncomeSum() override;
    double GetCachOutcomeSum() override;
    QString GetEKLZNumber() override { return QString(); }
    QString GetINNKKM() override { return QString(); }
    QString GetFPD() override;
    QString GetNumFN() override;
    QString GetKKMParams() override;
    void CachIncomeCurr(Decimal<4> amount) override;
    void CachOutcomeCurr(Decimal<4> amount) override;
    void ZOtchet() override;
    void XOtchet() override;
    void SectionOtchet() override;
    void OpenSmena() override;
    int PrintString(const QString &text, quint8 alignment, bool wide) override;
    void FeedDoc(int lines) override;
    void PrintHeader() override;
    void CutCheck(int cutType) override;
    bool CancelCheck() override;
    bool CachIncome(double amount) override;
    bool CachOutcome(double amount) override;
    void Beep() override;
    void WaitKKM() override;
    bool Check24() override;
    bool CheckIsOpen() override;
    bool CheckEKLZ() override { return true; }
    bool CheckNoFiscalWork() override { return false; }
    bool SessionIsOpened() override;
    bool CheckPaperIsPresent() override;
    bool ControlPaperIsPresent() override { return true; }
    void ShowProperties() override;
    void StartWork() override {}
    void EndWork() override;
    void OpenDrawer() override;

    // The model prefix GetNameKKM starts with.
    static QString modelPrefix(int model);
    // An EAN-13 as a nomenclature code (tag 1162) in hexadecimal pairs:
    // "450D" and the EAN's value in at least 12 hexadecimal digits. Empty
    // when the text is not 13 digits.
    static QString eanNomenclature(const QString &ean);

protected:
    int DoPrintReturnCheck(const ReturnCheckData &check) override;

    // A constant of the component by name.
    int k(const char *name) const;
    void set(const char *name, const QVariant &value);
    void setTag(int tag, const QVariant &value);
    int query(const char *dataType);
    int fnQuery(const char *dataType);
    // The payment type constant of a pay type id: 1 cash, 2 electronically,
    // 3 prepaid, 4 credit, any other "other".
    int paymentType(int payType) const;
    // Calls checkDocumentClosed until the register answers, showing its
    // error after each failure.
    void waitDocumentClosed();
    // The sum of one payment type and receipt type in the shift.
    Money paymentSum(const char *paymentType, const char *receiptType);

    KKMEnvironment m_env;
    QString m_folder;
    std::unique_ptr<IFptr10> m_fptr;
};
