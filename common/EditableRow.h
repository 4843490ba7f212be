#pragma once

#include <QString>
#include <QVariant>

namespace kestrum {

// The current row of a data set while it is being saved, as the save rules
// (trimming, validation, the local-amount rule) see it.
class EditableRow {
public:
    virtual ~EditableRow() = default;
    virtual bool hasField(const QString& field) const = 0;
    virtual QVariant value(const QString& field) const = 0;
    // The value when the row entered edit state; null for a new row.
    virtual QVariant valueBeforeEdit(const QString& field) const = 0;
    virtual void setValue(const QString& field, const QVariant& value) = 0;
};

} // namespace kestrum
