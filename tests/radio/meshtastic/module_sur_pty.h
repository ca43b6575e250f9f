// A radio module at the far end of a real serial line, for the tests: a
// pseudo-terminal pair whose master side is held by the Node fake
// (tests/fakes/module-meshtastic/serie.mjs, over Meshtastic's published
// classes) and whose slave side the station reaches through a link, as it
// would a module's device. Closing the master is the cable pulled out;
// plugging in again makes a fresh pair and points the link at it.
#pragma once

#include "tests/kit/chemins.h"
#include "tests/kit/kit.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace tarvik::radio::essai {

inline constexpr std::uint32_t noeud_module_pty = 0x0A1B2C3D;

class ModuleSurPty {
public:
    using json = nlohmann::json;

    explicit ModuleSurPty(std::uint32_t noeud = noeud_module_pty) : noeud_(noeud) { brancher(); }
    ~ModuleSurPty() { fermer(); }
    ModuleSurPty(const ModuleSurPty&) = delete;
    ModuleSurPty& operator=(const ModuleSurPty&) = delete;

    // The path the station opens; the same across plugs.
    std::string lien() const { return (dossier_ / "module").string(); }

    // Sends one command (serie.mjs lists them) and waits until the fake has taken it.
    void commande(const std::string& ligne) {
        envoyer(ligne);
        const std::string mot = ligne.substr(0, ligne.find(' '));
        EXPECT_TRUE(attendre([&](const json& j) { return j.value("fait", "") == mot; })) << ligne;
    }

    // The fake's next report that `voulu` accepts, those on the way kept
    // in `vus`; nothing after 5 s.
    std::optional<json> attendre(const std::function<bool(const json&)>& voulu) {
        const auto fin = std::chrono::steady_clock::now() + std::chrono::milliseconds(5000);
        for (;;) {
            for (std::size_t nl; (nl = lu_.find('\n')) != std::string::npos;) {
                json j = json::parse(lu_.substr(0, nl), nullptr, false);
                lu_.erase(0, nl + 1);
                if (voulu(j)) return j;
                vus.push_back(std::move(j));
            }
            const auto reste =
                std::chrono::duration_cast<std::chrono::milliseconds>(fin - std::chrono::steady_clock::now()).count();
            if (reste <= 0 || sortie_ < 0) return std::nullopt;
            pollfd p{sortie_, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(reste)) <= 0) return std::nullopt;
            char bloc[4096];
            const ssize_t n = ::read(sortie_, bloc, sizeof bloc);
            if (n <= 0) return std::nullopt;
            lu_.append(bloc, static_cast<std::size_t>(n));
        }
    }

    // The cable pulled out: the fake closes the master and ends. The link
    // stays, pointing at the dead line.
    void debrancher() {
        envoyer("debrancher");
        int statut = -1;
        ASSERT_EQ(::waitpid(pid_, &statut, 0), pid_);
        pid_ = -1;
        EXPECT_TRUE(WIFEXITED(statut) && WEXITSTATUS(statut) == 0);
        fermer();
    }

    // A fresh line with a fresh fake on it, the link pointed at it.
    void brancher() {
        fermer();
        int maitre = -1;
        if (::openpty(&maitre, &esclave_, nullptr, nullptr, nullptr) != 0) {
            ADD_FAILURE() << "openpty";
            return;
        }
        // Raw on both ends, or the line would echo the station's own bytes.
        brut(maitre);
        brut(esclave_);
        ::fcntl(maitre, F_SETFD, FD_CLOEXEC);
        ::fcntl(esclave_, F_SETFD, FD_CLOEXEC);
        const std::filesystem::path nouveau = lien() + ".nouveau";
        std::filesystem::remove(nouveau);
        std::filesystem::create_symlink(::ptsname(maitre), nouveau);
        std::filesystem::rename(nouveau, lien());

        int vers_enfant[2];
        int depuis_enfant[2];
        if (::pipe2(vers_enfant, O_CLOEXEC) != 0 || ::pipe2(depuis_enfant, O_CLOEXEC) != 0) {
            ADD_FAILURE() << "pipe2";
            ::close(maitre);
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, vers_enfant[0], 0);
        posix_spawn_file_actions_adddup2(&actions, depuis_enfant[1], 1);
        posix_spawn_file_actions_adddup2(&actions, maitre, 3);
        const std::string node = test::programme_node();
        const std::string script = test::faux_module_meshtastic() + "/serie.mjs";
        const std::string numero = std::to_string(noeud_);
        std::vector<char*> argv{const_cast<char*>(node.c_str()), const_cast<char*>(script.c_str()),
                                const_cast<char*>(numero.c_str()), nullptr};
        const int r = ::posix_spawn(&pid_, node.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(vers_enfant[0]);
        ::close(depuis_enfant[1]);
        // The child alone holds the master now: its end is the unplug.
        ::close(maitre);
        entree_ = vers_enfant[1];
        sortie_ = depuis_enfant[0];
        if (r != 0) {
            pid_ = -1;
            ADD_FAILURE() << "node could not start";
            return;
        }
        EXPECT_TRUE(attendre([](const json& j) { return j.contains("pret"); }))
            << "the fake module did not start (node_modules missing? run scripts/installer)";
    }

    std::vector<json> vus;

private:
    static void brut(int fd) {
        termios t{};
        ASSERT_EQ(::tcgetattr(fd, &t), 0);
        ::cfmakeraw(&t);
        ASSERT_EQ(::tcsetattr(fd, TCSANOW, &t), 0);
    }

    void envoyer(const std::string& ligne) {
        const std::string l = ligne + "\n";
        ASSERT_EQ(::write(entree_, l.data(), l.size()), static_cast<ssize_t>(l.size()));
    }

    void fermer() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
        for (int* fd : {&esclave_, &entree_, &sortie_})
            if (*fd >= 0) {
                ::close(*fd);
                *fd = -1;
            }
        lu_.clear();
    }

    std::uint32_t noeud_;
    test::DossierTemporaire dossier_;
    int esclave_ = -1;  // kept open so the line stays up until the master goes
    pid_t pid_ = -1;
    int entree_ = -1;
    int sortie_ = -1;
    std::string lu_;
};

}  // namespace tarvik::radio::essai
