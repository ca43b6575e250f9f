// Random valid messages of every kind: encoded, decoded and encoded again,
// they give back the same value and the same bytes.
#include "radio/messages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>

namespace tarvik::radio {
namespace {

// One engine seeded once supplies the values, and the C++ standard fixes the sequence of
// mt19937_64, so a failing case comes back on the next run. The order of draws matters: braced
// initialisers evaluate from left to right, which the arguments of a parenthesised call do not
// guarantee. Adding or moving a draw changes the messages that follow it.
class Hasard {
public:
    explicit Hasard(std::uint64_t graine) : g_(graine) {}

    std::uint64_t u64() { return g_(); }
    std::uint32_t u32() { return static_cast<std::uint32_t>(g_()); }
    std::int32_t i32() { return static_cast<std::int32_t>(u32()); }
    std::uint16_t u16() { return static_cast<std::uint16_t>(g_()); }
    std::uint8_t u8() { return static_cast<std::uint8_t>(g_()); }
    // 0 to n inclusive.
    std::size_t jusqua(std::size_t n) { return static_cast<std::size_t>(g_() % (n + 1)); }
    bool pile() { return g_() & 1; }
    // Values near the edges of a field come up often.
    std::uint64_t varint() {
        // Four equally likely shapes: small values up to 200, full 64-bit draws, draws shifted
        // right by 0 to 63 so that short and long bit lengths both turn up, and the three largest
        // 64-bit values.
        switch (jusqua(3)) {
            case 0: return jusqua(200);
            case 1: return u64();
            case 2: return u64() >> jusqua(63);
            default: return std::numeric_limits<std::uint64_t>::max() - jusqua(2);
        }
    }
    // Zero comes up at least half of the time. The other draws keep the low 32 bits of varint(),
    // so its largest 64-bit values become the largest 32-bit ones.
    std::uint32_t minutes() { return pile() ? 0 : static_cast<std::uint32_t>(varint()); }

    // Characters of one to four bytes, never a surrogate.
    std::string texte(std::size_t max = 30) {
        std::string t;
        // The length counts characters, not bytes: texte(200) can reach 800 bytes. Zero gives an
        // empty text, and a character may itself be NUL, which std::string holds like another
        // byte.
        const std::size_t n = jusqua(max);
        for (std::size_t i = 0; i < n; ++i) {
            char32_t c = 0;
            switch (jusqua(3)) {
                case 0: c = static_cast<char32_t>(jusqua(0x7F)); break;
                case 1: c = static_cast<char32_t>(0x80 + jusqua(0x7FF - 0x80)); break;
                case 2: c = static_cast<char32_t>(0x800 + jusqua(0xFFFF - 0x800)); break;
                default: c = static_cast<char32_t>(0x10000 + jusqua(0x10FFFF - 0x10000)); break;
            }
            // The three-byte range drawn above includes the surrogates, which have no valid UTF-8
            // form, so such a draw is replaced with a two-byte character.
            if (c >= 0xD800 && c <= 0xDFFF) c = U'é';
            ajouter_utf8(t, c);
        }
        return t;
    }

    PositionAir position() { return {i32(), i32(), i32(), u32(), u8()}; }

    std::vector<Sommet> sommets(std::size_t min, std::size_t max) {
        // Both bounds are included. min must not exceed max, because the unsigned subtraction
        // would wrap to a huge size.
        std::vector<Sommet> s(min + jusqua(max - min));
        for (Sommet& v : s) v = {i32(), i32()};
        return s;
    }

    CorpsObjet corps() {
        switch (jusqua(5)) {
            case 0: return Retrait{};
            case 1: {
                PointPartage p{.categorie = static_cast<std::uint8_t>(jusqua(18)), .latitude = i32(),
                               .longitude = i32(), .nom = texte(), .notes = texte(), .minutes = minutes()};
                // Half of the points keep the defaults of these fields, so both the bare and the
                // detailed form are encoded.
                if (pile()) {
                    p.etat = static_cast<std::uint8_t>(jusqua(3));
                    p.gravite = static_cast<std::uint8_t>(jusqua(3));
                    p.fiabilite = static_cast<std::uint8_t>(jusqua(2));
                    p.acces = static_cast<std::uint8_t>(jusqua(4));
                    p.texte1 = texte(10);
                    p.texte2 = texte(10);
                    p.texte3 = texte(10);
                    for (std::size_t i = jusqua(attributs_max_spot); i > 0; --i) p.attributs.push_back(texte(8));
                }
                // Computed from the point itself, so it is assigned once the other fields have
                // their final values.
                p.genre = genre_du_point(p);
                return p;
            }
            // Half of the zones stay at 40 vertices or fewer; the others range up to 1,000. An
            // empty outline is possible in both cases.
            case 2: return Zone{static_cast<std::uint8_t>(jusqua(7)), texte(), sommets(0, pile() ? 40 : 1000)};
            case 3: {
                TrajetPartage t{texte(), sommets(2, sommets_max_trajet), {}};
                // One profile for each segment between two neighbouring vertices, hence the start
                // at 1: five vertices give four profiles.
                for (std::size_t i = 1; i < t.sommets.size(); ++i) t.profils.push_back(static_cast<std::uint8_t>(jusqua(3)));
                return t;
            }
            case 4: {
                Contribution c{varint(), static_cast<std::uint8_t>(jusqua(4)), {}, {}, minutes(), texte()};
                // Two separate draws, so each field is present or left empty independently of the
                // other.
                if (pile()) c.etat = static_cast<std::uint8_t>(jusqua(3));
                if (pile()) c.gravite = static_cast<std::uint8_t>(jusqua(3));
                return c;
            }
            default: {
                FicheFoyer f{texte(), minutes(), {}, {}, {}};
                if (pile()) f.position = Sommet{i32(), i32()};
                for (std::size_t i = jusqua(membres_max_fiche); i > 0; --i)
                    f.membres.push_back({texte(12), static_cast<std::uint8_t>(jusqua(3)), u16()});
                for (std::size_t i = jusqua(ressources_max_fiche); i > 0; --i)
                    f.ressources.push_back({static_cast<std::uint8_t>(1 + jusqua(9)), u32()});
                return f;
            }
        }
    }

    // genre is the index of the alternative in MessageAir, so the cases must follow the order of
    // the variant. An alternative added at the end would fall into default and fail the kind check
    // in the test.
    MessageAir message(std::size_t genre) {
        switch (genre) {
            case 0: return Position{position()};
            case 1: return Statut{static_cast<std::uint8_t>(1 + jusqua(9)),
                                  pile() ? std::optional<PositionAir>(position()) : std::nullopt};
            case 2: return Sos{static_cast<std::uint8_t>(1 + jusqua(9)), position()};
            case 3: return Texte{texte(200)};
            case 4: return ObjetPartage{varint(), varint(), u32(), corps()};
            case 5: return Question{u16(), texte(200)};
            case 6: {
                Reponse r{u16(), u32(), pile(), {}, texte(200)};
                for (std::size_t i = jusqua(passages_max_reponse); i > 0; --i) r.passages.push_back(u32());
                std::sort(r.passages.begin(), r.passages.end());  // as the decoder gives them
                return r;
            }
            case 7: return Indicatif{texte()};
            case 8: return TexteDirect{u16(), texte(200)};
            case 9: {
                AccuseLecture a;
                for (std::size_t i = jusqua(numeros_max_accuse); i > 0; --i) a.numeros.push_back(u16());
                return a;
            }
            case 10: return TexteGroupe{u16(), texte(200)};
            default: {
                AccuseReception a;
                // The limit applies to the numbers of the whole receipt, so the entries share one
                // budget. If 10 were left and an entry took 6, the next could take at most 4; once
                // nothing is left, further entries have an empty list.
                std::size_t reste = numeros_max_accuse;
                for (std::size_t i = jusqua(emetteurs_max_accuse); i > 0; --i) {
                    EntreeAccuse e{u32(), {}};
                    for (std::size_t k = jusqua(reste); k > 0; --k, --reste) e.numeros.push_back(u16());
                    a.entrees.push_back(std::move(e));
                }
                return a;
            }
        }
    }

private:
    // Expects a code point up to 0x10FFFF that is not a surrogate, as texte() ensures. U+00E9
    // takes the second branch: 0xE9 >> 6 is 3, giving 0xC3, and the low six bits, 0x29, give 0xA9.
    static void ajouter_utf8(std::string& t, char32_t c) {
        if (c < 0x80) {
            t += static_cast<char>(c);
        } else if (c < 0x800) {
            t += static_cast<char>(0xC0 | (c >> 6));
            t += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            t += static_cast<char>(0xE0 | (c >> 12));
            t += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            t += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            t += static_cast<char>(0xF0 | (c >> 18));
            t += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            t += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            t += static_cast<char>(0x80 | (c & 0x3F));
        }
    }

    std::mt19937_64 g_;
};

TEST(AllerRetour, RandomMessagesOfEveryKindComeBackByteForByte) {
    Hasard hasard(0x7A2B1C);
    for (std::size_t genre = 0; genre < std::variant_size_v<MessageAir>; ++genre) {
        for (int i = 0; i < 300; ++i) {
            const MessageAir message = hasard.message(genre);
            // genre_message counts from 1 while the variant index counts from 0.
            ASSERT_EQ(static_cast<std::size_t>(genre_message(message)), genre + 1);
            const Octets octets = encoder_message_radio(message);
            const MessageAir relu = decoder_message_radio(octets);
            ASSERT_TRUE(relu == message) << "kind " << genre + 1 << ", case " << i;
            // Comparing the bytes as well catches a difference that the equality of the values
            // would overlook. With the fixed seed, the kind and case printed are enough to find
            // the message again.
            ASSERT_EQ(encoder_message_radio(relu), octets) << "kind " << genre + 1 << ", case " << i;
        }
    }
}

}  // namespace
}  // namespace tarvik::radio
