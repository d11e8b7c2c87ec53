/*
 * Exercises the TfrmKKMOtch register window on a KKMRig fixture. The constructor wires the
 * window's Links to fixture state: a register that can be withheld, live settings, a
 * terminal-report counter and the rig's report links. Tests then flip m_withRegister or m_settings
 * and click buttons. Modal dialogs opened by a click are driven through onModal, whose callback
 * runs inside the dialog's own event loop. Results are read from labels, prompts, the register's
 * call counts and database rows.
 */
#include "KKMRig.h"

#include "fiscal/TFormCash.h"
#include "fiscal/TfrmKKMOtch.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>

namespace {

class TfrmKKMOtchTest : public KKMRig
{
protected:
    TfrmKKMOtchTest()
    {
        m_settings.useKKM = true;
        m_settings.backupWithZ = true;
        m_settings.extendedZ = false;
        m_settings.afterZSpisanieHS = true;
        m_settings.userId = 2;
        TfrmKKMOtch::Links l;
        // The lambda reads m_withRegister at each call, so a test can withdraw the register after
        // the window is built.
        l.kkm = [this]() -> TKPObject * { return m_withRegister ? &m_kkm : nullptr; };
        // Returns a copy at each call, so later changes to m_settings reach the window.
        l.settings = [this] { return m_settings; };
        l.terminalReport = [this] { ++terminalReports; };
        l.reports = links();
        m_window = std::make_unique<TfrmKKMOtch>(m_att, m_env.prompt, l);
    }

    // Runs `inside` on the next modal dialog once it is up, then closes it.
    void onModal(std::function<void(QWidget *)> inside)
    {
        // Must be queued before the click, because the click blocks in the dialog's exec. The zero
        // timer then fires within that loop, and an ASSERT failure only leaves the lambda.
        QTimer::singleShot(0, [inside] {
            QWidget *w = QApplication::activeModalWidget();
            ASSERT_NE(w, nullptr);
            inside(w);
        });
    }

    KKMWindowSettings m_settings;
    bool m_withRegister = true;
    int terminalReports = 0;
    std::unique_ptr<TfrmKKMOtch> m_window;
};

TEST_F(TfrmKKMOtchTest, ShowingFillsTheSumsAndTheSwitches)
{
    m_window->FormShow();
    EXPECT_EQ(m_window->windowTitle(), QStringLiteral("Работа с  ККМ"));
    EXPECT_EQ(m_window->LabelSummSale->text(), QStringLiteral("1234.50 руб."));
    EXPECT_EQ(m_window->LabelSummAll->text(), QStringLiteral("450.00 руб."));
    EXPECT_TRUE(m_window->cbBackupWithZOtch->isChecked());
    // The switch mirrors the backupWithZ setting but cannot be changed here.
    EXPECT_FALSE(m_window->cbBackupWithZOtch->isEnabled());
    EXPECT_FALSE(m_window->cbExtendedZOtch->isChecked());
    EXPECT_TRUE(m_window->cbAfterZSpisanieHS->isChecked());

    m_withRegister = false;
    m_window->FormShow();
    // Without a register the sale sum is left empty.
    EXPECT_EQ(m_window->LabelSummSale->text(), QString());
}

TEST_F(TfrmKKMOtchTest, ReportButtonsWithoutARegister)
{
    m_settings.useKKM = false;
    m_window->sBitBtn2->click();
    // With useKKM off the Z button does nothing and shows no prompt.
    EXPECT_TRUE(m_env.prompt.messages().empty());
    m_settings.useKKM = true;
    m_withRegister = false;
    m_window->sBitBtn2->click();
    EXPECT_EQ(m_env.prompt.texts(), QStringList{QStringLiteral("Не могу подключитья к ККМ")});
    // A failed connection leaves no report tag.
    EXPECT_EQ(m_window->LastReportTag(), 0);
    // the cash and marking buttons do nothing
    m_window->Button2->click();
    m_window->sbSendHonestSign->click();
    EXPECT_EQ(m_env.prompt.messages().size(), 1u);
}

TEST_F(TfrmKKMOtchTest, AZReportClosesTheWindowAndLeavesItsTag)
{
    m_window->FormShow();
    bool finished = false;
    // finished is emitted when the Z report closes the window, with Accepted as the result.
    QObject::connect(m_window.get(), &QDialog::finished, [&](int result) {
        finished = true;
        EXPECT_EQ(result, QDialog::Accepted);
    });
    m_window->show();
    QTest::mouseClick(m_window->sBitBtn2, Qt::LeftButton);
    EXPECT_TRUE(finished);
    EXPECT_EQ(m_window->LastReportTag(), 2);
    EXPECT_EQ(m_kkm.count(QStringLiteral("ZOtchet")), 1);
    EXPECT_EQ(backups, 1); // the window's switch shows the setting
    EXPECT_EQ(passes, 1);

    m_window->sSpeedButton2->click();
    EXPECT_EQ(terminalReports, 1);
}

TEST_F(TfrmKKMOtchTest, CashOutDialogFollowsTheTypedAmount)
{
    m_window->FormShow();
    onModal([](QWidget *w) {
        auto *dialog = qobject_cast<TFormCash *>(w);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Выплата из кассы"));
        // The dialog opens with the drawer's 450 preselected, so typing replaces it.
        EXPECT_EQ(dialog->EditSumm->text(), QStringLiteral("450"));
        EXPECT_EQ(dialog->EditSumm->selectedText(), QStringLiteral("450"));
        EXPECT_EQ(dialog->LabelSumm->text(), QStringLiteral("450.00 руб."));
        dialog->EditSumm->clear();
        QTest::keyClicks(dialog->EditSumm, QStringLiteral("500"));
        // 500 exceeds the 450 in the drawer, so OK is disabled and the sum shows red.
        EXPECT_FALSE(dialog->ButtonOK->isEnabled());
        EXPECT_TRUE(dialog->LabelSumm->styleSheet().contains(QStringLiteral("red")));
        EXPECT_FALSE(dialog->LabelHint->text().isEmpty());
        dialog->EditSumm->setText(QStringLiteral("abc"));
        EXPECT_FALSE(dialog->ButtonOK->isEnabled());
        // A comma is accepted as the decimal separator.
        dialog->EditSumm->setText(QStringLiteral("100,5"));
        EXPECT_TRUE(dialog->ButtonOK->isEnabled());
        EXPECT_TRUE(dialog->LabelSumm->styleSheet().contains(QStringLiteral("black")));
        dialog->EditSubject->insert(QStringLiteral("Инкассация д'Артаньяна"));
        dialog->ButtonOK->click();
    });
    m_window->Button2->click();
    // The apostrophe is stored as typed; doubling it is SQL's quoting in this query.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM TBL_DOCS WHERE DOC_TYPE_ID = 3 AND "
                                    "DOC_SUM = 100.5 AND USER_ID = 2 AND SUBJECT = "
                                    "'Инкассация д''Артаньяна'")),
              1);
    // 450 - 100.5 = 349.50.
    EXPECT_EQ(m_window->LabelSummAll->text(), QStringLiteral("349.50 руб."));

    // cancelled: nothing recorded
    onModal([](QWidget *w) { qobject_cast<TFormCash *>(w)->ButtonCancel->click(); });
    m_window->ButtonSet->click();
    // A cancelled dialog records no row and makes no register call.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM TBL_DOCS")), 1);
    EXPECT_EQ(m_kkm.count(QStringLiteral("CachIncomeCurr")), 0);
}

} // namespace
