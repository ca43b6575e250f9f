/*
 * Checks the byte form of synchronised rows from both directions: hand-written bytes against the
 * encoder, a mixed batch through encoder and decoder, and damaged bytes against the exact error
 * sentence. The row from ligne_complete serves twice, as round-trip material and as the valid
 * batch that gets cut. erreur_de turns a thrown Erreur into text so that refusals can be listed as
 * a table.
 */
#include "moteur/synchro_foyer/lignes.h"

#include <gtest/gtest.h>

#include <limits>

#include "moteur/commun/erreur.h"

namespace tarvik::synchro_foyer {
namespace {

using Octs = std::vector<std::uint8_t>;

// An accepted batch gives an empty string, which never equals an expected sentence, so wrongly
// accepting damaged bytes fails the comparison. Exceptions other than Erreur pass through and fail
// the test.
std::string erreur_de(const Octs& lot) {
    try {
        decoder_lot_synchro(lot);
    } catch (const Erreur& e) {
        return e.what();
    }
    return "";
}

// Holds the extreme 64-bit values, whose zigzag forms need ten bytes, plus an empty text, bytes
// that are not valid UTF-8 and a null, so a round trip meets the edge of each value kind.
LigneSynchro ligne_complete() {
    return {"0a1b", "membres", std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::min(),
            std::vector<std::pair<std::string, ValeurSynchro>>{
                {"porte_par", Reference{"ffee"}},
                {"prenom", std::string("Léa")},
                {"annee_naissance", std::int64_t{-1}},
                {"poids_kg", 61.5},
                {"notes", std::string()},
                {"photo", Octets{{0, 0xff, 0x80}}},
                {"sac_verifie_le", std::monostate{}},
            }};
}

TEST(LignesSynchro, RowsReadBackAsWrittenAndTheBytesAreTheWireForm) {
    const LigneSynchro effacee{"u", "t", 1, -1, std::nullopt};
    // uid, tab, zigzag 1 = 2, zigzag -1 = 1, deleted.
    EXPECT_EQ(encoder_lignes_synchro(std::span(&effacee, 1)), (Octs{1, 'u', 1, 't', 2, 1, 0}));
    const LigneSynchro une{"u", "t", 64, 300, std::vector<std::pair<std::string, ValeurSynchro>>{
                                                  {"a", std::int64_t{-65}}, {"b", 1.0}, {"c", Reference{"r"}}}};
    // 64 zigzags to 128, written 0x80 0x01; 300 to 600, written 0xd8 0x04; -65 to 129, written
    // 0x81 0x01. The real 1.0 is its eight IEEE bytes, lowest first.
    EXPECT_EQ(encoder_lignes_synchro(std::span(&une, 1)),
              (Octs{1, 'u', 1, 't', 0x80, 0x01, 0xd8, 0x04, 1, 3, 1, 'a', 1, 0x81, 0x01, 1, 'b', 2, 0, 0, 0, 0, 0, 0,
                    0xf0, 0x3f, 1, 'c', 5, 1, 'r'}));

    const std::vector<LigneSynchro> lot{ligne_complete(), effacee, une};
    EXPECT_EQ(decoder_lot_synchro(encoder_lignes_synchro(lot)), lot);
    EXPECT_TRUE(decoder_lot_synchro({}).empty());
}

TEST(LignesSynchro, PresenceByteAndTenByteNumbers) {
    // Any non-zero presence byte announces values.
    auto l = decoder_lot_synchro(Octs{1, 'u', 1, 't', 0, 0, 7, 0});
    ASSERT_EQ(l.size(), 1u);
    // A row with an empty value list must stay distinct from a deleted row, which has no list at
    // all.
    EXPECT_TRUE(l[0].valeurs && l[0].valeurs->empty());
    // The tenth byte gives bit 63 only.
    Curseur c{std::span<const std::uint8_t>()};
    // Nine bytes carry 63 bits, so bit 0 of the tenth lands on bit 63. The second bit of 0x03 has
    // no place left and is dropped, without an error.
    const Octs dix{0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x03};
    c.octets = dix;
    EXPECT_EQ(lire_varint_synchro(c), std::uint64_t{1} << 63);
    EXPECT_TRUE(c.fini());
}

TEST(LignesSynchro, DamagedBatchesAreRefusedWithTheirSentence) {
    const std::string tronquees = "données de synchronisation tronquées";
    const std::string trop_long = "entier trop long dans les données de synchronisation";
    const Octs valide = encoder_lignes_synchro(std::vector<LigneSynchro>{ligne_complete()});
    struct Cas {
        const char* nom;
        Octs lot;
        std::string erreur;
    };
    // Expected sentences tell the causes apart: a tenth byte with its continuation bit set is too
    // long even with nothing after it, whereas a lone 0x80 is truncated. The oversized count
    // announces 4294967295 values with two bytes left.
    std::vector<Cas> cas{
        {"length beyond the end", {5, 'u'}, tronquees},
        {"varint cut short", {0x80}, tronquees},
        {"no presence byte", {1, 'u', 1, 't', 2, 2}, tronquees},
        {"real cut short", {1, 'u', 1, 't', 2, 2, 1, 1, 1, 'x', 2, 0, 0, 0}, tronquees},
        {"eleven-byte number", {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x00}, trop_long},
        {"tenth byte continues", {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x81}, trop_long},
        {"unknown tag", {1, 'u', 1, 't', 2, 2, 1, 1, 1, 'x', 9}, "valeur de synchronisation inconnue : 9"},
        {"text not UTF-8", {1, 0xff, 1, 't', 2, 2, 0}, "UTF-8 invalide dans les données de synchronisation"},
        {"reference not UTF-8", {1, 'u', 1, 't', 2, 2, 1, 1, 1, 'x', 5, 2, 0xc3, 0x28},
         "UTF-8 invalide dans les données de synchronisation"},
        {"count above the values", {1, 'u', 1, 't', 2, 2, 1, 0xff, 0xff, 0xff, 0xff, 0x0f, 0, 0}, tronquees},
    };
    // A valid row followed by a last row cut anywhere.
    for (std::size_t n = 1; n < valide.size(); ++n) {
        Octs lot = valide;
        // Cuts stop short of 0 and of the full size because a batch carries no row count: either
        // end would leave one or two whole rows, which decode without error.
        lot.insert(lot.end(), valide.begin(), valide.begin() + static_cast<std::ptrdiff_t>(n));
        cas.push_back({"last row cut", lot, tronquees});
    }
    for (const auto& k : cas) {
        SCOPED_TRACE(k.nom);
        EXPECT_EQ(erreur_de(k.lot), k.erreur);
    }
}

}  // namespace
}  // namespace tarvik::synchro_foyer
