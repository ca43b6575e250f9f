// What a pack's folder on the pack server sends and where it lies: the
// addresses of its files and its index of Zstandard-compressed copies
// (zst.json). Nothing here touches the network.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app/mises_a_jour/paquet.h"

namespace tarvik::app {

inline constexpr std::string_view nom_index_zst = "zst.json";

// One compressed copy, served at the file's address followed by ".zst".
struct EntreeZst {
    std::uint64_t octets = 0;
    std::string sha256;  // hexadecimal in either case; empty: not compared
};

// File name, as the manifest's `chemin` gives it, to its compressed copy.
using IndexZst = std::map<std::string, EntreeZst, std::less<>>;

// The index from its bytes: one object, white space around it and nothing
// else, each value {"octets","sha256"} (further keys skipped) or the array
// [octets, sha256]. Throws Erreur for anything else, a field missing or
// given twice included.
IndexZst lire_texte_index_zst(std::span<const std::uint8_t> octets);

// The index's entry for `fichier` when it is worth fetching: some bytes,
// fewer than the file itself; otherwise the file comes uncompressed.
std::optional<EntreeZst> entree_zst_utilisable(const IndexZst& index, const FichierPaquet& fichier);

// `chemin` as an address path: each element between "/" percent-encoded
// (RFC 3986: only letters, digits and "-._~" stay as they are), so a
// space is "%20" and "#", "?", "%" or a byte beyond ASCII reach the server
// as part of the name.
std::string chemin_en_url(std::string_view chemin);

// The first byte of a Content-Range header's value "bytes S-E/T" (or
// "bytes S-E/*"), with E not below S and below T; nothing for any other
// form, an unsatisfied "bytes */T" included.
std::optional<std::uint64_t> debut_plage_contenu(std::string_view valeur);

// The pack's address on the server: base, "/" and the pack's id.
std::string adresse_pack(std::string_view base, std::string_view id);
// A file of the pack: the pack's address, "/" and the encoded `chemin`.
std::string adresse_fichier_pack(std::string_view adresse_pack, std::string_view chemin);

}  // namespace tarvik::app
