/*
 * Checks how an added file becomes passages: decoding bytes to text, cutting text or Markdown into
 * overlapping pieces with page numbers, and getting text out of a PDF through an external program.
 * Many cases are tables of input and expected output. The PDF tests run real processes:
 * ghostscript to make a document, then shell scripts in place of pdftotext, chosen through
 * PELMUN_PDFTOTEXT, that fail, hang, flood or spin.
 */
#include "moteur/bibliotheque/extraction.h"

#include <signal.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "moteur/commun/erreur.h"
#include "moteur/commun/fichiers.h"
#include "tests/kit/kit.h"
#include "tests/kit/outils_externes.h"

namespace tarvik::bibliotheque {
namespace {

using test::DossierTemporaire;
using test::guillemets;
using test::lancer;
using test::message_de;

std::span<const std::uint8_t> octets(std::string_view s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Nine-byte words "m000xxxxx", "m001xxxxx"...: each costs 10 bytes with its space.
std::string mots(int debut, int fin) {
    // The padding makes the words equal in length, so byte counts follow from word counts: n words
    // take 10n - 1 bytes. Numbers must stay below 1000, as 3 - numero.size() is unsigned and would
    // wrap with a fourth digit.
    std::string t;
    for (int i = debut; i < fin; ++i) {
        std::string numero = std::to_string(i);
        if (!t.empty()) t += ' ';
        t += "m" + std::string(3 - numero.size(), '0') + numero + "xxxxx";
    }
    return t;
}

TEST(DecouperEnPassages, FullPassagesOverlapByTheLast200BytesAndShortOnesGo) {
    // A passage under 80 bytes is dropped, one of 80 is kept. In the 1500-byte row the first
    // passage is 120 words, 1199 bytes, and the second restarts at word 100. U+00A0 and U+2003
    // count as blanks, and a run of blanks becomes one space.
    struct Cas {
        std::string nom, texte;
        std::vector<std::string> attendu;
    } cas[] = {
        {"rien", " \n\t ", {}},
        {"79 octets", std::string(79, 'a'), {}},
        {"80 octets", std::string(80, 'a'), {std::string(80, 'a')}},
        // 150 words: words 0-119 reach 1200 bytes; the next starts 20 words (200 bytes) back.
        {"1500 octets", mots(0, 150), {mots(0, 120), mots(100, 150)}},
        {"blancs Unicode", "a\u00A0\u2003b\n\n" + std::string(90, 'c'), {"a b " + std::string(90, 'c')}},
        // A single word past 1200 bytes is a passage of its own; the next starts after it.
        {"mot géant", std::string(1300, 'g') + " " + mots(0, 10), {std::string(1300, 'g'), mots(0, 10)}},
    };
    for (const auto& c : cas) EXPECT_EQ(decouper_en_passages(c.texte), c.attendu) << c.nom;
}

// What iconv makes of a UTF-8 text, as the file a user would add.
std::string iconv(const DossierTemporaire& d, const std::string& texte, const std::string& vers) {
    const auto source = d.ecrire("source.txt", texte);
    const auto sortie = lancer("/usr/bin/iconv -f UTF-8 -t " + vers + " " + guillemets(source.string()));
    EXPECT_EQ(sortie.code, 0) << vers;
    return sortie.texte;
}

// Passages and vectors are all held until the import's one write: a text
// file's size is bounded, and a large one is cut in one pass.
TEST(IndexerFichierPersonnel, ATextFileOver16MiBIsRefusedAndOneBelowIsCutQuickly) {
    std::string texte;
    while (texte.size() < taille_max_texte_importe) texte += "Un mot de plus dans le carnet. ";
    // The loop overshoots; cutting back gives a text of exactly the limit, which must be accepted.
    // One more byte, added below, must be refused.
    texte.resize(taille_max_texte_importe);
    const auto debut = std::chrono::steady_clock::now();
    const auto passages = indexer_fichier_personnel("perso-x", "txt", octets_de(texte));
    EXPECT_LT(std::chrono::steady_clock::now() - debut, std::chrono::seconds(20));
    // Consecutive passages share some bytes, so there must be more of them than the size divided
    // by 1200.
    EXPECT_GT(passages.size(), taille_max_texte_importe / 1200);
    texte += "x";
    EXPECT_EQ(message_de([&] { indexer_fichier_personnel("perso-x", "md", octets_de(texte)); }),
              "Fichier texte trop grand : 16 Mo au plus.");
}

TEST(DecoderTexte, Windows1252AndUtf16WithTheirMarksDecodeAsTheUserWroteThem) {
    DossierTemporaire d;
    const std::string texte = "Réserve d'eau : 2 L par jour, œufs, café à 3 €.\nÇa suffit « trois jours ».\n";
    // With the byte order in its name, iconv writes no mark, so the marked rows below put it in
    // front themselves.
    const std::string le = iconv(d, texte, "UTF-16LE"), be = iconv(d, texte, "UTF-16BE");
    // In the last row the UTF-8 mark settles the encoding: byte FF becomes U+FFFD instead of being
    // read as windows-1252, where it is a letter. The literal is in pieces because a hex escape
    // would take the following b as another digit.
    struct Cas {
        std::string nom, octets, attendu;
    } cas[] = {
        {"UTF-8", texte, texte},
        {"UTF-8 avec marque", "\xEF\xBB\xBF" + texte, texte},
        {"windows-1252", iconv(d, texte, "WINDOWS-1252"), texte},
        {"UTF-16 avec la marque d'iconv", iconv(d, texte, "UTF-16"), texte},
        {"UTF-16LE marqué", "\xFF\xFE" + le, texte},
        {"UTF-16BE marqué", "\xFE\xFF" + be, texte},
        {"marque UTF-8 puis octet invalide", "\xEF\xBB\xBF" "a\xFF" "b", "a\uFFFDb"},
    };
    for (const auto& c : cas) EXPECT_EQ(decoder_texte(octets(c.octets)), c.attendu) << c.nom;
    // Without its mark UTF-16 is not recognised: it reads as windows-1252.
    EXPECT_NE(decoder_texte(octets(le)), texte);
}

std::vector<std::optional<std::uint32_t>> pages_de(const std::vector<PassageExtrait>& passages) {
    std::vector<std::optional<std::uint32_t>> pages;
    for (const auto& p : passages) pages.push_back(p.page);
    return pages;
}

TEST(PassagesDuTexte, NumberedMarkdownSectionsGiveTheirPagesAndPlainTextNone) {
    // 119 bytes, above the 80-byte minimum, so one copy is enough to make a section a passage.
    const std::string long_texte = mots(0, 12);
    // Text before the first numbered heading gives no passage here. A heading without a number, or
    // whose number does not fit 32 bits (4294967296 is 2 to the power 32), stays as text in the
    // current section, while +7 is read as 7. List dashes become bullets, bold marks go, and an
    // image leaves its caption.
    const std::string md = "Avant tout titre : " + long_texte + "\n"
                           "## 1. Premier\r\n" + long_texte + "\n"
                           "## Introduction\n"
                           "## 2. Second\n"
                           "  - **gras** " + long_texte + "\n"
                           "![Carte du quartier](carte.png)\n"
                           "## 4294967296. trop grand\n"
                           "## +7. Septième\n" + long_texte + "\n";
    const auto passages = passages_du_texte(md);
    ASSERT_EQ(pages_de(passages), (std::vector<std::optional<std::uint32_t>>{1, 2, 7}));
    EXPECT_EQ(passages[0].texte, "1. Premier " + long_texte + " Introduction");
    EXPECT_EQ(passages[1].texte,
              "2. Second • gras " + long_texte + " Carte du quartier 4294967296. trop grand");
    EXPECT_EQ(passages[2].texte.find("+7. Septième"), 0u);
    for (const auto& p : passages) EXPECT_FALSE(p.repere);

    // With no numbered heading the sections are not separated: both copies of the text end up in a
    // single passage without a page.
    const auto sans_titres = passages_du_texte("# Titre\n" + long_texte + "\n## Introduction\n" + long_texte);
    ASSERT_EQ(sans_titres.size(), 1u);
    EXPECT_FALSE(sans_titres[0].page);
}

TEST(PagesExtraites, EachFormFeedEndsAPageAndTheLastPieceCounts) {
    // A final form feed leaves an empty last page, and the line break before a form feed is not
    // kept.
    EXPECT_EQ(pages_extraites("un\n\fdeux\n\f"), (std::vector<std::string>{"un", "deux", ""}));
}

// A PostScript document of one page per text, eight words a line.
std::string postscript(const std::vector<std::string>& pages) {
    std::string ps = "%!PS\n/Helvetica findfont 10 scalefont setfont\n";
    for (const auto& page : pages) {
        std::istringstream flux(page);
        std::vector<std::string> lus{std::istream_iterator<std::string>(flux), {}};
        int y = 750;
        // Twenty-two words, as on the pages of the test below, make lines of 8, 8 and 6 at heights
        // 750, 736 and 722. Words go into the PostScript string unescaped, so they must hold no
        // parenthesis or backslash.
        for (std::size_t i = 0; i < lus.size(); i += 8, y -= 14) {
            std::string ligne;
            for (std::size_t k = i; k < std::min(i + 8, lus.size()); ++k) ligne += (k > i ? " " : "") + lus[k];
            ps += "40 " + std::to_string(y) + " moveto (" + ligne + ") show\n";
        }
        ps += "showpage\n";
    }
    return ps;
}

TEST(PassagesDuPdf, AThreePagePdfByGhostscriptGivesPagesOneToThree) {
    DossierTemporaire d;
    test::VariableTemporaire aucun_choix("PELMUN_PDFTOTEXT", std::nullopt);
    const auto ps = d.ecrire("doc.ps", postscript({"Premiere page " + mots(0, 20), "Deuxieme page " + mots(20, 40),
                                                   "Troisieme page " + mots(40, 60)}));
    const auto r = lancer("/usr/bin/ps2pdf " + guillemets(ps.string()) + " " + guillemets((d / "doc.pdf").string()) +
                          " 2>&1");
    ASSERT_EQ(r.code, 0) << "ghostscript missing (run scripts/installer): " << r.texte;
    const auto pdf = lire_fichier(d / "doc.pdf");
    const auto passages = indexer_fichier_personnel("perso-doc", "pdf", pdf);
    ASSERT_EQ(pages_de(passages), (std::vector<std::optional<std::uint32_t>>{1, 2, 3}));
    EXPECT_EQ(passages[0].texte, "Premiere page " + mots(0, 20));
    EXPECT_EQ(passages[2].texte, "Troisieme page " + mots(40, 60));
}

// Reaped, or at least no longer running (a zombie waiting for its reaper).
bool processus_fini(const fs::path& fichier_pid) {
    // A missing or empty pid file leaves 0 and gives false, so a script that did not start is not
    // taken for one that was killed. The wait is 200 times 10 ms, about two seconds.
    int pid = 0;
    std::ifstream(fichier_pid) >> pid;
    if (pid <= 0) return false;
    for (int essai = 0; essai < 200; ++essai) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string champ, etat;
        if (!(stat >> champ)) return true;
        // The program name stands in parentheses and may contain spaces, so the state letter is
        // read from after the closing one.
        std::getline(stat, champ, ')');
        stat >> etat;
        if (etat == "Z" || etat == "X") return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST(PassagesDuPdf, AFailingHangingOrMissingExtractorEndsCleanlyWithItsSentence) {
    DossierTemporaire d;
    const auto script = [&](const std::string& nom, const std::string& corps) {
        const auto chemin = d.ecrire(nom, "#!/bin/sh\n" + corps);
        fs::permissions(chemin, fs::perms::owner_all);
        return chemin.string();
    };
    const std::string pid = (d / "pid").string(), pid_fils = (d / "pid-fils").string();
    const std::string gros(1 << 20, '%');  // more than a pipe holds: the writer must not block or die
    // The script that reads nothing exits with a megabyte still to be sent, and that counts as
    // success. The blocked one leaves a sleep in the background and records its pid too, so the
    // test can see whether the child outlived its shell. The spinning one uses shell built-ins, so
    // the computing time is spent in the shell itself.
    struct Cas {
        std::string nom, programme, attendu;
    } cas[] = {
        {"échoue", script("echoue", "cat >/dev/null\nexit 3\n"), "pdftotext a échoué sur perso-x.pdf"},
        {"ne lit rien et réussit", script("muet", "exit 0\n"), test::sans_erreur},
        {"bloque", script("bloque", "echo $$ > " + pid + "\nsleep 600 &\necho $! > " + pid_fils + "\nwait\n"),
         "pdftotext a dépassé le temps permis sur perso-x.pdf"},
        {"écrit sans fin", script("bavard", "cat >/dev/null\nexec yes\n"), "pdftotext a produit trop de texte sur perso-x.pdf"},
        {"calcule sans fin", script("calcule", "cat >/dev/null\nwhile :; do :; done\n"),
         "pdftotext a dépassé le temps de calcul permis sur perso-x.pdf"},
        {"absent", (d / "absent").string(), "pdftotext est introuvable : installer poppler: No such file or directory"},
    };
    for (const auto& c : cas) {
        test::VariableTemporaire choix("PELMUN_PDFTOTEXT", c.programme);
        const auto debut = std::chrono::steady_clock::now();
        auto limites = limites_pdftotext();
        // The spinning script has one second of computing time and 8 seconds of delay, so the
        // computing limit is reached first. The others have half a second, and both values stay
        // under the 10-second check at the end.
        limites.delai = c.nom == "calcule sans fin" ? std::chrono::seconds(8) : std::chrono::milliseconds(500);
        limites.cpu_secondes = 1;
        limites.sortie_max = 1 << 20;
        EXPECT_EQ(message_de([&] { passages_du_pdf("perso-x", octets(gros), limites); }),
                  c.attendu)
            << c.nom;
        EXPECT_LT(std::chrono::steady_clock::now() - debut, std::chrono::seconds(10)) << c.nom;
    }
    // The document arrives on standard input, named "fd://0": no copy is written for the extractor.
    {
        // The script exits with 9 unless its arguments are exactly these, then copies its input to
        // its output, so the form feed in the text becomes the page break.
        test::VariableTemporaire choix("PELMUN_PDFTOTEXT",
                                       script("par-l-entree", "[ \"$*\" = '-enc UTF-8 fd://0 -' ] || exit 9\ncat\n"));
        const std::string texte = mots(0, 20);
        const auto passages = passages_du_pdf("perso-x", octets(texte + "\f" + texte));
        ASSERT_EQ(pages_de(passages), (std::vector<std::optional<std::uint32_t>>{1, 2}));
        EXPECT_EQ(passages[1].texte, texte);
    }
    // The hanging extractor and what it started were killed.
    EXPECT_TRUE(processus_fini(pid));
    EXPECT_TRUE(processus_fini(pid_fils));
}

}  // namespace
}  // namespace tarvik::bibliotheque
