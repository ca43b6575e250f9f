// The reachability probe (a TCP connection, nothing sent) and the POSTs to
// the maker's web service with their outcome classified.
#include "app/service_web/service_web.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <mutex>
#include <optional>

#include <nlohmann/json.hpp>

#include "moteur/commun/adresses.h"
#include "moteur/commun/motifs.h"

namespace tarvik::app {

namespace {

std::mutex mutex_adresse;
std::string& adresse_courante() {
    static std::string adresse = TARVIK_SERVICE_WEB;
    return adresse;
}

struct Origine {
    std::string schema, hote, port;  // port: the address's own, else 443 / 80
    std::string base;                // scheme://host[:port], without a final slash
};

// An https origin, or http towards the loopback; anything else is no service.
std::optional<Origine> origine_du_service() {
    const std::string adresse = adresse_service_web();
    static const Motif forme(R"(^(https?)://([A-Za-z0-9.-]+|\[[0-9A-Fa-f:]+\])(?::([0-9]{1,5}))?/?$)");
    const auto c = forme.premiere(adresse);
    if (!c) return std::nullopt;
    Origine o{*c->groupes[0], *c->groupes[1], c->groupes[2].value_or(""), ""};
    if (o.schema == "http" && !hote_bouclage(o.hote)) return std::nullopt;
    o.base = o.schema + "://" + o.hote + (o.port.empty() ? "" : ":" + o.port);
    if (o.port.empty()) o.port = o.schema == "https" ? "443" : "80";
    return o;
}

bool connexion_tcp(const addrinfo& a, int delai_ms) {
    const int s = ::socket(a.ai_family, a.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a.ai_protocol);
    if (s < 0) return false;
    bool ouverte = ::connect(s, a.ai_addr, a.ai_addrlen) == 0;
    if (!ouverte && errno == EINPROGRESS) {
        pollfd p{s, POLLOUT, 0};
        if (::poll(&p, 1, delai_ms) == 1) {
            int erreur = 0;
            socklen_t taille = sizeof erreur;
            ouverte = ::getsockopt(s, SOL_SOCKET, SO_ERROR, &erreur, &taille) == 0 && erreur == 0;
        }
    }
    ::close(s);
    return ouverte;
}

struct LibereCurl {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct LibereListe {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

// Keeps the start of the answer: only a short refusal reason is read from it.
std::size_t garder_debut(char* donnees, std::size_t taille, std::size_t nombre, void* tampon) {
    auto& corps = *static_cast<std::string*>(tampon);
    const std::size_t n = taille * nombre;
    if (corps.size() < 65536) corps.append(donnees, std::min(n, 65536 - corps.size()));
    return n;
}

std::string raison_du_refus(const std::string& corps, std::string_view phrase_refus) {
    const auto json = nlohmann::json::parse(corps, nullptr, false);
    if (json.is_object()) {
        const auto it = json.find("erreur");
        if (it != json.end() && it->is_string()) return it->get<std::string>();
    }
    return std::string(phrase_refus);
}

}  // namespace

std::string adresse_service_web() {
    std::lock_guard garde(mutex_adresse);
    return adresse_courante();
}

void definir_adresse_service_web(std::string adresse) {
    std::lock_guard garde(mutex_adresse);
    adresse_courante() = std::move(adresse);
}

bool internet_joignable() {
    const auto origine = origine_du_service();
    if (!origine) return false;
    std::string hote = origine->hote;
    if (hote.starts_with('[')) hote = hote.substr(1, hote.size() - 2);
    addrinfo indices{};
    indices.ai_family = AF_UNSPEC;
    indices.ai_socktype = SOCK_STREAM;
    addrinfo* adresses = nullptr;
    if (::getaddrinfo(hote.c_str(), origine->port.c_str(), &indices, &adresses) != 0) return false;
    std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> garde(adresses, ::freeaddrinfo);
    for (const addrinfo* a = adresses; a; a = a->ai_next)
        if (connexion_tcp(*a, 3000)) return true;
    return false;
}

IssueEnvoi poster_service_web(std::string_view chemin, const std::string& corps_json,
                              std::chrono::seconds delai_total, std::string_view phrase_refus) {
    IssueEnvoi issue;
    const auto origine = origine_du_service();
    if (!origine) {
        issue.description = "aucun service web dans ce programme";
        return issue;
    }
    std::unique_ptr<CURL, LibereCurl> curl(curl_easy_init());
    std::unique_ptr<curl_slist, LibereListe> entetes(curl_slist_append(nullptr, "Content-Type: application/json"));
    if (!curl || !entetes) {
        issue.description = "client HTTP indisponible";
        return issue;
    }
    const std::string adresse = origine->base + std::string(chemin);
    // Redirects may not leave https: the bodies carry messages and e-mail addresses.
    const char* protocoles = origine->schema == "https" ? "https" : "http,https";
    std::string reponse;
    char erreur[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl.get(), CURLOPT_URL, adresse.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, entetes.get());
    curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, corps_json.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(corps_json.size()));
    curl_easy_setopt(curl.get(), CURLOPT_USERAGENT, "Tarvik/0.1.63");
    curl_easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT, 10L);
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, static_cast<long>(delai_total.count()));
    curl_easy_setopt(curl.get(), CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_MAXREDIRS, 5L);
    // A 301/302/303 answer to a POST stays a POST: the record is not dropped on the way.
    curl_easy_setopt(curl.get(), CURLOPT_POSTREDIR, static_cast<long>(CURL_REDIR_POST_ALL));
    curl_easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR, protocoles);
    curl_easy_setopt(curl.get(), CURLOPT_REDIR_PROTOCOLS_STR, protocoles);
    curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_ERRORBUFFER, erreur);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, garder_debut);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &reponse);

    const CURLcode code = curl_easy_perform(curl.get());
    if (code != CURLE_OK) {
        issue.description = *erreur ? erreur : curl_easy_strerror(code);
        return issue;
    }
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &issue.statut);
    if (issue.statut < 400) {
        issue.nature = IssueEnvoi::Nature::remise;
        return issue;
    }
    issue.description = "HTTP " + std::to_string(issue.statut);
    issue.raison = raison_du_refus(reponse, phrase_refus);
    const bool plus_tard = issue.statut == 408 || issue.statut == 429 || issue.statut >= 500;
    issue.nature = plus_tard ? IssueEnvoi::Nature::pas_maintenant : IssueEnvoi::Nature::refusee;
    return issue;
}

}  // namespace tarvik::app
