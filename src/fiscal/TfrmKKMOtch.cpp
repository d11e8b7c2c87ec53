/*
 * Builds the register dialog in code and routes its buttons: report buttons go to reportClick and
 * cash buttons to cashClick, and both hand the work to KKMReports with the driver that
 * connectedKKM returns. The driver, the settings and the terminal report come from the
 * std::function members of Links and are fetched again on each use, so the dialog follows changes
 * made between showings. FormShow fills the sums and checkboxes before exec, which is what
 * showModal does. ECashError from the driver is caught here and shown in a label or a message.
 */
#include "TfrmKKMOtch.h"

#include "ECashError.h"
#include "TFormCash.h"
#include "TKPObject.h"
#include "common/Prompt.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

// m_reports is built from m_links.reports, so m_links must stay declared before m_reports;
// otherwise it would not yet hold the moved links when m_reports is initialized.
TfrmKKMOtch::TfrmKKMOtch(fb::Attachment &att, Prompt &prompt, Links links, QWidget *parent)
    : QDialog(parent), m_prompt(prompt), m_links(std::move(links)),
      m_reports(att, prompt, m_links.reports)
{
    setObjectName(QStringLiteral("frmKKMOtch"));
    setWindowTitle(QStringLiteral("Работа с  ККМ"));
    auto *layout = new QVBoxLayout(this);

    auto *sums = new QGridLayout;
    sums->addWidget(new QLabel(QStringLiteral("Сумма в кассе:"), this), 0, 0);
    LabelSummAll = new QLabel(this);
    LabelSummAll->setObjectName(QStringLiteral("LabelSummAll"));
    sums->addWidget(LabelSummAll, 0, 1);
    sums->addWidget(new QLabel(QStringLiteral("Сумма продаж:"), this), 1, 0);
    LabelSummSale = new QLabel(this);
    LabelSummSale->setObjectName(QStringLiteral("LabelSummSale"));
    sums->addWidget(LabelSummSale, 1, 1);
    sSpeedButton1 = new QToolButton(this);
    sSpeedButton1->setObjectName(QStringLiteral("sSpeedButton1"));
    sSpeedButton1->setText(QStringLiteral("Параметры регистрации ККМ"));
    sums->addWidget(sSpeedButton1, 0, 2);
    sSpeedButton2 = new QToolButton(this);
    sSpeedButton2->setObjectName(QStringLiteral("sSpeedButton2"));
    sSpeedButton2->setText(QStringLiteral("Отчет банковского терминала"));
    sums->addWidget(sSpeedButton2, 1, 2);
    sums->setColumnStretch(1, 1);
    layout->addLayout(sums);

    auto *reportsBox = new QGroupBox(QStringLiteral("Отчеты"), this);
    auto *reportsLayout = new QHBoxLayout(reportsBox);
    // Makes each push button 48 pixels tall and not auto-default, so a focused button does not
    // become the default that Enter presses.
    const auto button = [this](QLayout *to, const char *name, const QString &text) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setMinimumHeight(48);
        b->setAutoDefault(false);
        to->addWidget(b);
        return b;
    };
    sBitBtn1 = button(reportsLayout, "sBitBtn1", QStringLiteral("X-отчет"));
    sBitBtn2 = button(reportsLayout, "sBitBtn2", QStringLiteral("Z-отчет"));
    sBitBtn3 = button(reportsLayout, "sBitBtn3", QStringLiteral("Отчет по секциям"));
    layout->addWidget(reportsBox);

    auto *cashBox = new QGroupBox(QStringLiteral("Наличные"), this);
    auto *cashLayout = new QHBoxLayout(cashBox);
    ButtonSet = button(cashLayout, "ButtonSet", QStringLiteral("Внесение наличности"));
    Button2 = button(cashLayout, "Button2", QStringLiteral("Выплата из кассы"));
    layout->addWidget(cashBox);

    sbSendHonestSign = button(layout, "sbSendHonestSign",
                              QStringLiteral("Сформировать отчет о продажах в ЧЕСТНЫЙ ЗНАК"));

    cbBackupWithZOtch =
        new QCheckBox(QStringLiteral("Создавать архивную копию базы при снятии Z-отчета"), this);
    cbBackupWithZOtch->setObjectName(QStringLiteral("cbBackupWithZOtch"));
    // The user cannot change this box; FormShow sets it from the settings and reportClick passes
    // its state on.
    cbBackupWithZOtch->setEnabled(false);
    cbExtendedZOtch =
        new QCheckBox(QStringLiteral("Расширенная информация после снятия Z-отчета"), this);
    cbExtendedZOtch->setObjectName(QStringLiteral("cbExtendedZOtch"));
    cbAfterZSpisanieHS = new QCheckBox(
        QStringLiteral("После снятия Z-отчета создать документы списания в ЧЕСТНЫЙ ЗНАК"), this);
    cbAfterZSpisanieHS->setObjectName(QStringLiteral("cbAfterZSpisanieHS"));
    for (QCheckBox *c : {cbBackupWithZOtch, cbExtendedZOtch, cbAfterZSpisanieHS})
        layout->addWidget(c);

    auto *close = new QHBoxLayout;
    close->addStretch();
    auto *btnClose = button(close, "btnClose", QStringLiteral("Закрыть"));
    // Undoes the 48-pixel minimum set by the button helper.
    btnClose->setMinimumHeight(0);
    layout->addLayout(close);

    // Each lambda passes its KKMReports tag, which reportClick and cashClick use to tell the
    // operations apart.
    connect(sBitBtn1, &QPushButton::clicked, this, [this] { reportClick(KKMReports::XReport); });
    connect(sBitBtn2, &QPushButton::clicked, this, [this] { reportClick(KKMReports::ZReport); });
    connect(sBitBtn3, &QPushButton::clicked, this,
            [this] { reportClick(KKMReports::SectionReport); });
    connect(ButtonSet, &QPushButton::clicked, this, [this] { cashClick(KKMReports::CashIn); });
    connect(Button2, &QPushButton::clicked, this, [this] { cashClick(KKMReports::CashOut); });
    connect(sSpeedButton1, &QToolButton::clicked, this, &TfrmKKMOtch::sSpeedButton1Click);
    connect(sSpeedButton2, &QToolButton::clicked, this, &TfrmKKMOtch::sSpeedButton2Click);
    connect(sbSendHonestSign, &QPushButton::clicked, this, &TfrmKKMOtch::sbSendHonestSignClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

// e.g. 1234.5 gives "1234.50 руб.".
QString TfrmKKMOtch::rubles(double value)
{
    return QString::asprintf("%.2f руб.", value);
}

// Null when Links has no kkm function, when that function returns null, or when the driver reports
// it is not connected.
TKPObject *TfrmKKMOtch::connectedKKM() const
{
    TKPObject *kkm = m_links.kkm ? m_links.kkm() : nullptr;
    return kkm && kkm->Connected() ? kkm : nullptr;
}

int TfrmKKMOtch::showModal()
{
    FormShow();
    return exec();
}

// LabelSummSale is cleared on each show but LabelSummAll is not, so without a connected register,
// or with useKKM off, it keeps the last text shown. If an ECashError occurs, it is logged when a
// log is set and its message replaces the cash sum, while a sale sum already read stays. The
// checkboxes are reset from the settings every time.
void TfrmKKMOtch::FormShow()
{
    const KKMWindowSettings s = m_links.settings ? m_links.settings() : KKMWindowSettings();
    LabelSummSale->clear();
    if (TKPObject *kkm = connectedKKM(); kkm && s.useKKM) {
        try {
            LabelSummSale->setText(rubles(kkm->GetSumRegistration()));
            LabelSummAll->setText(rubles(kkm->GetSmenaSumm()));
        } catch (const ECashError &e) {
            if (m_links.reports.log)
                m_links.reports.log(QStringLiteral("Суммы ККМ не прочитаны: %1").arg(e.message()));
            LabelSummAll->setText(e.message());
        }
    }
    cbBackupWithZOtch->setChecked(s.backupWithZ);
    cbExtendedZOtch->setChecked(s.extendedZ);
    cbAfterZSpisanieHS->setChecked(s.afterZSpisanieHS);
}

// Does nothing when useKKM is off; with it on but no connected register, shows the not-connected
// error. The tag is stored before the report runs, so LastReportTag reflects the button even if
// the report fails, and the dialog closes only when runReport returns true.
void TfrmKKMOtch::reportClick(int tag)
{
    const KKMWindowSettings s = m_links.settings ? m_links.settings() : KKMWindowSettings();
    if (!s.useKKM)
        return;
    TKPObject *kkm = connectedKKM();
    if (!kkm) {
        m_prompt.error(KKMReports::notConnectedText(), QStringLiteral("Ошибка"));
        return;
    }
    m_lastReportTag = tag;
    KKMReportOptions options;
    options.userId = s.userId;
    options.extendedZ = cbExtendedZOtch->isChecked();
    options.backupWithZ = cbBackupWithZOtch->isChecked();
    if (m_reports.runReport(*kkm, tag, options))
        accept();
}

// Does not check useKKM, and returns silently without a connected register. The shift sum is read
// first and passed to TFormCash along with the label's current text. Once the dialog is accepted,
// moveCash carries out the operation, and the cash label is then re-read, or shows the error
// message if that read fails.
void TfrmKKMOtch::cashClick(int tag)
{
    TKPObject *kkm = connectedKKM();
    if (!kkm)
        return;
    Decimal<4> available;
    try {
        available = Decimal<4>::fromDouble(kkm->GetSmenaSumm());
    } catch (const ECashError &e) {
        m_prompt.error(e.message(), QStringLiteral("Ошибка"));
        return;
    }
    TFormCash dialog(tag == KKMReports::CashIn ? TFormCash::Mode::CashIn : TFormCash::Mode::CashOut,
                     available, LabelSummAll->text(), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const KKMWindowSettings s = m_links.settings ? m_links.settings() : KKMWindowSettings();
    m_reports.moveCash(*kkm, tag, dialog.amount(), dialog.subject(), s.userId);
    try {
        LabelSummAll->setText(rubles(kkm->GetSmenaSumm()));
    } catch (const ECashError &e) {
        LabelSummAll->setText(e.message());
    }
}

// Shows the parameters text in an info box, or the driver's error message if reading them fails.
void TfrmKKMOtch::sSpeedButton1Click()
{
    TKPObject *kkm = connectedKKM();
    if (!kkm)
        return;
    try {
        m_prompt.info(kkm->GetKKMParams(), QStringLiteral("Параметры регистрации ККМ"));
    } catch (const ECashError &e) {
        m_prompt.error(e.message(), QStringLiteral("Ошибка"));
    }
}

// An empty terminalReport function is skipped.
void TfrmKKMOtch::sSpeedButton2Click()
{
    if (m_links.terminalReport)
        m_links.terminalReport();
}

// Without a connected register nothing happens and no message is shown.
void TfrmKKMOtch::sbSendHonestSignClick()
{
    if (TKPObject *kkm = connectedKKM())
        m_reports.sendHonestSign(*kkm);
}
