/*
 * Checks the mapping between record kinds and table names against the schema a test book installs,
 * and the names and matching of window kinds. Each kind in kAllRecordKinds must name a real table,
 * not a view, and that name must map back to the same kind in any case. WindowShowsRecord is given
 * a window kind, the window's own key, and a record's kind name and ID.
 */
#include <gtest/gtest.h>

#include <QSet>

#include "BookFixture.h"
#include "books/RecordKind.h"

using namespace kestrum;

TEST(RecordKind, EveryKindNamesATableOfTheInstalledSchema)
{
    test::Book book;
    QSet<QString> names;
    for (const RecordKind kind : kAllRecordKinds) {
        const QString table = TableName(kind);
        EXPECT_TRUE(TableExists(book.connection(), table)) << table.toStdString();
        EXPECT_FALSE(ViewExists(book.connection(), table)) << table.toStdString() << " is a view";
        EXPECT_EQ(RecordKindOfTable(table), kind);
        EXPECT_EQ(RecordKindOfTable(table.toLower()), kind) << "the name is compared without regard to case";
        names.insert(table);
    }
    // The set drops duplicate names, so a size below the number of kinds means two kinds map to
    // one table.
    EXPECT_EQ(names.size(), int(std::size(kAllRecordKinds))) << "two kinds share a table";
    EXPECT_EQ(TableName(RecordKind::Event), QStringLiteral("COMMISSION_EVENT"));
    EXPECT_EQ(TableName(RecordKind::Statistic), QStringLiteral("STATISTICS"));
    // A name that is not the table of any kind, such as a settings table or a view name, maps to
    // no kind.
    EXPECT_EQ(RecordKindOfTable(QStringLiteral("CONFIG")), std::nullopt);
    EXPECT_EQ(RecordKindOfTable(QStringLiteral("vw_ARTIST")), std::nullopt);
}

TEST(RecordKind, WindowKindsAnswerToTheNamesTheWindowsUse)
{
    EXPECT_EQ(WindowKindName(WindowKind::Mandator), QStringLiteral("MANDATOR"));
    EXPECT_EQ(WindowKindName(WindowKind::Artist), QStringLiteral("ARTIST"));
    EXPECT_EQ(WindowKindName(WindowKind::Commission), QStringLiteral("COMMISSION"));
    EXPECT_EQ(WindowKindName(WindowKind::Statistics), QStringLiteral("STATISTICS"));
}

TEST(RecordKind, AWindowAnswersToItsKindAndItsRecordsIdInAnyCase)
{
    const QString key = QStringLiteral("{0A1B2C3D-0000-4000-8000-00000000ABCD}");
    const struct {
        WindowKind window;
        QString kind, id;
        bool shows;
    } cases[] = {
        {WindowKind::Artist, QStringLiteral("ARTIST"), key, true},
        {WindowKind::Artist, QStringLiteral("ARTIST"), key.toLower(), true},
        {WindowKind::Artist, QStringLiteral("MANDATOR"), key, false}, // the same ID, another kind of window
        {WindowKind::Statistics, QStringLiteral("STATISTICS"), key, true},
        {WindowKind::Mandator, QStringLiteral("MANDATOR"), QStringLiteral("{0A1B2C3D-0000-4000-8000-00000000ABCE}"), false},
        {WindowKind::Commission, QStringLiteral("COMMISSION"), QString(), false},
    };
    // Every case passes the same key as the window's record. A match needs both the kind name and
    // the ID, with the ID compared without regard to case, so a different kind, a different ID or
    // an empty ID all answer false.
    for (const auto& c : cases)
        EXPECT_EQ(WindowShowsRecord(c.window, key, c.kind, c.id), c.shows)
            << c.kind.toStdString() << " " << c.id.toStdString();
}
