/*
 * Computes a SHA-1 digest in one call: the message is copied and padded to whole blocks of 64
 * bytes, each block is mixed into five running words, and those are printed as hex. The whole
 * input is held in memory twice meanwhile.
 */
#include "sha1.h"

#include <cstdint>
#include <cstdio>

namespace sha1 {

namespace {

std::uint32_t Rotate(std::uint32_t x, int n)
{
    // n must be from 1 to 31, since a shift by 32 is undefined; the callers use 1, 5 and 30.
    return (x << n) | (x >> (32 - n));
}

} // namespace

std::string Hex(std::string_view bytes)
{
    std::uint32_t h[5] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u};
    std::string m(bytes);
    const std::uint64_t bits = static_cast<std::uint64_t>(bytes.size()) * 8;
    // Padding leaves 8 bytes for the length in bits: a message of 3 bytes gets 0x80 and 52 zeros,
    // then the length, 64 in all. One of 56 bytes no longer fits and grows to 128.
    m += static_cast<char>(0x80);
    while (m.size() % 64 != 56)
        m += '\0';
    for (int i = 7; i >= 0; --i)
        m += static_cast<char>((bits >> (8 * i)) & 0xFF);
    for (std::size_t block = 0; block < m.size(); block += 64) {
        std::uint32_t w[80];
        for (int i = 0; i < 16; ++i) {
            const unsigned char* p = reinterpret_cast<const unsigned char*>(m.data() + block + 4 * i);
            // Words are read high byte first on any machine; unsigned bytes keep values from 0x80
            // up from spreading their sign.
            w[i] = (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
        }
        for (int i = 16; i < 80; ++i)
            w[i] = Rotate(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
        std::uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
        for (int i = 0; i < 80; ++i) {
            std::uint32_t f, k;
            if (i < 20) {
                f = (b & c) | (~b & d);
                k = 0x5A827999u;
            } else if (i < 40) {
                f = b ^ c ^ d;
                k = 0x6ED9EBA1u;
            } else if (i < 60) {
                f = (b & c) | (b & d) | (c & d);
                k = 0x8F1BBCDCu;
            } else {
                f = b ^ c ^ d;
                k = 0xCA62C1D6u;
            }
            const std::uint32_t t = Rotate(a, 5) + f + e + k + w[i];
            e = d;
            d = c;
            c = Rotate(b, 30);
            b = a;
            a = t;
        }
        h[0] += a;
        h[1] += b;
        h[2] += c;
        h[3] += d;
        h[4] += e;
    }
    char out[41];
    // The size 9 covers eight digits and a closing zero, which the next round overwrites.
    for (int i = 0; i < 5; ++i)
        std::snprintf(out + 8 * i, 9, "%08x", h[i]);
    return std::string(out, 40);
}

} // namespace sha1
