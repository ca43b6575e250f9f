// The routing server as a child of ours: its private working folder, its
// generated configuration, its start, readiness wait, reuse and end, and
// the requests sent to it.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <thread>
#include <utility>

#include <curl/curl.h>

#include "moteur/carte/itineraires.h"
#include "moteur/commun/erreur.h"
#include "moteur/commun/fichiers.h"
#include "moteur/commun/json_strict.h"
#include "moteur/commun/pid.h"
#include "moteur/commun/processus.h"
#include "moteur/commun/texte.h"

// lancer_valhalla hands this to execve as it stands, so the server inherits our whole environment.
extern char** environ;

namespace tarvik::carte {

namespace {

using nlohmann::json;

constexpr const char* programme_valhalla = "valhalla/bin/valhalla_service";
// One message for both ways a start can fail, the child having ended or the delay having run out,
// because neither tells us the cause: the child's own output in the log does.
constexpr const char* non_demarre = "Valhalla n'a pas démarré (voir donnees/index/journaux/valhalla.log).";

// Runs at both ends of each request. The clock is read before the lock is taken, so a replacement
// clock never runs under utilisation_verrou.
void noter_utilisation(EtatItineraires& etat) {
    const Instant t = etat.maintenant();
    const std::lock_guard verrou(etat.utilisation_verrou);
    etat.derniere_utilisation = t;
}

// The wait can be replaced just as the clock can, and the two must agree: in demarrer_serveur, a
// replacement wait that never moves a replacement clock forward would loop for as long as the
// child lives without answering.
void attendre_pas(const EtatItineraires& etat, std::chrono::milliseconds duree) {
    if (etat.reglages.attendre) etat.reglages.attendre(duree);
    else std::this_thread::sleep_for(duree);
}

// Another listener on the port would receive the household's route points
// and answer in the child's place.
void verifier_port_itineraires(std::uint16_t port) {
    // This socket only tries the address: it never listens or connects.
    Descripteur s(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const std::string adresse = "127.0.0.1:" + std::to_string(port);
    if (s.get() < 0) throw Erreur::systeme("vérification du port " + adresse, errno);
    // Without this option, connections of an earlier server still in TIME_WAIT could make the bind
    // fail. On Linux a socket that is listening on the port still gives EADDRINUSE, so the check
    // keeps its meaning.
    const int oui = 1;
    ::setsockopt(s.get(), SOL_SOCKET, SO_REUSEADDR, &oui, sizeof oui);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    // The same address and port as the "listen" entry written by configuration_valhalla. If one
    // changes, the other must follow, or the check would cover the wrong socket.
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(s.get(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        if (errno == EADDRINUSE)
            throw Erreur("Le port " + adresse +
                         " du calcul d'itinéraires est déjà pris par un autre programme : Valhalla n'est pas lancé.");
        throw Erreur::systeme("vérification du port " + adresse, errno);
    }
}

// As the deleter of a unique_ptr, it frees the handle on the throwing paths of requete_itineraires
// too.
struct LibereCurlItineraires {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
// libcurl keeps only a pointer to a header list, so the list has to stay alive until the transfer
// is over; the unique_ptr in requete_itineraires sees to that.
struct LibereListeCurl {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

// The longest answer read: a route across a country or a reachable area
// comes to a few hundred kilobytes. A server that sends more is cut off,
// so that it cannot fill the memory before the request's deadline.
constexpr std::size_t corps_max_itineraires = 16 << 20;

// Filled by recevoir_corps during the transfer, except statut, which stays 0 until the transfer
// has succeeded.
struct ReponseItineraires {
    long statut = 0;
    std::string corps;
    bool trop_long = false;
};

// libcurl calls this once for each piece received, possibly many times per answer. Returning
// anything other than the size offered makes it abort the transfer.
std::size_t recevoir_corps(char* donnees, std::size_t taille, std::size_t n, void* lecteur) {
    auto& r = *static_cast<ReponseItineraires*>(lecteur);
    // Compared with the room left rather than with a sum. The stored size never exceeds the limit,
    // so the subtraction cannot wrap. With 16777000 bytes stored out of 16777216, a piece of 216
    // bytes fits and one of 217 is refused.
    if (taille * n > corps_max_itineraires - r.corps.size()) {
        r.trop_long = true;
        return 0;  // the transfer ends with a write error
    }
    r.corps.append(donnees, taille * n);
    return taille * n;
}

// One request on the loopback, never through a proxy. A transport failure
// is an Erreur of the client's own text.
ReponseItineraires requete_itineraires(const std::string& url, const std::string* corps_post,
                                       std::chrono::milliseconds total, std::chrono::milliseconds connexion) {
    std::unique_ptr<CURL, LibereCurlItineraires> c(curl_easy_init());
    if (!c) throw Erreur("client HTTP indisponible");
    // Zeroed so that its first character tells, after a failure, whether libcurl wrote a message;
    // if not, the general text for the code is used.
    char detail[CURL_ERROR_SIZE] = {};
    ReponseItineraires r;
    std::unique_ptr<curl_slist, LibereListeCurl> en_tetes;
    curl_easy_setopt(c.get(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(c.get(), CURLOPT_PROXY, "");
    // Requests may run in several threads, and libcurl must not use signals for its timeouts
    // there.
    curl_easy_setopt(c.get(), CURLOPT_NOSIGNAL, 1L);
    // This limit covers the whole exchange, connection included; the next one covers the
    // connection phase alone.
    curl_easy_setopt(c.get(), CURLOPT_TIMEOUT_MS, static_cast<long>(total.count()));
    curl_easy_setopt(c.get(), CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connexion.count()));
    curl_easy_setopt(c.get(), CURLOPT_ERRORBUFFER, detail);
    curl_easy_setopt(c.get(), CURLOPT_WRITEFUNCTION, recevoir_corps);
    curl_easy_setopt(c.get(), CURLOPT_WRITEDATA, &r);
    // A null pointer gives a GET, as for the /status probe; any string, even an empty one, gives a
    // POST.
    if (corps_post) {
        curl_slist* l = curl_slist_append(nullptr, "Content-Type: application/json");
        // A header name with nothing after the colon removes that header. Otherwise libcurl may
        // announce a larger body with "Expect: 100-continue" and pause for the server's go-ahead
        // before sending it.
        if (l) l = curl_slist_append(l, "Expect:");
        en_tetes.reset(l);
        curl_easy_setopt(c.get(), CURLOPT_HTTPHEADER, en_tetes.get());
        // libcurl does not copy this body: the caller's string must stay unchanged until
        // curl_easy_perform returns. The explicit size on the next line spares it from looking for
        // a terminating zero.
        curl_easy_setopt(c.get(), CURLOPT_POSTFIELDS, corps_post->data());
        curl_easy_setopt(c.get(), CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(corps_post->size()));
    }
    const CURLcode code = curl_easy_perform(c.get());
    // Tested before the result code, because cutting the answer off also ends in a write error,
    // whose text would hide the real cause.
    if (r.trop_long)
        throw Erreur("Réponse du calcul d'itinéraires trop longue (" + std::to_string(corps_max_itineraires >> 20) +
                     " Mo au plus).");
    if (code != CURLE_OK) throw Erreur(detail[0] ? std::string(detail) : std::string(curl_easy_strerror(code)));
    // An HTTP refusal such as 400 is not a transport failure and is returned like any other
    // answer; the callers judge the status.
    curl_easy_getinfo(c.get(), CURLINFO_RESPONSE_CODE, &r.statut);
    return r;
}

std::string url_itineraires(const EtatItineraires& etat, std::string_view chemin) {
    return "http://127.0.0.1:" + std::to_string(etat.reglages.port) + std::string(chemin);
}

// Forked rather than spawned, for the parent-death signal: the server must
// not outlive a program killed with SIGKILL. Its output and errors go to
// the log; its standard input stays ours.
pid_t lancer_valhalla(const fs::path& programme, const fs::path& configuration, int journal) {
    // Built before the fork, since the child may not allocate memory, and held in strings of our
    // own because argv needs writable characters.
    std::string p = programme.string(), cfg = configuration.string(), deux = "2";
    char* argv[] = {p.data(), cfg.data(), deux.data(), nullptr};
    // This pipe tells the parent whether execve worked. Both ends are close-on-exec: a successful
    // execve closes the child's end and the parent reads end of file, while a failure sends the
    // errno value through.
    int tube[2];
    if (::pipe2(tube, O_CLOEXEC) != 0) throw Erreur::systeme("lancement de valhalla_service", errno);
    Descripteur lecture(tube[0]), ecriture(tube[1]);
    // Read before the fork so that the child has something to compare getppid with.
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) throw Erreur::systeme("lancement de valhalla_service", errno);
    if (pid == 0) {
        // Only async-signal-safe calls from here to execve.
        int numero = 0;
        // The signal mask survives execve. Signals blocked in the calling thread would stay
        // blocked in the server if this empty mask were not set.
        sigset_t aucun;
        sigemptyset(&aucun);
        // The order matters. The death signal is requested first and the parent checked next: a
        // parent that died before the prctl would send no signal, but getppid then gives another
        // process. The dup2 copies do not carry close-on-exec, so the log stays open across
        // execve.
        if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) numero = errno;
        else if (::getppid() != parent) ::_exit(1);
        else if (::dup2(journal, 1) < 0 || ::dup2(journal, 2) < 0) numero = errno;
        else if (::pthread_sigmask(SIG_SETMASK, &aucun, nullptr) != 0) numero = EINVAL;
        else {
            ::execve(p.c_str(), argv, environ);
            // Reached only when execve has failed, as it does not return on success.
            numero = errno;
        }
        [[maybe_unused]] const auto ecrits = ::write(ecriture.get(), &numero, sizeof numero);
        ::_exit(127);
    }
    // The parent has to close its own write end, or the read below would never see end of file
    // after a successful start.
    ecriture.fermer();
    int numero = 0;
    ssize_t lus;
    do lus = ::read(lecture.get(), &numero, sizeof numero);
    while (lus < 0 && errno == EINTR);
    // A whole integer means that the child failed before becoming the server. It is reaped here so
    // that no zombie stays behind, and its errno becomes ours. End of file leads to the normal
    // return.
    if (lus == static_cast<ssize_t>(sizeof numero)) {
        int statut = 0;
        while (::waitpid(pid, &statut, 0) < 0 && errno == EINTR) {
        }
        throw Erreur::systeme("lancement de valhalla_service", numero);
    }
    return pid;
}

// True while the child runs; records its status once it has ended.
bool enfant_en_vie(ProcessusEnfant& enfant) {
    // Once the status is recorded the child has been reaped and its pid may belong to another
    // process, so it is never waited for again.
    if (enfant.statut) return false;
    int statut = 0;
    pid_t r;
    // WNOHANG makes this a glance rather than a wait: 0 means still running, the pid itself means
    // ended and now reaped.
    do r = ::waitpid(enfant.pid, &statut, WNOHANG);
    while (r < 0 && errno == EINTR);
    if (r == 0) return true;
    if (r == enfant.pid) {
        enfant.statut = statut;
        return false;
    }
    throw Erreur::systeme("état de valhalla_service", errno);
}

std::string texte_configuration(const fs::path& chemin) {
    const Octets octets = lire_fichier(chemin);
    return std::string(octets.begin(), octets.end());
}

// Starts a server and waits until it answers; the process lock is held.
void demarrer_serveur(EtatItineraires& etat) {
    const auto tuiles = dossier_tuiles_itineraires(etat.donnees);
    if (!tuiles) throw Erreur("Le graphe des itinéraires n'est pas encore construit.");
    // The third argument is passed only when the setting holds a value; otherwise chemin_outil
    // applies its own default.
    const auto programme = etat.reglages.executable
                               ? chemin_outil(etat.racine, programme_valhalla, etat.reglages.executable)
                               : chemin_outil(etat.racine, programme_valhalla);
    if (!programme) throw Erreur("Valhalla n'est pas installé dans outils/valhalla.");
    if (!tuiles->has_parent_path()) throw Erreur("graphe sans dossier parent");
    // The configuration that goes with the graph lies beside the tile folder. It serves as a base
    // and is not modified: the adapted copy goes to the working folder.
    const fs::path source = tuiles->parent_path() / "valhalla.json";
    const json graphe = lire_json_strict(texte_configuration(source));

    const fs::path travail = etat.reglages.dossier_travail.value_or(dossier_travail_itineraires());
    // Must come before the configuration is written, and before the server creates its sockets
    // there.
    preparer_dossier_prive(travail);
    const fs::path configuration = travail / "valhalla.json";
    const std::string texte = configuration_valhalla(graphe, *tuiles, travail, etat.reglages.port);
    // Rewritten at each start, so a new port or a rebuilt graph takes effect with the next server.
    ecrire_fichier_atomique(configuration, octets_de(texte), ModeFichier::prive);

    const fs::path journal = etat.donnees / "index/journaux/valhalla.log";
    creer_dossiers_prives(journal.parent_path());
    // Requests may reach the log, with the household's positions: the user's alone.
    Descripteur log(::open(journal.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600));
    // The mode given to open counts only when the file is created, hence the fchmod that follows,
    // for a log left by an earlier start.
    if (log.get() < 0) throw Erreur::systeme("ouverture de " + journal.string(), errno);
    ::fchmod(log.get(), 0600);

    // Has to precede the launch: a foreign program already on the port could answer /status and
    // pass for our child in the loop below.
    verifier_port_itineraires(etat.reglages.port);
    const pid_t pid = lancer_valhalla(*programme, configuration, log.get());
    ecrire_fichier_pid(journal, static_cast<std::uint32_t>(pid));
    // The record replaced here, if there is one, is of a child already seen to have ended, since
    // assurer_serveur only comes here in that case. No signal is sent to it; only its PID file is
    // dealt with.
    tuer_processus_enfant(std::exchange(etat.processus, ProcessusEnfant{journal, pid, std::nullopt}));

    const Instant debut = etat.maintenant();
    for (;;) {
        // A child that has ended will never answer: no need to wait the whole delay.
        const bool en_vie = enfant_en_vie(*etat.processus);
        // The delay is checked before each probe, so the whole wait can exceed attente_max by
        // about one probe and one pause.
        if (!en_vie || etat.maintenant() - debut >= etat.reglages.attente_max) {
            // The record is emptied before the error leaves, so the next request tries a fresh
            // start.
            tuer_processus_enfant(std::exchange(etat.processus, std::nullopt));
            throw Erreur(non_demarre);
        }
        try {
            const auto reponse = requete_itineraires(url_itineraires(etat, "/status"), nullptr,
                                                     etat.reglages.delai_sonde, etat.reglages.delai_sonde);
            // A status from 1 to 399 counts as ready. With 400 or more the server is listening but
            // not yet usable, and the loop goes on.
            if (reponse.statut > 0 && reponse.statut < 400) return;
        } catch (const Erreur&) {
            // Not listening yet.
        }
        attendre_pas(etat, etat.reglages.pas);
    }
}

// The caller must hold processus_verrou, or two requests could each start a server. A child that
// has ended since the last request is noticed here and replaced.
void assurer_serveur(EtatItineraires& etat) {
    if (etat.processus && enfant_en_vie(*etat.processus)) return;
    demarrer_serveur(etat);
}

}  // namespace

// The default is the steady clock, so a change of the system's date neither shortens nor stretches
// the delays measured with it.
Instant EtatItineraires::maintenant() const {
    return reglages.maintenant ? reglages.maintenant() : std::chrono::steady_clock::now();
}

// Takes the record by value: callers move it out of the shared state with std::exchange, so that
// the state no longer names a process being killed.
void tuer_processus_enfant(std::optional<ProcessusEnfant> enfant) {
    // kill treats 0 as our own process group and -1 as every process we may signal, so such a pid
    // must never reach it.
    if (!enfant || enfant->pid <= 0) return;
    // With a status already recorded, the pid is no longer ours and could now name a stranger, so
    // the signal is skipped.
    if (!enfant->statut) {
        ::kill(enfant->pid, SIGKILL);
        // This wait blocks until the child is gone, which also frees its pid and its port for a
        // next start.
        int statut = 0;
        pid_t r;
        do r = ::waitpid(enfant->pid, &statut, 0);
        while (r < 0 && errno == EINTR);
        if (r == enfant->pid) enfant->statut = statut;
    }
    effacer_fichier_pid(enfant->journal, static_cast<std::uint32_t>(enfant->pid));
}

void arreter_service_itineraires(EtatItineraires& etat) {
    // This is the one place that holds both locks: the process lock first, then the usage lock.
    // Code that needs both must keep that order to avoid a deadlock.
    const std::lock_guard verrou(etat.processus_verrou);
    tuer_processus_enfant(std::exchange(etat.processus, std::nullopt));
    const std::lock_guard verrou_utilisation(etat.utilisation_verrou);
    etat.derniere_utilisation.reset();
}

fs::path dossier_travail_itineraires() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::error_code ec;
    // The variable is used only if it is an absolute path to an existing folder; a relative one
    // would depend on the current directory.
    if (runtime && *runtime == '/' && fs::is_directory(runtime, ec)) return fs::path(runtime) / "pelmun-valhalla";
    fs::path temporaire = fs::temp_directory_path(ec);
    if (ec || temporaire.empty()) temporaire = "/tmp";
    // The temporary folder is shared between users, so the user id goes into the name: user 1000
    // gets /tmp/pelmun-valhalla-1000 when the folder is /tmp.
    return temporaire / ("pelmun-valhalla-" + std::to_string(::geteuid()));
}

void preparer_dossier_prive(const fs::path& dossier) {
    std::error_code ec;
    if (dossier.has_parent_path()) fs::create_directories(dossier.parent_path(), ec);
    if (ec) throw Erreur::systeme("création de " + dossier.parent_path().string(), ec.value());
    // An existing entry is accepted at this point, and the checks below decide whether it is fit
    // for use.
    if (::mkdir(dossier.c_str(), 0700) != 0 && errno != EEXIST)
        throw Erreur::systeme("création de " + dossier.string(), errno);
    struct stat st{};
    // lstat looks at the entry itself; stat would follow a link and report on its target.
    if (::lstat(dossier.c_str(), &st) != 0) throw Erreur::systeme("création de " + dossier.string(), errno);
    // Someone else's folder, or a link to one, would hand them the configuration and the sockets.
    if (S_ISLNK(st.st_mode) || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        throw Erreur("Le dossier de travail de Valhalla " + dossier.string() +
                     " n'est pas un dossier à soi (lien, autre propriétaire ou fichier) : refusé.");
    // Tightens a folder of ours that was left open to others: 0755 & 077 gives 055, so it becomes
    // 0700, while a folder already at 0700 is left alone.
    if ((st.st_mode & 077) != 0 && ::chmod(dossier.c_str(), 0700) != 0)
        throw Erreur::systeme("création de " + dossier.string(), errno);
}

// Works on a copy of the graph's configuration and replaces the paths, sockets, port and log type;
// every other setting reaches the server as it was.
std::string configuration_valhalla(const json& graphe, const fs::path& tuiles, const fs::path& travail,
                                   std::uint16_t port) {
    if (!graphe.is_object()) throw Erreur("la configuration du graphe n'est pas un objet JSON");
    json c = graphe;
    // Returns the member as an object, creating it if it is missing and replacing it if it has
    // another type. The reference stays valid while other keys are added, as these objects are
    // stored in a map.
    const auto objet = [](json& parent, const char* cle) -> json& {
        json& v = parent[cle];
        if (!v.is_object()) v = json::object();
        return v;
    };
    const auto ipc = [&](const char* nom) { return "ipc://" + (travail / nom).string(); };
    fs::path archive = tuiles;
    // The archive is looked for beside the tile folder: a folder "tuiles" gives "tuiles.tar".
    archive.replace_extension("tar");
    json& mjolnir = objet(c, "mjolnir");
    mjolnir["tile_dir"] = tuiles.string();
    mjolnir["tile_extract"] = archive.string();
    mjolnir["traffic_extract"] = "";
    // Standard output is what lancer_valhalla redirects to the log file.
    objet(mjolnir, "logging")["type"] = "std_out";
    json& httpd = objet(objet(c, "httpd"), "service");
    httpd["listen"] = "tcp://127.0.0.1:" + std::to_string(port);
    httpd["loopback"] = ipc("loopback");
    httpd["interrupt"] = ipc("interrupt");
    objet(objet(c, "loki"), "service")["proxy"] = ipc("loki");
    objet(objet(c, "thor"), "service")["proxy"] = ipc("thor");
    objet(objet(c, "odin"), "service")["proxy"] = ipc("odin");
    try {
        // Strict handling makes dump throw on text that is not valid UTF-8, such as an oddly named
        // folder, instead of altering a path silently.
        return c.dump(2, ' ', false, json::error_handler_t::strict);
    } catch (const json::exception& e) {
        throw Erreur(e.what());
    }
}

// Below 400 the body must be valid JSON, and a parse error goes up to the caller. From 400 on,
// this always throws.
json lire_reponse_itineraires(long statut, std::string_view corps) {
    if (statut < 400) return lire_json_strict(corps);
    std::optional<std::string> texte;
    try {
        const json j = lire_json_strict(corps);
        // Shown as one line: the server's own words, its line breaks made spaces.
        if (j.is_object() && j.contains("error") && j["error"].is_string()) {
            texte = tronquer_avec_points(reduire_blancs(j["error"].get_ref<const std::string&>()), 500);
            // A blank message is treated like a missing one, so the user gets the default text
            // rather than an empty error.
            if (texte->empty()) texte.reset();
        }
    } catch (const Erreur&) {
        // A refusal whose body is not JSON says nothing more.
    }
    throw Erreur(texte.value_or("calcul impossible"));
}

json appeler_service_itineraires(EtatItineraires& etat, std::string_view action, const json& requete) {
    noter_utilisation(etat);
    // Stamps the end of the request as well, even when an exception leaves the function, so that
    // the time spent computing does not count as idle.
    struct Fin {
        EtatItineraires& etat;
        ~Fin() { noter_utilisation(etat); }
    } fin{etat};
    {
        // The lock covers the check and a possible start, not the exchange itself: requests can
        // then run side by side, but each waits while a server is starting.
        const std::lock_guard verrou(etat.processus_verrou);
        assurer_serveur(etat);
    }
    std::string corps;
    try {
        corps = requete.dump(-1, ' ', false, json::error_handler_t::strict);
    } catch (const json::exception& e) {
        throw Erreur(e.what());
    }
    // The action becomes the path, so "route" is posted to /route. The general limit and the
    // connection limit are separate settings here, whereas the readiness probe uses one for both.
    const auto reponse = requete_itineraires(url_itineraires(etat, "/" + std::string(action)), &corps,
                                             etat.reglages.delai_requete, etat.reglages.delai_connexion);
    return lire_reponse_itineraires(reponse.statut, reponse.corps);
}

}  // namespace tarvik::carte
