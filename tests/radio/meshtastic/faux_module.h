// Meshtastic's own published protobuf classes as the tests' oracle: the Node
// fixture coder under tests/fakes/module-meshtastic turns protobuf JSON into
// bytes and back, and protoc --decode_raw reads bytes with no schema at all.
#pragma once

#include "radio/primitives.h"
#include "tests/kit/chemins.h"
#include "tests/kit/outils_externes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace tarvik::radio::essai {

// `node faux.mjs COMMANDE TYPE VALEUR`, its output without the final newline.
inline std::string faux(const std::string& commande, const std::string& type, const std::string& valeur) {
    const auto s = test::lancer(test::guillemets(test::programme_node()) + " " +
                                test::guillemets(test::faux_module_meshtastic() + "/faux.mjs") + " " + commande + " " +
                                type + " " + test::guillemets(valeur));
    EXPECT_EQ(s.code, 0) << "faux.mjs " << commande << " " << type << " " << valeur
                         << " (node_modules missing? run scripts/installer)";
    return s.texte.empty() ? s.texte : s.texte.substr(0, s.texte.size() - 1);
}

inline std::string en_hex(const Octets& o) {
    static constexpr char chiffres[] = "0123456789abcdef";
    std::string s;
    for (const std::uint8_t b : o) {
        s += chiffres[b >> 4];
        s += chiffres[b & 15];
    }
    return s;
}

inline Octets de_hex(const std::string& h) {
    Octets o;
    for (std::size_t i = 0; i + 1 < h.size(); i += 2)
        o.push_back(static_cast<std::uint8_t>(std::stoul(h.substr(i, 2), nullptr, 16)));
    return o;
}

inline std::string base64(const Octets& o) {
    static constexpr char a[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string s;
    std::uint32_t bits = 0;
    int n = 0;
    for (const std::uint8_t b : o) {
        bits = bits << 8 | b;
        n += 8;
        while (n >= 6) s += a[(bits >> (n -= 6)) & 63];
    }
    if (n > 0) s += a[(bits << (6 - n)) & 63];
    while (s.size() % 4) s += '=';
    return s;
}

inline Octets de_base64(const std::string& s) {
    Octets o;
    std::uint32_t bits = 0;
    int n = 0;
    for (const char c : s) {
        int v;
        if (c >= 'A' && c <= 'Z') v = c - 'A';
        else if (c >= 'a' && c <= 'z') v = c - 'a' + 26;
        else if (c >= '0' && c <= '9') v = c - '0' + 52;
        else if (c == '+' || c == '-') v = 62;
        else if (c == '/' || c == '_') v = 63;
        else continue;
        bits = bits << 6 | static_cast<std::uint32_t>(v);
        n += 6;
        if (n >= 8) o.push_back(static_cast<std::uint8_t>(bits >> (n -= 8)));
    }
    return o;
}

// protoc --decode_raw of the bytes: field numbers and raw values.
inline std::string decode_raw(const Octets& octets) {
    const auto s = test::lancer("printf %s " + en_hex(octets) + " | xxd -r -p | " +
                                test::guillemets(test::programme_protoc()) + " --decode_raw 2>&1");
    EXPECT_EQ(s.code, 0) << s.texte;
    return s.texte;
}

}  // namespace tarvik::radio::essai
