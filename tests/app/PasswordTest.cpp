/*
 * Tests the password gate against a fresh database in a temporary folder. Each test starts with a
 * CONFIG table holding an INSTALL_ID row and a PASSWORD_HASHED row whose value is the empty text.
 * typing() builds a PasswordPrompt that hands out scripted answers one at a time and counts every
 * call in asked. The tests then check how PasswordHash, CheckPassword, StoreNewPassword,
 * StoredPasswordHash, IsPasswordProtected and RemovePasswordHash behave, both alone and together.
 */
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QTemporaryDir>

#include "db/ConnHelper.h"
#include "db/Password.h"

using namespace kestrum;

namespace {

// Just the CONFIG rows the password gate reads.
class PasswordTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An ASSERT inside SetUp stops the test before any database call when the temporary folder
        // could not be made.
        ASSERT_TRUE(m_dir.isValid());
        db.open(QStringLiteral("Data Source=") + m_dir.filePath(QStringLiteral("p.db")), true);
        // PasswordHash reads the INSTALL_ID row as its salt, so every test hashes with this same
        // value unless a test changes it.
        ExecSql(db, QStringLiteral("create table CONFIG (NAME text primary key, VALUE text not null);"
                                   "insert into CONFIG values ('INSTALL_ID', '6F9619FF-8B86-D011-B42D-00C04FC964FF');"
                                   "insert into CONFIG values ('PASSWORD_HASHED', '');"));
    }

    // The user types these in turn; running out means Cancel.
    PasswordPrompt typing(QStringList answers)
    {
        // The copy of answers is captured and the lambda is mutable, so takeFirst consumes the
        // prompt's own list. asked lives in the fixture, so each call counts, including the final
        // call that returns nullopt.
        return [this, answers]() mutable -> std::optional<QString> {
            ++asked;
            if (answers.isEmpty())
                return std::nullopt;
            return answers.takeFirst();
        };
    }

    QTemporaryDir m_dir;
    Connection db;
    int asked = 0;
};

} // namespace

TEST_F(PasswordTest, HashIsSha256OfSaltAndPasswordInLowerHex)
{
    // The expected value is the SHA-256 of the INSTALL_ID text followed directly by the password,
    // encoded as UTF-8 and rendered by toHex in lower case; the non-ASCII letter makes the UTF-8
    // step matter.
    const QString expected = QString::fromLatin1(
        QCryptographicHash::hash(QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FFgeheim\u00e4").toUtf8(),
                                 QCryptographicHash::Sha256)
            .toHex());
    EXPECT_EQ(PasswordHash(db, QStringLiteral("geheim\u00e4")), expected);
    // 32 digest bytes give 64 hex characters.
    EXPECT_EQ(expected.size(), 64);
}

TEST_F(PasswordTest, SamepasswordDifferentInstallIdGivesDifferentHash)
{
    const QString before = PasswordHash(db, QStringLiteral("pw"));
    // Only the salt changes here, so a different result shows that PasswordHash reads INSTALL_ID
    // from the database on each call.
    ExecSql(db, QStringLiteral("update CONFIG set VALUE = 'OTHER' where NAME = 'INSTALL_ID';"));
    EXPECT_NE(PasswordHash(db, QStringLiteral("pw")), before);
}

TEST_F(PasswordTest, UnprotectedDatabaseNeverAsks)
{
    QString run;
    // An empty answer list would cancel at the first prompt; asked staying 0 shows that no prompt
    // was shown at all.
    EXPECT_TRUE(CheckPassword(db, run, typing({})));
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(run.isEmpty());
}

TEST_F(PasswordTest, WrongPasswordsAskAgainUntilRightOne)
{
    EXPECT_FALSE(StoreNewPassword(db, QStringLiteral("secret")));
    QString run;
    // The answer " secret" with a leading space is refused, so answers are compared untrimmed. The
    // third answer matches, which makes three prompts, and run takes the accepted password.
    EXPECT_TRUE(CheckPassword(db, run, typing({QStringLiteral("nope"), QStringLiteral(" secret"), QStringLiteral("secret")})));
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(run, QStringLiteral("secret"));
}

TEST_F(PasswordTest, CancelRefusesAndKeepsRunPassword)
{
    StoreNewPassword(db, QStringLiteral("secret"));
    QString run;
    EXPECT_FALSE(CheckPassword(db, run, typing({QStringLiteral("wrong")})));
    // One wrong answer, then the exhausted list returns nullopt as Cancel: two prompts, a false
    // result, and run left empty.
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(run.isEmpty());
}

TEST_F(PasswordTest, KnownRunPasswordSkipsThePrompt)
{
    StoreNewPassword(db, QStringLiteral("secret"));
    // A run password that already matches the stored hash is accepted without any prompt.
    QString run = QStringLiteral("secret");
    EXPECT_TRUE(CheckPassword(db, run, typing({})));
    EXPECT_EQ(asked, 0);
}

TEST_F(PasswordTest, StoredHashComparesWithoutRegardToCase)
{
    // The stored hash is written in upper case, so acceptance here shows that the comparison
    // ignores case.
    ExecSql(db, QStringLiteral("update CONFIG set VALUE = %1 where NAME = 'PASSWORD_HASHED';")
                    .arg(SqlQuote(PasswordHash(db, QStringLiteral("secret")).toUpper())));
    QString run;
    EXPECT_TRUE(CheckPassword(db, run, typing({QStringLiteral("secret")})));
}

TEST_F(PasswordTest, StoreReportsWhetherAPasswordExistedAndRemoveClearsIt)
{
    // False means no password existed before; the second store returns true because "one" is
    // already stored, and it replaces that hash with the hash of "two".
    EXPECT_FALSE(StoreNewPassword(db, QStringLiteral("one")));
    EXPECT_TRUE(IsPasswordProtected(db));
    EXPECT_TRUE(StoreNewPassword(db, QStringLiteral("two")));
    EXPECT_EQ(StoredPasswordHash(db), PasswordHash(db, QStringLiteral("two")));
    RemovePasswordHash(db);
    EXPECT_FALSE(IsPasswordProtected(db));
}
