/*
 * An amount dialog: amountCheck checks the typed text on every change, shows its message under the
 * field, and enables ОК only when that message is empty. A popup frame holds a keypad driven by
 * the Calculator member. showCalculator seeds it with the field's text, each key goes through
 * calcKey, and calcTake writes the result back into the field and closes the popup. One event
 * filter, on the field and the popup, maps the keyboard onto these actions.
 */
#include "TFormCalculator.h"

#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

TFormCalculator::TFormCalculator(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Введите сумму"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);

    edtSum = new QLineEdit(this);
    QFont bold = edtSum->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.5);
    edtSum->setFont(bold);
    edtSum->setMaxLength(20);
    edtSum->setAlignment(Qt::AlignRight);
    // The filter catches F4 and Alt+Down here before the line edit handles them.
    edtSum->installEventFilter(this);
    btnCalc = new QToolButton(this);
    btnCalc->setArrowType(Qt::DownArrow);
    btnCalc->setToolTip(QStringLiteral("Калькулятор (F4)"));
    btnCalc->setFocusPolicy(Qt::NoFocus);
    auto *field = new QHBoxLayout;
    field->addWidget(edtSum, 1);
    field->addWidget(btnCalc);

    lblHint = new QLabel(this);
    lblHint->setWordWrap(true);

    btnOK = new QPushButton(QStringLiteral("ОК"), this);
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Отмена"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(field);
    layout->addWidget(lblHint);
    layout->addLayout(buttons);
    setMinimumWidth(320);

    // the drop-down calculator
    frmCalc = new QFrame(this, Qt::Popup);
    frmCalc->setFrameShape(QFrame::Panel);
    frmCalc->setFrameShadow(QFrame::Raised);
    frmCalc->installEventFilter(this);
    lblCalcDisplay = new QLabel(frmCalc);
    lblCalcDisplay->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblCalcDisplay->setFrameShape(QFrame::StyledPanel);
    lblCalcDisplay->setFont(bold);
    auto *keys = new QGridLayout(frmCalc);
    keys->addWidget(lblCalcDisplay, 0, 0, 1, 4);
    // Each string is one keypad row of four columns. A space leaves the cell empty, '\b' is
    // backspace shown as an arrow, and '.' is the decimal key shown as a comma.
    const char *const rows[] = {"C\b/*", "789-", "456+", "123=", "0.  "};
    for (int r = 0; r < 5; ++r) {
        for (int c = 0; c < 4; ++c) {
            const QChar key = QLatin1Char(rows[r][c]);
            if (key == QLatin1Char(' '))
                continue;
            const QString caption = key == QLatin1Char('\b')  ? QStringLiteral("←")
                                    : key == QLatin1Char('.') ? QStringLiteral(",")
                                                              : QString(key);
            auto *b = new QPushButton(caption, frmCalc);
            // Names run by grid cell, r * 4 + c: the '-' in row 1, column 3 is calcKey7.
            b->setObjectName(QStringLiteral("calcKey") + QString::number(r * 4 + c));
            // Keys take no focus, so keyboard input stays on the popup frame, where the event
            // filter reads it.
            b->setFocusPolicy(Qt::NoFocus);
            b->setAutoDefault(false);
            // '=' sits at row 3, column 3 and spans into row 4, whose last cell is a space and so
            // stays free for it.
            if (key == QLatin1Char('=')) { // two rows high, as on a desk calculator
                b->setFixedSize(44, 76);
                keys->addWidget(b, r, c, 2, 1);
            } else {
                b->setFixedSize(44, 36);
                keys->addWidget(b, r, c);
            }
            connect(b, &QPushButton::clicked, this, [this, key] {
                if (key == QLatin1Char('='))
                    calcTake();
                else
                    calcKey(key);
            });
        }
    }

    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnCalc, &QToolButton::clicked, this, &TFormCalculator::showCalculator);
    connect(edtSum, &QLineEdit::textChanged, this, &TFormCalculator::edtSumChange);
    // Run once so that an empty field starts with its hint shown and ОК disabled.
    edtSumChange();
    edtSum->setFocus();
}

QString TFormCalculator::amountCheck(const QString &text)
{
    // The checks run in order (empty, not a number, negative, too large), and the first that fails
    // gives the message.
    if (text.trimmed().isEmpty())
        return QStringLiteral("Введите сумму.");
    bool ok = false;
    const Money sum = Money::fromString(text, &ok);
    if (!ok)
        return QStringLiteral("Сумма должна быть числом, например 250,50.");
    if (sum.isNegative())
        return QStringLiteral("Сумма не может быть отрицательной.");
    // the price column of a check line holds 13 digits before the point
    if (!sum.fitsPrecision(15))
        return QStringLiteral("Слишком большая сумма.");
    return {};
}

Money TFormCalculator::value() const
{
    // Parsed without a success flag; ОК is enabled only when amountCheck found the text valid.
    return Money::fromString(edtSum->text());
}

std::optional<Money> TFormCalculator::askAmount(QWidget *parent)
{
    // The dialog is parented to the top-level window of the given widget.
    TFormCalculator dialog(parent ? parent->window() : nullptr);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.value();
}

void TFormCalculator::edtSumChange()
{
    const QString why = amountCheck(edtSum->text());
    lblHint->setText(why);
    btnOK->setEnabled(why.isEmpty());
}

void TFormCalculator::showCalculator()
{
    m_calc.start(edtSum->text());
    lblCalcDisplay->setText(m_calc.display());
    frmCalc->adjustSize();
    QPoint at = edtSum->mapToGlobal(QPoint(0, edtSum->height()));
    // keep the calculator on the screen
    if (const QScreen *screen = this->screen()) {
        const QRect avail = screen->availableGeometry();
        // Example: a 200-pixel-wide popup on a screen whose available right edge is at 1919 starts
        // no further right than 1719. If it would pass the bottom edge, it opens above the field
        // instead.
        at.setX(std::min(at.x(), avail.right() - frmCalc->width()));
        if (at.y() + frmCalc->height() > avail.bottom())
            at.setY(edtSum->mapToGlobal(QPoint(0, 0)).y() - frmCalc->height());
    }
    frmCalc->move(at);
    frmCalc->show();
    frmCalc->setFocus();
}

void TFormCalculator::calcKey(QChar key)
{
    m_calc.press(key);
    lblCalcDisplay->setText(m_calc.display());
}

void TFormCalculator::calcTake()
{
    m_calc.press(QLatin1Char('='));
    lblCalcDisplay->setText(m_calc.display());
    const std::optional<Money> result = m_calc.amount();
    if (!result)
        return; // "Ошибка" stays on the display
    edtSum->setText(result->toString());
    frmCalc->hide();
    edtSum->setFocus();
}

bool TFormCalculator::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    if (watched == edtSum) {
        if (key->key() == Qt::Key_F4 ||
            (key->key() == Qt::Key_Down && key->modifiers() & Qt::AltModifier)) {
            showCalculator();
            return true;
        }
        // Any other key in the field returns false and reaches the line edit as usual.
        return false;
    }
    if (watched == frmCalc) {
        switch (key->key()) {
        case Qt::Key_Escape:
            frmCalc->hide();
            edtSum->setFocus();
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Equal:
            calcTake();
            return true;
        case Qt::Key_Backspace:
            calcKey(QLatin1Char('\b'));
            return true;
        case Qt::Key_Delete:
            calcKey(QLatin1Char('C'));
            return true;
        default:
            break;
        }
        // Any other key with exactly one character of text goes to the calculator, and two
        // characters besides Latin C are also mapped to the clear key. Keys with empty or longer
        // text fall through to QDialog.
        const QString text = key->text();
        if (text.size() == 1) {
            calcKey(text.at(0) == QChar(0x0421) || text.at(0) == QChar(0x0441) ? QLatin1Char('C')
                                                                               : text.at(0));
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
