#pragma once

#include "ConfigListModel.h"

#include <QMap>

#include <vector>

class PasswordHasher;

// The users grid of the settings window: every user ordered by name, with
// the rights an administrator edits. Passwords are never shown: the grid
// sets a new one through setPassword, which stores its hash.
class UsersModel : public ConfigListModel
{
    Q_OBJECT

public:
    enum Column {
        colUserName,
        colFunction,
        colCheckView,
        colCheckEdit,
        colConfigView,
        colConfigEdit,
        colRashodView,
        colRashodEdit,
        colAssortimentView,
        colWithKkmPay,
        colWithoutKkmPay,
        ColumnCount
    };

    explicit UsersModel(PasswordHasher &hasher, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // A new row, its ID taken from GEN_TBL_USERS_ID; returns its row or -1.
    int addUser();
    bool removeUser(int row);
    // Stores the hash of the password for the row's user.
    bool setPassword(int row, const QString &password);

    int userId(int row) const;
    // The TBL_USERS column of a grid column.
    static QString columnName(int column);

protected:
    QStringList titles() const override;
    void readRows() override;

private:
    struct Row
    {
        int id = 0;
        QMap<QString, QVariant> values; // by column name
    };
    bool writeValue(int row, const QString &column, const QVariant &value);

    PasswordHasher &m_hasher;
    std::vector<Row> m_rows;
};
