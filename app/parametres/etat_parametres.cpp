// Loading and saving the settings: the split between the plain file and the
// protected personal file, and the one-way move of personal values out of
// an old parametres.json.
#include "app/parametres/etat_parametres.h"

#include <iostream>
#include <system_error>

#include "moteur/chiffrement/dossiers_proteges.h"
#include "moteur/commun/erreur.h"
#include "moteur/commun/fichiers.h"

namespace tarvik::app {

using chiffrement::CleDossier;

EtatParametres::EtatParametres(fs::path chemin_parametres, fs::path chemin_personnels, Parametres courant)
    : chemin_parametres(std::move(chemin_parametres)),
      chemin_personnels(std::move(chemin_personnels)),
      courant_(std::move(courant)) {}

Parametres parametres_courants(EtatParametres& etat) {
    std::lock_guard garde(etat.mutex_);
    return etat.courant_;
}

bool personnels_disponibles(EtatParametres& etat) {
    std::lock_guard garde(etat.mutex_);
    return etat.personnels_disponibles_;
}

fs::path chemin_parametres_clair(const fs::path& chemin_parametres) {
    fs::path clair = chemin_parametres;
    clair.replace_extension("json.clair");
    return clair;
}

namespace {

Parametres sans_personnels(Parametres p) {
    appliquer_personnels(personnels_par_defaut(), p);
    return p;
}

void ecrire_plain(const fs::path& chemin, const Parametres& p) {
    ecrire_fichier_protege(chemin, octets_de(ecrire_parametres(sans_personnels(p))));
}

bool existe_sans_suivre(const fs::path& chemin) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(chemin, ec));
}

}  // namespace

void enregistrer_reglages(EtatParametres& etat, Parametres nouveau) {
    std::lock_guard garde(etat.mutex_);
    // Refused before any write, so the two files never disagree over a value
    // that parametres.json could not hold.
    verifier_nombres_finis(nouveau);
    const Personnels personnels = extraire_personnels(nouveau);
    if (etat.personnels_disponibles_) {
        const std::string texte = ecrire_parametres_personnels(personnels);
        chiffrement::ecrire_selon_dossier(etat.chemin_personnels, octets_de(texte));
    } else if (!personnels_egaux(personnels, extraire_personnels(etat.courant_))) {
        throw Erreur(chiffrement::message_verrouille);
    }
    ecrire_plain(etat.chemin_parametres, nouveau);
    etat.courant_ = std::move(nouveau);
}

void charger_parametres(EtatParametres& etat) {
    std::lock_guard garde(etat.mutex_);
    const auto verrouiller = [&] {
        appliquer_personnels(personnels_par_defaut(), etat.courant_);
        etat.personnels_disponibles_ = false;
    };
    if (chiffrement::cle_du_chemin(etat.chemin_personnels).etat == CleDossier::Etat::Verrouillee) {
        verrouiller();
        return;
    }

    Parametres source = lire_fichier_parametres(etat.chemin_parametres).value_or(etat.courant_);
    const Personnels anciens = extraire_personnels(source);
    const bool anciens_personnels = !personnels_egaux(anciens, personnels_par_defaut());

    std::optional<Personnels> lus;
    if (auto texte = chiffrement::lire_texte_protege(etat.chemin_personnels)) lus = lire_texte_personnels(*texte);

    Personnels choisis;
    if (lus) {
        choisis = std::move(*lus);
    } else if (existe_sans_suivre(etat.chemin_personnels)) {
        // There but unreadable. Writing over it would destroy what may be the
        // only copy of the user's personal values (an encrypted file whose key
        // is not open, for one), so it is left alone, and so is parametres.json.
        std::optional<Octets> brut;
        try {
            brut = lire_fichier_si_present(etat.chemin_personnels, taille_max_reglages);
        } catch (const Erreur&) {
        }
        if (!brut || est_contenu_chiffre(*brut)) {
            verrouiller();
            return;
        }
        appliquer_personnels(anciens, source);
        etat.courant_ = std::move(source);
        etat.personnels_disponibles_ = true;
        return;
    } else {
        if (anciens_personnels)
            chiffrement::ecrire_selon_dossier(etat.chemin_personnels, octets_de(ecrire_parametres_personnels(anciens)));
        choisis = anciens;
    }

    if (anciens_personnels) {
        const fs::path clair = chemin_parametres_clair(etat.chemin_parametres);
        if (existe_sans_suivre(etat.chemin_parametres)) {
            std::error_code ec;
            fs::rename(etat.chemin_parametres, clair, ec);
            if (ec) throw Erreur::systeme("renommage de " + etat.chemin_parametres.string(), ec.value());
        }
        ecrire_plain(etat.chemin_parametres, source);
        effacer_fichier_sur(clair);
    }

    appliquer_personnels(std::move(choisis), source);
    etat.courant_ = std::move(source);
    etat.personnels_disponibles_ = true;
}

std::shared_ptr<EtatParametres> creer_etat_parametres(const fs::path& donnees) {
    const fs::path chemin = donnees / "parametres.json";
    const fs::path clair = chemin_parametres_clair(chemin);
    try {
        if (existe_sans_suivre(clair)) {
            if (existe_sans_suivre(chemin)) effacer_fichier_sur(clair);
            else fs::rename(clair, chemin);
        }
    } catch (const std::exception&) {
        // Left for the next start; the load below still reads what is there.
    }
    Parametres courant = sans_personnels(lire_fichier_parametres(chemin).value_or(Parametres::par_defaut()));
    auto etat = std::make_shared<EtatParametres>(chemin, donnees / "parametres-personnels.json", std::move(courant));
    try {
        charger_parametres(*etat);
    } catch (const Erreur& e) {
        std::cerr << "réglages personnels : " << e.what() << "\n";
    }
    return etat;
}

}  // namespace tarvik::app
