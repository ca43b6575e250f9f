/*
 * Checks the table of US states and the list of French metropolitan departments against outside
 * lists: the system's iso-codes JSON for codes and names, and a CSV beside the tests for the FIPS
 * numbers. Each table is rebuilt as a map from code to name and compared whole, so a missing,
 * extra or misspelt entry fails. A map hides order, so order is tested apart, and the lookups by
 * code are then tried on odd input.
 */
#include "moteur/juridiction/etats_us.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include <nlohmann/json.hpp>

#include "moteur/juridiction/choix_territoire.h"
#include "tests/kit/chemins.h"

namespace tarvik::juridiction {
namespace {

// Debian's iso-codes list (package iso-codes): code -> name for the
// subdivisions of `pays` whose type is one of `types`.
std::map<std::string, std::string> subdivisions_iso(const std::string& pays, std::initializer_list<std::string> types) {
    std::ifstream f("/usr/share/iso-codes/json/iso_3166-2.json");
    EXPECT_TRUE(f) << "package iso-codes missing";
    const auto j = nlohmann::json::parse(f);
    std::map<std::string, std::string> trouvees;
    for (const auto& s : j.at("3166-2")) {
        const auto code = s.at("code").get<std::string>();
        // With US the prefix is "US-", so "US-TX" is kept under "TX"; rfind from position 0
        // matches at the start only.
        if (code.rfind(pays + "-", 0) != 0) continue;
        for (const auto& t : types)
            if (s.at("type") == t) trouvees[code.substr(pays.size() + 1)] = s.at("name").get<std::string>();
    }
    return trouvees;
}

TEST(EtatsUs, TableIsTheStatesAndDistrictOfIsoCodesSortedByCode) {
    const auto iso = subdivisions_iso("US", {"State", "District"});
    ASSERT_EQ(iso.size(), 51u);
    std::map<std::string, std::string> table;
    std::string precedent;
    for (const auto& e : table_etats_us()) {
        // Strictly increasing from the empty string: this refuses an empty code, a wrong order and
        // a duplicate, which the map would silently merge.
        EXPECT_LT(precedent, e.code);
        precedent = std::string(e.code);
        table[std::string(e.code)] = std::string(e.nom);
    }
    EXPECT_EQ(table, iso);
}

TEST(EtatsUs, FipsCodesMatchTheCensusList) {
    // The Census list as copied beside the tests (tests/donnees/juridiction/SOURCE.md).
    std::ifstream f(tarvik::test::donnees_test() + "/juridiction/etats_us.csv");
    std::string ligne;
    std::getline(f, ligne);
    std::map<std::string, std::string> recensement;
    while (std::getline(f, ligne)) {
        std::stringstream s(ligne);
        std::string code, nom, fips;
        std::getline(s, code, ',');
        std::getline(s, nom, ',');
        std::getline(s, fips, ',');
        recensement[code] = fips;
    }
    ASSERT_EQ(recensement.size(), 51u);
    // A code absent from the CSV makes operator[] yield an empty string, so the comparison with a
    // FIPS code fails instead of throwing.
    for (const auto& e : table_etats_us()) EXPECT_EQ(recensement[std::string(e.code)], e.fips) << e.code;
    EXPECT_EQ(etat_us("DC")->nom_francais, "district de Columbia");
}

TEST(EtatsUs, LookupTakesTheCodeOnlyInAnyCase) {
    struct Cas {
        const char* texte;
        const char* code;  // nullptr: none
    };
    // Outer blanks, the no-break space included, are trimmed and case is ignored; a blank inside,
    // a full name or a territory finds nothing.
    for (const Cas& k : {Cas{"tx", "TX"}, Cas{" TX ", "TX"}, Cas{"Tx", "TX"}, Cas{"\u00a0wy\t", "WY"},
                         Cas{"Texas", nullptr}, Cas{"T X", nullptr}, Cas{"", nullptr}, Cas{"PR", nullptr},
                         Cas{"GU", nullptr}}) {
        const auto* e = etat_us(k.texte);
        ASSERT_EQ(e != nullptr, k.code != nullptr) << k.texte;
        if (e) {
            EXPECT_EQ(e->code, k.code);
        }
    }
}

TEST(Departements, TableIsTheMetropolitanDepartmentsOfIsoCodes) {
    const auto iso = subdivisions_iso("FR", {"Metropolitan department"});
    std::map<std::string, std::string> table;
    std::vector<std::string> ordre;
    for (const auto& d : departements()) {
        table[std::string(d.code)] = std::string(d.nom);
        ordre.emplace_back(d.code);
    }
    EXPECT_EQ(table, iso);
    ASSERT_EQ(ordre.size(), 96u);
    // 2A and 2B stand between 19 and 21, where a plain text sort would put them after 29.
    EXPECT_EQ(ordre[18], "19");
    EXPECT_EQ(ordre[19], "2A");
    EXPECT_EQ(ordre[20], "2B");
    EXPECT_EQ(ordre[21], "21");
    EXPECT_TRUE(departement("2A"));
    // Unlike etat_us, this lookup takes the exact code: no change of case, no trimming.
    EXPECT_FALSE(departement("2a"));
    EXPECT_FALSE(departement("20"));
    EXPECT_FALSE(departement(" 75"));
}

}  // namespace
}  // namespace tarvik::juridiction
