#include "moteur/saisie_vocale/jetons.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include "tests/kit/chemins.h"

namespace tarvik::saisie_vocale {
namespace {

std::vector<std::vector<std::string>> lire_table(const std::string& nom) {
    std::ifstream f(tarvik::test::donnees_test() + "/saisie_vocale/" + nom);
    EXPECT_TRUE(f) << nom;
    std::vector<std::vector<std::string>> lignes;
    for (std::string ligne; std::getline(f, ligne);) {
        std::vector<std::string> colonnes;
        std::stringstream flux(ligne);
        for (std::string c; std::getline(flux, c, '\t');) colonnes.push_back(c);
        lignes.push_back(colonnes);
    }
    return lignes;
}

std::string textes(const std::vector<Jeton>& jetons) {
    std::string s;
    for (const Jeton& j : jetons) s += (s.empty() ? "" : "|") + j.texte;
    return s;
}

TEST(JetonsDictee, KeepTheirOffsetsInTheSentenceAsDictated) {
    const std::string phrase = "Périmé le 12/05/2026, 3,5 L";
    const auto jetons = decouper_jetons(phrase);
    struct Attendu {
        const char* texte;
        std::size_t debut, fin;
    };
    const std::vector<Attendu> attendus{{"perime", 0, 8}, {"le", 9, 11},  {"12/05/2026", 12, 22},
                                        {",", 22, 23},     {"3,5", 24, 27}, {"l", 28, 29}};
    ASSERT_EQ(jetons.size(), attendus.size());
    for (std::size_t i = 0; i < attendus.size(); ++i) {
        EXPECT_EQ(jetons[i].texte, attendus[i].texte);
        EXPECT_EQ(jetons[i].debut, attendus[i].debut) << attendus[i].texte;
        EXPECT_EQ(jetons[i].fin, attendus[i].fin) << attendus[i].texte;
    }
    EXPECT_EQ(phrase.substr(jetons[0].debut, jetons[0].fin - jetons[0].debut), "Périmé");
}

TEST(JetonsDictee, LeftmostAlternativeWinsAndSeparatorsVanish) {
    for (const auto& [phrase, attendu] : std::vector<std::pair<std::string, std::string>>{
             {"l’eau", "l|eau"},
             {"l'eau", "l|eau"},
             {"05/2026 2026-05-31 petit-pois 12,5", "05/2026|2026-05-31|petit-pois|12,5"},
             {"SARDINES", "sardines"},
             {"", ""},
             {"  « » - 'x", "x"},
             {"a -b c-", "a|b|c-"}})
        EXPECT_EQ(textes(decouper_jetons(phrase)), attendu) << phrase;
}

TEST(JetonsDictee, SpansAgreeWithPcre2grep) {
    std::ifstream f(tarvik::test::donnees_test() + "/saisie_vocale/phrases.txt");
    std::vector<std::string> phrases;
    for (std::string l; std::getline(f, l);) phrases.push_back(l);
    std::vector<std::vector<std::string>> nos_lignes;
    for (std::size_t n = 0; n < phrases.size(); ++n)
        for (const Jeton& j : decouper_jetons(phrases[n]))
            nos_lignes.push_back({std::to_string(n + 1), std::to_string(j.debut), std::to_string(j.fin - j.debut),
                                  phrases[n].substr(j.debut, j.fin - j.debut)});
    EXPECT_EQ(nos_lignes, lire_table("jetons.tsv"));
}

TEST(RepliJeton, AgreesWithIcuLowerCaseAndTheAccentTable) {
    for (const auto& l : lire_table("replis.tsv")) {
        ASSERT_EQ(l.size(), 2u);
        EXPECT_EQ(replier_jeton(l[0]), l[1]) << l[0];
    }
    // The typographic apostrophe is folded here; the keyword folding would
    // turn it into a space.
    EXPECT_EQ(replier_jeton("L’ÉTÉ"), "l'ete");
}

TEST(Singulier, FrenchStyleRules) {
    for (const auto& [mot, attendu] : std::vector<std::pair<std::string, std::string>>{
             {"sardines", "sardine"}, {"gateaux", "gateau"}, {"eaux", "eau"},   {"chevaux", "cheval"},
             {"bocaux", "bocal"},     {"animaux", "animal"}, {"gaz", "gaz"},    {"riz", "riz"},
             {"os", "os"},            {"noix", "noi"},       {"piles", "pile"}, {"chat", "chat"},
             {"bébé", "bébé"},        {"ées", "ées"},        {"", ""}})
        EXPECT_EQ(singulier(mot), attendu) << mot;
}

TEST(NombreDuMot, DigitsAndWords) {
    struct Cas {
        const char* mot;
        std::optional<double> valeur;
    };
    for (const auto& k : {Cas{"12,5", 12.5}, Cas{"1.000", 1}, Cas{"12/05/2026", std::nullopt}, Cas{"une", 1},
                          Cas{"zero", 0}, Cas{"cents", std::nullopt}, Cas{"quatre-vingts", 80}, Cas{"demie", 0.5},
                          Cas{"dozen", 12}, Cas{"douzaines", std::nullopt}, Cas{"thousand", 1000},
                          Cas{"", std::nullopt}, Cas{"2026-05", std::nullopt}, Cas{"vingts", std::nullopt},
                          Cas{"dix-sept", 17}, Cas{"twenty-five", 25}, Cas{"chat", std::nullopt}})
        EXPECT_EQ(nombre_du_mot(k.mot), k.valeur) << k.mot;
}

std::optional<Quantite> quantite(std::string_view phrase, std::size_t indice = 0) {
    return lire_quantite(decouper_jetons(phrase), indice);
}

TEST(LireQuantite, ReadsSpokenNumbersWhole) {
    struct Cas {
        const char* phrase;
        double valeur;
        std::size_t jetons;
    };
    for (const auto& k : {
             Cas{"vingt et un", 21, 3},           Cas{"un et un", 1, 1},
             Cas{"deux et demi", 2.5, 3},         Cas{"zero cent", 100, 2},
             Cas{"two dozen", 24, 2},             Cas{"deux cents", 200, 2},
             Cas{"deux cent cinquante", 250, 3},  Cas{"soixante et onze", 71, 3},
             Cas{"soixante dix", 70, 2},          Cas{"quatre vingts", 80, 2},
             Cas{"quatre vingt dix", 90, 3},      Cas{"twenty one", 21, 2},
             Cas{"one hundred and fifty", 150, 4}, Cas{"mille deux cents", 1200, 3},
             Cas{"cent un", 101, 2},              Cas{"deux-cent-cinquante", 250, 1},
             Cas{"1 000", 1000, 2},               Cas{"12 345 678 kg", 12345678, 3},
             Cas{"1 0000", 1, 1},                 Cas{"1,5 000", 1.5, 1},
             Cas{"deux douzaines d'oeufs", 24, 2}, Cas{"une douzaine et demie", 12.5, 4},
             Cas{"two and a half", 2.5, 4},       Cas{"un et demi", 1.5, 3},
             Cas{"two and a", 2, 1},              Cas{"one hundred and", 100, 2},
             Cas{"vingt et", 20, 1},              Cas{"cent et un", 101, 3},
             Cas{"deux trois", 2, 1},             Cas{"dix sept", 17, 2},
             Cas{"douze cents", 1200, 2},         Cas{"deux mille vingt-six", 2026, 3},
             Cas{"deux cent mille", 200000, 3},   Cas{"mille mille", 1000, 1},
             Cas{"cent cent", 100, 1},            Cas{"2 douzaines", 24, 2},
             Cas{"3 cents", 300, 2},              Cas{"1,5 kg", 1.5, 1},
             Cas{"demi douzaine", 6, 2},
             Cas{"quatre-vingt-et-un", 81, 1},    Cas{"zero deux", 0, 1},
             Cas{"one thousand and one", 1001, 4}, Cas{"four twenty", 4, 1},
             Cas{"vingt et un enfants", 21, 3},   Cas{"trois et une", 3, 1},
             Cas{"mille et une", 1001, 3},        Cas{"20 et un litres", 21, 3},
             Cas{"deux douzaines et demie", 24.5, 4}, Cas{"12 et demi", 12.5, 3},
         }) {
        const auto q = quantite(k.phrase);
        ASSERT_TRUE(q) << k.phrase;
        EXPECT_EQ(q->valeur, k.valeur) << k.phrase;
        EXPECT_EQ(q->jetons, k.jetons) << k.phrase;
    }
    for (const char* rien : {"cents", "et un", "", "chat deux", "douzaines", "vingts", "vingt-et", "deux-chats"})
        EXPECT_FALSE(quantite(rien)) << rien;
    EXPECT_FALSE(quantite("deux", 1));
    EXPECT_EQ(quantite("des chats, vingt-deux chiens", 3)->valeur, 22);
}

TEST(LireQuantite, EverySpellingOfNum2wordsReadsBackWhole) {
    const auto table = lire_table("nombres.tsv");
    ASSERT_EQ(table.size(), 3003u);
    for (const auto& l : table) {
        const auto jetons = decouper_jetons(l[2]);
        const auto q = lire_quantite(jetons, 0);
        ASSERT_TRUE(q) << l[1] << " " << l[2];
        EXPECT_EQ(q->valeur, std::stod(l[0])) << l[1] << " " << l[2];
        EXPECT_EQ(q->jetons, jetons.size()) << l[1] << " " << l[2];
    }
}

TEST(MoisEtAnnees, FoldedNamesAndBoundedYears) {
    EXPECT_EQ(mois_du_mot(replier_jeton("Février")), 2);
    EXPECT_EQ(mois_du_mot(replier_jeton("août")), 8);
    EXPECT_EQ(mois_du_mot("december"), 12);
    EXPECT_EQ(mois_du_mot("dec"), std::nullopt);
    EXPECT_EQ(annee_du_mot("2000"), 2000);
    EXPECT_EQ(annee_du_mot("2100"), 2100);
    for (const char* non : {"2101", "99", "1999", "２０２６", "20a6", "02026"}) EXPECT_EQ(annee_du_mot(non), std::nullopt) << non;
}

TEST(Calendrier, BoundsAndLeapYears) {
    EXPECT_EQ(date_iso(2024, 2, 29), "2024-02-29");
    EXPECT_EQ(date_iso(2025, 2, 29), std::nullopt);
    EXPECT_EQ(fin_de_mois(2100, 2), "2100-02-28");
    EXPECT_EQ(fin_de_mois(2000, 2), "2000-02-29");
    for (const auto& [a, m, j] : std::vector<std::tuple<std::int64_t, std::int64_t, std::int64_t>>{
             {1999, 12, 31}, {2101, 1, 1}, {2026, 0, 1}, {2026, 13, 1}, {2026, 4, 31}, {2026, 1, 0},
             {99999999999, 1, 1}, {-2026, 1, 1}})
        EXPECT_EQ(date_iso(a, m, j), std::nullopt) << a << "-" << m << "-" << j;
    EXPECT_EQ(fin_de_mois(2026, 13), std::nullopt);
}

TEST(Calendrier, AgreesWithPythonCalendarFor2000To2100) {
    const auto table = lire_table("calendrier.tsv");
    ASSERT_EQ(table.size(), 101u * 12u);
    for (const auto& l : table) {
        const int a = std::stoi(l[0]), m = std::stoi(l[1]), n = std::stoi(l[2]);
        char attendu[11];
        std::snprintf(attendu, sizeof attendu, "%04d-%02d-%02d", a, m, n);
        EXPECT_EQ(fin_de_mois(a, m), attendu);
        EXPECT_EQ(date_iso(a, m, n), attendu);
        EXPECT_EQ(date_iso(a, m, n + 1), std::nullopt) << attendu;
    }
}

TEST(PrepositionsMajusculesUnites, Tables) {
    EXPECT_EQ(classe_preposition(replier_jeton("à")), 0);
    EXPECT_EQ(classe_preposition("en"), 0);
    EXPECT_EQ(classe_preposition("sous"), 1);
    EXPECT_EQ(classe_preposition("inside"), 1);
    EXPECT_EQ(classe_preposition("sur"), 2);
    EXPECT_EQ(majuscule_initiale("straße"), "Straße");
    EXPECT_EQ(majuscule_initiale("ßa"), "SSa");
    EXPECT_EQ(majuscule_initiale("élan vital"), "Élan vital");
    EXPECT_EQ(majuscule_initiale(""), "");
    EXPECT_EQ(unite_du_mot("bocaux"), "bocal");
    EXPECT_EQ(unite_du_mot("sac"), std::nullopt);
    EXPECT_EQ(unite_du_mot("boites"), "boîte");
    EXPECT_EQ(unite_du_mot("pieces"), "unité");
    EXPECT_EQ(unite_du_mot("l"), "L");
    EXPECT_EQ(unite_du_mot("L"), std::nullopt);  // forms are folded
}

}  // namespace
}  // namespace tarvik::saisie_vocale
