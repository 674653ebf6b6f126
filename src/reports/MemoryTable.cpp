/*
 * Stores each row as a QVariantList sized to the field count at the time it is added. Fields are
 * looked up by case-insensitive name through a linear scan, so every access by name costs a pass
 * over the field list.
 */
#include "reports/MemoryTable.h"

#include <stdexcept>

int MemoryTable::fieldIndex(const QString& name) const
{
    for (qsizetype i = 0; i < m_fields.size(); ++i) {
        // The first match wins, so of two fields differing only in case the earlier one is used.
        if (m_fields[i].compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

void MemoryTable::close()
{
    m_rows.clear();
    m_active = false;
}

std::size_t MemoryTable::append()
{
    // A row of null QVariants, one per current field.
    m_rows.emplace_back(m_fields.size());
    return m_rows.size() - 1;
}

QVariant MemoryTable::value(std::size_t row, const QString& field) const
{
    const int column = fieldIndex(field);
    if (row >= m_rows.size() || column < 0)
        return {};
    return m_rows[row][column];
}

void MemoryTable::setValue(std::size_t row, const QString& field, const QVariant& value)
{
    const int column = fieldIndex(field);
    if (row >= m_rows.size() || column < 0)
        throw std::out_of_range("no such row or field in the memory table");
    m_rows[row][column] = value;
}

void MemoryTable::appendRow(QVariantList values)
{
    // Longer lists are cut and shorter ones padded with nulls, so the row matches the current
    // field count.
    values.resize(m_fields.size());
    m_rows.push_back(std::move(values));
}

std::vector<QVariantList> MemoryTable::rowsFor(const QStringList& fields, QString* missing) const
{
    std::vector<int> columns;
    for (const QString& field : fields) {
        const int column = fieldIndex(field);
        // Stops at the first missing field. Columns already found are discarded and no rows are
        // built.
        if (column < 0) {
            if (missing)
                *missing = field;
            return {};
        }
        columns.push_back(column);
    }
    std::vector<QVariantList> out;
    out.reserve(m_rows.size());
    for (const QVariantList& row : m_rows) {
        QVariantList values;
        for (int column : columns)
            values << row[column];
        out.push_back(std::move(values));
    }
    return out;
}
