// The station's side of the household Wi-Fi group link: the sealed
// datagrams of UDP 48868, the senders and terminals heard, retries,
// announcements and the reconciliation of shared objects, messages and
// positions. One `LienWifi` per station loop, used by the loop's thread
// only; the frame handlers queue `EvenementWifi` for the station to apply.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "moteur/commun/secret.h"
#include "radio/file_envoi.h"
#include "radio/messages.h"
#include "radio/poste/enregistrements.h"
#include "radio/reseau/cles_groupe.h"
#include "radio/reseau/config_reseau.h"
#include "radio/reseau/sockets.h"
#include "radio/reseau/trames_wifi.h"

namespace tarvik::radio::wifi {

using reseau::AdresseSocket;
using reseau::IdentifiantEmetteur;
using reseau::IdentifiantGroupe;
using reseau::TrameWifi;

inline constexpr std::uint16_t port_wifi = reseau::port_wifi;
inline constexpr std::size_t taille_entete_wifi = 36;
inline constexpr std::size_t taille_min_datagramme_wifi = 52;
inline constexpr std::size_t trame_entiere_max = 1196;
inline constexpr std::size_t taille_morceau = 1168;
inline constexpr std::size_t morceaux_max = 64;
inline constexpr std::size_t charge_liste_max = 1168;
inline constexpr std::size_t emetteurs_max = 64;
inline constexpr std::size_t accuses_retenus = 256;
inline constexpr std::size_t messages_partageables_max = 2000;
inline constexpr std::uint64_t present_ms = 16'000;
inline constexpr std::uint64_t oubli_terminal_ms = 64'000;
inline constexpr std::uint64_t oubli_emetteur_ms = 120'000;
inline constexpr std::uint64_t oubli_morceaux_ms = 30'000;
inline constexpr std::uint64_t relance_ms = 700;
inline constexpr int envois_max = 4;
inline constexpr std::uint64_t annonce_ms = 5000;
inline constexpr std::uint64_t annonce_hative_ms = 1000;
inline constexpr std::uint64_t regard_cle_ms = 3000;
inline constexpr std::uint64_t tentative_ms = 30'000;
inline constexpr std::uint64_t defi_ms = 1000;
inline constexpr std::uint64_t tampon_sommaire_ms = 10'000;
inline constexpr std::uint64_t tampon_positions_ms = 60'000;

// Local peers, plus the limited broadcast: the rule for destinations only.
bool destination_locale(const AdresseSocket& adresse);

// The 64 counters before the highest accepted one; counters at or below
// the floor are refused for ever.
struct FenetreRejeu {
    std::uint64_t plancher = 0;
    std::uint64_t haut = 0;
    std::uint64_t bits = 0;  // bit d: counter haut − d was accepted

    bool accepte(std::uint64_t compteur) const;
    void noter(std::uint64_t compteur);
};

struct AssemblageMorceaux {
    std::uint64_t cree_ms = 0;
    std::uint16_t nombre = 0;
    std::vector<std::optional<Octets>> parts;
};

struct EmetteurWifi {
    IdentifiantEmetteur instance{};
    Cle32 cle;
    std::optional<std::array<std::uint8_t, 16>> defi;
    bool defi_envoye = false;
    std::uint64_t defi_ms = 0;
    bool verifie = false;
    // The node its first accepted frame named: every later frame must name it.
    std::uint32_t noeud = 0;
    AdresseSocket adresse;
    std::map<std::uint16_t, AssemblageMorceaux> morceaux;
    FenetreRejeu fenetre;
    std::uint64_t entendu_ms = 0;
    std::deque<std::uint32_t> accuses_recus;  // oldest first
};

struct TamponSommaire {
    std::uint64_t propre = 0, autre = 0, le_ms = 0;
};

struct TerminalWifi {
    std::string indicatif;
    std::optional<AdresseSocket> adresse;
    std::uint64_t vu_ms = 0;
    std::uint64_t objets = 0, messages = 0;  // the digests it announced
    IdentifiantEmetteur instance{};
    std::optional<TamponSommaire> tampon_objets, tampon_messages;
    std::optional<std::uint64_t> tampon_positions;
};

struct AccuseAttendu {
    TrameWifi trame;
    std::uint32_t destination = 0;
    int tentatives = 1;
    std::uint64_t echeance_ms = 0;
};

// A station message sent to one terminal with an acknowledgement asked.
struct EnvoiSuivi {
    std::uint64_t id = 0;
    std::uint32_t destination = 0;
    MessageAir message;
};

struct MessageRecuWifi {
    std::uint32_t de = 0, vers = 0;
    MessageAir message;
};
struct RemisWifi {
    std::uint32_t accuse = 0;
};
struct NonRemisWifi {
    std::uint32_t accuse = 0;
};
struct NouveauTerminalWifi {
    std::uint32_t noeud = 0;
    std::string indicatif;
};
struct ObjetsRecusWifi {
    std::uint32_t de = 0;
    std::vector<ObjetPartage> objets;
};
struct MessagesRecusWifi {
    std::uint32_t de = 0;
    std::vector<MessageDate> messages;
};
struct PositionsRecuesWifi {
    std::uint32_t de = 0;
    std::vector<reseau::Terminal> positions;
};
using EvenementWifi = std::variant<MessageRecuWifi, RemisWifi, NonRemisWifi, NouveauTerminalWifi, ObjetsRecusWifi,
                                   MessagesRecusWifi, PositionsRecuesWifi>;

struct CompteursWifi {
    std::uint64_t acceptees = 0, rejeux = 0, autre_groupe = 0, malformees = 0, non_locales = 0;
};

// What exists only while the link is open.
struct LienOuvert {
    std::optional<std::uint64_t> annonce_ms;  // none: never announced
    Cle32 cle_propre;
    std::unordered_map<std::string, EmetteurWifi> emetteurs;  // by instance bytes
    std::map<std::uint32_t, TerminalWifi> terminaux;
    IdentifiantEmetteur instance{};
    bool empreintes_valides = false;
    std::uint64_t empreinte_objets = 0, empreinte_messages = 0;
    std::string indicatif;
    std::uint32_t noeud = 0;
    Octets cle_groupe;
    std::vector<AdresseSocket> destinations;
    std::vector<EvenementWifi> evenements;
    std::optional<std::string> erreur_trafic;
    IdentifiantGroupe groupe{};
    std::uint64_t compteur = 0;
    std::uint16_t compteur_morceaux = 0;
    std::map<std::uint32_t, AccuseAttendu> accuses;
    CompteursWifi compteurs;
    reseau::Socket socket;
    std::uint32_t compteur_accuses = 1;
    bool annonce_hative = false;
};

struct LienWifi {
    // Kept across openings.
    std::optional<std::uint64_t> regard_cle_ms;
    std::optional<std::uint64_t> tentative_ms;
    AccusesEnAttente accuses_a_envoyer;
    std::unordered_map<std::uint32_t, EnvoiSuivi> suivis;
    std::function<std::optional<Octets>()> source_cle;
    std::vector<EnvoiSuivi> rendus;
    std::optional<Octets> cle_groupe;
    std::optional<std::string> erreur;
    // The bind address, the link's port and its destinations; the defaults
    // are the any-address, port 48868 and the limited broadcast.
    reseau::ConfigReseau reseau;
    std::function<bool()> interrupteur;  // the user's switch, read without a lock
    std::filesystem::path dossier_radio;  // where effacement.json lies; empty: no erase mark
    bool avec_module = false;
    // The system's secure source; tests and the fuzzer give their own.
    std::function<void(std::span<std::uint8_t>)> alea;

    std::optional<LienOuvert> ouvert;
};

// What a turn hands the station loop once its queued events are applied.
struct ResultatTourWifi {
    std::vector<MessageRecuWifi> recus;
    std::vector<EnvoiSuivi> pour_radio;
    bool change = false;
};

// Looks at the key, then opens, re-opens or closes the link; answers the
// tracked messages handed back by a closing.
std::vector<EnvoiSuivi> ouvrir_wifi_local(LienWifi& lien, std::uint64_t maintenant_ms,
                                          std::optional<std::uint32_t> noeud, std::string_view indicatif);
// True when the message must (also) go by radio.
// Sets a message's delivery state and error, unless it was already read.
void noter_etat_message(StatutPoste& statut, std::uint64_t id, const char* etat, std::optional<std::string> erreur);
bool envoyer_par_wifi(LienWifi& lien, StatutPoste& statut, bool suivi, std::uint64_t id, std::uint32_t destination,
                      const MessageAir& message, std::uint64_t maintenant_ms);
ResultatTourWifi traiter_wifi_local(LienWifi& lien, StatutPoste& statut, std::optional<std::uint32_t> noeud,
                                    std::uint64_t maintenant_ms);
// The nine checks and the frame's handling for one datagram.
void traiter_datagramme_wifi(LienWifi& lien, std::span<const std::uint8_t> datagramme, const AdresseSocket& source,
                             StatutPoste& statut, std::uint64_t maintenant_ms);
bool actualiser_etat_wifi(LienWifi& lien, StatutPoste& statut, std::uint64_t maintenant_ms);
// Node numbers of the terminals seen less than 16 000 ms ago, ascending.
std::vector<std::uint32_t> terminaux_presents(const LienWifi& lien, std::uint64_t maintenant_ms);
void fermer_wifi_local(LienWifi& lien);

void envoyer_trame_wifi(LienWifi& lien, const AdresseSocket& destination, const TrameWifi& trame);
void sceller_datagramme_wifi(LienWifi& lien, const AdresseSocket& destination, std::span<const std::uint8_t> clair);
// The acknowledgement id when one was wanted; throws Erreur
// "terminal !{noeud} non joignable par le Wi-Fi".
std::optional<std::uint32_t> envoyer_message_wifi(LienWifi& lien, std::uint32_t destination, const MessageAir& message,
                                                  bool accuse, std::uint64_t maintenant_ms);
void traiter_trame_wifi(LienWifi& lien, const IdentifiantEmetteur& instance, std::uint32_t noeud,
                        const AdresseSocket& source, std::uint64_t compteur, const TrameWifi& trame,
                        std::uint64_t maintenant_ms, StatutPoste& statut);
void envoyer_defi_wifi(LienWifi& lien, const IdentifiantEmetteur& instance, std::uint64_t maintenant_ms);
// (objects digest, messages digest), cached until the next turn.
std::pair<std::uint64_t, std::uint64_t> empreintes_partage_wifi(LienWifi& lien, const StatutPoste& statut);
std::vector<MessageDate> messages_partageables(const std::vector<MessageRadio>& messages, std::uint32_t noeud);
bool terminal_present_parmi(const LienWifi& lien, const std::map<std::uint32_t, std::vector<std::uint16_t>>& noeuds,
                            std::uint64_t maintenant_ms);

// A whole datagram as a sender seals it: for tests and tools that speak
// the link without one.
Octets sceller_wifi(const Cle32& cle, const IdentifiantGroupe& groupe, const IdentifiantEmetteur& instance,
                    std::uint64_t compteur, std::span<const std::uint8_t> clair);

}  // namespace tarvik::radio::wifi
