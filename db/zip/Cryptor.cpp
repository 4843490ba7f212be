#include "db/zip/Cryptor.h"

#include <array>

namespace kestrum {

namespace {

constexpr std::array<std::uint32_t, 256> makeCrcTable()
{
    std::array<std::uint32_t, 256> table {};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}

constexpr std::array<std::uint32_t, 256> crcTable = makeCrcTable();

inline std::uint32_t crcStep(std::uint32_t crc, std::uint8_t b)
{
    return crcTable[(crc ^ b) & 0xFF] ^ (crc >> 8);
}

// The key state kept in locals so the bulk loops stay in registers.
struct Keys {
    std::uint32_t k0, k1, k2;

    std::uint8_t stream() const
    {
        const std::uint32_t t = (k2 | 2) & 0xFFFF;
        return static_cast<std::uint8_t>((t * (t ^ 1)) >> 8);
    }
    void update(std::uint8_t plain)
    {
        k0 = crcStep(k0, plain);
        k1 = (k1 + (k0 & 0xFF)) * 134775813u + 1;
        k2 = crcStep(k2, static_cast<std::uint8_t>(k1 >> 24));
    }
};

} // namespace

void TCryptor::InitKeys(const QByteArray& aPassword)
{
    m_key[0] = 305419896u;
    m_key[1] = 591751049u;
    m_key[2] = 878082192u;
    for (const char c : aPassword)
        updateKeys(static_cast<std::uint8_t>(c));
}

void TCryptor::updateKeys(std::uint8_t plain)
{
    Keys k { m_key[0], m_key[1], m_key[2] };
    k.update(plain);
    m_key[0] = k.k0;
    m_key[1] = k.k1;
    m_key[2] = k.k2;
}

std::uint8_t TCryptor::keyStreamByte() const
{
    return Keys { m_key[0], m_key[1], m_key[2] }.stream();
}

void TCryptor::EncryptByte(std::uint8_t& aValue)
{
    const std::uint8_t plain = aValue;
    aValue = plain ^ keyStreamByte();
    updateKeys(plain);
}

void TCryptor::DecryptByte(std::uint8_t& aValue)
{
    aValue ^= keyStreamByte();
    updateKeys(aValue);
}

void TCryptor::encrypt(std::span<std::byte> data)
{
    Keys k { m_key[0], m_key[1], m_key[2] };
    for (std::byte& b : data) {
        const auto plain = static_cast<std::uint8_t>(b);
        b = static_cast<std::byte>(plain ^ k.stream());
        k.update(plain);
    }
    m_key[0] = k.k0;
    m_key[1] = k.k1;
    m_key[2] = k.k2;
}

void TCryptor::decrypt(std::span<std::byte> data)
{
    Keys k { m_key[0], m_key[1], m_key[2] };
    for (std::byte& b : data) {
        const auto plain = static_cast<std::uint8_t>(static_cast<std::uint8_t>(b) ^ k.stream());
        b = static_cast<std::byte>(plain);
        k.update(plain);
    }
    m_key[0] = k.k0;
    m_key[1] = k.k1;
    m_key[2] = k.k2;
}

} // namespace kestrum
