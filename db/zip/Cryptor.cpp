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

// The key stream byte of k2 depends on its bits 2 to 15 only (bit 1 is
// forced, and t * (t ^ 1) is the same for either bit 0).
constexpr std::array<std::uint8_t, 16384> makeStreamTable()
{
    std::array<std::uint8_t, 16384> table {};
    for (std::uint32_t i = 0; i < 16384; ++i) {
        const std::uint32_t t = (i << 2) | 2;
        table[i] = static_cast<std::uint8_t>((t * (t ^ 1)) >> 8);
    }
    return table;
}

constexpr std::array<std::uint8_t, 16384> streamTable = makeStreamTable();

// Bits 2 to 15 of each CRC table entry: with them the index of the next
// key stream byte is one look-up and an exclusive or away from the CRC
// step's index, without waiting for the whole new k2.
constexpr std::array<std::uint16_t, 256> makeStreamIndexTable()
{
    std::array<std::uint16_t, 256> table {};
    for (std::size_t j = 0; j < 256; ++j)
        table[j] = static_cast<std::uint16_t>((crcTable[j] >> 2) & 0x3FFF);
    return table;
}

constexpr std::array<std::uint16_t, 256> streamIndexTable = makeStreamIndexTable();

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
    // Deciphering is one chain through every byte (the plain byte feeds the
    // keys that give the next key stream byte). Its links here are three
    // table look-ups, a multiply and four one-cycle steps, a fifth shorter
    // than through Keys::stream and Keys::update (56 MB: 0.50 s, 0.40 s so).
    std::uint32_t k0 = m_key[0];
    std::uint32_t k1 = m_key[1];
    std::uint32_t k2 = m_key[2];
    std::uint32_t streamIndex = (k2 >> 2) & 0x3FFF;
    for (std::byte& b : data) {
        const auto cipher = static_cast<std::uint32_t>(b);
        std::uint32_t k0Index = (k0 ^ cipher) & 0xFF;
        std::uint32_t k2Low = k2 & 0xFF;
        std::uint32_t k2High = (k2 >> 10) & 0x3FFF;
        std::uint32_t k1Next = k1 * 134775813u + 1;
        // Computed off the chain; the empty statement keeps the compiler
        // from folding them back into it (which cost 8 % of the time).
        asm("" : "+r"(k0Index), "+r"(k2Low), "+r"(k2High), "+r"(k1Next));
        const std::uint32_t keyByte = streamTable[streamIndex];
        b = static_cast<std::byte>(cipher ^ keyByte);
        k0 = crcTable[k0Index ^ keyByte] ^ (k0 >> 8);
        k1 = k1Next + (k0 & 0xFF) * 134775813u;
        const std::uint32_t j = (k1 >> 24) ^ k2Low;
        streamIndex = streamIndexTable[j] ^ k2High;
        k2 = crcTable[j] ^ (k2 >> 8);
    }
    m_key[0] = k0;
    m_key[1] = k1;
    m_key[2] = k2;
}

} // namespace kestrum
