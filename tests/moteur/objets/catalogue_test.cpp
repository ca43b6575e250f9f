#include "moteur/objets/catalogue.h"

#include <gtest/gtest.h>
#include <unicode/utf8.h>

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

// The guess looks at the phrases that can start at each word start instead
// of scanning every phrase: the same answers as the plain scan, on every
// phrase of the catalogue alone, glued, after a word, and beside the next.
std::optional<std::string> genre_par_balayage(std::string_view nom) {
    const std::string texte = minuscules(nom);
    const auto debut_de_mot = [&](std::size_t pos) {
        if (pos == 0) return true;
        const auto* octets = reinterpret_cast<const std::uint8_t*>(texte.data());
        auto i = static_cast<std::int32_t>(pos);
        UChar32 c = 0;
        U8_PREV(octets, 0, i, c);
        return c < 0 || !est_alphanumerique(static_cast<char32_t>(c));
    };
    std::optional<std::pair<std::string_view, std::pair<bool, std::size_t>>> garde;
    for (const auto& c : classes_genres()) {
        std::string_view reste = c.mots;
        while (!reste.empty()) {
            const auto barre = reste.find('|');
            const auto phrase = reste.substr(0, barre);
            reste = barre == std::string_view::npos ? std::string_view() : reste.substr(barre + 1);
            bool trouve = false;
            for (auto pos = texte.find(phrase); pos != std::string::npos && !trouve; pos = texte.find(phrase, pos + 1))
                trouve = debut_de_mot(pos);
            if (!trouve) continue;
            const std::pair<bool, std::size_t> rang{c.genre != "piles", nombre_caracteres(phrase)};
            if (!garde || (rang.first && !garde->second.first) ||
                (rang.first == garde->second.first && rang.second >= garde->second.second))
                garde = {{c.genre, rang}};
        }
    }
    if (!garde) return std::nullopt;
    return std::string(garde->first);
}

TEST(GenreDepuisNom, AnswersAsTheScanOfEveryPhrase) {
    std::vector<std::string> phrases;
    for (const auto& c : classes_genres()) {
        std::string_view reste = c.mots;
        while (!reste.empty()) {
            const auto barre = reste.find('|');
            phrases.emplace_back(reste.substr(0, barre));
            reste = barre == std::string_view::npos ? std::string_view() : reste.substr(barre + 1);
        }
    }
    ASSERT_GT(phrases.size(), 300u);
    std::size_t devines = 0;
    for (std::size_t i = 0; i < phrases.size(); ++i) {
        const auto& p = phrases[i];
        const auto& suivante = phrases[(i + 1) % phrases.size()];
        for (const std::string& nom : {p, "x" + p, "Vieux " + p + "s", "é" + p, p + " et " + suivante,
                                      suivante + "-" + p, "Article " + std::to_string(i)}) {
            const auto attendu = genre_par_balayage(nom);
            devines += attendu.has_value();
            EXPECT_EQ(genre_depuis_nom(nom), attendu) << nom;
        }
    }
    EXPECT_GT(devines, phrases.size() * 3);
}

}  // namespace
}  // namespace tarvik::objets
