// The remote pack folder's addresses and its index of compressed copies.
#include "app/packs/serveur_packs.h"

#include <cstdint>

#include "moteur/commun/erreur.h"
#include "moteur/commun/json_strict.h"
#include "moteur/commun/texte.h"

namespace tarvik::app {

namespace {

// Turns a pack server's raw answers and names into checked values, without any input or output of
// its own. The index text becomes a map from manifest paths to compressed copies, and one
// malformed entry rejects the whole index; a separate test then decides whether a copy is worth
// using for a given file. Addresses are built in two steps, the pack's folder first and the file
// below it, both through the same percent-encoding. The Content-Range reader consumes its text
// from the front and gives up at the first departure from the expected form.
Erreur entree_illisible(std::string_view nom) {
    const std::string cite = extrait_pour_message(nom, 80);
    return Erreur("entrée illisible dans " + std::string(nom_index_zst) + " : " + cite,
                  "unreadable entry in " + std::string(nom_index_zst) + ": " + cite);
}

// Both accepted shapes are reduced to two pointers into `v`, so the type test is written once for
// both. The hash is only required to be a string here; its length and digits are not examined.
EntreeZst lire_entree(const std::string& nom, const nlohmann::json& v) {
    const nlohmann::json* octets = nullptr;
    const nlohmann::json* sha256 = nullptr;
    if (v.is_array()) {
        if (v.size() != 2) throw entree_illisible(nom);
        octets = &v[0];
        sha256 = &v[1];
    } else if (v.is_object()) {
        // The strict reader has already refused a key given twice.
        const auto o = v.find("octets");
        const auto s = v.find("sha256");
        if (o == v.end() || s == v.end()) throw entree_illisible(nom);
        octets = &*o;
        sha256 = &*s;
    } else {
        throw entree_illisible(nom);
    }
    // A negative or fractional size is refused here, before get() could convert it to an unsigned
    // number.
    if (!octets->is_number_unsigned() || !sha256->is_string()) throw entree_illisible(nom);
    return EntreeZst{octets->get<std::uint64_t>(), sha256->get<std::string>()};
}

}  // namespace

IndexZst lire_texte_index_zst(std::span<const std::uint8_t> octets) {
    const nlohmann::json racine =
        lire_json_strict(std::string_view(reinterpret_cast<const char*>(octets.data()), octets.size()));
    if (!racine.is_object())
        throw Erreur(std::string(nom_index_zst) + " n'est pas un objet", std::string(nom_index_zst) + " is not an object");
    IndexZst index;
    for (const auto& [nom, valeur] : racine.items()) index.emplace(nom, lire_entree(nom, valeur));
    return index;
}

std::optional<EntreeZst> entree_zst_utilisable(const IndexZst& index, const FichierPaquet& fichier) {
    const auto it = index.find(fichier.chemin);
    // The limit is strict: for a file of 1,000 bytes a copy of 999 is used and one of 1,000 is
    // not.
    if (it == index.end() || it->second.octets == 0 || it->second.octets >= fichier.octets) return std::nullopt;
    return it->second;
}

std::string chemin_en_url(std::string_view chemin) {
    static constexpr char chiffres[] = "0123456789ABCDEF";
    std::string url;
    url.reserve(chemin.size());
    for (const char c : chemin) {
        // Plain char may be signed; without the cast a byte above 0x7F could become a negative
        // index into `chiffres`.
        const auto o = static_cast<unsigned char>(c);
        const bool libre = (o >= 'A' && o <= 'Z') || (o >= 'a' && o <= 'z') || (o >= '0' && o <= '9') || o == '-' ||
                           o == '.' || o == '_' || o == '~' || o == '/';
        if (libre) {
            url += c;
        } else {
            // The high half of the byte comes first: a space, 0x20, gives "%20", and an accented
            // letter of two UTF-8 bytes such as C3 A9 gives "%C3%A9".
            url += '%';
            url += chiffres[o >> 4];
            url += chiffres[o & 0xF];
        }
    }
    return url;
}

namespace {

// Decimal digits at the front of `t`, consumed; nothing when there are none or they overflow.
std::optional<std::uint64_t> lire_nombre(std::string_view& t) {
    std::size_t i = 0;
    std::uint64_t n = 0;
    for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) {
        const auto chiffre = static_cast<std::uint64_t>(t[i] - '0');
        // Tests before multiplying whether n * 10 + chiffre still fits. After 1844674407370955161
        // a digit 5 gives exactly UINT64_MAX and is accepted; a 6 is refused.
        if (n > (UINT64_MAX - chiffre) / 10) return std::nullopt;
        n = n * 10 + chiffre;
    }
    if (i == 0) return std::nullopt;
    // The text is shortened only on success; a failed read leaves `t` as it was.
    t.remove_prefix(i);
    return n;
}

bool est_blanc_entete(char c) { return c == ' ' || c == '\t'; }

}  // namespace

// For "bytes 100-199/1000" the unit and blanks are removed, 100, 199 and 1000 are read in turn
// with their separators, and 100 is returned. Text left after the total makes the whole value
// invalid.
std::optional<std::uint64_t> debut_plage_contenu(std::string_view t) {
    while (!t.empty() && est_blanc_entete(t.front())) t.remove_prefix(1);
    while (!t.empty() && (est_blanc_entete(t.back()) || t.back() == '\r' || t.back() == '\n')) t.remove_suffix(1);
    constexpr std::string_view unite = "bytes";
    // Strictly longer than the unit, so t.front() exists once the unit is removed.
    if (t.size() <= unite.size()) return std::nullopt;
    // Setting bit 0x20 lowers an ASCII capital, so "Bytes" and "BYTES" match too.
    for (std::size_t i = 0; i < unite.size(); ++i)
        if ((t[i] | 0x20) != unite[i]) return std::nullopt;
    t.remove_prefix(unite.size());
    if (!est_blanc_entete(t.front())) return std::nullopt;
    while (!t.empty() && est_blanc_entete(t.front())) t.remove_prefix(1);
    const auto debut = lire_nombre(t);
    if (!debut || t.empty() || t.front() != '-') return std::nullopt;
    t.remove_prefix(1);
    const auto fin = lire_nombre(t);
    if (!fin || *fin < *debut || t.empty() || t.front() != '/') return std::nullopt;
    t.remove_prefix(1);
    if (t == "*") return debut;
    const auto total = lire_nombre(t);
    // Positions count from 0, so the last byte of 1,000 is 999 and an end of 1000 is refused.
    if (!total || !t.empty() || *fin >= *total) return std::nullopt;
    return debut;
}

// `base` is expected without a trailing "/", as url_serveur_packs gives it; one left there would
// double the separator.
std::string adresse_pack(std::string_view base, std::string_view id) {
    return std::string(base) + "/" + chemin_en_url(id);
}

std::string adresse_fichier_pack(std::string_view adresse_pack, std::string_view chemin) {
    return std::string(adresse_pack) + "/" + chemin_en_url(chemin);
}

}  // namespace tarvik::app
