#include "moteur/commun/programme_externe.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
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

// The program's path as execve wants it: a name without "/" is looked up
// on the search path here, since the child may do nothing but set itself
// up and exec between fork and exec.
std::string chemin_programme(const std::string& programme) {
    if (programme.find('/') != std::string::npos) return programme;
    const char* chemins = std::getenv("PATH");
    std::string_view reste = chemins ? chemins : "/usr/local/bin:/usr/bin:/bin";
    while (true) {
        const std::size_t fin = std::min(reste.find(':'), reste.size());
        std::string candidat(reste.substr(0, fin));
        candidat = (candidat.empty() ? std::string(".") : candidat) + "/" + programme;
        if (::access(candidat.c_str(), X_OK) == 0) return candidat;
        if (fin == reste.size()) return programme;  // execve then fails with ENOENT
        reste.remove_prefix(fin + 1);
    }
}

void limiter(int ressource, std::uint64_t valeur) {
    const rlimit l{static_cast<rlim_t>(valeur), static_cast<rlim_t>(valeur)};
    ::setrlimit(ressource, &l);
}

Erreur erreur_systeme(int numero) {
    char tampon[256] = {};
    return Erreur(strerror_r(numero, tampon, sizeof tampon));
}

void rendre_non_bloquant(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

}  // namespace

SortieProgramme executer_programme(const std::string& programme, const std::vector<std::string>& arguments,
                                   std::span<const std::uint8_t> entree, std::chrono::milliseconds delai) {
    LimitesProgramme limites;
    limites.delai = delai;
    return executer_programme(programme, arguments, entree, limites);
}

SortieProgramme executer_programme(const std::string& programme, const std::vector<std::string>& arguments,
                                   std::span<const std::uint8_t> entree, const LimitesProgramme& limites) {
    using horloge = std::chrono::steady_clock;
    const auto echeance = horloge::now() + limites.delai;

    // A socket for standard input: a child that stops reading early makes
    // send() fail with EPIPE instead of raising SIGPIPE in this process.
    int paire[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, paire) != 0)
        throw erreur_systeme(errno);
    Descripteur entree_parent(paire[0]), entree_enfant(paire[1]);
    int tube[2];
    if (::pipe2(tube, O_CLOEXEC) != 0) throw erreur_systeme(errno);
    Descripteur sortie_parent(tube[0]), sortie_enfant(tube[1]);
    tube[0] = tube[1] = -1;
    if (limites.erreurs_max && ::pipe2(tube, O_CLOEXEC) != 0) throw erreur_systeme(errno);
    Descripteur erreurs_parent(tube[0]), erreurs_enfant(tube[1]);
    // The child writes the errno of a failed exec here; a successful exec closes it.
    if (::pipe2(tube, O_CLOEXEC) != 0) throw erreur_systeme(errno);
    Descripteur echec_parent(tube[0]), echec_enfant(tube[1]);

    const std::string chemin = chemin_programme(programme);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(programme.c_str()));
    for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    // posix_spawn cannot set resource limits, so fork; between fork and
    // exec only async-signal-safe calls are made.
    const pid_t pid = ::fork();
    if (pid < 0) throw erreur_systeme(errno);
    if (pid == 0) {
        ::setpgid(0, 0);
        ::dup2(entree_enfant.get(), 0);
        ::dup2(sortie_enfant.get(), 1);
        if (erreurs_enfant.get() >= 0) {
            ::dup2(erreurs_enfant.get(), 2);
        } else {
            const int nul = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
            if (nul >= 0) ::dup2(nul, 2);
        }
        struct sigaction defaut {};
        defaut.sa_handler = SIG_DFL;
        ::sigaction(SIGPIPE, &defaut, nullptr);
        sigset_t aucun;
        sigemptyset(&aucun);
        ::sigprocmask(SIG_SETMASK, &aucun, nullptr);
        if (limites.memoire_octets) limiter(RLIMIT_AS, *limites.memoire_octets);
        if (limites.cpu_secondes) limiter(RLIMIT_CPU, *limites.cpu_secondes);
        ::execve(chemin.c_str(), argv.data(), environ);
        const int numero = errno;
        [[maybe_unused]] const ssize_t e = ::write(echec_enfant.get(), &numero, sizeof numero);
        ::_exit(127);
    }
    ::setpgid(pid, pid);  // also here, so that a kill of the group can never miss it
    echec_enfant.fermer();
    int numero = 0;
    ssize_t lu;
    while ((lu = ::read(echec_parent.get(), &numero, sizeof numero)) < 0 && errno == EINTR) {
    }
    if (lu == static_cast<ssize_t>(sizeof numero)) {
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        throw erreur_systeme(numero);
    }
    entree_enfant.fermer();
    sortie_enfant.fermer();
    erreurs_enfant.fermer();
    rendre_non_bloquant(entree_parent.get());
    rendre_non_bloquant(sortie_parent.get());
    if (erreurs_parent.get() >= 0) rendre_non_bloquant(erreurs_parent.get());

    SortieProgramme resultat;
    auto arreter = [&] {
        ::kill(-pid, SIGKILL);
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        return resultat;
    };
    auto tuer = [&] {
        resultat.expire = true;
        return arreter();
    };
    auto trop_long = [&] {
        resultat.trop_long = true;
        return arreter();
    };
    // Whether the child has ended (1), runs (0) or cannot be waited for
    // (-1), leaving it unreaped: while it is a zombie its pid, and so its
    // group's id, cannot be given to another process.
    auto termine = [&] {
        siginfo_t info{};
        if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0)
            return errno == EINTR ? 0 : -1;
        return info.si_pid == pid ? 1 : 0;
    };
    // A wait of at most 50 ms, so that a child that ended while something
    // it started still holds its pipes is seen soon.
    auto reste = [&] {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(echeance - horloge::now()).count();
        return ms > 0 ? static_cast<int>(std::min<long long>(ms, 50)) : 0;
    };

    std::size_t ecrits = 0;
    std::size_t erreurs_lues = 0;
    bool fini = false;
    if (entree.empty()) entree_parent.fermer();
    char bloc[65536];
    while (sortie_parent.get() >= 0 || erreurs_parent.get() >= 0) {
        if (horloge::now() >= echeance) return tuer();
        // Unused slots hold -1, which poll skips.
        pollfd attentes[3] = {{sortie_parent.get(), POLLIN, 0},
                              {entree_parent.get(), POLLOUT, 0},
                              {erreurs_parent.get(), POLLIN, 0}};
        if (::poll(attentes, 3, reste()) < 0 && errno != EINTR) return tuer();
        if (entree_parent.get() >= 0 && attentes[1].revents) {
            const ssize_t e = ::send(entree_parent.get(), entree.data() + ecrits, entree.size() - ecrits,
                                     MSG_NOSIGNAL | MSG_DONTWAIT);
            if (e > 0) ecrits += static_cast<std::size_t>(e);
            // Written whole, or refused by a child that stopped reading: either
            // way it gets the end of its input.
            if (ecrits == entree.size() || (e < 0 && errno != EAGAIN && errno != EINTR)) entree_parent.fermer();
        }
        if (sortie_parent.get() >= 0 && attentes[0].revents) {
            const ssize_t r = ::read(sortie_parent.get(), bloc, sizeof bloc);
            if (r > 0) {
                resultat.sortie.append(bloc, static_cast<std::size_t>(r));
                if (limites.sortie_max && resultat.sortie.size() > *limites.sortie_max) {
                    resultat.sortie.resize(*limites.sortie_max);
                    return trop_long();
                }
            } else if (r == 0 || (errno != EAGAIN && errno != EINTR)) {
                sortie_parent.fermer();
            }
        }
        if (erreurs_parent.get() >= 0 && attentes[2].revents) {
            const ssize_t r = ::read(erreurs_parent.get(), bloc, sizeof bloc);
            if (r > 0) {
                erreurs_lues += static_cast<std::size_t>(r);
                resultat.erreurs.append(bloc, static_cast<std::size_t>(r));
                if (resultat.erreurs.size() > *limites.erreurs_max)
                    resultat.erreurs.erase(0, resultat.erreurs.size() - *limites.erreurs_max);
                if (limites.sortie_max && erreurs_lues > *limites.sortie_max) return trop_long();
            } else if (r == 0 || (errno != EAGAIN && errno != EINTR)) {
                erreurs_parent.fermer();
            }
        }
        // Ended, but something it started keeps the pipes open: that goes,
        // and what was written before stays to be read.
        if (!fini && termine() == 1) {
            fini = true;
            ::kill(-pid, SIGKILL);
        }
    }
    entree_parent.fermer();
    for (;;) {
        const int fin = termine();
        if (fin < 0) return resultat;
        if (fin == 1) {
            ::kill(-pid, SIGKILL);  // whatever it left behind, its pipes closed
            int statut = 0;
            while (::waitpid(pid, &statut, 0) < 0 && errno == EINTR) {
            }
            resultat.statut = WIFEXITED(statut) ? WEXITSTATUS(statut) : -1;
            resultat.signal = WIFSIGNALED(statut) ? WTERMSIG(statut) : 0;
            return resultat;
        }
        if (horloge::now() >= echeance) return tuer();
        // Its pipes are closed: it is ending, usually within a millisecond.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

}  // namespace tarvik
