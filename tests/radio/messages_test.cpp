/*
 * Checks the radio message codec from its primitives (varint, zigzag, degrees) up to whole
 * messages, shared objects and hashes. Expected bytes are assembled by the helpers of `essai`,
 * then compared with what the encoder writes or handed to the decoder. Those helpers call the
 * codec's own writing primitives, so literal bytes in the tables and the primitive tests anchor
 * the rest. Most tests walk a table of cases; a refusal is compared by its exact text, which makes
 * the wording of errors part of the contract.
 */
#include "radio/messages.h"

#include "moteur/commun/erreur.h"
#include "tests/radio/octets_essai.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <variant>

namespace tarvik::radio {
namespace {

using namespace essai;

// A type of its own for error text, so that a variant tells a refusal from a decoded message
// without a separate flag.
struct Refus {
    std::string texte;
};

// What decoding `octets` gives: the message, or the error's text.
std::variant<MessageAir, Refus> decoder(const Octets& octets) {
    // Only `Erreur` becomes a result to compare; an exception of another type leaves this function
    // and fails the test.
    try {
        return decoder_message_radio(octets);
    } catch (const Erreur& e) {
        return Refus{e.what()};
    }
}

// The opening of a kind-5 message: id, revision, author and genre.
Octets objet(std::uint64_t id, std::uint64_t revision, std::uint32_t auteur, std::uint8_t genre) {
    // Id and revision vary in length, while the author takes four bytes, lowest first. The leading
    // 5 is the message kind, not part of the object itself.
    return Octets{5} + varint(id) + varint(revision) + u32(auteur) + Octets{genre};
}

// A sheet's bytes behind its declared length.
Octets fiche(const Octets& contenu) { return objet(1, 1, 1, 7) + varint(contenu.size()) + contenu; }

// Uses the same id, revision and author as the `objet(1, 1, 1, …)` headers in the tables; change
// one and the other must follow.
ObjetPartage partage(CorpsObjet corps) { return ObjetPartage{1, 1, 1, std::move(corps)}; }

// The same position as `p` below, once as a value and once as bytes: three zigzag varints, a plain
// varint, then one raw byte. The two constants must be kept in step.
const PositionAir pa{488566000, 23522000, 35, 1700000000, 87};
const Octets p = zz(488566000) + zz(23522000) + zz(35) + varint(1700000000) + Octets{87};
// A point's category, coordinates, name and notes.
const Octets corps_point = Octets{1} + zz(450000000) + zz(-12000000) + chaine("Puits") + chaine("");

TEST(LireVarint, TakesTenBytesAtMostAndOnlyTheLowestBitOfTheTenth) {
    struct Cas {
        Octets octets;
        std::variant<std::uint64_t, Refus> attendu;
        std::size_t lus;
    };
    // Each byte carries seven bits, lowest group first: 0xAC 0x02 gives 44 + (2 << 7) = 300, and
    // the 0x55 behind it stays unread. Nine bytes cover 63 bits, which leaves room for one bit of
    // the tenth. Ten bytes that all ask for a continuation are truncated if the input stops there,
    // but too long as soon as an eleventh byte exists, even 0x00.
    const Cas cas[] = {
        {{0x00}, std::uint64_t{0}, 1},
        {{0xAC, 0x02, 0x55}, std::uint64_t{300}, 2},
        {repete(0x80, 9) + Octets{0x01}, std::uint64_t{1} << 63, 10},
        // the tenth byte's other bits are ignored
        {repete(0xFF, 9) + Octets{0x7F}, std::numeric_limits<std::uint64_t>::max(), 10},
        {repete(0x80, 9) + Octets{0x02}, std::uint64_t{0}, 10},
        {repete(0x80, 11), Refus{"varint trop long"}, 0},
        {repete(0x80, 10) + Octets{0x00}, Refus{"varint trop long"}, 0},
        {repete(0x80, 10), Refus{"varint tronqué"}, 0},
        {{0x80}, Refus{"varint tronqué"}, 0},
        {{}, Refus{"message tronqué"}, 0},
    };
    for (const Cas& c : cas) {
        LecteurOctets lecteur(c.octets);
        // The reader's position is checked only on success, so `lus` is a mere filler in the rows
        // that expect a refusal.
        if (const auto* valeur = std::get_if<std::uint64_t>(&c.attendu)) {
            EXPECT_EQ(lire_varint(lecteur), *valeur);
            EXPECT_EQ(lecteur.position(), c.lus);
        } else {
            try {
                lire_varint(lecteur);
                ADD_FAILURE() << "accepted " << c.octets.size() << " bytes";
            } catch (const Erreur& e) {
                EXPECT_EQ(std::string(e.what()), std::get<Refus>(c.attendu).texte);
            }
        }
    }
}

TEST(Zigzag, MapsSignedValuesToSmallUnsignedOnesBothWays) {
    struct Cas {
        std::int64_t signe;
        std::uint64_t code;
    };
    // A value n at or above zero becomes 2n and a negative one -2n - 1, so -2 gives 3. The last
    // two rows reach the ends of the 64-bit range, where doubling in signed arithmetic would
    // overflow.
    const Cas cas[] = {
        {0, 0}, {-1, 1}, {1, 2}, {-2, 3}, {2147483647, 4294967294}, {-2147483648, 4294967295},
        {std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::uint64_t>::max() - 1},
        {std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::uint64_t>::max()},
    };
    for (const Cas& c : cas) {
        EXPECT_EQ(zigzag(c.signe), c.code) << c.signe;
        EXPECT_EQ(dezigzag(c.code), c.signe) << c.code;
    }
}

// The unit on air is 10^-7 degree, so 0.00000005 is exactly the half unit that must go to 1, and
// its opposite to -1. A value too large for 32 signed bits is clamped (1e6 degrees would be
// 10^13), and NaN gives 0, since converting either one directly to an integer is undefined.
TEST(DegresEnAir, RoundsHalvesAwayFromZero) {
    EXPECT_EQ(degres_en_air(48.8566), 488566000);
    EXPECT_EQ(degres_en_air(0.00000005), 1);
    EXPECT_EQ(degres_en_air(-0.00000005), -1);
    EXPECT_EQ(degres_en_air(-180.0), -1800000000);
    EXPECT_EQ(degres_en_air(1e6), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(degres_en_air(std::numeric_limits<double>::quiet_NaN()), 0);
}

// Every decoding rule and limit of the message and shared-object layouts,
// with the exact text of each refusal.
TEST(DecoderMessageRadio, EdgeCasesOfEveryKindAndGenre) {
    // `attendu` holds either the full message or the refusal. Many rows stop right after a count
    // that is too high: the limit has to be checked before the items are read, otherwise the error
    // would be "message tronqué".
    struct Cas {
        const char* nom;
        Octets octets;
        std::variant<MessageAir, Refus> attendu;
    };
    // Expected result of the "sheet in full" row. Its last resource is sent as 2^40 and comes back
    // as 4294967295, whereas a date beyond 32 bits is refused in other rows: saturation applies to
    // the quantity, not to every number.
    FicheFoyer fiche_complete{"Martin", 29000000, Sommet{450000000, -12000000},
                              {{"Léa", 0, 1990}, {"Tom", 0, 0}}, {{1, 40}, {10, 4294967295u}}};
    // Passages travel as differences: 3, 0, 4 add up to 3, 3, 7. The sum wraps at 32 bits, so
    // 0xFFFFFFFF followed by 2 gives 1, and the list comes back sorted. Vertices also follow one
    // another by differences: (10, 20), then (+5, -5) and (-20, 0), give (15, 15) and (-5, 15). In
    // contributions, the low three bits of the flags hold a value, 0x08 and 0x10 announce grades;
    // with 0x14 0x0B, only bits 2-3 of the second byte count, giving 2. A receipt's total must not
    // wrap: 1 + (2^64 - 1) would pass as 0.
    const Cas cas[] = {
        {"empty", {}, Refus{"message tronqué"}},
        {"kind 0", {0}, Refus{"type de message inconnu : 0"}},
        {"kind 13", {13, 1, 2}, Refus{"type de message inconnu : 13"}},
        {"status alone", {2, 5}, Statut{5, std::nullopt}},
        {"status with position", Octets{2, 5} + p, Statut{5, pa}},
        {"status with a byte that is no position", {2, 5, 0}, Refus{"message tronqué"}},
        {"status without code", {2}, Refus{"message tronqué"}},
        {"status code 0", {2, 0}, Refus{"statut inconnu : 0"}},
        {"status code 11", Octets{2, 11} + p, Refus{"statut inconnu : 11"}},
        {"sos code 0", Octets{3, 0} + p, Refus{"statut inconnu : 0"}},
        {"sos code 11", {3, 11}, Refus{"statut inconnu : 11"}},
        {"sos without position", {3, 4}, Refus{"message tronqué"}},
        {"sos", Octets{3, 10} + p, Sos{10, pa}},
        {"position, spare bytes ignored", Octets{1} + p + Octets{9, 9}, Position{pa}},
        {"32-bit fields keep their low bits", Octets{1} + zz((std::int64_t{1} << 32) + 5) + zz(-1) + zz(0) +
                                                   varint((std::uint64_t{1} << 32) + 7) + Octets{101},
         Position{PositionAir{5, -1, 0, 7, 101}}},
        {"position cut in a varint", Octets{1, 0x80}, Refus{"varint tronqué"}},
        {"answer citing 7, 3, 3", Octets{7} + varint(12) + u32(0xDEADBEEF) + Octets{0, 3, 3, 0, 4} + brut("ok"),
         Reponse{12, 0xDEADBEEF, false, {3, 3, 7}, "ok"}},
        {"answer whose running sum wraps", Octets{7, 1} + u32(0) + Octets{0, 2} + varint(0xFFFFFFFF) + varint(2),
         Reponse{1, 0, false, {1, 0xFFFFFFFF}, ""}},
        {"answer refused by any non-zero flag", Octets{7, 1} + u32(9) + Octets{2, 0}, Reponse{1, 9, true, {}, ""}},
        {"answer citing 64 passages", Octets{7, 1} + u32(0) + Octets{0} + varint(64) + repete(1, 64),
         [] {
             // Sixty-four differences of 1 add up to the passages 1 to 64, the longest list
             // accepted; the next row announces one more.
             Reponse r{1, 0, false, {}, ""};
             for (std::uint32_t i = 1; i <= 64; ++i) r.passages.push_back(i);
             return r;
         }()},
        {"answer citing 65 passages", Octets{7, 1} + u32(0) + Octets{0} + varint(65),
         Refus{"réponse citant 65 passages refusée"}},
        {"answer without fingerprint", {7, 1, 0xAA, 0xBB, 0xCC}, Refus{"message tronqué"}},
        {"answer without flag", Octets{7, 1} + u32(0), Refus{"message tronqué"}},
        {"read receipt of 32", Octets{10} + varint(32) + repete(5, 32),
         AccuseLecture{std::vector<std::uint16_t>(32, 5)}},
        {"read receipt of 33", Octets{10} + varint(33) + repete(5, 33),
         Refus{"accusé de lecture de 33 messages refusé"}},
        {"delivery receipt 8 × 4", Octets{12, 8} + fois(u32(7) + Octets{4, 1, 2, 3, 4}, 8),
         AccuseReception{std::vector<EntreeAccuse>(8, EntreeAccuse{7, {1, 2, 3, 4}})}},
        {"delivery receipt of 9 senders", Octets{12, 9}, Refus{"accusé de réception de 9 émetteurs refusé"}},
        {"delivery receipt 20 + 13", Octets{12, 2} + u32(1) + varint(20) + repete(1, 20) + u32(2) + varint(13),
         Refus{"accusé de réception de plus de 32 messages refusé"}},
        {"delivery receipt count that would wrap the total",
         Octets{12, 2} + u32(1) + varint(1) + Octets{1} + u32(2) + varint(std::numeric_limits<std::uint64_t>::max()),
         Refus{"accusé de réception de plus de 32 messages refusé"}},
        {"delivery receipt without node", {12, 1, 1, 2, 3}, Refus{"message tronqué"}},
        {"number above 65 535", Octets{9} + varint(65537) + brut("a"), TexteDirect{1, "a"}},
        {"varint too long", Octets{9} + repete(0x80, 11), Refus{"varint trop long"}},
        {"varint cut at the end", Octets{11} + repete(0x80, 10), Refus{"varint tronqué"}},
        {"empty text", {4}, Texte{""}},
        {"empty call sign", {8}, Indicatif{""}},
        {"empty direct text", {9, 0}, TexteDirect{0, ""}},
        {"empty group text", {11, 0}, TexteGroupe{0, ""}},
        {"empty question", {6, 0}, Question{0, ""}},
        {"text with an invalid byte", {4, 'a', 0xFF}, Refus{"texte UTF-8 invalide à l'octet 1"}},
        {"text cut inside a character", {11, 0, 'a', 0xC3}, Refus{"texte UTF-8 tronqué à l'octet 1"}},
        {"text with a surrogate", {8, 0xED, 0xA0, 0x80}, Refus{"texte UTF-8 invalide à l'octet 0"}},
        {"text with an overlong form", {4, 0xC0, 0x80}, Refus{"texte UTF-8 invalide à l'octet 0"}},

        {"object header cut", Octets{5} + varint(1) + varint(2) + Octets{7, 0}, Refus{"message tronqué"}},
        {"object id cut", {5, 0x80}, Refus{"varint tronqué"}},
        {"genre 8", objet(1, 2, 3, 8), Refus{"genre d'objet inconnu : 8"}},
        {"withdrawal", objet(1, 2, 3, 0), ObjetPartage{1, 2, 3, Retrait{}}},
        {"point of category 25", objet(1, 1, 1, 1) + Octets{25} + zz(450000000) + zz(-12000000) + chaine("Puits") +
                                     chaine(""),
         partage(PointPartage{.categorie = 0, .latitude = 450000000, .longitude = -12000000, .nom = "Puits"})},
        {"name longer than the buffer", objet(1, 1, 1, 1) + Octets{1, 0, 0} + varint(std::uint64_t{1} << 62) + brut("P"),
         Refus{"message tronqué"}},
        {"dated point", objet(1, 1, 1, 4) + corps_point + varint(29000000),
         partage(PointPartage{.genre = GenreObjet::point_date, .categorie = 1, .latitude = 450000000,
                              .longitude = -12000000, .nom = "Puits", .minutes = 29000000})},
        {"dated point beyond 32 bits", objet(1, 1, 1, 4) + corps_point + varint(std::uint64_t{1} << 32),
         Refus{"nombre hors limites : 4294967296"}},
        // A: etat 1, gravite 2, fiabilite 3 (read 0), bits 6-7 set; B: acces 5
        // (read 0), texts 1 and 3, attributes.
        {"spot bytes A and B", objet(1, 1, 1, 5) + corps_point + varint(29000000) + Octets{0xF9, 0xD5} +
                                   chaine("2 L") + chaine("Paul") + varint(2) + chaine("potable") + chaine("libre"),
         partage(PointPartage{.genre = GenreObjet::spot, .categorie = 1, .latitude = 450000000,
                              .longitude = -12000000, .nom = "Puits", .minutes = 29000000, .etat = 1,
                              .gravite = 2, .texte1 = "2 L", .texte3 = "Paul", .attributs = {"potable", "libre"}})},
        {"spot announcing 7 attributes", objet(1, 1, 1, 5) + corps_point + Octets{0, 0, 0x80} + varint(7),
         Refus{"7 attributs de spot refusés"}},
        {"zone of category 9", objet(1, 1, 1, 2) + Octets{9} + chaine("Repli") + varint(3) + zz(10) + zz(20) +
                                   zz(5) + zz(-5) + zz(-20) + zz(0),
         partage(Zone{0, "Repli", {{10, 20}, {15, 15}, {-5, 15}}})},
        {"zone of 1000 vertices", objet(1, 1, 1, 2) + Octets{1} + chaine("") + varint(1000) + repete(0, 2000),
         partage(Zone{1, "", std::vector<Sommet>(1000)})},
        {"zone of 1001 vertices", objet(1, 1, 1, 2) + Octets{1} + chaine("") + varint(1001),
         Refus{"1001 sommets refusés"}},
        {"route of 1 vertex", objet(1, 1, 1, 3) + chaine("R") + varint(1) + zz(1) + zz(1), Refus{"trajet sans arrivée"}},
        {"route of 26 vertices", objet(1, 1, 1, 3) + chaine("R") + varint(26), Refus{"26 sommets refusés"}},
        {"route of 3 vertices", objet(1, 1, 1, 3) + chaine("R") + varint(3) + repete(2, 6) + Octets{0, 3},
         partage(TrajetPartage{"R", {{1, 1}, {2, 2}, {3, 3}}, {0, 3}})},
        {"route profile 4", objet(1, 1, 1, 3) + chaine("R") + varint(3) + repete(2, 6) + Octets{0, 4},
         Refus{"profil de trajet inconnu : 4"}},
        {"route missing a profile", objet(1, 1, 1, 3) + chaine("R") + varint(3) + repete(2, 6) + Octets{0},
         Refus{"message tronqué"}},
        {"contribution flags 0x09", objet(1, 1, 1, 6) + varint(77) + Octets{0x09, 0xFE} + varint(5) + chaine("vu"),
         partage(Contribution{77, 1, 2, std::nullopt, 5, "vu"})},
        {"contribution flags 0x0D", objet(1, 1, 1, 6) + varint(77) + Octets{0x0D, 0x03} + varint(5) + chaine(""),
         partage(Contribution{77, 0, 3, std::nullopt, 5, ""})},
        {"contribution flags 0x03", objet(1, 1, 1, 6) + varint(77) + Octets{0x03} + varint(5) + chaine(""),
         partage(Contribution{77, 3, std::nullopt, std::nullopt, 5, ""})},
        {"contribution with a severity", objet(1, 1, 1, 6) + varint(77) + Octets{0x14, 0x0B} + varint(5) + chaine(""),
         partage(Contribution{77, 4, std::nullopt, 2, 5, ""})},
        {"contribution time beyond 32 bits", objet(1, 1, 1, 6) + varint(77) + Octets{0} + varint(std::uint64_t{1} << 33),
         Refus{"nombre hors limites : 8589934592"}},
        {"sheet with spare bytes", fiche(chaine("Martin") + varint(0) + Octets{0, 0, 0, 0xEE, 0xEE}),
         partage(FicheFoyer{"Martin", 0, std::nullopt, {}, {}})},
        // Code 11 skipped, a value beyond 32 bits saturated, a year of 65 536
        // and a category of 9 read as 0.
        {"sheet in full", fiche(chaine("Martin") + varint(29000000) + Octets{2} + zz(450000000) + zz(-12000000) +
                                varint(2) + chaine("Léa") + Octets{0} + varint(1990) + chaine("Tom") + Octets{9} +
                                varint(65536) + varint(3) + Octets{1, 40} + Octets{11, 5} + Octets{10} +
                                varint(std::uint64_t{1} << 40)),
         partage(fiche_complete)},
        {"sheet of 17 members", fiche(chaine("M") + varint(0) + Octets{0} + varint(17)),
         Refus{"fiche de foyer de 17 membres refusée"}},
        {"sheet of 65 resources", fiche(chaine("M") + varint(0) + Octets{0, 0} + varint(65)),
         Refus{"fiche de foyer de 65 ressources refusée"}},
        {"sheet longer than the buffer", objet(1, 1, 1, 7) + varint(4) + chaine("M"), Refus{"message tronqué"}},
        // The date lies after the declared length: not part of the sheet.
        {"sheet read from its own bytes", objet(1, 1, 1, 7) + varint(2) + chaine("M") + varint(0) + Octets{0, 0, 0},
         Refus{"message tronqué"}},
        {"sheet date beyond 32 bits", fiche(chaine("M") + varint(std::uint64_t{1} << 32) + Octets{0, 0, 0}),
         Refus{"nombre hors limites : 4294967296"}},
        {"sheet name not UTF-8", fiche(varint(1) + Octets{0xFF} + varint(0) + Octets{0, 0, 0}),
         Refus{"texte UTF-8 invalide à l'octet 0"}},
    };
    for (const Cas& c : cas) {
        const auto obtenu = decoder(c.octets);
        if (const auto* refus = std::get_if<Refus>(&c.attendu)) {
            // The assertion stops the test here, because `std::get` on the wrong alternative would
            // throw and hide the name of the case.
            ASSERT_TRUE(std::holds_alternative<Refus>(obtenu)) << c.nom;
            EXPECT_EQ(std::get<Refus>(obtenu).texte, refus->texte) << c.nom;
        } else {
            // The streamed text is evaluated only when the assertion fails, at which point
            // `obtenu` does hold a `Refus`.
            ASSERT_TRUE(std::holds_alternative<MessageAir>(obtenu)) << c.nom << ": " << std::get<Refus>(obtenu).texte;
            EXPECT_TRUE(std::get<MessageAir>(obtenu) == std::get<MessageAir>(c.attendu)) << c.nom;
        }
    }
}

TEST(DecoderObjetPartage, ASheetEndsWhereItsDeclaredLengthEnds) {
    // A Wi-Fi list holds objects back to back: the next one starts right
    // after the sheet's spare bytes.
    const Octets contenu = chaine("Martin") + varint(0) + Octets{0, 0, 0, 0xEE, 0xEE};
    // No leading 5 here: `decoder_objet_partage` starts at the object's id, after the kind byte of
    // a radio message.
    const Octets entete = varint(1) + varint(1) + u32(1) + Octets{7};
    const Octets liste = entete + varint(contenu.size()) + contenu + varint(9) + varint(3) + u32(4) + Octets{0};
    LecteurOctets lecteur(liste);
    EXPECT_TRUE(std::holds_alternative<FicheFoyer>(decoder_objet_partage(lecteur).corps));
    // The same reader goes on from where the sheet ended. Had the spare bytes not been skipped,
    // 0xEE 0xEE 0x09 would be read as a single varint and the second object would get a wrong id.
    EXPECT_EQ(decoder_objet_partage(lecteur), (ObjetPartage{9, 3, 4, Retrait{}}));
    EXPECT_TRUE(lecteur.fini());
}

// What the encoder writes for the cases whose bytes the layouts fix, and
// what those bytes read back as.
TEST(EncoderMessageRadio, WritesTheLayoutsByteForByte) {
    // `relu` is filled in where encoding loses or reorders something: passages are sorted, surplus
    // attributes and members are dropped.
    struct Cas {
        const char* nom;
        MessageAir message;
        Octets attendu;
        std::optional<MessageAir> relu;  // when it differs from the message
    };
    // No genre is set here, yet the attributes alone must make the encoder write genre 5. Reading
    // it back therefore gives a spot, with the first six attributes out of nine.
    PointPartage neuf_attributs{.nom = "P", .attributs = {"a", "b", "c", "d", "e", "f", "g", "h", "i"}};
    PointPartage six_attributs = neuf_attributs;
    six_attributs.genre = GenreObjet::spot;
    six_attributs.attributs.resize(6);
    // One member above the limit: the decoder refuses such a sheet, whereas the encoder shortens
    // it to sixteen so that what it sends can be read.
    FicheFoyer dix_sept{"M", 0, std::nullopt, std::vector<MembreFiche>(17, {"A", 1, 2000}), {}};
    FicheFoyer seize = dix_sept;
    seize.membres.resize(16);
    // Detail bytes are packed: in a spot, 0x24 is an access of 4 in the low bits plus 0x20, which
    // announces the second text; 0x80 announces attributes. In a contribution, 0x1A is 2 plus the
    // two grade flags, and 0x0D holds the grades, 1 in bits 0-1 and 3 in bits 2-3. Passages 7, 3,
    // 3 are sorted first, then written as 3, 0, 4. The second vertex is written as its offset from
    // the first, here 5000000 and -5000000.
    const Cas cas[] = {
        {"numbered texts", TexteDirect{300, "hé"}, {9, 0xAC, 0x02, 'h', 0xC3, 0xA9}, {}},
        {"group text", TexteGroupe{0xFFFF, " a "}, {11, 0xFF, 0xFF, 0x03, ' ', 'a', ' '}, {}},
        {"status without position", Statut{5, std::nullopt}, {2, 5}, {}},
        {"position", Position{pa}, Octets{1} + p, {}},
        {"passages 7, 3, 3", Reponse{12, 0xDEADBEEF, true, {7, 3, 3}, "ok"},
         Octets{7, 12, 0xEF, 0xBE, 0xAD, 0xDE, 1, 3, 3, 0, 4, 'o', 'k'}, Reponse{12, 0xDEADBEEF, true, {3, 3, 7}, "ok"}},
        {"delivery receipt", AccuseReception{{{0x01020304, {1, 300}}}}, {12, 1, 4, 3, 2, 1, 2, 1, 0xAC, 0x02}, {}},
        {"read receipt", AccuseLecture{{1, 300}}, {10, 2, 1, 0xAC, 0x02}, {}},
        {"vertices (10, 20), (10.5, 19.5)",
         ObjetPartage{1, 1, 1, Zone{2, "Z", {{100000000, 200000000}, {105000000, 195000000}}}},
         objet(1, 1, 1, 2) + Octets{2} + chaine("Z") + varint(2) + zz(100000000) + zz(200000000) + zz(5000000) +
             zz(-5000000),
         {}},
        {"point without details or time", ObjetPartage{1, 1, 1, PointPartage{.categorie = 1, .nom = "P"}},
         objet(1, 1, 1, 1) + Octets{1, 0, 0} + chaine("P") + chaine(""), {}},
        {"point with a time",
         ObjetPartage{1, 1, 1, PointPartage{.genre = GenreObjet::point_date, .nom = "P", .minutes = 300}},
         objet(1, 1, 1, 4) + Octets{0, 0, 0} + chaine("P") + chaine("") + varint(300), {}},
        {"spot of 9 attributes", ObjetPartage{1, 1, 1, neuf_attributs},
         objet(1, 1, 1, 5) + Octets{0, 0, 0} + chaine("P") + chaine("") + Octets{0, 0, 0x80} + varint(6) +
             chaine("a") + chaine("b") + chaine("c") + chaine("d") + chaine("e") + chaine("f"),
         ObjetPartage{1, 1, 1, six_attributs}},
        {"spot with one detail",
         ObjetPartage{1, 1, 1, PointPartage{.genre = GenreObjet::spot, .nom = "P", .acces = 4, .texte2 = "8h-12h"}},
         objet(1, 1, 1, 5) + Octets{0, 0, 0} + chaine("P") + chaine("") + Octets{0, 0, 0x24} + chaine("8h-12h"), {}},
        {"contribution flags 0x09", ObjetPartage{1, 1, 1, Contribution{77, 1, 2, std::nullopt, 5, "vu"}},
         objet(1, 1, 1, 6) + varint(77) + Octets{0x09, 0x02, 5} + chaine("vu"), {}},
        {"contribution flags 0x03", ObjetPartage{1, 1, 1, Contribution{77, 3, std::nullopt, std::nullopt, 5, ""}},
         objet(1, 1, 1, 6) + varint(77) + Octets{0x03, 5} + chaine(""), {}},
        {"contribution with both grades", ObjetPartage{1, 1, 1, Contribution{77, 2, 1, 3, 0, ""}},
         objet(1, 1, 1, 6) + varint(77) + Octets{0x1A, 0x0D, 0} + chaine(""), {}},
        {"sheet of 17 members", ObjetPartage{1, 1, 1, dix_sept},
         fiche(chaine("M") + varint(0) + Octets{0} + varint(16) + fois(chaine("A") + Octets{1} + varint(2000), 16) +
               varint(0)),
         ObjetPartage{1, 1, 1, seize}},
    };
    for (const Cas& c : cas) {
        const Octets encode = encoder_message_radio(c.message);
        EXPECT_EQ(encode, c.attendu) << c.nom;
        // The bytes are decoded again as well, so a row fails if encoder and decoder disagree,
        // even when the written bytes match the table.
        EXPECT_TRUE(decoder_message_radio(encode) == c.relu.value_or(c.message)) << c.nom;
    }
}

TEST(EncoderMessageRadio, APositionIsWrittenIntoABufferOfItsLength) {
    // The values straddle changes of encoded length: 63 and -64 become 126 and 127 and fit in one
    // byte, 64 becomes 128 and takes two. The 32-bit extremes take five.
    const std::int32_t coordonnees[] = {0, 1, -1, 63, -64, 64, 900000000, -900000000,
                                        std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()};
    for (const std::int32_t lat : coordonnees)
        for (const std::int32_t alt : {0, -430, 8848, 100000})
            for (const std::uint32_t t : {0u, 127u, 128u, 1795000000u, 0xFFFFFFFFu}) {
                // Dividing by -2 gives a longitude of opposite sign without overflow, even for the
                // smallest 32-bit value, which dividing by -1 could not do.
                const PositionAir pos{lat, lat / -2, alt, t, static_cast<std::uint8_t>(t % 256)};
                const Octets o = encoder_message_radio(Position{pos});
                EXPECT_EQ(o, Octets{1} + zz(lat) + zz(lat / -2) + zz(alt) + varint(t) + Octets{pos.batterie}) << lat;
                // Equal capacity and size show that the exact length was reserved beforehand; a
                // vector that grew along the way would usually keep spare room.
                EXPECT_EQ(o.capacity(), o.size()) << lat << " " << alt << " " << t << ": grown while written";
            }
}

TEST(GenreMessage, NamesTheKindByteOfEveryKind) {
    EXPECT_EQ(genre_message(Position{}), GenreMessage::position);
    EXPECT_EQ(genre_message(ObjetPartage{}), GenreMessage::objet_partage);
    EXPECT_EQ(genre_message(TexteDirect{}), GenreMessage::texte_direct);
    EXPECT_EQ(genre_message(TexteGroupe{}), GenreMessage::texte_groupe);
    // Compared as a number because this value goes out as the first byte of the message:
    // renumbering the enumeration would change the format on air.
    EXPECT_EQ(static_cast<int>(genre_message(AccuseReception{})), 12);
}

TEST(Fnv1a64, MatchesThePublishedVectors) {
    // Empty input leaves the hash at its starting value, so this row checks that constant alone.
    EXPECT_EQ(fnv1a_64(brut("")), 0xcbf29ce484222325ULL);
    EXPECT_EQ(fnv1a_64(brut("a")), 0xaf63dc4c8601ec8cULL);
    EXPECT_EQ(fnv1a_64(brut("foobar")), 0x85944171f73967e8ULL);
}

// Values of `PYTHONHASHSEED=0 python3 -c 'print(hex(hash(b"abc") & (2**64-1)))'`:
// Debian's python3.11 hashes bytes with SipHash-1-3 and a zero key under that
// seed. Python answers 0 for empty bytes by its own rule, so "" is not compared.
TEST(Siphash13, MatchesPythonsBytesHashUnderAZeroSeed) {
    // The algorithm takes eight bytes at a time and finishes with a block holding the leftover
    // bytes and the length. Sizes 7, 8, 15 and 16 fall on either side of those boundaries; the
    // last string adds a character of several bytes.
    const std::pair<const char*, std::uint64_t> cas[] = {
        {"a", 0x407448d2b89b1813ULL},
        {"abc", 0xc03bc3a0042630f2ULL},
        {"abcdefg", 0x6db12aae9070f506ULL},
        {"abcdefgh", 0x3f7b849c0b8e35eaULL},
        {"abcdefghijklmno", 0x1fd27a29b0e9dc7aULL},
        {"abcdefghijklmnop", 0x94f60d3d29e6a312ULL},
        {"Tarvik, message de groupe n°5", 0x7c5c8aea5182c842ULL},
    };
    for (const auto& [texte, attendu] : cas) EXPECT_EQ(siphash13_cle_nulle(brut(texte)), attendu) << texte;
}

TEST(EmpreinteMessage, HashesTheOriginAndTheEncodingButNotTheTime) {
    const MessageAir texte = TexteGroupe{7, "bonjour"};
    const MessageDate radio{0x0A0B0C0D, 1000, texte};
    const MessageDate wifi{0x0A0B0C0D, 99999, texte};
    const MessageDate autre{0x0A0B0C0E, 1000, texte};
    EXPECT_EQ(empreinte_message(radio), empreinte_message(wifi));
    EXPECT_NE(empreinte_message(radio), empreinte_message(autre));
    // Fixes the hashed bytes: the origin on four bytes, lowest first, then the encoded message.
    // Changing either part changes the fingerprint of every message.
    EXPECT_EQ(empreinte_message(radio), fnv1a_64(Octets{0x0D, 0x0C, 0x0B, 0x0A} + encoder_message_radio(texte)));
    // Three messages give two fingerprints, because `radio` and `wifi` differ only in time. The
    // list is sorted and free of duplicates, so neither the order of arrival nor a second copy
    // changes it.
    const auto liste = empreintes_messages({autre, radio, wifi});
    ASSERT_EQ(liste.size(), 2u);
    EXPECT_LT(liste[0], liste[1]);
    EXPECT_EQ(liste, (empreintes_messages({radio, autre})));
}

}  // namespace
}  // namespace tarvik::radio
