// The requesting side of a file transfer: a session opened to a terminal of
// the group, one file asked for from an offset, a small file fetched whole.
// A session belongs to the thread that opened it.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "radio/reseau/transfert.h"

namespace tarvik::radio::reseau {

struct SessionTransfert {
    SessionChiffree session;
    std::uint32_t noeud_serveur = 0;  // from the server's hello
};

// Both sides, right after connect or accept: blocking, no Nagle, TTL 1,
// 20-second receive and send time-outs; the first failure's system error.
void regler_connexion_transfert(int fd);

// Refuses an address outside the local network, or a group key under 16
// bytes, before connecting (3 s); a connection failure comes under
// "connexion à {adresse}"; a server whose hello is not of our group is
// "{adresse} n'est pas un terminal du groupe.".
SessionTransfert ouvrir_session_transfert(const AdresseSocket& adresse, std::span<const std::uint8_t> cle_groupe,
                                          std::uint32_t noeud);

// Sends Lire and answers the size of the server's Debut.
std::uint64_t demander_fichier(SessionTransfert& session, std::string_view offre, std::string_view chemin,
                               std::uint64_t decalage);

// The file from its first byte; a size above `maximum` is refused before
// any byte is reserved or read.
Octets recuperer_fichier_entier(SessionTransfert& session, std::string_view offre, std::string_view chemin,
                                std::uint64_t maximum);

}  // namespace tarvik::radio::reseau
