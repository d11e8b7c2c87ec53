/*
 * Keeps a window's data sets and report variables in two vectors in the order they were added,
 * each found by a linear search on its exact name. Rows and values are held as callables and run
 * on every request, never cached, so each call to rows() or variable() repeats whatever work the
 * window supplied.
 */
#include "ReportSource.h"

void ReportSource::addDataSet(const QString &name, const QStringList &fields,
                              std::function<Rows()> rows)
{
    // A name given again replaces the fields and rows of the existing entry in place, so it keeps
    // its first position in dataSetNames().
    for (DataSet &set : m_dataSets) {
        if (set.name == name) {
            set.fields = fields;
            set.rows = std::move(rows);
            return;
        }
    }
    m_dataSets.push_back({name, fields, std::move(rows)});
}

void ReportSource::addVariable(const QString &name, std::function<QString()> value)
{
    for (Variable &v : m_variables) {
        if (v.name == name) {
            v.value = std::move(value);
            return;
        }
    }
    m_variables.push_back({name, std::move(value)});
}

void ReportSource::addVariable(const QString &name, const QString &value)
{
    addVariable(name, [value] { return value; });
}

QStringList ReportSource::dataSetNames() const
{
    QStringList names;
    for (const DataSet &set : m_dataSets)
        names << set.name;
    return names;
}

const ReportSource::DataSet *ReportSource::findDataSet(const QString &name) const
{
    for (const DataSet &set : m_dataSets) {
        if (set.name == name)
            return &set;
    }
    return nullptr;
}

bool ReportSource::hasDataSet(const QString &name) const
{
    return findDataSet(name) != nullptr;
}

QStringList ReportSource::fields(const QString &name) const
{
    const DataSet *set = findDataSet(name);
    return set ? set->fields : QStringList();
}

ReportSource::Rows ReportSource::rows(const QString &name) const
{
    const DataSet *set = findDataSet(name);
    // An unknown name and an entry added with an empty callable both give no rows.
    if (!set || !set->rows)
        return {};
    return set->rows();
}

QStringList ReportSource::variableNames() const
{
    QStringList names;
    for (const Variable &v : m_variables)
        names << v.name;
    return names;
}

std::optional<QString> ReportSource::variable(const QString &name) const
{
    for (const Variable &v : m_variables) {
        // A known variable with an empty callable reads as an empty string, not nullopt.
        if (v.name == name)
            return v.value ? v.value() : QString();
    }
    return std::nullopt;
}
