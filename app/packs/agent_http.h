// The HTTP agent of the pack server: one libcurl request at a time, the
// pack download's and the estimate's time-outs, and the readers built on
// it (small files, the index of compressed copies, the rate measurement).
// The server may speak http or https: the signed manifest checks every file.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <curl/curl.h>

#include "app/packs/serveur_packs.h"
#include "moteur/commun/erreur.h"
#include "moteur/commun/fichiers.h"

namespace tarvik::app {

struct AgentHttp {
    std::chrono::seconds connexion;
    // A transfer ends after this long without a byte; a slow one that keeps
    // moving has no deadline.
    std::chrono::seconds lecture;
};
// A pack server silent for 8 s counts as lost, so that the household hears
// of the retry within ten seconds.
inline constexpr AgentHttp agent_telechargement{std::chrono::seconds(20), std::chrono::seconds(8)};
inline constexpr AgentHttp agent_estimation{std::chrono::seconds(10), std::chrono::seconds(15)};

inline constexpr int redirections_max = 5;
// lire_fichier_distant keeps at most this much of a body.
inline constexpr std::size_t taille_max_fichier_distant = 4'194'304;

struct LibereCurl {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
using RequeteHttp = std::unique_ptr<CURL, LibereCurl>;

// A GET of `adresse` with the agent's user agent, redirects and time-outs;
// the caller adds its callbacks and headers.
RequeteHttp preparer_requete(const AgentHttp& agent, const std::string& adresse);

// curl's description of a failed transfer: its error buffer, else the code's text.
std::string description_curl(CURLcode code, const char* detail);

// A request that failed on the way or on the server: "<adresse> : <the
// client's description>", for the log.
struct EchecRequete : Erreur {
    EchecRequete(std::string texte, long statut_http) : Erreur(std::move(texte)), statut(statut_http) {}
    long statut;  // the answer's error status (400 or more); 0: no answer
};

// The body of `adresse`, its first 4,194,304 bytes at most. No answer, a
// time-out, too many redirects or a status of 400 or more: EchecRequete.
Octets lire_fichier_distant(const AgentHttp& agent, const std::string& adresse);

// The sentence of a pack whose server fails before its download starts
// (the estimate's or the download's first requests), without the address
// or the client's words, which go to the log.
Erreur serveur_packs_injoignable(const EchecRequete& echec);

// The pack's zst.json; empty when it cannot be fetched or read.
IndexZst lire_index_zst(const AgentHttp& agent, std::string_view adresse_pack);

struct MesureDebit {
    std::uint64_t octets = 0;
    double secondes = 0;  // from the answer's headers to the end of the reading
};
inline constexpr std::chrono::seconds duree_mesure_debit{4};

// A GET of `adresse` with "Range: bytes=0-{n-1}", read until the body ends,
// a read fails or `duree` has passed since the headers came. Nothing when
// the request fails or is not answered with a success.
std::optional<MesureDebit> mesurer_debit(const AgentHttp& agent, const std::string& adresse, std::uint64_t n,
                                         std::chrono::steady_clock::duration duree = duree_mesure_debit);

}  // namespace tarvik::app
