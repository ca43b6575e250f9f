// A maker's web service on the loopback for module tests: it records every
// POST it receives and answers the replies a test lines up, then 200.
// While it lives, the program's base address points at it.
// ServiceInjoignable points it at a loopback port where nothing listens.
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
    std::string type;  // Content-Type
};

struct ReponseFactice {
    int statut = 200;
    std::string corps;
    std::string type = "application/json";
};

class ServiceWebFactice {
public:
    ServiceWebFactice() : ancienne_(adresse_service_web()) {
        serveur_.Post(R"(/api/.*)", [this](const httplib::Request& r, httplib::Response& rep) {
            std::lock_guard v(mutex_);
            recus_.push_back({r.path, r.body, r.get_header_value("Content-Type")});
            ReponseFactice reponse;
            if (!suite_.empty()) {
                reponse = suite_.front();
                suite_.pop_front();
            }
            rep.status = reponse.statut;
            rep.set_content(reponse.corps, reponse.type.c_str());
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

    // Lines up the answers of the next posts, after those still waiting; 200 once they are used up.
    void repondre(std::vector<ReponseFactice> suite) {
        std::lock_guard v(mutex_);
        suite_.insert(suite_.end(), suite.begin(), suite.end());
    }
    std::vector<Recu> recus() {
        std::lock_guard v(mutex_);
        return recus_;
    }
    bool attendre_recus(std::size_t n, std::chrono::milliseconds limite = std::chrono::seconds(10)) {
        std::unique_lock v(mutex_);
        return signal_.wait_for(v, limite, [&] { return recus_.size() >= n; });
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

// A bound socket that never listens: connections are refused, and the port
// is not handed to anyone else while it lives.
class ServiceInjoignable {
public:
    ServiceInjoignable() : ancienne_(adresse_service_web()), fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t taille = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &taille);
        definir_adresse_service_web("http://127.0.0.1:" + std::to_string(ntohs(a.sin_port)));
    }
    ~ServiceInjoignable() {
        definir_adresse_service_web(ancienne_);
        ::close(fd_);
    }
    ServiceInjoignable(const ServiceInjoignable&) = delete;
    ServiceInjoignable& operator=(const ServiceInjoignable&) = delete;

private:
    std::string ancienne_;
    int fd_ = -1;
};

}  // namespace tarvik::app::test
