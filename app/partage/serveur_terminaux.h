// The household's transfer and offer server: a loop that wakes every
// 250 ms, keeps a TCP listener open on the station's Wi-Fi link address
// (its UDP port + 1) while that link is in service with a group key, polls
// the catalogues of the terminals in reach and starts the next waiting
// download, one at a time, on a thread of its own.
//
// Locks: the sharing state's lock is taken briefly, never across network
// input or output; the station's state is read through `station` alone.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <vector>

#include "app/partage/etat_partage.h"
#include "app/partage/service_partage.h"
#include "moteur/commun/horloge.h"
#include "moteur/commun/secret.h"
#include "radio/poste/enregistrements.h"
#include "radio/reseau/transfert.h"

namespace tarvik::app {

// What a listener was started with, and the listener.
struct EcouteurTerminaux {
    OctetsSecrets cle_groupe;
    std::uint32_t noeud = 0;
    radio::reseau::AdresseSocket adresse;  // as wanted, before binding
    std::shared_ptr<radio::reseau::ContexteServeurTransfert> contexte;
    radio::reseau::EcouteTcp ecoute;
};

// The server's four callbacks over the sharing state, which they never
// keep alive: once it is gone no terminal is known, nothing is offered,
// a request fails with "poste arrêté" and a sending stops.
class GestionnairePartage : public radio::reseau::GestionnaireTransfert {
public:
    explicit GestionnairePartage(std::weak_ptr<EtatPartage> etat, const Horloge& horloge = horloge_systeme())
        : etat_(std::move(etat)), horloge_(horloge) {}
    bool accepter_terminal(const radio::reseau::AdresseSocket& adresse, std::uint32_t noeud) override;
    std::vector<radio::reseau::Offre> offres_pour(std::uint32_t noeud) override;
    radio::reseau::FichierOffert chemin_offert(std::uint32_t noeud, std::string_view offre, std::string_view chemin,
                                               std::uint64_t decalage) override;
    bool progression(std::uint32_t noeud, std::string_view offre, std::string_view chemin, std::uint64_t position,
                     std::uint64_t taille) override;

private:
    std::uint64_t maintenant() const;
    std::weak_ptr<EtatPartage> etat_;
    const Horloge& horloge_;
};

// Whether the server's terminal list holds `noeud` at the source's IP
// address (same family, ports not compared).
bool terminal_connu(EtatPartage& etat, const radio::reseau::AdresseSocket& source, std::uint32_t noeud);

// The terminals of the station's Wi-Fi status, each where its server
// listens (its UDP port + 1); an address that does not parse, or the port
// 65535, leaves the entry out.
std::vector<TerminalEnPortee> terminaux_en_portee(const radio::EtatWifiLocal& wifi);

// Starts a listener: the group key must hold 16 bytes ("Clé du groupe trop
// courte pour le transfert de fichiers."), then the bind ("Port TCP {port}
// déjà pris : une autre copie de Tarvik tourne-t-elle ?").
std::shared_ptr<EcouteurTerminaux> demarrer_ecouteur_terminaux(std::weak_ptr<EtatPartage> etat,
                                                               std::span<const std::uint8_t> cle_groupe,
                                                               std::uint32_t noeud,
                                                               const radio::reseau::AdresseSocket& adresse);
// Raises the stop flag that the connections read after their request,
// wakes the accept thread through the listener's own address (loopback in
// place of a wildcard one, 3 s) and waits for it; one that cannot be woken
// ends at its next connection.
void arreter_serveur_terminaux(EcouteurTerminaux& ecouteur);

// The station as one turn reads it, under its lock: present only while its
// Wi-Fi link is in service and its own node is known.
struct LectureStation {
    std::uint32_t noeud = 0;
    radio::EtatWifiLocal wifi;
};

struct SourcesServeur {
    // The group key of the station's link (the private channel's), or none.
    std::function<std::optional<Octets>()> cle_groupe;
    std::function<std::optional<LectureStation>()> station;
    // The IP address the Wi-Fi link binds; the listener takes its port + 1.
    radio::reseau::AdresseSocket liaison = *radio::reseau::AdresseSocket::lire("0.0.0.0");
    const Horloge* horloge = &horloge_systeme();
    // The download thread's body; empty: no download is started.
    std::function<void(TacheTelechargement)> telecharger;
    std::chrono::milliseconds pause{250};
};

inline constexpr auto attente_fin_telechargement = std::chrono::seconds(5);

// After a failed start, the next waits this long.
inline constexpr std::uint64_t attente_redemarrage_ms = 30'000;

// One turn of the loop, stop aside: the listener kept to the wanted
// configuration, the catalogues polled, the next download started.
void tour_serveur_terminaux(const std::shared_ptr<EtatPartage>& etat, const SourcesServeur& sources);

// Turns until the state's stop request or `arret`; then stops the listener.
void servir_terminaux_wifi(const std::shared_ptr<EtatPartage>& etat, const SourcesServeur& sources,
                           std::stop_token arret = {});

// The server thread's entry: the loop on the shared state.
void lancer_serveur_terminaux(std::shared_ptr<EtatPartage> etat, SourcesServeur sources, std::stop_token arret);

// At exit: asks the loop to stop, stops the listener at once, and stops a
// download under way and waits for it (at most attente_fin_telechargement).
void arreter_partage_reseau(EtatPartage& etat);

}  // namespace tarvik::app
