/*
 * Collects a prescription's series, number and issue date in three line edits, each in its own
 * titled box made by inGroup. The constructor ends in reset, so a new dialog shows an empty series
 * and number and the clock's today as the date. editValues snapshots values() and then runs the
 * dialog modally. The typed text is kept only when btnOkClick accepts, which needs a date that
 * parses as dd.MM.yyyy; any other close puts the snapshot back.
 */
#include "TfrmRecipient.h"

#include "common/Clock.h"
#include "common/Prompt.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// One pattern serves both reset, which writes the date, and issueDate, which parses it back.
const QString kDateFormat = QStringLiteral("dd.MM.yyyy");

// The box is parented to parent and the edit to the box, so Qt's parent ownership frees both with
// the dialog.
QLineEdit *inGroup(QWidget *parent, QVBoxLayout *layout, const QString &title)
{
    auto *box = new QGroupBox(title, parent);
    auto *edit = new QLineEdit(box);
    auto *l = new QVBoxLayout(box);
    l->addWidget(edit);
    layout->addWidget(box);
    return edit;
}

} // namespace

TfrmRecipient::TfrmRecipient(const Clock &clock, Prompt &prompt, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      m_clock(clock), m_prompt(prompt)
{
    setWindowTitle(QStringLiteral("Рецепт"));
    auto *layout = new QVBoxLayout(this);
    edtPS = inGroup(this, layout, QStringLiteral("Серия рецепта"));
    edtDN = inGroup(this, layout, QStringLiteral("Номер рецепта"));
    edtDD = inGroup(this, layout, QStringLiteral("Дата выдачи рецепта"));
    // The mask takes only digits in the shape 99.99.9999, with a blank as the fill character. It
    // still lets through an impossible day such as 31 in February, which is why btnOkClick checks
    // issueDate.
    edtDD->setInputMask(QStringLiteral("99.99.9999; "));
    edtDD->setMaxLength(10);
    // The filter catches Enter in any of the three edits before the edit or the dialog's default
    // button sees it.
    for (QLineEdit *e : {edtPS, edtDN, edtDD})
        e->installEventFilter(this);

    btnOk = new QPushButton(QStringLiteral("Ввести данные"), this);
    btnCancel = new QPushButton(QStringLiteral("Отмена ввода"), this);
    btnClear = new QPushButton(QStringLiteral("Очистить"), this);
    // Only OK stays auto-default, so Enter presses it once focus is there.
    btnCancel->setAutoDefault(false);
    btnClear->setAutoDefault(false);
    connect(btnOk, &QPushButton::clicked, this, &TfrmRecipient::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnClear, &QPushButton::clicked, this, &TfrmRecipient::btnClearClick);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnClear);
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    reset();
}

TfrmRecipient::Values TfrmRecipient::values() const
{
    return {edtPS->text(), edtDN->text(), edtDD->text()};
}

void TfrmRecipient::setValues(const Values &v)
{
    edtPS->setText(v.series);
    edtDN->setText(v.number);
    edtDD->setText(v.date);
}

QDate TfrmRecipient::issueDate() const
{
    return QDate::fromString(edtDD->text(), kDateFormat);
}

void TfrmRecipient::reset()
{
    setValues({{}, {}, m_clock.today().toString(kDateFormat)});
}

void TfrmRecipient::btnClearClick()
{
    reset();
}

bool TfrmRecipient::editValues()
{
    const Values before = values();
    // Accepted is reached only through btnOkClick's accept, after the date check.
    if (exec() == QDialog::Accepted)
        return true;
    // Cancel, Escape or the close button reject the dialog, and the values from before it opened
    // are restored, so half-typed text never reaches the check.
    setValues(before);
    return false;
}

void TfrmRecipient::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // centred on the screen, whoever the parent is
    if (const QScreen *s = screen())
        move(s->availableGeometry().center() - rect().center());
    edtPS->setFocus();
    edtPS->selectAll();
}

bool TfrmRecipient::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == edtPS) {
                edtDN->setFocus();
                edtDN->selectAll();
                return true;
            }
            if (watched == edtDN) {
                edtDD->setFocus();
                edtDD->selectAll();
                return true;
            }
            // From the date field, Enter only moves focus to OK; a second Enter presses it and
            // runs the date check.
            if (watched == edtDD) {
                btnOk->setFocus();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmRecipient::btnOkClick()
{
    // An empty field, a blank-filled mask or an impossible day all give an invalid QDate, and each
    // keeps the dialog open.
    if (!issueDate().isValid()) {
        m_prompt.warning(QStringLiteral("Дата выдачи рецепта указана неверно. Введите дату "
                                        "в виде ДД.ММ.ГГГГ."));
        edtDD->setFocus();
        edtDD->selectAll();
        return;
    }
    accept();
}
