#pragma once

#include <QStringList>
#include <QVariant>
#include <vector>

// A table held in memory for one report: named fields and rows of values in
// field order. Closing it lets go of its rows.
class MemoryTable
{
public:
    MemoryTable() = default;
    explicit MemoryTable(QStringList fields) : m_fields(std::move(fields)) { }

    const QStringList& fields() const { return m_fields; }
    void setFields(QStringList fields) { m_fields = std::move(fields); }
    // -1 for a field the table does not have (names compared regardless of case).
    int fieldIndex(const QString& name) const;

    bool isActive() const { return m_active; }
    void open() { m_active = true; }
    void close();
    void empty() { m_rows.clear(); }

    std::size_t rowCount() const { return m_rows.size(); }
    const std::vector<QVariantList>& rows() const { return m_rows; }
    // Appends a row of nulls and returns its index.
    std::size_t append();
    // An invalid value for a row or field the table does not have.
    QVariant value(std::size_t row, const QString& field) const;
    // Throws std::out_of_range for a row or field the table does not have.
    void setValue(std::size_t row, const QString& field, const QVariant& value);
    void appendRow(QVariantList values);

    // The rows with their values in the order of the given fields, for a
    // report pipeline that declares them; an empty field list when one of
    // them is missing here (missing holds its name).
    std::vector<QVariantList> rowsFor(const QStringList& fields, QString* missing) const;

private:
    QStringList m_fields;
    std::vector<QVariantList> m_rows;
    bool m_active = false;
};
