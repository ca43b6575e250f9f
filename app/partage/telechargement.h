// The download thread's work: one waiting transfer fetched from the
// terminal that offers it, resumed from its partial file, checked by size
// and SHA-256, placed under a free name among the received files, and its
// outcome recorded on the transfer. A pack takes the same road up to the
// session, then reception_pack's.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/partage/etat_partage.h"
#include "app/partage/service_partage.h"
#include "moteur/commun/erreur.h"
#include "radio/reseau/demande_transfert.h"

namespace tarvik::app {

// A failure caused by a broken connection (the peer closed it, or the
// socket failed): the transfer waits and starts again by itself.
class CoupureTransfert : public Erreur {
public:
    explicit CoupureTransfert(Erreur erreur) : Erreur(std::move(erreur)) {}
};

inline constexpr std::uint64_t marge_espace_libre = 67'108'864;
inline constexpr std::uint64_t delai_reprise_coupure_ms = 10'000;
inline constexpr std::string_view prefixe_coupure = "Coupure, reprise automatique : ";
inline constexpr std::string_view phrase_coupure = "la liaison avec l'autre appareil s'est interrompue.";

// "12,5 Mo": bytes ÷ 1 000 000, one decimal, decimal comma.
std::string texte_mega_octets(std::uint64_t octets);

// Refuses "Espace insuffisant : {à recevoir} à recevoir, {libres} libres."
// when the volume of `dossier` has fewer free bytes than `a_recevoir` plus
// a 64 MiB margin; passes when the free space cannot be read. `libres`
// empty: the system's count.
void verifier_espace_libre(const fs::path& dossier, std::uint64_t a_recevoir, const OctetsLibres& libres = {});

// A copy of the transfer, taken under the sharing lock; "Transfert inconnu.".
radio::Transfert trouver_transfert(EtatPartage& etat, std::string_view id);

// Told the file's bytes so far after each piece; false stops the exchange.
using SuiviReception = std::function<bool(std::uint64_t total)>;

// Receives (offre, chemin) into `partiel` from its length (a partial longer
// than `attendu` is deleted first, a complete one needs no request), until
// the server's Fin; `libelle` names the file in the messages. Flushed to
// stable storage at Fin, to disk when stopped.
void echanger_fichier(radio::reseau::SessionTransfert& session, std::string_view offre, std::string_view chemin,
                      const fs::path& partiel, std::uint64_t attendu, const std::string& libelle,
                      const SuiviReception& suivi);

// The body of the download thread. Never throws: the outcome is the
// transfer's (termine, interrompu, en-attente again after a broken
// connection, erreur), the list is saved and the interface told.
void telecharger_transfert(TacheTelechargement tache);

}  // namespace tarvik::app
