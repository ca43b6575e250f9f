#include "app/execution/execution.h"

#include "app/execution/journal_demarrage.h"

#include <condition_variable>
#include <cstdio>
#include <exception>
#include <system_error>

#include <asio/post.hpp>
#include <asio/steady_timer.hpp>

#include "app/rapports/rapports.h"
#include "moteur/commun/processus.h"

namespace tarvik::app {

namespace {

unsigned taille_pool(unsigned demande) {
    if (demande) return demande;
    const unsigned coeurs = std::thread::hardware_concurrency();
    return coeurs > 4 ? coeurs : 4;
}

// Runs `travail` and reports whatever escapes it.
void proteger(const std::string& contexte, const std::function<void()>& travail) {
    try {
        travail();
    } catch (const std::exception& e) {
        signaler_echec_fil(contexte, e.what());
    } catch (...) {
        signaler_echec_fil(contexte, "exception inconnue");
    }
}

}  // namespace

// The allocator is bounded before the pool's threads start, whoever built
// the core (the program, the command-line tool, a test): each thread taking
// commands in turn would otherwise keep, in an arena of its own, what the
// large queries it ran freed.
Execution::Execution(unsigned fils_bloquants)
    : garde_(asio::make_work_guard(contexte_)),
      pool_((regler_allocateur_memoire(), taille_pool(fils_bloquants))) {
    for (int i = 0; i < 2; ++i)
        fils_runtime_.emplace_back([this] { proteger("exécution", [this] { contexte_.run(); }); });
}

Execution::~Execution() {
    garde_.reset();
    contexte_.stop();
    for (auto& f : fils_runtime_) f.join();
    pool_.join();
}

void Execution::tache(std::function<void()> travail) {
    asio::post(contexte_, [t = std::move(travail)] { proteger("tâche", t); });
}

void Execution::bloquant(std::function<void()> travail) {
    asio::post(pool_, [t = std::move(travail)] { proteger("tâche", t); });
}

void Execution::apres(std::chrono::milliseconds delai, std::function<void()> travail) {
    auto minuterie = std::make_shared<asio::steady_timer>(contexte_, delai);
    minuterie->async_wait([minuterie, t = std::move(travail)](const std::error_code& ec) {
        if (!ec) proteger("minuterie", t);
    });
}

void signaler_echec_fil(const std::string& contexte, const std::string& message) {
    std::fprintf(stderr, "%s : %s\n", contexte.c_str(), message.c_str());
    if (auto* client = client_rapports()) client->signaler_erreur(contexte + " : " + message);
}

bool lancer_fil(std::string contexte, std::function<void()> corps) {
    noter_demarrage("fil " + contexte);
    try {
        std::thread([contexte = std::move(contexte), corps = std::move(corps)] {
            proteger(contexte, corps);
            noter_demarrage("fin fil " + contexte);
        }).detach();
        return true;
    } catch (const std::system_error& e) {
        signaler_echec_fil("création d'un fil", e.what());
        return false;
    }
}

bool FilsPermanents::lancer(std::string contexte, std::function<void(std::stop_token)> corps) {
    noter_demarrage("fil " + contexte);
    std::lock_guard v(mutex_);
    if (arretes_) return true;  // the exit has begun
    try {
        std::jthread fil([contexte, corps = std::move(corps)](std::stop_token arret) {
            proteger(contexte, [&] { corps(arret); });
        });
        fils_.emplace_back(std::move(contexte), std::move(fil));
        return true;
    } catch (const std::system_error& e) {
        signaler_echec_fil("création d'un fil", e.what());
        return false;
    }
}

void FilsPermanents::arreter() {
    std::vector<std::pair<std::string, std::jthread>> fils;
    {
        std::lock_guard v(mutex_);
        arretes_ = true;
        fils.swap(fils_);
    }
    for (auto& [contexte, f] : fils) f.request_stop();
    for (auto& [contexte, f] : fils) {
        f.join();
        noter_demarrage("fin fil " + contexte);
    }
}

bool attendre_ou_arret(std::stop_token arret, std::chrono::milliseconds duree) {
    std::mutex m;
    std::condition_variable_any reveil;
    std::unique_lock v(m);
    // Spurious wake-ups wait on for the time left; the stop wakes it at once.
    reveil.wait_for(v, arret, duree, [] { return false; });
    return arret.stop_requested();
}

}  // namespace tarvik::app
