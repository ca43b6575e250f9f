/*
 * Forms the paths that depend on more than a fixed suffix, and looks into the library index for
 * personal documents.
 */
#include "app/chemins/chemins.h"

#include <system_error>

#include "moteur/base/sqlite.h"

namespace tarvik::app {

std::vector<fs::path> Chemins::dossiers_des_ecritures() const {
    return {donnees,          donnees / "foyer", donnees / "index",     journaux(), import_personnel(),
            donnees / "radio", enregistrements_radio(), recus(), exports()};
}

fs::path Chemins::registre_sources() const {
    const fs::path local = donnees / "registre.csv";
    std::error_code ec;
    // The error-code overload does not throw: a data folder that cannot be examined falls back to
    // the registry under the root.
    if (fs::exists(local, ec) && !ec) return local;
    return racine / "sources/registre.csv";
}

bool index_a_documents_personnels(const fs::path& donnees) {
    const fs::path index = donnees / "index/pelmun.sqlite";
    std::error_code ec;
    if (!fs::is_regular_file(index, ec)) return false;
    auto connexion = base::Connexion::ouvrir(index, base::Connexion::Acces::lecture_seule);
    connexion.attente_occupee(5000);
    // LIKE ignores ASCII case, as the prefix test wants.
    auto requete = connexion.preparer("SELECT EXISTS (SELECT 1 FROM documents WHERE id LIKE 'perso-%')");
    // EXISTS yields one row holding 0 or 1, so the value decides, not the presence of a row.
    return requete.pas() && requete.entier(0) != 0;
}

}  // namespace tarvik::app
