#pragma once

#include "fiscal/KKMEnvironment.h"
#include "fiscal/TKPObject.h"

#include <QStringList>
#include <QVariant>

#include <memory>

class IDrvFR;

// The driver for "Регистратор Штрих-М": a Shtrih-M register through its
// driver component ("Addin.DrvFR"), reached by property and method names.
// Nearly every command is preceded by the cashier password.
class TShtrihFR : public TKPObject
{
public:
    // WaitKKM polls the register this often.
    static constexpr int WaitPollMs = 150;
    // A register still busy after this long of waiting is taken as not
    // answering (enough to load paper or insert a slip form).
    static constexpr int WaitLimitMs = 5 * 60 * 1000;

    // Without the component the error is shown and the driver is made
    // anyway: it does not connect, and its other operations raise ECashError.
    TShtrihFR(int password, const KKMEnvironment &env);
    ~TShtrihFR() override;

    bool DriverConnect(const QString &port, int baudRate, const QString &operatorText,
                       int timeout) override;
    bool DriverDisconnect() override;
    int GetStatus() override;
    QString GetStatusStr() override;
    int ErrorCode() override;
    QString ErrorCodeStr() override;
    int GetLastDoc() override;
    int GetLastCheck() override { return GetLastDoc(); }
    QTime GetTimeKKM() override { return QTime(0, 0); }
    QDate GetDateKKM() override { return QDate(); }
    double GetSmenaSumm() override;
    QString GetNameKKM() override { return QString(); }
    QString GetKKMNumber() override;
    QString GetNameOp() override { return QString(); }
    QString GetListDepartments() override { return QString(); }
    double GetSumRegistration() override;
    double GetSumVozvrat() override { return 0; }
    double GetNalInKKM() override;
    double GetCachIncomeSum() override { return 0; }
    double GetCachOutcomeSum() override { return 0; }
    QString GetEKLZNumber() override { return QString(); }
    QString GetINNKKM() override { return QString(); }
    QString GetFPD() override { return QStringLiteral("0000"); }
    QString GetNumFN() override { return QStringLiteral("000"); }
    QString GetKKMParams() override { return QString(); }
    // Cash in and out for the amount in rubles, as CachIncome and CachOutcome.
    void CachIncomeCurr(Decimal<4> amount) override;
    void CachOutcomeCurr(Decimal<4> amount) override;
    void ZOtchet() override;
    void XOtchet() override;
    void SectionOtchet() override;
    void OpenSmena() override {}
    int PrintString(const QString &text, quint8 alignment, bool wide) override;
    void FeedDoc(int lines) override;
    void PrintHeader() override;
    void CutCheck(int cutType) override;
    bool CancelCheck() override;
    bool CachIncome(double amount) override;
    bool CachOutcome(double amount) override;
    void Beep() override;
    void WaitKKM() override;
    bool Check24() override { return false; }
    bool CheckIsOpen() override { return false; }
    bool CheckEKLZ() override;
    bool CheckNoFiscalWork() override { return false; }
    bool SessionIsOpened() override { return true; }
    bool CheckPaperIsPresent() override { return false; }
    bool ControlPaperIsPresent() override { return false; }
    void ShowProperties() override;
    void StartWork() override {}
    void EndWork() override { Beep(); }
    void OpenDrawer() override {}
    void ClearMarkTable() override {}

    bool hasComponent() const { return m_drv != nullptr; }
    const QString &Port() const { return m_port; }
    int BaudRate() const { return m_baudRate; }

    // The component's BaudRate index of a speed (2400 is 0 ... 115200 is
    // 6); -1 for a speed the register does not know.
    static int baudRateIndex(int baudRate);
    // The printed lines of a text: trimmed, cut into pieces of 32
    // characters (16 wide), each padded to that width by the alignment
    // (0 left, 1 right, 2 centre).
    static QStringList printLines(const QString &text, quint8 alignment, bool wide);
    // The register's tax group of a VAT percent: 0 is 3, 10 is 2, 18 and 20
    // are 1, anything else 0 (no VAT).
    static int taxGroup(int percent);
    // TaxType of a taxation system index: 0 ENVD 8, 1 USN income 2,
    // 2 USN income less outcome 4, 3 general 1; 0 for any other.
    static int taxType(int taxSystem);
    // The payment property of a pay type id: "Summ1" cash, "Summ2" to
    // "Summ4" for 2 to 4, "Summ1" for any other.
    static QString paymentProperty(int payType);

protected:
    qint64 DoPrintCheck(const SaleCheckData &check) override;
    int DoPrintReturnCheck(const ReturnCheckData &check) override;
    bool DoCheckDataMatrix(const QList<int> &, const QList<int> &, const QStringList &,
                           bool) override
    {
        return true;
    }

private:
    IDrvFR &drv();
    void set(const QString &name, const QVariant &value);
    QVariant get(const QString &name);
    int call(const QString &method);
    void setPassword(const QString &spelling = QStringLiteral("Password"));
    // Cancels the open receipt after a failed step: minus the step's code.
    qint64 abandon(int result);
    bool cash(double amount, bool income);

    KKMEnvironment m_env;
    std::unique_ptr<IDrvFR> m_drv;
    QString m_port;
    int m_baudRate = 0;
};
