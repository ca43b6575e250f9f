#include <gtest/gtest.h>

#include "moteur/commun/erreur.h"
#include "moteur/potager/potager_us.h"

namespace tarvik::potager {
namespace {

const std::string refus_zip = "ZIP code not in the USDA hardiness zone list: choose your zone.";

std::string erreur_zip(std::string_view code) {
    try {
        zone_du_code_zip(code);
    } catch (const Erreur& e) {
        return e.what();
    }
    return "trouvé";
}

TEST(ZonesZip, CodesOfTheEmbeddedListGiveTheirHalfZone) {
    const auto z = zone_du_code_zip(" 00501 ");
    EXPECT_EQ(z.zone, "7b");
    EXPECT_EQ(z.minimum_f, 5);
    EXPECT_EQ(z.maximum_f, 10);
    EXPECT_EQ(z.code_zip, "00501");
    EXPECT_EQ(zone_rusticite_en_json(z).dump(),
              R"j({"zone":"7b","minimum_f":5,"maximum_f":10,"code_zip":"00501","source":{"document":"prism-phzm-2023",)j"
              R"j("libelle":"USDA Plant Hardiness Zone Map 2023, zones by ZIP code (PRISM, Oregon State University)",)j"
              R"j("page":1,"article":null}})j");
    for (const char* code : {"01002", "01003", "01005", "01003-1234", "01003-"}) {
        const auto r = zone_du_code_zip(code);
        EXPECT_EQ(r.zone, "6a") << code;
        EXPECT_EQ(r.minimum_f, -10);
        EXPECT_EQ(r.code_zip, std::string(code).substr(0, 5));
    }
    EXPECT_EQ(zone_du_code_zip("01001").zone, "6b");
    EXPECT_EQ(zone_du_code_zip("77095").zone, "9b");
}

TEST(ZonesZip, EveryFailureGivesTheSameSentence) {
    // 01006 lies between two runs; Alaska and Hawaii codes are not in the list.
    for (const char* code : {"01006", "00000", "99999", "99774", "96739", "010031", "0100", "0100a", "01003+1234", ""})
        EXPECT_EQ(erreur_zip(code), refus_zip) << code;
}

TEST(ZonesZip, TheListSkipsLinesThatDoNotRead) {
    const std::string texte =
        "# comment 1 7b\n\n   \n+00501 1 7b extra\nx 1 7b\n01002 4\n 01002\t4  6a\n99999999999 1 7a\n77001 96 9b";
    const auto plages = lire_texte_zones_zip(texte);
    ASSERT_EQ(plages.size(), 3u);
    EXPECT_EQ(plages[0].debut, 501u);
    EXPECT_EQ(plages[1].nombre, 4u);
    EXPECT_EQ(plages[1].zone, "6a");
    EXPECT_EQ(plages[2].zone, "9b");
    EXPECT_EQ(zone_du_code_zip("77096", plages).zone, "9b");
    EXPECT_EQ(lire_zones_zip().size(), 18933u);
}

TEST(ZonesZip, HalfZoneRanges) {
    const struct {
        const char* zone;
        std::optional<std::pair<std::int32_t, std::int32_t>> plage;
    } cas[] = {
        {"1a", std::pair{-60, -55}}, {"7a", std::pair{0, 5}},   {"7b", std::pair{5, 10}}, {"13a", std::pair{60, 65}},
        {"13b", std::pair{65, 70}},  {"07b", std::pair{5, 10}}, {" 7b ", std::pair{5, 10}}, {"+7b", std::pair{5, 10}},
        {"7A", std::nullopt},        {"0a", std::nullopt},      {"14b", std::nullopt},    {"7", std::nullopt},
        {"b", std::nullopt},         {"-7b", std::nullopt},     {"99999999999b", std::nullopt},
    };
    for (const auto& c : cas) EXPECT_EQ(plage_temperature_zone(c.zone), c.plage) << c.zone;
}

TEST(DatesGel, DaysOfTheYearReadAndWrite) {
    EXPECT_EQ(jour_de_l_annee("04-05"), 95);
    EXPECT_EQ(jour_de_l_annee("12-31"), 365);
    EXPECT_EQ(jour_de_l_annee("02-30"), 61);  // the day is not checked against the month
    for (const char* t : {"13-01", "00-05", "04-00", "0405", "04-", "a-05", ""}) EXPECT_EQ(jour_de_l_annee(t), std::nullopt) << t;
    EXPECT_EQ(date_du_jour(95), "April 5");
    EXPECT_EQ(date_du_jour(-23), "December 8");
    EXPECT_EQ(date_du_jour(372), "January 7");
    EXPECT_EQ(date_du_jour(365), "December 31");
}

TableGel table_essai() {
    return lire_texte_table_gel(R"({"extrait_le": "2026-11-23", "zones": [
      {"etat": "AL", "zone": "7b", "section": 3, "stations": 7, "dernier_gel": "04-05", "premier_gel": "10-30"},
      {"etat": "CA", "zone": "10b", "section": 6, "stations": 1, "dernier_gel": "01-06", "premier_gel": "12-31"},
      {"etat": "NV", "zone": "10a", "section": 35, "stations": 1, "dernier_gel": "01-05", "premier_gel": "12-24"},
      {"etat": "TX", "zone": "8a", "section": 46, "stations": 2, "dernier_gel": "0405", "premier_gel": "10-30"}]})");
}

std::vector<std::string> fenetres(const nlohmann::ordered_json& r) {
    std::vector<std::string> v;
    for (const auto& f : r["planter"]) v.push_back(f["groupe"].get<std::string>() + ": " + f["periode"].get<std::string>());
    return v;
}

TEST(CalendrierUs, WindowsFromTheFreezeDates) {
    const auto t = table_essai();
    using V = std::vector<std::string>;
    EXPECT_EQ(fenetres(calendrier_potager_us(t, "AL", "7b", 3)),
              (V{"tres-rustiques: March 8 to March 29", "rustiques: March 22 to April 12"}));
    EXPECT_EQ(fenetres(calendrier_potager_us(t, " al ", "7b", 4)),
              (V{"rustiques: March 22 to April 12", "sensibles: April 19 to April 26",
                 "chaleur: April 26 to May 3, or later"}));
    EXPECT_EQ(fenetres(calendrier_potager_us(t, "AL", "7b", 9)), (V{"automne: September 4 to September 18"}));
    EXPECT_TRUE(fenetres(calendrier_potager_us(t, "AL", "7b", 7)).empty());
    const auto decembre = fenetres(calendrier_potager_us(t, "NV", "10a", 12));
    EXPECT_EQ(decembre, (V{"tres-rustiques: December 8 to December 29", "rustiques: December 22 to January 12"}));
    EXPECT_EQ(fenetres(calendrier_potager_us(t, "NV", "10a", 1))[0], "rustiques: December 22 to January 12");

    const auto ca = calendrier_potager_us(t, "CA", "10b", 12);
    EXPECT_EQ(fenetres(ca)[0], "tres-rustiques: December 9 to December 30");
    EXPECT_EQ(ca["etat"], "CA");
    EXPECT_EQ(ca["gel"]["stations"], 1);
    ASSERT_EQ(ca["hypotheses"].size(), 4u);
    const auto& gel = ca["hypotheses"][0];
    EXPECT_EQ(gel["unite"], "station");
    EXPECT_EQ(gel["citation"], "Zone 10b: last spring freeze January 6, first fall freeze December 31 (median of 1 station).");
    EXPECT_EQ(gel["reference"], "Freeze dates by state and hardiness half-zone (NOAA 1991-2020 normals), section 6");
    EXPECT_EQ(ca["hypotheses"][1]["reference"], "Tarvik calculation choice");
    EXPECT_TRUE(ca["hypotheses"][1]["source"].is_null());
    EXPECT_EQ(ca["hypotheses"][2]["reference"], "USDA, Suburban and Farm Vegetable Gardens (1967), section 2");
    EXPECT_EQ(ca["sans_date"][0]["id"], "ete");
    EXPECT_EQ(ca["mois"], 12);
    EXPECT_EQ(ca["libelle_mois"], "December");
}

TEST(CalendrierUs, RefusalsComeInTheirOrderAndMissingRowsAnswerAMessage) {
    const auto t = table_essai();
    const auto erreur = [&](std::string_view etat, std::string_view zone, std::uint64_t mois) {
        try {
            calendrier_potager_us(t, etat, zone, mois);
        } catch (const Erreur& e) {
            return std::string(e.what());
        }
        return std::string();
    };
    EXPECT_EQ(erreur("Alabama", "7b", 3), "Choose the state of the household (Settings).");
    EXPECT_EQ(erreur("XX", "7B", 0), "Choose the state of the household (Settings).");
    EXPECT_EQ(erreur("AL", "7B", 0), "Unknown hardiness zone: 7B");
    EXPECT_EQ(erreur("AL", "7b", 13), "Invalid month: 13");
    EXPECT_EQ(erreur("tx", "8a", 3), "freeze dates unreadable for TX zone 8a");

    const auto sans = calendrier_potager_us(t, "AL", " 07b ", 3);
    EXPECT_EQ(sans["zone"], "07b");
    EXPECT_EQ(sans["message"], "No NOAA station of Alabama in zone 07b has freeze dates every year: Tarvik shows no "
                               "calendar rather than borrow the dates of another state or zone.");
    EXPECT_TRUE(sans["gel"].is_null() && sans["source"].is_null());
    EXPECT_TRUE(sans["planter"].empty() && sans["hypotheses"].empty());
    EXPECT_EQ(sans["sans_date"].size(), 1u);
}

// No station's half-zone is known, so this version ships the table without
// rows: no state or zone is said to lack stations, and no date is shown for
// freeze dates that are not there.
TEST(CalendrierUs, ATableWithoutRowsSaysThisVersionHasNoFreezeDates) {
    const std::string sans_table =
        "This version of Tarvik has no table of freeze dates by state and hardiness zone: the US planting calendar "
        "will come with the data pack that brings that table. Until then Tarvik shows no planting dates rather than "
        "guess them.";
    ASSERT_TRUE(lire_table_gel().zones.empty());
    const TableGel vide{"2026-11-23", {}};
    for (const TableGel* table : {&lire_table_gel(), &vide}) {
        const auto c = calendrier_potager_us(*table, "DC", "7b", 5);
        EXPECT_EQ(c["message"], sans_table);
        EXPECT_TRUE(c["gel"].is_null() && c["source"].is_null() && c["planter"].empty() && c["hypotheses"].empty());
        EXPECT_EQ(c["sans_date"].size(), 1u);
        const auto catalogue = catalogue_potager_us(*table, "WY", std::nullopt);
        EXPECT_TRUE(catalogue["gels_extraits_le"].is_null());
        EXPECT_EQ(catalogue["message"], sans_table);
        EXPECT_EQ(catalogue["groupes"].size(), 6u);
    }
    // The refusals still come first.
    EXPECT_THROW(calendrier_potager_us(lire_table_gel(), "Alabama", "7b", 3), Erreur);
}

TEST(CataloguesUsUk, FixedChoicesAndTheUkAnswer) {
    const auto us = catalogue_potager_us(table_essai(), " ny ", zone_du_code_zip("01003"));
    EXPECT_EQ(us["zones"].size(), 26u);
    EXPECT_EQ(us["zones"][0], "1a");
    EXPECT_EQ(us["zones"][25], "13b");
    EXPECT_EQ(us["etat"], "NY");
    EXPECT_EQ(us["zone"]["zone"], "6a");
    EXPECT_EQ(us["groupes"].size(), 6u);
    EXPECT_EQ(us["gels_extraits_le"], "2026-11-23");
    EXPECT_TRUE(us["message"].is_null());
    EXPECT_TRUE(catalogue_potager_us(table_essai(), "California", std::nullopt)["etat"].is_null());

    const auto uk = catalogue_potager_uk();
    ASSERT_EQ(uk["apres_inondation"].size(), 4u);
    for (const auto& c : uk["apres_inondation"]) {
        EXPECT_EQ(c["citation"]["source"]["page"], 2);
        EXPECT_TRUE(c["citation"]["source"]["article"].is_null());
    }
    EXPECT_EQ(uk["apres_inondation"][0]["texte"], "Throw away any home-grown produce that has been in contact with flood water.");
    EXPECT_EQ(uk.begin().key(), "message_calendrier");
}

}  // namespace
}  // namespace tarvik::potager
