// MD5 after RFC 1321, written for throughput: whole blocks are compressed straight from the input.
#include "online/gjMd5.h"

#include <cstring>
#include <limits>

namespace
{
// Turns bytes, fed in one or more pieces, into a 16-byte digest and its hexadecimal text. Init
// sets the starting state, Update gathers bytes and hands full 64-byte blocks to Transform, and
// Finalize appends padding and the message length before it writes the digest that HexDigest
// spells out. How full the buffer is gets derived from the running bit count, so count and buffer
// must change together. Finalize leaves the chaining state as it is, so a new message on the same
// object has to start with Init.
constexpr std::uint8_t MD5_PADDING[64] = {0x80u};

// Byte assembly instead of a cast keeps the result right on any byte order; compilers turn it
// into one load on little-endian machines.
inline std::uint32_t LoadLittle(const std::uint8_t* bytes)
{
    return static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) | (static_cast<std::uint32_t>(bytes[2]) << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
}

// Low byte first, whatever the machine's byte order: 0x01020304 is stored as 04 03 02 01.
inline void StoreLittle(std::uint32_t value, std::uint8_t* bytes)
{
    bytes[0] = static_cast<std::uint8_t>(value);
    bytes[1] = static_cast<std::uint8_t>(value >> 8);
    bytes[2] = static_cast<std::uint8_t>(value >> 16);
    bytes[3] = static_cast<std::uint8_t>(value >> 24);
}

// The count must stay within 1 to 31, because shifting a 32-bit value by 32 is undefined; the
// steps below pass 4 to 23.
inline std::uint32_t RotateLeft(std::uint32_t value, int bits)
{
    return (value << bits) | (value >> (32 - bits));
}

// Picks bit by bit: where x has a 1 the result takes y's bit, elsewhere z's. G does the same with
// z choosing between x and y.
inline std::uint32_t F(std::uint32_t x, std::uint32_t y, std::uint32_t z) { return z ^ (x & (y ^ z)); }
inline std::uint32_t G(std::uint32_t x, std::uint32_t y, std::uint32_t z) { return y ^ (z & (x ^ y)); }
inline std::uint32_t H(std::uint32_t x, std::uint32_t y, std::uint32_t z) { return x ^ y ^ z; }
inline std::uint32_t I(std::uint32_t x, std::uint32_t y, std::uint32_t z) { return y ^ (x | ~z); }

// Only a is written. The round function is a template argument, so the compiler knows it at each
// call and can inline it.
template <std::uint32_t (*Round)(std::uint32_t, std::uint32_t, std::uint32_t)>
inline void Step(std::uint32_t& a, std::uint32_t b, std::uint32_t c, std::uint32_t d, std::uint32_t word, int shift, std::uint32_t constant)
{
    a = b + RotateLeft(a + Round(b, c, d) + word + constant, shift);
}
}

gjMd5::gjMd5(std::string_view text)
{
    Init();
    // Longer texts than one 32-bit count are fed in pieces; the digest is the same.
    while (text.size() > std::numeric_limits<std::uint32_t>::max())
    {
        Update(text.data(), std::numeric_limits<std::uint32_t>::max());
        text.remove_prefix(std::numeric_limits<std::uint32_t>::max());
    }
    Update(text.data(), static_cast<std::uint32_t>(text.size()));
    Finalize();
}

void gjMd5::Init()
{
    m_finalized = false;
    std::memset(m_buffer, 0, sizeof(m_buffer));
    m_count[0] = m_count[1] = 0u;
    m_state[0] = 0x67452301u;
    m_state[1] = 0xEFCDAB89u;
    m_state[2] = 0x98BADCFEu;
    m_state[3] = 0x10325476u;
    std::memset(m_digest, 0, sizeof(m_digest));
}

void gjMd5::Update(const std::uint8_t* bytes, std::uint32_t count)
{
    // Also keeps the null pointer of an empty view away from memcpy.
    if (!count) return;

    // Bytes waiting in the buffer: after 70 bytes the count is 560 bits, and 70 modulo 64 gives 6.
    std::uint32_t index = (m_count[0] >> 3) & 0x3Fu;
    // A sum smaller than what was added has wrapped, so it carries into the high word. The shift
    // loses the top three bits of count, which the next line adds: 0x20000000 bytes give 0 here
    // and 1 there.
    if ((m_count[0] += count << 3) < (count << 3)) ++m_count[1];
    m_count[1] += count >> 29;

    const std::uint32_t room = 64u - index;
    std::uint32_t done = 0u;
    if (count >= room)
    {
        std::memcpy(m_buffer + index, bytes, room);
        Transform(m_buffer);
        // With 10 bytes buffered and 200 arriving, 54 complete the buffer, blocks at offsets 54
        // and 118 are read in place, and 18 bytes remain.
        for (done = room; done + 63u < count; done += 64u) Transform(bytes + done);
        index = 0u;
    }
    // The rest waits for the next call, at the buffer's start after a full block, otherwise behind
    // the bytes already there.
    std::memcpy(m_buffer + index, bytes + done, count - done);
}

void gjMd5::Update(const char* bytes, std::uint32_t count)
{
    Update(reinterpret_cast<const std::uint8_t*>(bytes), count);
}

void gjMd5::Finalize()
{
    // A second run would pad again from the cleared count and overwrite the digest.
    if (m_finalized) return;

    std::uint8_t bits[8];
    // Saved before padding, since Update counts the padding bytes too and the stored length must
    // cover the message alone.
    StoreLittle(m_count[0], bits);
    StoreLittle(m_count[1], bits + 4);

    const std::uint32_t index = (m_count[0] >> 3) & 0x3Fu;
    // Fills up to byte 56 of a block, leaving 8 for the length, and adds at least the 0x80 byte.
    // An index of 3 gives 53, while 56 gives 64 and spills into another block.
    const std::uint32_t padding = (index < 56u) ? (56u - index) : (120u - index);
    Update(MD5_PADDING, padding);
    // These 8 bytes complete the last block, so Transform has run and the state is final before it
    // is copied out.
    Update(bits, 8u);

    for (int i = 0; i < 4; ++i) StoreLittle(m_state[i], m_digest + 4 * i);

    std::memset(m_buffer, 0, sizeof(m_buffer));
    m_count[0] = m_count[1] = 0u;
    m_finalized = true;
}

std::string gjMd5::HexDigest() const
{
    if (!m_finalized) return std::string();

    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string text(32u, '0');
    for (int i = 0; i < 16; ++i)
    {
        // The high half of each byte comes first, so 0xA7 becomes "a7".
        text[2 * i] = DIGITS[m_digest[i] >> 4];
        text[2 * i + 1] = DIGITS[m_digest[i] & 0x0Fu];
    }
    return text;
}

void gjMd5::Transform(const std::uint8_t* block)
{
    std::uint32_t x[16];
    for (int i = 0; i < 16; ++i) x[i] = LoadLittle(block + 4 * i);

    std::uint32_t a = m_state[0], b = m_state[1], c = m_state[2], d = m_state[3];

    // The variables trade places from step to step, so each result feeds the next one and the
    // steps cannot be reordered. This round reads the words in order.
    Step<F>(a, b, c, d, x[0], 7, 0xD76AA478u);
    Step<F>(d, a, b, c, x[1], 12, 0xE8C7B756u);
    Step<F>(c, d, a, b, x[2], 17, 0x242070DBu);
    Step<F>(b, c, d, a, x[3], 22, 0xC1BDCEEEu);
    Step<F>(a, b, c, d, x[4], 7, 0xF57C0FAFu);
    Step<F>(d, a, b, c, x[5], 12, 0x4787C62Au);
    Step<F>(c, d, a, b, x[6], 17, 0xA8304613u);
    Step<F>(b, c, d, a, x[7], 22, 0xFD469501u);
    Step<F>(a, b, c, d, x[8], 7, 0x698098D8u);
    Step<F>(d, a, b, c, x[9], 12, 0x8B44F7AFu);
    Step<F>(c, d, a, b, x[10], 17, 0xFFFF5BB1u);
    Step<F>(b, c, d, a, x[11], 22, 0x895CD7BEu);
    Step<F>(a, b, c, d, x[12], 7, 0x6B901122u);
    Step<F>(d, a, b, c, x[13], 12, 0xFD987193u);
    Step<F>(c, d, a, b, x[14], 17, 0xA679438Eu);
    Step<F>(b, c, d, a, x[15], 22, 0x49B40821u);

    // Word indices now advance by 5 modulo 16, starting at 1.
    Step<G>(a, b, c, d, x[1], 5, 0xF61E2562u);
    Step<G>(d, a, b, c, x[6], 9, 0xC040B340u);
    Step<G>(c, d, a, b, x[11], 14, 0x265E5A51u);
    Step<G>(b, c, d, a, x[0], 20, 0xE9B6C7AAu);
    Step<G>(a, b, c, d, x[5], 5, 0xD62F105Du);
    Step<G>(d, a, b, c, x[10], 9, 0x02441453u);
    Step<G>(c, d, a, b, x[15], 14, 0xD8A1E681u);
    Step<G>(b, c, d, a, x[4], 20, 0xE7D3FBC8u);
    Step<G>(a, b, c, d, x[9], 5, 0x21E1CDE6u);
    Step<G>(d, a, b, c, x[14], 9, 0xC33707D6u);
    Step<G>(c, d, a, b, x[3], 14, 0xF4D50D87u);
    Step<G>(b, c, d, a, x[8], 20, 0x455A14EDu);
    Step<G>(a, b, c, d, x[13], 5, 0xA9E3E905u);
    Step<G>(d, a, b, c, x[2], 9, 0xFCEFA3F8u);
    Step<G>(c, d, a, b, x[7], 14, 0x676F02D9u);
    Step<G>(b, c, d, a, x[12], 20, 0x8D2A4C8Au);

    // Here they advance by 3 from 5.
    Step<H>(a, b, c, d, x[5], 4, 0xFFFA3942u);
    Step<H>(d, a, b, c, x[8], 11, 0x8771F681u);
    Step<H>(c, d, a, b, x[11], 16, 0x6D9D6122u);
    Step<H>(b, c, d, a, x[14], 23, 0xFDE5380Cu);
    Step<H>(a, b, c, d, x[1], 4, 0xA4BEEA44u);
    Step<H>(d, a, b, c, x[4], 11, 0x4BDECFA9u);
    Step<H>(c, d, a, b, x[7], 16, 0xF6BB4B60u);
    Step<H>(b, c, d, a, x[10], 23, 0xBEBFBC70u);
    Step<H>(a, b, c, d, x[13], 4, 0x289B7EC6u);
    Step<H>(d, a, b, c, x[0], 11, 0xEAA127FAu);
    Step<H>(c, d, a, b, x[3], 16, 0xD4EF3085u);
    Step<H>(b, c, d, a, x[6], 23, 0x04881D05u);
    Step<H>(a, b, c, d, x[9], 4, 0xD9D4D039u);
    Step<H>(d, a, b, c, x[12], 11, 0xE6DB99E5u);
    Step<H>(c, d, a, b, x[15], 16, 0x1FA27CF8u);
    Step<H>(b, c, d, a, x[2], 23, 0xC4AC5665u);

    // Here they advance by 7 from 0.
    Step<I>(a, b, c, d, x[0], 6, 0xF4292244u);
    Step<I>(d, a, b, c, x[7], 10, 0x432AFF97u);
    Step<I>(c, d, a, b, x[14], 15, 0xAB9423A7u);
    Step<I>(b, c, d, a, x[5], 21, 0xFC93A039u);
    Step<I>(a, b, c, d, x[12], 6, 0x655B59C3u);
    Step<I>(d, a, b, c, x[3], 10, 0x8F0CCC92u);
    Step<I>(c, d, a, b, x[10], 15, 0xFFEFF47Du);
    Step<I>(b, c, d, a, x[1], 21, 0x85845DD1u);
    Step<I>(a, b, c, d, x[8], 6, 0x6FA87E4Fu);
    Step<I>(d, a, b, c, x[15], 10, 0xFE2CE6E0u);
    Step<I>(c, d, a, b, x[6], 15, 0xA3014314u);
    Step<I>(b, c, d, a, x[13], 21, 0x4E0811A1u);
    Step<I>(a, b, c, d, x[4], 6, 0xF7537E82u);
    Step<I>(d, a, b, c, x[11], 10, 0xBD3AF235u);
    Step<I>(c, d, a, b, x[2], 15, 0x2AD7D2BBu);
    Step<I>(b, c, d, a, x[9], 21, 0xEB86D391u);

    // Adding to the old state, modulo 2^32, rather than replacing it chains this block to the ones
    // before.
    m_state[0] += a;
    m_state[1] += b;
    m_state[2] += c;
    m_state[3] += d;
}

std::ostream& operator<<(std::ostream& stream, const gjMd5& md5)
{
    // Writes nothing visible before Finalize, as the digest text is then empty.
    return stream << md5.HexDigest();
}

std::string ComputeMd5Hex(std::string_view text)
{
    // The constructor used here has already finalized, so the result has its 32 digits even for an
    // empty text.
    return gjMd5(text).HexDigest();
}
