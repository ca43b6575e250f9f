// Passage retrieval over the passages index (with the personal base attached
// when there is one): a full-text ranking and a dot-product ranking fused by
// reciprocal rank, and the shaping of the excerpts the assistant quotes.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "moteur/base/sqlite.h"

namespace tarvik::bibliotheque {

// One excerpt of the library or of Wikipedia. `score` is higher for better;
// what it means depends on the step that set it.
struct Passage {
    std::int64_t id = 0;
    std::string document_id;
    std::string titre;
    std::optional<std::int32_t> annee;
    std::string langue;  // empty when the document has none
    std::optional<std::int64_t> page;
    std::optional<std::string> repere;
    std::string texte;
    float score = 0;
};

using VecteurStocke = std::pair<std::int64_t, std::vector<float>>;

struct Candidat {
    std::int64_t id = 0;
    float score = 0;
};

// Little-endian 32-bit floats; trailing bytes past a multiple of 4 are ignored.
std::vector<float> decoder_vecteur(std::span<const std::uint8_t> octets);

// Wikipedia excerpts never live in the passage bases; their document id
// begins with "wikipedia:".
bool est_passage_wikipedia(const Passage& passage);

// "Title (year), p. page, anchor", each part only when present.
std::string reference_source(const Passage& passage);

// The FTS5 expression of a question: its words of 3 characters or more that
// are not stop words, each quoted, joined by " OR "; none without such a word.
// A word that is or could be written with a ligature (cœur, coeur) comes in
// both spellings.
std::optional<std::string> expression_fts(std::string_view question);

// Whether a base named perso is attached; a failure counts as no.
bool perso_attachee(base::Connexion& connexion);

// Every stored vector (both bases when perso is attached), in row order.
std::vector<VecteurStocke> lire_vecteurs(base::Connexion& connexion);

// The ids of the k vectors with the largest dot product with `question`
// (over their common prefix), best first; equal scores keep stored order.
std::vector<std::int64_t> plus_proches_vecteurs(const std::vector<VecteurStocke>& vecteurs,
                                                std::span<const float> question, std::size_t k);

// Reads the candidates in order, at most `limite`, at most `plafond` per
// document (none: unlimited). A candidate with no passage row is skipped,
// since held vectors may predate a library change; a passage whose
// document row is missing fails the read.
std::vector<Passage> lire_passages(base::Connexion& connexion, const std::vector<Candidat>& candidats,
                                   std::size_t limite, std::optional<std::size_t> plafond);

// Hybrid retrieval: full-text top 40 and vector top 40 fused by reciprocal
// rank (k = 60), at most 4 passages per document, at most `limite`.
std::vector<Passage> rechercher_passages(base::Connexion& connexion, const std::vector<VecteurStocke>& vecteurs,
                                         std::string_view question, std::span<const float> vecteur_question,
                                         std::size_t limite);

// Drops Wikipedia excerpts scored below 0 (or NaN), lowers the others by
// 2, sorts by score and keeps the best two Wikipedia excerpts.
void classer_passages(std::vector<Passage>& passages);

// Drops near-duplicates (the later year wins), joins one neighbouring piece
// into an entry, caps each document at 4 and the list at `limite`.
std::vector<Passage> dedoublonner_passages(std::vector<Passage> passages, std::size_t limite);

// `a` then `b`, without the part of `b` that repeats the end of `a` at a
// word boundary (40 bytes at least); else joined by one space.
std::string joindre_textes(std::string_view a, std::string_view b);

// Library passages first, then Wikipedia excerpts, each in its order.
void wikipedia_en_fin(std::vector<Passage>& passages);

}  // namespace tarvik::bibliotheque
