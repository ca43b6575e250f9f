#include "moteur/chiffrement/argon2.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "moteur/commun/erreur.h"
#include "tests/kit/kit.h"

namespace tarvik::chiffrement {
namespace {

using tarvik::test::message_de;

TEST(DepuisBase64, EmptyTextGivesNoBytesAndBadTextsStayRefused) {
    struct Cas {
        std::string texte;
        std::vector<std::uint8_t> octets;
        bool refuse;
    };
    const Cas cas[] = {
        {"", {}, false},
        {"AA==", {0}, false},
        {"/w==", {0xFF}, false},
        {"AAE=", {0, 1}, false},
        {"AA", {}, true},
        {"AA=", {}, true},
        {"AA==AA==", {}, true},
        {"AA== ", {}, true},
        {"=", {}, true},
        {"*", {}, true},
    };
    for (const Cas& c : cas) {
        if (c.refuse) {
            EXPECT_EQ(message_de([&] { depuis_base64(c.texte); }), "base64 invalide") << c.texte;
            continue;
        }
        const OctetsSecrets o = depuis_base64(c.texte);
        EXPECT_EQ(std::vector<std::uint8_t>(o.data(), o.data() + o.size()), c.octets) << c.texte;
    }
}

TEST(Argon2idBrut, CostsAboveTheBoundsAreRefusedBeforeHashingAndOursPass) {
    const std::vector<std::uint8_t> sel(16, 5);
    struct Cas {
        std::uint32_t memoire_kib, passes;
        bool accepte;
    };
    const Cas cas[] = {
        {19456, 2, true},    // a lock code's sealing
        {65536, 3, true},    // a backup
        {memoire_max_kib, 1, true},
        {8, passes_max, true},
        {memoire_max_kib + 1, 1, false},
        {1u << 20, 3, false},  // 1 GiB
        {8, passes_max + 1, false},
        {65536, 16, false},
    };
    for (const Cas& c : cas) {
        const std::string m = message_de([&] { argon2id_brut("code", sel, c.memoire_kib, c.passes); });
        if (c.accepte)
            EXPECT_EQ(m, tarvik::test::sans_erreur) << c.memoire_kib << " " << c.passes;
        else
            EXPECT_EQ(m, "Argon2 : coût trop élevé pour cet appareil (" + std::to_string(c.memoire_kib) + " KiB, " +
                             std::to_string(c.passes) + " passes)");
    }
}

}  // namespace
}  // namespace tarvik::chiffrement
