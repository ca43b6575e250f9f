// Strict reading of law files: every malformed form refuses the whole text
// with a sentence naming the fault; the lenient defaults read as declared.
#include "moteur/juridiction/fiches_loi.h"

#include <gtest/gtest.h>

#include "moteur/commun/texte.h"
#include "tests/kit/kit.h"

namespace tarvik::juridiction {
namespace {

constexpr const char* tete = "juridiction = \"EAW\"\nnom = \"England and Wales\"\n";

// The [[fiches.articles]] header ends the keys of the sheet, so an extra sheet key has to be
// appended to `fiche`, as the a_reverifier and adresses cases do. Both pieces must end with their
// own line break, since none is added.
std::string avec_fiche(std::string_view fiche, std::string_view article) {
    return std::string(tete) + "[[fiches]]\n" + std::string(fiche) + "[[fiches.articles]]\n" + std::string(article);
}

constexpr const char* fiche_ok = "theme = \"couteaux_port\"\nstatut = \"interdit\"\nresume = \"r\"\n";
constexpr const char* article_ok =
    "reference = \"Loi d'essai 2000, s. 1\"\nnumero = \"1\"\nurl = \"https://www.legislation.gov.uk/essai\"\n"
    "version = \"2020-01-01\"\nverifie_le = \"2026-11-23\"\ntexte = '''\nTexte d'essai.\n'''\n";

TEST(LectureLoi, EachMalformedFormRefusesTheTextNamingItsFault) {
    struct Cas {
        std::string texte;
        // Looked up with find, so a case may leave out the list of accepted keys or the position
        // that ends the sentence.
        std::string attendu;  // a piece of the sentence
    };
    const std::string art = article_ok;
    // Keys and status words are compared exactly: "Resume" and "résumé" are undeclared keys, not
    // spellings of `resume`, and "Interdit" is no status. Types are not converted either: an
    // unquoted 2026-11-23 is a TOML date and is refused where a text is expected. The last two
    // cases, a repeated `nom` and an array never closed, fail in the TOML parser, so only the
    // fixed start of the sentence is expected there.
    const Cas cas[] = {
        {"nom = \"England\"\n", "clé « juridiction » manquante dans Juridiction"},
        {std::string(tete) + "fiche = []\n",
         "clé « fiche » non déclarée dans Juridiction (clés admises : juridiction, nom, sources_officielles, agences, "
         "absents, fiches) (ligne 3, colonne 1)"},
        {avec_fiche("theme = \"couteaux_port\"\nstatut = \"interdit\"\n\"résumé\" = \"r\"\n", art),
         "clé « résumé » non déclarée dans Fiche « fiches[0] »"},
        {avec_fiche("theme = \"couteaux_port\"\nstatut = \"interdit\"\nResume = \"r\"\n", art),
         "clé « Resume » non déclarée dans Fiche « fiches[0] »"},
        {avec_fiche("theme = \"couteaux_port\"\nstatut = \"interdit\"\n", art), "clé « resume » manquante dans Fiche « fiches[0] »"},
        {avec_fiche("theme = \"x\"\nstatut = \"Interdit\"\nresume = \"r\"\n", art),
         "« fiches[0].statut » : « Interdit » n'est pas un statut (valeurs admises : autorise, permis, interdit, variable)"},
        {avec_fiche("theme = \"x\"\nstatut = \"interdite\"\nresume = \"r\"\n", art), "« interdite » n'est pas un statut"},
        {avec_fiche("theme = \"x\"\nstatut = \"autorisé\"\nresume = \"r\"\n", art), "« autorisé » n'est pas un statut"},
        {avec_fiche(fiche_ok, "reference = \"r\"\nnumero = 1\nurl = \"u\"\nversion = \"v\"\nverifie_le = \"d\"\ntexte = \"t\"\n"),
         "« fiches[0].articles[0].numero » : un entier au lieu d'un texte"},
        {avec_fiche(fiche_ok, "reference = \"r\"\nnumero = \"1\"\nurl = \"u\"\nversion = \"v\"\nverifie_le = 2026-11-23\ntexte = \"t\"\n"),
         "« fiches[0].articles[0].verifie_le » : une date TOML au lieu d'un texte"},
        {avec_fiche(std::string(fiche_ok) + "a_reverifier = \"true\"\n", art),
         "« fiches[0].a_reverifier » : un texte au lieu d'un booléen"},
        {avec_fiche(std::string(fiche_ok) + "adresses = \"https://a.b\"\n", art),
         "« fiches[0].adresses » : un texte au lieu d'un tableau de textes"},
        {avec_fiche(std::string(fiche_ok) + "adresses = [1]\n", art), "« fiches[0].adresses[0] » : un entier au lieu d'un texte"},
        {std::string(tete) + "[[absents]]\ntheme = \"x\"\n", "clé « motif » manquante dans Absent « absents[0] »"},
        {std::string(tete) + "[agences.armes]\nnom = \"n\"\nurl = \"u\"\nsite = \"s\"\n",
         "clé « site » non déclarée dans Agence « agences.armes » (clés admises : nom, url)"},
        {std::string(tete) + "agences = 3\n", "« agences » : un entier au lieu d'une table"},
        {std::string(tete) + "[[sources_officielles]]\nhote = \"a.gov\"\n",
         "clé « motif » manquante dans SourceOfficielle « sources_officielles[0] »"},
        {std::string(tete) + "nom = \"encore\"\n", "TOML invalide : "},
        {std::string(tete) + "fiches = [\n", "TOML invalide : "},
    };
    for (const Cas& c : cas) {
        const std::string message = test::message_de([&] { lire_juridiction(c.texte); });
        EXPECT_NE(message.find(c.attendu), std::string::npos) << c.texte << "\n→ " << message;
    }
}

// The TOML library quotes the bytes it stopped on: a line break or a byte
// that is not UTF-8 there must not reach the one-line sentence.
TEST(LectureLoi, ASyntaxErrorQuotingTheInputStaysOneLineOfValidText) {
    // The first text breaks off at the line break after `tru`; the second puts there 0xff, which
    // no UTF-8 text contains, and the control byte 0x01.
    for (const std::string& texte : {std::string(tete) + "[[absents]]\na_reverifier = tru\n",
                                    std::string(tete) + "[[absents]]\na_reverifier = tr\xff\x01\n"}) {
        const std::string message = test::message_de([&] { lire_juridiction(texte); });
        EXPECT_TRUE(message.starts_with("TOML invalide : ")) << message;
        // The message must carry neither the line break nor the control byte in raw form; the
        // UTF-8 check below covers 0xff.
        EXPECT_EQ(message.find_first_of("\n\r\x01"), std::string::npos) << message;
        EXPECT_TRUE(est_utf8_valide(message)) << message;
    }
}

TEST(LectureLoi, DefaultsAndKeptTextsReadAsDeclared) {
    const Juridiction nue = lire_juridiction(tete);
    // Only the two keys of `tete` are required: sources, agencies, absences and sheets are all
    // empty when left out.
    EXPECT_EQ(nue, (Juridiction{"EAW", "England and Wales", {}, {}, {}, {}}));

    const Juridiction j = lire_juridiction(
        std::string(tete) + "[[absents]]\ntheme = \"campement\"\nmotif = \"m\"\nadresses = [\"https://a.b\"]\n" +
        "[[fiches]]\ntheme = \"feu_exterieur\"\nstatut = \"variable\"\nresume = \"r\"\nmotif_reverification = \"m\"\n" +
        "[[fiches]]\ntheme = \"couteaux_port\"\nstatut = \"permis\"\nresume = \"r\"\n[[fiches.articles]]\n" +
        "reference = \"r\"\nnumero = \"12\"\ntitre = \"\"\nurl = \"u\"\nversion = \"v\"\nverifie_le = \"d\"\n" +
        "texte = '''\nLigne \\une\n  (2) deux\n'''\n");
    ASSERT_EQ(j.absents.size(), 1u);
    EXPECT_EQ(j.absents[0].adresses, std::vector<std::string>{"https://a.b"});
    EXPECT_FALSE(j.absents[0].a_reverifier);
    ASSERT_EQ(j.fiches.size(), 2u);
    // A sheet without an article is readable; its refusal belongs to the later check, which
    // answers "aucun article cité".
    EXPECT_TRUE(j.fiches[0].articles.empty());
    EXPECT_FALSE(j.fiches[0].a_reverifier);
    // The reason is kept although a_reverifier is absent and so false: the reader does not link
    // the two keys.
    EXPECT_EQ(j.fiches[0].motif_reverification, "m");
    EXPECT_EQ(j.fiches[0].statut, StatutFiche::variable);
    const Article& a = j.fiches[1].articles.at(0);
    EXPECT_EQ(a.titre, "");  // present and empty, not missing
    EXPECT_EQ(a.url_lecture, std::nullopt);
    EXPECT_EQ(a.texte, "Ligne \\une\n  (2) deux\n");  // the line break after the delimiter dropped, backslash kept
}

TEST(LectureLoi, AgenciesAreOrderedByKeyWhateverTheirOrderInTheFile) {
    const Juridiction a = lire_juridiction(std::string(tete) + "[agences.peche]\nnom = \"P\"\nurl = \"p\"\n" +
                                           "[agences.armes]\nnom = \"A\"\nurl = \"a\"\n");
    // Same agencies, opposite order, and an inline table instead of headers: equality shows that
    // neither the order nor the notation reaches the result.
    const Juridiction b = lire_juridiction(std::string(tete) + "agences = { armes = { nom = \"A\", url = \"a\" }, "
                                                               "peche = { nom = \"P\", url = \"p\" } }\n");
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.agences.begin()->first, "armes");
}

}  // namespace
}  // namespace tarvik::juridiction
