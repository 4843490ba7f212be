#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include <QByteArray>

namespace kestrum {

// The cipher state of one entry under the traditional PKWARE encryption of
// the ZIP application note: three 32-bit keys, updated with every plain byte.
class TCryptor {
public:
    TCryptor() { InitKeys(QByteArray()); }

    void InitKeys(const QByteArray& aPassword);
    void EncryptByte(std::uint8_t& aValue);
    void DecryptByte(std::uint8_t& aValue);

    // The same transforms over a whole buffer, in place.
    void encrypt(std::span<std::byte> data);
    void decrypt(std::span<std::byte> data);

private:
    void updateKeys(std::uint8_t plain);
    std::uint8_t keyStreamByte() const;

    std::uint32_t m_key[3] {};
};

} // namespace kestrum
