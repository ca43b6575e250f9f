#include "app/effacement/effacement.h"

#include <sys/stat.h>

#include <system_error>
#include <thread>

#include "app/assistant/arret_serveurs.h"
#include "app/carte/gps.h"
#include "app/ecoute/ecoute.h"
#include "app/ecoute/journal_radio.h"
#include "app/parole/dictee.h"
#include "app/chemins/chemins.h"
#include "app/poste_radio/canal_prive.h"
#include "app/appareils_lies/etat_liaison.h"
#include "app/partage/etat_partage.h"
#include "app/poste_radio/etat_radio.h"
#include "app/coffre/coffre.h"
#include "app/coffre/foyer_coffre.h"
#include "app/commandes/toutes.h"
#include "app/entretien/entretien.h"
#include "app/execution/execution.h"
#include "app/parametres/etat_parametres.h"
#include "app/verrou/verrou.h"
#include "moteur/bibliotheque/index_passages.h"
#include "moteur/chiffrement/dossiers_proteges.h"
#include "moteur/commun/erreur.h"
#include "moteur/commun/fichiers.h"
#include "moteur/commun/texte.h"
#include "moteur/foyer/ouverture.h"

namespace tarvik::app {

namespace fs = std::filesystem;

namespace {

const char* const entrees_donnees[] = {
    "foyer", "import-personnel", "radio", "index/journaux", "parametres.json", "parametres.json.provisoire",
    "parametres.json.clair", "parametres-personnels.json", "parametres-personnels.json.provisoire",
    "support-attente.json", "support-attente.json.provisoire", "partage-catalogue.json",
    "partage-catalogue.json.provisoire", "verrou.json"};

void avertir(std::vector<std::string>& liste, const std::string& prefixe, const std::exception& e) {
    liste.push_back(prefixe + texte_erreur(e));
}

std::string texte_systeme(int numero) { return Erreur::systeme("", numero).messages().back().francais; }

// Removes one non-folder entry, counting it.
void retirer(const fs::path& chemin, RapportEffacement& rapport) {
    if (::unlink(chemin.c_str()) == 0) ++rapport.fichiers;
    else rapport.avertissements.push_back(chemin.string() + " : " + texte_systeme(errno));
}

}  // namespace

nlohmann::ordered_json RapportEffacement::en_json() const {
    nlohmann::ordered_json j;
    j["fichiers"] = fichiers;
    j["documents_retires"] = documents_retires;
    j["avertissements"] = avertissements;
    return j;
}

void effacer_arborescence(const fs::path& chemin, bool garder_sommet, RapportEffacement& rapport) {
    struct stat info {};
    if (::lstat(chemin.c_str(), &info) != 0) return;
    if (S_ISREG(info.st_mode)) {
        try {
            ecraser_de_zeros(chemin);  // files above 64 MiB are left as they are
        } catch (const Erreur&) {
        }
        retirer(chemin, rapport);
        return;
    }
    if (!S_ISDIR(info.st_mode)) {
        retirer(chemin, rapport);  // a link goes; its target stays
        return;
    }
    std::error_code ec;
    std::vector<fs::path> contenu;
    for (fs::directory_iterator it(chemin, ec), fin; !ec && it != fin; it.increment(ec)) contenu.push_back(it->path());
    for (const fs::path& p : contenu) effacer_arborescence(p, false, rapport);
    if (!garder_sommet && ::rmdir(chemin.c_str()) != 0)
        rapport.avertissements.push_back(chemin.string() + " : " + texte_systeme(errno));
}

void effacer_fichiers_coffre(const fs::path& dossier) {
    for (const char* nom : {"coffre.json", "coffre.json.provisoire", "coffre.cle", "coffre.cle.provisoire"})
        effacer_fichier_sur(dossier / nom);
}

RapportEffacement effacer_donnees(const Etats& etats) {
    const auto chemins = etats.obtenir<Chemins>("chemins", "effacement");
    auto coffre = etats.obtenir<Coffre>("coffre", "effacement");
    auto etat_foyer = etats.obtenir<foyer::EtatFoyer>("foyer", "effacement");
    auto verrou = etats.obtenir<Verrou>("verrou", "effacement");
    auto parametres = etats.obtenir<EtatParametres>("parametres", "effacement");
    const fs::path racine = chemins->racine, donnees = chemins->donnees;

    RapportEffacement rapport;
    std::vector<std::string> coffre_avert, fin_avert;

    // 1. The key first: from here on nothing encrypted can be read again.
    std::optional<Enregistre> enregistre;
    try {
        enregistre = lire_coffre(coffre->dossier);
    } catch (const Erreur&) {
    }
    chiffrement::enregistrer_dossier_protege(coffre->dossier, nullptr);
    for (const fs::path& annexe : coffre->dossiers_annexes) chiffrement::enregistrer_dossier_protege(annexe, nullptr);
    // Work that still holds the old key must end before the files go, or it
    // would write personal data back after the erase: the protection pass
    // is stopped and held off here. A document import, once it exists, has
    // to be stopped at this same point.
    PauseEntretien pause(*coffre);
    {
        std::lock_guard v(coffre->mutex);
        coffre->cle.reset();
        coffre->protection.reset();
        coffre->erreur.reset();
        coffre->avertissement_radio.reset();
    }
    if (enregistre) {
        try {
            supprimer_cle_trousseau(*coffre->trousseau, enregistre->identifiant);
        } catch (const std::exception& e) {
            avertir(coffre_avert, "Trousseau du système : ", e);
        }
    }
    try {
        effacer_fichier_sur(coffre->dossier / "coffre.cle");
    } catch (const std::exception& e) {
        avertir(coffre_avert, "coffre.cle : ", e);
    }
    try {
        effacer_fichiers_coffre(coffre->dossier);
    } catch (const std::exception& e) {
        avertir(coffre_avert, "Coffre : ", e);
    }

    // The assistant's engine holds the personal base open with its key and
    // its servers write into index/journaux: it goes before the files.
    if (const auto assistant = etats.chercher<EtatAssistant>()) arreter_serveur_modele(*assistant);
    // A dictation under way would write its recording after the erasure.
    if (const auto dictee = etats.chercher<EtatDictee>()) annuler_dictee(*dictee);
    // So does radio listening's capture; what its worker still holds is
    // dropped, not written into the fresh data folder.
    if (const auto ecoute = etats.chercher<EtatEcoute>()) arreter_ecoute_en_cours(*ecoute);
    abandonner_transcriptions();
    // No port: the GPS reader stops, its port, fix and error are cleared.
    if (const auto localisation = etats.chercher<Localisation>()) lancer_lecture_gps(*localisation, "");
    // The erased transfers are no longer held.
    if (const auto partage = etats.chercher<EtatPartage>()) oublier_etat_partage(*partage);
    // The household sync writes the database and foyer.json: it stops first.
    if (const auto liaison = etats.chercher<EtatLiaison>()) arreter_liaison_foyer(*liaison);

    {
        std::lock_guard verrou_foyer(etat_foyer->verrou);
        try {
            etat_foyer->installer_provisoire();
        } catch (const std::exception& e) {
            avertir(fin_avert, "Fermeture de la base du foyer : ", e);
        }
        try {
            effacer_fichiers_coffre(donnees);
        } catch (const std::exception& e) {
            avertir(coffre_avert, "Clé du stockage : ", e);
        }
        const fs::path index = donnees / "index/pelmun.sqlite";
        struct stat info {};
        if (::stat(index.c_str(), &info) == 0) {
            try {
                auto c = bibliotheque::ouvrir_index_passages(index);
                c.executer("PRAGMA secure_delete = ON;");
                auto q = c.preparer("SELECT id FROM documents WHERE id LIKE 'perso-%'");
                std::vector<std::string> ids;
                while (q.pas()) ids.push_back(q.texte(0));
                for (const std::string& id : ids) bibliotheque::supprimer_document_personnel(c, id);
                rapport.documents_retires = ids.size();
            } catch (const std::exception& e) {
                avertir(coffre_avert, "Documents personnels dans l'index : ", e);
            }
        }
        for (const char* entree : entrees_donnees) effacer_arborescence(donnees / entree, true, rapport);
        for (const char* entree : {"exports", "recus"}) effacer_arborescence(racine / entree, true, rapport);

        ouvrir_coffre_au_demarrage(*coffre, false);
        try {
            FoyerOuvert ouvert = ouvrir_foyer_coffre(*coffre);
            if (ouvert.provisoire && coffre->copie_cle()) {
                std::lock_guard v(coffre->mutex);
                fin_avert.push_back("Nouvelle base du foyer : " + coffre->erreur.value_or(""));
            } else {
                etat_foyer->installer(std::move(ouvert.connexion));
                etat_foyer->provisoire = ouvert.provisoire;
            }
        } catch (const std::exception& e) {
            avertir(fin_avert, "Nouvelle base du foyer : ", e);
        }
    }

    // What the radio folder still holds once the files are gone.
    if (const auto canal = etats.chercher<EtatCanalPrive>()) recharger_canal_prive(*canal);
    if (const auto radio = etats.chercher<EtatRadio>()) recharger_poste_radio(*radio, donnees);
    if (const auto liaison = etats.chercher<EtatLiaison>()) recharger_liaison(*liaison);

    rapport.avertissements.insert(rapport.avertissements.begin(), coffre_avert.begin(), coffre_avert.end());
    rapport.avertissements.insert(rapport.avertissements.end(), fin_avert.begin(), fin_avert.end());

    {
        std::lock_guard v(verrou->mutex);
        verrou->enregistrement = EnregistrementVerrou{};
        verrou->garant = Garant::enregistrement;
        verrou->session_ouverte = true;
        try {
            ecrire_verrou(verrou->chemin, verrou->enregistrement);
        } catch (const std::exception& e) {
            avertir(rapport.avertissements, "Code de verrouillage : ", e);
        }
    }
    try {
        charger_parametres(*parametres);
        enregistrer_reglages(*parametres, Parametres::par_defaut());
    } catch (const std::exception& e) {
        avertir(rapport.avertissements, "Paramètres : ", e);
    }
    if (rapport.documents_retires > 0)
        lancer_fil("optimisation de l'index", [index = donnees / "index/pelmun.sqlite"] {
            bibliotheque::effacer_index_personnel(index);
        });
    return rapport;
}

void enregistrer_commandes_effacement(RegistreCommandes& registre) {
    registre.enregistrer("effacer_donnees_personnelles", Mode::asynchrone, [](const ContexteCommande& c) -> Resultat {
        if (rogner_blancs(c.arguments.requis<std::string>("confirmation")) != "EFFACER")
            throw Erreur("Recopiez EFFACER pour confirmer l'effacement.");
        return effacer_donnees(c.etats).en_json();
    });
}

}  // namespace tarvik::app
