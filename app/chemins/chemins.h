// Chemins: the data root and the data folder, and every fixed path formed
// from them. Immutable once registered; threads that outlive a call keep a copy.
#pragma once

#include <filesystem>
#include <vector>

namespace tarvik::app {

namespace fs = std::filesystem;

struct Chemins {
    fs::path racine;   // the data root
    fs::path donnees;  // the data folder, which need not lie under the root

    // Under the data folder.
    fs::path base_foyer() const { return donnees / "foyer/foyer.sqlite"; }
    fs::path index_bibliotheque() const { return donnees / "index/pelmun.sqlite"; }
    fs::path journaux() const { return donnees / "index/journaux"; }
    fs::path carte() const { return donnees / "carte"; }
    fs::path tuiles() const { return donnees / "carte/tuiles"; }
    fs::path modeles() const { return donnees / "modeles"; }
    fs::path modele_recherche() const { return donnees / "modeles/bge-m3-Q8_0.gguf"; }
    fs::path wikipedia() const { return donnees / "wikipedia"; }
    fs::path import_personnel() const { return donnees / "import-personnel"; }
    fs::path enregistrements_radio() const { return donnees / "radio/enregistrements"; }
    fs::path stockage() const { return donnees / "stockage.json"; }
    fs::path rapports_arretes() const { return donnees / "rapports-arretes"; }

    // Under the data root.
    fs::path recus() const { return racine / "recus"; }
    fs::path exports() const { return racine / "exports"; }

    // The folders where the program's writers leave their temporary files
    // (state files, databases' side files, documents, pid files, exports).
    std::vector<fs::path> dossiers_des_ecritures() const;

    // The sources registry: registre.csv in the data folder when that file
    // exists, else sources/registre.csv under the root, present or not.
    fs::path registre_sources() const;
};

// Whether the common library index still holds a personal document (an id
// beginning with "perso-", in any ASCII case). A missing index, or a name
// that is not a regular file, is false; a database failure throws.
bool index_a_documents_personnels(const fs::path& donnees);

}  // namespace tarvik::app
