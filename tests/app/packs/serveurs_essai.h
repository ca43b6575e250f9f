// Real HTTP servers on the loopback for the pack server's tests: nginx
// (Range, redirects, an access log of each request's Range header) and
// python3's http.server, which ignores Range. Each runs in the foreground
// from a temporary folder and is stopped with its test.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/kit/chemins.h"
#include "tests/kit/ports.h"

extern char** environ;

namespace tarvik::test {

namespace fs = std::filesystem;

class ProcessusServeur {
public:
    ProcessusServeur(const ProcessusServeur&) = delete;
    ProcessusServeur& operator=(const ProcessusServeur&) = delete;
    ~ProcessusServeur() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            int statut = 0;
            ::waitpid(pid_, &statut, 0);
        }
    }
    std::uint16_t port() const { return port_; }
    std::string adresse() const { return "http://127.0.0.1:" + std::to_string(port_); }

protected:
    ProcessusServeur() = default;
    void demarrer(std::vector<std::string> arguments, std::uint16_t port) {
        port_ = port;
        std::vector<char*> argv;
        for (auto& a : arguments) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (::posix_spawnp(&pid_, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
            pid_ = -1;
            throw std::runtime_error(arguments[0] + " introuvable (scripts/installer l'installe)");
        }
        // Ready once it accepts a connection.
        for (int essai = 0; essai < 200; ++essai) {
            const int s = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(port_);
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            const bool pret = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
            ::close(s);
            if (pret) return;
            int statut = 0;
            if (::waitpid(pid_, &statut, WNOHANG) == pid_) {
                pid_ = -1;
                throw std::runtime_error(arguments[0] + " s'est arrêté au démarrage");
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        throw std::runtime_error(arguments[0] + " n'écoute pas");
    }

private:
    pid_t pid_ = -1;
    std::uint16_t port_ = 0;
};

// nginx serving `racine`. Its log has one line per request:
// "<uri> <status> <Range header or ->"; `redirections` adds /saut/N, which
// answers 302 to /saut/N-1, /saut/1 leading to `cible_sauts`.
class ServeurNginx : public ProcessusServeur {
public:
    ServeurNginx(const fs::path& racine, const fs::path& travail, const std::string& cible_sauts = "/") : travail_(travail) {
        fs::create_directories(travail / "temp");
        const std::uint16_t port = port_libre();
        const std::string t = travail.string();
        std::ostringstream conf;
        conf << "daemon off;\nmaster_process off;\nworker_processes 1;\n"
             << "error_log " << t << "/error.log;\npid " << t << "/nginx.pid;\n"
             << "events { worker_connections 64; }\n"
             << "http {\n  log_format essai '$uri $status $http_range \"$http_user_agent\"';\n"
             << "  access_log " << t << "/access.log essai;\n";
        for (const char* n : {"client_body", "proxy", "fastcgi", "uwsgi", "scgi"})
            conf << "  " << n << "_temp_path " << t << "/temp/" << n << ";\n";
        conf << "  types { application/octet-stream bin; }\n  default_type application/octet-stream;\n"
             << "  server {\n    listen 127.0.0.1:" << port << ";\n    root " << racine.string() << ";\n";
        for (int n = 1; n <= 6; ++n)
            conf << "    location = /saut/" << n << " { return 302 " << (n == 1 ? cible_sauts : "/saut/" + std::to_string(n - 1))
                 << "; }\n";
        conf << "  }\n}\n";
        std::ofstream(travail / "nginx.conf") << conf.str();
        demarrer({"nginx", "-e", t + "/error.log", "-p", t, "-c", t + "/nginx.conf"}, port);
    }

    std::vector<std::string> journal() const {
        std::ifstream f(travail_ / "access.log");
        std::vector<std::string> lignes;
        for (std::string l; std::getline(f, l);) lignes.push_back(l);
        return lignes;
    }

private:
    fs::path travail_;
};

// python3 -m http.server: answers 200 with the whole file to a ranged request.
class ServeurPython : public ProcessusServeur {
public:
    explicit ServeurPython(const fs::path& racine) {
        const std::uint16_t port = port_libre();
        demarrer({programme_python(), "-m", "http.server", std::to_string(port), "--bind", "127.0.0.1", "--directory", racine.string()},
                 port);
    }
};

}  // namespace tarvik::test
