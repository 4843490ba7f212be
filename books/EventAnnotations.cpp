#include "books/EventAnnotations.h"

#include "db/ConnHelper.h"

namespace kestrum {

namespace {

// The statements are built from fixed pieces only; the one outside value, an
// event's ID, is bound.
//
// Each part is one group of an event's rows. group_concat as a window
// function adds the parts in the window's order, which fixes the order of the
// parts (an aggregate group_concat would take them in whatever order the
// engine reads them). The first row of each event's window carries the text.
//
// Groups follow the columns' own comparison (currency and page ignore case),
// and the text shows the lowest spelling, so "eur" and "EUR" make one part
// whichever row is read first.

QString quoteTexts(const QString& filter)
{
    return QStringLiteral(
               "Parts as ("
               " select EVENT_ID, ifnull(IS_FREE, 0) as FREE, min(CURRENCY collate binary) as CUR,"
               " sum(AMOUNT) as TOTAL"
               " from QUOTE %1"
               " group by EVENT_ID, ifnull(IS_FREE, 0), CURRENCY),"
               " Joined as ("
               " select EVENT_ID,"
               " group_concat(case when FREE = 0 then 'Price ' || money_text(TOTAL) || ' ' || CUR"
               " else money_text(TOTAL) || ' ' || CUR || ' Free' end, ' + ')"
               " over (partition by EVENT_ID order by FREE, CUR"
               " rows between unbounded preceding and unbounded following) as TEXT,"
               " row_number() over (partition by EVENT_ID order by FREE, CUR) as PART_NO"
               " from Parts),"
               " Texts as ("
               " select EVENT_ID, case when length(TEXT) > %2 then substr(TEXT, 1, %3) || '…' else TEXT end as TEXT"
               " from Joined where PART_NO = 1)")
        .arg(filter, QString::number(kEventAnnotationLength), QString::number(kEventAnnotationLength - 1));
}

QString uploadTexts(const QString& filter)
{
    return QStringLiteral(
               "Parts as ("
               " select EVENT_ID, PROHIBIT as PROHIBITED, min(PAGE collate binary) as PG, count(*) as ROW_COUNT"
               " from UPLOAD %1"
               " group by EVENT_ID, PROHIBIT, PAGE),"
               " Joined as ("
               " select EVENT_ID,"
               " group_concat(case when PROHIBITED = 0 then PG || ' (' || ROW_COUNT || ')'"
               " when ifnull(PG, '') = '' then 'PROHIBITED'"
               " else PG || ' (PROHIBITED)' end, ', ')"
               " over (partition by EVENT_ID order by PROHIBITED, PG collate nocase, PG"
               " rows between unbounded preceding and unbounded following) as TEXT,"
               " row_number() over (partition by EVENT_ID order by PROHIBITED, PG collate nocase, PG) as PART_NO"
               " from Parts),"
               " Texts as ("
               " select EVENT_ID, case when length(TEXT) > %2 then substr(TEXT, 1, %3) || '…' else TEXT end as TEXT"
               " from Joined where PART_NO = 1)")
        .arg(filter, QString::number(kEventAnnotationLength), QString::number(kEventAnnotationLength - 1));
}

QString oneEvent(Connection& connection, const QString& texts, const QString& eventId)
{
    const QVariant text =
        GetScalar(connection, QStringLiteral("with ") + texts + QStringLiteral(" select TEXT from Texts"), {eventId});
    return text.isNull() ? QString() : text.toString();
}

// Only events whose stored text differs are written; an event without rows
// gets "" (a NULL annotation already reads as "" and stays NULL). The texts
// drive the update and find each event by its key; the events without rows
// come from a second, indexed look-up, since joining every event to the
// computed texts would compare each with each.
int allEvents(Connection& connection, const QString& texts, const QString& childTable, const QString& eventState)
{
    ExecSql(connection, QStringLiteral("with ") + texts +
                            QStringLiteral(", Wanted as ("
                                           " select EVENT_ID as ID, ifnull(TEXT, '') as TEXT from Texts"
                                           " union all"
                                           " select ev.ID, '' from COMMISSION_EVENT ev"
                                           " where %1 and not exists (select 1 from %2 r where r.EVENT_ID = ev.ID))"
                                           " update COMMISSION_EVENT set ANNOTATION = w.TEXT"
                                           " from Wanted w"
                                           " where COMMISSION_EVENT.ID = w.ID and %3"
                                           " and ifnull(COMMISSION_EVENT.ANNOTATION, '') collate binary <> w.TEXT")
                                .arg(eventState.arg(QStringLiteral("ev")), childTable,
                                     eventState.arg(QStringLiteral("COMMISSION_EVENT"))));
    return GetScalar(connection, QStringLiteral("select changes()")).toInt();
}

} // namespace

QString QuoteAnnotation(Connection& connection, const QString& eventId)
{
    return oneEvent(connection, quoteTexts(QStringLiteral("where EVENT_ID = ?")), eventId);
}

QString UploadAnnotation(Connection& connection, const QString& eventId)
{
    return oneEvent(connection, uploadTexts(QStringLiteral("where EVENT_ID = ?")), eventId);
}

int RegnerateQuoteAnnotationAll(Connection& connection)
{
    return allEvents(connection, quoteTexts(QString()), QStringLiteral("QUOTE"), QStringLiteral("%1.STATE = 'quote'"));
}

int RegnerateUploadAnnotationAll(Connection& connection)
{
    return allEvents(connection, uploadTexts(QString()), QStringLiteral("UPLOAD"),
                     QStringLiteral("%1.STATE like 'upload%'"));
}

} // namespace kestrum
