/*
 * Opens an encrypted TCP session with an exchange of hellos, ours then the server's, and derives
 * the session's keys from both together with the group key. The session returned owns the socket
 * through its flux. A file request then runs over it as encrypted frames: a Lire, a Debut giving
 * the size, then Donnees frames up to a Fin.
 */
#include "radio/reseau/demande_transfert.h"

#include <string>

#include "radio/reseau/cles_groupe.h"

namespace tarvik::radio::reseau {

void regler_connexion_transfert(int fd) { preparer_session_tcp(fd, delai_transfert); }

SessionTransfert ouvrir_session_transfert(const AdresseSocket& adresse, std::span<const std::uint8_t> cle_groupe,
                                          std::uint32_t noeud) {
    const IdentifiantGroupe groupe = identifiant_groupe_wifi(cle_groupe);
    if (!adresse_locale(adresse))
        throw Erreur(adresse.texte() + " n'est pas une adresse du réseau local : transfert refusé.");
    if (cle_groupe.size() < cle_groupe_min_transfert)
        throw Erreur("Clé du groupe trop courte pour le transfert de fichiers.");
    Socket socket;
    try {
        socket = connecter_tcp(adresse, delai_connexion);
    } catch (const Erreur& e) {
        throw e.avec_contexte("connexion à " + adresse.texte());
    }
    // From here the socket closes with the flux on any failure.
    regler_connexion_transfert(socket.fd());
    auto flux = std::make_unique<FluxSocket>(std::move(socket));
    // The hello carries fresh random bytes and goes into the key derivation below, so two sessions
    // with the same server do not share keys.
    const BonjourTransfert envoye = ecrire_bonjour_transfert(groupe, octets_aleatoires(), noeud);
    flux->ecrire(envoye);
    BonjourTransfert recu{};
    // A hello that cannot be read whole gets the same refusal as one from another group, before
    // any key is derived.
    if (!lire_exactement(*flux, recu) || juger_bonjour_transfert(recu, groupe) != AvisBonjour::du_groupe)
        throw Erreur(adresse.texte() + " n'est pas un terminal du groupe.");
    ClesTransfert cles = deriver_cle_transfert(cle_groupe, envoye, recu);
    return {SessionChiffree{std::move(cles.demandeur), std::move(cles.serveur), 0, 0, std::move(flux)},
            noeud_du_bonjour(recu)};
}

std::uint64_t demander_fichier(SessionTransfert& session, std::string_view offre, std::string_view chemin,
                               std::uint64_t decalage) {
    Octets lire = encoder_trame_transfert(trame::Lire{std::string(offre), std::string(chemin), decalage});
    ecrire_bloc_chiffre(session.session, lire);
    const TrameTransfert reponse = recevoir_trame_transfert(session.session);
    if (const auto* debut = std::get_if<trame::Debut>(&reponse)) return debut->taille;
    throw Erreur("réponse inattendue : " + forme_debug(reponse));
}

Octets recuperer_fichier_entier(SessionTransfert& session, std::string_view offre, std::string_view chemin,
                                std::uint64_t maximum) {
    const std::string nom(chemin);
    const std::uint64_t taille = demander_fichier(session, offre, chemin, 0);
    if (taille > maximum)
        throw Erreur(nom + " : " + std::to_string(taille) + " octets, au-delà des " + std::to_string(maximum) +
                     " attendus au plus.");
    const Erreur autre(nom + " : reçu autre chose que ce qui était annoncé.");
    Octets fichier;
    // Reserving is bounded because the announced size has already been held against `maximum`.
    fichier.reserve(static_cast<std::size_t>(taille));
    for (;;) {
        TrameTransfert t = recevoir_trame_transfert(session.session);
        if (auto* d = std::get_if<trame::Donnees>(&t)) {
            // The subtraction cannot wrap, since this test keeps fichier.size() at or below
            // taille. With 10 bytes announced and 8 received, a block of 2 is taken and one of 3
            // refused.
            if (d->octets.size() > taille - fichier.size()) throw autre;
            fichier.insert(fichier.end(), d->octets.begin(), d->octets.end());
        } else if (std::holds_alternative<trame::Fin>(t) && fichier.size() == taille) {
            // A Fin counts only once the announced size is reached, so a file cut short is
            // refused; an empty file may go straight from Debut to Fin.
            return fichier;
        } else {
            throw autre;
        }
    }
}

}  // namespace tarvik::radio::reseau
