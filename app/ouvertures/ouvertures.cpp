/*
 * Turns the URLs given to the application into queue entries, then hands them to the interface by
 * id. recevoir_ouvertures locks the state and lets mettre_en_file sort each URL into a link, a
 * known kind of file or nothing. The queue and the map of paths have separate lives:
 * prendre_ouvertures empties the first, while a path stays readable by lire_ouverture until
 * oublier_ouverture drops it. One mutex guards both and is held for work in memory only; file
 * reading, deletion and the event come after its release.
 */
#include "app/ouvertures/ouvertures.h"

#include <algorithm>
#include <cctype>

#include "moteur/commun/erreur.h"
#include "moteur/commun/fichiers.h"
#include "moteur/commun/texte.h"

namespace tarvik::app {

namespace {

std::string minuscules_ascii(std::string_view texte) {
    std::string s(texte);
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

int hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// One pass only: the digits of an escape are skipped once read, so "%2541" gives "%41", not "A".
// An escape that is cut short or has a bad digit stays as written, as in "100%" or "%zz".
std::string decoder_pourcent(std::string_view texte) {
    std::string s;
    for (std::size_t i = 0; i < texte.size(); ++i) {
        if (texte[i] == '%' && i + 2 < texte.size() && hex(texte[i + 1]) >= 0 && hex(texte[i + 2]) >= 0) {
            s += static_cast<char>(hex(texte[i + 1]) * 16 + hex(texte[i + 2]));
            i += 2;
        } else {
            s += texte[i];
        }
    }
    return s;
}

struct Url {
    std::string schema;
    std::optional<std::string> hote;  // present when the URL has an authority
    std::string chemin;               // without query and fragment
    std::string lien;                 // the URL as a URL parser writes it back
};

// Schemes whose URLs have a host and a path: there a URL parser reads '\'
// as '/', so the host seen here must end where it ends for the parser.
bool est_special(std::string_view schema) { return schema == "https" || schema == "http" || schema == "file"; }

bool est_schema(std::string_view texte) {
    if (texte.empty() || !std::isalpha(static_cast<unsigned char>(texte.front()))) return false;
    return std::all_of(texte.begin(), texte.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
    });
}

// What a URL parser does before anything else: leading and trailing
// control characters and spaces go, tabs and line breaks anywhere too.
std::string nettoyer(std::string_view texte) {
    while (!texte.empty() && static_cast<unsigned char>(texte.front()) <= 0x20) texte.remove_prefix(1);
    while (!texte.empty() && static_cast<unsigned char>(texte.back()) <= 0x20) texte.remove_suffix(1);
    std::string s;
    for (const char c : texte)
        if (c != '\t' && c != '\n' && c != '\r') s += c;
    return s;
}

std::optional<Url> decouper(std::string_view brut) {
    const std::string texte = nettoyer(brut);
    const std::size_t deux_points = texte.find(':');
    if (deux_points == std::string::npos || !est_schema(std::string_view(texte).substr(0, deux_points)))
        return std::nullopt;
    Url u;
    u.schema = minuscules_ascii(texte.substr(0, deux_points));
    std::string reste = texte.substr(deux_points + 1);
    const std::size_t fin_chemin = std::min(reste.find_first_of("?#"), reste.size());
    // Split off before the backslashes are replaced, so that a '\' in the query or fragment stays
    // as it came.
    const std::string suite = reste.substr(fin_chemin);  // query and fragment, as they came
    reste.resize(fin_chemin);
    if (!est_special(u.schema)) {
        u.chemin = reste;
        u.lien = u.schema + ":" + reste + suite;
        return u;
    }
    std::replace(reste.begin(), reste.end(), '\\', '/');
    std::string_view r = reste;
    if (u.schema == "file") {
        if (r.starts_with("//")) {
            r.remove_prefix(2);
            const std::size_t fin = std::min(r.find('/'), r.size());
            u.hote = minuscules_ascii(r.substr(0, fin));
            r.remove_prefix(fin);
        } else {
            u.hote = "";  // "file:/path": no host
        }
    } else {
        while (r.starts_with('/')) r.remove_prefix(1);
        const std::size_t fin = std::min(r.find('/'), r.size());
        // The host is what follows the last '@' and precedes the port: "a@b@Hote:443" gives
        // "hote".
        std::string_view autorite = r.substr(0, fin);
        if (const std::size_t arobase = autorite.rfind('@'); arobase != std::string_view::npos)
            autorite.remove_prefix(arobase + 1);
        // A bracketed IPv6 host holds colons of its own, so it is kept whole.
        if (!autorite.starts_with('[')) autorite = autorite.substr(0, autorite.find(':'));
        u.hote = minuscules_ascii(autorite);
        r.remove_prefix(fin);
    }
    u.chemin = std::string(r);
    u.lien = u.schema + "://" + *u.hote + u.chemin + suite;
    return u;
}

bool est_lien(const Url& u, std::string_view domaine) {
    if (u.schema == "tarvik") return true;
    if (u.schema != "https" || domaine.empty() || !u.hote) return false;
    const std::string d = minuscules_ascii(domaine);
    if (*u.hote != d && *u.hote != "www." + d) return false;
    std::string_view chemin = u.chemin;
    while (chemin.ends_with('/')) chemin.remove_suffix(1);
    return chemin == "/lier";
}

}  // namespace

nlohmann::ordered_json vers_json(const Ouverture& o) {
    nlohmann::ordered_json j;
    j["id"] = o.id;
    j["genre"] = o.genre;
    j["nom"] = o.nom;
    if (o.lien) j["lien"] = *o.lien;
    return j;
}

std::size_t mettre_en_file(EtatOuvertures& etat, const std::vector<std::string>& urls, std::string_view domaine) {
    std::size_t ajoutes = 0;
    for (const std::string& texte : urls) {
        const std::string id = std::to_string(++etat.compteur);
        const auto url = decouper(texte);
        if (!url) continue;
        if (est_lien(*url, domaine)) {
            etat.file.push_back({id, "", url->lien, "lien"});
            ++ajoutes;
            continue;
        }
        // Only files of this machine pass: the host must be empty or "localhost". One such as
        // "serveur" names another machine and is skipped.
        if (url->schema != "file" || !url->hote || (!url->hote->empty() && *url->hote != "localhost") ||
            !url->chemin.starts_with('/'))
            continue;
        const std::string chemin = decoder_pourcent(url->chemin);
        // An escaped NUL would end the path where the file is opened, after
        // the extension was checked on the whole name.
        if (chemin.find('\0') != std::string::npos) continue;
        // The path starts with '/', so rfind finds one. The name is cut from the decoded path: an
        // escaped "%2F" therefore separates folders here just as it does when the file is opened.
        const std::string_view nom_brut = std::string_view(chemin).substr(chemin.rfind('/') + 1);
        if (nom_brut.empty() || nom_brut == "." || nom_brut == "..") continue;
        const std::size_t point = nom_brut.rfind('.');
        // A leading dot alone makes no extension: ".gpx" is skipped, while "trace.v2.GPX" is taken
        // as gpx.
        if (point == std::string_view::npos || point == 0) continue;
        const std::string extension = minuscules_ascii(nom_brut.substr(point + 1));
        const char* genre = extension == "tarvik" ? "sauvegarde" : extension == "gpx" ? "gpx" : nullptr;
        if (!genre) continue;
        // The path keeps the decoded bytes, so that the file is found on disk. The name alone goes
        // through the UTF-8 replacement, because nlohmann::json throws by default when it writes
        // out a string that is not valid UTF-8.
        etat.fichiers[id] = {std::filesystem::path(chemin), false};
        etat.file.push_back({id, utf8_avec_remplacement(nom_brut), std::nullopt, genre});
        ++ajoutes;
    }
    return ajoutes;
}

void recevoir_ouvertures(const Etats& etats, PontInterface* pont, const std::vector<std::string>& urls,
                         std::string_view domaine) {
    auto etat = etats.chercher<EtatOuvertures>();
    if (!etat) return;
    std::size_t ajoutes;
    {
        std::lock_guard verrou(etat->mutex);
        ajoutes = mettre_en_file(*etat, urls, domaine);
    }
    // Emitted once the lock is released: std::mutex is not recursive, so a handler that took the
    // queue at once on this thread would block on it.
    if (ajoutes && pont) pont->emettre("ouverture", nullptr);
}

std::string_view domaine_liens() { return TARVIK_DOMAINE_LIENS; }

nlohmann::ordered_json prendre_ouvertures(EtatOuvertures& etat) {
    std::deque<Ouverture> prises;
    {
        std::lock_guard verrou(etat.mutex);
        // The swap takes the whole queue in one step, so two calls at once cannot return the same
        // item, and the JSON is built without holding up new arrivals.
        prises.swap(etat.file);
    }
    auto liste = nlohmann::ordered_json::array();
    for (const Ouverture& o : prises) liste.push_back(vers_json(o));
    return liste;
}

std::vector<std::uint8_t> lire_ouverture(EtatOuvertures& etat, std::string_view id) {
    std::filesystem::path chemin;
    {
        std::lock_guard verrou(etat.mutex);
        const auto it = etat.fichiers.find(id);
        if (it == etat.fichiers.end()) throw Erreur("Fichier ouvert introuvable.");
        // Copied under the lock, since oublier_ouverture may erase the entry while the file is
        // being read.
        chemin = it->second.first;
    }
    try {
        return lire_fichier(chemin, taille_max_ouverture);
    } catch (const Erreur& e) {
        // The cause alone: "lecture de <path>" would repeat what the sentence says.
        const auto& messages = e.messages();
        throw Erreur("Lecture du fichier ouvert : " + (messages.empty() ? std::string(e.what()) : messages.back().francais));
    }
}

void oublier_ouverture(EtatOuvertures& etat, std::string_view id) {
    std::optional<std::filesystem::path> a_effacer;
    {
        std::lock_guard verrou(etat.mutex);
        const auto it = etat.fichiers.find(id);
        if (it == etat.fichiers.end()) return;
        // Copied before the erase destroys it. With a false flag only the entry goes and the file
        // on disk stays.
        if (it->second.second) a_effacer = it->second.first;
        etat.fichiers.erase(it);
    }
    if (a_effacer) {
        std::error_code ignore;
        std::filesystem::remove(*a_effacer, ignore);
    }
}

}  // namespace tarvik::app
