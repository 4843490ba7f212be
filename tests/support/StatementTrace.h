#pragma once

#include <sqlite3.h>

#include <QString>
#include <QStringList>

#include "db/Connection.h"

namespace kestrum::test {

// Records the text of every statement the connection runs while it lives.
class StatementTrace {
public:
    explicit StatementTrace(Connection& connection)
        : m_db(connection.handle())
    {
        sqlite3_trace_v2(m_db, SQLITE_TRACE_STMT, &StatementTrace::callback, this);
    }
    ~StatementTrace() { sqlite3_trace_v2(m_db, 0, nullptr, nullptr); }
    StatementTrace(const StatementTrace&) = delete;
    StatementTrace& operator=(const StatementTrace&) = delete;

    const QStringList& statements() const { return m_statements; }

    // Statements other than plain reads: SELECT, WITH, and the PRAGMA queries
    // that table-valued pragma functions run underneath.
    QStringList writes() const
    {
        QStringList out;
        for (const QString& s : m_statements) {
            const QString head = s.trimmed().section(u' ', 0, 0).toLower();
            const bool read = head == u"select" || head == u"with" || (head == u"pragma" && !s.contains(u'='));
            if (!read)
                out.append(s);
        }
        return out;
    }

private:
    static int callback(unsigned type, void* self, void* stmt, void*)
    {
        if (type == SQLITE_TRACE_STMT) {
            const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(stmt));
            static_cast<StatementTrace*>(self)->m_statements.append(QString::fromUtf8(sql ? sql : ""));
        }
        return 0;
    }

    sqlite3* m_db;
    QStringList m_statements;
};

} // namespace kestrum::test
