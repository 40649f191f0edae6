// Base64 encoding and decoding with the URL-safe alphabet.
#include "online/gjBase64.h"

namespace
{
// A character's position is its 6-bit value, so Base64Value has to be changed together with this
// order.
constexpr char BASE64_ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// The value of an alphabet character, or -1.
int Base64Value(unsigned char character)
{
    if (character >= 'A' && character <= 'Z') return character - 'A';
    if (character >= 'a' && character <= 'z') return character - 'a' + 26;
    if (character >= '0' && character <= '9') return character - '0' + 52;
    if (character == '-') return 62;
    if (character == '_') return 63;
    return -1;
}
}

std::size_t ComputeBase64Size(std::size_t length)
{
    // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 = 2 groups, so 8 characters and the NUL,
    // 9 in all. No bytes still need 1.
    return 4u * ((length + 2u) / 3u) + 1u;
}

bool Base64Encode(const std::uint8_t* source, std::size_t length, char* destination, std::size_t destinationSize)
{
    // A null source is accepted for length 0, which writes just the NUL.
    if (!destination || destinationSize < ComputeBase64Size(length) || (length && !source)) return false;

    char* output = destination;
    std::size_t i = 0u;
    // Written as an addition because length - 2u would wrap around for lengths 0 and 1.
    for (; i + 2u < length; i += 3u)
    {
        // "Man" is 0x4D616E, which splits into 19, 22, 5 and 46 and gives "TWFu".
        const std::uint32_t bits = (static_cast<std::uint32_t>(source[i]) << 16) | (static_cast<std::uint32_t>(source[i + 1u]) << 8) | source[i + 2u];
        *output++ = BASE64_ALPHABET[(bits >> 18) & 0x3Fu];
        *output++ = BASE64_ALPHABET[(bits >> 12) & 0x3Fu];
        *output++ = BASE64_ALPHABET[(bits >> 6) & 0x3Fu];
        *output++ = BASE64_ALPHABET[bits & 0x3Fu];
    }
    // One or two bytes are left, and the missing ones count as zero bits: "M" gives "TQ==" and
    // "Ma" gives "TWE=".
    if (i < length)
    {
        const bool two = (i + 1u < length);
        const std::uint32_t bits = (static_cast<std::uint32_t>(source[i]) << 16) | (two ? static_cast<std::uint32_t>(source[i + 1u]) << 8 : 0u);
        *output++ = BASE64_ALPHABET[(bits >> 18) & 0x3Fu];
        *output++ = BASE64_ALPHABET[(bits >> 12) & 0x3Fu];
        *output++ = two ? BASE64_ALPHABET[(bits >> 6) & 0x3Fu] : '=';
        *output++ = '=';
    }
    *output = '\0';
    return true;
}

long long Base64Decode(std::string_view text, std::uint8_t* destination, std::size_t destinationSize)
{
    // The text is read as if "====" followed it, so that a text without padding still ends in a
    // padded group; no working copy is needed for that.
    constexpr std::string_view PADDING = "====";
    std::size_t position = 0u;
    const auto next = [&]() -> unsigned char
    {
        // Once text and padding are used up, every further call returns '=', so the decoding loop
        // is sure to meet a group that ends it.
        while (position < text.size() + PADDING.size())
        {
            const unsigned char character = (position < text.size()) ? text[position] : PADDING[position - text.size()];
            ++position;
            if (character == '=' || Base64Value(character) >= 0) return character;
        }
        return '=';
    };

    long long total = 0;
    std::size_t room = destinationSize;
    while (true)
    {
        unsigned char group[4];
        for (unsigned char& character : group) character = next();

        // Alphabet characters first, then only padding: 4 give 3 bytes, 3 give 2, 2 give 1.
        int letters = 0;
        while (letters < 4 && group[letters] != '=') ++letters;
        // A single letter holds only 6 bits, too few for a byte. A letter after padding, as in
        // "TQ=A", also makes the group invalid, and it then yields nothing.
        bool valid = (letters >= 2);
        for (int i = letters; i < 4; ++i) valid = valid && (group[i] == '=');
        const std::size_t bytes = valid ? static_cast<std::size_t>(letters - 1) : 0u;

        std::uint32_t bits = 0u;
        // The first letter lands in the top 6 of 24 bits: "TWE=" gives 0x4D6100, from which the
        // two bytes 0x4D and 0x61 are taken.
        for (int i = 0; i < letters; ++i) bits |= static_cast<std::uint32_t>(Base64Value(group[i])) << (18 - 6 * i);

        if (bytes > room) return -1;
        for (std::size_t i = 0u; i < bytes; ++i) destination[i] = static_cast<std::uint8_t>(bits >> (16 - 8 * i));
        destination += bytes;
        room -= bytes;
        total += static_cast<long long>(bytes);

        // Only a full group lets the loop go on, so "TQ==TWFu" gives one byte and the rest is not
        // read.
        if (bytes != 3u) return total;
    }
}
