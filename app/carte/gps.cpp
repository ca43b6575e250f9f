/*
 * Keeps one background thread reading NMEA sentences from a serial GPS receiver and publishes the
 * latest fix or error in the shared PositionsConnues. The thread opens the port, reads until the
 * connection ends, then reopens it, switching between 9600 and 4800 baud while no valid sentence
 * comes. Fixes, errors and the port name are guarded by the positions' lock; the reader itself is
 * guarded by a second lock, taken first when both are needed. Starting on another port stops and
 * joins the old thread before the shared fields are cleared, so a late fix cannot reappear.
 */
#include "app/carte/gps.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>

#include "app/carte/nmea.h"
#include "app/execution/execution.h"
#include "moteur/commun/texte.h"

namespace tarvik::app {

namespace {

using namespace std::chrono_literals;

constexpr std::size_t taille_lecture_gps = 8192;
// Also gives VTIME, which counts tenths of a second: 200 / 100 = 2. Keep it a multiple of 100, or
// the division drops the rest.
constexpr int delai_lecture_gps_ms = 200;
// Time allowed to a newly opened port to give its first valid sentence.
constexpr auto silence_max_gps = 4s;
constexpr int pas_pause_gps = 30;  // of 100 ms

std::string cause_systeme(int numero) { return std::system_category().message(numero); }

[[noreturn]] void echec_systeme(int numero) { throw std::system_error(numero, std::system_category()); }

// An open serial line, closed with its owner.
class LigneSerieGps {
public:
    // `rien` covers a timeout or an interrupted call, after which reading goes on; `fin` and
    // `erreur` both end the connection, and only `erreur` carries an errno.
    enum class Lecture { donnees, rien, fin, erreur };

    // The port in raw mode at `bauds`, 8N1, no flow control. Throws the
    // system's error.
    LigneSerieGps(const std::string& port, unsigned bauds) {
        // O_NONBLOCK keeps open from waiting for a modem's carrier signal, O_NOCTTY keeps the port
        // from becoming the process's controlling terminal, and O_CLOEXEC keeps it out of programs
        // started later.
        fd_ = ::open(port.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd_ < 0) echec_systeme(errno);
        termios t{};
        // The destructor does not run for an object whose constructor throws, so from here on each
        // failure goes through echouer, which closes the descriptor.
        if (::tcgetattr(fd_, &t) != 0) echouer();
        ::cfmakeraw(&t);
        t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
        // CLOCAL ignores the modem control lines, which a GPS receiver may leave unconnected;
        // CREAD enables reception.
        t.c_cflag |= CS8 | CLOCAL | CREAD;
        t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
        // A read returns what is there, or after 200 ms with nothing; the
        // poll below keeps that wait apart from the end of the stream.
        t.c_cc[VMIN] = 0;
        t.c_cc[VTIME] = delai_lecture_gps_ms / 100;
        // Two speeds only: a value other than 4800 gives 9600.
        const speed_t vitesse = bauds == 4800 ? B4800 : B9600;
        if (::cfsetispeed(&t, vitesse) != 0 || ::cfsetospeed(&t, vitesse) != 0 || ::tcsetattr(fd_, TCSANOW, &t) != 0)
            echouer();
        // O_NONBLOCK served for the opening alone; while it is set, read does not wait as VMIN and
        // VTIME ask.
        const int drapeaux = ::fcntl(fd_, F_GETFL);
        if (drapeaux < 0 || ::fcntl(fd_, F_SETFL, drapeaux & ~O_NONBLOCK) != 0) echouer();
    }
    ~LigneSerieGps() {
        if (fd_ >= 0) ::close(fd_);
    }
    // A copy would close the same descriptor twice.
    LigneSerieGps(const LigneSerieGps&) = delete;
    LigneSerieGps& operator=(const LigneSerieGps&) = delete;

    // Waits at most 200 ms for bytes. `numero`: the errno of an error.
    Lecture lire(char* tampon, std::size_t taille, std::size_t& lus, int& numero) {
        pollfd attente{fd_, POLLIN, 0};
        const int pret = ::poll(&attente, 1, delai_lecture_gps_ms);
        if (pret == 0) return Lecture::rien;
        if (pret < 0) {
            numero = errno;
            // A signal that interrupts the wait is no fault of the port; the caller checks its
            // stop flag and tries again.
            return numero == EINTR ? Lecture::rien : Lecture::erreur;
        }
        const ssize_t n = ::read(fd_, tampon, taille);
        if (n > 0) {
            lus = static_cast<std::size_t>(n);
            return Lecture::donnees;
        }
        // The poll announced something, yet there is nothing to read: the stream has ended, as
        // when the receiver is unplugged.
        if (n == 0) return Lecture::fin;
        numero = errno;
        if (numero == EAGAIN || numero == EWOULDBLOCK || numero == EINTR) return Lecture::rien;
        return Lecture::erreur;
    }

private:
    [[noreturn]] void echouer() {
        // Saved first, because close may change errno.
        const int numero = errno;
        ::close(std::exchange(fd_, -1));
        echec_systeme(numero);
    }

    int fd_ = -1;
};

// The system's own words stay in the log, once per change of the sentence:
// they are neither in the interface's language nor the user's business.
void noter_erreur_gps(PositionsConnues& positions, std::optional<Erreur> erreur, const std::string& cause = "") {
    // An empty `erreur` clears the stored one. The comparison must come before the move below. A
    // receiver left unplugged gives the same sentence at each retry, so its cause is logged once;
    // with an empty cause nothing is logged.
    std::lock_guard verrou(positions.verrou);
    const bool nouvelle = erreur && (!positions.gps_erreur || std::string_view(positions.gps_erreur->what()) != erreur->what());
    if (nouvelle && !cause.empty()) std::cerr << erreur->what() << " (" << cause << ")\n";
    positions.gps_erreur = std::move(erreur);
}

// 3 s in steps of 100 ms; false when the stop flag cut it short.
bool pause_gps(const std::atomic<bool>& arret) {
    for (int i = 0; i < pas_pause_gps; ++i) {
        // Testing the flag at each step bounds the wait of whoever joins this thread to about 100
        // ms instead of 3 s.
        if (arret.load()) return false;
        std::this_thread::sleep_for(100ms);
    }
    return true;
}

// Stores a sentence's fix. Altitude, satellites, speed and course missing
// from it come from the previous GPS fix only when that one was read from
// the same measurement (the same UTC time field): a value from another
// epoch, perhaps hours old, would pass for a current one.
void stocker_fix_gps(PositionsConnues& positions, const FixNmea& fix, std::string& heure_precedente) {
    PositionRelevee p{.latitude = fix.latitude,
                      .longitude = fix.longitude,
                      .altitude = fix.altitude,
                      .le_ms = std::max<std::int64_t>(positions.horloge.maintenant_ms(), 0),
                      .source = SourcePosition::gps,
                      .satellites = fix.satellites,
                      .precision = std::nullopt,
                      .vitesse = fix.vitesse,
                      .cap = fix.cap};
    std::lock_guard verrou(positions.verrou);
    // A sentence without a time never inherits. If one sentence gives altitude 35 and the next,
    // with the same time, only a speed, the stored fix has both; with a later time the altitude
    // becomes empty again.
    if (const auto& avant = positions.gps_point; avant && !fix.heure.empty() && fix.heure == heure_precedente) {
        if (!p.altitude) p.altitude = avant->altitude;
        if (!p.satellites) p.satellites = avant->satellites;
        if (!p.vitesse) p.vitesse = avant->vitesse;
        if (!p.cap) p.cap = avant->cap;
    }
    positions.gps_point = p;
    heure_precedente = fix.heure;
}

// `muette` means no valid sentence since the opening; a connection that has given one no longer
// ends that way.
enum class FinConnexion { arret, muette, erreur };

// One opened port, read until it fails, stays silent or the flag is raised.
FinConnexion lire_connexion_gps(LigneSerieGps& ligne, PositionsConnues& positions,
                                const std::atomic<bool>& arret, std::string& heure_precedente, std::string& cause) {
    // The steady clock, since a correction of the system time would otherwise shorten or lengthen
    // the 4 s.
    const auto ouverture = std::chrono::steady_clock::now();
    bool valide = false;
    if (arret.load()) return FinConnexion::arret;
    // New for each connection, so that half a line from before a disconnection is not joined to
    // the first bytes after it.
    AssembleurLignesNmea assembleur;
    std::string tampon(taille_lecture_gps, '\0');
    for (;;) {
        if (!valide && std::chrono::steady_clock::now() - ouverture > silence_max_gps) return FinConnexion::muette;
        std::size_t lus = 0;
        int numero = 0;
        switch (ligne.lire(tampon.data(), tampon.size(), lus, numero)) {
            case LigneSerieGps::Lecture::rien: break;
            // `cause` stays empty, as the system gave no error; noter_erreur_gps then writes
            // nothing to the log.
            case LigneSerieGps::Lecture::fin: return FinConnexion::erreur;
            case LigneSerieGps::Lecture::erreur: cause = cause_systeme(numero); return FinConnexion::erreur;
            case LigneSerieGps::Lecture::donnees:
                assembleur.recevoir(std::string_view(tampon.data(), lus), [&](std::string_view texte) {
                    const PhraseNmea phrase = lire_phrase_nmea(texte);
                    // A valid sentence is enough, even without a fix: a receiver still searching
                    // for satellites is a working one. The former error is cleared once per
                    // connection.
                    if (phrase.valide && !valide) {
                        valide = true;
                        noter_erreur_gps(positions, std::nullopt);
                    }
                    if (phrase.fix) stocker_fix_gps(positions, *phrase.fix, heure_precedente);
                    // False asks the assembler to stop, so a raised flag need not wait for the
                    // rest of the buffer.
                    return !arret.load();
                });
                break;
        }
        if (arret.load()) return FinConnexion::arret;
    }
}

}  // namespace

// Turns the errno of a failed opening into a sentence the user can act on; the system's own text
// goes only to the log.
Erreur erreur_ouverture_gps(const std::string& port, int numero) {
    const std::string fr = "Impossible d'ouvrir le récepteur GPS sur " + port, en = "Cannot open the GPS receiver on " + port;
    switch (numero) {
        case ENOENT:
        case ENODEV:
        case ENXIO:
            return Erreur(fr + " : ce port n'existe pas. Le récepteur est-il branché ?",
                          en + ": there is no such port. Is the receiver plugged in?");
        case EACCES:
        case EPERM:
            return Erreur(fr + " : l'accès à ce port est refusé.", en + ": access to this port is denied.");
        case EBUSY:
            return Erreur(fr + " : un autre programme utilise ce port.", en + ": another program is using this port.");
        case ENOTTY:
        case EINVAL:
            return Erreur(fr + " : ce n'est pas un port série.", en + ": this is not a serial port.");
        default: return Erreur(fr + ".", en + ".");
    }
}

Erreur erreur_gps_debranche(const std::string& port) {
    return Erreur("Récepteur GPS débranché de " + port + ".", "GPS receiver unplugged from " + port + ".");
}

Erreur erreur_gps_muet(const std::string& port) {
    return Erreur("Aucune phrase NMEA reçue sur " + port + " : est-ce bien un récepteur GPS ?",
                  "No NMEA sentence received on " + port + ": is it a GPS receiver?");
}

// Runs on the reader's thread until the flag is raised. Failures to open and lost connections
// pause for 3 s and keep the same speed; silence changes the speed at once.
void lire_gps_nmea(const std::string& port, std::shared_ptr<PositionsConnues> positions,
                   std::shared_ptr<std::atomic<bool>> arret) {
    unsigned tentative = 0;
    std::string heure_precedente;
    while (!arret->load()) {
        // Even attempts use 9600, odd ones 4800. Only silence advances the counter, so a receiver
        // found at 4800 is reopened at 4800 after being unplugged.
        const unsigned bauds = tentative % 2 == 0 ? 9600 : 4800;
        std::optional<LigneSerieGps> ligne;
        try {
            ligne.emplace(port, bauds);
        } catch (const std::system_error& e) {
            noter_erreur_gps(*positions, erreur_ouverture_gps(port, e.code().value()), e.what());
            if (!pause_gps(*arret)) return;
            continue;
        }
        std::string cause;
        const FinConnexion fin = lire_connexion_gps(*ligne, *positions, *arret, heure_precedente, cause);
        // Closes the port before the pause, so that it is not held during the wait and the next
        // opening starts afresh.
        ligne.reset();
        switch (fin) {
            case FinConnexion::arret: return;
            case FinConnexion::erreur:
                noter_erreur_gps(*positions, erreur_gps_debranche(port), cause);
                if (!pause_gps(*arret)) return;
                break;
            case FinConnexion::muette:
                ++tentative;
                // Reported only once both speeds have stayed silent, after about 8 s from a start
                // at 9600; one silent speed proves nothing.
                if (bauds == 4800) noter_erreur_gps(*positions, erreur_gps_muet(port));
                break;
        }
    }
}

namespace {

// Must not be called with the positions' lock held: the thread may need it to store a fix before
// it can see the flag, and the join would never return.
void arreter_lecteur(LecteurGps& lecteur) {
    lecteur.arret->store(true);
    if (lecteur.fil.joinable()) lecteur.fil.join();
}

}  // namespace

void lancer_lecture_gps(Localisation& localisation, std::string_view port_donne) {
    const std::string port = rogner_blancs(port_donne);
    std::lock_guard verrou_lecteur(localisation.verrou_lecteur);
    PositionsConnues& positions = *localisation.positions;
    if (auto& lecteur = localisation.lecteur) {
        // A thread that has finished must still be joined, since destroying a joinable std::thread
        // ends the program.
        if (lecteur->fini->load()) {
            arreter_lecteur(*lecteur);
            localisation.lecteur.reset();
        } else {
            {
                std::lock_guard verrou(positions.verrou);
                // Same port and a live reader: its fix, its error and the speed it has found are
                // kept.
                if (positions.gps_port == port) return;
            }
            LecteurGps ancien = std::move(*lecteur);
            localisation.lecteur.reset();
            arreter_lecteur(ancien);
        }
    }
    {
        // Only now, with no reader left, can the fields be cleared without the old thread writing
        // to them again.
        std::lock_guard verrou(positions.verrou);
        positions.gps_port = port;
        positions.gps_erreur.reset();
        positions.gps_point.reset();
    }
    // An empty port means no GPS: the old reader is stopped, the fields are cleared and nothing is
    // started.
    if (port.empty()) return;
    LecteurGps lecteur{std::make_shared<std::atomic<bool>>(false), std::make_shared<std::atomic<bool>>(false), {}};
    // The thread holds its own shared pointers to the positions and flags, and no reference to
    // `localisation`. The lambda is mutable because it moves those captures.
    lecteur.fil = std::thread([port, positions = localisation.positions, arret = lecteur.arret,
                               fini = lecteur.fini]() mutable {
        // An exception leaving a thread's function ends the program, so it is reported here.
        try {
            lire_gps_nmea(port, std::move(positions), std::move(arret));
        } catch (const std::exception& e) {
            signaler_echec_fil("lecture du GPS", e.what());
        }
        // Set after a failure as well, so that a later launch on the same port starts a new reader
        // instead of taking the dead one for a live one.
        fini->store(true);
    });
    localisation.lecteur = std::move(lecteur);
}

void arreter_lecture_gps(Localisation& localisation) {
    std::optional<LecteurGps> lecteur;
    {
        std::lock_guard verrou(localisation.verrou_lecteur);
        // Taken out under the lock but joined after its release, so gps_actif need not wait for
        // the thread to end. gps_port keeps its value; a launch on the same port still starts, as
        // there is no reader.
        lecteur.swap(localisation.lecteur);
    }
    if (lecteur) arreter_lecteur(*lecteur);
}

// Tells whether the thread is running, not whether a fix or even an open port exists.
bool gps_actif(Localisation& localisation) {
    std::lock_guard verrou(localisation.verrou_lecteur);
    return localisation.lecteur && !localisation.lecteur->fini->load();
}

}  // namespace tarvik::app
