// Crash reports over libcurl.
#include "app/rapports/rapports.h"

#include <curl/curl.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>

#include "moteur/commun/adresses.h"
#include "moteur/commun/erreur.h"
#include "moteur/commun/horloge.h"
#include "moteur/commun/motifs.h"

namespace tarvik::app {

std::atomic<bool> rapports_desactives{false};

namespace {

constexpr std::size_t file_max = 100;

struct LibereCurl {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct LibereListe {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

std::size_t ignorer_reponse(char*, std::size_t taille, std::size_t nombre, void*) { return taille * nombre; }

nlohmann::json contexte_systeme() {
    struct utsname u {};
    nlohmann::json contexte = nlohmann::json::object();
    if (::uname(&u) == 0) {
        contexte["os"] = {{"nom", u.sysname}, {"version", u.release}};
        contexte["appareil"] = {{"architecture", u.machine}};
    }
    contexte["execution"] = {{"nom", "c++"}, {"compilateur", __VERSION__}};
    return contexte;
}

}  // namespace

DestinationRapports lire_connexion_rapports(const std::string& connexion) {
    static const Motif forme(R"(^(https?)://([0-9a-fA-F]{32})@([A-Za-z0-9.-]+|\[::1\])(:[0-9]{1,5})?/([0-9]{16})$)");
    auto c = forme.premiere(connexion);
    if (!c) throw Erreur("adresse des rapports d'erreur invalide");
    const std::string& schema = *c->groupes[0];
    const std::string& hote = *c->groupes[2];
    if (schema == "http" && !hote_bouclage(hote))
        throw Erreur("adresse des rapports d'erreur invalide : https est requis");
    const std::string port = c->groupes[3].value_or("");
    return {schema + "://" + hote + port + "/api/" + *c->groupes[4] + "/rapports", *c->groupes[1]};
}

ClientRapports::ClientRapports(ReglagesRapports reglages) : reglages_(std::move(reglages)) {
    if (reglages_.connexion.empty()) return;
    destination_ = lire_connexion_rapports(reglages_.connexion);
    static std::once_flag init;
    std::call_once(init, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    envoi_ = std::thread([this] { boucle_envoi(); });
}

ClientRapports::~ClientRapports() {
    {
        std::lock_guard verrou(mutex_);
        arret_ = true;
    }
    signal_.notify_all();
    if (envoi_.joinable()) envoi_.join();
}

std::string ClientRapports::nettoyer(std::string texte) const {
    const auto& dossier = reglages_.dossier_personnel;
    if (!dossier || dossier->size() < 2) return texte;
    for (std::size_t i = texte.find(*dossier); i != std::string::npos; i = texte.find(*dossier, i + 1))
        texte.replace(i, dossier->size(), "~");
    return texte;
}

void ClientRapports::ajouter_trace(const std::string& categorie, const std::string& message) {
    std::lock_guard verrou(mutex_);
    traces_.push_back({{"categorie", categorie},
                       {"message", nettoyer(message)},
                       {"horodatage_ms", horloge_systeme().maintenant_ms()}});
    while (traces_.size() > reglages_.traces_max) traces_.pop_front();
}

std::optional<nlohmann::json> ClientRapports::evenement(const std::string& niveau, const std::string& message) const {
    // The filter: nothing leaves while reports are switched off.
    if (rapports_desactives.load(std::memory_order_acquire)) return std::nullopt;
    nlohmann::json traces = nlohmann::json::array();
    {
        std::lock_guard verrou(mutex_);
        for (const auto& t : traces_) traces.push_back(t);
    }
    return nlohmann::json{{"version", reglages_.version},
                          {"environnement", reglages_.environnement},
                          {"niveau", niveau},
                          {"message", nettoyer(message)},
                          {"horodatage_ms", horloge_systeme().maintenant_ms()},
                          {"etiquettes", {{"couche", reglages_.couche}}},
                          {"contexte", contexte_systeme()},
                          {"traces", std::move(traces)}};
}

void ClientRapports::signaler_erreur(const std::string& message) {
    if (!actif()) return;
    auto e = evenement("erreur", message);
    if (!e) return;
    {
        std::lock_guard verrou(mutex_);
        if (file_.size() >= file_max) file_.pop_front();
        file_.push_back(std::move(*e));
    }
    signal_.notify_all();
}

void ClientRapports::signaler_panique(const std::string& message, std::chrono::milliseconds limite) {
    if (!actif()) return;
    if (auto e = evenement("fatal", message)) envoyer(*e, limite);
}

bool ClientRapports::vider(std::chrono::milliseconds limite) {
    std::unique_lock verrou(mutex_);
    return signal_.wait_for(verrou, limite, [this] { return file_.empty() && !en_envoi_; });
}

void ClientRapports::boucle_envoi() {
    std::unique_lock verrou(mutex_);
    for (;;) {
        signal_.wait(verrou, [this] { return arret_ || !file_.empty(); });
        if (arret_) return;
        nlohmann::json e = std::move(file_.front());
        file_.pop_front();
        en_envoi_ = true;
        verrou.unlock();
        envoyer(e, std::chrono::seconds(10));  // a failed report is dropped
        verrou.lock();
        en_envoi_ = false;
        signal_.notify_all();
    }
}

bool ClientRapports::envoyer(const nlohmann::json& evenement, std::chrono::milliseconds limite) const {
    std::unique_ptr<CURL, LibereCurl> curl(curl_easy_init());
    if (!curl) return false;
    const std::string corps = evenement.dump();
    const std::string entete_cle = "X-Tarvik-Cle: " + destination_->cle;
    std::unique_ptr<curl_slist, LibereListe> entetes(curl_slist_append(nullptr, "Content-Type: application/json"));
    entetes.reset(curl_slist_append(entetes.release(), entete_cle.c_str()));
    curl_easy_setopt(curl.get(), CURLOPT_URL, destination_->adresse.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, entetes.get());
    curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, corps.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(corps.size()));
    curl_easy_setopt(curl.get(), CURLOPT_USERAGENT, "Tarvik/0.1.63");
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT_MS, static_cast<long>(limite.count()));
    curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, ignorer_reponse);
    if (curl_easy_perform(curl.get()) != CURLE_OK) return false;
    long statut = 0;
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &statut);
    return statut >= 200 && statut < 300;
}

namespace {

ClientRapports* client_processus = nullptr;

[[noreturn]] void fin_sur_panique() {
    std::string message = "arrêt sur une exception inconnue";
    if (auto e = std::current_exception()) {
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& x) {
            message = x.what();
        } catch (...) {
        }
    }
    std::fprintf(stderr, "Tarvik : %s\n", message.c_str());
    if (client_processus) client_processus->signaler_panique(message);
    std::_Exit(101);
}

}  // namespace

ClientRapports& demarrer_rapports(ReglagesRapports reglages) {
    // Kept for the life of the process: queued reports are not waited for at exit.
    client_processus = new ClientRapports(std::move(reglages));
    std::set_terminate(fin_sur_panique);
    return *client_processus;
}

ClientRapports* client_rapports() { return client_processus; }

}  // namespace tarvik::app
