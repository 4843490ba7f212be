#pragma once

#include <stdexcept>

#include <QStringList>
#include <QVariantMap>

#include "currency/CurrencyConverter.h"
#include "common/EditableRow.h"

namespace kestrum::test {

// A row being saved, as a save rule sees it; it remembers which fields were
// written and refuses a field it does not have.
class Row : public EditableRow {
public:
    explicit Row(QVariantMap values, QVariantMap before = {}) : m_values(std::move(values)), m_before(std::move(before)) {}
    bool hasField(const QString& field) const override { return m_values.contains(field); }
    QVariant value(const QString& field) const override { return m_values.value(field); }
    QVariant valueBeforeEdit(const QString& field) const override { return m_before.value(field); }
    void setValue(const QString& field, const QVariant& value) override
    {
        if (!m_values.contains(field))
            throw std::logic_error("no field " + field.toStdString());
        m_values[field] = value;
        written.append(field);
    }
    QStringList written;

private:
    QVariantMap m_values;
    QVariantMap m_before;
};

// A converter that records each call and answers with the scripted status
// (and, when that is not an error, the amount times the rate).
class ScriptedConverter : public CurrencyConverter {
public:
    int writeApiKey(const QString&) override { return 0; }
    int convert(double amount, const QString& from, const QString& to, int, double date, double& result) override
    {
        calls.append(QStringLiteral("%1 %2->%3 at %4").arg(amount).arg(from, to).arg(date));
        if (status >= 0)
            result = amount * rate;
        return status;
    }
    int status = 0;
    double rate = 2.0;
    QStringList calls;
};

} // namespace kestrum::test
