// Folding on ICU: its lower-casing applies the context rules (Greek final
// sigma) that a per-character table cannot.
#include "moteur/commun/texte.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>

namespace tarvik {

namespace {

// The folded form of one lower-case character, or nullptr to keep it.
const char* pli_francais(UChar32 c) {
    switch (c) {
        case U'à': case U'â': case U'ä': return "a";
        case U'æ': return "ae";
        case U'ç': return "c";
        case U'è': case U'é': case U'ê': case U'ë': return "e";
        case U'î': case U'ï': return "i";
        case U'ô': case U'ö': return "o";
        case U'ù': case U'û': case U'ü': return "u";
        case U'œ': return "oe";
        default: return nullptr;
    }
}

// The wider table of keyword matching: the French letters and the acute and
// tilde forms that English and Spanish names bring.
const char* pli_mots_cles(UChar32 c) {
    switch (c) {
        case U'á': case U'ã': return "a";
        case U'í': return "i";
        case U'ó': return "o";
        case U'ú': return "u";
        case U'ÿ': return "y";
        default: return pli_francais(c);
    }
}

icu::UnicodeString en_minuscules(std::string_view texte) {
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(texte.data(), static_cast<int32_t>(texte.size())));
    u.toLower(icu::Locale::getRoot());
    return u;
}

std::string plier(std::string_view texte, const char* (*pli)(UChar32)) {
    const icu::UnicodeString u = en_minuscules(texte);
    std::string sortie;
    sortie.reserve(texte.size());
    for (int32_t i = 0; i < u.length();) {
        const UChar32 c = u.char32At(i);
        i += U16_LENGTH(c);
        if (const char* plie = pli(c)) {
            sortie += plie;
        } else if (est_alphanumerique(static_cast<char32_t>(c))) {
            char tampon[U8_MAX_LENGTH];
            int32_t n = 0;
            U8_APPEND_UNSAFE(tampon, n, c);
            sortie.append(tampon, static_cast<std::size_t>(n));
        } else {
            sortie += ' ';
        }
    }
    return sortie;
}

// The words (runs of non-spaces) of a folded text joined by single spaces.
std::string mots_joints(std::string_view plie) {
    std::string sortie;
    std::size_t i = 0;
    while (i < plie.size()) {
        if (plie[i] == ' ') {
            ++i;
            continue;
        }
        const std::size_t fin = plie.find(' ', i);
        if (!sortie.empty()) sortie += ' ';
        sortie.append(plie, i, fin == std::string::npos ? std::string::npos : fin - i);
        i = fin == std::string::npos ? plie.size() : fin;
    }
    return sortie;
}

}  // namespace

const char* lettres_sans_accent(char32_t c) {
    switch (c) {
        case U'à': case U'á': case U'â': case U'ã': case U'ä': return "a";
        case U'æ': return "ae";
        case U'ç': return "c";
        case U'è': case U'é': case U'ê': case U'ë': return "e";
        case U'í': case U'î': case U'ï': return "i";
        case U'ñ': return "n";
        case U'ó': case U'ô': case U'õ': case U'ö': return "o";
        case U'ù': case U'ú': case U'û': case U'ü': return "u";
        case U'ÿ': return "y";
        case U'œ': return "oe";
        default: return nullptr;
    }
}

bool est_alphanumerique(char32_t c) {
    if (c < 0x80) return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    const auto point = static_cast<UChar32>(c);
    if (u_hasBinaryProperty(point, UCHAR_ALPHABETIC)) return true;
    const int8_t genre = u_charType(point);
    return genre == U_DECIMAL_DIGIT_NUMBER || genre == U_LETTER_NUMBER || genre == U_OTHER_NUMBER;
}

std::string minuscules(std::string_view texte) {
    // Plain ASCII, the common case, lowers without a round trip through UTF-16.
    if (std::all_of(texte.begin(), texte.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        std::string sortie(texte);
        for (auto& c : sortie)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return sortie;
    }
    std::string sortie;
    en_minuscules(texte).toUTF8String(sortie);
    return sortie;
}

std::string minuscules_sans_accents(std::string_view texte) { return plier(texte, pli_francais); }

std::string normaliser_texte(std::string_view texte) { return mots_joints(minuscules_sans_accents(texte)); }

std::string replier_accents(std::string_view texte) { return mots_joints(plier(texte, pli_mots_cles)); }

bool est_utf8_valide(std::string_view texte) {
    const auto* octets = reinterpret_cast<const std::uint8_t*>(texte.data());
    const auto taille = static_cast<std::int32_t>(texte.size());
    if (texte.size() > static_cast<std::size_t>(INT32_MAX)) return false;
    for (std::int32_t i = 0; i < taille;) {
        UChar32 c = 0;
        U8_NEXT(octets, i, taille, c);
        if (c < 0) return false;
    }
    return true;
}

namespace {

struct Ligature {
    std::string_view signe, lettres;
};
// The lower-case signs first: the written-out letters go back to those.
constexpr Ligature ligatures[] = {{"œ", "oe"}, {"æ", "ae"}, {"ß", "ss"}, {"Œ", "oe"}, {"Æ", "ae"}, {"ẞ", "ss"}};

const Ligature* ligature_en(std::string_view reste) {
    // Every sign's UTF-8 form starts with one of these bytes.
    const auto b = static_cast<unsigned char>(reste.front());
    if (b != 0xC3 && b != 0xC5 && b != 0xE1) return nullptr;
    for (const Ligature& l : ligatures)
        if (reste.starts_with(l.signe)) return &l;
    return nullptr;
}

}  // namespace

std::string replier_ligatures(std::string_view texte) {
    std::string sortie;
    sortie.reserve(texte.size() + texte.size() / 64);
    std::size_t copie = 0;
    for (std::size_t i = 0; i < texte.size(); ++i) {
        if (static_cast<unsigned char>(texte[i]) < 0xC3) continue;
        if (const Ligature* l = ligature_en(texte.substr(i))) {
            sortie.append(texte, copie, i - copie);
            sortie += l->lettres;
            copie = i + l->signe.size();
            i = copie - 1;
        }
    }
    sortie.append(texte, copie);
    return sortie;
}

std::vector<std::string> formes_ligatures(std::string_view mot) {
    std::vector<std::string> formes{std::string(mot)};
    const auto ajouter = [&](std::string forme) {
        if (std::find(formes.begin(), formes.end(), forme) == formes.end()) formes.push_back(std::move(forme));
    };
    const std::string lettres = replier_ligatures(mot);
    ajouter(lettres);
    std::string signes;
    for (std::size_t i = 0; i < lettres.size(); ++i) {
        const std::string_view paire = std::string_view(lettres).substr(i, 2);
        const auto l = std::find_if(std::begin(ligatures), std::begin(ligatures) + 3,
                                    [&](const Ligature& x) { return x.lettres == paire; });
        if (l != std::begin(ligatures) + 3) {
            signes += l->signe;
            ++i;
        } else {
            signes += lettres[i];
        }
    }
    ajouter(std::move(signes));
    return formes;
}

std::string rogner_blancs(std::string_view texte) { return std::string(rogner_blancs_vue(texte)); }

std::string_view rogner_blancs_vue(std::string_view texte) {
    const auto* octets = reinterpret_cast<const std::uint8_t*>(texte.data());
    const auto taille = static_cast<std::int32_t>(texte.size());
    std::int32_t debut = 0;
    while (debut < taille) {
        std::int32_t suivant = debut;
        UChar32 c = 0;
        U8_NEXT(octets, suivant, taille, c);
        if (c < 0 || !u_isUWhiteSpace(c)) break;
        debut = suivant;
    }
    std::int32_t fin = taille;
    while (fin > debut) {
        std::int32_t precedent = fin;
        UChar32 c = 0;
        U8_PREV(octets, 0, precedent, c);
        if (c < 0 || !u_isUWhiteSpace(c)) break;
        fin = precedent;
    }
    return texte.substr(static_cast<std::size_t>(debut), static_cast<std::size_t>(fin - debut));
}

bool est_blanc(std::string_view texte) { return rogner_blancs(texte).empty(); }

bool contient_blanc(std::string_view texte) {
    const auto* octets = reinterpret_cast<const std::uint8_t*>(texte.data());
    const auto taille = static_cast<std::int32_t>(texte.size());
    for (std::int32_t i = 0; i < taille;) {
        UChar32 c = 0;
        U8_NEXT(octets, i, taille, c);
        if (c >= 0 && u_isUWhiteSpace(c)) return true;
    }
    return false;
}

std::string reduire_blancs(std::string_view texte) {
    const auto* octets = reinterpret_cast<const std::uint8_t*>(texte.data());
    const auto taille = static_cast<std::int32_t>(texte.size());
    std::string sortie;
    sortie.reserve(texte.size());
    bool blanc_en_attente = false;
    for (std::int32_t i = 0; i < taille;) {
        const std::int32_t debut = i;
        UChar32 c = 0;
        U8_NEXT(octets, i, taille, c);
        if (c >= 0 && u_isUWhiteSpace(c)) {
            blanc_en_attente = !sortie.empty();
            continue;
        }
        if (blanc_en_attente) sortie += ' ';
        blanc_en_attente = false;
        sortie.append(texte.substr(static_cast<std::size_t>(debut), static_cast<std::size_t>(i - debut)));
    }
    return sortie;
}

std::size_t nombre_caracteres(std::string_view texte) {
    std::size_t n = 0;
    for (char c : texte)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return n;
}

std::string debut_caracteres(std::string_view texte, std::size_t n) {
    std::size_t vus = 0;
    for (std::size_t i = 0; i < texte.size(); ++i) {
        if ((static_cast<unsigned char>(texte[i]) & 0xC0) == 0x80) continue;
        if (vus++ == n) return std::string(texte.substr(0, i));
    }
    return std::string(texte);
}

std::string tronquer_avec_points(std::string_view texte, std::size_t n) {
    if (n == 0 || nombre_caracteres(texte) <= n) return std::string(texte);
    return debut_caracteres(texte, n) + "…";
}

std::vector<std::string_view> lignes_du_texte(std::string_view texte) {
    std::vector<std::string_view> lignes;
    while (true) {
        const auto fin = texte.find('\n');
        std::string_view ligne = texte.substr(0, fin);
        if (fin != std::string_view::npos && !ligne.empty() && ligne.back() == '\r') ligne.remove_suffix(1);
        lignes.push_back(ligne);
        if (fin == std::string_view::npos) return lignes;
        texte.remove_prefix(fin + 1);
    }
}

std::string joindre(const std::vector<std::string>& items, std::string_view separateur) {
    std::string texte;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i) texte += separateur;
        texte += items[i];
    }
    return texte;
}

std::string utf8_avec_remplacement(std::string_view octets) {
    std::string sortie;
    icu::UnicodeString::fromUTF8(icu::StringPiece(octets.data(), static_cast<int32_t>(octets.size())))
        .toUTF8String(sortie);
    return sortie;
}

std::string extrait_pour_message(std::string_view octets, std::size_t max_caracteres) {
    const auto* o = reinterpret_cast<const std::uint8_t*>(octets.data());
    // Only as much of a huge input as the cut can need is ever looked at.
    const auto taille = static_cast<std::int32_t>(std::min<std::size_t>(octets.size(), 4 * max_caracteres + 4));
    std::string sortie;
    std::size_t compte = 0;
    for (std::int32_t i = 0; i < taille;) {
        if (compte == max_caracteres) {
            sortie += "…";
            return sortie;
        }
        UChar32 c = 0;
        U8_NEXT(o, i, taille, c);
        const bool saut = c == 0x2028 || c == 0x2029 || c == 0x85;
        if (c < 0 || u_iscntrl(c) || saut) c = 0xFFFD;
        char tampon[4];
        std::int32_t n = 0;
        U8_APPEND_UNSAFE(tampon, n, c);
        sortie.append(tampon, static_cast<std::size_t>(n));
        ++compte;
    }
    if (static_cast<std::size_t>(taille) < octets.size()) sortie += "…";
    return sortie;
}

}  // namespace tarvik
