/*
 * Turns the bytes of a PDF or a text file into passages. A PDF is piped through pdftotext and
 * split into pages; other content is decoded to UTF-8 and split at its numbered headings, if it
 * has some. Both paths clean the text and then cut it with the same function, each page or section
 * apart, so that a passage carries one page number or none. No state is kept between calls.
 */
#include "moteur/bibliotheque/extraction.h"

#include <unicode/unistr.h>

#include <csignal>
#include <cstdlib>
#include <limits>

#include "moteur/assistant/motifs_partages.h"
#include "moteur/commun/erreur.h"
#include "moteur/commun/erreurs_partagees.h"
#include "moteur/commun/programme_externe.h"
#include "moteur/commun/texte.h"

namespace tarvik::bibliotheque {

namespace {

constexpr std::string_view marque_utf8 = "\xEF\xBB\xBF";

std::string depuis_page_de_code(std::span<const std::uint8_t> octets, const char* page_de_code) {
    // ICU takes a 32-bit length, so the input must be bounded beforehand;
    // indexer_fichier_personnel does it with its size limit on text.
    const icu::UnicodeString u(reinterpret_cast<const char*>(octets.data()), static_cast<int32_t>(octets.size()),
                               page_de_code);
    std::string sortie;
    u.toUTF8String(sortie);
    return sortie;
}

// The number of a "## <n>. " heading line: an optional "+", decimal
// digits within 32 bits, then ". ".
std::optional<std::uint32_t> numero_de_section(std::string_view ligne) {
    if (!ligne.starts_with("## ")) return std::nullopt;
    std::size_t i = 3;
    if (i < ligne.size() && ligne[i] == '+') ++i;
    const std::size_t debut = i;
    std::uint64_t n = 0;
    while (i < ligne.size() && ligne[i] >= '0' && ligne[i] <= '9') {
        n = n * 10 + static_cast<std::uint64_t>(ligne[i] - '0');
        // Checked after each digit, so the 64-bit `n` cannot wrap however long the run is: "##
        // 4294967296. " is refused as soon as its last digit is added.
        if (n > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
        ++i;
    }
    // "## 12. Titre" gives 12 and "## +7. Titre" gives 7; "## . Titre" has no digit and "##
    // 12.Titre" no space after the dot, so neither is a heading.
    if (i == debut || ligne.substr(i, 2) != ". ") return std::nullopt;
    return static_cast<std::uint32_t>(n);
}

// A section line as it is stored: headings' "#" and the indent gone, an
// image reduced to its alternative text, a "- " item made "• ", no "**".
std::string ligne_de_section(std::string_view ligne) {
    // A line made only of "#" finds no other character; the min then removes it whole instead of
    // passing npos.
    ligne.remove_prefix(std::min(ligne.find_first_not_of('#'), ligne.size()));
    const std::string_view rognee = rogner_blancs_vue(ligne);
    // Only the leading blanks go: the trimmed view serves to find where the text starts, and the
    // line is kept from there to its end.
    ligne = rognee.empty() ? std::string_view() : ligne.substr(static_cast<std::size_t>(rognee.data() - ligne.data()));
    std::string sortie;
    // "![Plan](a.png) suite" gives "Plan": what follows the alternative text is dropped.
    if (const auto fin = ligne.find("](", 2); ligne.starts_with("![") && fin != std::string_view::npos) {
        sortie = ligne.substr(2, fin - 2);
    } else if (ligne.starts_with("- ")) {
        sortie = "• ";
        sortie += ligne.substr(2);
    } else {
        sortie = ligne;
    }
    for (std::size_t p; (p = sortie.find("**")) != std::string::npos;) sortie.erase(p, 2);
    sortie += '\n';
    return sortie;
}

std::vector<PassageExtrait> sans_page(const std::vector<std::string>& textes) {
    std::vector<PassageExtrait> passages;
    for (const auto& t : textes) passages.push_back({t, std::nullopt, std::nullopt});
    return passages;
}

}  // namespace

std::vector<std::string> decouper_en_passages(std::string_view texte) {
    // Words are runs between the single spaces of the reduced text, found by
    // position: a book is not held a second time as millions of strings.
    const std::string reduit = reduire_blancs(texte);
    const std::string_view r = reduit;
    const auto fin_du_mot = [&](std::size_t debut) { return std::min(r.find(' ', debut), r.size()); };
    std::vector<std::string> passages;
    std::size_t debut = 0;  // where the passage's first word starts
    while (debut < r.size()) {
        // Words up to 1200 bytes with their spaces, or to the last one.
        std::size_t dernier = debut, fin = fin_du_mot(debut);
        // `total` counts one space per word, and the word that takes it to 1200 is still included.
        // With 9-byte words it stops at 120 words, a passage of 1199 bytes.
        for (std::size_t total = fin - debut + 1; total < 1200 && fin < r.size();) {
            dernier = fin + 1;
            fin = fin_du_mot(dernier);
            total += fin - dernier + 1;
        }
        // Only the last piece of a text can be this short, so a page or section under 80 bytes
        // yields no passage.
        if (fin - debut >= 80) passages.emplace_back(r.substr(debut, fin - debut));
        if (fin == r.size()) break;
        // A single word of 1199 bytes or more filled the passage: there is no later word to step
        // back from, so go on after it.
        if (dernier == debut) {
            debut = fin + 1;
            continue;
        }
        // The next one starts again about 200 bytes back, never before the second word.
        const std::size_t second = fin_du_mot(debut) + 1;
        std::size_t j = dernier;
        // Steps back a word at a time until 200 bytes are repeated. With 9-byte words that is 20
        // words, so the next passage starts 100 words after this one. Stopping at the second word
        // makes `debut` advance on every round, which is what ends the outer loop.
        for (std::size_t retour = 0; j > second;) {
            retour += fin_du_mot(j) - j + 1;
            if (retour >= 200) break;
            // j - 1 is the space before the current word, so the search starts at j - 2, the end
            // of the previous word, to find where that one begins.
            const std::size_t espace = r.rfind(' ', j - 2);
            j = espace == std::string_view::npos ? 0 : espace + 1;
        }
        debut = j;
    }
    return passages;
}

std::vector<std::string> pages_extraites(std::string_view sortie) {
    std::vector<std::string> pages;
    for (std::size_t i = 0;;) {
        const std::size_t fin = sortie.find('\f', i);
        // Empty pages are kept, because passages_du_pdf derives the page number from the position:
        // "A\f\fB" gives three pages and B stays page 3.
        pages.push_back(assistant::nettoyer_texte_extrait(sortie.substr(i, fin == std::string_view::npos ? fin : fin - i)));
        if (fin == std::string_view::npos) break;
        i = fin + 1;
    }
    return pages;
}

std::vector<PassageExtrait> passages_d_une_page(const std::vector<std::pair<std::uint32_t, std::string>>& sections) {
    std::vector<PassageExtrait> passages;
    // Each section is cut by itself, so neither a passage nor its overlap runs into the next
    // section's number.
    for (const auto& [page, texte] : sections)
        for (auto& p : decouper_en_passages(assistant::nettoyer_texte_extrait(texte)))
            passages.push_back({std::move(p), std::nullopt, page});
    return passages;
}

std::string decoder_texte(std::span<const std::uint8_t> octets) {
    const std::string_view texte(reinterpret_cast<const char*>(octets.data()), octets.size());
    const bool marque = texte.starts_with(marque_utf8);
    // Valid UTF-8 is tried first; this cannot hide a UTF-16 mark, since the bytes FF and FE never
    // occur in valid UTF-8.
    if (est_utf8_valide(texte)) return std::string(marque ? texte.substr(3) : texte);
    // The mark says UTF-8, so damaged bytes are replaced rather than the whole text being read as
    // windows-1252.
    if (marque) return utf8_avec_remplacement(texte.substr(3));
    if (texte.starts_with("\xFF\xFE")) return depuis_page_de_code(octets.subspan(2), "UTF-16LE");
    if (texte.starts_with("\xFE\xFF")) return depuis_page_de_code(octets.subspan(2), "UTF-16BE");
    return depuis_page_de_code(octets, "windows-1252");
}

std::vector<PassageExtrait> passages_du_texte(std::string_view texte) {
    std::vector<std::pair<std::uint32_t, std::string>> sections;
    // `<=` lets an empty text or a final line break give one last empty line; `fin + 1` then
    // passes the end and stops the loop.
    for (std::size_t i = 0; i <= texte.size();) {
        const std::size_t fin = std::min(texte.find('\n', i), texte.size());
        std::string_view ligne = texte.substr(i, fin - i);
        // Needed for CRLF text: ligne_de_section trims only the start of a line.
        if (ligne.ends_with('\r')) ligne.remove_suffix(1);
        if (const auto numero = numero_de_section(ligne)) sections.emplace_back(*numero, std::string());
        // The heading line is part of its own section. Once there is a numbered heading, the lines
        // before the first one belong to no section and are left out.
        if (!sections.empty()) sections.back().second += ligne_de_section(ligne);
        i = fin + 1;
    }
    if (!sections.empty()) return passages_d_une_page(sections);
    return sans_page(decouper_en_passages(assistant::nettoyer_texte_extrait(texte)));
}

std::string extracteur_pdf() {
    if (const char* choisi = std::getenv("PELMUN_PDFTOTEXT"); choisi && est_utf8_valide(choisi)) return choisi;
    for (const char* chemin : {"/opt/homebrew/bin/pdftotext", "/usr/local/bin/pdftotext"}) {
        // With the error code, a path that cannot be examined counts as absent and the search goes
        // on.
        std::error_code ec;
        if (fs::exists(chemin, ec)) return chemin;
    }
    return "pdftotext";
}

std::vector<PassageExtrait> passages_du_pdf(std::string_view id, std::span<const std::uint8_t> contenu,
                                            const LimitesProgramme& limites) {
    // "fd://0" as the input name makes pdftotext read the document from its
    // standard input: the plain bytes never touch the disk.
    SortieProgramme resultat;
    try {
        resultat = executer_programme(extracteur_pdf(), {"-enc", "UTF-8", "fd://0", "-"}, contenu, limites);
    } catch (const Erreur& e) {
        throw erreur_pdftotext_absent(e);
    }
    const std::string nom = std::string(id) + ".pdf";
    // The specific causes are tested before the exit status, so that the message names the limit
    // reached rather than a general failure.
    if (resultat.expire) throw Erreur("pdftotext a dépassé le temps permis sur " + nom);
    if (resultat.trop_long) throw Erreur("pdftotext a produit trop de texte sur " + nom);
    if (resultat.signal == SIGXCPU || resultat.signal == SIGKILL)
        throw Erreur("pdftotext a dépassé le temps de calcul permis sur " + nom);
    // Out of address space, poppler aborts; so does a failed assertion.
    if (resultat.signal == SIGABRT)
        throw Erreur("pdftotext s'est arrêté sur " + nom + " : mémoire permise dépassée ou document illisible");
    if (resultat.statut != 0) throw Erreur("pdftotext a échoué sur " + nom);
    const auto pages = pages_extraites(utf8_avec_remplacement(resultat.sortie));
    std::vector<PassageExtrait> passages;
    for (std::size_t n = 0; n < pages.size(); ++n)
        for (auto& p : decouper_en_passages(pages[n]))
            passages.push_back({std::move(p), std::nullopt, static_cast<std::uint32_t>(n + 1)});
    return passages;
}

std::vector<PassageExtrait> indexer_fichier_personnel(std::string_view id, std::string_view extension,
                                                      std::span<const std::uint8_t> contenu,
                                                      const LimitesProgramme& limites) {
    if (extension == "pdf") return passages_du_pdf(id, contenu, limites);
    // Checked before decoding, which makes further copies of the text. A PDF is not held to this
    // size; its run is bounded by `limites`.
    if (contenu.size() > taille_max_texte_importe)
        throw Erreur("Fichier texte trop grand : 16 Mo au plus.", "Text file too large: 16 MB at most.");
    return passages_du_texte(decoder_texte(contenu));
}

}  // namespace tarvik::bibliotheque
