/*
 * Shows a list of actions as checkable rows and converts between those checks and one
 * comma-delimited text of action names. fill rebuilds the rows and a parallel list of object
 * names, one per row. chosen and chosenCount read the check states back in that row order, so fill
 * must run before either gives a useful answer.
 */
#include "TfrmListActions.h"

#include <QAction>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TfrmListActions::TfrmListActions(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmListActions"));
    setWindowTitle(QStringLiteral("Доступные действия"));
    lstActions = new QListWidget(this);
    btnOk = new QPushButton(QStringLiteral("Применить"), this);
    btnCancel = new QPushButton(QStringLiteral("Отменить"), this);
    btnOk->setDefault(true);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lstActions, 1);
    layout->addLayout(buttons);
    resize(400, 450);
}

void TfrmListActions::fill(const QList<QAction *> &actions, const QString &chosen)
{
    lstActions->clear();
    // Cleared together with the list so that row n and m_names[n] keep naming the same action.
    m_names.clear();
    for (const QAction *a : actions) {
        // Every '&' mnemonic marker is removed from the caption: "&Save" shows as "Save".
        auto *item = new QListWidgetItem(a->text().remove(QLatin1Char('&')), lstActions);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        const QString name = a->objectName();
        // Wrapping the name in commas matches whole names only: in ",Print,Save," the name "Print"
        // matches and "Pri" does not.
        item->setCheckState(chosen.contains(QLatin1Char(',') + name + QLatin1Char(','))
                                ? Qt::Checked
                                : Qt::Unchecked);
        m_names << name;
    }
}

QString TfrmListActions::chosen() const
{
    // Starting with a comma puts a comma on both sides of every name; with nothing checked the
    // result is just ",".
    QString text(QLatin1Char(','));
    for (int row = 0; row < lstActions->count(); ++row) {
        if (lstActions->item(row)->checkState() == Qt::Checked)
            text += m_names[row] + QLatin1Char(',');
    }
    return text;
}

int TfrmListActions::chosenCount() const
{
    int n = 0;
    for (int row = 0; row < lstActions->count(); ++row)
        n += lstActions->item(row)->checkState() == Qt::Checked;
    return n;
}
