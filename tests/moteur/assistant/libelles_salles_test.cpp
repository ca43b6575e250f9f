/*
 * Checks the labels given to a home's rooms, in French and English. A label starts from the room's
 * own name, its usage or the structure it stands in, gains a number when several unnamed rooms
 * would read alike, and may end with a floor or a place in brackets. The tests build a
 * `foyer::Habitation` by hand, pass it through `libelles_pieces` and compare the results in room
 * order. The floor wording is also tested directly through `libelle_etage`.
 */
#include "moteur/assistant/libelles_salles.h"

#include <gtest/gtest.h>

namespace tarvik::assistant {
namespace {

using foyer::Territoire;

// Structure and outbuilding flag keep their defaults; tests that need them set them before copying
// the room into the home.
foyer::Piece piece(std::string uid, std::string usage, std::int64_t niveau, std::string nom = "") {
    foyer::Piece p;
    p.uid = std::move(uid);
    p.usage = std::move(usage);
    p.niveau = niveau;
    p.nom = std::move(nom);
    return p;
}

// Joining uid and label as "uid=label" lets one vector comparison check order, identity and
// wording together.
std::vector<std::string> libelles(const foyer::Habitation& h, Territoire t = Territoire::france, bool anglais = false) {
    std::vector<std::string> v;
    for (const auto& [uid, libelle] : libelles_pieces(h, t, anglais)) v.push_back(uid + "=" + libelle);
    return v;
}

TEST(LibellesPieces, UnnamedRoomsAreNumberedPerUsage) {
    foyer::Habitation h;
    h.logement = "maison";
    // Numbers run per usage across floors, so the two bedrooms are 1 and 2. The named kitchen does
    // not count, which leaves the other one alone and without a number. Names are trimmed, and the
    // usage "buanderie-sud" is shown as its key with the hyphen turned into a space.
    h.amenagement.pieces = {piece("a", "chambre", 0), piece("b", "chambre", 1), piece("c", "cuisine", 0),
                            piece("d", "cuisine", 0, "  Arrière-cuisine  "), piece("e", "buanderie-sud", -1)};
    EXPECT_EQ(libelles(h), (std::vector<std::string>{"a=Chambre 1 (rez-de-chaussée)", "b=Chambre 2 (1er étage)",
                                                      "c=Cuisine (rez-de-chaussée)", "d=Arrière-cuisine (rez-de-chaussée)",
                                                      "e=buanderie sud (sous-sol)"}));
    EXPECT_EQ(libelles(h, Territoire::etats_unis, true)[1], "b=Bedroom 2 (1st floor)");
    EXPECT_TRUE(libelles(foyer::Habitation{}).empty());
}

TEST(LibellesPieces, FloorWords) {
    struct Cas {
        bool anglais;
        std::int64_t niveau;
        bool appartement;
        std::int64_t etage;
        bool combles, demi;
        const char* mots;
    };
    // In a flat the level is relative to the flat's own floor: level 1 in a flat on floor 3 is the
    // 4th, and level -1 is the cellar. The attic flag wins over the level, as 4 and -1 both show,
    // and the half level is appended. English endings look at the last two digits first: 111 ends
    // in 11, so it takes "th" and not "st".
    for (const auto& k : {Cas{false, 0, true, 3, false, false, "3e étage"}, Cas{true, 0, true, 3, false, false, "3rd floor"},
                          Cas{false, -1, true, 3, false, false, "cave"}, Cas{true, -1, true, 3, false, false, "cellar"},
                          Cas{false, 1, true, 3, false, false, "4e étage"}, Cas{true, -2, false, 0, false, false, "basement"},
                          Cas{true, 11, false, 0, false, false, "11th floor"}, Cas{true, 12, false, 0, false, false, "12th floor"},
                          Cas{true, 13, false, 0, false, false, "13th floor"}, Cas{true, 21, false, 0, false, false, "21st floor"},
                          Cas{true, 22, false, 0, false, false, "22nd floor"}, Cas{true, 23, false, 0, false, false, "23rd floor"},
                          Cas{true, 111, false, 0, false, false, "111th floor"},
                          Cas{false, 4, false, 0, true, true, "combles, demi-niveau"},
                          Cas{true, -1, false, 0, true, true, "attic, half level"},
                          Cas{false, -1, false, 0, false, true, "sous-sol, demi-niveau"}})
        EXPECT_EQ(libelle_etage(k.anglais, k.niveau, k.appartement, k.etage, k.combles, k.demi), k.mots) << k.mots;
}

TEST(LibellesPieces, RoomsOfStructuresAndOutbuildings) {
    foyer::Habitation h;
    foyer::Structure grange;
    grange.uid = "g";
    grange.nature = "grange";
    grange.etages = 1;
    foyer::Structure atelier;
    atelier.uid = "w";
    atelier.nom = "Atelier de Jo";
    atelier.etages = 2;
    // The vector receives copies, so the structures must be complete by this point.
    h.amenagement.structures = {grange, atelier};
    auto exterieur1 = piece("x1", "exterieur", 0);
    exterieur1.structure = "g";
    auto exterieur2 = piece("x2", "autre", 0);
    exterieur2.structure = "g";
    auto nommee = piece("n", "atelier", 1, "Établi");
    nommee.structure = "w";
    auto dans_grange = piece("n2", "cellier", 0, "Réserve");
    dans_grange.structure = "g";
    auto perdue = piece("p", "garage", 0, "Box");
    // No structure has this uid, so the label falls back on the outbuilding flag.
    perdue.structure = "inconnue";
    perdue.dependance = true;
    h.amenagement.pieces = {exterieur1, exterieur2, nommee, dans_grange, perdue};
    // No labelled structure natures yet: the key stands in for the label.
    EXPECT_EQ(libelles(h), (std::vector<std::string>{"x1=grange 1", "x2=grange 2", "n=Établi (« Atelier de Jo », 1er étage)",
                                                      "n2=Réserve (« grange »)", "p=Box (dépendance)"}));
    EXPECT_EQ(libelles(h, Territoire::royaume_uni, true).back(), "p=Box (outbuilding)");
    // With "x2" gone, "x1" is the barn's one unnamed room and loses its number.
    h.amenagement.pieces.erase(h.amenagement.pieces.begin() + 1);
    EXPECT_EQ(libelles(h).front(), "x1=grange");
}

TEST(LibellesPieces, ApartmentFloorsAndNumbersTakenByOutbuildingRooms) {
    foyer::Habitation h;
    h.logement = "appartement";
    h.etage = 3;
    foyer::Structure abri;
    abri.uid = "s";
    abri.nom = "Abri";
    abri.etages = 1;
    h.amenagement.structures = {abri};
    auto dehors = piece("x", "exterieur", 0);
    dehors.structure = "s";
    h.amenagement.pieces = {piece("a", "salon", 0), piece("b", "cellier", -1), piece("c", "chambre", 1), dehors,
                            piece("y", "exterieur", 0)};
    // The outbuilding's room still takes number 1 of its usage.
    const auto fr = libelles(h);
    // Comparing from the bracket on checks the floor without depending on the usage's wording.
    EXPECT_EQ(fr[0].substr(fr[0].find('(')), "(3e étage)");
    EXPECT_EQ(fr[1].substr(fr[1].find('(')), "(cave)");
    EXPECT_EQ(fr[2].substr(fr[2].find('(')), "(4e étage)");
    EXPECT_EQ(fr[3], "x=Abri");
    // "x" reads "Abri" and shows no number, yet it counts as the first "exterieur" room, so "y"
    // becomes 2.
    EXPECT_TRUE(fr[4].ends_with(" 2 (3e étage)")) << fr[4];
    // The same home in English: floors 3, 3 - 1 worded as the cellar, and 3 + 1 = 4.
    const auto en = libelles(h, Territoire::royaume_uni, true);
    EXPECT_TRUE(en[0].ends_with("(3rd floor)")) << en[0];
    EXPECT_TRUE(en[1].ends_with("(cellar)")) << en[1];
    EXPECT_TRUE(en[2].ends_with("(4th floor)")) << en[2];
}

}  // namespace
}  // namespace tarvik::assistant
