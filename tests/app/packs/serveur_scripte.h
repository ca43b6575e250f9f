// A pack server on the loopback whose every answer a test scripts: honour
// Range, ignore it, refuse it with 416, cut the body short, send a byte too
// many, answer another range, trickle, fall silent with the connection open. Plain sockets, so that nothing
// rewrites the answer on its way (cpp-httplib slices any body to the
// request's Range by itself). Each request is logged with its Range header.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace tarvik::test {

struct ReponseScriptee {
    int statut = 200;
    std::vector<std::pair<std::string, std::string>> entetes;
    std::string corps;
    std::optional<std::size_t> longueur;  // Content-Length; default the body's
    std::chrono::milliseconds pause{0};   // between 16 KiB pieces of the body
    // Nothing more after this many bytes of the body, the connection kept
    // open until the client closes it or the server ends.
    std::optional<std::size_t> muet_apres;
};

// What to answer for a file's content and the requested first byte (none: no Range).
using Comportement = std::function<ReponseScriptee(const std::string&, std::optional<std::uint64_t>)>;

inline ReponseScriptee honorer_plage(const std::string& contenu, std::optional<std::uint64_t> debut) {
    if (!debut) return {200, {}, contenu};
    if (*debut >= contenu.size()) return {416, {{"Content-Range", "bytes */" + std::to_string(contenu.size())}}, {}};
    return {206,
            {{"Content-Range", "bytes " + std::to_string(*debut) + "-" + std::to_string(contenu.size() - 1) + "/" +
                                   std::to_string(contenu.size())}},
            contenu.substr(*debut)};
}
inline ReponseScriptee ignorer_plage(const std::string& contenu, std::optional<std::uint64_t>) { return {200, {}, contenu}; }
inline ReponseScriptee refuser_plage(const std::string& contenu, std::optional<std::uint64_t>) {
    return {416, {{"Content-Range", "bytes */" + std::to_string(contenu.size())}}, {}};
}
// The answer as honoured, its body cut after `n` bytes although its length announces it whole.
inline Comportement couper_apres(std::size_t n) {
    return [n](const std::string& contenu, std::optional<std::uint64_t> debut) {
        ReponseScriptee r = honorer_plage(contenu, debut);
        r.longueur = r.corps.size();
        r.corps.resize(std::min(n, r.corps.size()));
        return r;
    };
}
inline ReponseScriptee un_octet_de_trop(const std::string& contenu, std::optional<std::uint64_t> debut) {
    ReponseScriptee r = honorer_plage(contenu, debut);
    r.corps += 'X';
    return r;
}
// A 206 as long as the range asked for, but from the file's first byte: a
// proxy answering another range. Appended, it would fit the size exactly.
inline ReponseScriptee autre_plage(const std::string& contenu, std::optional<std::uint64_t> debut) {
    const std::size_t n = contenu.size() - debut.value_or(0);
    return {206, {{"Content-Range", "bytes 0-" + std::to_string(n - 1) + "/" + std::to_string(contenu.size())}},
            contenu.substr(0, n)};
}
inline ReponseScriptee contenu_faux(const std::string& contenu, std::optional<std::uint64_t> debut) {
    std::string faux = contenu;
    if (!faux.empty()) faux[0] = static_cast<char>(faux[0] ^ 1);
    return honorer_plage(faux, debut);
}
inline Comportement statut(int code) {
    return [code](const std::string&, std::optional<std::uint64_t>) { return ReponseScriptee{code, {}, "non"}; };
}
// The answer as honoured, then silence after `n` bytes of its body.
inline Comportement se_taire_apres(std::size_t n) {
    return [n](const std::string& contenu, std::optional<std::uint64_t> debut) {
        ReponseScriptee r = honorer_plage(contenu, debut);
        r.muet_apres = n;
        return r;
    };
}
inline Comportement lentement(std::chrono::milliseconds pause) {
    return [pause](const std::string& contenu, std::optional<std::uint64_t> debut) {
        ReponseScriptee r = honorer_plage(contenu, debut);
        r.pause = pause;
        return r;
    };
}

struct RequeteVue {
    std::string chemin;
    std::string plage;  // the Range header, empty when absent
};

class ServeurScripte {
public:
    ServeurScripte() {
        ecoute_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(ecoute_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t n = sizeof a;
        ::getsockname(ecoute_, reinterpret_cast<sockaddr*>(&a), &n);
        port_ = ntohs(a.sin_port);
        ::listen(ecoute_, 64);
        accueil_ = std::thread([this] { accueillir(); });
    }
    ~ServeurScripte() {
        fin_ = true;
        ::shutdown(ecoute_, SHUT_RDWR);
        ::close(ecoute_);
        accueil_.join();
        for (auto& f : connexions_) f.join();
    }
    std::string adresse() const { return "http://127.0.0.1:" + std::to_string(port_); }

    void fichier(const std::string& chemin, std::string contenu) {
        std::lock_guard v(mutex_);
        fichiers_[chemin] = std::move(contenu);
    }
    // The next answers for `chemin`, in order; honoured ranges afterwards.
    void scripter(const std::string& chemin, std::vector<Comportement> suite) {
        std::lock_guard v(mutex_);
        for (auto& c : suite) scripts_[chemin].push_back(std::move(c));
    }
    std::vector<RequeteVue> journal() const {
        std::lock_guard v(mutex_);
        return journal_;
    }
    std::vector<std::string> plages(const std::string& chemin) const {
        std::vector<std::string> p;
        for (const auto& r : journal())
            if (r.chemin == chemin) p.push_back(r.plage);
        return p;
    }
    // The most requests served at once so far.
    int simultanees_max() const { return max_.load(); }

private:
    void accueillir() {
        while (!fin_) {
            const int c = ::accept(ecoute_, nullptr, nullptr);
            if (c < 0) continue;
            std::lock_guard v(mutex_);
            connexions_.emplace_back([this, c] { servir(c); });
        }
    }

    void servir(int c) {
        std::string requete;
        char bloc[4096];
        while (requete.find("\r\n\r\n") == std::string::npos) {
            const ssize_t n = ::recv(c, bloc, sizeof bloc, 0);
            if (n <= 0) {
                ::close(c);
                return;
            }
            requete.append(bloc, static_cast<std::size_t>(n));
        }
        const auto espace = requete.find(' ');
        std::string chemin = requete.substr(espace + 1, requete.find(' ', espace + 1) - espace - 1);
        std::string plage;
        std::optional<std::uint64_t> debut;
        if (const auto p = requete.find("\r\nRange: bytes="); p != std::string::npos) {
            const auto fin = requete.find("\r\n", p + 2);
            plage = requete.substr(p + 9, fin - p - 9);
            debut = std::stoull(plage.substr(6));
        }
        const int en_cours = ++actives_;
        for (int m = max_.load(); en_cours > m && !max_.compare_exchange_weak(m, en_cours);) {
        }
        // Held before answering, so that requests of distinct workers overlap.
        std::this_thread::sleep_for(std::chrono::milliseconds(retenue_ms));
        --actives_;
        ReponseScriptee r;
        {
            std::unique_lock v(mutex_);
            journal_.push_back({chemin, plage});
            const auto f = fichiers_.find(chemin);
            if (f == fichiers_.end()) {
                r = {404, {}, "absent"};
            } else {
                Comportement comportement = honorer_plage;
                if (auto& s = scripts_[chemin]; !s.empty()) {
                    comportement = std::move(s.front());
                    s.pop_front();
                }
                const std::string contenu = f->second;
                v.unlock();
                r = comportement(contenu, debut);
            }
        }
        std::string tete = "HTTP/1.1 " + std::to_string(r.statut) + " Script\r\nConnection: close\r\nContent-Length: " +
                           std::to_string(r.longueur.value_or(r.corps.size())) + "\r\n";
        for (const auto& [nom, valeur] : r.entetes) tete += nom + ": " + valeur + "\r\n";
        tete += "\r\n";
        envoyer(c, tete);
        const std::size_t envoye = std::min(r.corps.size(), r.muet_apres.value_or(r.corps.size()));
        for (std::size_t i = 0; i < envoye && !fin_; i += 16384) {
            if (!envoyer(c, std::string_view(r.corps).substr(i, std::min<std::size_t>(16384, envoye - i)))) break;
            if (r.pause.count() > 0) std::this_thread::sleep_for(r.pause);
        }
        if (r.muet_apres) attendre_fermeture(c);
        ::shutdown(c, SHUT_RDWR);
        ::close(c);
    }

    // Until the client hangs up or the server ends.
    void attendre_fermeture(int c) {
        char bloc[256];
        while (!fin_) {
            pollfd p{c, POLLIN, 0};
            if (::poll(&p, 1, 50) == 0) continue;
            if (::recv(c, bloc, sizeof bloc, 0) <= 0) return;
        }
    }

    static bool envoyer(int c, std::string_view t) {
        while (!t.empty()) {
            const ssize_t n = ::send(c, t.data(), t.size(), MSG_NOSIGNAL);
            if (n <= 0) return false;
            t.remove_prefix(static_cast<std::size_t>(n));
        }
        return true;
    }

public:
    int retenue_ms = 0;  // each request waits this long before it is answered

private:
    int ecoute_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> fin_{false};
    std::atomic<int> actives_{0}, max_{0};
    mutable std::mutex mutex_;
    std::map<std::string, std::string> fichiers_;
    std::map<std::string, std::deque<Comportement>> scripts_;
    std::vector<RequeteVue> journal_;
    std::thread accueil_;
    std::vector<std::thread> connexions_;
};

}  // namespace tarvik::test
