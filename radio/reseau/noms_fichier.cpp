/*
 * Turns a name received as text into a plain file name, then finds a path for it that no entry of
 * the folder holds. The name is cut to its last path component, decoded as UTF-8 one character at
 * a time, filtered, then trimmed at both ends. The two public functions are separate steps: the
 * second does no filtering, so it needs a name that has been through the first.
 */
#include "radio/reseau/noms_fichier.h"

#include <cstdint>
#include <optional>
#include <system_error>
#include <vector>

namespace tarvik::radio::reseau {

namespace {

// The next code point of `t` from `i` and its length in bytes, or nothing
// for a malformed sequence (one byte is then skipped).
std::optional<char32_t> point_suivant(std::string_view t, std::size_t i, std::size_t& longueur) {
    const auto o = static_cast<unsigned char>(t[i]);
    const std::size_t n = o < 0x80 ? 1 : (o >> 5) == 6 ? 2 : (o >> 4) == 14 ? 3 : (o >> 3) == 30 ? 4 : 0;
    longueur = 1;
    if (n == 0 || i + n > t.size()) return std::nullopt;
    // The mask keeps the lead byte's payload bits. For C3 A9, n is 2 and the mask 0x1F: c starts
    // at 3, then (3 << 6) | 0x29 gives 0xE9, "é".
    char32_t c = n == 1 ? o : o & (0x7F >> n);
    for (std::size_t k = 1; k < n; ++k) {
        const auto s = static_cast<unsigned char>(t[i + k]);
        if ((s & 0xC0) != 0x80) return std::nullopt;
        c = (c << 6) | (s & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are no characters.
    static constexpr char32_t plus_petit[] = {0, 0, 0x80, 0x800, 0x10000};
    // The table is indexed by length: C0 AF would decode to 0x2F, a slash, but falls under the
    // 0x80 that two bytes must reach.
    if (c < plus_petit[n] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return std::nullopt;
    longueur = n;
    return c;
}

bool retire(char32_t c) {
    if (c < 32 || (c >= 127 && c <= 159)) return true;
    return c == U'"' || c == U'*' || c == U':' || c == U'<' || c == U'>' || c == U'?' || c == U'|';
}

// Tabs and line breaks are absent here because retire has already dropped them as control
// characters.
bool blanc(char32_t c) {
    return c == U' ' || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 ||
           c == 0x202F || c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

// `octets` is a view into the name being filtered, valid only while that text lives.
struct Caractere {
    char32_t point;
    std::string_view octets;
};

void rogner_blancs(std::vector<Caractere>& cs) {
    std::size_t debut = 0;
    while (debut < cs.size() && blanc(cs[debut].point)) ++debut;
    std::size_t fin = cs.size();
    while (fin > debut && blanc(cs[fin - 1].point)) --fin;
    cs = std::vector<Caractere>(cs.begin() + static_cast<std::ptrdiff_t>(debut), cs.begin() + static_cast<std::ptrdiff_t>(fin));
}

bool entree_existe(const std::filesystem::path& chemin) {
    std::error_code ec;
    // symlink_status does not follow links, so a link whose target is gone still counts as taken.
    const auto statut = std::filesystem::symlink_status(chemin, ec);
    // An entry we cannot even look at is not taken as free.
    if (ec && ec != std::errc::no_such_file_or_directory) return true;
    return std::filesystem::exists(statut);
}

}  // namespace

std::string nom_de_fichier_sur(std::string_view nom) {
    const auto separateur = nom.find_last_of("/\\");
    if (separateur != std::string_view::npos) nom.remove_prefix(separateur + 1);
    std::vector<Caractere> cs;
    // The limit counts characters kept, not bytes, and removed ones do not use it up.
    for (std::size_t i = 0; i < nom.size() && cs.size() < caracteres_max_nom_fichier;) {
        std::size_t longueur = 1;
        const auto c = point_suivant(nom, i, longueur);
        if (c && !retire(*c)) cs.push_back({*c, nom.substr(i, longueur)});
        i += longueur;
    }
    // Until neither leads: ". .profile" must not come out as ".profile".
    rogner_blancs(cs);
    // Each turn erases at least one dot, so the loop ends. A name such as ".." ends up empty and
    // becomes "fichier".
    while (!cs.empty() && cs.front().point == U'.') {
        std::size_t points = 0;
        while (points < cs.size() && cs[points].point == U'.') ++points;
        cs.erase(cs.begin(), cs.begin() + static_cast<std::ptrdiff_t>(points));
        rogner_blancs(cs);
    }
    if (cs.empty()) return "fichier";
    std::string sur;
    for (const auto& c : cs) sur += c.octets;
    return sur;
}

std::filesystem::path nom_de_fichier_libre(const std::filesystem::path& dossier, std::string_view nom) {
    const std::filesystem::path direct = dossier / std::string(nom);
    if (!entree_existe(direct)) return direct;
    const auto point = nom.rfind('.');
    // A dot in first place starts no extension: "photo.jpg" gives "photo (2).jpg", while
    // ".profile" gives ".profile (2)".
    const bool extension = point != std::string_view::npos && point != 0;
    const std::string tige(extension ? nom.substr(0, point) : nom);
    const std::string suite(extension ? nom.substr(point) : std::string_view{});
    for (std::uint64_t n = 2;; ++n) {
        const std::filesystem::path essai = dossier / (tige + " (" + std::to_string(n) + ")" + suite);
        if (!entree_existe(essai)) return essai;
    }
}

}  // namespace tarvik::radio::reseau
