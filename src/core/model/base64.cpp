/*
 * Encodes bytes as padded base64 and decodes it strictly, using one alphabet and a reverse table
 * built from it at compile time. Both directions work in groups of three bytes against four
 * characters, packed into one integer. Decoding gives up at the first bad character and returns no
 * partial result.
 */
#include "model/base64.h"

#include <array>

namespace tw {

namespace {
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<int, 256> reverse_table() {
    std::array<int, 256> t{};
    // Characters outside the alphabet keep -1, '=' included, so padding in the wrong place fails
    // like any other bad character.
    for (auto& v : t)
        v = -1;
    for (int i = 0; i < 64; ++i)
        t[static_cast<unsigned char>(kAlphabet[i])] = i;
    return t;
}
constexpr auto kReverse = reverse_table();
} // namespace

std::string base64_encode(std::string_view bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        // The casts matter where char is signed: a byte of 0x80 or more would otherwise extend its
        // sign over the neighbouring bits.
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16 |
                     static_cast<unsigned char>(bytes[i + 1]) << 8 | static_cast<unsigned char>(bytes[i + 2]);
        out += kAlphabet[v >> 18 & 63];
        out += kAlphabet[v >> 12 & 63];
        out += kAlphabet[v >> 6 & 63];
        out += kAlphabet[v & 63];
    }
    // One leftover byte gives two characters and "==", two give three and "="; "M" becomes "TQ==".
    if (size_t rest = bytes.size() - i) {
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        if (rest == 2)
            v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        out += kAlphabet[v >> 18 & 63];
        out += kAlphabet[v >> 12 & 63];
        out += rest == 2 ? kAlphabet[v >> 6 & 63] : '=';
        out += '=';
    }
    return out;
}

std::optional<std::string> base64_decode(std::string_view text) {
    // Unpadded text is refused here, while empty text passes and decodes to an empty string.
    if (text.size() % 4 != 0)
        return std::nullopt;
    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (size_t i = 0; i < text.size(); i += 4) {
        int v[4];
        int pad = 0;
        for (int k = 0; k < 4; ++k) {
            char c = text[i + k];
            // Padding counts only in the last two places of the final group.
            if (c == '=' && i + 4 == text.size() && k >= 2) {
                v[k] = 0;
                ++pad;
                continue;
            }
            // A character after padding, as in "TQ=A", is refused.
            if (pad)
                return std::nullopt;
            v[k] = kReverse[static_cast<unsigned char>(c)];
            if (v[k] < 0)
                return std::nullopt;
        }
        unsigned n = static_cast<unsigned>(v[0] << 18 | v[1] << 12 | v[2] << 6 | v[3]);
        out += static_cast<char>(n >> 16 & 255);
        // Each '=' stands for one missing byte, so two leave only the first byte of the group.
        if (pad < 2)
            out += static_cast<char>(n >> 8 & 255);
        if (pad < 1)
            out += static_cast<char>(n & 255);
    }
    return out;
}

} // namespace tw
