/*
 * Defines the tables both indexes share and removes documents from them. passages_fts keeps its
 * word index only and reads the text from passages by id. No trigger links the two, so code that
 * inserts or deletes a passage has to change the full-text table as well, in the same transaction.
 */
#include "moteur/bibliotheque/index_passages.h"

#include <system_error>

#include "moteur/commun/erreur.h"

namespace tarvik::bibliotheque {

namespace {

// IF NOT EXISTS lets this run at every opening. The tokenizer folds case and accents, so a search
// for "ete" finds "Été".
constexpr const char* schema = R"(
CREATE TABLE IF NOT EXISTS documents (
  id TEXT PRIMARY KEY, titre TEXT NOT NULL, editeur TEXT, edition TEXT, annee INTEGER,
  licence TEXT, langue TEXT, domaine TEXT, redistribuable TEXT);
CREATE TABLE IF NOT EXISTS passages (
  id INTEGER PRIMARY KEY, document_id TEXT NOT NULL REFERENCES documents(id),
  page INTEGER, repere TEXT, texte TEXT NOT NULL, vecteur BLOB);
CREATE INDEX IF NOT EXISTS passages_document ON passages(document_id);
CREATE VIRTUAL TABLE IF NOT EXISTS passages_fts USING fts5(
  texte, content = 'passages', content_rowid = 'id', tokenize = 'unicode61 remove_diacritics 2');
)";

}  // namespace

base::Connexion ouvrir_index_passages(const fs::path& chemin) {
    if (chemin.has_parent_path()) {
        std::error_code ec;
        fs::create_directories(chemin.parent_path(), ec);
        if (ec) throw Erreur::systeme("création de " + chemin.parent_path().string(), ec.value());
    }
    auto connexion = base::Connexion::ouvrir(chemin, base::Connexion::Acces::lecture_ecriture_creation,
                                            base::Connexion::Noms::uri);
    connexion.attente_occupee(10000);
    // SQLite keeps foreign_keys per connection, not in the file, so it is set at each opening.
    connexion.executer("PRAGMA journal_mode = DELETE; PRAGMA foreign_keys = ON;");
    creer_tables_index(connexion);
    return connexion;
}

void creer_tables_index(base::Connexion& connexion) { connexion.executer(schema); }

void effacer_passages_document(base::Connexion& connexion, std::string_view document_id) {
    // The 'delete' command needs the text exactly as it was indexed, so it runs while the passages
    // still hold it; then the passages go before the document they refer to.
    connexion.preparer(
                 "INSERT INTO passages_fts(passages_fts, rowid, texte) "
                 "SELECT 'delete', id, texte FROM passages WHERE document_id = ?1")
        .lier(1, document_id)
        .pas();
    connexion.preparer("DELETE FROM passages WHERE document_id = ?1").lier(1, document_id).pas();
    connexion.preparer("DELETE FROM documents WHERE id = ?1").lier(1, document_id).pas();
}

void supprimer_document_personnel(base::Connexion& connexion, std::string_view document_id) {
    base::Transaction transaction(connexion);
    effacer_passages_document(connexion, document_id);
    transaction.valider();
}

void purger_plein_texte(base::Connexion& connexion) {
    connexion.executer("PRAGMA secure_delete = ON; INSERT INTO passages_fts(passages_fts) VALUES('optimize');");
}

void effacer_index_personnel(const fs::path& chemin) {
    auto connexion = ouvrir_index_passages(chemin);
    purger_plein_texte(connexion);
}

}  // namespace tarvik::bibliotheque
