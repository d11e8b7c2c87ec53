#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

// What a window hands the report engine: its data sets by name, each a list
// of rows of printed texts, and its report variables by name. Rows and
// variable values are produced only when a template asks for them, so a
// window may offer a data set that costs a query.
class ReportSource
{
public:
    using Row = QStringList;
    using Rows = std::vector<Row>;

    void addDataSet(const QString &name, const QStringList &fields, std::function<Rows()> rows);
    void addVariable(const QString &name, std::function<QString()> value);
    void addVariable(const QString &name, const QString &value);

    // In the order they were added.
    QStringList dataSetNames() const;
    bool hasDataSet(const QString &name) const;
    // Empty for an unknown data set.
    QStringList fields(const QString &name) const;
    Rows rows(const QString &name) const;

    QStringList variableNames() const;
    // nullopt when the window does not know the variable.
    std::optional<QString> variable(const QString &name) const;

private:
    struct DataSet
    {
        QString name;
        QStringList fields;
        std::function<Rows()> rows;
    };
    struct Variable
    {
        QString name;
        std::function<QString()> value;
    };

    const DataSet *findDataSet(const QString &name) const;

    std::vector<DataSet> m_dataSets;
    std::vector<Variable> m_variables;
};
