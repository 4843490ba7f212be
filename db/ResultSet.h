#pragma once

#include <vector>

#include <QString>
#include <QStringList>
#include <QVariant>

namespace kestrum {

// Rows of a query read into memory; what GetTable hands back. Reading is
// forward with next()/eof() like the data sets the callers were written for,
// and random access is there for the grids.
class ResultSet {
public:
    ResultSet(QStringList columns, std::vector<std::vector<QVariant>> rows)
        : m_columns(std::move(columns)), m_rows(std::move(rows)) {}

    const QStringList& columns() const { return m_columns; }
    int columnCount() const { return static_cast<int>(m_columns.size()); }
    int rowCount() const { return static_cast<int>(m_rows.size()); }
    int fieldIndex(const QString& name) const; // -1 when absent, case-insensitive
    const QVariant& value(int row, int column) const { return m_rows.at(row).at(column); }
    QVariant value(int row, const QString& column) const;

    bool eof() const { return m_current >= rowCount(); }
    void next() { ++m_current; }
    void first() { m_current = 0; }
    QVariant field(int column) const { return value(m_current, column); }
    QVariant field(const QString& name) const { return value(m_current, name); }

private:
    QStringList m_columns;
    std::vector<std::vector<QVariant>> m_rows;
    int m_current = 0;
};

} // namespace kestrum
