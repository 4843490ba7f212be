#pragma once

#include <QSet>
#include <QString>

namespace kestrum {

// The rows deleted in one grid, still shown struck out until the next
// requery. Each data set owns its own; keys are DeletedRowKey texts, looked up
// without regard to case, and never pruned.
class DeletedRows {
public:
    void add(const QString& key) { m_keys.insert(key.toLower()); }
    bool contains(const QString& key) const { return m_keys.contains(key.toLower()); }
    bool isEmpty() const { return m_keys.isEmpty(); }

private:
    QSet<QString> m_keys;
};

} // namespace kestrum
