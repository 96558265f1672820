/*
 * Holds the byte masks of simd.h to a plain predicate for each byte. The tests pass both to
 * EveryByte, which compares bit i of the mask with the predicate's answer for byte i. Where
 * GW_SIMD is off, no test is built.
 */
#include "simd.h"

#include <gtest/gtest.h>

#if GW_SIMD

#include <cstring>

namespace {

// Every byte value at every one of the sixteen places: mask against the
// plain answer, bit by bit.
template <typename Mask, typename Plain>
void EveryByte(const char* what, Mask mask, Plain plain)
{
    for (int shift = 0; shift < 16; ++shift) {
        for (int row = 0; row < 16; ++row) {
            char bytes[16];
            // Row 2 with shift 3 runs from 0x23 to 0x2f, then 0x20 to 0x22.
            for (int i = 0; i < 16; ++i)
                bytes[i] = static_cast<char>(row * 16 + (i + shift) % 16);
            const unsigned got = mask(bytes);
            for (int i = 0; i < 16; ++i) {
                const unsigned char c = static_cast<unsigned char>(bytes[i]);
                EXPECT_EQ((got >> i & 1) != 0, plain(c)) << what << ": byte " << int(c) << " at " << i;
            }
            EXPECT_EQ(got >> 16, 0u) << what;
        }
    }
}

TEST(Simd, AnyOfMarksTheBytesAsked)
{
    EveryByte("blank", simd::AnyOf<' ', '\t'>, [](unsigned char c) { return c == ' ' || c == '\t'; });
    // strchr also finds the NUL that ends its string, so byte 0 is ruled out first.
    EveryByte("split", simd::AnyOf<' ', '\t', '"', '\'', '\\'>,
              [](unsigned char c) { return c != 0 && std::strchr(" \t\"'\\", c) != nullptr; });
    EveryByte("high", simd::AnyOf<'\xff'>, [](unsigned char c) { return c == 0xff; });
}

TEST(Simd, ControlsAreTheBytesBelowASpace)
{
    EveryByte("controls", simd::Controls, [](unsigned char c) { return c < 0x20; });
}

TEST(Simd, LettersAreAToZInEitherCase)
{
    EveryByte("letters", simd::Letters,
              [](unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); });
}

} // namespace

#endif
