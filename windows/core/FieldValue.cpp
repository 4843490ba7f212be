/*
 * Converts field values between their stored form and grid text. Numbers go through a four-decimal
 * form or a #,##0.00-style pattern, and dates through one stored text form plus a pattern of d, m,
 * y, h, n, s and z runs. displayText builds on formatNumber, formatDateTime and plainText.
 * valueFromText is its inverse for editing and throws Error on text it cannot read.
 */
#include "windows/core/FieldValue.h"

#include <cmath>

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>

#include "common/Errors.h"

namespace kestrum {

namespace {

// Dates are stored in this text form: valueFromText writes it and displayText parses it, so the
// two must agree.
const QString kDateTimeForm = QStringLiteral("yyyy-MM-dd HH:mm:ss");

QString numberText(double value)
{
    // Shortest text that reads back as the same double; money never shows "1e+06".
    QString text = QString::number(value, 'f', 4);
    // Example: 1.5 gives 1.5000, then 1.5, and 1000000 gives 1000000. Values are rounded to four
    // decimals.
    if (text.contains(u'.')) {
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(u'.'))
            text.chop(1);
    }
    // A tiny negative such as -0.00001 gives -0.0000, which is trimmed to -0 and then shown as 0.
    if (text == u"-0")
        text = QStringLiteral("0");
    return text;
}


} // namespace

bool isNumericKind(FieldKind kind)
{
    return kind == FieldKind::Integer || kind == FieldKind::Float || kind == FieldKind::Money;
}

QString plainText(const QVariant& value, FieldKind kind)
{
    if (value.isNull() || !value.isValid())
        return {};
    // Boolean fields store a number, and any nonzero value reads True.
    if (kind == FieldKind::Boolean)
        return value.toLongLong() != 0 ? QStringLiteral("True") : QStringLiteral("False");
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return numberText(value.toDouble());
    default:
        return value.toString();
    }
}

QString formatNumber(double value, const QString& pattern)
{
    // The number part is the first run of # and 0 (commas allowed after the first), with an
    // optional fraction; the text around it is kept as it stands.
    static const QRegularExpression numberPart(QStringLiteral("[#0][#0,]*(\\.[0#]+)?"));
    const QRegularExpressionMatch match = numberPart.match(pattern);
    if (!match.hasMatch())
        return pattern;
    const QString numberFormat = match.captured(0);
    const qsizetype dot = numberFormat.indexOf(u'.');
    // Example: the pattern #,##0.00 kg matches #,##0.00, which gives 2 decimals with grouping, so
    // 1234.5 becomes 1,234.50 kg.
    const int decimals = dot < 0 ? 0 : int(numberFormat.size() - dot - 1);
    const bool grouping = numberFormat.contains(u',');
    QLocale locale = QLocale::c();
    locale.setNumberOptions(grouping ? QLocale::DefaultNumberOptions : QLocale::OmitGroupSeparator);
    QString number = locale.toString(value, 'f', decimals);
    // Example: -0.004 with 2 decimals rounds to -0.00, and since its size is below 0.005, the sign
    // is dropped.
    if (number.startsWith(u'-') && std::fabs(value) < 0.5 * std::pow(10.0, -decimals))
        number.remove(0, 1); // no "-0.00"
    return pattern.left(match.capturedStart(0)) + number + pattern.mid(match.capturedEnd(0));
}

QString formatDateTime(const QDateTime& when, const QString& pattern)
{
    const QDate day = when.date();
    const QTime time = when.time();
    const QLocale locale;
    // A 12-hour clock when the pattern has an am/pm marker anywhere.
    const QString lower = pattern.toLower();
    const bool twelveHours = lower.contains(u"am/pm") || lower.contains(u"a/p");
    const auto two = [](int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    QString out;
    bool afterHour = false;
    qsizetype i = 0;
    // The pattern is read in runs of one letter, case ignored, and the run length picks the form:
    // d gives 5, dd gives 05, ddd the short day name, dddd the long one.
    while (i < pattern.size()) {
        const QChar c = pattern.at(i);
        const QChar low = c.toLower();
        qsizetype run = 1;
        while (i + run < pattern.size() && pattern.at(i + run).toLower() == low)
            ++run;
        // A quoted part is copied without its quotes, and an unclosed quote takes the rest of the
        // pattern.
        if (c == u'"' || c == u'\'') {
            const qsizetype end = pattern.indexOf(c, i + 1);
            out += pattern.mid(i + 1, (end < 0 ? pattern.size() : end) - i - 1);
            i = end < 0 ? pattern.size() : end + 1;
            continue;
        }
        // An am/pm or a/p marker is matched as whole text before the letter runs, and its first
        // letter's case sets the marker's case.
        if (lower.mid(i, 5) == u"am/pm" || lower.mid(i, 3) == u"a/p") {
            const bool pm = time.hour() >= 12;
            const bool full = lower.mid(i, 5) == u"am/pm";
            QString marker = full ? (pm ? QStringLiteral("pm") : QStringLiteral("am")) : (pm ? QStringLiteral("p") : QStringLiteral("a"));
            if (c.isUpper())
                marker = marker.toUpper();
            out += marker;
            i += full ? 5 : 3;
            continue;
        }
        if (low == u'd') {
            out += run == 1   ? QString::number(day.day())
                   : run == 2 ? two(day.day())
                   : run == 3 ? locale.dayName(day.dayOfWeek(), QLocale::ShortFormat)
                              : locale.dayName(day.dayOfWeek(), QLocale::LongFormat);
        } else if (low == u'm') {
            // An m or mm run after an h run means minutes, as in h:mm. Punctuation between them
            // keeps this reading and any other letter ends it; mmm and longer are always month
            // names.
            if (afterHour && run <= 2)
                out += run == 1 ? QString::number(time.minute()) : two(time.minute());
            else
                out += run == 1   ? QString::number(day.month())
                       : run == 2 ? two(day.month())
                       : run == 3 ? locale.monthName(day.month(), QLocale::ShortFormat)
                                  : locale.monthName(day.month(), QLocale::LongFormat);
        } else if (low == u'y') {
            // A y or yy run gives the last two digits of the year, and three or more y give the
            // full year.
            out += run <= 2 ? two(day.year() % 100) : QString::number(day.year());
        } else if (low == u'h') {
            int hour = time.hour();
            // Example: 13:05 with the pattern h:nn am/pm gives 1:05 pm, and hour 0 shows 12.
            if (twelveHours)
                hour = hour % 12 == 0 ? 12 : hour % 12;
            out += run == 1 ? QString::number(hour) : two(hour);
        } else if (low == u'n') {
            out += run == 1 ? QString::number(time.minute()) : two(time.minute());
        } else if (low == u's') {
            out += run == 1 ? QString::number(time.second()) : two(time.second());
        } else if (low == u'z') {
            // A zzz run pads the milliseconds to three digits.
            out += run >= 3 ? QStringLiteral("%1").arg(time.msec(), 3, 10, QLatin1Char('0')) : QString::number(time.msec());
        } else {
            out += pattern.mid(i, run);
        }
        if (low == u'h')
            afterHour = true;
        else if (low.isLetter())
            afterHour = false;
        i += run;
    }
    return out;
}

QString displayText(const QVariant& value, FieldKind kind, const QString& format)
{
    // A numeric column with a format shows a null value as zero in that format.
    if (!format.isEmpty() && isNumericKind(kind))
        return formatNumber(value.isNull() ? 0.0 : value.toDouble(), format);
    if (kind == FieldKind::Date && !value.isNull() && !format.isEmpty()) {
        const QDateTime when = QDateTime::fromString(value.toString(), kDateTimeForm);
        if (when.isValid())
            return formatDateTime(when, format);
    }
    // A date at midnight shows its day only: 19 characters ending in 00:00:00 keep the first 10.
    if (kind == FieldKind::Date && !value.isNull()) {
        const QString text = value.toString();
        if (text.size() == 19 && text.endsWith(u" 00:00:00"))
            return text.left(10);
    }
    return plainText(value, kind);
}

QVariant valueFromText(const QString& typed, FieldKind kind)
{
    const QString text = typed.trimmed();
    // Blank input keeps the typed text, spaces included, for Text and Auto fields, and clears
    // every other kind to null.
    if (text.isEmpty())
        return kind == FieldKind::Text || kind == FieldKind::Auto ? QVariant(typed) : QVariant();
    switch (kind) {
    case FieldKind::Integer: {
        bool ok = false;
        const qlonglong number = text.toLongLong(&ok);
        if (!ok)
            throw Error(QStringLiteral("'%1' is not a valid integer value").arg(text));
        return number;
    }
    case FieldKind::Float:
    case FieldKind::Money: {
        // Accept the edit format's thousands separators.
        QString plain = text;
        // Every comma is removed wherever it stands, so 1,2 reads as 12.
        plain.remove(u',');
        bool ok = false;
        double number = plain.toDouble(&ok);
        if (!ok || !std::isfinite(number))
            throw Error(QStringLiteral("'%1' is not a valid floating point value").arg(text));
        // Money is kept to four decimals, so 1.23456 becomes 1.2346.
        if (kind == FieldKind::Money)
            number = std::round(number * 10000.0) / 10000.0;
        return number;
    }
    case FieldKind::Boolean: {
        const QString lower = text.toLower();
        if (lower == u"true" || lower == u"1" || lower == u"yes")
            return qlonglong(1);
        if (lower == u"false" || lower == u"0" || lower == u"no")
            return qlonglong(0);
        throw Error(QStringLiteral("'%1' is not a valid boolean value").arg(text));
    }
    case FieldKind::Date: {
        // The forms are tried in order: full date and time, date with hours and minutes, date
        // alone, and then the system locale's short date.
        QDateTime when = QDateTime::fromString(text, kDateTimeForm);
        if (!when.isValid())
            when = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm"));
        if (!when.isValid()) {
            QDate day = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
            if (!day.isValid())
                day = QLocale().toDate(text, QLocale::ShortFormat);
            // A year below 100 is moved into 2000 onward, so year 5 becomes 2005.
            if (day.isValid() && day.year() < 100)
                day = day.addYears(2000);
            if (day.isValid())
                when = day.startOfDay();
        }
        if (!when.isValid())
            throw Error(QStringLiteral("'%1' is not a valid date").arg(text));
        // Every accepted form is stored in the same full text form, and a date alone is stored at
        // midnight.
        return when.toString(kDateTimeForm);
    }
    case FieldKind::Auto:
    case FieldKind::Text:
        break;
    }
    // Text and Auto values are kept untrimmed.
    return typed;
}

} // namespace kestrum
