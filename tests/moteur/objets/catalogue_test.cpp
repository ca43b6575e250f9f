#include "moteur/objets/catalogue.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "moteur/commun/texte.h"

namespace tarvik::objets {
namespace {

std::vector<std::string_view> phrases(const ClasseGenre& c) {
    std::vector<std::string_view> sortie;
    std::string_view reste = c.mots;
    while (!reste.empty()) {
        const std::size_t barre = reste.find('|');
        sortie.push_back(reste.substr(0, barre));
        reste = barre == std::string_view::npos ? std::string_view() : reste.substr(barre + 1);
    }
    return sortie;
}

TEST(Catalogue, TheTableHoldsTheKindsInOrderWithTheirFamilies) {
    const auto classes = classes_genres();
    ASSERT_EQ(classes.size(), 364u);
    EXPECT_EQ(classes.front().genre, "station");
    EXPECT_EQ(classes.back().genre, "carburant");

    std::vector<std::string_view> ordre;
    std::map<std::string_view, int> tailles;
    std::set<std::string_view> genres;
    int perissables = 0;
    for (const auto& c : classes) {
        EXPECT_TRUE(genres.insert(c.genre).second) << c.genre;
        for (char ch : c.genre) EXPECT_TRUE((ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '-') << c.genre;
        if (tailles[c.famille]++ == 0) ordre.push_back(c.famille);
        perissables += c.perissable;
    }
    EXPECT_EQ(perissables, 67);
    const std::vector<std::string_view> familles = {"energie", "eclairage", "eau",        "vivres",      "conservation",
                                                    "cuisine", "chauffage", "chaleur",    "sante",       "hygiene",
                                                    "securite", "information", "outils",  "papiers",     "bebes",
                                                    "animaux", "cave",      "maison"};
    EXPECT_EQ(ordre, familles);
    const std::map<std::string_view, int> attendues = {
        {"securite", 57}, {"outils", 44}, {"sante", 39},   {"energie", 30},  {"information", 30}, {"maison", 24},
        {"vivres", 19},   {"hygiene", 18}, {"chaleur", 16}, {"eclairage", 15}, {"cuisine", 14},   {"eau", 13},
        {"papiers", 10},  {"bebes", 10},  {"conservation", 9}, {"chauffage", 7}, {"animaux", 7},  {"cave", 2}};
    EXPECT_EQ(tailles, attendues);
}

TEST(Catalogue, PhrasesAreLowerCaseUniqueAndNeverEmpty) {
    std::map<std::string_view, std::string_view> genre_de;
    for (const auto& c : classes_genres()) {
        for (auto p : phrases(c)) {
            EXPECT_FALSE(p.empty()) << c.genre;
            EXPECT_EQ(minuscules(p), p) << c.genre;
            EXPECT_EQ(rogner_blancs(p), p) << c.genre;
            const auto [it, neuf] = genre_de.emplace(p, c.genre);
            EXPECT_TRUE(neuf) << p << " in " << c.genre << " and " << it->second;
        }
    }
    // The kinds that name no object one would type stay out of the guess.
    for (auto genre : {"voiture", "arme-longue", "arme-poing", "munitions"})
        EXPECT_TRUE(classe_du_genre(genre)->mots.empty()) << genre;
}

TEST(Catalogue, GuideSheetsAndRooms) {
    std::map<int, int> par_fiche;
    int sans_fiche = 0;
    const std::set<std::string_view> pieces_connues = {
        "garage", "entree",   "cellier", "cuisine", "chambre", "bureau", "salle-de-bain",  "cave",
        "atelier", "exterieur", "sejour", "grenier", "chambre-enfant", "buanderie", "autre", "wc"};
    for (const auto& c : classes_genres()) {
        if (c.fiche) {
            ++par_fiche[*c.fiche];
        } else {
            ++sans_fiche;
        }
        std::set<std::string_view> pieces;
        std::string_view reste = c.pieces;
        while (!reste.empty()) {
            const std::size_t barre = reste.find('|');
            const auto piece = reste.substr(0, barre);
            EXPECT_TRUE(pieces_connues.count(piece)) << c.genre << ": " << piece;
            EXPECT_TRUE(pieces.insert(piece).second) << c.genre << ": " << piece;
            reste = barre == std::string_view::npos ? std::string_view() : reste.substr(barre + 1);
        }
        EXPECT_GE(pieces.size(), 1u) << c.genre;
        EXPECT_LE(pieces.size(), 5u) << c.genre;
    }
    EXPECT_EQ(sans_fiche, 254);
    const std::map<int, int> attendues = {{2, 1},  {3, 3},  {4, 10}, {5, 8},  {6, 12}, {7, 4},  {9, 3},  {14, 1},
                                          {19, 4}, {23, 10}, {24, 8}, {25, 1}, {26, 1}, {28, 20}, {29, 7}, {30, 7},
                                          {32, 2}, {33, 3}, {34, 2}, {46, 1}, {55, 1}, {58, 1}};
    EXPECT_EQ(par_fiche, attendues);
    EXPECT_EQ(classe_du_genre("station")->fiche, 23);
    EXPECT_EQ(classe_du_genre("voiture")->fiche, std::nullopt);
    EXPECT_EQ(classe_du_genre("piles")->pieces, "cellier|bureau|chambre|cuisine");
}

TEST(Catalogue, LookupsCompareTheExactKey) {
    EXPECT_TRUE(est_genre_catalogue("cable-usb-c-usb-c"));
    EXPECT_EQ(famille_du_genre("noeud-lora"), "information");
    EXPECT_EQ(famille_du_genre("casier-vin"), "cave");
    for (auto cle : {"libre", "Station", "station ", "", "lampe"}) {
        EXPECT_FALSE(est_genre_catalogue(cle)) << cle;
        EXPECT_EQ(famille_du_genre(cle), std::nullopt) << cle;
    }
    EXPECT_TRUE(classe_du_genre("piles")->perissable);
    EXPECT_FALSE(classe_du_genre("lampe-torche")->perissable);
}

TEST(Catalogue, StockCategoryOfAKind) {
    const std::map<std::string, std::optional<std::string_view>> cas = {
        {"eau", "eau"},
        {"piles", "energie"},
        {"tablettes-combustibles", "energie"},
        {"javel", "hygiene"},  // listed before any food rule
        {"pastilles-eau", "hygiene"},
        {"comprimes-iode", "medicaments"},
        {"nourriture-animaux", "nourriture"},
        {"lait-infantile", "nourriture"},
        {"cafe", "nourriture"},
        {"semences", std::nullopt},  // vivres and perishable, yet no category
        {"garde-manger", std::nullopt},  // vivres but not perishable
        {"pansements", std::nullopt},
        {"lampe-torche", std::nullopt},
        {"libre", std::nullopt},
        {"inconnu", std::nullopt},
    };
    for (const auto& [genre, categorie] : cas) EXPECT_EQ(categorie_du_genre(genre), categorie) << genre;
}

TEST(GenreDepuisNom, TheLongestPhraseThatBeginsAWordWins) {
    const std::map<std::string, std::optional<std::string>> cas = {
        {"lampe frontale à piles", "lampe-frontale"},  // 14 characters beat "lampe"; piles rank last
        {"chargeur solaire", "chargeur-solaire"},
        {"Power bank", "batterie-externe"},
        {"jerrican d'eau", "bidon-eau"},
        {"Batteries AA", "piles"},
        {"Mes piles de lampe", "lampe-frontale"},
        {"LAMPE FRONTALE", "lampe-frontale"},
        {"ŒUFS EN POUDRE", "oeufs-poudre"},  // full lower-casing, not ASCII only
        {"Lampe à pétrole", "lampe-petrole"},
        {"Thé vert", "the"},
        {"The vert", std::nullopt},  // accents are not folded
        {"Câble", "cable-usb-c"},
        {"(lampe)", "lampe-frontale"},
        {"lampes-tempête", "lampe-frontale"},  // the end of a match is not checked
        {"xlampe", std::nullopt},
        {"élampe", std::nullopt},  // a non-ASCII letter before the match joins the word
        {"2lampe", std::nullopt},
        {"xlampe lampe", "lampe-frontale"},  // a later occurrence that begins a word counts
        {"Chargeur radio cb", "radio-cb"},  // equal lengths: the later row wins
        {"radio cb chargeur", "radio-cb"},
        {"Voiture", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [nom, genre] : cas) EXPECT_EQ(genre_depuis_nom(nom), genre) << nom;
}

TEST(GenreDepuisNom, TheWaterFlagAnswersWaterWhateverTheName) {
    for (auto nom : {"lampe frontale", "", "xlampe"}) EXPECT_EQ(genre_depuis_nom(nom, true), "eau") << nom;
}

}  // namespace
}  // namespace tarvik::objets
