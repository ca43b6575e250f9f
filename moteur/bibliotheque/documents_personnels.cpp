/*
 * Lists the user's own documents from the registry and removes them, along with what an unfinished
 * import left behind. Registry rows, matched by the id in their first field, decide what exists:
 * index documents and stored copies they do not name are leftovers. A removal gets the folder's
 * key, then works through the personal index, the stored copy, the registry and the library index
 * with the import mutex held, and ends with the caller's reload callback.
 */
#include "moteur/bibliotheque/documents_personnels.h"

#include <sys/stat.h>

#include <algorithm>
#include <set>

#include "moteur/bibliotheque/index_passages.h"
#include "moteur/bibliotheque/index_personnel.h"
#include "moteur/chiffrement/dossiers_proteges.h"
#include "moteur/commun/erreur.h"
#include "moteur/commun/fichiers.h"
#include "moteur/commun/texte.h"

namespace tarvik::bibliotheque {

namespace ch = chiffrement;

std::vector<Source> documents_personnels(const fs::path& donnees) {
    const auto cle = ch::cle_du_chemin(donnees);
    // A locked folder and an unprotected one both pass a null key. The pointer refers into `cle`,
    // which outlives the call.
    const bool ouverte = cle.etat == ch::CleDossier::Etat::Ouverte && cle.cle;
    return lire_registre_personnel(donnees, ouverte ? &*cle.cle : nullptr);
}

Cle32 cle_documents_personnels(const fs::path& donnees) {
    auto cle = ch::cle_du_chemin(donnees);
    // Tested before the key, so that an unprotected folder gets its own message; the next test
    // also refuses a state that comes without a key.
    if (cle.etat == ch::CleDossier::Etat::NonProtege)
        throw Erreur("Stockage chiffré indisponible.", "Encrypted storage unavailable.")
            .avec_contexte("Documents personnels", "Personal documents");
    if (cle.etat == ch::CleDossier::Etat::Verrouillee || !cle.cle)
        throw Erreur(ch::message_verrouille, "Personal data locked: unlock Tarvik.")
            .avec_contexte("Documents personnels", "Personal documents");
    return *cle.cle;
}

std::optional<fs::path> copie_a_effacer(const fs::path& donnees, std::string_view id, std::string_view fichier) {
    // The registry is a file a restore writes too: its `fichier` is outside
    // input, and only this document's own copy may ever be erased.
    constexpr std::string_view dossier = "import-personnel/";
    if (!fichier.starts_with(dossier)) return std::nullopt;
    const std::string_view nom = fichier.substr(dossier.size());
    if (nom.find('/') != std::string_view::npos || nom.find('\0') != std::string_view::npos) return std::nullopt;
    // For "perso-12", "perso-12.pdf" passes; "perso-123.pdf" fails on the character after the id,
    // and "perso-12." for having nothing after the dot. The size test comes before nom[id.size()]
    // and keeps that index in range.
    if (!id.starts_with("perso-") || !nom.starts_with(id) || nom.substr(id.size()).size() < 2 || nom[id.size()] != '.')
        return std::nullopt;
    return donnees / "import-personnel" / fs::path(std::string(nom));
}

bool reconcilier_documents_personnels(const fs::path& donnees, base::Connexion& index,
                                      const std::vector<Source>& sources) {
    std::set<std::string> inscrits;
    for (const Source& s : sources) inscrits.insert(s.champs[0]);
    std::vector<std::string> orphelins;
    {
        // The ids are gathered first and the block ends this statement, so the read is over before
        // the loop below deletes from the table.
        auto r = index.preparer("SELECT id FROM documents");
        while (r.pas())
            if (!inscrits.contains(r.texte(0))) orphelins.push_back(r.texte(0));
    }
    if (!orphelins.empty()) {
        index.executer("PRAGMA secure_delete = ON;");
        for (const std::string& id : orphelins) supprimer_document_personnel(index, id);
        purger_plein_texte(index);
    }
    std::error_code ec;
    // With the error code, a folder that is missing gives an empty loop instead of an exception.
    for (const auto& e : fs::directory_iterator(donnees / "import-personnel", ec)) {
        const std::string nom = e.path().filename().string();
        // "perso-12.pdf" gives "perso-12"; a name without a dot is taken whole.
        const std::string id = nom.substr(0, nom.find('.'));
        if (!nom.starts_with("perso-") || inscrits.contains(id)) continue;
        try {
            effacer_fichier_sur(e.path());
        } catch (const std::exception&) {
            // Encrypted, and named by no row: nothing reads it.
        }
    }
    return !orphelins.empty();
}

void supprimer_document_utilisateur(const fs::path& donnees, std::mutex& verrou_import, std::string_view id,
                                    const std::function<void()>& recharger_bibliotheque) {
    // Held until the function returns, so `recharger_bibliotheque` runs under it and must not lock
    // the same mutex.
    std::unique_lock verrou(verrou_import, std::try_to_lock);
    if (!verrou.owns_lock()) throw Erreur("Attendre la fin de l'ajout en cours.", "Wait until the document being added is in.");

    const Cle32 cle = cle_documents_personnels(donnees);
    auto index = ouvrir_index_personnel(donnees, cle);
    auto sources = lire_registre_personnel(donnees, &cle);
    const auto ligne = std::find_if(sources.begin(), sources.end(), [&](const Source& s) { return s.champs[0] == id; });
    if (ligne == sources.end()) {
        auto present = index.preparer("SELECT 1 FROM documents WHERE id = ?1");
        present.lier(1, id);
        if (present.pas()) {
            // Left by an import cut short: only the index holds it.
            reconcilier_documents_personnels(donnees, index, sources);
            recharger_bibliotheque();
            return;
        }
        const std::string cite = extrait_pour_message(id);
        throw Erreur(cite + " n'est pas un document ajouté par l'utilisateur.", cite + " is not a document added by the user.");
    }
    // Copied out before the erase, which invalidates `ligne`. The erase touches only the list in
    // memory.
    const std::string fichier = (*ligne)["fichier"];
    sources.erase(ligne);

    // Personal rows leave no readable trace in the freed pages.
    index.executer("PRAGMA secure_delete = ON;");
    supprimer_document_personnel(index, id);
    purger_plein_texte(index);
    if (!fichier.empty()) {
        if (const auto copie = copie_a_effacer(donnees, id, fichier)) {
            try {
                effacer_fichier_sur(*copie);
            } catch (const std::exception&) {
                // The rows are gone already; an encrypted copy left behind
                // is no reason to keep the document listed.
            }
        }
    }
    // Written after the index and the copy: if the index work throws, the row is still on disk,
    // the document stays listed and the removal can be run again.
    ecrire_registre_personnel(donnees, sources, &cle);

    const fs::path bibliotheque = donnees / "index" / "pelmun.sqlite";
    struct stat info {};
    if (::stat(bibliotheque.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
        auto commun = ouvrir_index_passages(bibliotheque);
        commun.executer("PRAGMA secure_delete = ON;");
        supprimer_document_personnel(commun, id);
        purger_plein_texte(commun);
    }
    recharger_bibliotheque();
}

}  // namespace tarvik::bibliotheque
