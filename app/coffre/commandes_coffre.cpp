// The encryption status: which household data are encrypted at rest, how
// the vault is protected, how the data maintenance went. It only reads
// headers and names; it never decrypts anything.
#include <algorithm>
#include <set>
#include <system_error>

#include <nlohmann/json.hpp>

#include "app/chemins/chemins.h"
#include "app/coffre/coffre.h"
#include "app/commandes/toutes.h"
#include "app/parametres/parametres.h"
#include "moteur/chiffrement/bases_chiffrees.h"
#include "moteur/chiffrement/fichiers_chiffres.h"

namespace tarvik::app {

namespace ch = tarvik::chiffrement;

namespace {

bool existe(const fs::path& p) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec));
}

// Every file directly in the folder is encrypted and no encryption was left half done.
bool dossier_chiffre(const fs::path& dossier) {
    std::set<fs::path> fichiers;
    std::error_code ec;
    for (fs::directory_iterator it(dossier, ec), fin; !ec && it != fin; it.increment(ec)) {
        std::error_code e2;
        if (!it->is_regular_file(e2)) continue;
        std::string nom = it->path().filename().string();
        if (nom.starts_with("._") || nom.ends_with(".provisoire")) continue;
        if (nom.ends_with(".chiffrement")) nom.resize(nom.size() - 12);
        fichiers.insert(dossier / nom);
    }
    return std::all_of(fichiers.begin(), fichiers.end(), [](const fs::path& x) {
        return ch::fichier_est_chiffre(x) && !existe(ch::chemin_suffixe(x, "chiffrement"));
    });
}

bool parametres_chiffres(const fs::path& donnees) {
    if (const auto p = lire_fichier_parametres(donnees / "parametres.json"))
        if (!personnels_egaux(extraire_personnels(*p), personnels_par_defaut())) return false;
    if (existe(donnees / "parametres.json.clair")) return false;
    return ch::fichier_est_chiffre(donnees / "parametres-personnels.json");
}

nlohmann::ordered_json etat_chiffrement(Coffre& coffre, const Chemins& chemins) {
    const fs::path& d = chemins.donnees;
    std::lock_guard v(coffre.mutex);  // the whole answer is one snapshot
    nlohmann::ordered_json j;
    j["actif"] = coffre.cle.has_value();
    j["protection"] = coffre.protection ? nlohmann::ordered_json(nom_protection(*coffre.protection)) : nullptr;
    j["foyer_chiffre"] = ch::etat_fichier_base(d / "foyer/foyer.sqlite") == ch::EtatFichierBase::Chiffree;
    bool documents = ch::fichier_est_chiffre(d / "import-personnel/registre.csv");
    if (documents) {
        try {
            documents = !index_a_documents_personnels(d);
        } catch (const std::exception&) {
            documents = true;  // a failed question counts as none held
        }
    }
    j["documents_chiffres"] = documents;
    bool radio = true;
    for (const char* f : {"groupe.json", "messages.jsonl", "contacts.json", "objets.jsonl", "transcriptions.jsonl",
                          "partage/transferts.json", "foyer.json"})
        radio = radio && ch::fichier_est_chiffre(d / "radio" / f);
    j["radio_chiffree"] = radio && dossier_chiffre(d / "radio/enregistrements");
    j["recus_chiffres"] = dossier_chiffre(chemins.recus());
    j["parametres_chiffres"] = parametres_chiffres(d);
    nlohmann::ordered_json migration;
    migration["en_cours"] = coffre.migration_en_cours;
    migration["etape"] = coffre.migration_etape ? nlohmann::ordered_json(*coffre.migration_etape) : nullptr;
    migration["erreur"] = coffre.avertissement_radio ? nlohmann::ordered_json(*coffre.avertissement_radio) : nullptr;
    migration["documents_deplaces"] = coffre.documents_deplaces;
    j["migration"] = migration;
    j["probleme"] = coffre.erreur ? nlohmann::ordered_json(*coffre.erreur) : nullptr;
    return j;
}

}  // namespace

void enregistrer_commandes_coffre(RegistreCommandes& registre) {
    registre.enregistrer("etat_chiffrement", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        return etat_chiffrement(*c.etat<Coffre>("coffre"), *c.etat<Chemins>("chemins"));
    });
}

}  // namespace tarvik::app
