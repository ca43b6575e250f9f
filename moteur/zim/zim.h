// A small reader of ZIM archives (the offline encyclopaedia format): it
// checks the header and its lists when opening, then finds one entry by
// namespace and URL and reads its blob from an uncompressed, XZ or
// Zstandard cluster. Enough to read an archive's metadata.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik::zim {

namespace fs = std::filesystem;

struct EnteteZim {
    std::uint16_t version_majeure = 0;
    std::uint16_t version_mineure = 0;
    std::uint32_t nombre_entrees = 0;
    std::uint32_t nombre_grappes = 0;
    std::uint64_t position_urls = 0;
    std::uint64_t position_titres = 0;
    std::uint64_t position_grappes = 0;
    std::uint64_t position_mimes = 0;
    std::uint64_t position_somme = 0;
};

// An open archive: owns its file descriptor; movable, not copyable.
class ArchiveZim {
public:
    ArchiveZim(const ArchiveZim&) = delete;
    ArchiveZim& operator=(const ArchiveZim&) = delete;
    ArchiveZim(ArchiveZim&& autre) noexcept;
    ArchiveZim& operator=(ArchiveZim&& autre) noexcept;
    ~ArchiveZim();

    const EnteteZim& entete() const { return entete_; }
    const std::vector<std::string>& types_mime() const { return mimes_; }

    // The blob of the entry `espace`/`url` (one redirect chain followed), or
    // nothing when there is no such entry. A damaged entry or cluster throws.
    std::optional<std::string> lire_entree(char espace, std::string_view url) const;

private:
    friend ArchiveZim ouvrir_zim(const fs::path& chemin);
    ArchiveZim(int fd, std::uint64_t taille, fs::path chemin) : fd_(fd), taille_(taille), chemin_(std::move(chemin)) {}

    void lire(std::uint64_t position, void* tampon, std::size_t n) const;
    std::uint64_t pointeur_url(std::uint32_t indice) const;
    struct Entree;
    Entree lire_entree_repertoire(std::uint64_t position) const;
    std::string lire_blob(std::uint32_t grappe, std::uint32_t blob) const;

    int fd_ = -1;
    std::uint64_t taille_ = 0;
    fs::path chemin_;
    EnteteZim entete_;
    std::vector<std::string> mimes_;
};

// Opens and checks an archive: magic number, version 5 or 6, the MIME list
// and the URL and cluster pointer lists inside the file. Throws an Erreur
// for a file that is not a usable ZIM archive.
ArchiveZim ouvrir_zim(const fs::path& chemin);

// The metadata value `nom` ("Language"), looked for in namespace M, then in
// the old namespace '-'; nothing when absent. A damaged archive throws.
std::optional<std::string> metadonnee_zim(const ArchiveZim& archive, std::string_view nom);

}  // namespace tarvik::zim
