/*
 * Checks that Qt's own dialogs and the program's prompt boxes show Russian button texts, and that
 * the checked input dialog refuses a wrong text right in its field. Modal dialogs are driven
 * through onModal. It must be called just before the call that opens the dialog: it queues a step
 * that runs once that dialog's event loop is running. The step finds the dialog as the active
 * modal widget, records what it needs and then clicks, rejects or accepts it, which lets the
 * blocking call return.
 */
#include "app/CheckedInputDialog.h"
#include "app/MessageBoxPrompt.h"
#include "app/QtTranslations.h"
#include "common/InputChecks.h"

#include <QApplication>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Collects the text of every push button anywhere under the widget, in findChildren order, so
// callers sort or search the list instead of relying on button positions.
QStringList buttonTexts(QWidget *dialog)
{
    QStringList texts;
    for (const QPushButton *b : dialog->findChildren<QPushButton *>())
        texts << b->text();
    return texts;
}

// Runs `step` on the modal dialog that the next call opens.
template <class Dialog> void onModal(std::function<void(Dialog *)> step)
{
    // A zero-delay single shot fires only when control reaches an event loop, here the modal loop
    // that the caller's next call starts. The lambda keeps its own copy of step because it runs
    // after this function has returned.
    QTimer::singleShot(0, [step] {
        auto *d = qobject_cast<Dialog *>(QApplication::activeModalWidget());
        // A failed ASSERT here returns only from the lambda and skips step; it does not end the
        // test that queued it.
        ASSERT_NE(d, nullptr);
        step(d);
    });
}

TEST(Dialogs, QtsOwnDialogsReadRussianOnceTheTranslationIsLoaded)
{
    // Without the translation every expectation below would see English texts; this test does not
    // remove it again, so later tests in the same run see it installed.
    ASSERT_TRUE(QtTranslations::installRussian(*qApp));
    QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Yes |
                         QDialogButtonBox::No);
    // Cancel is compared as it is, while Yes and No first have any '&' mnemonic marker removed,
    // since their translated texts may carry one.
    EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Отмена"));
    EXPECT_EQ(box.button(QDialogButtonBox::Yes)->text().remove(QLatin1Char('&')),
              QStringLiteral("Да"));
    EXPECT_EQ(box.button(QDialogButtonBox::No)->text().remove(QLatin1Char('&')),
              QStringLiteral("Нет"));
    QColorDialog colors;
    // The non-native variant is the one whose buttons exist as QPushButton children that
    // buttonTexts can find.
    colors.setOption(QColorDialog::DontUseNativeDialog);
    EXPECT_TRUE(buttonTexts(&colors).contains(QStringLiteral("Отмена")))
        << buttonTexts(&colors).join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(buttonTexts(&colors).contains(QStringLiteral("Cancel")));
}

// The program's boxes name their buttons themselves, translation or not.
TEST(Dialogs, TheProgramsBoxesNameTheirButtonsInRussian)
{
    MessageBoxPrompt prompt;
    QStringList seen;
    // The box opened by question() runs its own loop until the step clicks No, so question()
    // returns false and seen holds the texts read while the box was open.
    onModal<QMessageBox>([&seen](QMessageBox *box) {
        seen = buttonTexts(box);
        box->button(QMessageBox::No)->click();
    });
    EXPECT_FALSE(prompt.question(QStringLiteral("Удалить скидку?")));
    // Sorting makes the comparison independent of the order in which the box created its buttons.
    seen.sort();
    EXPECT_EQ(seen, (QStringList{QStringLiteral("Да"), QStringLiteral("Нет")}));

    onModal<QInputDialog>([&seen](QInputDialog *dialog) {
        seen = buttonTexts(dialog);
        dialog->reject();
    });
    // The step rejects the dialog, and inputText's result must then test false.
    EXPECT_FALSE(prompt.inputText(QStringLiteral("Размерность"), QStringLiteral("Сколько?"),
                                  QStringLiteral("1"), false));
    seen.sort();
    EXPECT_EQ(seen, (QStringList{QStringLiteral("ОК"), QStringLiteral("Отмена")}));
}

// A text that cannot be right is refused in the field: the reason shows
// under it and "ОК" stays disabled until the text is right.
TEST(Dialogs, CheckedInputRefusesAWrongTextWhereItIsTyped)
{
    // The barcode rule is passed in as the dialog's check; its refusal text is the one asserted
    // further down.
    auto check = [](const QString &text) { return InputChecks::barcode(text); };
    // The starting text is a valid 13-digit barcode, so right after show() OK is enabled and no
    // hint is visible.
    CheckedInputDialog dialog(QStringLiteral("Изменение штрих кода"),
                              QStringLiteral("Новый штрих код"), QStringLiteral("4600000000011"),
                              check);
    // show() is needed first: a widget inside a hidden window reports isVisible() false whatever
    // its own state, so the hint checks would mean nothing.
    dialog.show();
    EXPECT_TRUE(dialog.btnOK->isEnabled());
    EXPECT_FALSE(dialog.lblHint->isVisible());
    EXPECT_EQ(dialog.btnCancel->text(), QStringLiteral("Отмена"));

    // The field is cleared and then typed key by key, so the check runs on input as a user enters
    // it. Mixing letters into the digits disables OK and shows the reason.
    dialog.edtValue->clear();
    QTest::keyClicks(dialog.edtValue, QStringLiteral("46000ABC"));
    EXPECT_FALSE(dialog.btnOK->isEnabled());
    EXPECT_TRUE(dialog.lblHint->isVisible());
    EXPECT_EQ(dialog.lblHint->text(), QStringLiteral("Штрих код состоит только из цифр."));
    // Return while OK is disabled must leave the dialog open.
    QTest::keyClick(dialog.edtValue, Qt::Key_Return);
    EXPECT_TRUE(dialog.isVisible()); // Enter takes nothing

    // setText alone re-runs the check. Eight digits pass where the letters failed, so the rule
    // also accepts a code shorter than the starting 13.
    dialog.edtValue->setText(QStringLiteral("46000001"));
    EXPECT_TRUE(dialog.btnOK->isEnabled());
    EXPECT_FALSE(dialog.lblHint->isVisible());
    QTest::keyClick(dialog.edtValue, Qt::Key_Return);
    // With OK enabled, Return accepts the dialog, and text() then gives the field's final text.
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.text(), QStringLiteral("46000001"));
}

TEST(Dialogs, ThePromptsCheckedInputReturnsOnlyAnAcceptedText)
{
    MessageBoxPrompt prompt;
    // The check refuses 1.5 and accepts 12, which the step below relies on.
    auto check = [](const QString &text) { return InputChecks::wholeNumber(text, 1); };
    // The step runs inside inputChecked's modal loop. Clicking the disabled OK must do nothing.
    // Only the click after a valid text closes the dialog.
    onModal<CheckedInputDialog>([](CheckedInputDialog *d) {
        d->edtValue->setText(QStringLiteral("1.5"));
        EXPECT_FALSE(d->btnOK->isEnabled());
        d->btnOK->click(); // disabled: nothing happens
        EXPECT_TRUE(d->isVisible());
        d->edtValue->setText(QStringLiteral("12"));
        d->btnOK->click();
    });
    // An accepted dialog yields the text typed last, not the initial "1".
    EXPECT_EQ(prompt.inputChecked(QStringLiteral("Размерность"), QStringLiteral("Сколько?"),
                                  QStringLiteral("1"), check),
              std::optional<QString>(QStringLiteral("12")));
    // Cancel yields nullopt rather than the initial text.
    onModal<CheckedInputDialog>([](CheckedInputDialog *d) { d->btnCancel->click(); });
    EXPECT_EQ(prompt.inputChecked(QStringLiteral("Размерность"), QStringLiteral("Сколько?"),
                                  QStringLiteral("1"), check),
              std::nullopt);
}

} // namespace
