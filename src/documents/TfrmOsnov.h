#pragma once

#include "data/fb/Fb.h"

#include <QDialog>

class Prompt;
class QPushButton;
class QStandardItem;
class QStandardItemModel;
class QTableView;

// "Основания расходов": the payment kinds an outgoing invoice is written off
// with, edited in place; every insert, edit and deletion is written at once.
class TfrmOsnov : public QDialog
{
    Q_OBJECT

public:
    TfrmOsnov(fb::Attachment &att, Prompt &prompt, QWidget *parent = nullptr);

    void reload();
    // A new empty row with its name cell in edit.
    void addRow();
    void deleteCurrent();
    // OK: the pending edit is written, then the list closes.
    void okClick();

    QTableView *grid;
    QPushButton *btnAdd;
    QPushButton *btnDelete;
    QPushButton *btnOk;
    QPushButton *btnCancel;
    QStandardItemModel *model() const { return m_model; }

    // Cancel: an edit still open is dropped, not written.
    void reject() override;

private:
    void itemChanged(QStandardItem *item);
    bool guarded(const std::function<void()> &step);

    fb::Attachment &m_att;
    Prompt &m_prompt;
    QStandardItemModel *m_model;
    bool m_filling = false;
    bool m_dropping = false;
};
