// A maker's web service on the loopback for module tests: it records every
// POST it receives and answers the statuses a test lines up, then 200.
// While it lives, the program's base address points at it.
#pragma once

#include <httplib.h>
#include <sys/socket.h>
#include <netinet/in.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/service_web/service_web.h"

namespace tarvik::app::test {

struct Recu {
    std::string chemin;
    std::string corps;
};

struct ReponseFactice {
    int statut = 200;
    std::string corps;
};

class ServiceWebFactice {
public:
    ServiceWebFactice() : ancienne_(adresse_service_web()) {
        serveur_.Post(R"(/api/.*)", [this](const httplib::Request& r, httplib::Response& rep) {
            std::lock_guard v(mutex_);
            recus_.push_back({r.path, r.body});
            ReponseFactice reponse;
            if (!suite_.empty()) {
                reponse = suite_.front();
                suite_.pop_front();
            }
            rep.status = reponse.statut;
            rep.set_content(reponse.corps, "application/json");
            signal_.notify_all();
        });
        port_ = serveur_.bind_to_any_port("127.0.0.1");
        fil_ = std::thread([this] { serveur_.listen_after_bind(); });
        while (!serveur_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        definir_adresse_service_web("http://127.0.0.1:" + std::to_string(port_));
    }
    ~ServiceWebFactice() {
        definir_adresse_service_web(ancienne_);
        serveur_.stop();
        fil_.join();
    }
    ServiceWebFactice(const ServiceWebFactice&) = delete;
    ServiceWebFactice& operator=(const ServiceWebFactice&) = delete;

    // The answers of the next posts, in order; 200 once they are used up.
    void repondre(std::vector<ReponseFactice> suite) {
        std::lock_guard v(mutex_);
        suite_.assign(suite.begin(), suite.end());
    }
    std::vector<Recu> recus() {
        std::lock_guard v(mutex_);
        return recus_;
    }
    bool attendre_recus(std::size_t n, std::chrono::milliseconds limite = std::chrono::seconds(10)) {
        std::unique_lock v(mutex_);
        return signal_.wait_for(v, limite, [&] { return recus_.size() >= n; });
    }
    // Points the base address at a loopback port where nothing listens.
    static void injoignable() {
        const int s = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t taille = sizeof a;
        ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &taille);
        ::close(s);
        definir_adresse_service_web("http://127.0.0.1:" + std::to_string(ntohs(a.sin_port)));
    }

private:
    std::string ancienne_;
    httplib::Server serveur_;
    int port_ = 0;
    std::thread fil_;
    std::mutex mutex_;
    std::condition_variable signal_;
    std::deque<ReponseFactice> suite_;
    std::vector<Recu> recus_;
};

}  // namespace tarvik::app::test
