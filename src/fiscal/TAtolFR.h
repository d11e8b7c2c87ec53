#pragma once

#include "fiscal/KKMEnvironment.h"
#include "fiscal/TKPObject.h"

#include <memory>

class IFprnM45;

// The driver for "Регистратор Атол": an Atol register through the version 8
// component ("AddIn.FprnM45"). Most commands first put the register into a
// mode with the cashier password; values are read register by register.
class TAtolFR : public TKPObject
{
public:
    // WaitKKM polls the register this often.
    static constexpr int WaitPollMs = 100;
    // WaitKKM never gives up before this: a register prints a receipt in
    // a second or two, and a time-out shorter than that (the settings' 50
    // ms) reported receipts that did print as unanswered.
    static constexpr int MinWaitMs = 15000;
    // The width PrintString right-aligns to.
    static constexpr int RightAlignWidth = 32;

    // Raises ECashError when the component cannot be created.
    TAtolFR(int password, const KKMEnvironment &env);
    ~TAtolFR() override;

    bool DriverConnect(const QString &port, int baudRate, const QString &operatorText,
                       int timeout) override;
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
    QString GetNameKKM() override { return QStringLiteral("ККМ Атол"); }
    QString GetKKMNumber() override;
    QString GetNameOp() override;
    QString GetListDepartments() override;
    double GetSumRegistration() override;
    double GetSumVozvrat() override;
    double GetNalInKKM() override;
    double GetCachIncomeSum() override;
    double GetCachOutcomeSum() override;
    QString GetEKLZNumber() override;
    QString GetINNKKM() override;
    QString GetFPD() override;
    QString GetNumFN() override;
    QString GetKKMParams() override { return QString(); }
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
    bool ControlPaperIsPresent() override;
    void ShowProperties() override;
    void StartWork() override {}
    void EndWork() override { Beep(); }
    void OpenDrawer() override;
    void ClearMarkTable() override {}

    // The logical device used by the last successful connection.
    int DeviceIndex() const { return m_deviceIndex; }

    // The first device of the component's list (lines "Count=n" and
    // "PortNumber<N>=p") whose port is the port name: "COM" + p equals it,
    // or equals it with "COM" read as "COM100" ("COM3" is port 3 or 1003).
    // -1 when none is.
    static int deviceForPort(const QString &devicesSettings, const QString &port);
    // The payment type (TypeClose) of a pay type id: 1 cash is 0, 2 to 4 are
    // 1 to 3, any other is cash.
    static int typeClose(int payType);

protected:
    qint64 DoPrintCheck(const SaleCheckData &check) override;
    int DoPrintReturnCheck(const ReturnCheckData &check) override;
    bool DoCheckDataMatrix(const QList<int> &, const QList<int> &, const QStringList &,
                           bool) override
    {
        return true;
    }

private:
    // Password, Mode, SetMode: the result of SetMode.
    int enterMode(int mode);
    void setPassword();
    // Reads a register; the component's result.
    int readRegister(int number, int checkType = -1);
    // Reads a caption row in the programming mode; empty when it cannot.
    QString caption(int row);
    void cashCurr(Decimal<4> amount, bool income);

    KKMEnvironment m_env;
    std::unique_ptr<IFprnM45> m_fprn;
    int m_deviceIndex = 0;
};
