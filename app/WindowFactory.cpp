/*
 * Keeps one registry for the whole process that maps table names to record window factories. It
 * also supplies the message shown for a kind that has no window, and the list of kinds FindForm
 * searches.
 */
#include "app/WindowFactory.h"

#include <map>

#include <QStringList>

namespace kestrum {

namespace {

std::map<QString, RecordWindowFactory>& factories()
{
    // The map is built on first use, so it exists whenever a registration runs, whatever the order
    // of static initialisation.
    static std::map<QString, RecordWindowFactory> registry;
    return registry;
}

} // namespace

const RecordWindowFactory* recordWindowFactory(const QString& tableName)
{
    const auto found = factories().find(tableName);
    return found == factories().end() ? nullptr : &found->second;
}

void registerRecordWindow(const QString& tableName, RecordWindowFactory factory)
{
    // An empty factory removes the entry. Registering a table a second time replaces the first
    // factory.
    if (factory)
        factories()[tableName] = std::move(factory);
    else
        factories().erase(tableName);
}

QString RecordWindowMissingText(const QString& tableName)
{
    // An unknown table name appears in the message as it is.
    const QString window = tableName == u"ARTIST"       ? QStringLiteral("Artist/Client")
                           : tableName == u"COMMISSION" ? QStringLiteral("Commission")
                           : tableName == u"MANDATOR"   ? QStringLiteral("Mandator")
                                                        : tableName;
    return QStringLiteral("The %1 window is not part of this version yet, so this record cannot be opened.")
        .arg(window);
}

const QStringList& recordWindowKinds()
{
    static const QStringList kinds = {QStringLiteral("ARTIST"), QStringLiteral("COMMISSION"),
                                      QStringLiteral("MANDATOR")};
    return kinds;
}

} // namespace kestrum
