#include "moteur/assistant/motifs_partages.h"

#include <gtest/gtest.h>

namespace tarvik::assistant {
namespace {

using foyer::Territoire;

TEST(MotifsPartages, Years) {
    EXPECT_EQ(regex_annees("née en 1987, partie en 2003"), 1987);
    EXPECT_EQ(regex_annees("2150 et 1850"), std::nullopt);
    EXPECT_EQ(regex_annees("ref1999b"), std::nullopt);
    // Arabic-Indic digits match \d but are no decimal year, not even "19".
    EXPECT_EQ(regex_annees("en 19٨٧ puis"), std::nullopt);
}

TEST(MotifsPartages, VitalEmergencyNumbers) {
    struct Cas {
        Territoire t;
        const char* texte;
        std::optional<std::string> numero;
    };
    const Cas cas[] = {
        {Territoire::france, "Mon père ne respire plus !", "le 15 (SAMU) ou le 112"},
        {Territoire::royaume_uni, "Mon père ne respire plus !", "999"},
        {Territoire::etats_unis, "my son is choking", "911"},
        {Territoire::france, "Il saigne du nez", std::nullopt},
        {Territoire::etats_unis, "My son has a nose bleed", std::nullopt},
        {Territoire::france, "saignement de nez puis il saigne beaucoup", "le 15 (SAMU) ou le 112"},
        {Territoire::france, "Elle est coincée sous les décombres", "le 18 (pompiers) ou le 112"},
        {Territoire::france, "Ça sent le gaz : odeur de gaz dans la cuisine", "le 18 (pompiers) ou le 112"},
        {Territoire::france, "Un cambriolage en cours", "le 17 (police) ou le 112"},
        {Territoire::royaume_uni, "there is an intruder", "999"},
        {Territoire::france, "Comment ranger les conserves ?", std::nullopt},
        {Territoire::france, "Il est tombé dans l'escalier", "le 15 (SAMU) ou le 112"},
    };
    for (const auto& k : cas) EXPECT_EQ(regex_urgences_vitales(k.t, k.texte), k.numero) << k.texte;
}

TEST(MotifsPartages, CallsToAnEmergencyNumber) {
    struct Cas {
        Territoire t;
        const char* ligne;
        bool appel;
    };
    const Cas cas[] = {
        {Territoire::france, "Appelez le 18.", true},
        {Territoire::france, "Appelez le 18 si le feu s'étend.", false},
        {Territoire::france, "Appelez un voisin.", false},
        {Territoire::france, "Composer le 112", true},
        {Territoire::royaume_uni, "Call 999 now", true},
        {Territoire::royaume_uni, "Call 911 now", false},
        {Territoire::etats_unis, "Call 1-800-222-1222", false},
        {Territoire::etats_unis, "Dial 911 only in an emergency", false},
    };
    for (const auto& k : cas) EXPECT_EQ(regex_appels(k.t, k.ligne), k.appel) << k.ligne;
}

TEST(MotifsPartages, DictationTokens) {
    std::vector<std::string> jetons;
    const std::string texte = "Le 12/03/2025, 2,5 litres d'eau-de-vie ; 2024-06 fin !";
    for (const auto& c : motif_jetons_dictee().toutes(texte)) jetons.push_back(texte.substr(c.debut, c.fin - c.debut));
    EXPECT_EQ(jetons, (std::vector<std::string>{"Le", "12/03/2025", ",", "2,5", "litres", "d", "eau-de-vie", ";",
                                                 "2024-06", "fin", "!"}));
    EXPECT_EQ(motif_jetons_dictee().source().size(), 101u);
}

TEST(MotifsPartages, ExtractedTextAndStepLists) {
    EXPECT_EQ(nettoyer_texte_extrait("Une ligne coupée par un tiret inter-\r\nrompu\n7\n\nz premier point\nsuite\ufffd\ufffd ici"),
              "Une ligne coupée par un tiret interrompu\n• premier point suite  ici");
    EXPECT_EQ(regex_etapes("1. Couper le gaz\n- fermer la vanne\n2. Sortir"), "1. Couper le gaz, fermer la vanne\n2. Sortir");
    EXPECT_EQ(regex_etapes("**1. Eau :**\nremplir la baignoire\n\n2) Fin."), "1. Eau : remplir la baignoire\n2) Fin.");
    EXPECT_EQ(regex_etapes_courtes(Territoire::france, "1. Sortir\n2. Appeler le 15\nSans numéro\n3. Attendre"),
              "1. Sortir\nSans numéro\n2. Attendre");
}

}  // namespace
}  // namespace tarvik::assistant
