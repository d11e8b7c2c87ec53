/*
 * Asks for the kind of a goods unit with three large choice buttons, plus a flat fourth button
 * that only holds the focus. Medicine and supplement accept the dialog, while "other" rejects it.
 * The answer goes into m_kind, which is reset to Other on every show, so closing the dialog any
 * other way leaves Other. Keys 1–3 click the matching buttons, and ask runs the dialog modally and
 * returns the kind.
 */
#include "TfrmSelectTypeTovar.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QPushButton *bigButton(QWidget *parent, const char *name, const QString &text)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setMinimumHeight(48);
    // With auto-default off, a focused button ignores Enter, so the key reaches keyPressEvent,
    // which decides what Enter does.
    b->setAutoDefault(false);
    return b;
}

} // namespace

TfrmSelectTypeTovar::TfrmSelectTypeTovar(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSelectTypeTovar"));
    setWindowTitle(QStringLiteral("Вид товара"));
    auto *root = new QVBoxLayout(this);
    btnLS = bigButton(this, "btnLS", QStringLiteral("Лекарственное средство (Нажмите кнопку - 1)"));
    btnBAD = bigButton(this, "btnBAD", QStringLiteral("БАД (Нажмите кнопку - 2)"));
    btnOther = bigButton(this, "btnOther", QStringLiteral("Иное (Нажмите кнопку - 3)"));
    btnSelect = bigButton(this, "btnSelect", QStringLiteral("Выберите один из вариантов выше"));
    btnSelect->setFlat(true);
    root->addWidget(btnLS);
    root->addWidget(btnBAD);
    root->addWidget(btnOther);
    root->addWidget(btnSelect);
    setMinimumWidth(420);

    connect(btnLS, &QPushButton::clicked, this, [this] { choose(Kind::Medicine); });
    connect(btnBAD, &QPushButton::clicked, this, [this] { choose(Kind::Supplement); });
    connect(btnOther, &QPushButton::clicked, this, [this] { choose(Kind::Other); });
}

void TfrmSelectTypeTovar::choose(Kind kind)
{
    m_kind = kind;
    // "Other" rejects while still recording its kind, so both exec's result and kind() agree.
    if (kind == Kind::Other)
        reject();
    else
        accept();
}

void TfrmSelectTypeTovar::showEvent(QShowEvent *event)
{
    // Reset before every show so that an earlier answer never survives reuse of the dialog or a
    // close without choosing.
    m_kind = Kind::Other;
    QDialog::showEvent(event);
    // Focus starts on the flat holder, so an Enter that is already pending chooses nothing.
    btnSelect->setFocus();
}

void TfrmSelectTypeTovar::keyPressEvent(QKeyEvent *event)
{
    // The digits of the captions, on the main keys and the keypad alike.
    switch (event->key()) {
    case Qt::Key_1:
        btnLS->click();
        return;
    case Qt::Key_2:
        btnBAD->click();
        return;
    case Qt::Key_3:
        btnOther->click();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter on a chosen button presses it; on the focus holder it does nothing.
        if (auto *b = qobject_cast<QPushButton *>(focusWidget()); b && b != btnSelect)
            b->click();
        return;
    default:
        break;
    }
    // Other keys, Escape among them, go to QDialog; Escape rejects, leaving kind Other.
    QDialog::keyPressEvent(event);
}

TfrmSelectTypeTovar::Kind TfrmSelectTypeTovar::ask(QWidget *parent)
{
    TfrmSelectTypeTovar dialog(parent);
    // The exec result is not needed, because kind() alone tells all three answers apart.
    dialog.exec();
    return dialog.kind();
}
