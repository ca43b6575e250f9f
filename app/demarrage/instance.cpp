#include "app/demarrage/instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <utility>

namespace tarvik::app {

namespace {

// The holders of this process, by the lock file's device and inode.
struct Tenus {
    std::mutex mutex;
    std::map<std::pair<dev_t, ino_t>, std::weak_ptr<VerrouRacine>> verrous;
};

Tenus& tenus() {
    static Tenus t;
    return t;
}

}  // namespace

VerrouRacine::~VerrouRacine() {
    if (fd_ >= 0) ::close(fd_);
}

Erreur racine_deja_ouverte(const std::filesystem::path& racine) {
    return message_bilingue("Tarvik est déjà ouvert sur le dossier de données " + racine.string() + ".",
                            "Tarvik is already open on the data root " + racine.string() + ".");
}

std::shared_ptr<VerrouRacine> verrouiller_racine(const std::filesystem::path& racine) {
    std::lock_guard garde(tenus().mutex);
    const std::filesystem::path chemin = racine / "tarvik.verrou";
    const int fd = ::open(chemin.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600);
    if (fd < 0) return std::make_shared<VerrouRacine>(-1);
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        ::close(fd);
        return std::make_shared<VerrouRacine>(-1);
    }
    const std::pair cle{info.st_dev, info.st_ino};
    auto& verrous = tenus().verrous;
    if (auto deja = verrous[cle].lock()) {
        // Ours already: a second lock of the same file would refuse this very process.
        ::close(fd);
        return deja;
    }
    int r = 0;
    do r = ::flock(fd, LOCK_EX | LOCK_NB);
    while (r != 0 && errno == EINTR);
    if (r != 0 && errno == EWOULDBLOCK) {
        ::close(fd);
        throw racine_deja_ouverte(racine);
    }
    // Any other failure (no locks on this volume) starts unguarded, as before.
    auto verrou = std::make_shared<VerrouRacine>(fd);
    verrous[cle] = verrou;
    return verrou;
}

}  // namespace tarvik::app
