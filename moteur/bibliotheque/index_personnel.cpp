/*
 * Prepares the encrypted personal base, picks identifiers for new documents and lists the files
 * the registry names. The base and the registry are separate records of the same documents, so an
 * identifier counts as free only when neither has it. Preparation can be repeated at each opening:
 * it creates what is missing and leaves existing rows and the id counter alone.
 */
#include "moteur/bibliotheque/index_personnel.h"

#include <unicode/utf8.h>

#include <algorithm>

#include "moteur/bibliotheque/index_passages.h"
#include "moteur/chiffrement/bases_chiffrees.h"
#include "moteur/chiffrement/fichiers_chiffres.h"
#include "moteur/commun/csv.h"
#include "moteur/commun/erreur.h"
#include "moteur/commun/texte.h"

namespace tarvik::bibliotheque {

fs::path chemin_index_personnel(const fs::path& donnees) { return donnees / "import-personnel" / "index.sqlite"; }
fs::path chemin_registre_personnel(const fs::path& donnees) { return donnees / "import-personnel" / "registre.csv"; }

base::Connexion ouvrir_index_personnel(const fs::path& donnees, const Cle32& cle) {
    auto connexion = chiffrement::ouvrir_base_chiffree(chemin_index_personnel(donnees), cle);
    connexion.attente_occupee(10000);
    preparer_index_personnel(connexion);
    return connexion;
}

void preparer_index_personnel(base::Connexion& connexion) {
    // Not to be called inside a transaction: SQLite ignores a change of foreign_keys there.
    connexion.executer("PRAGMA journal_mode = DELETE; PRAGMA foreign_keys = ON;");
    // Created ahead of the shared schema, whose IF NOT EXISTS then leaves this version in place:
    // AUTOINCREMENT does not give a deleted passage's id to a new one.
    connexion.executer(
        "CREATE TABLE IF NOT EXISTS passages (id INTEGER PRIMARY KEY AUTOINCREMENT, "
        "document_id TEXT NOT NULL REFERENCES documents(id), page INTEGER, repere TEXT, texte TEXT NOT NULL, "
        "vecteur BLOB);");
    creer_tables_index(connexion);
    // SQLite hands out seq + 1, so the first passage gets 1099511627776, far above a table that
    // counts from 1. The condition keeps a counter already in use from being set back.
    connexion.executer(
        "INSERT INTO sqlite_sequence (name, seq) SELECT 'passages', 1099511627775 "
        "WHERE NOT EXISTS (SELECT 1 FROM sqlite_sequence WHERE name = 'passages');");
}

std::string slug_document(std::string_view titre) {
    const std::string bas = minuscules(titre);
    const auto* octets = reinterpret_cast<const std::uint8_t*>(bas.data());
    const auto taille = static_cast<std::int32_t>(bas.size());
    std::string slug;
    for (std::int32_t i = 0; i < taille;) {
        UChar32 c = 0;
        // Malformed bytes give a negative c, which is neither letter nor digit and so acts as a
        // separator. A run of separators makes one hyphen: "Notes : 2024" becomes "notes-2024".
        U8_NEXT(octets, i, taille, c);
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
            slug += static_cast<char>(c);
        } else if (const char* lettres = c >= 0 ? lettres_sans_accent(static_cast<char32_t>(c)) : nullptr) {
            slug += lettres;
        } else if (!slug.empty() && slug.back() != '-') {
            slug += '-';
        }
    }
    // Cut first, trimmed second, as the cut may itself end on a hyphen.
    if (slug.size() > 50) slug.resize(50);
    while (!slug.empty() && slug.back() == '-') slug.pop_back();
    return slug.empty() ? "document" : slug;
}

std::string identifiant_document_personnel(base::Connexion& connexion, const std::vector<Source>& sources,
                                           std::string_view titre) {
    const std::string base = "perso-" + slug_document(titre);
    auto existe = connexion.preparer("SELECT EXISTS (SELECT 1 FROM documents WHERE id = ?1)");
    for (std::uint64_t n = 1;; ++n) {
        // With "perso-cours" taken, the next candidate is "perso-cours-2". Nothing is reserved, so
        // the caller has to keep other imports out until the rows are written.
        const std::string candidat = n == 1 ? base : base + "-" + std::to_string(n);
        const bool au_registre =
            std::any_of(sources.begin(), sources.end(), [&](const Source& s) { return s.champs[0] == candidat; });
        if (au_registre) continue;
        existe.reinitialiser();
        existe.lier(1, candidat).pas();
        if (existe.entier(0) == 0) return candidat;
    }
}

std::vector<std::string> fichiers_registre_personnel(const fs::path& donnees, const Cle32& cle) {
    const fs::path chemin = chemin_registre_personnel(donnees);
    const auto octets = chiffrement::lire_fichier_protege(chemin, &cle);
    if (!octets) return {};
    std::string texte(octets->begin(), octets->end());
    // Left in, the byte-order mark would become part of the first column's name.
    if (texte.starts_with("\xEF\xBB\xBF")) texte.erase(0, 3);
    std::vector<std::vector<std::string>> lignes;
    try {
        lignes = lire_csv(texte);
    } catch (const Erreur& e) {
        throw e.avec_contexte(chemin.string());
    }
    std::vector<std::string> fichiers;
    if (lignes.empty()) return fichiers;
    const auto& entete = lignes.front();
    const auto colonne = std::find(entete.begin(), entete.end(), "fichier");
    if (colonne == entete.end()) throw Erreur("colonne « fichier » absente").avec_contexte(chemin.string());
    const auto n = static_cast<std::size_t>(colonne - entete.begin());
    // A row too short for the column gives an empty string, so the list keeps one item per data
    // row, in order.
    for (std::size_t i = 1; i < lignes.size(); ++i) fichiers.push_back(n < lignes[i].size() ? lignes[i][n] : "");
    return fichiers;
}

}  // namespace tarvik::bibliotheque
