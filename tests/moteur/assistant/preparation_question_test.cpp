#include "moteur/assistant/preparation_question.h"

#include <gtest/gtest.h>

#include "tests/moteur/assistant/faux_llama.h"

namespace tarvik::assistant {
namespace {

using nlohmann::json;

TEST(PreparationQuestion, TermesDesManuels) {
    struct Cas {
        const char* question;
        std::vector<std::string> lignes;
    };
    const std::string paracetamol =
        "paracétamol = acetaminophen, US brands Tylenol, Feverall, Mapap, Panadol, Acephen, Pharbetol (over the counter "
        "or prescription only, depending on the product)";
    const Cas cas[] = {
        {"How do I use pool shock to treat water?",
         {"pool shock = granular calcium hypochlorite (HTH), only if that is the product's active ingredient"}},
        {"Canned green beans botulism", {"home canning of vegetables = low-acid vegetables", "green beans = snap beans"}},
        {"Comment régler ma radio LoRa pour paracétamol ?",
         {"Meshtastic, LoRa on 915 MHz = Part 15 unlicensed low-power radio in the 902-928 MHz band (47 CFR Part 15)"}},
        {"How much paracetamol can I take?", {paracetamol}},
        {"How much PARACETAMOL can I take?", {paracetamol}},
        {"How much acetaminophen can I take?", {}},
        {"Is codeine or lindane ok for my kids?", {}},
        {"Is DDT safe in the house?", {"DDT = clofenotane (not marketed in the United States)"}},
        {"What is co-codamol?", {"co-codamol = acetaminophen / codeine (prescription status not verified)"}},
        {"A SOLAR FLARE and a flooded well", {"flooded well = a well on your property that has been flooded, well water",
                                              "solar storm, solar flare = space weather"}},
    };
    for (const auto& c : cas) EXPECT_EQ(termes_des_manuels(c.question), c.lignes) << c.question;

    const std::string q = "How do I use pool shock to treat water?";
    EXPECT_EQ(question_de_recherche(q, termes_des_manuels(q)),
              "How do I use pool shock to treat water? (pool shock = granular calcium hypochlorite (HTH), only if that "
              "is the product's active ingredient)");
    EXPECT_EQ(question_de_recherche("Canned green beans botulism", termes_des_manuels("Canned green beans botulism")),
              "Canned green beans botulism (home canning of vegetables = low-acid vegetables; green beans = snap beans)");
    EXPECT_EQ(question_de_recherche("eau", {}), "eau");
}

TEST(PreparationQuestion, MedicamentsDeLaQuestion) {
    const auto m = medicaments_de_la_question("Tylenol or acetaminophen, then co-codamol and Tylenol again");
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[0].nom, "Tylenol");
    EXPECT_EQ(m[0].generique_us, "acetaminophen");
    EXPECT_EQ(m[0].rxcui, "161");
    EXPECT_EQ(m[0].date_verification, "2026-11-23");
    EXPECT_EQ(m[0].delivrance, doses::Delivrance::les_deux);
    EXPECT_EQ(m[1].nom, "co-codamol");
    EXPECT_EQ(m[1].libelle_delivrance, "prescription status not verified");
    EXPECT_FALSE(m[1].rxcui);
    // The longest name wins: "sels de réhydratation orale", not a shorter one inside it.
    const auto sro = medicaments_de_la_question("des sels de rehydratation orale");
    ASSERT_EQ(sro.size(), 1u);
    EXPECT_EQ(sro[0].nom, "sels de réhydratation orale");
    EXPECT_EQ(libelle_delivrance(doses::Delivrance::sur_ordonnance), "prescription only");
    EXPECT_EQ(libelle_delivrance(doses::Delivrance::sans_ordonnance), "over the counter");
}

TEST(PreparationQuestion, Langue) {
    const std::pair<const char*, bool> cas[] = {
        {"What should I do?", true},          {"Que faire ?", false},    {"Comment purifier l'eau", false},
        {"Purifier eau", false},              {"Café?", false},          {"It's cold", true},
        {"I'd like water", true},             {"CAFÉ", false},           {"Where is the well", true},
        {"Water, filter de sable", false},    {"", false},               {"You’re safe", true},
        {"ÉTÉ hot", false},                   {"ŒUVRE", false},
    };
    for (const auto& [question, anglais] : cas) EXPECT_EQ(question_en_anglais(question), anglais) << question;
}

TEST(PreparationQuestion, Invites) {
    EXPECT_EQ(invite_reecriture_anglaise.size(), 433u);
    EXPECT_EQ(invite_traduction_francaise.size(), 602u);
    const auto m = message_utilisateur("Quoi ?");
    EXPECT_EQ(m.role, "user");
    EXPECT_EQ(m.content, "Quoi ?");
    EXPECT_EQ(message_systeme("x").role, "system");
}

TEST(PreparationQuestion, Reformulation) {
    test::FauxLlama faux;
    const ServeurLlama serveur =
        lancer_llama_server(faux.modele, test::port_libre(), ModeServeur::Discussion, {}, faux.journal());

    faux.scenario({{"discussion", {{"entier", "  pool shock granular chlorine \r\nExplanation: …"}}}});
    auto r = reformuler_question(serveur, "How do I use pool shock?");
    EXPECT_EQ(r.reecriture, "pool shock granular chlorine");
    EXPECT_FALSE(r.traduction);
    auto requetes = faux.requetes();
    ASSERT_FALSE(requetes.empty());
    auto corps = json::parse(requetes.back()["corps"].get<std::string>());
    EXPECT_EQ(corps["messages"][0]["content"], std::string(invite_reecriture_anglaise));
    EXPECT_EQ(corps["messages"][1], (json{{"content", "How do I use pool shock?"}, {"role", "user"}}));
    EXPECT_EQ(corps["max_tokens"], 80);
    EXPECT_EQ(corps["stream"], false);

    faux.scenario({{"discussion", {{"entier", "How to purify water \r\nsecond"}}}});
    r = reformuler_question(serveur, "Comment purifier l'eau ?");
    EXPECT_EQ(r.traduction, "How to purify water");
    EXPECT_FALSE(r.reecriture);
    corps = json::parse(faux.requetes().back()["corps"].get<std::string>());
    EXPECT_EQ(corps["messages"][0]["content"], std::string(invite_traduction_francaise));

    faux.scenario({{"discussion", {{"statut", 500}, {"message", "plus de mémoire"}}}});
    EXPECT_EQ(test::message_erreur([&] { reformuler_question(serveur, "Que faire ?"); }),
              serveur.url() + "/v1/chat/completions: status code 500: plus de mémoire");
}

TEST(MedicamentsBritanniques, TheLongestNameWinsAndEachMedicineComesOnce) {
    const struct {
        const char* texte;
        std::vector<std::pair<std::string, std::string>> attendu;  // cite, UK name
    } cas[] = {
        {"Tylenol or paracetamol?", {{"tylenol", "paracetamol"}}},
        {"Du Spasfon Lyoc ou du spasfon", {{"spasfon lyoc", "phloroglucinol"}}},
        {"pepto bismol then pepto", {{"pepto bismol", "bismuth subsalicylate"}}},
        {"Penicillin V, then Benadryl", {{"penicillin v", "penicillin (phenoxymethylpenicillin / benzylpenicillin)"},
                                         {"benadryl", "diphenhydramine"}}},
        {"Acide acétylsalicylique et ibuprofène", {{"acide acetylsalicylique", "aspirin"}, {"ibuprofene", "ibuprofen"}}},
        {"co-trimoxazole", {{"co trimoxazole", "co-trimoxazole"}}},
        {"no medicine here", {}},
    };
    for (const auto& c : cas) {
        std::vector<std::pair<std::string, std::string>> trouve;
        for (const auto& e : medicaments_britanniques(c.texte)) trouve.emplace_back(e.cite, e.nom_royaume_uni);
        EXPECT_EQ(trouve, c.attendu) << c.texte;
    }
    const auto benadryl = medicaments_britanniques("benadryl");
    ASSERT_EQ(benadryl.size(), 1u);
    EXPECT_EQ(benadryl[0].remarque, "UK products sold as Benadryl usually contain acrivastine or cetirizine, not "
                                    "diphenhydramine; check the active ingredient on the packet.");
    EXPECT_FALSE(medicaments_britanniques("aspirin")[0].remarque);
}

}  // namespace
}  // namespace tarvik::assistant
