// Byte strings for the radio codec tests, written field by field.
#pragma once

#include "radio/primitives.h"

#include <cstdint>
#include <initializer_list>
#include <string_view>

namespace tarvik::radio::essai {

// The left operand is taken by value, so a chain of `+` extends temporaries and leaves named
// constants intact.
inline Octets operator+(Octets a, const Octets& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

inline Octets varint(std::uint64_t v) {
    Octets o;
    ecrire_varint(o, v);
    return o;
}

inline Octets zz(std::int64_t v) { return varint(zigzag(v)); }

inline Octets u32(std::uint32_t v) {
    Octets o;
    ecrire_u32(o, v);
    return o;
}

inline Octets chaine(std::string_view s) {
    Octets o;
    ecrire_chaine(o, s);
    return o;
}

// Raw bytes with no length in front, unlike `chaine`: for text that runs to the end of a message.
inline Octets brut(std::string_view s) { return Octets(s.begin(), s.end()); }

// Parentheses matter: braces would mean a list of two elements.
inline Octets repete(std::uint8_t octet, std::size_t n) { return Octets(n, octet); }

// The same bytes `n` times.
inline Octets fois(const Octets& o, std::size_t n) {
    // Stays empty when `n` is 0.
    Octets r;
    for (std::size_t i = 0; i < n; ++i) r = r + o;
    return r;
}

}  // namespace tarvik::radio::essai
