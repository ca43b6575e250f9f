#include "app/coffre/foyer_coffre.h"

#include <fcntl.h>
#include <unistd.h>

#include <system_error>

#include "app/chemins/chemins.h"
#include "app/poste_radio/canal_prive.h"
#include "app/appareils_lies/etat_liaison.h"
#include "app/partage/etat_partage.h"
#include "app/poste_radio/etat_radio.h"
#include "app/entretien/entretien.h"
#include "app/parametres/etat_parametres.h"
#include "app/territoire/annonce.h"
#include "moteur/chiffrement/bases_chiffrees.h"
#include "moteur/chiffrement/fichiers_chiffres.h"
#include "moteur/commun/erreur.h"
#include "moteur/commun/fichiers.h"
#include "moteur/foyer/ouverture.h"
#include "moteur/objets/migrations_objets.h"

namespace tarvik::app {

namespace ch = tarvik::chiffrement;

namespace {

// A backup's copy or another program writing holds the file for a moment:
// the household connection waits that long rather than failing at once.
constexpr int attente_base_foyer_ms = 5000;

bool existe(const fs::path& p) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec)) && !ec;
}

void renommer(const fs::path& de, const fs::path& vers) {
    std::error_code ec;
    fs::rename(de, vers, ec);
    if (ec) throw Erreur::systeme("renommage de " + de.string(), ec.value());
    synchroniser_dossier(vers.parent_path());
}

void synchroniser_fichier(const fs::path& p) {
    const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw Erreur::systeme("lecture de " + p.string(), errno);
    int r = 0;
    do r = ::fsync(fd);
    while (r != 0 && errno == EINTR);
    const int numero = errno;
    ::close(fd);
    if (r != 0) throw Erreur::systeme("écriture de " + p.string(), numero);
}

void verifier_copie(const fs::path& clair, const fs::path& copie, const Cle32& cle) {
    auto source = base::Connexion::ouvrir(clair, base::Connexion::Acces::lecture_seule);
    ch::verifier_base_chiffree(source, copie, cle);
}

// The plain file D becomes encrypted: copy, check, flush, then two renames.
// D is moved aside only once the copy is whole on disk.
void convertir(const fs::path& d, const fs::path& chiffrement, const fs::path& clair, const Cle32& cle) {
    supprimer_fichier(chiffrement);
    supprimer_fichier(fs::path(chiffrement.string() + "-journal"));
    {
        auto source = base::Connexion::ouvrir(d, base::Connexion::Acces::lecture_ecriture_creation);
        source.attente_occupee(10000);
        ch::copier_base_chiffree(source, chiffrement, cle);
    }
    try {
        verifier_copie(d, chiffrement, cle);
    } catch (const Erreur& e) {
        throw e.avec_contexte("contrôle de la base chiffrée");
    }
    synchroniser_fichier(chiffrement);
    renommer(d, clair);
    renommer(chiffrement, d);
    effacer_fichier_sur(clair);
}

base::Connexion ouvrir_fichier(const fs::path& d, const Cle32& cle) {
    const fs::path chiffrement = d.string() + ".chiffrement";
    const fs::path clair = d.string() + ".clair";
    // The old household set aside by a restore: an empty new one must not take its place.
    const fs::path remplacee = d.string() + ".remplacee";
    if (!existe(d) && existe(remplacee))
        throw Erreur(d.string() + " manque et " + remplacee.string() +
                     " reste d'une restauration interrompue : aucune base vide n'est créée à sa place.");
    if (existe(clair)) {
        // A conversion stopped between its two renames.
        switch (ch::etat_fichier_base(d)) {
            case ch::EtatFichierBase::Chiffree: {
                try {
                    ch::ouvrir_base_chiffree(d, cle);
                } catch (const Erreur& e) {
                    throw e.avec_contexte(d.string() + " n'a pas pu être relue après chiffrement");
                }
                effacer_fichier_sur(clair);
                supprimer_fichier(chiffrement);
                break;
            }
            case ch::EtatFichierBase::EnClair:
                throw Erreur(d.string() + " et " + clair.string() +
                             " sont tous deux en clair : à départager à la main avant de chiffrer.");
            case ch::EtatFichierBase::Absente: {
                bool copie_bonne = false;
                if (existe(chiffrement)) {
                    try {
                        verifier_copie(clair, chiffrement, cle);
                        copie_bonne = true;
                    } catch (const Erreur&) {
                    }
                }
                if (copie_bonne) {
                    renommer(chiffrement, d);
                    effacer_fichier_sur(clair);
                } else {
                    renommer(clair, d);
                    convertir(d, chiffrement, clair, cle);
                }
                break;
            }
        }
    } else if (ch::etat_fichier_base(d) == ch::EtatFichierBase::EnClair) {
        convertir(d, chiffrement, clair, cle);
    } else {
        supprimer_fichier(chiffrement);
    }
    auto connexion = ch::ouvrir_base_chiffree(d, cle, attente_base_foyer_ms);
    foyer::preparer_base_foyer(connexion, objets::migrations_des_objets());
    return connexion;
}

}  // namespace

FoyerOuvert ouvrir_foyer_coffre(Coffre& coffre) {
    {
        std::lock_guard v(coffre.mutex);
        if (coffre.restauration_en_suspens) {
            coffre.erreur = coffre.restauration_en_suspens;
            return {foyer::ouvrir_base_foyer(), true};
        }
    }
    const std::optional<Cle32> cle = coffre.copie_cle();
    if (!cle) return {foyer::ouvrir_base_foyer(), true};
    try {
        return {ouvrir_fichier(coffre.chemin_base, *cle), false};
    } catch (const std::exception& e) {
        {
            std::lock_guard v(coffre.mutex);
            coffre.erreur = "Base du foyer : " + texte_erreur(e);
        }
        return {foyer::ouvrir_base_foyer(), true};
    }
}

void recharger_apres_ouverture(const Etats& etats, PontInterface* pont) {
    auto coffre = etats.obtenir<Coffre>("coffre", "rechargement");
    auto foyer_etat = etats.obtenir<foyer::EtatFoyer>("foyer", "rechargement");
    try {
        FoyerOuvert ouvert = ouvrir_foyer_coffre(*coffre);
        std::lock_guard v(foyer_etat->verrou);
        foyer_etat->installer(std::move(ouvert.connexion));
        foyer_etat->provisoire = ouvert.provisoire;
    } catch (const Erreur&) {
        // The household state keeps what it had.
    }
    if (pont) {
        try {
            annoncer_territoire(etats, *pont);
        } catch (const std::exception&) {
            // The interface keeps the territory it had; the next announcement corrects it.
        }
    }
    try {
        charger_parametres(*etats.obtenir<EtatParametres>("parametres", "rechargement"));
    } catch (const std::exception& e) {
        std::lock_guard v(coffre->mutex);
        coffre->erreur = "Réglages personnels : " + texte_erreur(e);
    }
    if (const auto canal = etats.chercher<EtatCanalPrive>()) recharger_canal_prive(*canal);
    if (const auto radio = etats.chercher<EtatRadio>())
        recharger_poste_radio(*radio, etats.obtenir<Chemins>("chemins", "rechargement")->donnees);
    if (const auto partage = etats.chercher<EtatPartage>()) recharger_etat_partage(*partage);
    if (const auto liaison = etats.chercher<EtatLiaison>()) recharger_liaison(*liaison);
    lancer_entretien_donnees(etats);
}

}  // namespace tarvik::app
