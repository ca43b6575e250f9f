// The encrypted-file format and the files written with a key.
//
// An encrypted file is the line "TARVIK-CHIFFRE-1\n" (17 bytes, also the
// additional authenticated data), a 12-byte random nonce, the AES-256-GCM
// ciphertext (as long as the content) and the 16-byte tag: content + 45
// bytes. The key is the file key derived afresh from the folder's key for
// every operation. Writes go through the atomic writer of commun/fichiers.h
// (flushed, renamed, folder flushed); reads pass plain files through.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>

#include "moteur/commun/fichiers.h"
#include "moteur/commun/secret.h"

namespace tarvik::chiffrement {

namespace fs = std::filesystem;

inline constexpr std::size_t surcout_fichier_chiffre = 17 + 12 + 16;

// The AES-256-GCM key of the files under `cle` (the folder's key).
Cle32 cle_fichiers(const Cle32& cle);

// The encrypted file's bytes for `clair` under the folder key `cle`.
Octets chiffrer_contenu(const Cle32& cle, std::span<const std::uint8_t> clair);
// The plain bytes of an encrypted file's bytes. Errors, in this order:
// "fichier non chiffré" (not the format), "fichier chiffré tronqué" (nonce
// cut), "Fichier illisible avec cette clé, ou endommagé." (tag cut, wrong
// key, any byte altered).
Octets dechiffrer_contenu(const Cle32& cle, std::span<const std::uint8_t> contenu);

// Writes `clair` to `chemin` in the encrypted format under the folder key
// `cle`, one MiB at a time so that a large content is never held twice
// (mode 0600, flushed; not renamed into place: the caller's own record
// says when the file is whole).
void ecrire_fichier_chiffre_direct(const fs::path& chemin, const Cle32& cle, std::span<const std::uint8_t> clair);

// An encrypted file read at any offset without its tag: for serving a
// content whose digest the reader checks. `taille` is the plain length.
struct TeteFichierChiffre {
    std::array<std::uint8_t, 12> nonce{};
    std::uint64_t taille = 0;
    Cle32 cle_aes;  // derived once for the whole file
};
// The head of the file open on `fd` of `taille_disque` bytes, under the
// folder key `cle`; nothing when it is not in the encrypted format.
std::optional<TeteFichierChiffre> lire_tete_chiffree(int fd, std::uint64_t taille_disque, const Cle32& cle);
// Offset in the file of the plain byte at `position`.
inline constexpr std::uint64_t position_chiffree(std::uint64_t position) { return 17 + 12 + position; }
// Plain bytes of `morceau`, read from the file at position_chiffree(position).
void dechiffrer_morceau(const TeteFichierChiffre& tete, std::uint64_t position, std::span<std::uint8_t> morceau);

// True when the file holds nothing in clear: it is absent, or begins with
// the header line. An existing file that cannot be read answers false.
bool fichier_est_chiffre(const fs::path& chemin);

// `chemin` with "." and `suffixe` appended to the whole name.
fs::path chemin_suffixe(const fs::path& chemin, std::string_view suffixe);

// Writes atomically (mode 0600, flushed), encrypted when `cle` is given.
void ecrire_fichier_protege(const fs::path& chemin, std::span<const std::uint8_t> contenu, const Cle32* cle);
// Nothing when the file does not exist, else its plain bytes. An encrypted
// file without a key is refused ("<chemin> est chiffré et la clé n'est pas
// ouverte."); a plain file passes through even with a key. Reads as
// tarvik::lire_fichier_si_present does, within `taille_max` bytes on disk.
std::optional<Octets> lire_fichier_protege(const fs::path& chemin, const Cle32* cle,
                                           std::uint64_t taille_max = taille_illimitee);

// Encrypts an existing plain file in place, surviving an interruption at any
// point through the side file "<chemin>.chiffrement". True when it encrypted
// the file now (or finished an interrupted run), false when there was
// nothing to do (absent, or encrypted already).
bool chiffrer_fichier_en_place(const fs::path& chemin, const Cle32& cle);

}  // namespace tarvik::chiffrement
