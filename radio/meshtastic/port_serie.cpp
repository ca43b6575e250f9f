/*
 * Drives a termios device through a non-blocking descriptor: waits for input or for output room go
 * through a poll with a time limit. ouvrir_port_serie sets the line up and hands the descriptor to
 * PortPosix, which owns it from then on. Reads, writes and drains sort their failures the same
 * way: a vanished device gives one fixed sentence, other failures keep the system's error with the
 * path. reveiller_module works on any FluxModule, so it needs no real port.
 */
#include "radio/meshtastic/port_serie.h"

#include "moteur/commun/erreur.h"
#include "moteur/commun/fichiers.h"
#include "radio/meshtastic/client.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

namespace tarvik::radio::meshtastic {

const char* const liaison_serie_perdue = "Liaison série perdue avec le module.";

namespace {

// poll reports these three without being asked, so callers request only POLLIN or POLLOUT and
// still learn of a loss.
constexpr short signes_perte = POLLHUP | POLLERR | POLLNVAL;

bool erreur_de_perte(int numero) { return numero == EIO || numero == ENXIO || numero == ENODEV; }

// Returns poll's result: 0 on timeout, negative with errno set on failure. A signal restarts the
// wait with the full delay.
int attendre(int fd, short evenements, int delai_ms, short& recus) {
    pollfd p{fd, evenements, 0};
    int r = 0;
    do r = ::poll(&p, 1, delai_ms);
    while (r < 0 && errno == EINTR);
    recus = p.revents;
    return r;
}

class PortPosix final : public PortSerie {
public:
    PortPosix(Descripteur fd, std::string chemin) : fd_(std::move(fd)), chemin_(std::move(chemin)) {}

    std::size_t lire(std::span<std::uint8_t> tampon) override {
        short recus = 0;
        const int r = attendre(fd_.get(), POLLIN, delai_lecture_port_ms, recus);
        if (r < 0) throw Erreur::systeme("lecture de " + chemin_, errno);
        if (r == 0) return 0;
        if (recus & POLLIN) {
            ssize_t n = 0;
            do n = ::read(fd_.get(), tampon.data(), tampon.size());
            while (n < 0 && errno == EINTR);
            // Zero bytes or EAGAIN falls through to the hang-up test below, so an empty read ends
            // the link only when poll reported a loss.
            if (n > 0) return static_cast<std::size_t>(n);
            if (n < 0 && erreur_de_perte(errno)) throw Erreur(liaison_serie_perdue);
            if (n < 0 && errno != EAGAIN) throw Erreur::systeme("lecture de " + chemin_, errno);
        }
        // Bytes already received are read first; only then a hang-up ends the link.
        if (recus & signes_perte) throw Erreur(liaison_serie_perdue);
        return 0;
    }

    void ecrire(std::span<const std::uint8_t> octets) override {
        std::size_t fait = 0;
        // The kernel may take part of a block: of 100 bytes it accepts 60, `fait` becomes 60 and
        // the next pass offers the last 40.
        while (fait < octets.size()) {
            const ssize_t n = ::write(fd_.get(), octets.data() + fait, octets.size() - fait);
            if (n > 0) {
                fait += static_cast<std::size_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && erreur_de_perte(errno)) throw Erreur(liaison_serie_perdue);
            if (n < 0 && errno != EAGAIN) throw Erreur::systeme("écriture sur " + chemin_, errno);
            // The output buffer is full: wait for room, not forever.
            short recus = 0;
            const int r = attendre(fd_.get(), POLLOUT, delai_ecriture_port_ms, recus);
            if (r < 0) throw Erreur::systeme("écriture sur " + chemin_, errno);
            // The delay applies to each wait, not to the whole block: a slow port that keeps
            // taking bytes is not cut off.
            if (r == 0 || (recus & signes_perte)) throw Erreur(liaison_serie_perdue);
        }
    }

    void vider() override {
        int r = 0;
        do r = ::tcdrain(fd_.get());
        while (r < 0 && errno == EINTR);
        if (r < 0 && erreur_de_perte(errno)) throw Erreur(liaison_serie_perdue);
        if (r < 0) throw Erreur::systeme("écriture sur " + chemin_, errno);
    }

private:
    Descripteur fd_;
    std::string chemin_;
};

}  // namespace

std::unique_ptr<PortSerie> ouvrir_port_serie(const std::string& chemin) {
    // Without O_NONBLOCK the open of a line with no carrier would wait for one.
    Descripteur fd(::open(chemin.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valide()) throw Erreur::systeme("ouverture de " + chemin, errno);
    termios ligne{};
    if (::tcgetattr(fd.get(), &ligne) != 0) throw Erreur::systeme("réglage de " + chemin, errno);
    // Another program opening the port afterwards is refused while we hold it.
    if (::ioctl(fd.get(), TIOCEXCL) != 0) throw Erreur::systeme("réglage de " + chemin, errno);
    ::cfmakeraw(&ligne);
    // cfmakeraw leaves stop bits, hardware flow control and modem-line handling as it found them,
    // so they are set here. CLOCAL ignores the carrier and CREAD enables reception.
    ligne.c_cflag |= CLOCAL | CREAD | CS8;
    ligne.c_cflag &= ~(CSTOPB | PARENB | CRTSCTS);
    ligne.c_iflag &= ~(IXON | IXOFF | IXANY);
    // With both at zero a read returns at once with what is there; the waiting belongs to poll in
    // `lire`.
    ligne.c_cc[VMIN] = 0;
    ligne.c_cc[VTIME] = 0;
    if (::cfsetispeed(&ligne, B115200) != 0 || ::cfsetospeed(&ligne, B115200) != 0 ||
        ::tcsetattr(fd.get(), TCSANOW, &ligne) != 0)
        throw Erreur::systeme("réglage de " + chemin, errno);
    return std::make_unique<PortPosix>(std::move(fd), chemin);
}

void reveiller_module(FluxModule& flux, std::uint32_t id) {
    // Parentheses matter: they give 32 copies of 0xC3, where braces would give a two-byte list.
    // The wake-up bytes are not drained separately; the frame's own flush covers them.
    const Octets reveil(octets_reveil, 0xC3);
    flux.ecrire(reveil);
    ecrire_trame_module(flux, demander_config_module(id));
}

}  // namespace tarvik::radio::meshtastic
