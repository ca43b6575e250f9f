/*
 * Checks the legal material attached to a question for a given territory: themes of United States
 * law, law sheets by jurisdiction, the French sentence that points to local rules, and the law
 * answer for a nation of the United Kingdom. Most tests build a territory with a helper, pass it
 * with the question and one fixed day to references_juridiques, then look at one part of the
 * result. The theme test calls the theme finder directly, and the agency test hands in its own law
 * files as a fourth argument.
 */
#include "moteur/assistant/references_juridiques.h"

#include <gtest/gtest.h>

namespace tarvik::assistant {
namespace {

using Pays = foyer::Territoire;
using Themes = std::vector<std::string_view>;

// The day is passed in rather than read from the clock, so whatever depends on it gives the same
// result whenever the tests run.
constexpr std::string_view aujourd_hui = "2026-12-19";

// The subdivision is a department, a state or a nation according to the country, and the zone a
// county or a council. Left out, they stay empty, which is how the tests express a place that has
// not been chosen.
Territoire territoire(Pays pays, std::optional<std::string> subdivision = std::nullopt,
                      std::optional<std::string> zone = std::nullopt) {
    return {pays, std::move(subdivision), std::move(zone)};
}

TEST(ReferencesJuridiques, UnitedStatesThemesOfAQuestion) {
    // The lists are compared with their order. A place can add a theme or replace others: a
    // campfire in a national forest gives the general fire theme and the forest one, while
    // foraging there gives the forest theme alone. Rows with an empty list share a word with a
    // theme but ask about something else, such as cooking fish or a mouse trap.
    const std::pair<const char*, Themes> cas[] = {
        // The phrase is taken out before the hunting words are tried.
        {"Where should I store my hunting rifle?", {"armes_stockage"}},
        {"Can I have a campfire?", {"feu_brulage"}},
        {"Can I have a campfire in a national forest?", {"feu_brulage", "forets_nationales_feu"}},
        // A state theme among the keywords: no default.
        {"Can I drive interstate with my rifle?", {"armes_transport", "armes_transport_interetats"}},
        {"Can I take my gun interstate?", {"armes_port", "armes_transport_interetats"}},
        {"Foraging mushrooms in a national forest?", {"forets_nationales_cueillette"}},
        {"Can I pick wild plants?", {"cueillette_privee", "cueillette_etat"}},
        {"Picking berries on my neighbor's land", {"cueillette_privee"}},
        {"Are these berries edible?", {}},
        {"Will I get sued as a good samaritan?", {"secours_bon_samaritain"}},
        {"Do I need a license for LoRa or a ham radio?", {"radio_part15", "radio_amateur"}},
        {"Can I collect rainwater in a rain barrel?", {"eau_pluie"}},
        {"How do I boil rainwater?", {}},
        {"How often must I check my snares?", {"piegeage_pieges", "piegeage_releve"}},
        {"Is a mouse trap legal?", {}},
        {"Can I shoot deer at night with a spotlight?", {"chasse_methodes"}},
        {"Trout fishing with a gill net", {"peche_methodes"}},
        {"How do I cook fish?", {}},
        {"Ma chasse d'eau fuit", {}},
        {"Can I use my gun against an intruder?", {}},
    };
    for (const auto& [question, attendu] : cas) EXPECT_EQ(themes_etats_unis(question), attendu) << question;
}

TEST(ReferencesJuridiques, UnitedStatesSheetsUnderUsAndTheState) {
    const char* question = "Can I have a campfire in a national forest?";
    // The question has two themes, one of state law and one of federal law. With no state chosen,
    // only the federal sheet can be given, and etat_a_choisir tells that a state is still wanted.
    const auto sans_etat = references_juridiques(question, territoire(Pays::etats_unis), aujourd_hui);
    ASSERT_TRUE(sans_etat.lois_etats_unis);
    EXPECT_FALSE(sans_etat.lois_etats_unis->etat);
    EXPECT_TRUE(sans_etat.lois_etats_unis->etat_a_choisir);
    ASSERT_EQ(sans_etat.lois_etats_unis->sujets.size(), 1u);
    EXPECT_EQ(sans_etat.lois_etats_unis->sujets[0].juridiction, "US");
    EXPECT_EQ(sans_etat.lois_etats_unis->sujets[0].theme, "forets_nationales_feu");
    EXPECT_FALSE(sans_etat.lois_royaume_uni);

    // The state code is trimmed and put in capitals before use: " tx " comes back as "TX".
    const auto texas = references_juridiques(question, territoire(Pays::etats_unis, " tx ", "Travis"), aujourd_hui);
    ASSERT_TRUE(texas.lois_etats_unis);
    EXPECT_EQ(texas.lois_etats_unis->etat, "TX");
    EXPECT_FALSE(texas.lois_etats_unis->etat_a_choisir);
    const auto& sujets = texas.lois_etats_unis->sujets;
    // Both themes now have a sheet, the state's before the federal one, in the order the theme
    // finder gives them.
    ASSERT_EQ(sujets.size(), 2u);
    EXPECT_EQ(sujets[0].juridiction, "TX");
    EXPECT_EQ(sujets[0].nom, "Texas");
    EXPECT_EQ(sujets[0].theme, "feu_brulage");
    EXPECT_FALSE(sujets[0].pratique.empty());
    // The embedded files hold absences to verify for these themes.
    ASSERT_TRUE(sujets[0].absence);
    EXPECT_TRUE(sujets[0].a_reverifier);
    EXPECT_EQ(sujets[1].juridiction, "US");
    EXPECT_EQ(sujets[1].nom, "United States");

    // A question without a legal theme leaves the whole block empty, even with a state chosen; it
    // does not give a block with an empty list. The next check is the reverse: a question with
    // themes, under another country.
    EXPECT_FALSE(references_juridiques("How much water per person?", territoire(Pays::etats_unis, "TX"), aujourd_hui)
                     .lois_etats_unis);
    EXPECT_FALSE(references_juridiques(question, territoire(Pays::france, "2A"), aujourd_hui).lois_etats_unis);
}

TEST(ReferencesJuridiques, LocalRulesSentence) {
    // The parts shared by several expected sentences are kept here, so that a row shows what
    // varies: the subject, the name of the place and whom to ask.
    const std::string feu_fr = "l'emploi du feu et le brûlage des végétaux, surtout en période de risque d'incendie";
    const std::string fin_fr =
        ". Ils changent souvent et ne sont pas dans la bibliothèque : renseignez-vous en mairie ou auprès de la "
        "préfecture.";
    const std::string feu_us = "les feux en extérieur et le brûlage, surtout pendant les interdictions liées au risque d'incendie";
    const std::string milieu_us =
        ". Les règles de l'année (saisons, quotas, interdictions de feu du moment) changent souvent et ne sont pas dans "
        "la bibliothèque : renseignez-vous auprès ";
    const std::string agence_feu_us = "du service des forêts de l'État (state forestry agency)";
    struct Cas {
        const char* question;
        Territoire territoire;
        std::optional<std::string> attendu;
    };
    // A known code adds the name, "2A" giving "(Corse-du-Sud, 2A)". The lookup of departments
    // minds the case: "2a" gives the same sentence as no department at all. The county is trimmed,
    // so " Travis " is shown as "Travis" and a zone made of spaces counts as none. Hunting and
    // fishing lead to the same agency, which is therefore named once for both subjects.
    const Cas cas[] = {
        {"Puis-je faire un barbecue ?", territoire(Pays::france, "2A"),
         "Des arrêtés préfectoraux ou municipaux peuvent encadrer " + feu_fr +
             " dans votre département (Corse-du-Sud, 2A)" + fin_fr},
        {"Puis-je faire un barbecue ?", territoire(Pays::france),
         "Des arrêtés préfectoraux ou municipaux peuvent encadrer " + feu_fr + " dans votre département" + fin_fr},
        {"Puis-je faire un barbecue ?", territoire(Pays::france, "2a"),
         "Des arrêtés préfectoraux ou municipaux peuvent encadrer " + feu_fr + " dans votre département" + fin_fr},
        {"Ma chasse d'eau fuit", territoire(Pays::france, "2A"), std::nullopt},
        {"Can we have a bbq?", territoire(Pays::france), std::nullopt},  // English words: not in France
        {"Can we have a barbecue?", territoire(Pays::etats_unis),
         "Les lois de l'État et les règles du comté peuvent encadrer " + feu_us + " dans votre État" + milieu_us +
             agence_feu_us + ", ainsi que du comté."},
        {"Can we have a bbq?", territoire(Pays::etats_unis, "TX", " Travis "),
         "Les lois de l'État et les règles du comté peuvent encadrer " + feu_us +
             " dans votre État (Texas, TX) et votre comté (Travis)" + milieu_us + agence_feu_us + ", ainsi que du comté."},
        {"Hunting and fishing season?", territoire(Pays::etats_unis, "TX", "  "),
         "Les lois de l'État et les règles du comté peuvent encadrer la chasse, ses permis et ses saisons, et le "
         "piégeage, ainsi que la pêche, ses permis, ses saisons et ses quotas dans votre État (Texas, TX)" +
             milieu_us + "de l'agence de l'État chargée de la pêche et de la faune (fish and wildlife agency), ainsi "
                         "que du comté."},
        {"Can we have a barbecue?", territoire(Pays::royaume_uni, "WLS", "Cardiff"),
         "Les agences de la nation, les conseils locaux et les règlements locaux (byelaws) peuvent encadrer les feux "
         "en extérieur et les barbecues, que des règlements locaux (byelaws) interdisent dans certains parcs, forêts "
         "et terres communales dans votre nation (pays de Galles) et votre conseil (Cardiff). Les règles du moment "
         "(dates, licences, interdictions temporaires) changent souvent et ne sont pas dans la bibliothèque : "
         "renseignez-vous auprès du propriétaire ou du gestionnaire du site (parc national, Forestry England, "
         "Forestry and Land Scotland, Natural Resources Wales), ainsi que du conseil."},
    };
    // Both sides are optional, so one comparison covers the wording and the rows where no sentence
    // must appear.
    for (const auto& c : cas)
        EXPECT_EQ(references_juridiques(c.question, c.territoire, aujourd_hui).reglementation_locale, c.attendu)
            << c.question;
}

TEST(ReferencesJuridiques, AStateAgencyOfTheLawFileNamesWhomToAsk) {
    // Holds one small file for Texas, which names an agency for fire and none for fishing. The
    // question below touches both subjects, so one sentence shows the agency of the file and the
    // general wording used when the file has none.
    juridiction::LoisJuridictions us;
    const auto refus = juridiction::ajouter_juridiction_us(us, "TX", R"(juridiction = "TX"
nom = "Texas"

[agences.feu]
nom = "Service forestier d'essai"
url = "https://exemple.org/forets"
)");
    // The returned value is empty on success and otherwise holds the error. Stopping here shows a
    // mistake in the sample file as itself, not as a wrong sentence further down.
    ASSERT_FALSE(refus) << refus->what();
    const juridiction::LoisJuridictions uk;
    const auto r = references_juridiques("Can I have a bonfire, and fish?", territoire(Pays::etats_unis, "TX"),
                                         aujourd_hui, {us, uk});
    ASSERT_TRUE(r.reglementation_locale);
    // Searches for the end of the sentence only; its beginning is covered by the test above. Two
    // different agencies are joined by "ou", and the county closes the list.
    EXPECT_NE(r.reglementation_locale->find("renseignez-vous auprès de Service forestier d'essai "
                                            "(https://exemple.org/forets), ou de l'agence de l'État chargée de la "
                                            "pêche et de la faune (fish and wildlife agency), ainsi que du comté."),
              std::string::npos)
        << *r.reglementation_locale;
}

TEST(ReferencesJuridiques, UnitedKingdomLawAnswerOfTheNation) {
    const auto r = references_juridiques("Can I carry a knife?", territoire(Pays::royaume_uni, "SCT"), aujourd_hui);
    // The expected answer is computed from the same question, nation and day, so this test checks
    // that the result is carried over unchanged and does not depend on the wording of the law
    // files.
    const auto attendu = juridiction::theme_loi_question(juridiction::lois_uk(), "Can I carry a knife?",
                                                         std::string("SCT"), aujourd_hui);
    // Must stop on a mismatch: the block below reads both optionals after testing only the
    // expected one.
    ASSERT_EQ(r.lois_royaume_uni.has_value(), attendu.has_value());
    if (attendu) {
        // Comparing the JSON text covers each field that en_json writes, nested subjects included,
        // without field by field checks.
        EXPECT_EQ(en_json(*r.lois_royaume_uni).dump(),
                  en_json(LoisRoyaumeUni{attendu->nation, attendu->nation_a_choisir, attendu->avertissement,
                                         attendu->sujets})
                      .dump());
        // Two answers with no subjects would compare equal above, so this makes sure that there
        // was something to compare.
        EXPECT_FALSE(r.lois_royaume_uni->sujets.empty());
    }
    EXPECT_FALSE(r.lois_etats_unis);
}

}  // namespace
}  // namespace tarvik::assistant
