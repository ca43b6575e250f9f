// Numbers in texts.
#include "moteur/assistant/nombres_textes.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>

#include "moteur/commun/motifs.h"
#include "moteur/commun/texte.h"
#include "moteur/preparation/numeros_urgence.h"

namespace tarvik::assistant {

namespace {

struct MotNombre {
    std::string_view mot;
    std::uint32_t valeur;
};

template <std::size_t N>
std::optional<std::uint32_t> chercher(const MotNombre (&table)[N], std::string_view mot) {
    for (const auto& m : table)
        if (m.mot == mot) return m.valeur;
    return std::nullopt;
}

constexpr MotNombre composes_fixes[] = {{"dix-sept", 17},     {"dix-huit", 18},     {"dix-neuf", 19},
                                        {"soixante-dix", 70}, {"quatre-vingt", 80}, {"quatre-vingts", 80},
                                        {"quatre-vingt-dix", 90}};
constexpr MotNombre dizaines_anglaises[] = {{"twenty", 20}, {"thirty", 30},  {"forty", 40},  {"fifty", 50},
                                            {"sixty", 60},  {"seventy", 70}, {"eighty", 80}, {"ninety", 90}};
constexpr MotNombre unites_anglaises[] = {{"one", 1}, {"two", 2},   {"three", 3}, {"four", 4}, {"five", 5},
                                          {"six", 6}, {"seven", 7}, {"eight", 8}, {"nine", 9}};
constexpr MotNombre unites_francaises[] = {{"un", 1},  {"une", 1},  {"deux", 2}, {"trois", 3}, {"quatre", 4},
                                           {"cinq", 5}, {"six", 6}, {"sept", 7}, {"huit", 8},  {"neuf", 9}};
// After "quatre-vingt-" (80) and "soixante-" (60).
constexpr MotNombre suites_vingt[] = {{"un", 1},       {"une", 1},       {"deux", 2},      {"trois", 3},
                                      {"quatre", 4},   {"cinq", 5},      {"six", 6},       {"sept", 7},
                                      {"huit", 8},     {"neuf", 9},      {"dix", 10},      {"onze", 11},
                                      {"douze", 12},   {"treize", 13},   {"quatorze", 14}, {"quinze", 15},
                                      {"seize", 16},   {"dix-sept", 17}, {"dix-huit", 18}, {"dix-neuf", 19}};
constexpr MotNombre suites_soixante[] = {{"un", 1},         {"une", 1},       {"deux", 2},      {"trois", 3},
                                         {"quatre", 4},     {"cinq", 5},      {"six", 6},       {"sept", 7},
                                         {"huit", 8},       {"neuf", 9},      {"onze", 11},     {"douze", 12},
                                         {"treize", 13},    {"quatorze", 14}, {"quinze", 15},   {"seize", 16},
                                         {"dix-sept", 17},  {"dix-huit", 18}, {"dix-neuf", 19}};
constexpr MotNombre dizaines_francaises[] = {{"vingt", 20}, {"trente", 30}, {"quarante", 40}, {"cinquante", 50}};

std::string_view sans_prefixe(std::string_view texte, std::string_view prefixe, bool& trouve) {
    trouve = texte.substr(0, prefixe.size()) == prefixe;
    return trouve ? texte.substr(prefixe.size()) : texte;
}

// Calls `f(debut, fin, caractere)` for each UTF-8 character (U+FFFD style
// negative value for a bad sequence), with its byte range.
template <class F>
void parcourir(std::string_view texte, F&& f) {
    const auto* octets = reinterpret_cast<const std::uint8_t*>(texte.data());
    const auto taille = static_cast<std::int32_t>(texte.size());
    for (std::int32_t i = 0; i < taille;) {
        UChar32 c = 0;
        const std::int32_t avant = i;
        U8_NEXT(octets, i, taille, c);
        f(static_cast<std::size_t>(avant), static_cast<std::size_t>(i), c);
    }
}

const Motif& motif_citation_marqueur() {
    static const Motif m(R"(\[\d+(?:\s*[,;-]\s*\d+)*(?:\]|\s*\z))");
    return m;
}

}  // namespace

std::optional<std::uint32_t> mots_nombres(std::string_view mot) {
    const auto tiret = mot.find('-');
    if (tiret == std::string_view::npos) return std::nullopt;
    if (auto v = chercher(composes_fixes, mot)) return v;
    // English: a tens word, then a unit as the whole rest.
    if (auto d = chercher(dizaines_anglaises, mot.substr(0, tiret)))
        if (auto u = chercher(unites_anglaises, mot.substr(tiret + 1))) return *d + *u;
    bool trouve = false;
    if (auto reste = sans_prefixe(mot, "quatre-vingt-", trouve); trouve) {
        if (auto s = chercher(suites_vingt, reste)) return 80 + *s;
        return std::nullopt;
    }
    if (auto reste = sans_prefixe(mot, "soixante-", trouve); trouve) {
        bool et = false;
        reste = sans_prefixe(reste, "et-", et);
        if (auto s = chercher(suites_soixante, reste)) return 60 + *s;
        return std::nullopt;
    }
    if (auto d = chercher(dizaines_francaises, mot.substr(0, tiret))) {
        bool et = false;
        const auto reste = sans_prefixe(mot.substr(tiret + 1), "et-", et);
        if (auto u = chercher(unites_francaises, reste)) return *d + *u;
    }
    return std::nullopt;
}

std::vector<NombreTrouve> reperer_nombres(std::string_view texte) {
    static const Motif chiffres(
        R"(\d{1,3}(?:[ \x{a0}\x{202f}]\d{3})+(?:,\d+)?|\d{1,3}(?:,\d{3})+\.\d+|\d{1,3}(?:,\d{3}){2,}|\d+(?:[.,]\d+)?)");
    std::vector<NombreTrouve> trouves;
    for (const auto& c : chiffres.toutes(texte))
        trouves.push_back({valeur_nombre(texte.substr(c.debut, c.fin - c.debut)), c.fin});

    const auto mot_trouve = [&](std::string_view mot) {
        const auto debut = mot.find_first_not_of('-');
        if (debut == std::string_view::npos) return;
        mot = mot.substr(debut, mot.find_last_not_of('-') - debut + 1);
        if (const auto v = mots_nombres(mot)) {
            trouves.push_back({{std::to_string(*v)}, std::nullopt});
            return;
        }
        std::size_t p = 0;
        while (true) {
            const auto tiret = mot.find('-', p);
            const auto piece = mot.substr(p, tiret == std::string_view::npos ? std::string_view::npos : tiret - p);
            if (const auto v = doses::mot_nombre(piece)) trouves.push_back({{std::to_string(*v)}, std::nullopt});
            if (tiret == std::string_view::npos) break;
            p = tiret + 1;
        }
    };
    // Words: runs of alphabetic characters and "-" of the lower-cased text.
    const std::string bas = minuscules(texte);
    std::optional<std::size_t> debut_mot;
    parcourir(bas, [&](std::size_t debut, std::size_t, UChar32 c) {
        const bool du_mot = c == '-' || (c >= 0 && u_isUAlphabetic(c));
        if (du_mot && !debut_mot) debut_mot = debut;
        if (!du_mot && debut_mot) {
            mot_trouve(std::string_view(bas).substr(*debut_mot, debut - *debut_mot));
            debut_mot.reset();
        }
    });
    if (debut_mot) mot_trouve(std::string_view(bas).substr(*debut_mot));
    return trouves;
}

std::set<std::string> nombres_du_texte(std::string_view texte) {
    std::set<std::string> formes;
    for (auto& n : reperer_nombres(texte)) formes.insert(n.variantes.begin(), n.variantes.end());
    return formes;
}

std::vector<std::string> chiffres_non_sources(foyer::Territoire territoire, std::string_view source,
                                              std::string_view genere) {
    auto sources = nombres_du_texte(source);
    for (const auto& n : preparation::numeros_urgence(territoire))
        if (n.numero.find('-') == std::string_view::npos) sources.merge(nombres_du_texte(n.numero));
    std::vector<std::string> absents;
    for (const auto& forme : nombres_du_texte(regex_citations(genere)))
        if (!sources.count(forme)) absents.push_back(forme);
    return absents;
}

std::string masquer_nombres(std::string_view texte) {
    static const Motif motif = [] {
        std::string mots;
        for (const auto& m : doses::mots_nombres()) mots += (mots.empty() ? "" : "|") + std::string(m.mot);
        return Motif(R"(\[\d+(?:\s*[,;-]\s*\d+)*\]|\d+(?:[ \x{a0}\x{202f}.,]\d+)*|\b(?:)" + mots + R"()s?\b)",
                     Motif::sans_casse);
    }();
    std::string sortie;
    std::size_t position = 0;
    for (const auto& c : motif.toutes(texte)) {
        sortie.append(texte.substr(position, c.debut - position));
        if (texte[c.debut] == '[')
            sortie.append(texte.substr(c.debut, c.fin - c.debut));
        else
            sortie += "…";
        position = c.fin;
    }
    sortie.append(texte.substr(position));
    return sortie;
}

bool correspond_au_motif(std::string_view texte, std::string_view motif) {
    static std::mutex verrou;
    static std::map<std::string, std::unique_ptr<Motif>, std::less<>> compiles;
    const Motif* m = nullptr;
    {
        std::lock_guard v(verrou);
        auto it = compiles.find(motif);
        if (it == compiles.end())
            it = compiles.emplace(std::string(motif), std::make_unique<Motif>(std::string(motif))).first;
        m = it->second.get();
    }
    return m->cherche(texte);
}

std::string regex_citations(std::string_view texte) {
    static const Motif prefixe(R"(^[ \t]*(?:#+[ \t]*)?(?:\*\*)?\d+[.)](?:\*\*)?[ \t])", Motif::multiligne);
    return prefixe.remplacer_tout(motif_citation_marqueur().remplacer_tout(texte, ""), "");
}

}  // namespace tarvik::assistant
