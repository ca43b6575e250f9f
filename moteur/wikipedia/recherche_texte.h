// Full-text search in an archive's index: up to 25 articles, best first,
// each with an excerpt of its text around the first query word found.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "moteur/wikipedia/etat_wikipedia.h"
#include "moteur/zim/zim.h"

namespace tarvik::wikipedia {

namespace fs = std::filesystem;

struct ResultatTexte {
    std::string chemin;
    std::string titre;
    std::string extrait;

    bool operator==(const ResultatTexte&) const = default;
};

nlohmann::ordered_json resultat_texte_json(const ResultatTexte& r);

inline constexpr std::int64_t RESULTATS_TEXTE_MAX = 25;

// The words of a query: maximal runs of letters and digits of at least two
// characters, case and accents kept. None holds a quote.
std::vector<std::string> mots_requete(std::string_view texte);

// Every word between double quotes, its ligatures written out as the index
// holds them: all of them, the last as a prefix, or any of them.
enum class FormeExpression { toutes, une };
std::string expression_match(const std::vector<std::string>& mots, FormeExpression forme);

// Where `mot` first occurs at the start of a word of `texte` (both folded):
// at offset 0 or after a character that is neither a letter nor a digit.
std::optional<std::size_t> position_mot(std::string_view texte, std::string_view mot);

// At most 260 bytes of `texte` (a little more to end on a character) around
// the first query word that starts a word, cut at spaces, newlines shown as
// " · ", "…" where text was left out.
std::string extrait_texte(std::string_view texte, std::string_view requete);

// One row of the index's answer.
struct LigneTexte {
    std::uint32_t id = 0;
    std::string chemin;
    std::string titre;
};

// The result of each row, in order, from the articles in the archive (the
// search takes the texts its index keeps, and comes here for a row whose
// text the index lacks). The articles are read with partial
// decompressions, one per cluster the rows share, never through the cache
// (the excerpts need only the start of a cluster, and the articles they
// name may never be opened), a few clusters at once on helper threads.
std::vector<ResultatTexte> resultats_texte(const zim::ArchiveZim& archive, std::string_view requete,
                                           const std::vector<LigneTexte>& lignes);

// The search in the index file `index` of `archive`: refused unless that
// index was made for this archive (partial or complete). The excerpts come
// from the plain texts the index keeps, never decompressing a cluster.
std::vector<ResultatTexte> chercher_texte_index(const zim::ArchiveZim& archive, const fs::path& index,
                                                std::string_view texte);

// The search in an installed archive's index.
std::vector<ResultatTexte> chercher_texte_zim(EtatWikipedia& etat, std::string_view fichier, std::string_view texte);

}  // namespace tarvik::wikipedia
