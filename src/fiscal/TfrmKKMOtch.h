#pragma once

#include "KKMReports.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;
class QToolButton;

// The settings the register window reads whenever it is shown or used.
struct KKMWindowSettings
{
    bool useKKM = false;           // "Использовать ККМ"
    bool backupWithZ = false;      // cbBackupWithZOtch
    bool extendedZ = false;        // cbExtendedZOtch
    bool afterZSpisanieHS = false; // cbAfterZSpisanieHS
    int userId = 0;
};

// "Работа с  ККМ": X, Z and departments reports, cash in and out, the
// register's registration parameters, the bank terminal's report and the
// marking-system report. Made once and shown modally again and again;
// LastReportTag survives between showings.
class TfrmKKMOtch : public QDialog
{
    Q_OBJECT

public:
    struct Links
    {
        // The register driver of the login; null when there is none.
        std::function<TKPObject *()> kkm;
        std::function<KKMWindowSettings()> settings;
        // The bank terminal's report with its printout (it tells its own
        // failures); empty or doing nothing when no terminal is in use.
        std::function<void()> terminalReport;
        KKMReportLinks reports;
    };

    TfrmKKMOtch(fb::Attachment &att, Prompt &prompt, Links links, QWidget *parent = nullptr);

    // Fills the window as on show and runs it modally.
    int showModal();
    void FormShow();

    // The tag of the last report button handled (0 until the first).
    int LastReportTag() const { return m_lastReportTag; }
    KKMReports &reports() { return m_reports; }

    QLabel *LabelSummAll;
    QLabel *LabelSummSale;
    QPushButton *sBitBtn1;
    QPushButton *sBitBtn2;
    QPushButton *sBitBtn3;
    QPushButton *ButtonSet;
    QPushButton *Button2;
    QToolButton *sSpeedButton1;
    QToolButton *sSpeedButton2;
    QPushButton *sbSendHonestSign;
    QCheckBox *cbBackupWithZOtch;
    QCheckBox *cbExtendedZOtch;
    QCheckBox *cbAfterZSpisanieHS;

private:
    void reportClick(int tag);
    void cashClick(int tag);
    void sSpeedButton1Click();
    void sSpeedButton2Click();
    void sbSendHonestSignClick();
    // The driver when it is connected, else null.
    TKPObject *connectedKKM() const;
    static QString rubles(double value);

    Prompt &m_prompt;
    Links m_links;
    KKMReports m_reports;
    int m_lastReportTag = 0;
};
