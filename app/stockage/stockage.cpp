// stockage.json, the pack destination and the linking of card files.
#include "app/stockage/stockage.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <iostream>
#include <system_error>

#include "moteur/commun/erreur.h"
#include "moteur/commun/fichiers.h"
#include "moteur/commun/json_strict.h"

namespace tarvik::app {

std::optional<std::string> lire_stockage(const fs::path& donnees) {
    try {
        const auto contenu = lire_fichier_si_present(donnees / "stockage.json", taille_max_reglages);
        if (!contenu) return std::nullopt;
        // The strict reader refuses "carte" given twice.
        const auto valeur =
            lire_json_strict(std::string_view(reinterpret_cast<const char*>(contenu->data()), contenu->size()));
        // Two forms are accepted: {"carte": "/x"} and the one-element list ["/x"] both give "/x".
        // With {} or [] the pointer stays null, and with {"carte": null} it points to something
        // that is not a text; these give no card.
        const nlohmann::json* carte = nullptr;
        if (valeur.is_object()) {
            auto it = valeur.find("carte");
            if (it != valeur.end()) carte = &*it;
        } else if (valeur.is_array() && valeur.size() == 1) {
            carte = &valeur[0];
        }
        if (carte && carte->is_string()) return carte->get<std::string>();
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

void ecrire_stockage_interne(const fs::path& donnees) {
    ecrire_fichier_synchronise(donnees / "stockage.json", octets_de(texte_stockage_interne));
}

Chemins dossier_packs(const Chemins& chemins, bool gratuit) {
    const auto carte = lire_stockage(chemins.donnees);
    if (!carte || gratuit) return chemins;
    std::error_code ec;
    // This test must come before create_directories, which would otherwise build the path of the
    // absent card as ordinary folders and let the pack be written there.
    if (!fs::is_directory(fs::status(*carte, ec)))
        throw Erreur("La carte microSD choisie pour les packs est absente (" + *carte +
                     "). Insérez-la, ou choisissez la mémoire interne dans Packs et terminaux.");
    const fs::path donnees = fs::path(*carte) / "donnees";
    fs::create_directories(donnees, ec);
    if (ec) throw Erreur::systeme("création de " + donnees.string(), ec.value());
    // For a card at /carte, the root is /carte and the data folder /carte/donnees.
    return Chemins{fs::path(*carte), donnees};
}

void lier_chemin(const fs::path& cible, const fs::path& lien, bool remplacer_fichier) {
    const auto echec = [&](int numero) { return Erreur::systeme("lien " + lien.string(), numero); };
    struct stat info {};
    // lstat examines the link itself. With stat, a dangling link would look like an empty place,
    // and the symlink call at the end would fail because the name is taken.
    if (::lstat(lien.c_str(), &info) == 0) {
        if (S_ISLNK(info.st_mode)) {
            std::error_code ec;
            const fs::path actuelle = fs::read_symlink(lien, ec);
            // The comparison is made on the normalised text, without following anything on disk:
            // "/c/a/../b" equals "/c/b". A relative link is therefore replaced when `cible` is
            // absolute, even if both lead to the same file.
            if (!ec && actuelle.lexically_normal() == cible.lexically_normal()) return;
            // symlink() does not overwrite, so the old entry has to go first.
            if (::unlink(lien.c_str()) != 0) throw echec(errno);
        } else if (S_ISREG(info.st_mode) && remplacer_fichier) {
            if (::unlink(lien.c_str()) != 0) throw echec(errno);
        } else {
            // A folder, a file that must stay, or anything else: left alone.
            return;
        }
    } else if (errno != ENOENT) {
        // ENOENT only means that the place is free; any other cause is a real failure.
        throw echec(errno);
    }
    std::error_code ec;
    fs::create_directories(lien.parent_path(), ec);
    if (ec) throw echec(ec.value());
    if (::symlink(cible.c_str(), lien.c_str()) != 0) throw echec(errno);
}

namespace {

// Names at the top of a card's data folder that belong to the card itself.
bool reserve_au_sommet(const std::string& nom) {
    return nom == "stockage.json" || nom == "telechargements" || nom == "mises-a-jour.jsonl" ||
           nom == "droits.json" || nom == "identifiant-appareil";
}

// Walks the card depth first. `racine` and `local` stay the same at every level and only `courant`
// goes down, so each file's relative path is always measured from the card's data folder.
void lier_fichiers_carte(const fs::path& racine, const fs::path& courant, const fs::path& local,
                         std::uint64_t& compteur) {
    std::error_code ec;
    fs::directory_iterator it(courant, ec);
    if (ec) throw Erreur::systeme("lecture de " + courant.string(), ec.value());
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) throw Erreur::systeme("lecture de " + courant.string(), ec.value());
        const fs::path chemin = it->path();
        const std::string nom = chemin.filename().string();
        // A hidden folder is skipped with everything below it.
        if (nom.starts_with(".")) continue;
        // The reserved names count only at the top: "telechargements" is skipped there, but
        // "cartes/telechargements" is walked like any other folder.
        if (courant == racine && reserve_au_sommet(nom)) continue;
        // Links are not followed here, so a link to a folder is linked as a single entry and never
        // entered. This also keeps a link to a parent folder from causing endless recursion.
        const auto etat = fs::symlink_status(chemin, ec);
        if (ec) throw Erreur::systeme("examen de " + chemin.string(), ec.value());
        if (fs::is_directory(etat)) {
            lier_fichiers_carte(racine, chemin, local, compteur);
            continue;
        }
        // For example, /carte/donnees/tuiles/a.pmtiles becomes tuiles/a.pmtiles under `local`.
        const fs::path cible = local / chemin.lexically_relative(racine);
        // A target that exists (whatever it is) stays; only a missing one or
        // a link leading nowhere is made to point at the card.
        if (fs::exists(fs::status(cible, ec))) continue;
        lier_chemin(chemin, cible, false);
        ++compteur;
    }
    // A failed increment turns the iterator into the end iterator, so the loop stops without
    // reaching the check in its body. Without this one, a partly read folder would pass for a
    // complete one.
    if (ec) throw Erreur::systeme("lecture de " + courant.string(), ec.value());
}

}  // namespace

// This only adds links: those whose card file has gone are not removed. Running it again is
// harmless, since targets that can be reached are passed over.
std::uint64_t relier_packs_carte(const fs::path& donnees) {
    const auto carte = lire_stockage(donnees);
    if (!carte) return 0;
    const fs::path racine = fs::path(*carte) / "donnees";
    std::error_code ec;
    if (!fs::is_directory(fs::status(racine, ec))) return 0;
    std::uint64_t compteur = 0;
    lier_fichiers_carte(racine, racine, donnees, compteur);
    return compteur;
}

void verifier_emplacement_packs(Chemins chemins) {
    try {
        // Links made before a failure stay in place, and the next call takes up what is still
        // missing.
        relier_packs_carte(chemins.donnees);
    } catch (const Erreur& e) {
        std::cerr << "carte microSD : " << e.what() << "\n";
    }
}

}  // namespace tarvik::app
