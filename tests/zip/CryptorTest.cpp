#include <vector>

#include <gtest/gtest.h>

#include "db/zip/Cryptor.h"
#include "tests/zip/ZipTestSupport.h"

using namespace kestrum;

namespace {

std::vector<std::byte> bytesOf(const QByteArray& data)
{
    const auto* begin = reinterpret_cast<const std::byte*>(data.constData());
    return std::vector<std::byte>(begin, begin + data.size());
}

} // namespace

TEST(Cryptor, BulkTransformsMatchTheByteOperations)
{
    const QByteArray plain = test::sampleData(5000);
    TCryptor single;
    TCryptor bulk;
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
