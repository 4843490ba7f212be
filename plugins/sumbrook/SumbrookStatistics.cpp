/*
 * Holds Sumbrook's statistics in one table, built on the first call to Statistics, and looks
 * entries up by GUID. ObjectName turns an entry into its view's name through TempTableName of its
 * GUID and suffix. The GUID overload chains FindStatistic into that, so an unknown GUID gives an
 * empty name rather than a failure.
 */
#include "plugins/sumbrook/SumbrookStatistics.h"

#include "plugins/share/StatisticNames.h"

namespace kestrum::sumbrook {

// The function-local static is built once, so the references and pointers handed out into it stay
// valid for the rest of the program.
const QList<SumbrookStatistic>& Statistics()
{
    // "Top artists/clients" shares the suffix of the monthly sums; its own
    // GUID keeps the two view names apart.
    static const QList<SumbrookStatistic> statistics{
        {kRunningCommissions, 50, QStringLiteral("Running commissions"), QStringLiteral("RUNNING_COMMISSIONS")},
        {kSumYears, 100, QStringLiteral("Local sum over years"), QStringLiteral("SUM_YEARS")},
        {kSumMonths, 101, QStringLiteral("Local sum over months"), QStringLiteral("SUM_MONTHS")},
        {kWaitList, 301, QStringLiteral("Things I am waiting for (Art, Payment, Upload)"), QStringLiteral("WAIT_LIST")},
        {kTodoList, 302, QStringLiteral("Things I need to do (Art, Payment, Upload)"), QStringLiteral("TODO_LIST")},
        {kTopArtists, 900, QStringLiteral("Top artists/clients"), QStringLiteral("SUM_MONTHS")},
        {kYearCommissions, 0, QString(), QStringLiteral("COMMISSIONS")},
        {kMonthCommissions, 0, QString(), QStringLiteral("COMMISSIONS")},
    };
    return statistics;
}

// A linear scan over the eight entries; the returned pointer points into the static list, so
// callers never own or free it.
const SumbrookStatistic* FindStatistic(const QUuid& id)
{
    for (const SumbrookStatistic& statistic : Statistics()) {
        if (statistic.id == id)
            return &statistic;
    }
    return nullptr;
}

QString ObjectName(const SumbrookStatistic& statistic)
{
    return TempTableName(statistic.id, statistic.suffix);
}

QString ObjectName(const QUuid& id)
{
    // An empty QString stands for a GUID that is not one of Sumbrook's.
    const SumbrookStatistic* statistic = FindStatistic(id);
    return statistic ? ObjectName(*statistic) : QString();
}

} // namespace kestrum::sumbrook
