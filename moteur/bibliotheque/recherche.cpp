/*
 * Ranks passages by words and by vectors, loads the best ones and trims lists of excerpts. In
 * rechercher_passages, the full-text query and plus_proches_vecteurs each propose ids, their
 * reciprocal ranks are summed, and lire_passages turns the ordered candidates into passages.
 * classer_passages, dedoublonner_passages and wikipedia_en_fin work on lists already in memory,
 * without the database. Score sorting goes through cle_totale, so a NaN has a fixed place, and
 * mots supplies the words for both the query and the duplicate test.
 */
#include "moteur/bibliotheque/recherche.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <map>
#include <numeric>
#include <set>
#include <unordered_map>

#include "moteur/commun/erreur.h"
#include "moteur/commun/texte.h"

namespace tarvik::bibliotheque {

namespace {

// Compared with words already lower-cased, so entries must be lower case. Words under 3 characters
// are dropped by length beforehand and need no entry.
constexpr std::array<std::string_view, 36> mots_vides = {
    "les",  "des",  "une",  "est",  "que",   "qui",     "quoi",   "pour",   "dans",  "par",  "sur",  "avec",
    "sans", "comment", "quel", "quelle", "quels", "quelles", "faut", "peut", "faire", "mon",  "mes",  "son",
    "ses",  "elle", "ils",  "nous", "vous",  "pas",     "plus",   "combien", "aux",  "the",  "and",  "how"};

constexpr std::size_t candidats_par_moitie = 40;
// Applied when the fused candidates are read and again when the deduplicated list is built.
constexpr std::size_t plafond_par_document = 4;

// The words of the lower-cased text, cut at every character that is
// neither a letter nor a digit, of at least `min_caracteres` characters.
std::vector<std::string> mots(std::string_view texte, std::size_t min_caracteres) {
    const std::string bas = minuscules(texte);
    std::vector<std::string> resultat;
    std::string mot;
    std::size_t caracteres = 0;
    // Ends the current word: too short a word is dropped, and the state is cleared either way.
    // Consecutive separators call it with a count of 0, which adds nothing since both callers ask
    // for at least 3 characters.
    auto finir = [&] {
        if (caracteres >= min_caracteres) resultat.push_back(mot);
        mot.clear();
        caracteres = 0;
    };
    const auto* o = reinterpret_cast<const std::uint8_t*>(bas.data());
    const auto taille = static_cast<std::int32_t>(bas.size());
    std::int32_t i = 0;
    while (i < taille) {
        const std::int32_t debut = i;
        UChar32 c = 0;
        // U8_NEXT moves i past the character and makes c negative on malformed UTF-8, which then
        // acts as a separator.
        U8_NEXT(o, i, taille, c);
        if (c >= 0 && est_alphanumerique(static_cast<char32_t>(c))) {
            // The character's original bytes are copied whole, while the length counts characters:
            // "été" is 3 characters in 5 bytes.
            mot.append(bas, static_cast<std::size_t>(debut), static_cast<std::size_t>(i - debut));
            ++caracteres;
        } else {
            finir();
        }
    }
    // Text that ends in a letter or digit has no separator after its last word, so that word is
    // flushed here.
    finir();
    return resultat;
}

// IEEE total order as a signed integer key: -NaN < -inf < ... < -0 < +0 < ... < NaN.
std::int32_t cle_totale(float f) {
    auto bits = std::bit_cast<std::int32_t>(f);
    // For a negative float the shift yields 0x7fffffff, which flips every bit but the sign and so
    // reverses the order of the negatives; for the others it yields 0. Thus -0 (0x80000000)
    // becomes -1, just below +0 at 0.
    return bits ^ static_cast<std::int32_t>(static_cast<std::uint32_t>(bits >> 31) >> 1);
}

// Stable sort by score, highest first.
template <class T, class Score>
void trier_par_score(std::vector<T>& v, Score score) {
    // Comparing the floats directly would break the strict weak ordering that std::stable_sort
    // requires as soon as one score is NaN.
    std::stable_sort(v.begin(), v.end(),
                     [&](const T& a, const T& b) { return cle_totale(score(a)) > cle_totale(score(b)); });
}

float produit_scalaire(const float* a, const float* b, std::size_t n) {
    // Eight lanes of two vector registers; the summation order is free.
    typedef float v8 __attribute__((vector_size(32)));
    v8 somme{};
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        v8 x, y;
        // Copied with memcpy because the inputs are not required to have the 32-byte alignment of
        // a v8.
        std::memcpy(&x, a + i, sizeof x);
        std::memcpy(&y, b + i, sizeof y);
        somme += x * y;
    }
    float total = 0;
    for (int j = 0; j < 8; ++j) total += somme[j];
    // Takes what is left after the groups of eight: with n = 20, two vector rounds cover 16
    // elements and this loop the last 4.
    for (; i < n; ++i) total += a[i] * b[i];
    return total;
}

// Neighbours are consecutive ids of one document with the same page and anchor, where two absent
// values count as equal. The gap is computed unsigned so that ids far apart cannot overflow.
bool voisins(const Passage& a, const Passage& b) {
    const auto ecart = a.id > b.id ? static_cast<std::uint64_t>(a.id) - static_cast<std::uint64_t>(b.id)
                                   : static_cast<std::uint64_t>(b.id) - static_cast<std::uint64_t>(a.id);
    return a.document_id == b.document_id && ecart == 1 && a.page == b.page && a.repere == b.repere;
}

bool blanc_unicode(UChar32 c) { return c >= 0 && u_isUWhiteSpace(c); }

}  // namespace

std::vector<float> decoder_vecteur(std::span<const std::uint8_t> octets) {
    std::vector<float> v(octets.size() / 4);
    for (std::size_t i = 0; i < v.size(); ++i) {
        // Built byte by byte, so the result does not depend on the machine's byte order: 00 00 80
        // 3F gives 0x3F800000, which is 1.0.
        const std::uint32_t bits = static_cast<std::uint32_t>(octets[4 * i]) |
                                   static_cast<std::uint32_t>(octets[4 * i + 1]) << 8 |
                                   static_cast<std::uint32_t>(octets[4 * i + 2]) << 16 |
                                   static_cast<std::uint32_t>(octets[4 * i + 3]) << 24;
        v[i] = std::bit_cast<float>(bits);
    }
    return v;
}

bool est_passage_wikipedia(const Passage& passage) { return passage.document_id.starts_with("wikipedia:"); }

std::string reference_source(const Passage& p) {
    std::string r = p.titre;
    if (p.annee) r += " (" + std::to_string(*p.annee) + ")";
    if (p.page) r += ", p. " + std::to_string(*p.page);
    if (p.repere) r += ", " + *p.repere;
    return r;
}

std::optional<std::string> expression_fts(std::string_view question) {
    std::string expression;
    for (const auto& mot : mots(question, 3)) {
        if (std::find(mots_vides.begin(), mots_vides.end(), mot) != mots_vides.end()) continue;
        // The pack's index is tokenized without ligature folding: ask each
        // spelling its texts may use.
        for (const std::string& forme : formes_ligatures(mot)) {
            if (!expression.empty()) expression += " OR ";
            // Quotes make FTS5 read the word as a string, not as syntax. "Comment vendre une
            // maison" becomes "vendre" OR "maison", both quoted.
            expression += '"' + forme + '"';
        }
    }
    if (expression.empty()) return std::nullopt;
    return expression;
}

bool perso_attachee(base::Connexion& connexion) {
    try {
        auto requete = connexion.preparer("SELECT count(*) FROM pragma_database_list WHERE name = 'perso'");
        return requete.pas() && requete.entier(0) > 0;
    } catch (const std::exception&) {
        // The searches then use the statement that covers the library alone.
        return false;
    }
}

std::vector<VecteurStocke> lire_vecteurs(base::Connexion& connexion) {
    std::vector<VecteurStocke> vecteurs;
    // The unqualified name reaches the temporary view when there is one. Passages without a vector
    // are left out here, so only the full-text half can find them.
    auto requete = connexion.preparer("SELECT id, vecteur FROM passages WHERE vecteur IS NOT NULL");
    while (requete.pas()) {
        const auto octets = requete.octets(1);
        vecteurs.emplace_back(requete.entier(0), decoder_vecteur(octets));
    }
    return vecteurs;
}

std::vector<std::int64_t> plus_proches_vecteurs(const std::vector<VecteurStocke>& vecteurs,
                                                std::span<const float> question, std::size_t k) {
    if (k == 0 || vecteurs.empty()) return {};
    // Small entries are sorted in place of the vectors themselves. The position is held in 32
    // bits, which bounds how many vectors can be ranked.
    struct Note {
        std::int32_t cle;
        std::uint32_t rang;
    };
    std::vector<Note> notes(vecteurs.size());
    for (std::size_t i = 0; i < vecteurs.size(); ++i) {
        const auto& v = vecteurs[i].second;
        // Nothing is normalised, so a vector's length weighs on its score as much as its
        // direction.
        const float s = produit_scalaire(v.data(), question.data(), std::min(v.size(), question.size()));
        notes[i] = {cle_totale(s), static_cast<std::uint32_t>(i)};
    }
    // Best first, stored order among equals: the first k of a stable sort.
    const auto avant = [](const Note& a, const Note& b) { return a.cle != b.cle ? a.cle > b.cle : a.rang < b.rang; };
    // Clamped so that the middle iterator given to partial_sort stays within the notes.
    k = std::min(k, notes.size());
    // partial_sort is not stable; the position in avant settles ties. Scores 0.2, 0.9, 0.9 with k
    // = 2 give the second vector, then the third.
    std::partial_sort(notes.begin(), notes.begin() + static_cast<std::ptrdiff_t>(k), notes.end(), avant);
    std::vector<std::int64_t> ids(k);
    for (std::size_t i = 0; i < k; ++i) ids[i] = vecteurs[notes[i].rang].first;
    return ids;
}

std::vector<Passage> lire_passages(base::Connexion& connexion, const std::vector<Candidat>& candidats,
                                   std::size_t limite, std::optional<std::size_t> plafond) {
    std::vector<Passage> passages;
    if (limite == 0) return passages;
    // The LEFT JOIN and the last column tell two cases apart: no row means the passage is gone, a
    // row with 0 there means its document is missing. An inner join would hide the second.
    auto requete = connexion.preparer(
        "SELECT p.id, p.document_id, d.titre, d.annee, d.langue, p.page, p.repere, p.texte, d.id IS NOT NULL "
        "FROM passages p LEFT JOIN documents d ON d.id = p.document_id WHERE p.id = ?1");
    std::map<std::string, std::size_t, std::less<>> par_document;
    for (const auto& candidat : candidats) {
        // SQLite refuses to bind to a statement that has been stepped and not reset, so the reset
        // comes first.
        requete.reinitialiser();
        requete.lier(1, candidat.id);
        if (!requete.pas()) continue;
        Passage p;
        p.id = requete.entier(0);
        p.document_id = requete.texte(1);
        if (requete.entier(8) == 0)
            throw Erreur("document « " + p.document_id + " » du passage " + std::to_string(p.id) +
                         " absent de l'index");
        p.titre = requete.texte(2);
        if (const auto annee = requete.entier_ou_rien(3)) p.annee = static_cast<std::int32_t>(*annee);
        p.langue = requete.texte_ou_rien(4).value_or("");
        p.page = requete.entier_ou_rien(5);
        p.repere = requete.texte_ou_rien(6);
        p.texte = requete.texte(7);
        p.score = candidat.score;
        auto& n = par_document[p.document_id];
        // Candidates over the cap are passed over without counting towards `limite`, so later ones
        // can fill the list. The order of the candidates decides which passages of a document are
        // kept.
        if (plafond && n >= *plafond) continue;
        ++n;
        passages.push_back(std::move(p));
        if (passages.size() >= limite) break;
    }
    return passages;
}

std::vector<Passage> rechercher_passages(base::Connexion& connexion, const std::vector<VecteurStocke>& vecteurs,
                                         std::string_view question, std::span<const float> vecteur_question,
                                         std::size_t limite) {
    std::vector<Candidat> table;
    std::unordered_map<std::int64_t, std::size_t> place;
    auto ajouter = [&](std::int64_t id, std::size_t i) {
        // The rank i starts at 0, so the first place is worth 1/61. An id first in one list and
        // third in the other gets 1/61 + 1/63, about 0.032, ahead of one that is first in a single
        // list, at about 0.016.
        const float terme = 1.0f / (static_cast<float>(i) + 60.0f + 1.0f);
        // table.size() is the index the new entry is about to take; for a known id it is ignored
        // and the iterator gives the existing place.
        const auto [it, nouveau] = place.try_emplace(id, table.size());
        if (nouveau)
            table.push_back({id, terme});
        else
            table[it->second].score += terme;
    };
    if (const auto expression = expression_fts(question)) {
        auto requete = connexion.preparer(
            perso_attachee(connexion)
                ? "SELECT id FROM (SELECT rowid AS id, bm25(passages_fts) AS rang FROM main.passages_fts "
                  "WHERE passages_fts MATCH ?1 UNION ALL SELECT rowid, bm25(passages_fts) FROM perso.passages_fts "
                  "WHERE passages_fts MATCH ?1) ORDER BY rang LIMIT ?2"
                : "SELECT rowid FROM passages_fts WHERE passages_fts MATCH ?1 ORDER BY bm25(passages_fts) LIMIT ?2");
        requete.lier(1, *expression).lier(2, static_cast<std::int64_t>(candidats_par_moitie));
        for (std::size_t i = 0; requete.pas(); ++i) ajouter(requete.entier(0), i);
    }
    const auto proches = plus_proches_vecteurs(vecteurs, vecteur_question, candidats_par_moitie);
    for (std::size_t i = 0; i < proches.size(); ++i) ajouter(proches[i], i);
    // The sort is stable and the full-text ids entered the table first, so on equal scores they
    // stay ahead of ids found only by vector.
    trier_par_score(table, [](const Candidat& c) { return c.score; });
    // The whole table is passed, up to 80 candidates, so that the cap or a vanished passage does
    // not leave the result short while others remain.
    return lire_passages(connexion, table, limite, plafond_par_document);
}

void classer_passages(std::vector<Passage>& passages) {
    // Written as a negated >= so that NaN is dropped as well. It runs before the subtraction: an
    // excerpt at 1.5 is kept and then ranked at -0.5.
    std::erase_if(passages, [](const Passage& p) { return est_passage_wikipedia(p) && !(p.score >= 0); });
    for (auto& p : passages)
        if (est_passage_wikipedia(p)) p.score -= 2.0f;
    trier_par_score(passages, [](const Passage& p) { return p.score; });
    std::size_t wikipedia = 0;
    // The list is sorted by now, so the first two counted are the best. The && leaves library
    // passages out of the count.
    std::erase_if(passages, [&](const Passage& p) { return est_passage_wikipedia(p) && ++wikipedia > 2; });
}

std::vector<Passage> dedoublonner_passages(std::vector<Passage> passages, std::size_t limite) {
    // Best first, so of two duplicates the better scored one is already kept when the other
    // arrives.
    trier_par_score(passages, [](const Passage& p) { return p.score; });
    struct Garde {
        Passage passage;
        std::set<std::string> mots;
    };
    std::vector<Garde> gardes;
    for (auto& p : passages) {
        const auto liste = mots(p.texte, 4);
        std::set<std::string> ensemble(liste.begin(), liste.end());
        bool doublon = false;
        for (auto& r : gardes) {
            // Neighbouring pieces may share much of their text; they are spared here so that the
            // second pass can join them.
            if (voisins(r.passage, p)) continue;
            const std::size_t m = std::min(ensemble.size(), r.mots.size());
            // Fewer than 10 distinct words on either side are too few to call two passages
            // duplicates.
            if (m < 10) continue;
            std::size_t communs = 0;
            for (const auto& mot : ensemble) communs += r.mots.count(mot);
            // A duplicate shares at least 70% of the smaller set, in integers: with m = 20, 14
            // common words pass (140 against 140) and 13 do not.
            if (10 * communs < 7 * m) continue;
            doublon = true;
            // A known year beats an unknown one, and on equal years the passage already held
            // stays. The newcomer takes over the old score, which keeps `gardes` in score order.
            if (p.annee && (!r.passage.annee || *p.annee > *r.passage.annee)) {
                const float score = r.passage.score;
                r.passage = std::move(p);
                r.passage.score = score;
                r.mots = std::move(ensemble);
            }
            break;
        }
        if (!doublon) gardes.push_back({std::move(p), std::move(ensemble)});
    }

    std::vector<Passage> resultat;
    // Runs parallel to `resultat` and marks entries that have already absorbed a neighbour, since
    // each may take only one.
    std::vector<bool> joint;
    std::map<std::string, std::size_t, std::less<>> par_document;
    for (auto& g : gardes) {
        auto& p = g.passage;
        bool absorbe = false;
        for (std::size_t i = 0; i < resultat.size(); ++i) {
            if (joint[i] || !voisins(resultat[i], p)) continue;
            auto& r = resultat[i];
            // The text with the lower id goes first, whichever piece scored better, and the entry
            // then carries that lower id: 13 joined with 12 becomes 12.
            r.texte = r.id < p.id ? joindre_textes(r.texte, p.texte) : joindre_textes(p.texte, r.texte);
            r.id = std::min(r.id, p.id);
            joint[i] = true;
            absorbe = true;
            break;
        }
        // Skips instead of leaving the loop: even once the list is full, a later piece can still
        // be absorbed by an entry.
        if (absorbe || resultat.size() >= limite) continue;
        if (++par_document[p.document_id] > plafond_par_document) continue;
        resultat.push_back(std::move(p));
        joint.push_back(false);
    }
    return resultat;
}

std::string joindre_textes(std::string_view a, std::string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    const auto* oa = reinterpret_cast<const std::uint8_t*>(a.data());
    const auto* ob = reinterpret_cast<const std::uint8_t*>(b.data());
    // The longest overlap is tried first, so the largest repeated part is removed. If either text
    // is under 40 bytes the loop does not run.
    for (std::size_t l = n; l >= 40; --l) {
        if (a.substr(a.size() - l) != b.substr(0, l)) continue;
        // The character that follows the repeat in `b` must be white space, or the cut would fall
        // inside a word. When the repeat is all of `b` there is nothing to test, and the result is
        // `a` alone.
        if (l < b.size()) {
            auto i = static_cast<std::int32_t>(l);
            UChar32 c = 0;
            U8_NEXT(ob, i, static_cast<std::int32_t>(b.size()), c);
            if (!blanc_unicode(c)) continue;
        }
        // Likewise the repeat must start a word in `a`: the character before it is read backwards
        // and must be white space, unless the repeat is all of `a`.
        if (l < a.size()) {
            auto i = static_cast<std::int32_t>(a.size() - l);
            UChar32 c = 0;
            U8_PREV(oa, 0, i, c);
            if (!blanc_unicode(c)) continue;
        }
        return std::string(a) + std::string(b.substr(l));
    }
    return std::string(a) + " " + std::string(b);
}

void wikipedia_en_fin(std::vector<Passage>& passages) {
    // A stable partition keeps the order within each group, which an earlier ranking may have set;
    // scores are not looked at.
    std::stable_partition(passages.begin(), passages.end(),
                          [](const Passage& p) { return !est_passage_wikipedia(p); });
}

}  // namespace tarvik::bibliotheque
