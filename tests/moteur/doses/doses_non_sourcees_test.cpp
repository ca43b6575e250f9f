/*
 * Checks which doses of an answer verifier_doses_reponse reports as having no backing in the
 * excerpts. Four tests are tables of cases that run through one helper, which builds the passages,
 * makes the call and compares the returned list exactly, so order and repeats count. The cases
 * vary the territory, the answer, the question and the excerpts one at a time, so that
 * neighbouring rows show which input changes the result. The last test leaves the checker aside
 * and runs the underlying dose patterns against pcre2test.
 */
#include "moteur/doses/doses_non_sourcees.h"

#include <gtest/gtest.h>

#include "tests/kit/pcre2test.h"

namespace tarvik::doses {
namespace {

using foyer::Territoire;
using Liste = std::vector<std::string>;


// An entry of attendu is the dose followed by the medicine's name in parentheses, as in "1 g
// (paracétamol)"; an empty list means that nothing is reported. nom only labels a failure.
struct Cas {
    const char* nom;
    Territoire territoire;
    const char* reponse;
    const char* question;
    std::vector<const char*> extraits;
    Liste attendu;
};

// Only the text of each passage is filled in, so these cases say nothing about titles, years or
// document ids. EXPECT_EQ lets the rest of the table run after a failing case.
void verifier(const Cas& c) {
    std::vector<bibliotheque::Passage> p;
    for (const char* t : c.extraits) p.push_back({.texte = t});
    EXPECT_EQ(verifier_doses_reponse(c.territoire, c.reponse, c.question, p), c.attendu) << c.nom;
}

// The per-day scope counts in one direction only: an excerpt with 1 g per day does not back a bare
// 1 g, but an excerpt with a bare 1 g backs 1 g per day. Units are not converted, so 500 mg is
// reported against 0,5 g, while ½ and 0,5 of a tablet are the same amount.
TEST(DosesNonSourcees, France) {
    // A range needs both ends in the excerpt: 1 à 2 comprimés is reported when the excerpt gives 1
    // comprimé. A dose with no medicine beside it takes the one named in the question, and is
    // ignored if there is none. Spoonfuls of sugar are food, not a dose, and a dose repeated for
    // the same medicine is listed once.
    const Cas cas[] = {
        {"meme dose", Territoire::france, "Prenez 1 g de paracétamol.", "", {"Paracétamol : 1 g par prise."}, {}},
        {"extrait par jour", Territoire::france, "Prenez 1 g de paracétamol.", "", {"Paracétamol : 1 g par jour."},
         {"1 g (paracétamol)"}},
        {"reponse par jour", Territoire::france, "Prenez 1 g de paracétamol par jour.", "", {"Paracétamol : 1 g."}, {}},
        {"sans conversion", Territoire::france, "Prenez 500 mg de paracétamol.", "", {"Paracétamol : 0,5 g."},
         {"500 mg (paracétamol)"}},
        {"demi", Territoire::france, "½ comprimé de paracétamol.", "", {"Paracétamol : 0,5 comprimé."}, {}},
        {"aucun medicament", Territoire::france, "Prenez 2 comprimés.", "J'ai mal à la tête.", {}, {}},
        {"sucre", Territoire::france, "Avec le paracétamol, 2 cuillères à café de sucre.", "", {}, {}},
        {"surdose", Territoire::france, "Prenez 400 mg d'ibuprofène.", "",
         {"En cas de surdose d'ibuprofène, 400 mg suffisent à nuire."}, {"400 mg (ibuprofène)"}},
        {"espace insecable", Territoire::france, "Prenez 1\u00a0000 mg de paracétamol.", "", {},
         {"1 000 mg (paracétamol)"}},
        {"intervalle incomplet", Territoire::france, "1 à 2 comprimés de paracétamol.", "",
         {"Paracétamol : 1 comprimé."}, {"1 à 2 comprimés (paracétamol)"}},
        {"intervalle complet", Territoire::france, "1 à 2 comprimés de paracétamol.", "",
         {"Paracétamol : 1 à 2 comprimés."}, {}},
        {"autre medicament", Territoire::france, "Prenez 400 mg d'ibuprofène.", "", {"Paracétamol : 400 mg."},
         {"400 mg (ibuprofène)"}},
        {"une seule fois", Territoire::france, "Paracétamol : 3 g. Encore du paracétamol : 3 g.", "", {},
         {"3 g (paracétamol)"}},
        {"medicament de la question", Territoire::france, "Prenez 3 comprimés.", "Et le paracétamol ?", {},
         {"3 comprimés (paracétamol)"}},
        {"marqueur de citation", Territoire::france, "Prenez 1 g [2] de paracétamol.", "",
         {"Paracétamol : 1 g par prise."}, {}},
    };
    for (const auto& c : cas) verifier(c);
}

// A dose the user wrote in the question is not a source: only an excerpt
// dose of the same medicine backs an answer dose.
TEST(DosesNonSourcees, DoseDeLaQuestionNeSourcePas) {
    // The question writes the brand, yet the report names the substance. The first two cases
    // differ only by the excerpt, which is therefore what clears the dose.
    const Cas cas[] = {
        {"question seule", Territoire::france, "2 comprimés de paracétamol.", "Puis-je donner 2 comprimés de Doliprane ?",
         {}, {"2 comprimés (paracétamol)"}},
        {"avec extrait", Territoire::france, "2 comprimés de paracétamol.", "Puis-je donner 2 comprimés de Doliprane ?",
         {"Paracétamol : 2 comprimés par prise."}, {}},
        {"etats-unis", Territoire::etats_unis, "Take 500 mg of acetaminophen.", "Is 500 mg of acetaminophen safe?",
         {}, {"500 mg (acetaminophen)"}},
    };
    for (const auto& c : cas) verifier(c);
}

// The United Kingdom's excerpts are not consulted: every attached dose is
// reported, even one the question states.
TEST(DosesNonSourcees, RoyaumeUniSignaleToutesLesDoses) {
    // The same answer and excerpt appear under royaume_uni and etats_unis, so the territory alone
    // explains the different results. In the last case "2 500 mg tablets" has to be read as 2
    // tablets of 500 mg: read as 2500 mg, it would not back the answer's 2 tablets.
    const Cas cas[] = {
        {"extrait ignore", Territoire::royaume_uni, "Take 500 mg of acetaminophen.", "",
         {"Acetaminophen: 500 mg per dose."}, {"500 mg (acetaminophen)"}},
        {"question ignoree", Territoire::royaume_uni, "Take 500 mg of acetaminophen.",
         "Is 500 mg of acetaminophen safe?", {}, {"500 mg (acetaminophen)"}},
        {"sans medicament", Territoire::royaume_uni, "Take 2 tablets.", "", {}, {}},
        {"etats-unis source", Territoire::etats_unis, "Take 500 mg of acetaminophen.", "",
         {"Acetaminophen: 500 mg per dose."}, {}},
        {"comptes et dosage", Territoire::etats_unis, "Take 2 tablets of acetaminophen.", "",
         {"Acetaminophen: take 2 500 mg tablets."}, {}},
    };
    for (const auto& c : cas) verifier(c);
}

// A dose written under a brand is checked as its substance's.
TEST(DosesNonSourcees, UneMarqueEstLeNomDeSaSubstance) {
    // Advil at 500 mg and ibuprofen at 500 mg must give the same report, under the substance's
    // name. The 4 hours of the interval are not reported as a dose.
    const Cas cas[] = {
        {"marque us", Territoire::etats_unis, "Advil: 500 mg every 4 hours.", "", {"Ibuprofen: 200 mg every 4 hours."},
         {"500 mg (ibuprofen)"}},
        {"substance us", Territoire::etats_unis, "Ibuprofen: 500 mg every 4 hours.", "",
         {"Ibuprofen: 200 mg every 4 hours."}, {"500 mg (ibuprofen)"}},
        {"marque sourcee", Territoire::etats_unis, "Advil: 200 mg every 4 hours.", "",
         {"Ibuprofen: 200 mg every 4 hours."}, {}},
        {"marque uk", Territoire::royaume_uni, "Nurofen: 200 mg.", "", {"Ibuprofen: 200 mg."}, {"200 mg (ibuprofen)"}},
    };
    for (const auto& c : cas) verifier(c);
}

// pcre2test, which nobody here wrote, finds the same statements in the same
// texts with the three patterns of each territory.
TEST(DosesNonSourcees, MotifsCommePcre2test) {
    // Both languages are mixed on purpose in one list, because each territory's patterns run over
    // all the texts and must also agree with pcre2test on what they do not match.
    const std::vector<std::string> textes = {
        "Prenez 1\u00a0000 mg puis 1,500 mg ou 2 345 mg, soit 1 1/2 comprimé ou ½ cuillère.",
        "Donnez 1 à 2 comprimés, deux gélules ou une dose de 5 ml, 2,5 ml par kg.",
        "Take 2 500 mg tablets or one 200 mg caplet; 1 1/2 teaspoonfuls, 3 cc, 10-20 drops.",
        "Adults: two 325 mg tablets every 4 hours, 4,000 mg daily at most; 15 mcg to 30 mcg.",
        "Vingt gouttes et 3/4 de tasse; 12.5 mg/5 ml; ¾ cup; dix-huit mg; 7 gtts.",
    };
    for (const auto territoire : {Territoire::france, Territoire::etats_unis})
        for (const auto& source : motifs_enonces_doses(territoire)) test::comparer_avec_pcre2test(source, textes);
}

}  // namespace
}  // namespace tarvik::doses
