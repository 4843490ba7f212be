/*
 * Tests the stream classes that wrap ZIP traditional encryption around another ByteStream.
 * TEncryptStream writes a twelve-byte random header and then the encrypted data. TDecryptStream
 * checks the header's last byte against the entry header and decrypts on read. headerFor builds
 * the ZipEntryHeader that both sides need, encrypt writes into a MemoryStream, and readAll drains
 * a stream in 7000-byte reads. The tests cover round trips across chunks, randomness of the
 * header, check bytes taken from the CRC or from the time, empty passwords, forbidden operations,
 * and seeking within the decrypted data.
 */
#include <array>
#include <vector>

#include <zlib.h>

#include <gtest/gtest.h>

#include "db/zip/CryptStream.h"
#include "db/zip/ZipErrors.h"
#include "tests/zip/ZipTestSupport.h"

using namespace kestrum;

namespace {

ZipEntryHeader headerFor(const QByteArray& plain)
{
    ZipEntryHeader header;
    // The CRC of the plain data supplies the check byte. compressedSize adds the 12 header bytes,
    // e.g. 200000 plain bytes are stored as 200012.
    header.crc32 = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(plain.constData()), static_cast<uInt>(plain.size())));
    header.uncompressedSize = static_cast<std::uint64_t>(plain.size());
    header.compressedSize = header.uncompressedSize + 12;
    header.flag = ZipEntryHeader::FlagEncrypted;
    // A fixed date-time value; only entries with a data descriptor take their check byte from it.
    header.dosDateTime = 0x5A2B6C1D;
    return header;
}

std::vector<std::byte> encrypt(const QByteArray& plain, const QString& password, const ZipEntryHeader& header)
{
    MemoryStream archive;
    TEncryptStream stream(archive, password, header);
    stream.write(reinterpret_cast<const std::byte*>(plain.constData()), static_cast<std::size_t>(plain.size()));
    return archive.data();
}

QByteArray readAll(ByteStream& stream)
{
    QByteArray out;
    std::array<std::byte, 7000> block {};
    // Reads until read returns 0 and appends only the n bytes actually delivered each time.
    while (const std::size_t n = stream.read(block.data(), block.size()))
        out.append(reinterpret_cast<const char*>(block.data()), static_cast<qsizetype>(n));
    return out;
}

// Runs action and returns the message of an E it throws, or "<no exception>", which equals no
// expected message, so a missing throw fails the comparison.
template <typename E, typename F>
QString messageOf(F&& action)
{
    try {
        action();
    } catch (const E& e) {
        return e.message();
    }
    return QStringLiteral("<no exception>");
}

} // namespace

TEST(CryptStream, EncryptsBehindATwelveByteHeaderAndDecryptsBack)
{
    // Longer than the 64 KiB encryption chunk, so chunks join seamlessly.
    const QByteArray plain = test::sampleData(200000);
    const ZipEntryHeader header = headerFor(plain);
    const std::vector<std::byte> stored = encrypt(plain, QStringLiteral("s\u00E9cret"), header);
    ASSERT_EQ(stored.size(), static_cast<std::size_t>(plain.size()) + 12);

    // The twelfth header byte decrypts to the CRC's high byte.
    TCryptor cryptor;
    // A bare TCryptor seeded with the password's UTF-8 bytes reproduces the stream's key stream,
    // so the stream encodes the QString as UTF-8.
    cryptor.InitKeys(QStringLiteral("s\u00E9cret").toUtf8());
    std::vector<std::byte> head(stored.begin(), stored.begin() + 12);
    cryptor.decrypt(head);
    EXPECT_EQ(static_cast<std::uint8_t>(head[11]), header.crc32 >> 24);

    MemoryStream archive(stored);
    TDecryptStream decrypt(archive, QStringLiteral("s\u00E9cret"), header);
    // streamSize reports the plain size, without the 12 header bytes.
    EXPECT_EQ(decrypt.streamSize(), static_cast<std::uint64_t>(plain.size()));
    EXPECT_EQ(readAll(decrypt), plain);
}

TEST(CryptStream, SameDataAndPasswordEncryptDifferently)
{
    const QByteArray plain = test::sampleData(1000);
    const ZipEntryHeader header = headerFor(plain);
    const std::vector<std::byte> a = encrypt(plain, QStringLiteral("pw"), header);
    const std::vector<std::byte> b = encrypt(plain, QStringLiteral("pw"), header);
    // The first 11 header bytes are random, so two runs must differ there.
    EXPECT_NE(std::vector<std::byte>(a.begin(), a.begin() + 11), std::vector<std::byte>(b.begin(), b.begin() + 11));
    std::size_t equal = 0;
    for (std::size_t i = 12; i < a.size(); ++i)
        equal += a[i] == b[i] ? 1 : 0;
    // a.size() / 50 is 20 for 1012 bytes; two unrelated key streams would match about 1000 / 256,
    // i.e. around 4, of the data bytes by chance.
    EXPECT_LT(equal, a.size() / 50) << "the random header must change the whole key stream";
}

TEST(CryptStream, WrongPasswordFailsTheCheckByteOrYieldsGarbage)
{
    const QByteArray plain = test::sampleData(300);
    const ZipEntryHeader header = headerFor(plain);
    const std::vector<std::byte> stored = encrypt(plain, QStringLiteral("right"), header);
    int rejected = 0;
    // Each of 200 wrong passwords must either throw EZipInvalidPassword at construction or decrypt
    // to something other than plain.
    for (int i = 0; i < 200; ++i) {
        MemoryStream archive(stored);
        try {
            TDecryptStream decrypt(archive, QStringLiteral("wrong%1").arg(i), header);
            EXPECT_NE(readAll(decrypt), plain);
        } catch (const EZipInvalidPassword& e) {
            EXPECT_EQ(e.message(), QStringLiteral("invalid password"));
            ++rejected;
        }
    }
    // One in 256 passes the single check byte.
    EXPECT_GE(rejected, 190);
}

TEST(CryptStream, DataDescriptorEntriesCheckTheTimeByte)
{
    // Writers that append a data descriptor check against the time's high byte.
    const QByteArray plain = test::sampleData(100);
    ZipEntryHeader header = headerFor(plain);
    header.flag |= ZipEntryHeader::FlagDataDescriptor;
    // With crc32 set to 0xAA000000, a CRC-based check would expect 0xAA, whereas the expected 0x56
    // is bits 8 to 15 of dosDateTime 0x12345678.
    header.crc32 = 0xAA000000u;
    header.dosDateTime = 0x12345678u;
    const std::vector<std::byte> stored = encrypt(plain, QStringLiteral("pw"), header);
    TCryptor cryptor;
    cryptor.InitKeys("pw");
    std::vector<std::byte> head(stored.begin(), stored.begin() + 12);
    cryptor.decrypt(head);
    EXPECT_EQ(static_cast<std::uint8_t>(head[11]), 0x56);
    MemoryStream archive(stored);
    TDecryptStream decrypt(archive, QStringLiteral("pw"), header);
    EXPECT_EQ(readAll(decrypt), plain);
}

TEST(CryptStream, EmptyPasswordAndForbiddenOperations)
{
    const QByteArray plain = test::sampleData(100);
    const ZipEntryHeader header = headerFor(plain);
    MemoryStream sink;
    // Both constructors must throw on an empty password before putting anything into sink.
    EXPECT_EQ(messageOf<EZipNoPassword>([&] { TEncryptStream s(sink, QString(), header); }),
              QStringLiteral("no password"));
    EXPECT_EQ(messageOf<EZipNoPassword>([&] { TDecryptStream s(sink, QString(), header); }),
              QStringLiteral("no password"));
    EXPECT_TRUE(sink.data().empty());

    TEncryptStream encrypting(sink, QStringLiteral("pw"), header);
    std::byte b {};
    const QString invalid = QStringLiteral("Invalid Stream operation!");
    EXPECT_EQ(messageOf<EZipInvalidOperation>([&] { encrypting.read(&b, 1); }), invalid);
    EXPECT_EQ(messageOf<EZipInvalidOperation>([&] { encrypting.seek(0, SeekOrigin::Begin); }), invalid);
    EXPECT_EQ(messageOf<EZipInvalidOperation>([&] { encrypting.seek(1, SeekOrigin::Current); }), invalid);
    // Construction has already written the 12-byte header, and the refused calls left the position
    // there.
    EXPECT_EQ(encrypting.position(), 12u);

    MemoryStream archive(encrypt(plain, QStringLiteral("pw"), header));
    TDecryptStream decrypt(archive, QStringLiteral("pw"), header);
    EXPECT_EQ(messageOf<EZipInvalidOperation>([&] { decrypt.write(&b, 1); }), invalid);
}

TEST(CryptStream, DecryptSeeksForwardBySkippingAndBackByRestarting)
{
    const QByteArray plain = test::sampleData(150000);
    const ZipEntryHeader header = headerFor(plain);
    // The entry starts behind other data in the archive stream.
    std::vector<std::byte> stored(100, std::byte { 0x55 });
    const std::vector<std::byte> entry = encrypt(plain, QStringLiteral("pw"), header);
    stored.insert(stored.end(), entry.begin(), entry.end());
    MemoryStream archive(stored);
    archive.seek(100, SeekOrigin::Begin);
    TDecryptStream decrypt(archive, QStringLiteral("pw"), header);
    const std::uint64_t dataStart = 112;

    auto readAt = [&](std::uint64_t position, std::size_t count) {
        EXPECT_EQ(decrypt.seek(static_cast<std::int64_t>(position), SeekOrigin::Begin), position);
        QByteArray out(static_cast<qsizetype>(count), '\0');
        decrypt.read(reinterpret_cast<std::byte*>(out.data()), count);
        return out;
    };
    // A forward seek deep into the data, then a seek back to offset 10, which must restart from
    // the header.
    EXPECT_EQ(readAt(dataStart + 130000, 50), plain.mid(130000, 50));
    EXPECT_EQ(readAt(dataStart + 10, 50), plain.mid(10, 50));
    // seek(0, Current) reports the position after reading 50 bytes at offset 10, i.e. 112 + 60.
    EXPECT_EQ(decrypt.seek(0, SeekOrigin::Current), dataStart + 60);
    // Going back 20 lands at 112 + 40, so the next 10 bytes must equal plain from 40 to 49.
    EXPECT_EQ(decrypt.seek(-20, SeekOrigin::Current), dataStart + 40);
    QByteArray out(10, '\0');
    decrypt.read(reinterpret_cast<std::byte*>(out.data()), 10);
    EXPECT_EQ(out, plain.mid(40, 10));
}
