/*
 * Checks TCryptor, which holds the key state of ZIP traditional encryption. InitKeys seeds it from
 * a password's bytes, EncryptByte and DecryptByte advance it by one byte each, and encrypt and
 * decrypt do the same over a span. The span forms must give exactly what the byte forms give,
 * however the data are split into calls. The key stream must depend on every password byte and
 * restart on InitKeys.
 */
#include <vector>

#include <gtest/gtest.h>

#include "db/zip/Cryptor.h"
#include "tests/zip/ZipTestSupport.h"

using namespace kestrum;

namespace {

std::vector<std::byte> bytesOf(const QByteArray& data)
{
    // Copies the QByteArray's bytes as std::byte; empty data give an empty vector.
    const auto* begin = reinterpret_cast<const std::byte*>(data.constData());
    return std::vector<std::byte>(begin, begin + data.size());
}

} // namespace

TEST(Cryptor, BulkTransformsMatchTheByteOperations)
{
    const QByteArray plain = test::sampleData(5000);
    TCryptor single;
    TCryptor bulk;
    // Both cryptors start from the same UTF-8 password bytes, so their key streams must agree byte
    // for byte.
    single.InitKeys("p\xC3\xA4ss");
    bulk.InitKeys("p\xC3\xA4ss");
    std::vector<std::byte> data = bytesOf(plain);
    bulk.encrypt(data);
    for (qsizetype i = 0; i < plain.size(); ++i) {
        auto value = static_cast<std::uint8_t>(plain[i]);
        single.EncryptByte(value);
        ASSERT_EQ(value, static_cast<std::uint8_t>(data[static_cast<std::size_t>(i)])) << "at " << i;
    }

    TCryptor decrypt;
    decrypt.InitKeys("p\xC3\xA4ss");
    // The first 100 bytes are decrypted one at a time and the rest in a single span, so the bulk
    // call must carry on from the state the byte calls left.
    for (std::size_t i = 0; i < 100; ++i) {
        auto value = static_cast<std::uint8_t>(data[i]);
        decrypt.DecryptByte(value);
        ASSERT_EQ(value, static_cast<std::uint8_t>(plain[static_cast<qsizetype>(i)]));
    }
    decrypt.decrypt(std::span(data).subspan(100));
    EXPECT_EQ(std::vector<std::byte>(data.begin() + 100, data.end()), bytesOf(plain.mid(100)));
}

TEST(Cryptor, KeysDependOnEveryPasswordByte)
{
    const QByteArray plain(64, 'x');
    auto encrypted = [&](const QByteArray& password) {
        TCryptor cryptor;
        cryptor.InitKeys(password);
        std::vector<std::byte> data = bytesOf(plain);
        cryptor.encrypt(data);
        return data;
    };
    EXPECT_NE(encrypted("secret"), encrypted("secreT"));
    // A trailing space changes the keys too, so the password's length counts as well as its
    // letters.
    EXPECT_NE(encrypted("secret"), encrypted("secret "));
    EXPECT_EQ(encrypted("secret"), encrypted("secret"));
    // Re-initialising restarts the key stream.
    TCryptor cryptor;
    cryptor.InitKeys("secret");
    std::vector<std::byte> first = bytesOf(plain);
    cryptor.encrypt(first);
    cryptor.InitKeys("secret");
    std::vector<std::byte> second = bytesOf(plain);
    cryptor.encrypt(second);
    EXPECT_EQ(first, second);
}

// The bulk decryption keeps its own form of the key stream: it must give the
// byte operations' results however the data are cut into calls.
TEST(Cryptor, BulkDecryptionMatchesTheByteOperationsAcrossCalls)
{
    const QByteArray plain = test::sampleData(100000, 7);
    TCryptor encrypt;
    encrypt.InitKeys("k\xC3\xA9y");
    std::vector<std::byte> cipher = bytesOf(plain);
    encrypt.encrypt(cipher);

    std::vector<std::byte> bytewise = cipher;
    TCryptor single;
    single.InitKeys("k\xC3\xA9y");
    for (std::byte& b : bytewise) {
        auto value = static_cast<std::uint8_t>(b);
        single.DecryptByte(value);
        b = static_cast<std::byte>(value);
    }
    ASSERT_EQ(bytewise, bytesOf(plain));

    // Pieces of 1, 3 and 4096 bytes and then the whole buffer; the last piece of a split can be
    // shorter, e.g. 100000 = 33333 × 3 + 1.
    for (const std::size_t piece : {std::size_t(1), std::size_t(3), std::size_t(4096), cipher.size()}) {
        SCOPED_TRACE(piece);
        std::vector<std::byte> data = cipher;
        TCryptor bulk;
        bulk.InitKeys("k\xC3\xA9y");
        for (std::size_t at = 0; at < data.size(); at += piece)
            bulk.decrypt(std::span(data).subspan(at, std::min(piece, data.size() - at)));
        EXPECT_EQ(data, bytewise);
    }
}
