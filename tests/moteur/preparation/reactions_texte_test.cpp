/*
 * Checks two clean-ups of reply text: stripping emphasis marks from the ends of a string, and
 * renumbering the numbered steps of a multi-line reply while dropping lines that merely say to
 * call the territory's emergency number. The second yields one line per call, so a small helper
 * drains it and the tests compare whole lists of lines.
 */
#include "moteur/preparation/reactions_texte.h"

#include <gtest/gtest.h>

#include <vector>

namespace tarvik::preparation {
namespace {

using foyer::Territoire;

TEST(SansMarquesEmphase, StripsMarksAtBothEndsOnly) {
    const std::pair<const char*, const char*> cas[] = {
        {"**Radio**", "Radio"},           {"_*Eau*_", "Eau"},        {"a*b", "a*b"},
        {"***", ""},                      {"*_ mot _*", " mot "},   {"__Sac__ prêt*", "Sac__ prêt"},
        {"", ""},                         {"sans marque", "sans marque"},
    };
    for (const auto& [entree, attendu] : cas) EXPECT_EQ(sans_marques_emphase(entree), attendu) << entree;
}

std::vector<std::string> nettoyer(const char* texte, Territoire territoire) {
    // The counter and the line reader live outside the call because they carry the state from one
    // line to the next. A dropped line takes no number: in the second case below, the step written
    // "2." comes out as "1.".
    static const Motif etape(R"(^\d+[.)]\s*)");
    LignesReponse lignes(texte);
    int compteur = 0;
    std::vector<std::string> sortie;
    while (auto l = renumeroter_etape(etape, compteur, territoire, lignes)) sortie.push_back(*l);
    return sortie;
}

TEST(RenumeroterEtape, StepsNumberedInOrderAndCallsDropped) {
    EXPECT_EQ(nettoyer("3) Fermer le gaz\nsans numéro\n7. Prendre le sac", Territoire::france),
              (std::vector<std::string>{"1. Fermer le gaz", "sans numéro", "2. Prendre le sac"}));
    // An unconditional call line goes; with a condition word it stays.
    EXPECT_EQ(nettoyer("1. Appelez le 112\n2. Appelez le 112 si quelqu'un est blessé\n3.Partir", Territoire::france),
              (std::vector<std::string>{"1. Appelez le 112 si quelqu'un est blessé", "2. Partir"}));
    EXPECT_EQ(nettoyer("Call 911 now\nCall 911 if someone is hurt", Territoire::etats_unis),
              (std::vector<std::string>{"Call 911 if someone is hurt"}));
    // Another territory's number is not this one's call.
    EXPECT_EQ(nettoyer("Call 911 now", Territoire::royaume_uni), (std::vector<std::string>{"Call 911 now"}));
    // Blank lines are kept: an empty text still yields one empty line.
    EXPECT_EQ(nettoyer("", Territoire::france), (std::vector<std::string>{""}));
    EXPECT_EQ(nettoyer("a\n\nb", Territoire::france), (std::vector<std::string>{"a", "", "b"}));
}

}  // namespace
}  // namespace tarvik::preparation
