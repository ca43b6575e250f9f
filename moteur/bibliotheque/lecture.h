// Reading the library: the read-only connection that the library commands
// and the assistant share (the personal base attached as perso when the
// data folder is open), the document summaries, the full-text search and
// the reads by page, article or neighbourhood.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "moteur/base/sqlite.h"
#include "moteur/bibliotheque/recherche.h"

namespace tarvik::bibliotheque {

namespace fs = std::filesystem;

// Attaches the data folder's personal base as perso, with the temporary
// views `passages` and `documents` over both bases. Nothing to do when the
// folder is unprotected or locked, the base is not a regular file, or perso
// is attached already. A key the base refuses detaches it again and throws
// "Index des documents personnels illisible : <cause>".
void attacher_base_personnelle(base::Connexion& connexion, const fs::path& donnees);

// index/pelmun.sqlite under the data folder, read-only (created empty with
// the full schema when absent), with the personal base attached when that
// works; without it otherwise.
base::Connexion ouvrir_index_bibliotheque(const fs::path& donnees);

struct ResumeDocument {
    std::string id;
    std::string titre;
    std::string editeur;  // empty when NULL
    std::optional<std::int32_t> annee;
    std::string langue;   // empty when NULL
    std::string domaine;  // empty when NULL
    std::int64_t passages = 0;
};

// Every document with its passage count, by domain then title.
std::vector<ResumeDocument> resumes_documents(base::Connexion& connexion);
nlohmann::ordered_json resumes_documents_json(const std::vector<ResumeDocument>& resumes);

// At most 30 passages matching the question's words, best bm25 first
// (both bases' values merged as they are), optionally of one document;
// none without a usable word. Scores are the negated bm25 values.
std::vector<Passage> rechercher_bibliotheque(base::Connexion& connexion, std::string_view texte,
                                             const std::optional<std::string>& document);

// The passages of one article (it wins) or of one page, in id order.
// Neither: "Indiquez une page ou un article.".
std::vector<Passage> lire_source(base::Connexion& connexion, std::string_view document,
                                 std::optional<std::int64_t> page, const std::optional<std::string>& article);

// The passage and up to three before and three after it in its document.
std::vector<Passage> lire_suite(base::Connexion& connexion, std::string_view document, std::int64_t passage);

// The interface's form: id, document_id, reference, page, langue, texte.
nlohmann::ordered_json passages_lus_json(const std::vector<Passage>& passages);

}  // namespace tarvik::bibliotheque
