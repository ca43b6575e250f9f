// libcurl requests to the pack server.
#include "app/packs/agent_http.h"

#include <iostream>
#include <mutex>

#include "moteur/commun/erreur.h"

#ifndef TARVIK_VERSION
#error "TARVIK_VERSION comes from the build"
#endif

namespace tarvik::app {

namespace {

struct LibereEntetes {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

// `plein` tells a body cut on purpose from another write error: both end the transfer with
// CURLE_WRITE_ERROR.
struct Corps {
    Octets octets;
    bool plein = false;
};

// The unnamed argument is the element size, which libcurl fixes at 1, so `n` counts bytes. With
// 4,194,300 bytes held and a block of 10, `place` is 4: four are kept and `plein` is set. A body
// of exactly 4,194,304 bytes fits without setting it.
std::size_t recevoir_corps(char* donnees, std::size_t, std::size_t n, void* contexte) {
    auto* corps = static_cast<Corps*>(contexte);
    const std::size_t place = taille_max_fichier_distant - corps->octets.size();
    const std::size_t pris = std::min(n, place);
    corps->octets.insert(corps->octets.end(), donnees, donnees + pris);
    if (pris < n) {
        corps->plein = true;
        return 0;  // the rest is not wanted: curl stops here
    }
    return n;
}

using Horloge = std::chrono::steady_clock;

struct Lecture {
    Horloge::duration duree{};
    std::optional<Horloge::time_point> entetes;  // the last header block's end: the answer's own
    std::optional<Horloge::time_point> fin;
    std::uint64_t octets = 0;

    // False until a header block has ended, so connecting and waiting do not use up `duree`. `fin`
    // is fixed the first time the limit is seen, so the time curl then takes to stop is not
    // counted.
    bool echue() {
        if (!entetes || Horloge::now() - *entetes < duree) return false;
        if (!fin) fin = Horloge::now();
        return true;
    }
};

// An empty line closes a header block. Each redirect sends its own block, so the value is
// overwritten until the final answer's remains.
std::size_t recevoir_entete(char* donnees, std::size_t, std::size_t n, void* contexte) {
    auto* l = static_cast<Lecture*>(contexte);
    const std::string_view ligne(donnees, n);
    if (ligne == "\r\n" || ligne == "\n") l->entetes = Horloge::now();
    return n;
}

std::size_t compter_bloc(char*, std::size_t, std::size_t n, void* contexte) {
    auto* l = static_cast<Lecture*>(contexte);
    // Tested before counting: a block that arrives late adds no bytes, and returning 0 for it
    // makes curl abort.
    if (l->echue()) return 0;
    l->octets += n;
    return n;
}

// Also stops a server that went quiet once the measurement's time is up.
int surveiller_lecture(void* contexte, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<Lecture*>(contexte)->echue() ? 1 : 0;
}

}  // namespace

RequeteHttp preparer_requete(const AgentHttp& agent, const std::string& adresse) {
    static std::once_flag init;
    // curl's global set-up must be complete before the first handle is made; call_once also holds
    // back other threads until it is done.
    std::call_once(init, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    RequeteHttp curl(curl_easy_init());
    if (!curl) throw Erreur("client HTTP indisponible", "HTTP client unavailable");
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, adresse.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, static_cast<long>(redirections_max));
    // The same limit for redirects, so that an answer cannot send the request on to another kind
    // of URL such as file:.
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_USERAGENT, "Tarvik/" TARVIK_VERSION);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, static_cast<long>(agent.connexion.count()));
    // Less than 1 byte per second during the agent's `lecture`, 8 s for a download, ends the
    // transfer; the two options work only together.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, static_cast<long>(agent.lecture.count()));
    return curl;
}

std::string description_curl(CURLcode code, const char* detail) {
    return detail[0] ? std::string(detail) : std::string(curl_easy_strerror(code));
}

Octets lire_fichier_distant(const AgentHttp& agent, const std::string& adresse) {
    RequeteHttp curl = preparer_requete(agent, adresse);
    Corps corps;
    // Zeroed so that description_curl sees an empty text, and falls back on the code's, when curl
    // writes no detail.
    char detail[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl.get(), CURLOPT_ERRORBUFFER, detail);
    // Turns a status of 400 or more into a failure; otherwise the server's error page would be
    // returned as the file.
    curl_easy_setopt(curl.get(), CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, recevoir_corps);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &corps);
    const CURLcode code = curl_easy_perform(curl.get());
    if (code != CURLE_OK && !(code == CURLE_WRITE_ERROR && corps.plein)) {
        long statut = 0;
        curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &statut);
        // A transfer that breaks after a status 200 gets 0, so serveur_packs_injoignable speaks of
        // a server that does not answer.
        throw EchecRequete(adresse + " : " + description_curl(code, detail), statut >= 400 ? statut : 0);
    }
    return std::move(corps.octets);
}

Erreur serveur_packs_injoignable(const EchecRequete& echec) {
    // The page gets the sentence; the address and the client's words go to the log.
    std::cerr << "pack : " << echec.what() << "\n";
    if (echec.statut > 0) {
        const std::string statut = std::to_string(echec.statut);
        return Erreur("Le serveur de packs répond par une erreur (statut HTTP " + statut +
                          ") : le téléchargement n'est pas lancé. Réessayez plus tard.",
                      "The pack server answers with an error (HTTP status " + statut +
                          "): the download was not started. Try again later.");
    }
    return Erreur("Le serveur de packs ne répond pas : le téléchargement n'est pas lancé. Vérifiez la connexion, puis "
                  "réessayez.",
                  "The pack server does not answer: the download was not started. Check the connection, then try "
                  "again.");
}

IndexZst lire_index_zst(const AgentHttp& agent, std::string_view adresse_pack) {
    try {
        return lire_texte_index_zst(lire_fichier_distant(agent, std::string(adresse_pack) + "/" + std::string(nom_index_zst)));
    } catch (const Erreur&) {
        return {};  // every file then comes uncompressed
    }
}

std::optional<MesureDebit> mesurer_debit(const AgentHttp& agent, const std::string& adresse, std::uint64_t n,
                                         Horloge::duration duree) {
    // With 0, `n - 1` would wrap to the largest 64-bit value. An `n` of 1000 asks for bytes 0 to
    // 999.
    if (n == 0) return std::nullopt;
    RequeteHttp curl = preparer_requete(agent, adresse);
    const std::string plage = "Range: bytes=0-" + std::to_string(n - 1);
    // curl keeps a pointer to this list without copying it, so it must live until the transfer
    // ends.
    std::unique_ptr<curl_slist, LibereEntetes> entetes(curl_slist_append(nullptr, plage.c_str()));
    if (!entetes) return std::nullopt;
    Lecture lecture;
    lecture.duree = duree;
    curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, entetes.get());
    curl_easy_setopt(curl.get(), CURLOPT_BUFFERSIZE, 256L * 1024);
    curl_easy_setopt(curl.get(), CURLOPT_HEADERFUNCTION, recevoir_entete);
    curl_easy_setopt(curl.get(), CURLOPT_HEADERDATA, &lecture);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, compter_bloc);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &lecture);
    curl_easy_setopt(curl.get(), CURLOPT_XFERINFOFUNCTION, surveiller_lecture);
    curl_easy_setopt(curl.get(), CURLOPT_XFERINFODATA, &lecture);
    // curl calls the progress function only when this is 0; without it, a server gone quiet would
    // not be stopped at `duree`.
    curl_easy_setopt(curl.get(), CURLOPT_NOPROGRESS, 0L);
    // Its outcome does not matter once an answer came: the stop after
    // `duree` and a read that failed still measured what came before.
    (void)curl_easy_perform(curl.get());
    const Horloge::time_point fin = lecture.fin.value_or(Horloge::now());
    long statut = 0;
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &statut);
    // Both 206 and 200 pass: a server that ignores the range sends the whole body, and `octets`
    // may then exceed `n`.
    if (statut < 200 || statut >= 300 || !lecture.entetes) return std::nullopt;
    const double secondes = std::chrono::duration<double>(fin - *lecture.entetes).count();
    return MesureDebit{lecture.octets, secondes};
}

}  // namespace tarvik::app
