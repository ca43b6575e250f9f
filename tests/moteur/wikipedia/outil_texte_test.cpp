/*
 * Runs the text subcommands on in-memory streams and checks what they return and write. `lancer`
 * passes one argument list and one input string to commande_texte_zim and gathers its status,
 * output and error text in a `Sortie`, so neither test touches a file or a process. The status
 * separates a run that worked (0), wrong operands (2) and arguments the command does not take (no
 * value).
 */
#include <gtest/gtest.h>

#include <sstream>

#include "tests/outils/zim_texte.h"

namespace tarvik::outils {
namespace {

struct Sortie {
    std::optional<int> statut;
    std::string sortie;
    std::string erreurs;
};

Sortie lancer(const std::vector<std::string>& arguments, const std::string& entree) {
    std::istringstream in(entree);
    std::ostringstream out, err;
    const auto statut = commande_texte_zim(arguments, in, out, err);
    return {statut, out.str(), err.str()};
}

TEST(OutilTexte, EachSubcommandTurnsStandardInputIntoItsResult) {
    // At 90 bytes the paragraph is long enough to be kept as a passage, while the line "Eau",
    // equal to the title operand, leaves the lead.
    const std::string paragraphe = std::string(90, 'p');
    const struct {
        std::vector<std::string> arguments;
        std::string entree;
        std::string sortie;
    } cas[] = {
        {{"texte"}, "<head><title>T</title></head><body><p>a&lt;b</p><p>c</p></body>", "a<b\nc"},
        {{"corps"}, "<head></head><body class=\"x\"><p>a</p></body>", "<p>a</p>"},
        {{"plier"}, "L’Élève_Straße\n", "l'eleve strasse\n"},
        {{"passages", "Eau"}, "<p>Eau</p><p>" + paragraphe + "</p><h2>Usage \"x\"</h2><p>" + paragraphe + "</p>",
         "[{\"libelle\":null,\"texte\":\"" + paragraphe + "\"},{\"libelle\":\"Usage \\\"x\\\"\",\"texte\":\"" +
             paragraphe + "\"}]\n"},
        {{"passages", "Eau"}, "", "[]\n"},
        // Bytes that are no UTF-8 come out as U+FFFD rather than failing the dump.
        {{"passages", "T"}, "<p>" + paragraphe + "\xff</p>", "[{\"libelle\":null,\"texte\":\"" + paragraphe + "\uFFFD\"}]\n"},
    };
    for (const auto& c : cas) {
        const Sortie s = lancer(c.arguments, c.entree);
        EXPECT_EQ(s.statut, 0) << c.arguments[0];
        EXPECT_EQ(s.sortie, c.sortie) << c.arguments[0];
        EXPECT_EQ(s.erreurs, "");
    }
}

TEST(OutilTexte, WrongOperandsGiveUsageAndOtherSubcommandsAreLeftAlone) {
    // `passages` takes exactly one operand, the title, and `texte` takes none.
    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{{"passages"}, {"passages", "a", "b"}, {"texte", "page.html"}}) {
        const Sortie s = lancer(arguments, "<p>x</p>");
        EXPECT_EQ(s.statut, 2) << arguments[0];
        EXPECT_EQ(s.sortie, "");
        EXPECT_EQ(s.erreurs.rfind("usage : ", 0), 0u) << s.erreurs;
    }
    // An empty status, unlike 2, leaves the arguments free for another handler.
    EXPECT_EQ(lancer({"lister"}, "").statut, std::nullopt);
    EXPECT_EQ(lancer({}, "").statut, std::nullopt);
}

}  // namespace
}  // namespace tarvik::outils
