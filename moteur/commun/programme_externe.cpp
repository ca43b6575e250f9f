#include "moteur/commun/programme_externe.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "moteur/commun/erreur.h"

extern char** environ;

namespace tarvik {

namespace {

class Descripteur {
public:
    Descripteur() = default;
    explicit Descripteur(int fd) : fd_(fd) {}
    Descripteur(const Descripteur&) = delete;
    Descripteur& operator=(const Descripteur&) = delete;
    ~Descripteur() { fermer(); }
    int get() const { return fd_; }
    void fermer() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
};

// Spawn attributes and file actions, released on every way out.
struct Lancement {
    posix_spawn_file_actions_t actions{};
    posix_spawnattr_t attributs{};
    Lancement() {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributs);
    }
    ~Lancement() {
        posix_spawnattr_destroy(&attributs);
        posix_spawn_file_actions_destroy(&actions);
    }
};

Erreur erreur_systeme(int numero) {
    char tampon[256] = {};
    return Erreur(strerror_r(numero, tampon, sizeof tampon));
}

void rendre_non_bloquant(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

}  // namespace

SortieProgramme executer_programme(const std::string& programme, const std::vector<std::string>& arguments,
                                   std::span<const std::uint8_t> entree, std::chrono::milliseconds delai) {
    using horloge = std::chrono::steady_clock;
    const auto echeance = horloge::now() + delai;

    // A socket for standard input: a child that stops reading early makes
    // send() fail with EPIPE instead of raising SIGPIPE in this process.
    int paire[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, paire) != 0)
        throw erreur_systeme(errno);
    Descripteur entree_parent(paire[0]), entree_enfant(paire[1]);
    int tube[2];
    if (::pipe2(tube, O_CLOEXEC) != 0) throw erreur_systeme(errno);
    Descripteur sortie_parent(tube[0]), sortie_enfant(tube[1]);

    Lancement l;
    posix_spawn_file_actions_adddup2(&l.actions, entree_enfant.get(), 0);
    posix_spawn_file_actions_adddup2(&l.actions, sortie_enfant.get(), 1);
    posix_spawn_file_actions_addopen(&l.actions, 2, "/dev/null", O_WRONLY, 0);
    sigset_t aucun, defaut;
    sigemptyset(&aucun);
    sigemptyset(&defaut);
    sigaddset(&defaut, SIGPIPE);
    posix_spawnattr_setsigmask(&l.attributs, &aucun);
    posix_spawnattr_setsigdefault(&l.attributs, &defaut);
    posix_spawnattr_setpgroup(&l.attributs, 0);
    posix_spawnattr_setflags(&l.attributs, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(programme.c_str()));
    for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int echec = ::posix_spawnp(&pid, programme.c_str(), &l.actions, &l.attributs, argv.data(), environ);
    if (echec != 0) throw erreur_systeme(echec);
    entree_enfant.fermer();
    sortie_enfant.fermer();
    rendre_non_bloquant(entree_parent.get());
    rendre_non_bloquant(sortie_parent.get());

    SortieProgramme resultat;
    auto tuer = [&] {
        ::kill(-pid, SIGKILL);
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        resultat.expire = true;
        return resultat;
    };
    auto reste = [&] {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(echeance - horloge::now()).count();
        return ms > 0 ? static_cast<int>(std::min<long long>(ms, 1000)) : 0;
    };

    std::size_t ecrits = 0;
    if (entree.empty()) entree_parent.fermer();
    char bloc[65536];
    while (sortie_parent.get() >= 0) {
        if (horloge::now() >= echeance) return tuer();
        pollfd attentes[2] = {{sortie_parent.get(), POLLIN, 0}, {entree_parent.get(), POLLOUT, 0}};
        const nfds_t n = entree_parent.get() >= 0 ? 2 : 1;
        if (::poll(attentes, n, reste()) < 0 && errno != EINTR) return tuer();
        if (n == 2 && attentes[1].revents) {
            const ssize_t e = ::send(entree_parent.get(), entree.data() + ecrits, entree.size() - ecrits,
                                     MSG_NOSIGNAL | MSG_DONTWAIT);
            if (e > 0) ecrits += static_cast<std::size_t>(e);
            // Written whole, or refused by a child that stopped reading: either
            // way it gets the end of its input.
            if (ecrits == entree.size() || (e < 0 && errno != EAGAIN && errno != EINTR)) entree_parent.fermer();
        }
        if (attentes[0].revents) {
            const ssize_t r = ::read(sortie_parent.get(), bloc, sizeof bloc);
            if (r > 0) {
                resultat.sortie.append(bloc, static_cast<std::size_t>(r));
            } else if (r == 0 || (errno != EAGAIN && errno != EINTR)) {
                sortie_parent.fermer();
            }
        }
    }
    entree_parent.fermer();
    for (;;) {
        int statut = 0;
        const pid_t fini = ::waitpid(pid, &statut, WNOHANG);
        if (fini == pid) {
            resultat.statut = WIFEXITED(statut) ? WEXITSTATUS(statut) : -1;
            return resultat;
        }
        if (fini < 0 && errno != EINTR) return resultat;
        if (horloge::now() >= echeance) return tuer();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

}  // namespace tarvik
