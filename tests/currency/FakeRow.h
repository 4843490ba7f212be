/*
 * FakeRow is a test double for an editable row in edit state. It holds a list of field names, the
 * values before the edit and the current values, and serves them to code under test through the
 * EditableRow interface. paymentFields and quoteFields give the two field lists the currency tests
 * build rows with.
 */
#pragma once

#include <stdexcept>

#include <QStringList>
#include <QVariantMap>

#include "common/EditableRow.h"

namespace kestrum::test {

// A quote or payment row in edit state. Writing a field the row does not have
// throws, so a rule that touches AMOUNT_VERIFIED of a quote is caught.
class FakeRow : public EditableRow {
public:
    // A listed field that is missing from a map reads as an invalid QVariant; only a name outside
    // the field list throws.
    FakeRow(QStringList fields, QVariantMap before, QVariantMap current)
        : m_fields(std::move(fields)), m_before(std::move(before)), m_current(std::move(current))
    {
    }

    bool hasField(const QString& field) const override { return m_fields.contains(field); }
    QVariant value(const QString& field) const override
    {
        check(field);
        return m_current.value(field);
    }
    QVariant valueBeforeEdit(const QString& field) const override
    {
        check(field);
        return m_before.value(field);
    }
    void setValue(const QString& field, const QVariant& value) override
    {
        check(field);
        m_current[field] = value;
    }

private:
    // This guard is shared by the three accessors; hasField on its own never throws.
    void check(const QString& field) const
    {
        if (!hasField(field))
            throw std::logic_error("no field " + field.toStdString());
    }

    QStringList m_fields;
    QVariantMap m_before;
    QVariantMap m_current;
};

inline QStringList paymentFields()
{
    return {QStringLiteral("ID"), QStringLiteral("DATE"), QStringLiteral("AMOUNT"), QStringLiteral("CURRENCY"),
            QStringLiteral("AMOUNT_LOCAL"), QStringLiteral("AMOUNT_VERIFIED"), QStringLiteral("PAYPROV"),
            QStringLiteral("ANNOTATION")};
}

// Quote rows have no AMOUNT_VERIFIED or PAYPROV, so a rule that writes either of them to a quote
// throws.
inline QStringList quoteFields()
{
    return {QStringLiteral("ID"), QStringLiteral("NO"), QStringLiteral("AMOUNT"), QStringLiteral("CURRENCY"),
            QStringLiteral("AMOUNT_LOCAL"), QStringLiteral("IS_FREE"), QStringLiteral("DESCRIPTION")};
}

} // namespace kestrum::test
