/*
 * Starts a llama-server child process on a loopback port, waits until it answers, and kills and
 * reaps it when its handle goes away. A launch draws a random key, checks that the port is free,
 * opens the log, forks, writes a pid file, then polls the health address. Before the handle is
 * returned, /proc is read to confirm that the listener on the port belongs to the child.
 * ServeurLlama owns the process: its pid is 0 once stopped or moved from, and its stored wait
 * status, once set, means the child has already been reaped.
 */
#include "moteur/assistant/serveurs_llama.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <system_error>
#include <thread>
#include <utility>

#include "moteur/assistant/client_llama.h"
#include "moteur/commun/erreur.h"
#include "moteur/commun/pid.h"
#include "moteur/commun/texte.h"

// The process environment, copied into the child's with the key added.
extern char** environ;

namespace tarvik::assistant {

namespace {

// Owns one file descriptor and closes it on scope exit, including when an exception passes.
// Copying is barred because two owners would close the same number twice.
class Descripteur {
public:
    explicit Descripteur(int fd) : fd_(fd) {}
    ~Descripteur() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descripteur(const Descripteur&) = delete;
    Descripteur& operator=(const Descripteur&) = delete;
    int get() const { return fd_; }
    // Hands the descriptor over and leaves -1, which the destructor skips.
    int lacher() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

// Draws 16 random bytes and writes them as 32 hexadecimal digits, high half first: the byte 0xA7
// becomes "a7".
std::string cle_aleatoire() {
    unsigned char octets[16];
    std::size_t lus = 0;
    while (lus < sizeof octets) {
        const ssize_t n = ::getrandom(octets + lus, sizeof octets - lus, 0);
        // getrandom can be interrupted or return fewer bytes than asked, so the loop goes on from
        // `lus`. Any other failure throws, since the rest of the buffer would be uninitialised.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw Erreur("tirage de la clé de llama-server impossible");
        lus += static_cast<std::size_t>(n);
    }
    static constexpr char hex[] = "0123456789abcdef";
    std::string cle;
    for (unsigned char o : octets) {
        cle += hex[o >> 4];
        cle += hex[o & 0xF];
    }
    return cle;
}

std::string texte_port(std::uint16_t port) { return "127.0.0.1:" + std::to_string(port); }

Erreur port_occupe(std::uint16_t port) {
    return Erreur("le port " + texte_port(port) + " est déjà occupé par un autre programme",
                  "port " + texte_port(port) + " is already taken by another program");
}

// A listener already on the port would answer the health check in the
// child's place and then receive its key and every prompt.
void verifier_port_libre(std::uint16_t port) {
    // Closed on return, which leaves the port to the child that binds it next.
    Descripteur s(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (s.get() < 0) throw Erreur::systeme("vérification du port " + texte_port(port), errno);
    // As the server binds: connections lingering in TIME_WAIT do not hold the port.
    const int oui = 1;
    ::setsockopt(s.get(), SOL_SOCKET, SO_REUSEADDR, &oui, sizeof oui);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Binding is enough to learn whether the port is taken; the probe does not listen. A port in
    // use gets its own message, other errors keep the system's.
    if (::bind(s.get(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        if (errno == EADDRINUSE) throw port_occupe(port);
        throw Erreur::systeme("vérification du port " + texte_port(port), errno);
    }
}

// Inodes of the sockets listening on the port for the loopback (its own
// address or any address), from /proc/net/tcp and tcp6.
std::set<std::string> ecoutes_du_port(std::uint16_t port) {
    static const std::set<std::string> adresses{
        "0100007F", "00000000", "00000000000000000000000000000000", "00000000000000000000000001000000",
        "0000000000000000FFFF00000100007F"};
    char port_hex[8];
    // Four upper-case digits, as in the tables, because the comparison below is on text: port 8080
    // gives "1F90".
    std::snprintf(port_hex, sizeof port_hex, "%04X", port);
    std::set<std::string> inodes;
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        // A table that cannot be opened yields no lines and so adds no inode.
        std::ifstream f(table);
        std::string ligne;
        std::getline(f, ligne);  // header
        while (std::getline(f, ligne)) {
            std::istringstream champs(ligne);
            std::string sl, local, distant, etat, files, minuteur, retransmis, uid, delai, inode;
            // The inode is the tenth field, so those before it are read just to reach it; a
            // shorter line is skipped.
            if (!(champs >> sl >> local >> distant >> etat >> files >> minuteur >> retransmis >> uid >> delai >> inode))
                continue;
            const auto deux_points = local.find(':');
            if (etat != "0A" || deux_points == std::string::npos) continue;  // 0A: LISTEN
            if (local.substr(deux_points + 1) != port_hex || !adresses.contains(local.substr(0, deux_points))) continue;
            inodes.insert(inode);
        }
    }
    return inodes;
}

// Each open socket appears under /proc/<pid>/fd as a link reading "socket:[inode]", so the inode
// from the port tables can be matched to a process.
bool socket_du_processus(pid_t pid, const std::string& inode) {
    std::error_code ec;
    const std::string cible = "socket:[" + inode + "]";
    // Errors go to `ec` instead of throwing: if the folder cannot be read, for instance because
    // the process is gone, the result is false. A link that vanishes meanwhile reads as an empty
    // path and does not match.
    for (fs::directory_iterator it("/proc/" + std::to_string(pid) + "/fd", ec), fin; !ec && it != fin;
         it.increment(ec)) {
        std::error_code ec_lien;
        if (fs::read_symlink(it->path(), ec_lien).string() == cible) return true;
    }
    return false;
}

}  // namespace

// True when at least one socket listens on the port and all of them belong to `pid`; a single
// foreign listener makes it false.
bool ecoute_tenue_par(pid_t pid, std::uint16_t port) {
    const auto inodes = ecoutes_du_port(port);
    // Without this test an empty set would pass the loop and count as held.
    if (inodes.empty()) return false;
    for (const auto& inode : inodes)
        if (!socket_du_processus(pid, inode)) return false;
    return true;
}

namespace {

// An inherited LLAMA_API_KEY is dropped so that the child finds one value, the new one. Passing
// the key here also keeps it off the command line, which process listings show.
std::vector<std::string> environnement_avec_cle(const std::string& cle) {
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e)
        if (!std::string_view(*e).starts_with("LLAMA_API_KEY=")) env.emplace_back(*e);
    env.push_back("LLAMA_API_KEY=" + cle);
    return env;
}

// The pointers borrow the strings' buffers, so `textes` must outlive them and stay unchanged. The
// closing null marks the end for execve.
std::vector<char*> pointeurs(std::vector<std::string>& textes) {
    std::vector<char*> p;
    for (auto& t : textes) p.push_back(t.data());
    p.push_back(nullptr);
    return p;
}

// The program's path as execve wants it: itself when it names a folder,
// otherwise the first executable of that name along PATH (the search
// posix_spawnp made), found before the fork.
std::string chemin_du_programme(const std::string& programme) {
    if (programme.find('/') != std::string::npos) return programme;
    const char* path = std::getenv("PATH");
    const std::string_view dossiers = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
    // The bound includes the end of the text, so a trailing empty entry is tried too. An empty
    // entry means the current folder: "/a::/b" tries "/a", "." and "/b".
    for (std::size_t debut = 0; debut <= dossiers.size();) {
        const auto fin = std::min(dossiers.find(':', debut), dossiers.size());
        const std::string_view dossier = dossiers.substr(debut, fin - debut);
        const std::string candidat = (dossier.empty() ? std::string(".") : std::string(dossier)) + "/" + programme;
        if (::access(candidat.c_str(), X_OK) == 0) return candidat;
        debut = fin + 1;
    }
    throw Erreur::systeme("impossible de lancer " + programme, ENOENT);
}

// Forked rather than spawned, for the parent-death signal: a child server
// must not outlive a program killed with SIGKILL, which runs no clean-up.
// The signal follows the thread that forked, so servers are started from
// threads that last (the blocking pool, the caller of an import).
pid_t demarrer(const std::string& programme, std::vector<std::string> argv, const std::string& cle, int journal) {
    // Everything that allocates is done before the fork: in the child, another thread's lock on
    // the heap could remain held forever.
    const std::string chemin = chemin_du_programme(programme);
    auto env = environnement_avec_cle(cle);
    auto p_argv = pointeurs(argv);
    auto p_env = pointeurs(env);
    Descripteur nul(::open("/dev/null", O_WRONLY | O_CLOEXEC));
    if (nul.get() < 0) throw Erreur::systeme("impossible de lancer " + programme, errno);
    // The child writes its errno here when execve fails; a successful exec closes it.
    int tube[2];
    if (::pipe2(tube, O_CLOEXEC) != 0) throw Erreur::systeme("impossible de lancer " + programme, errno);
    Descripteur lecture(tube[0]), ecriture(tube[1]);
    // Taken before the fork so that the child can compare it with getppid() and notice that its
    // parent has gone.
    const pid_t parent = ::getpid();

    const pid_t pid = ::fork();
    if (pid < 0) throw Erreur::systeme("impossible de lancer " + programme, errno);
    if (pid == 0) {
        // Only async-signal-safe calls from here to execve.
        int numero = 0;
        // The signal mask survives execve, so signals blocked in the forking thread would stay
        // blocked in the server unless cleared.
        sigset_t aucun;
        sigemptyset(&aucun);
        if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) numero = errno;
        // The parent may have died before the signal was set.
        else if (::getppid() != parent) ::_exit(1);
        else if (::dup2(nul.get(), 1) < 0 || ::dup2(journal, 2) < 0) numero = errno;
        else if (::pthread_sigmask(SIG_SETMASK, &aucun, nullptr) != 0) numero = EINVAL;
        else {
            ::execve(chemin.c_str(), p_argv.data(), p_env.data());
            numero = errno;
        }
        // An int is far below the size a pipe writes in one go, so the parent reads the whole
        // number or nothing.
        [[maybe_unused]] const auto ecrits = ::write(ecriture.get(), &numero, sizeof numero);
        ::_exit(127);
    }
    ::close(ecriture.lacher());
    // The parent's write end had to be closed first: while it is open, the read below would not
    // see the end of the pipe after a successful exec.
    int numero = 0;
    ssize_t lus;
    do lus = ::read(lecture.get(), &numero, sizeof numero);
    while (lus < 0 && errno == EINTR);
    // A full int means that the child failed before or at execve. It is reaped here, since no
    // handle exists yet, and its errno is reported. End of file (0 bytes) means that exec closed
    // the pipe or the child died; the launch loop detects the latter.
    if (lus == static_cast<ssize_t>(sizeof numero)) {
        int statut = 0;
        while (::waitpid(pid, &statut, 0) < 0 && errno == EINTR) {
        }
        throw Erreur::systeme("impossible de lancer " + programme, numero);
    }
    return pid;
}

}  // namespace

ServeurLlama::ServeurLlama(std::string url, std::string cle, fs::path journal, pid_t pid, std::uint32_t contexte)
    : url_(std::move(url)), cle_(std::move(cle)), journal_(std::move(journal)), pid_(pid), contexte_(contexte) {}

// The source's pid becomes 0, so its destructor does not kill the server that has just changed
// hands.
ServeurLlama::ServeurLlama(ServeurLlama&& autre) noexcept
    : url_(std::move(autre.url_)),
      cle_(std::move(autre.cle_)),
      journal_(std::move(autre.journal_)),
      agent_(autre.agent_),
      pid_(std::exchange(autre.pid_, 0)),
      statut_(autre.statut_),
      contexte_(autre.contexte_) {}

ServeurLlama& ServeurLlama::operator=(ServeurLlama&& autre) noexcept {
    if (this != &autre) {
        // Must come before the members are replaced: stopping uses the old pid and the old log
        // path to remove the pid file. The self-assignment test keeps a handle from killing its
        // own server.
        arreter_serveur_llama(*this);
        url_ = std::move(autre.url_);
        cle_ = std::move(autre.cle_);
        journal_ = std::move(autre.journal_);
        agent_ = autre.agent_;
        pid_ = std::exchange(autre.pid_, 0);
        statut_ = autre.statut_;
        contexte_ = autre.contexte_;
    }
    return *this;
}

ServeurLlama::~ServeurLlama() { arreter_serveur_llama(*this); }

std::vector<std::string> arguments_llama_server(const fs::path& modele, std::uint16_t port, ModeServeur mode,
                                                const OptionsServeur& options) {
    std::vector<std::string> a{"-m", modele.string(), "--host", "127.0.0.1", "--port", std::to_string(port),
                               "-ngl", "999"};
    if (options.fils_calcul) {
        const auto n = std::to_string(*options.fils_calcul);
        a.insert(a.end(), {"-t", n, "-tb", n});
    }
    if (options.sans_lm) a.insert(a.end(), {"-lm", "none"});
    const auto v = std::to_string(options.contexte_vecteurs);
    switch (mode) {
    // These modes need the whole input in one physical batch, so both batch sizes follow the
    // context: 2048 gives -c, -b and -ub 2048.
    case ModeServeur::Vecteurs: a.insert(a.end(), {"--embedding", "-c", v, "-b", v, "-ub", v}); break;
    case ModeServeur::Reclassement: a.insert(a.end(), {"--reranking", "-c", v, "-b", v, "-ub", v}); break;
    case ModeServeur::Discussion:
        a.insert(a.end(), {"-c", std::to_string(options.contexte_discussion), "--jinja"});
        break;
    }
    return a;
}

// A variable that is unset or not valid UTF-8 falls back to the plain name, searched along PATH.
std::string programme_llama_server() {
    const char* v = std::getenv("PELMUN_LLAMA_SERVER");
    if (v && est_utf8_valide(v)) return v;
    return "llama-server";
}

bool llama_server_disponible() {
    const std::string programme = programme_llama_server();
    // With an empty name, the PATH search would test the folders themselves, which usually pass
    // the execute test.
    if (programme.empty()) return false;
    try {
        // Tested again because a name containing a slash comes back from chemin_du_programme
        // unchecked.
        return ::access(chemin_du_programme(programme).c_str(), X_OK) == 0;
    } catch (const Erreur&) {
        return false;
    }
}

// Decodes the raw value from waitpid: on Linux 256 reads "exit status: 1" and 9 reads "signal: 9".
std::string texte_statut(int statut) {
    if (WIFEXITED(statut)) return "exit status: " + std::to_string(WEXITSTATUS(statut));
    if (WIFSIGNALED(statut)) return "signal: " + std::to_string(WTERMSIG(statut));
    return "wait status: " + std::to_string(statut);
}

ServeurLlama lancer_llama_server(const fs::path& modele, std::uint16_t port, ModeServeur mode,
                                 const OptionsServeur& options, const fs::path& journal) {
    return lancer_llama_server(modele, port, mode, options, journal, DelaisLancement{});
}

ServeurLlama lancer_llama_server(const fs::path& modele, std::uint16_t port, ModeServeur mode,
                                 const OptionsServeur& options, const fs::path& journal,
                                 const DelaisLancement& delais) {
    std::error_code ec;
    if (!fs::exists(modele, ec) || ec) throw Erreur("modèle introuvable : " + modele.string(), "model not found: " + modele.string());
    const std::string programme = programme_llama_server();
    std::vector<std::string> argv{programme};
    for (auto& a : arguments_llama_server(modele, port, mode, options)) argv.push_back(std::move(a));

    if (journal.has_parent_path()) {
        fs::create_directories(journal.parent_path(), ec);
        if (ec) throw Erreur::systeme("création de " + journal.parent_path().string(), ec.value());
    }
    const std::string cle = cle_aleatoire();
    // Comes before the log is opened, so a launch refused for a busy port does not truncate the
    // existing log.
    verifier_port_libre(port);

    // The child's stderr may carry request text: the log is the user's alone.
    Descripteur log(::open(journal.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    // The mode passed to open applies to a newly created file; the fchmod below also restricts one
    // that already existed.
    if (log.get() < 0) throw Erreur::systeme("ouverture de " + journal.string(), errno);
    ::fchmod(log.get(), 0600);

    // The child holds its own copy of the log on stderr, so closing `log` here at the end does not
    // affect it.
    const pid_t pid = demarrer(programme, std::move(argv), cle, log.get());
    // From here on, a failure drops the handle: the child is killed and reaped, its pid file removed.
    ServeurLlama serveur("http://127.0.0.1:" + std::to_string(port), cle, journal, pid,
                         mode == ModeServeur::Discussion ? options.contexte_discussion : options.contexte_vecteurs);
    ecrire_fichier_pid(journal, static_cast<std::uint32_t>(pid));

    const auto debut = std::chrono::steady_clock::now();
    for (;;) {
        // Tested once per round, so the wait can overrun the limit by about one health request and
        // one pause.
        if (std::chrono::steady_clock::now() - debut >= delais.attente_max)
            throw Erreur("llama-server n'a pas démarré à temps, voir " + journal.string());
        // A stored status means that the child exited and was reaped. Without one, waitpid itself
        // failed, and errno is still the one it set.
        if (!serveur_en_vie(serveur)) {
            if (serveur.statut())
                throw Erreur("llama-server s'est arrêté (" + texte_statut(*serveur.statut()) + "), voir " +
                             journal.string());
            throw Erreur::systeme("attente de llama-server", errno);
        }
        // Each poll has its own bound, so one hung answer cannot outlast the start's.
        if (statut_get(serveur.url() + "/health", delais.delai_sante) == 200L) {
            // A 200 shows that something answers on the port, not that it is this child; another
            // program could have bound it after the first check.
            if (!ecoute_tenue_par(pid, port)) throw port_occupe(port);
            return serveur;
        }
        std::this_thread::sleep_for(delais.pas);
    }
}

// Polls without blocking. An exited child is reaped by this very call, and its status is kept
// because a second waitpid could not get it again.
bool serveur_en_vie(ServeurLlama& serveur) {
    if (serveur.statut_ || serveur.pid_ <= 0) return false;
    int statut = 0;
    const pid_t r = ::waitpid(serveur.pid_, &statut, WNOHANG);
    if (r == 0) return true;
    if (r == serveur.pid_) serveur.statut_ = statut;
    // Also reached when waitpid fails: the answer is false and `statut_` stays empty.
    return false;
}

void arreter_serveur_llama(ServeurLlama& serveur) {
    if (serveur.pid_ <= 0) return;
    // A child already reaped is not signalled, since the system may have given its pid to another
    // process.
    if (!serveur.statut_) {
        ::kill(serveur.pid_, SIGKILL);
        int statut = 0;
        pid_t r;
        do r = ::waitpid(serveur.pid_, &statut, 0);
        while (r < 0 && errno == EINTR);
        if (r == serveur.pid_) serveur.statut_ = statut;
    }
    // Needs the pid, so it comes before the reset, which turns later calls, the destructor's
    // included, into no-ops.
    effacer_fichier_pid(serveur.journal_, static_cast<std::uint32_t>(serveur.pid_));
    serveur.pid_ = 0;
}

}  // namespace tarvik::assistant
