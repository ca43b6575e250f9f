// Writing a backup and its status: the entries are gathered from the data
// folder under the household lock (databases copied under a fresh
// transport key), sealed under the pass phrase outside it, and written
// into the exports folder under a name no other backup holds.
#include "app/sauvegarde/sauvegarde.h"

#include <sys/stat.h>

#include <algorithm>
#include <mutex>
#include <system_error>

#include "app/chemins/chemins.h"
#include "app/sauvegarde/archive.h"
#include "app/sauvegarde/echange.h"
#include "moteur/bibliotheque/index_personnel.h"
#include "moteur/chiffrement/bases_chiffrees.h"
#include "moteur/chiffrement/dossiers_proteges.h"
#include "moteur/chiffrement/fichiers_chiffres.h"
#include "moteur/chiffrement/primitives.h"
#include "moteur/commun/erreur.h"
#include "moteur/commun/texte.h"
#include "moteur/foyer/ouverture.h"
#include "moteur/foyer/reglages.h"

namespace tarvik::app {

namespace ch = tarvik::chiffrement;

namespace {

constexpr const char* cle_reglage = "derniere_sauvegarde";

// Picking a free name and writing under it happen as one step.
std::mutex ecriture_exports;

// Side files of writers, encryptions, copies and restores, never documents.
const char* const suffixes_annexes[] = {".provisoire", ".chiffrement", ".clair", ".recue", ".restauration",
                                        ".remplacee"};

}  // namespace

const std::vector<std::string>& fichiers_sauvegardes() {
    static const std::vector<std::string> liste{
        "parametres-personnels.json", "radio/groupe.json",   "radio/foyer.json",          "radio/messages.jsonl",
        "radio/contacts.json",        "radio/objets.jsonl", "radio/transcriptions.jsonl"};
    return liste;
}

std::vector<fs::path> lister_fichiers_personnels(const fs::path& donnees) {
    const fs::path dossier = donnees / "import-personnel";
    std::vector<fs::path> liste;
    std::error_code ec;
    for (fs::directory_iterator it(dossier, ec), fin; !ec && it != fin; it.increment(ec)) {
        struct stat info {};
        if (::lstat(it->path().c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
        const std::string nom = it->path().filename().string();
        if (nom.starts_with("._") || nom.starts_with("index.sqlite")) continue;
        if (!nom_annexe(nom)) liste.push_back(it->path());
    }
    std::sort(liste.begin(), liste.end(),
              [](const fs::path& a, const fs::path& b) { return a.filename().string() < b.filename().string(); });
    return liste;
}

bool nom_annexe(std::string_view nom) {
    return std::any_of(std::begin(suffixes_annexes), std::end(suffixes_annexes),
                       [&](const char* s) { return nom.ends_with(s); });
}

std::optional<std::string> date_derniere_sauvegarde(base::Connexion& connexion) {
    return foyer::lire_reglage(connexion, cle_reglage);
}

void noter_derniere_sauvegarde(base::Connexion& connexion, const std::optional<std::string>& date) {
    if (date) foyer::ecrire_reglage(connexion, cle_reglage, *date);
    else foyer::effacer_reglage(connexion, cle_reglage);
}

std::string nom_sauvegarde(std::string_view cree_le, unsigned rang) {
    std::string chiffres;
    for (char c : cree_le)
        if (c >= '0' && c <= '9') chiffres += c;
    if (chiffres.size() < 14) throw Erreur("date de sauvegarde illisible : " + std::string(cree_le));
    std::string nom = "tarvik-sauvegarde-" + chiffres.substr(0, 8) + "-" + chiffres.substr(8, 6);
    if (rang > 1) nom += "-" + std::to_string(rang);
    return nom + ".tarvik";
}

Cle32 cle_donnees_ouverte(const fs::path& donnees) {
    ch::CleDossier d = ch::cle_du_chemin(donnees);
    if (d.etat == ch::CleDossier::Etat::NonProtege) throw Erreur("Stockage chiffré indisponible.");
    if (d.etat == ch::CleDossier::Etat::Verrouillee || !d.cle) throw Erreur(ch::message_verrouille);
    return *d.cle;
}

nlohmann::ordered_json SauvegardeEcrite::en_json() const {
    nlohmann::ordered_json j;
    j["chemin"] = chemin.string();
    j["octets"] = octets;
    j["cree_le"] = cree_le;
    return j;
}

namespace {

// The body of the archive; the caller holds the household lock.
OctetsSecrets rassembler(const Chemins& chemins, const Cle32& cle, const std::string& cree_le, bool documents) {
    const fs::path& donnees = chemins.donnees;
    Cle32 transport;
    ch::octets_aleatoires(transport.octets());
    OctetsSecrets corps;
    ajouter_entree(corps, "manifeste.json", octets_de(texte_manifeste({1, cree_le, "0.1.63", documents})));
    ajouter_entree(corps, "transport.cle", transport.octets());
    try {
        // The archived household carries its own date; the live one gets it only once the archive exists.
        const Octets foyer_copie =
            ch::exporter_base_chiffree(chemins.base_foyer(), cle, transport, donnees / "foyer" / "sauvegarde.provisoire",
                                       [&](base::Connexion& copie) { noter_derniere_sauvegarde(copie, cree_le); });
        ajouter_entree(corps, "base/foyer", foyer_copie);
    } catch (const Erreur& e) {
        throw e.avec_contexte("Base du foyer");
    }
    for (const std::string& relatif : fichiers_sauvegardes()) {
        auto contenu = ch::lire_fichier_protege(donnees / relatif, &cle);
        if (!contenu) continue;
        ajouter_entree(corps, "fichier/" + relatif, *contenu);
        effacer_memoire(contenu->data(), contenu->size());
    }
    if (!documents) return corps;
    const fs::path index = bibliotheque::chemin_index_personnel(donnees);
    std::error_code ec;
    if (fs::exists(fs::symlink_status(index, ec))) {
        try {
            const Octets base = ch::exporter_base_chiffree(index, cle, transport,
                                                           chemins.import_personnel() / "sauvegarde.provisoire");
            ajouter_entree(corps, "base/index-personnel", base);
        } catch (const Erreur& e) {
            throw e.avec_contexte("Index des documents personnels");
        }
    }
    for (const fs::path& fichier : lister_fichiers_personnels(donnees)) {
        auto contenu = ch::lire_fichier_protege(fichier, &cle);
        if (!contenu) continue;
        ajouter_entree(corps, "fichier/import-personnel/" + utf8_avec_remplacement(fichier.filename().string()),
                       *contenu);
        effacer_memoire(contenu->data(), contenu->size());
    }
    return corps;
}

// Writes the archive under the first free name of its date.
fs::path deposer(const fs::path& exports, const std::string& cree_le, std::span<const std::uint8_t> archive) {
    std::lock_guard v(ecriture_exports);
    creer_dossiers_prives(exports);
    effacer_fichiers_provisoires(exports);
    for (unsigned rang = 1;; ++rang) {
        const fs::path chemin = exports / nom_sauvegarde(cree_le, rang);
        struct stat info {};
        if (::lstat(chemin.c_str(), &info) == 0) continue;
        if (point_de_panne) point_de_panne(chemin);
        ch::ecrire_fichier_protege(chemin, archive, nullptr);
        return chemin;
    }
}

}  // namespace

SauvegardeEcrite ecrire_sauvegarde(std::string_view phrase, bool documents, const Etats& etats) {
    if (nombre_caracteres(rogner_blancs(phrase)) < phrase_min_caracteres)
        throw Erreur("La phrase de passe doit compter au moins " + std::to_string(phrase_min_caracteres) +
                     " caractères.");
    const auto chemins = etats.obtenir<Chemins>("chemins", "creer_sauvegarde");
    auto etat_foyer = etats.obtenir<foyer::EtatFoyer>("foyer", "creer_sauvegarde");
    const Cle32 cle = cle_donnees_ouverte(chemins->donnees);

    std::string cree_le;
    std::optional<OctetsSecrets> corps;
    {
        std::lock_guard v(etat_foyer->verrou);
        foyer::exiger_base_ecrivable(*etat_foyer);
        {
            auto q = etat_foyer->connexion.preparer("SELECT datetime('now', 'localtime')");
            q.pas();
            cree_le = q.texte(0);
        }
        corps = rassembler(*chemins, cle, cree_le, documents);
    }
    const Octets archive = sceller_sauvegarde(std::move(*corps), phrase, cree_le);
    const fs::path chemin = deposer(chemins->exports(), cree_le, archive);
    // Noted only now: a date recorded earlier would name an archive that a crash left unwritten.
    // The archive exists whatever follows: a household closed meanwhile only misses the date.
    {
        std::lock_guard v(etat_foyer->verrou);
        if (!etat_foyer->provisoire) noter_derniere_sauvegarde(etat_foyer->connexion, cree_le);
    }
    return {chemin, archive.size(), cree_le};
}

nlohmann::ordered_json etat_sauvegarde(const Etats& etats) {
    const auto chemins = etats.obtenir<Chemins>("chemins", "etat_sauvegarde");
    nlohmann::ordered_json j;
    const bool disponible = ch::cle_du_chemin(chemins->donnees).etat == ch::CleDossier::Etat::Ouverte;
    j["disponible"] = disponible;
    j["derniere"] = nullptr;
    if (disponible) {
        auto etat_foyer = etats.obtenir<foyer::EtatFoyer>("foyer", "etat_sauvegarde");
        std::lock_guard v(etat_foyer->verrou);
        if (auto date = date_derniere_sauvegarde(etat_foyer->connexion)) j["derniere"] = *date;
    }
    std::uint64_t nombre = 0, octets = 0;
    const fs::path registre = bibliotheque::chemin_registre_personnel(chemins->donnees);
    for (const fs::path& f : lister_fichiers_personnels(chemins->donnees)) {
        if (f == registre) continue;
        ++nombre;
        struct stat info {};
        if (::stat(f.c_str(), &info) == 0) octets += static_cast<std::uint64_t>(info.st_size);
    }
    j["documents"] = nombre;
    j["octets_documents"] = octets;
    return j;
}

}  // namespace tarvik::app
