/*
 * Sells part of one package of a check line. The constructor reads the line's name, package size
 * and sale price from CheckModel, and every change to the count field reruns canSplit, which
 * enables "Расфасовать" and sets the hint. While the batch is still undivided (size 1), F2 or its
 * button asks for a new size through Prompt and writes it with CheckModel::setPackageSize. The
 * dialog then adopts whatever size was stored. After acceptance, the caller reads chosenCount and
 * packageSize.
 */
#include "TfrmSetFasovka.h"

#include "CheckModel.h"
#include "common/Prompt.h"
#include "data/fb/Fb.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QKeyEvent>
#include <QVBoxLayout>

TfrmSetFasovka::TfrmSetFasovka(CheckModel &model, int lineId, Prompt &prompt, QWidget *parent)
    : QDialog(parent), m_model(model), m_prompt(prompt), m_lineId(lineId)
{
    setWindowTitle(QStringLiteral("Выбрать фасовку"));
    // A fixed-size dialog with only a title and a close button, without minimise or maximise.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);

    lblTovar = new QLabel(this);
    lblTovar->setAlignment(Qt::AlignCenter);
    lblTovar->setWordWrap(true);
    QFont bold = lblTovar->font();
    bold.setBold(true);
    lblTovar->setFont(bold);

    lblFasovka = new QLabel(this);
    lblFasovka->setFont(bold);
    btnChangeFasovka = new QPushButton(QStringLiteral("Изменить F2"), this);
    auto *sizeRow = new QHBoxLayout;
    sizeRow->addWidget(new QLabel(QStringLiteral("Размерность фасовки"), this));
    sizeRow->addWidget(lblFasovka);
    sizeRow->addStretch();
    sizeRow->addWidget(btnChangeFasovka);

    gbPack = new QGroupBox(QStringLiteral("Текущая распакованная упаковка"), this);
    lblPricePart = new QLabel(gbPack);
    lblPricePack = new QLabel(gbPack);
    auto *prices = new QFormLayout(gbPack);
    prices->addRow(QStringLiteral("Цена за часть"), lblPricePart);
    prices->addRow(QStringLiteral("Цена за упаковку"), lblPricePack);

    edtCount = new QLineEdit(this);
    edtCount->setMaxLength(10);
    auto *countLabel = new QLabel(QStringLiteral("Выбрать"), this);
    countLabel->setBuddy(edtCount);
    auto *countRow = new QHBoxLayout;
    countRow->addWidget(countLabel);
    countRow->addWidget(edtCount, 1);
    lblCountHint = new QLabel(this);
    lblCountHint->setWordWrap(true);

    btnOk = new QPushButton(QStringLiteral("Расфасовать"), this);
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Отмена"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblTovar);
    layout->addLayout(sizeRow);
    layout->addWidget(gbPack);
    layout->addLayout(countRow);
    layout->addWidget(lblCountHint);
    layout->addLayout(buttons);
    setMinimumWidth(420);

    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnChangeFasovka, &QPushButton::clicked, this, &TfrmSetFasovka::btnChangeFasovkaClick);
    connect(edtCount, &QLineEdit::textChanged, this, &TfrmSetFasovka::edtCountChange);

    // If the line is not found, the defaults stay in place: size 1 and a default Money, so the
    // dialog can only offer F2.
    if (const CheckLine *l = m_model.line(m_lineId)) {
        lblTovar->setText(l->tradeName + QLatin1Char('\n') + l->fabrName);
        m_fasovka = l->fasovka;
        m_price = l->priceSale;
    }
    showFasovka();
    // Changing the size is offered only for an undivided batch, i.e. size exactly 1.
    btnChangeFasovka->setEnabled(m_fasovka == 1);
    edtCount->setText(QStringLiteral("1"));
    edtCountChange(); // the text may have been "1" already
    edtCount->setFocus();
}

int TfrmSetFasovka::countOf(const QString &text)
{
    bool ok = false;
    // Surrounding spaces are allowed, so " 3 " gives 3; an empty text, "1.5" or an int overflow
    // fails toInt and counts as 0.
    const int n = text.trimmed().toInt(&ok);
    return ok ? n : 0;
}

int TfrmSetFasovka::chosenCount() const
{
    return countOf(edtCount->text());
}

bool TfrmSetFasovka::canSplit(int count, int packageSize)
{
    // With size 10, counts 1 to 10 pass while 0 and 11 fail; size 1 fails for every count, so an
    // undivided package cannot be split.
    return packageSize > 1 && count > 0 && count <= packageSize;
}

Money TfrmSetFasovka::partPrice(Money packagePrice, int packageSize)
{
    // a size of 0 or less cannot be split; it shows the package price
    return packagePrice.div(std::max(packageSize, 1));
}

QString TfrmSetFasovka::sizeCheck(const QString &text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    // Accepts 1 to 9999 inclusive; "0", "10000" or "abc" get the message with the upper bound
    // filled in.
    if (!ok || n < 1 || n > MaxFasovka)
        return QStringLiteral("Размерность фасовки должна быть целым числом от 1 до %1.")
            .arg(MaxFasovka);
    return {};
}

void TfrmSetFasovka::keyPressEvent(QKeyEvent *event)
{
    // F2 anywhere in the dialog, as the button's caption says: no field of
    // the dialog takes that key, so it always arrives here
    if (event->key() == Qt::Key_F2 && event->modifiers() == Qt::NoModifier) {
        // A disabled button still swallows F2, so plain F2 never reaches QDialog; Shift+F2 and
        // other chords do.
        if (btnChangeFasovka->isEnabled())
            btnChangeFasovkaClick();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfrmSetFasovka::showFasovka()
{
    // Rerun after every size change, so the part price always follows m_fasovka.
    lblFasovka->setText(QString::number(m_fasovka));
    lblPricePack->setText(m_price.toString());
    lblPricePart->setText(partPrice(m_price, m_fasovka).toString());
}

void TfrmSetFasovka::edtCountChange()
{
    const bool can = canSplit(chosenCount(), m_fasovka);
    btnOk->setEnabled(can);
    if (can)
        lblCountHint->clear();
    else if (m_fasovka <= 1)
        lblCountHint->setText(
            QStringLiteral("Упаковка не разделена на части: задайте размерность фасовки (F2)."));
    else
        lblCountHint->setText(QStringLiteral("Введите целое число от 1 до %1.").arg(m_fasovka));
}

void TfrmSetFasovka::btnChangeFasovkaClick()
{
    // Asks for confirmation first, with No as the default answer.
    if (m_prompt.message(
            QStringLiteral("Вопрос"), QStringLiteral("Вы хотите изменить размерность фасовки?"),
            Prompt::Icon::Question, Prompt::Yes | Prompt::No, Prompt::No) != Prompt::Yes)
        return;
    const std::optional<QString> typed = m_prompt.inputChecked(
        QStringLiteral("Фасовка"), QStringLiteral("Введите новую размерность"),
        QString::number(m_fasovka), &TfrmSetFasovka::sizeCheck);
    // The text is checked again here because it is parsed below; nullopt means the input was
    // cancelled.
    if (!typed || !sizeCheck(*typed).isEmpty())
        return;
    const int size = typed->trimmed().toInt();
    // Retyping the current size writes nothing.
    if (size == m_fasovka)
        return;
    int stored = 0;
    try {
        // Returns the size actually stored; if a database error is thrown, it is reported and the
        // dialog stays as it was.
        stored = m_model.setPackageSize(m_lineId, size);
    } catch (const fb::Error &e) {
        m_prompt.error(QStringLiteral("Не удалось изменить размерность фасовки: %1").arg(e.text()));
        return;
    }
    // A non-positive result means the batch was not found, and the dialog keeps its old size.
    if (stored <= 0) {
        m_prompt.error(QStringLiteral("Партия товара не найдена: возможно, её удалили. "
                                      "Размерность фасовки не изменена."));
        return;
    }
    // E.g. typing 10 when another till already stored 12 reports 12, and 12 is adopted below.
    if (stored != size)
        m_prompt.info(QStringLiteral("Размерность фасовки этой партии уже изменили на другой "
                                     "кассе: %1.")
                          .arg(stored));
    m_fasovka = stored;
    showFasovka();
    // Disabled after one change, whatever size was stored.
    btnChangeFasovka->setEnabled(false);
    // Resets the count and reruns the check explicitly, because setText emits nothing when the
    // text is already "1".
    edtCount->setText(QStringLiteral("1"));
    edtCountChange();
    edtCount->setFocus();
}
