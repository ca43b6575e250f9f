#include "moteur/wikipedia/recherche_titres.h"

#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>

#include "moteur/commun/texte.h"
#include "moteur/wikipedia/texte_html.h"

namespace tarvik::wikipedia {

namespace {

// Work items and finished ranges together; past this the expansion stops.
constexpr std::size_t TRAVAUX_MAX = 256;
constexpr std::uint32_t POSITIONS_PAR_PLAGE = 60;

struct Rangee {
    char requete;
    std::string_view titres;
};

// A folded query character and the title characters it stands for, in the
// order they are tried.
constexpr std::array<Rangee, 10> RANGEES{{
    {'a', "aAàÀâÂäÄáÁãÃåÅ"},
    {'c', "cCçÇ"},
    {'e', "eEéÉèÈêÊëË"},
    {'i', "iIîÎïÏíÍìÌ"},
    {'o', "oOôÔöÖóÓòÒõÕøØ"},
    {'u', "uUùÙûÛüÜúÚ"},
    {'y', "yYÿŸýÝ"},
    {'n', "nNñÑ"},
    {'\'', "'’‘ʼ"},
    {' ', " _"},
}};

// Two query characters that one title character may stand for.
constexpr std::array<std::pair<std::string_view, std::string_view>, 3> SEQUENCES{{
    {"oe", "œŒ"},
    {"ae", "æÆ"},
    {"ss", "ß"},
}};

// Full Unicode upper-casing of one character (several characters at times).
std::string majuscules(std::string_view caractere) {
    const auto* octets = reinterpret_cast<const std::uint8_t*>(caractere.data());
    std::int32_t i = 0;
    UChar32 c = 0;
    U8_NEXT(octets, i, static_cast<std::int32_t>(caractere.size()), c);
    if (c < 0) return {};
    UChar source[2];
    std::int32_t n = 0;
    U16_APPEND_UNSAFE(source, n, c);
    UChar majuscule[8];
    UErrorCode statut = U_ZERO_ERROR;
    const std::int32_t m = u_strToUpper(majuscule, 8, source, n, "", &statut);
    if (U_FAILURE(statut)) return {};
    char utf8[32];
    std::int32_t octets_utf8 = 0;
    u_strToUTF8(utf8, sizeof utf8, &octets_utf8, majuscule, m, &statut);
    if (U_FAILURE(statut)) return {};
    return std::string(utf8, static_cast<std::size_t>(octets_utf8));
}

struct Alternative {
    std::string morceau;
    std::size_t consommes;
};

// Every piece of title text that query character k may be written as.
std::vector<Alternative> alternatives(const std::vector<std::string>& requete, std::size_t k) {
    std::vector<Alternative> sortie;
    const std::string& q = requete[k];
    const auto rangee = std::find_if(RANGEES.begin(), RANGEES.end(),
                                     [&](const Rangee& r) { return q.size() == 1 && q[0] == r.requete; });
    if (rangee != RANGEES.end()) {
        for (std::string& c : caracteres_utf8(rangee->titres)) sortie.push_back({std::move(c), 1});
    } else {
        sortie.push_back({q, 1});
        if (std::string m = majuscules(q); !m.empty() && m != q) sortie.push_back({std::move(m), 1});
    }
    if (k + 1 < requete.size())
        for (const auto& [suite, titres] : SEQUENCES)
            if (requete[k] + requete[k + 1] == suite)
                for (std::string& c : caracteres_utf8(titres)) sortie.push_back({std::move(c), 2});
    return sortie;
}

// The first position of [debut, fin) whose title is not below `cle` in
// byte order (the listing is sorted that way).
std::uint32_t premier_non_inferieur(const zim::ArchiveZim& archive, std::uint32_t debut, std::uint32_t fin,
                                    const std::string& cle, CacheTitres& cache) {
    while (debut < fin) {
        const std::uint32_t milieu = debut + (fin - debut) / 2;
        if (titre_a_position(archive, milieu, cache) < cle) debut = milieu + 1;
        else fin = milieu;
    }
    return debut;
}

struct Travail {
    std::string prefixe;
    std::size_t consommes;
    std::uint32_t debut;
    std::uint32_t fin;
};

// The listing positions of the titles that begin with a form of the query,
// at most 60 per form, ascending.
std::vector<std::uint32_t> positions_trouvees(const zim::ArchiveZim& archive, const std::vector<std::string>& requete,
                                              CacheTitres& cache) {
    const std::uint32_t n = archive.liste_titres().positions();
    std::vector<Travail> pile{{"", 0, 0, n}};
    std::vector<std::pair<std::uint32_t, std::uint32_t>> finies;
    while (!pile.empty()) {
        Travail t = std::move(pile.back());
        pile.pop_back();
        if (t.consommes == requete.size()) {
            finies.emplace_back(t.debut, t.fin);
            continue;
        }
        for (const Alternative& a : alternatives(requete, t.consommes)) {
            std::string q = t.prefixe + a.morceau;
            const std::uint32_t bas = premier_non_inferieur(archive, t.debut, t.fin, q, cache);
            if (bas >= t.fin || !titre_a_position(archive, bas, cache).starts_with(q)) continue;
            // 0xFF never occurs in UTF-8: every title beginning with q sorts below q + 0xFF.
            const std::uint32_t haut = premier_non_inferieur(archive, bas, t.fin, q + '\xFF', cache);
            pile.push_back({std::move(q), t.consommes + a.consommes, bas, haut});
        }
        if (pile.size() + finies.size() > TRAVAUX_MAX) break;
    }
    std::vector<std::uint32_t> positions;
    for (const auto& [debut, fin] : finies)
        for (std::uint32_t p = debut; p < std::min(fin, debut + POSITIONS_PAR_PLAGE); ++p) positions.push_back(p);
    std::sort(positions.begin(), positions.end());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    return positions;
}

std::string chemin_article(const zim::ArchiveZim& archive, const zim::EntreeZim& entree) {
    if (archive.espace_contenu() == 'C') return entree.chemin;
    return std::string(1, entree.espace) + "/" + entree.chemin;
}

}  // namespace

std::vector<std::string> caracteres_utf8(std::string_view texte) {
    std::vector<std::string> sortie;
    const auto* octets = reinterpret_cast<const std::uint8_t*>(texte.data());
    const auto taille = static_cast<std::int32_t>(texte.size());
    for (std::int32_t i = 0; i < taille;) {
        const std::int32_t debut = i;
        UChar32 c = 0;
        U8_NEXT(octets, i, taille, c);
        sortie.emplace_back(texte.substr(static_cast<std::size_t>(debut), static_cast<std::size_t>(i - debut)));
    }
    return sortie;
}

nlohmann::ordered_json titre_trouve_json(const TitreTrouve& t) {
    nlohmann::ordered_json j;
    j["chemin"] = t.chemin;
    j["titre"] = t.titre;
    j["redirige_vers"] = t.redirige_vers ? nlohmann::ordered_json(*t.redirige_vers) : nlohmann::ordered_json(nullptr);
    return j;
}

std::string titre_a_position(const zim::ArchiveZim& archive, std::uint32_t position, CacheTitres& cache) {
    if (const auto i = cache.titres.find(position); i != cache.titres.end()) return i->second;
    std::string titre = zim::lire_entree_zim(archive, zim::entree_par_titre(archive, position)).titre;
    ++cache.lectures;
    cache.titres.emplace(position, titre);
    return titre;
}

std::vector<TitreTrouve> chercher_titres_zim(const zim::ArchiveZim& archive, std::string_view texte,
                                             MesureTitres* mesure) {
    const std::vector<std::string> requete = caracteres_utf8(motif_sans_accents(rogner_blancs_vue(texte)));
    if (requete.empty() || archive.liste_titres().positions() == 0) return {};

    CacheTitres cache;
    struct Trouve {
        TitreTrouve t;
        std::string plie;
    };
    std::vector<Trouve> trouves;
    std::uint64_t lectures = 0;
    for (const std::uint32_t position : positions_trouvees(archive, requete, cache)) {
        const zim::EntreeZim e = zim::lire_entree_zim(archive, zim::entree_par_titre(archive, position));
        ++lectures;
        TitreTrouve t{chemin_article(archive, e), e.titre, std::nullopt};
        if (e.genre == zim::GenreEntree::redirection) {
            t.redirige_vers = zim::suivre_redirections_zim(archive, e).chemin;
            ++lectures;
        }
        std::string plie = motif_sans_accents(t.titre);
        trouves.push_back({std::move(t), std::move(plie)});
    }
    if (mesure) mesure->lectures = cache.lectures + lectures;

    std::stable_sort(trouves.begin(), trouves.end(), [](const Trouve& a, const Trouve& b) {
        if (a.plie != b.plie) return a.plie < b.plie;
        if (a.t.redirige_vers.has_value() != b.t.redirige_vers.has_value()) return !a.t.redirige_vers.has_value();
        return a.t.titre < b.t.titre;
    });
    std::vector<TitreTrouve> resultats;
    const Trouve* garde = nullptr;
    const auto cible = [](const TitreTrouve& t) -> const std::string& {
        return t.redirige_vers ? *t.redirige_vers : t.titre;
    };
    for (const Trouve& r : trouves) {
        if (resultats.size() == TITRES_MAX) break;
        // The same target under the same folded title as the result kept before it adds nothing.
        if (garde && garde->plie == r.plie && cible(garde->t) == cible(r.t)) continue;
        resultats.push_back(r.t);
        garde = &r;
    }
    return resultats;
}

}  // namespace tarvik::wikipedia
