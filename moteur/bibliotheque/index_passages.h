// The library's passages index (index/pelmun.sqlite, plain; the personal
// base has the same tables, encrypted): documents, their passages and the
// external-content full-text table over the passages' text.
#pragma once

#include <filesystem>
#include <string_view>

#include "moteur/base/sqlite.h"

namespace tarvik::bibliotheque {

namespace fs = std::filesystem;

// Opens or creates the index at `chemin` (and its folders), with the
// index's connection settings and its tables when missing. An existing
// index keeps its tables and rows.
base::Connexion ouvrir_index_passages(const fs::path& chemin);

// Creates the index's tables where missing (both indexes share them).
void creer_tables_index(base::Connexion& connexion);

// Removes a document with its passages and their full-text rows.
void effacer_passages_document(base::Connexion& connexion, std::string_view document_id);
// The same inside one transaction.
void supprimer_document_personnel(base::Connexion& connexion, std::string_view document_id);

// Rewrites the full-text index with secure deletion, so removed passages
// leave no trace in freed pages.
void effacer_index_personnel(const fs::path& chemin);

// A 'delete' leaves the words in the full-text segments until they merge:
// this merges them all now, and the freed pages are overwritten.
void purger_plein_texte(base::Connexion& connexion);

}  // namespace tarvik::bibliotheque
