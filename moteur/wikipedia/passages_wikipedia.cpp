// Wikipedia excerpts for the assistant: candidates by title and by full
// text, articles deduplicated by folded title, passages filtered for doses
// and scored by the question's stems on folded text with substring tests.
#include "moteur/wikipedia/passages_wikipedia.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <set>

#include "moteur/base/sqlite.h"
#include "moteur/commun/texte.h"
#include "moteur/wikipedia/mots_vides.h"
#include "moteur/wikipedia/passages_article.h"
#include "moteur/wikipedia/texte_html.h"

namespace tarvik::wikipedia {

namespace {

// Distinct articles for one question, counted over all the chosen archives together; with three
// passages from each, an answer holds at most 18 passages.
constexpr std::size_t articles_max = 6;
constexpr std::size_t passages_par_article = 3;
// Rows taken from the full-text index of each archive, not from all archives together.
constexpr std::int64_t resultats_plein_texte = 3;
// In bytes of HTML, so the cut may fall inside a character; `est_homonymie` repairs the text after
// cutting.
constexpr std::size_t octets_homonymie = 20'000;
constexpr std::size_t racine_caracteres = 6;

// Compared with a lower-cased word whose apostrophes are already straight. Each entry ends at its
// apostrophe and none begins another, so their order does not matter.
constexpr std::array<std::string_view, 11> elisions = {"l'", "d'", "j'", "qu'", "s'", "n'",
                                                       "c'", "m'", "t'", "jusqu'", "lorsqu'"};

// Must be written in lower case with the straight apostrophe, since the page is brought to that
// form before the search.
constexpr std::array<std::string_view, 6> marques_homonymie = {
    "page d'homonymie", "peut désigner", "peut faire référence", "may refer to:", "may also refer to:",
    "may stand for:"};

// The next code point of `texte` from `i` (advanced past it); a negative
// value for bytes that are no character.
UChar32 suivant(std::string_view texte, std::size_t& i) {
    // `i` must be below the size: U8_NEXT reads a byte before it compares the offset with the
    // length. Its offsets are signed 32-bit numbers, hence the clamped length.
    const auto* octets = reinterpret_cast<const std::uint8_t*>(texte.data());
    const auto n = static_cast<std::int32_t>(std::min<std::size_t>(texte.size(), std::numeric_limits<std::int32_t>::max()));
    auto k = static_cast<std::int32_t>(i);
    UChar32 c = 0;
    U8_NEXT(octets, k, n, c);
    i = static_cast<std::size_t>(k);
    return c;
}

// `texte` cut into the maximal runs of characters that `garde` accepts.
template <typename Garde>
std::vector<std::string> decouper(std::string_view texte, Garde garde) {
    // Bytes that are no character end a run just as a refused character does, and never reach a
    // word.
    std::vector<std::string> mots;
    std::string courant;
    for (std::size_t i = 0; i < texte.size();) {
        const std::size_t debut = i;
        const UChar32 c = suivant(texte, i);
        if (c >= 0 && garde(static_cast<char32_t>(c))) {
            // The source bytes are copied rather than the code point encoded again, so case and
            // accents stay as they were.
            courant.append(texte.substr(debut, i - debut));
        } else if (!courant.empty()) {
            mots.push_back(std::move(courant));
            // A moved-from string has no specified content, so it is emptied before the next run.
            courant.clear();
        }
    }
    if (!courant.empty()) mots.push_back(std::move(courant));
    return mots;
}

// True for an empty word as well; the callers discard those beforehand.
bool chiffres_ascii(std::string_view mot) {
    return std::all_of(mot.begin(), mot.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The first `n` characters of a valid UTF-8 text.
std::string_view premiers_caracteres(std::string_view texte, std::size_t n) {
    // Counts characters but returns a byte range: six characters of "é" take twelve bytes. A
    // shorter text comes back whole.
    std::size_t i = 0;
    for (std::size_t k = 0; k < n && i < texte.size(); ++k) suivant(texte, i);
    return texte.substr(0, i);
}

// A title as an entry path: its first character upper-cased (full mapping,
// "ß" gives "SS"), spaces made "_".
std::string chemin_de_titre(std::string_view titre) {
    // "acide acétique" gives "Acide_acétique". Only the first character changes case, so the rest
    // must already be written as in the archive. The root locale keeps the result independent of
    // the system's language. `titre` must not be empty.
    std::size_t i = 0;
    const UChar32 c = suivant(titre, i);
    std::string chemin;
    if (c >= 0) icu::UnicodeString(c).toUpper(icu::Locale::getRoot()).toUTF8String(chemin);
    else chemin.append(titre.substr(0, i));
    for (const char o : titre.substr(i)) chemin += o == ' ' ? '_' : o;
    return chemin;
}

// A type number beyond the archive's table gives a type that `acceptable` refuses, instead of an
// access past the end.
std::string_view type_mime(const zim::ArchiveZim& archive, const zim::EntreeZim& e) {
    const auto& mimes = archive.types_mime();
    return e.type_mime < mimes.size() ? std::string_view(mimes[e.type_mime]) : "application/octet-stream";
}

// The main page as an article: the header names it, and libzim's writers
// point the header at the W/mainPage redirect rather than at the page.
// When that chain cannot be followed, the header's index is kept as it is.
std::optional<std::uint32_t> page_principale(const zim::ArchiveZim& archive) {
    const auto entete = archive.entete().page_principale;
    // Without a main page nothing is excluded: an empty optional never equals an entry's index.
    if (!entete) return std::nullopt;
    try {
        return zim::suivre_redirections_zim(archive, zim::lire_entree_zim(archive, *entete)).index;
    } catch (const Erreur&) {
        return entete;
    }
}

bool est_homonymie(const zim::ArchiveZim& archive, const zim::EntreeZim& e) {
    const std::string blob = zim::lire_blob_zim(archive, e.cluster, e.blob, zim::TAILLE_MAX_ARTICLE);
    // The replacement runs after the cut and before the lower-casing, so that a character split at
    // byte 20,000 does not pass on as invalid UTF-8.
    std::string tete = minuscules(utf8_avec_remplacement(std::string_view(blob).substr(0, octets_homonymie)));
    // The typographic apostrophe takes three bytes in UTF-8 and shrinks to one. Searching again
    // from the same offset still advances, as that byte now holds "'".
    for (std::size_t i = tete.find("\u2019"); i != std::string::npos; i = tete.find("\u2019", i))
        tete.replace(i, 3, "'");
    return std::any_of(marques_homonymie.begin(), marques_homonymie.end(),
                       [&](std::string_view m) { return tete.find(m) != std::string::npos; });
}

// The words of the title lookup: runs of letters, digits, "-" and "'", case kept.
std::vector<std::string> mots_de_titre(std::string_view question) {
    // Case is kept because entry paths are looked up exactly: a lower-cased acronym would miss its
    // article.
    return decouper(apostrophes_droites(question),
                    [](char32_t c) { return c == U'-' || c == U'\'' || est_alphanumerique(c); });
}

// The first word of a group without its leading elision (l'hypothermie).
std::string sans_elision(const std::string& mot) {
    // Lower-casing can change the number of bytes, and then a prefix length measured on `bas`
    // would not fit `mot`, so such a word is returned whole. "L'Hypothermie" gives "Hypothermie";
    // a bare "l'" gives an empty string, which the caller skips.
    const std::string bas = minuscules(mot);
    if (bas.size() != mot.size() || mot.size() < 2) return mot;
    for (const std::string_view e : elisions)
        if (std::string_view(bas).starts_with(e)) return mot.substr(e.size());
    return mot;
}

// Points into the caller's list of archives, so it must not outlive the call that built it.
struct Article {
    const WikipediaDisponible* archive = nullptr;
    zim::EntreeZim entree;
};

// Gives "Paris" in an archive whose content namespace is 'C', "A/Paris" in one that keeps its
// articles under 'A'.
std::string chemin_article(const zim::ArchiveZim& archive, const zim::EntreeZim& e) {
    return archive.espace_contenu() == 'C' ? e.chemin : std::string(1, e.espace) + "/" + e.chemin;
}

// Every language other than "en" takes the French form.
std::string repere(const std::string& libelle, std::string_view langue) {
    return langue == "en" ? "section \"" + libelle + "\"" : "section « " + libelle + " »";
}

// Quoting makes each word an FTS5 string, so a word such as "near" is searched and not read as an
// operator. The words hold only letters and digits, so no inner quote needs doubling. `mots` must
// not be empty, which the caller checks, as an empty MATCH expression is a syntax error.
std::vector<std::uint32_t> plein_texte(const fs::path& index, const std::vector<std::string>& mots) {
    std::vector<std::string> cites;
    for (const auto& m : mots) cites.push_back("\"" + replier_ligatures(m) + "\"");
    auto db = base::Connexion::ouvrir(index, base::Connexion::Acces::lecture_seule);
    auto requete =
        db.preparer("SELECT rowid FROM textes WHERE textes MATCH ?1 ORDER BY bm25(textes, 8.0, 1.0) LIMIT ?2");
    // Two words a and b give "a" OR "b": one is enough to match. bm25 is lower for better rows, so
    // the ascending order puts the best first, and a hit in the first column weighs eight times
    // one in the second.
    requete.lier(1, joindre(cites, " OR ")).lier(2, resultats_plein_texte);
    std::vector<std::uint32_t> entrees;
    while (requete.pas()) {
        const std::int64_t rowid = requete.entier(0);
        // No entry index lies beyond 32 bits: the reader's own refusal.
        if (rowid < 0 || rowid > std::numeric_limits<std::uint32_t>::max())
            throw Erreur("entrée " + std::to_string(rowid) + " hors de l'archive");
        entrees.push_back(static_cast<std::uint32_t>(rowid));
    }
    return entrees;
}

// `position` is the index in the article's full passage list, dropped passages included, and goes
// into the public id. `passage` points into that same list, which must stay alive and unchanged.
struct PassageNote {
    std::size_t position = 0;
    float score = 0;
    const PassageArticle* passage = nullptr;
};

// The kept passages of one article, best first, at most 3.
std::vector<PassageNote> meilleurs_passages(const std::vector<PassageArticle>& passages,
                                            const std::vector<std::string>& racines) {
    std::vector<PassageNote> notes;
    for (std::size_t p = 0; p < passages.size(); ++p) {
        const PassageArticle& passage = passages[p];
        // A passage stating a dose is dropped whole, whatever its score would have been.
        if (regex_dose_wikipedia().cherche(passage.texte)) continue;
        const std::string plie = motif_sans_accents(passage.libelle.value_or("") + " " + passage.texte);
        // The half point lets the first passage through when no stem matches, yet leaves it behind
        // any passage with one match more. With one stem found in the first passage and two in a
        // later one, the scores are 1.5 and 2.0 and the later one leads.
        float score = p == 0 ? 0.5f : 0.0f;
        // A stem counts once per passage however often it occurs, and the section label is
        // searched along with the text. Both sides went through `motif_sans_accents`, without
        // which an accented word would not meet its stem.
        for (const auto& r : racines)
            if (plie.find(r) != std::string::npos) score += 1.0f;
        if (score > 0) notes.push_back({p, score, &passage});
    }
    // Stable, so passages with equal scores stay in reading order.
    std::stable_sort(notes.begin(), notes.end(),
                     [](const PassageNote& a, const PassageNote& b) { return a.score > b.score; });
    if (notes.size() > passages_par_article) notes.resize(passages_par_article);
    return notes;
}

}  // namespace

// Compiled once, on the first call. "0,5 ml" matches from its last digit on; "3 glaces" does not,
// because the closing word boundary refuses a unit that is only the start of a word.
const Motif& regex_dose_wikipedia() {
    // Python's re, case-insensitive, also takes the Turkish İ and ı for i;
    // PCRE2 does not, so the units' i spell them out.
    static const Motif motif(
        "(?i)\\d\\s*(?:mg|µg|mcg|ng|g|ml|cl|u[iİı]|[iİı]u|mmol|meq|gouttes?|compr[iİı]més?|gélules?|ampoules?|"
        "sachets?|drops?|tablets?|capsules?|un[iİı]ts?|puffs?)\\b");
    return motif;
}

std::vector<std::string> mots_de_question(std::string_view question) {
    std::vector<std::string> mots;
    for (auto& mot : decouper(apostrophes_droites(minuscules(question)), est_alphanumerique)) {
        // The apostrophe splits words here, unlike in the title lookup: "l'hypothermie" gives "l",
        // dropped for its length, and "hypothermie". "112" is dropped as a plain number, while
        // "b12" passes that test.
        if (nombre_caracteres(mot) < 3 || est_mot_vide(mot) || chiffres_ascii(mot)) continue;
        if (std::find(mots.begin(), mots.end(), mot) == mots.end()) mots.push_back(std::move(mot));
    }
    return mots;
}

std::vector<std::string> racines_de_question(const std::vector<std::string>& mots) {
    std::vector<std::string> racines;
    // "hypothermie" becomes "hypoth", which also finds "hypothermique". Three-letter words get no
    // stem: they take part in the full-text search but not in the scoring.
    for (const auto& mot : mots)
        if (nombre_caracteres(mot) >= 4)
            racines.emplace_back(premiers_caracteres(motif_sans_accents(mot), racine_caracteres));
    return racines;
}

std::vector<std::uint32_t> articles_par_titre(const zim::ArchiveZim& archive, std::string_view question) {
    const std::vector<std::string> mots = mots_de_titre(question);
    // Words already covered by an accepted article; no later group may contain one of them.
    std::vector<bool> utilises(mots.size(), false);
    std::vector<std::uint32_t> resultat;
    // The outer optional tells whether the lookup has been made, the inner one whether the archive
    // has a main page.
    std::optional<std::optional<std::uint32_t>> principale;  // resolved on the first entry found

    const auto acceptable = [&](const zim::EntreeZim& e) {
        // The cheap tests come first, since the disambiguation test has to read the article's
        // content.
        if (e.genre != zim::GenreEntree::contenu || !type_mime(archive, e).starts_with("text/html")) return false;
        if (!principale) principale = page_principale(archive);
        if (*principale == e.index) return false;
        return !est_homonymie(archive, e);
    };

    // Longest groups first, so that "infarctus du myocarde" claims its three words before
    // "infarctus" is tried alone. `u` is unsigned but the loop stops at 0, and an empty question
    // never enters it.
    for (std::size_t u = std::min<std::size_t>(mots.size(), 4); u >= 1; --u) {
        for (std::size_t s = 0; s + u <= mots.size(); ++s) {
            if (std::any_of(utilises.begin() + static_cast<std::ptrdiff_t>(s),
                            utilises.begin() + static_cast<std::ptrdiff_t>(s + u), [](bool b) { return b; }))
                continue;
            const std::string premier = sans_elision(mots[s]);
            if (premier.empty() || est_mot_vide(premier) || chiffres_ascii(premier)) continue;
            // A stop word may stand inside a group, as "du" does above, but may not end one.
            if (u > 1 && est_mot_vide(mots[s + u - 1])) continue;
            if (u == 1 && nombre_caracteres(premier) < 4) continue;

            std::string titre = premier;
            for (std::size_t k = s + 1; k < s + u; ++k) titre += " " + mots[k];
            // The form as asked goes first, then the one without its final "s" or "x": "brûlures",
            // then "brûlure". Both letters are a single byte, so the cut leaves valid UTF-8.
            std::vector<std::string> candidats{titre};
            if (nombre_caracteres(titre) >= 4 && (titre.ends_with('s') || titre.ends_with('x')))
                candidats.push_back(titre.substr(0, titre.size() - 1));

            for (const auto& candidat : candidats) {
                const auto trouvee = zim::chercher_entree_zim(archive, archive.espace_contenu(), chemin_de_titre(candidat));
                if (!trouvee) continue;
                // Redirects are followed before the tests, so a synonym leads to its article and
                // it is the target's index that is compared and kept.
                const zim::EntreeZim e = zim::suivre_redirections_zim(archive, zim::lire_entree_zim(archive, *trouvee));
                if (!acceptable(e)) continue;
                // The words are marked even when the article is already in the result, so its
                // shorter groups are not looked up either.
                std::fill(utilises.begin() + static_cast<std::ptrdiff_t>(s),
                          utilises.begin() + static_cast<std::ptrdiff_t>(s + u), true);
                if (std::find(resultat.begin(), resultat.end(), e.index) == resultat.end()) resultat.push_back(e.index);
                break;
            }
        }
    }
    return resultat;
}

std::vector<bibliotheque::Passage> passages_wikipedia(std::string_view question, Langue langue,
                                                      const std::vector<WikipediaDisponible>& archives) {
    const std::vector<std::string> mots = mots_de_question(question);
    const std::vector<std::string> racines = racines_de_question(mots);

    const std::string_view code = langue == Langue::anglais ? "en" : "fr";
    std::vector<const WikipediaDisponible*> choisies;
    for (const auto& a : archives)
        if (a.langue == code) choisies.push_back(&a);

    // The order of insertion is the priority, because the article limit cuts the end of this list:
    // titles from archives with a full-text index, then full-text hits, then titles from archives
    // without an index.
    std::vector<std::pair<const WikipediaDisponible*, std::uint32_t>> candidats;
    const auto ajouter = [&](const WikipediaDisponible* a, const std::vector<std::uint32_t>& entrees) {
        for (const std::uint32_t e : entrees) candidats.emplace_back(a, e);
    };
    for (const auto* a : choisies)
        if (a->index) ajouter(a, articles_par_titre(*a->archive, question));
    if (!mots.empty())
        for (const auto* a : choisies)
            if (a->index) ajouter(a, plein_texte(*a->index, mots));
    for (const auto* a : choisies)
        if (!a->index) ajouter(a, articles_par_titre(*a->archive, question));

    std::vector<Article> articles;
    std::set<std::string> titres_vus;
    for (const auto& [a, index] : candidats) {
        if (articles.size() == articles_max) break;
        // Full-text rows give raw entry indexes that may be redirects; following them here makes
        // the title compared below that of the target.
        zim::EntreeZim e = zim::suivre_redirections_zim(*a->archive, zim::lire_entree_zim(*a->archive, index));
        // The same folded title in two archives keeps the first candidate only, and a duplicate
        // takes none of the six places.
        if (!titres_vus.insert(motif_sans_accents(e.titre)).second) continue;
        articles.push_back({a, std::move(e)});
    }

    std::vector<bibliotheque::Passage> resultat;
    for (const Article& article : articles) {
        const WikipediaDisponible& a = *article.archive;
        const zim::EntreeZim& e = article.entree;
        // Converted to valid UTF-8 before cutting, as the passage code looks for character
        // boundaries by their continuation bytes.
        const std::string html = utf8_avec_remplacement(zim::contenu_entree_zim(*a.archive, e, zim::TAILLE_MAX_ARTICLE));
        const std::vector<PassageArticle> passages = passages_d_article(html, e.titre);
        const std::string document =
            "wikipedia:" + a.date + ":" + a.fichier + "#" + chemin_article(*a.archive, e);
        for (const PassageNote& note : meilleurs_passages(passages, racines)) {
            // The position fits its eight bits only because `passages_max` is 256; a higher limit
            // would spill into the entry index. Position 2 of entry 5 gives 2 + 1280 in the low 40
            // bits, with the archive number above and the whole negated.
            bibliotheque::Passage p;
            // Position, entry index and archive number never overlap (8, 32 and 16 bits).
            p.id = -static_cast<std::int64_t>(static_cast<std::uint64_t>(note.position) |
                                              (static_cast<std::uint64_t>(e.index) << 8) |
                                              (static_cast<std::uint64_t>(a.numero) << 40));
            p.document_id = document;
            p.titre = e.titre;
            p.langue = a.langue;
            p.repere = note.passage->libelle ? repere(*note.passage->libelle, a.langue) : "introduction";
            p.texte = note.passage->texte;
            // The stem score is not handed on; the ranking within an article survives only as the
            // order of the result.
            p.score = 0;
            resultat.push_back(std::move(p));
        }
    }
    return resultat;
}

}  // namespace tarvik::wikipedia
