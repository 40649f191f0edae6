// The MD5 digest that signs every request of the online client.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

// The state of one MD5 computation. Lengths fed at once are 32-bit byte counts.
class gjMd5 final
{
public:
    gjMd5() { Init(); }
    // Init, the whole text, Finalize.
    explicit gjMd5(std::string_view text);

    void Init();
    void Update(const std::uint8_t* bytes, std::uint32_t count);
    void Update(const char* bytes, std::uint32_t count);
    // Does nothing on a state that is finalized already.
    void Finalize();

    // 32 lowercase hexadecimal digits, or the empty text before Finalize.
    std::string HexDigest() const;
    bool IsFinalized() const { return m_finalized; }

private:
    void Transform(const std::uint8_t* block);

    bool m_finalized;
    std::uint8_t m_buffer[64];
    std::uint32_t m_count[2];   // bits fed so far, low word first
    std::uint32_t m_state[4];
    std::uint8_t m_digest[16];
};

std::ostream& operator<<(std::ostream& stream, const gjMd5& md5);

// The lowercase hexadecimal MD5 of the text's bytes.
std::string ComputeMd5Hex(std::string_view text);
