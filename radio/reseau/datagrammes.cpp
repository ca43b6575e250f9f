#include "radio/reseau/datagrammes.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include <array>
#include <cerrno>

namespace tarvik::radio::reseau {

std::vector<Datagramme> recevoir_datagramme(int fd) {
    std::vector<Datagramme> recus;
    std::array<std::uint8_t, taille_datagramme_recu> tampon{};
    while (recus.size() < datagrammes_max_par_tour) {
        sockaddr_storage source{};
        socklen_t taille = sizeof source;
        // Without MSG_TRUNC the answer is what fitted: a longer datagram comes cut.
        const ssize_t n = ::recvfrom(fd, tampon.data(), tampon.size(), MSG_DONTWAIT,
                                     reinterpret_cast<sockaddr*>(&source), &taille);
        if (n < 0) {
            const int e = errno;
            if (e == EAGAIN || e == EWOULDBLOCK || e == ETIMEDOUT || e == EINTR) break;
            // The report of an earlier send that found no one.
            if (e == ECONNRESET) continue;
            throw erreur_systeme(e);
        }
        if (source.ss_family != AF_INET && source.ss_family != AF_INET6) throw erreur_systeme(EINVAL);
        recus.push_back({Octets(tampon.begin(), tampon.begin() + n),
                         AdresseSocket(reinterpret_cast<const sockaddr*>(&source), taille)});
    }
    return recus;
}

}  // namespace tarvik::radio::reseau
