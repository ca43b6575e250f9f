// Atomic writes, whole-file reads, secure deletion and free space.
#include "moteur/commun/fichiers.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <shared_mutex>
#include <system_error>

#include "moteur/commun/erreur.h"

namespace tarvik {

namespace {

void creer_parents(const fs::path& chemin) {
    const fs::path parent = chemin.parent_path();
    if (!parent.empty()) creer_dossiers_prives(parent);
}

// Overwrites `taille` bytes from offset 0 with zeros, then flushes.
void ecrire_zeros(int fd, std::uint64_t taille, const fs::path& chemin) {
    static const std::uint8_t zeros[65536] = {};
    std::uint64_t reste = taille;
    while (reste > 0) {
        const std::size_t n = reste < sizeof zeros ? static_cast<std::size_t>(reste) : sizeof zeros;
        ecrire_tout(fd, std::span<const std::uint8_t>(zeros, n), chemin);
        reste -= n;
    }
    if (::fsync(fd) != 0) throw Erreur::systeme("écriture de " + chemin.string(), errno);
}

// Writers of temporary files hold it shared while theirs exists; a sweep of
// leftovers holds it alone, so it never takes a file being written now.
std::shared_mutex& ecritures_en_cours() {
    static std::shared_mutex m;
    return m;
}

}  // namespace

int Descripteur::fermer() {
    if (fd_ < 0) return 0;
    const int r = ::close(fd_);
    fd_ = -1;
    return r;
}

void ecrire_tout(int fd, std::span<const std::uint8_t> octets, const fs::path& chemin) {
    std::size_t ecrit = 0;
    while (ecrit < octets.size()) {
        ssize_t n = ::write(fd, octets.data() + ecrit, octets.size() - ecrit);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw Erreur::systeme("écriture de " + chemin.string(), errno);
        }
        ecrit += static_cast<std::size_t>(n);
    }
}

void synchroniser_dossier(const fs::path& dossier) {
    Descripteur fd(::open(dossier.empty() ? "." : dossier.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.valide() || ::fsync(fd.get()) != 0)
        throw Erreur::systeme("écriture de " + dossier.string(), errno);
}

void creer_dossiers_prives(const fs::path& dossier) {
    // Down from the nearest existing ancestor, so that each new folder gets 0700.
    std::vector<fs::path> manquants;
    for (fs::path p = dossier; !p.empty(); p = p.parent_path()) {
        struct stat info {};
        if (::stat(p.c_str(), &info) == 0) break;
        if (errno != ENOENT) throw Erreur::systeme("création de " + dossier.string(), errno);
        manquants.push_back(p);
        if (p == p.parent_path()) break;
    }
    for (auto it = manquants.rbegin(); it != manquants.rend(); ++it)
        if (::mkdir(it->c_str(), 0700) != 0 && errno != EEXIST)
            throw Erreur::systeme("création de " + dossier.string(), errno);
    std::error_code ec;
    if (!fs::is_directory(dossier, ec)) throw Erreur::systeme("création de " + dossier.string(), ENOTDIR);
}

bool est_contenu_chiffre(std::span<const std::uint8_t> contenu) {
    const auto entete = octets_de(entete_fichier_chiffre);
    return contenu.size() > 16 && std::equal(entete.begin(), entete.end(), contenu.begin());
}

fs::path chemin_provisoire(const fs::path& chemin) {
    fs::path p = chemin;
    p += ".provisoire";
    return p;
}

void ecrire_fichier_atomique(const fs::path& chemin, std::span<const std::uint8_t> octets, ModeFichier mode) {
    creer_parents(chemin);
    const fs::path provisoire = chemin_provisoire(chemin);
    const mode_t droits = mode == ModeFichier::prive ? 0600 : 0666;
    std::shared_lock ecriture(ecritures_en_cours());
    try {
        // A leftover of an earlier run goes first: reusing it would keep its mode, its other
        // links and whatever descriptor someone opened on it while it was readable.
        if (::unlink(provisoire.c_str()) != 0 && errno != ENOENT)
            throw Erreur::systeme("écriture de " + provisoire.string(), errno);
        Descripteur fd(::open(provisoire.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, droits));
        if (!fd.valide()) throw Erreur::systeme("écriture de " + provisoire.string(), errno);
        // Whatever the umask.
        if (mode == ModeFichier::prive && ::fchmod(fd.get(), 0600) != 0)
            throw Erreur::systeme("écriture de " + provisoire.string(), errno);
        ecrire_tout(fd.get(), octets, provisoire);
        if (::fsync(fd.get()) != 0 || fd.fermer() != 0)
            throw Erreur::systeme("écriture de " + provisoire.string(), errno);
    } catch (...) {
        ::unlink(provisoire.c_str());
        throw;
    }
    if (::rename(provisoire.c_str(), chemin.c_str()) != 0) {
        const int numero = errno;
        ::unlink(provisoire.c_str());
        throw Erreur::systeme("écriture de " + chemin.string(), numero);
    }
    synchroniser_dossier(chemin.parent_path());
}

fs::path deposer_fichier_nouveau(const fs::path& dossier, const std::function<std::string(unsigned)>& nom,
                                 std::span<const std::uint8_t> octets) {
    std::string modele = (dossier / (nom(1) + ".provisoire-XXXXXX")).string();
    std::shared_lock ecriture(ecritures_en_cours());
    Descripteur fd(::mkstemp(modele.data()));  // O_EXCL, mode 0600 less the umask
    if (!fd.valide()) throw Erreur::systeme("écriture de " + (dossier / nom(1)).string(), errno);
    const fs::path provisoire = modele;
    try {
        ecrire_tout(fd.get(), octets, provisoire);
        if (::fsync(fd.get()) != 0 || fd.fermer() != 0)
            throw Erreur::systeme("écriture de " + provisoire.string(), errno);
        for (unsigned rang = 1;; ++rang) {
            const fs::path chemin = dossier / nom(rang);
            // A hard link takes the name only while it is free, where a rename would replace the file.
            if (::link(provisoire.c_str(), chemin.c_str()) == 0) {
                ::unlink(provisoire.c_str());
                synchroniser_dossier(dossier);
                return chemin;
            }
            // Volumes without hard links (FAT) may still rename without replacing.
            if ((errno == EPERM || errno == EOPNOTSUPP) &&
                ::renameat2(AT_FDCWD, provisoire.c_str(), AT_FDCWD, chemin.c_str(), RENAME_NOREPLACE) == 0) {
                synchroniser_dossier(dossier);
                return chemin;
            }
            if (errno != EEXIST || rang == 100000) throw Erreur::systeme("écriture de " + chemin.string(), errno);
        }
    } catch (...) {
        ::unlink(provisoire.c_str());
        throw;
    }
}

bool est_fichier_provisoire(std::string_view nom) {
    constexpr std::string_view marque = ".provisoire";
    const auto position = nom.rfind(marque);
    if (position == std::string_view::npos || position == 0) return false;
    const std::string_view reste = nom.substr(position + marque.size());
    if (reste.empty() || reste == "-journal" || reste == "-wal" || reste == "-shm") return true;
    // mkstemp's six letters and digits.
    return reste.size() == 7 && reste[0] == '-' &&
           std::all_of(reste.begin() + 1, reste.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
}

void effacer_fichiers_provisoires(const fs::path& dossier) {
    std::unique_lock seul(ecritures_en_cours());
    // The folder as the writers reach it; nothing found inside is followed.
    const int fd = ::open(dossier.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    DIR* flux = ::fdopendir(fd);
    if (!flux) {
        ::close(fd);
        return;
    }
    std::vector<std::string> noms;
    while (const dirent* entree = ::readdir(flux)) {
        const std::string_view nom = entree->d_name;
        if (!est_fichier_provisoire(nom)) continue;
        struct stat info {};
        if (::fstatat(fd, entree->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISREG(info.st_mode) || S_ISLNK(info.st_mode)) noms.emplace_back(nom);
    }
    ::closedir(flux);
    for (const std::string& nom : noms) {
        try {
            effacer_fichier_sur(dossier / nom);  // a link goes as a link
        } catch (const Erreur&) {
            // Tried again by the next sweep.
        }
    }
}

void ecrire_fichier_protege(const fs::path& chemin, std::span<const std::uint8_t> octets) {
    ecrire_fichier_atomique(chemin, octets, ModeFichier::prive);
}

void ecrire_fichier_synchronise(const fs::path& chemin, std::span<const std::uint8_t> octets) {
    Descripteur fd(::open(chemin.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!fd.valide()) throw Erreur::systeme("écriture de " + chemin.string(), errno);
    if (::fchmod(fd.get(), 0600) != 0) throw Erreur::systeme("écriture de " + chemin.string(), errno);
    ecrire_tout(fd.get(), octets, chemin);
    if (::fsync(fd.get()) != 0 || fd.fermer() != 0) throw Erreur::systeme("écriture de " + chemin.string(), errno);
}

namespace {

Erreur trop_grand(const std::string& contexte, std::uint64_t taille_max) {
    return message_bilingue("fichier de plus de " + std::to_string(taille_max) + " octets",
                            "file larger than " + std::to_string(taille_max) + " bytes")
        .avec_contexte(contexte);
}

// Reads at most `taille_max` bytes; one byte more is a refusal, so that a
// file growing while it is read cannot hold more than the cap.
Octets lire_tout(const Descripteur& fd, const std::string& contexte, std::uint64_t taille_max) {
    Octets contenu;
    std::uint8_t bloc[65536];
    for (;;) {
        ssize_t n = ::read(fd.get(), bloc, sizeof bloc);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw Erreur::systeme(contexte, errno);
        }
        if (n == 0) break;
        if (contenu.size() + static_cast<std::uint64_t>(n) > taille_max)
            throw trop_grand(contexte, taille_max);
        contenu.insert(contenu.end(), bloc, bloc + n);
    }
    return contenu;
}

// Opens for reading without waiting on a FIFO or a device, and hands out the
// opened file's metadata; no such file gives -1.
Descripteur ouvrir_en_lecture(const fs::path& chemin, const std::string& contexte, struct stat& info,
                              bool absent_permis) {
    Descripteur fd(::open(chemin.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!fd.valide()) {
        if (absent_permis && errno == ENOENT) return fd;
        throw Erreur::systeme(contexte, errno);
    }
    if (::fstat(fd.get(), &info) != 0) throw Erreur::systeme(contexte, errno);
    return fd;
}

}  // namespace

std::optional<Octets> lire_fichier_si_present(const fs::path& chemin, std::uint64_t taille_max) {
    const std::string contexte = "lecture de " + chemin.string();
    struct stat info {};
    Descripteur fd = ouvrir_en_lecture(chemin, contexte, info, true);
    if (!fd.valide()) return std::nullopt;
    if (!S_ISREG(info.st_mode))
        throw message_bilingue("ce n'est pas un fichier ordinaire", "not a regular file").avec_contexte(contexte);
    if (static_cast<std::uint64_t>(info.st_size) > taille_max) throw trop_grand(contexte, taille_max);
    return lire_tout(fd, contexte, taille_max);
}

Octets lire_fichier_controle(const fs::path& chemin, const std::function<void(const struct stat&)>& controler,
                             std::string contexte, std::uint64_t taille_max) {
    if (contexte.empty()) contexte = "lecture de " + chemin.string();
    struct stat info {};
    Descripteur fd = ouvrir_en_lecture(chemin, contexte, info, false);
    controler(info);
    return lire_tout(fd, contexte, taille_max);
}

Octets lire_fichier(const fs::path& chemin, std::uint64_t taille_max) {
    auto contenu = lire_fichier_si_present(chemin, taille_max);
    if (!contenu) throw Erreur::systeme("lecture de " + chemin.string(), ENOENT);
    return std::move(*contenu);
}

Octets lire_fichier_protege(const fs::path& chemin) {
    Octets contenu = lire_fichier(chemin);
    if (est_contenu_chiffre(contenu)) throw Erreur(chemin.string() + " est chiffré et la clé n'est pas ouverte.");
    return contenu;
}

void ecraser_de_zeros(const fs::path& chemin) {
    std::error_code ec;
    const std::uintmax_t taille = fs::file_size(chemin, ec);
    if (ec) throw Erreur::systeme("écriture de " + chemin.string(), ec.value());
    if (taille > taille_max_effacement_sur) return;
    Descripteur fd(::open(chemin.c_str(), O_WRONLY | O_CLOEXEC));
    if (!fd.valide()) throw Erreur::systeme("écriture de " + chemin.string(), errno);
    ecrire_zeros(fd.get(), taille, chemin);
    if (fd.fermer() != 0) throw Erreur::systeme("écriture de " + chemin.string(), errno);
}

void supprimer_fichier(const fs::path& chemin) {
    // unlink, not remove: a folder must be refused, not taken away.
    if (::unlink(chemin.c_str()) != 0 && errno != ENOENT)
        throw Erreur::systeme("suppression de " + chemin.string(), errno);
}

void effacer_fichier_sur(const fs::path& chemin) {
    struct stat info {};
    if (::lstat(chemin.c_str(), &info) != 0) {
        if (errno == ENOENT) return;
        throw Erreur::systeme("suppression de " + chemin.string(), errno);
    }
    if (S_ISREG(info.st_mode) && static_cast<std::uint64_t>(info.st_size) <= taille_max_effacement_sur) {
        // Best effort: a file we cannot overwrite is still removed below.
        // O_NOFOLLOW: a link swapped in since lstat must not have its target zeroed.
        Descripteur fd(::open(chemin.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW));
        if (fd.valide()) {
            try {
                ecrire_zeros(fd.get(), static_cast<std::uint64_t>(info.st_size), chemin);
            } catch (const Erreur&) {
            }
        }
    }
    supprimer_fichier(chemin);
}

std::optional<std::uint64_t> octets_libres(const fs::path& chemin) {
    fs::path courant = chemin;
    for (;;) {
        struct statvfs info {};
        if (!courant.empty() && ::statvfs(courant.c_str(), &info) == 0)
            return static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
        if (!courant.has_relative_path() && !courant.empty()) return std::nullopt;  // the root failed
        fs::path parent = courant.parent_path();
        if (parent == courant) return std::nullopt;
        if (parent.empty()) parent = courant.is_absolute() ? courant.root_path() : fs::path(".");
        if (parent == courant) return std::nullopt;
        courant = parent;
    }
}

}  // namespace tarvik
