// File helpers shared by every module that keeps data on disk.
//
// Writes are atomic: the bytes go to "<name>.provisoire", made afresh, are
// flushed to the disk, and the temporary file is renamed over the target,
// whose folder is flushed too. A power cut or a kill leaves either the old file or the new
// one, never an empty or half file. Files holding personal data get mode
// 0600. Failures are Erreur values whose first message names the operation
// and the path ("écriture de …", "lecture de …", "suppression de …").
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <span>
#include <string_view>
#include <vector>

namespace tarvik {

namespace fs = std::filesystem;

using Octets = std::vector<std::uint8_t>;

inline std::span<const std::uint8_t> octets_de(std::string_view texte) {
    return {reinterpret_cast<const std::uint8_t*>(texte.data()), texte.size()};
}

// Owns a file descriptor.
class Descripteur {
public:
    explicit Descripteur(int fd = -1) : fd_(fd) {}
    Descripteur(const Descripteur&) = delete;
    Descripteur(Descripteur&& autre) noexcept : fd_(autre.fd_) { autre.fd_ = -1; }
    Descripteur& operator=(const Descripteur&) = delete;
    Descripteur& operator=(Descripteur&& autre) noexcept {
        if (this != &autre) {
            fermer();
            fd_ = autre.fd_;
            autre.fd_ = -1;
        }
        return *this;
    }
    ~Descripteur() { fermer(); }
    int get() const { return fd_; }
    bool valide() const { return fd_ >= 0; }
    // Closing can report a late write error, so callers that write check it.
    int fermer();

private:
    int fd_;
};

// Writes every byte to `fd`, retrying interrupted writes; a failure throws
// "écriture de <chemin>".
void ecrire_tout(int fd, std::span<const std::uint8_t> octets, const fs::path& chemin);

// Mode of a file created by the atomic writer.
enum class ModeFichier {
    prive,        // 0600: anything that holds personal data
    par_defaut,   // 0666 less the process umask
};

// The sibling that receives a write before it is renamed over `chemin`.
fs::path chemin_provisoire(const fs::path& chemin);

// Creates the missing parent folders, writes `octets` to the temporary
// sibling, flushes it, renames it over `chemin` and flushes the folder.
// On failure the temporary file is removed and `chemin` is left as it was.
void ecrire_fichier_atomique(const fs::path& chemin, std::span<const std::uint8_t> octets,
                             ModeFichier mode = ModeFichier::prive);

// Writes a new personal file (mode 0600) in `dossier` under the first name
// `nom(1)`, `nom(2)`... that nothing holds yet, and answers its path: a file
// already there, even one written by an earlier call, is never replaced.
// The bytes go to a unique temporary sibling, are flushed, and take the name
// only if it is still free, so two writers never share or lose a file.
// `dossier` must exist.
fs::path deposer_fichier_nouveau(const fs::path& dossier, const std::function<std::string(unsigned)>& nom,
                                 std::span<const std::uint8_t> octets);

// Whether `nom` is a temporary file of the writers above or of a scratch
// database beside them: "<name>.provisoire", "<name>.provisoire-XXXXXX"
// (six letters or digits), and "<name>.provisoire" followed by "-journal",
// "-wal" or "-shm". "notes.provisoire.txt" is not.
bool est_fichier_provisoire(std::string_view nom);

// Removes the leftovers of killed writers directly in `dossier`: each
// regular file whose name est_fichier_provisoire takes is securely deleted
// (see effacer_fichier_sur), a link of such a name is removed as a link.
// `dossier` is taken as the writers reach it (a data folder may be a link);
// nothing found inside is followed, and sub-folders are left alone. Waits for the writes under way in
// this process, whose files are not leftovers; other processes must not be
// writing there (the data root's lock sees to that). Never fails: what
// cannot be removed stays for the next sweep.
void effacer_fichiers_provisoires(const fs::path& dossier);

// Writes a personal file in clear: atomic, mode 0600. The keyed form, which
// encrypts, is tarvik::chiffrement::ecrire_fichier_protege over this writer.
void ecrire_fichier_protege(const fs::path& chemin, std::span<const std::uint8_t> octets);

// Writes `octets` to `chemin` in place (created or truncated, mode 0600) and
// flushes them to the disk before returning. Not atomic: for side files whose
// completeness is checked before they are used.
void ecrire_fichier_synchronise(const fs::path& chemin, std::span<const std::uint8_t> octets);

// Flushes a folder, so that a rename inside it survives a power cut.
void synchroniser_dossier(const fs::path& dossier);

// Creates `dossier` and its missing parents with mode 0700 (folders that
// already exist keep their mode). Failures throw "création de <dossier>".
void creer_dossiers_prives(const fs::path& dossier);

// The first line of every encrypted file. A content is in the encrypted
// format when it is longer than 16 bytes and begins with these 17 bytes.
inline constexpr std::string_view entete_fichier_chiffre = "TARVIK-CHIFFRE-1\n";
bool est_contenu_chiffre(std::span<const std::uint8_t> contenu);

// No cap on the size of a read.
inline constexpr std::uint64_t taille_illimitee = ~std::uint64_t{0};
// The cap for settings and state files (JSON records, pid files, key files):
// they hold a few KiB, so anything larger is damage, not data.
inline constexpr std::uint64_t taille_max_reglages = 1ull << 20;

// The whole file, as it lies on disk.
Octets lire_fichier(const fs::path& chemin, std::uint64_t taille_max = taille_illimitee);
// The whole file, or nothing when it does not exist; other failures throw.
// The open never waits (a FIFO) and only a regular file is read: anything
// else, or a file above `taille_max` bytes, is refused with "lecture de
// <chemin>: …" as a damaged file would be, never taken for an absent one.
std::optional<Octets> lire_fichier_si_present(const fs::path& chemin, std::uint64_t taille_max = taille_illimitee);
// Opens `chemin` (following links, never waiting on a special file), hands
// the opened file's metadata to `controler`, which throws to refuse it, and
// only then reads it whole: the check and the read see the same file. System
// failures are Erreur::systeme(contexte, errno), contexte defaulting to
// "lecture de <chemin>"; a file that grows past `taille_max` while it is
// read is refused.
Octets lire_fichier_controle(const fs::path& chemin, const std::function<void(const struct stat&)>& controler,
                             std::string contexte = {}, std::uint64_t taille_max = taille_illimitee);
// Reads a personal file that has no key: a file in the encrypted format is
// refused ("<chemin> est chiffré et la clé n'est pas ouverte."), never handed
// out as if it were the content. tarvik::chiffrement::lire_fichier_protege
// takes a key and decrypts.
Octets lire_fichier_protege(const fs::path& chemin);

// Secure deletion: a regular file of at most 64 MiB is overwritten with
// zeros in 64 KiB blocks and flushed, then the entry is removed. A link is
// removed without touching its target. A missing path is no error.
// A folder is refused ("suppression de …"), never removed.
void effacer_fichier_sur(const fs::path& chemin);
inline constexpr std::uint64_t taille_max_effacement_sur = 64ull << 20;

// Overwrites the file's bytes (following links) with zeros in 64 KiB blocks
// and flushes them; a file above 64 MiB is left alone. Failures throw.
void ecraser_de_zeros(const fs::path& chemin);

// Removes one file (never a folder); a missing file is no error.
void supprimer_fichier(const fs::path& chemin);

// Free bytes an unprivileged user may write on the volume holding the
// nearest existing folder of `chemin`; nothing when none can be examined.
std::optional<std::uint64_t> octets_libres(const fs::path& chemin);

}  // namespace tarvik
