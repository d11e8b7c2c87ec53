#pragma once

#include <QDialog>
#include <QList>

class QAction;
class QListWidget;
class QPushButton;

// "Доступные действия": the actions of a grid's window that a column may
// show as extra buttons. The column's choice is one text, ",Name1,Name2,".
class TfrmListActions : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmListActions(QWidget *parent = nullptr);

    // Lists the actions by caption; those named in `chosen` are checked.
    void fill(const QList<QAction *> &actions, const QString &chosen);
    // "," and then the name and "," of every checked action, in list order.
    QString chosen() const;
    int chosenCount() const;

    QListWidget *lstActions;
    QPushButton *btnOk;
    QPushButton *btnCancel;

private:
    QStringList m_names; // by list row
};
