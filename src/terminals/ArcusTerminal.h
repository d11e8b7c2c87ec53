#pragma once

#include "BankTerminal.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class ParamsStore;
class QByteArray;
class QProcess;

// What the Arcus settings dialog keeps, in the "ARCUS2_" + computer name
// item. The four operation codes are kept and edited only: the command lines
// use fixed operation numbers.
struct ArcusSettings
{
    static QString defaultCommandLineExe()
    {
        return QStringLiteral("/opt/arcus2/CommandLineTool/bin/CommandLineTool");
    }
    static QString defaultPathResults() { return QStringLiteral("/opt/arcus2/"); }
    static constexpr int DefaultWaitSeconds = 180;

    QString commandLineExe = defaultCommandLineExe(); // "CommandLineEXE"
    QString pathResults = defaultPathResults();       // "PathResults", ends with "/"
    QString codePayment = QStringLiteral("01");       // "CodePayment"
    QString codeVozvrat = QStringLiteral("03");       // "CodeVozvrat"
    QString codeSverka = QStringLiteral("08");        // "Sverka"
    QString codeZOtch = QStringLiteral("65");         // "ZOtch"
    // "WaitSeconds": how long to wait for the tool's result files; a value
    // that is not a positive number counts as the default.
    int waitSeconds = DefaultWaitSeconds;

    // A folder name with one trailing "/" (an empty name stays empty).
    static QString withTrailingSeparator(const QString &folder);
};

// The Ingenico terminal driven through the bank's Arcus command-line tool:
// every operation starts the tool (no shell, its own folder as the working
// folder) and waits for the files it writes into the results folder: "rc.out"
// (the result code on its first line), "cheq.out" (the receipt text) and
// "output.dat". While waiting the program repaints its windows but takes no
// input, so the cashier cannot start a second operation meanwhile.
class ArcusTerminal : public BankTerminal
{
public:
    // Checked this often while waiting for the result files.
    static constexpr int PollMilliseconds = 250;
    // Extra time the tool gets to finish its files once they all exist.
    static constexpr int SettleMilliseconds = 500;

    explicit ArcusTerminal(ParamsStore &params);
    ~ArcusTerminal() override;

    void SaveSettings() override;
    void LoadSettings() override;
    int TerminalPay(qint64 amountKopecks) override;
    int TerminalRefund(qint64 amountKopecks) override;
    int TerminalReconcile() override;
    int TerminalCloseShift() override;

    const ArcusSettings &settings() const { return m_settings; }
    void setSettings(const ArcusSettings &settings);

    QString item() const;

    // Every file the tool writes, deleted before each operation.
    static QStringList resultFiles();
    // cheq.out as text: UTF-8 when it is valid UTF-8, otherwise the DOS code
    // page the bank's tools write.
    static QString decodeReceipt(const QByteArray &bytes);
    // The result code on the first line of rc.out; nullopt when it is no number.
    static std::optional<int> resultCode(const QByteArray &rc);

private:
    int run(const QStringList &arguments);
    int fail(const QString &message, const QString &receipt = QString());
    bool resultsReady() const;
    bool toolRunning() const;
    void stopTool();
    void waitEvents(int milliseconds);

    ParamsStore &m_params;
    ArcusSettings m_settings;
    std::unique_ptr<QProcess> m_process;
};
