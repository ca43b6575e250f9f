// Word match of the preparation rules.
#include "moteur/preparation/correspondance_mots.h"

#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "moteur/commun/texte.h"

namespace tarvik::preparation {

namespace {

// Calls `trouve` on each word of `texte` (letters, digits and hyphens) until
// it answers true.
template <class Trouve>
bool un_des_mots(std::string_view texte, Trouve&& trouve) {
    const auto* octets = reinterpret_cast<const std::uint8_t*>(texte.data());
    const auto taille = static_cast<std::int32_t>(texte.size());
    std::int32_t i = 0, debut_mot = -1;
    while (i < taille) {
        const std::int32_t debut = i;
        UChar32 c;
        U8_NEXT(octets, i, taille, c);
        if (c == '-' || (c >= 0 && est_alphanumerique(static_cast<char32_t>(c)))) {
            if (debut_mot < 0) debut_mot = debut;
        } else if (debut_mot >= 0) {
            if (trouve(texte.substr(static_cast<std::size_t>(debut_mot), static_cast<std::size_t>(debut - debut_mot))))
                return true;
            debut_mot = -1;
        }
    }
    return debut_mot >= 0 && trouve(texte.substr(static_cast<std::size_t>(debut_mot)));
}

char bas_ascii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// A word (lower-cased, or plain ASCII in any case) holds a pattern without a
// space when it is the pattern, or the pattern and a plural letter.
bool mot_du_motif(std::string_view mot, std::string_view motif) {
    if (mot.size() != motif.size() && mot.size() != motif.size() + 1) return false;
    for (std::size_t i = 0; i < motif.size(); ++i)
        if (bas_ascii(mot[i]) != motif[i]) return false;
    return mot.size() == motif.size() || bas_ascii(mot.back()) == 's' || bas_ascii(mot.back()) == 'x';
}

bool avec_espace(std::string_view motif) { return motif.find(' ') != std::string_view::npos; }

// What the in-place match reads of a list of patterns, worked out once per list.
struct Motifs {
    std::initializer_list<std::string_view> liste;
    bool mots_seuls = true;  // no pattern holds a space
    // The first letters a matching ASCII word may start with, lower-cased.
    std::array<bool, 128> initiales{};

    explicit Motifs(std::initializer_list<std::string_view> motifs) : liste(motifs) {
        for (const auto m : motifs) {
            if (avec_espace(m)) mots_seuls = false;
            if (m.empty()) initiales['s'] = initiales['x'] = true;  // the plural letter alone
            else if (static_cast<unsigned char>(m.front()) < 0x80) initiales[static_cast<unsigned char>(m.front())] = true;
        }
    }
};

// `correspond_aux_mots` for patterns without a space, matched in place on
// plain ASCII words, the common case; none at the first other byte, left to
// the general match. A word ends at an ASCII byte that is no letter, digit
// or hyphen, so it reads the same lower-cased whatever follows it.
std::optional<bool> correspondance_ascii(std::string_view texte, const Motifs& motifs) {
    // The ASCII bytes of a word, looked up rather than compared: every byte of every text passes here.
    static constexpr auto du_mot = [] {
        std::array<bool, 128> table{};
        for (unsigned char c = 0; c < 128; ++c)
            table[c] = c == '-' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        return table;
    }();
    const auto tient = [&motifs](std::string_view mot) {
        if (!motifs.initiales[static_cast<unsigned char>(bas_ascii(mot.front()))]) return false;
        return std::any_of(motifs.liste.begin(), motifs.liste.end(),
                           [mot](std::string_view motif) { return mot_du_motif(mot, motif); });
    };
    std::size_t debut = 0;
    for (std::size_t i = 0; i <= texte.size(); ++i) {
        const auto c = static_cast<unsigned char>(i < texte.size() ? texte[i] : ' ');
        if (c >= 0x80) return std::nullopt;
        if (du_mot[c]) continue;
        if (i > debut && tient(texte.substr(debut, i - debut))) return true;
        debut = i + 1;
    }
    return false;
}

// `correspond_aux_mots` for any text, through its lower-cased copy.
bool correspondance_generale(std::string_view texte, std::initializer_list<std::string_view> motifs) {
    const auto bas = minuscules(texte);
    for (const auto motif : motifs) {
        if (avec_espace(motif)) {
            // A text without a word matches nothing, whatever the pattern.
            if (bas.find(motif) != std::string::npos && un_des_mots(bas, [](std::string_view) { return true; }))
                return true;
            continue;
        }
        if (bas.find(motif) == std::string::npos) continue;
        if (un_des_mots(bas, [motif](std::string_view mot) { return mot_du_motif(mot, motif); })) return true;
    }
    return false;
}

bool correspondance(std::string_view texte, const Motifs& motifs) {
    if (motifs.mots_seuls)
        if (const auto ascii = correspondance_ascii(texte, motifs)) return *ascii;
    return correspondance_generale(texte, motifs.liste);
}

}  // namespace

bool correspond_aux_mots(std::string_view texte, std::initializer_list<std::string_view> motifs) {
    return correspondance(texte, Motifs(motifs));
}

std::int64_t ressources_aux_mots(const std::vector<calculs::Ressource>& ressources, bool emplacement,
                                 std::initializer_list<std::string_view> motifs,
                                 std::map<std::string, std::int64_t, std::less<>>* memoire) {
    const Motifs liste(motifs);
    // Storage places repeat from article to article: each is matched once.
    std::map<std::string_view, bool> places;
    const auto correspond = [&](std::string_view texte) {
        if (!emplacement) return correspondance(texte, liste);
        const auto [place, nouvelle] = places.try_emplace(texte, false);
        if (nouvelle) place->second = correspondance(texte, liste);
        return place->second;
    };
    const auto compter = [&] {
        std::int64_t n = 0;
        for (const auto& r : ressources)
            if (r.quantite > 0 && correspond(emplacement ? r.emplacement : r.nom)) ++n;
        return n;
    };
    if (!memoire) return compter();
    std::string cle(emplacement ? "emplacement" : "nom");
    for (const auto m : motifs) (cle += '\x1f') += m;
    auto it = memoire->find(cle);
    if (it == memoire->end()) it = memoire->emplace(std::move(cle), compter()).first;
    return it->second;
}

}  // namespace tarvik::preparation
