// The commands that hand files to the household's other devices and take
// out the ones received from them: a file of the exports folder or one the
// interface uploads becomes an offer of the outgoing store; a received file
// is copied out, always in clear, under a free name of the exports folder.
#include <system_error>

#include "app/commandes/envois.h"
#include "app/commandes/toutes.h"
#include "app/partage/envoi_fichier.h"
#include "app/partage/etat_partage.h"
#include "app/partage/telechargement.h"
#include "moteur/chiffrement/fichiers_chiffres.h"
#include "moteur/commun/erreur.h"
#include "moteur/commun/fichiers.h"
#include "moteur/commun/texte.h"
#include "radio/reseau/noms_fichier.h"

namespace tarvik::app {

namespace {

std::shared_ptr<EtatPartage> partage_de(const ContexteCommande& c) { return c.etat<EtatPartage>("partage"); }

}  // namespace

void enregistrer_commandes_fichiers_partage(RegistreCommandes& registre) {
    registre.enregistrer("exporter_fichier_recu", Mode::asynchrone, [](const ContexteCommande& c) -> Resultat {
        const auto id = c.arguments.requis<std::string>("id");
        const auto etat = partage_de(c);
        const Octets octets = lire_fichier_recu(*etat, id);
        // Looked up again: the transfer may have gone while the file was read.
        const std::string nom = trouver_transfert(*etat, id).nom;
        std::error_code ec;
        fs::create_directories(etat->dossier_exports, ec);
        if (ec) throw Erreur::systeme("création de " + etat->dossier_exports.string(), ec.value());
        const fs::path cible =
            radio::reseau::nom_de_fichier_libre(etat->dossier_exports, radio::reseau::nom_de_fichier_sur(nom));
        chiffrement::ecrire_fichier_protege(cible, octets, nullptr);
        return nlohmann::json(cible.string());
    });

    registre.enregistrer("partager_export", Mode::asynchrone, [](const ContexteCommande& c) -> Resultat {
        const auto nom = c.arguments.requis<std::string>("nom");
        const auto vers = c.arguments.optionnel<std::uint32_t>("vers");
        const auto etat = partage_de(c);
        const fs::path chemin = etat->dossier_exports / radio::reseau::nom_de_fichier_sur(nom);
        std::error_code ec;
        if (!fs::is_regular_file(fs::status(chemin, ec))) throw Erreur("« " + extrait_pour_message(nom) + " » introuvable dans exports.");
        const auto taille = fs::file_size(chemin, ec);
        if (ec) throw Erreur::systeme("lecture de " + chemin.string(), ec.value());
        if (taille > octets_max_offre)
            throw Erreur("Fichier de " + texte_mega_octets(taille) + ", trop gros pour être partagé.");
        const Octets octets = lire_fichier(chemin, octets_max_offre);
        publier_offre_locale(*etat, nom, octets, vers.value_or(0xFFFFFFFF));
        return nlohmann::json(nullptr);
    });

    registre.enregistrer("partager_fichier", Mode::asynchrone, [](const ContexteCommande& c) -> Resultat {
        const Octets& corps = corps_binaire(c.appel, "Le fichier doit être envoyé en binaire.");
        const EnvoiFichier envoi = lire_envoi_fichier(corps);
        publier_offre_locale(*partage_de(c), envoi.nom, envoi.octets, envoi.pour);
        return nlohmann::json(nullptr);
    });
}

}  // namespace tarvik::app
