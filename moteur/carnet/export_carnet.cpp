// The logbook export: fixed texts in the interface language, incident titles
// as listed, positions with five decimals. Written with mode 0600 under a
// name no earlier export holds.
#include "moteur/carnet/export_carnet.h"

#include <algorithm>
#include <charconv>

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "moteur/commun/fichiers.h"
#include "moteur/commun/texte.h"

namespace tarvik::carnet {

namespace {

// The views point at string literals, which live as long as the program.
struct Libelle {
    std::string_view code, francais, anglais;
};

// Looked up by exact code, so the order here does not matter, but the codes must match those of
// categories_carnet. A category added there and not here would be printed as its raw code.
constexpr Libelle libelles[] = {
    {"evenement", "Évènement", "Incident"}, {"decision", "Décision", "Decision"}, {"sante", "Santé", "Health"},
    {"ressources", "Ressources", "Resources"}, {"radio", "Radio", "Radio"},       {"meteo", "Météo", "Weather"},
};

std::string libelle(std::string_view code, bool fr) {
    for (const auto& l : libelles)
        if (l.code == code) return std::string(fr ? l.francais : l.anglais);
    // Can be reached through the filter heading, since the filter's category is not checked
    // against the list.
    return std::string(code);
}

std::string majuscules(const std::string& texte) {
    auto u = icu::UnicodeString::fromUTF8(icu::StringPiece(texte.data(), static_cast<int32_t>(texte.size())));
    u.toUpper(icu::Locale::getRoot());
    std::string sortie;
    u.toUTF8String(sortie);
    return sortie;
}

// Fixed notation, five decimals, nearest with ties to even.
std::string cinq_decimales(double v) {
    // The longest result is a sign, 309 digits, the point and five decimals, 316 characters in
    // all. 48.856614 gives "48.85661".
    char tampon[400];
    const auto r = std::to_chars(tampon, tampon + sizeof tampon, v, std::chars_format::fixed, 5);
    return std::string(tampon, r.ptr);
}

std::string une_valeur(base::Connexion& connexion, std::string_view sql) {
    auto r = connexion.preparer(sql);
    return r.pas() && !r.est_nul(0) ? r.texte(0) : std::string();
}

void lignes_du_texte(std::string& sortie, std::string_view texte) {
    // Only one final newline is dropped: "a\nb\n" gives two lines, while "a\n\n" gives "a" and one
    // empty line. An empty text still writes one line holding just the indent.
    if (!texte.empty() && texte.back() == '\n') texte.remove_suffix(1);
    std::size_t debut = 0;
    while (true) {
        const auto fin = texte.find('\n', debut);
        auto ligne = texte.substr(debut, fin == std::string_view::npos ? std::string_view::npos : fin - debut);
        if (fin != std::string_view::npos && !ligne.empty() && ligne.back() == '\r') ligne.remove_suffix(1);
        sortie += "  ";
        sortie += ligne;
        sortie += '\n';
        // Tested after the line is written, so that the piece following the last newline is not
        // lost.
        if (fin == std::string_view::npos) break;
        debut = fin + 1;
    }
}

}  // namespace

// Exact comparison: "fr-FR" falls through to selon_langue, which formater_heure_carnet then
// settles from the interface language.
OrdreDate ordre_date_locale(std::string_view locale) {
    if (locale == "fr" || locale == "en-GB") return OrdreDate::jour_mois;
    if (locale == "en-US") return OrdreDate::mois_jour;
    return OrdreDate::selon_langue;
}

std::string formater_heure_carnet(base::Connexion& connexion, std::string_view le, Langue langue, OrdreDate ordre) {
    if (ordre == OrdreDate::selon_langue) ordre = langue == Langue::francais ? OrdreDate::jour_mois : OrdreDate::mois_jour;
    // The 'localtime' modifier takes the stored value as UTC. On a device set to Paris time,
    // "2024-07-01 12:00:00" with the day first gives "01/07/2024 14:00".
    auto r = connexion.preparer("SELECT strftime(?2, ?1, 'localtime')");
    r.lier(1, le).lier(2, std::string_view(ordre == OrdreDate::jour_mois ? "%d/%m/%Y %H:%M" : "%m/%d/%Y %H:%M"));
    if (r.pas() && !r.est_nul(0)) return r.texte(0);
    return std::string(le);
}

std::string texte_export_carnet(base::Connexion& connexion, const FiltreCarnet& filtre, Langue langue, OrdreDate ordre) {
    const bool fr = langue == Langue::francais;
    auto entrees = carnet_recent(connexion, filtre);
    // carnet_recent lists newest first, and the export reads from the oldest.
    std::reverse(entrees.begin(), entrees.end());
    const auto maintenant = formater_heure_carnet(connexion, une_valeur(connexion, "SELECT datetime('now')"), langue, ordre);

    std::string t = fr ? "TARVIK · CARNET DE BORD\n" : "TARVIK · LOGBOOK\n";
    t += (fr ? "Exporté le " : "Exported on ") + maintenant + (fr ? " (heure de l'appareil)\n" : " (device time)\n");
    std::vector<std::string> parts;
    if (filtre.categorie) parts.push_back((fr ? "catégorie " : "category ") + libelle(*filtre.categorie, fr));
    // The heading names a search only if something is left after trimming; a search made of spaces
    // yields no words and filters nothing.
    if (const auto r = rogner_blancs(filtre.recherche); !r.empty())
        parts.push_back(fr ? "recherche « " + r + " »" : "search “" + r + "”");
    if (filtre.evenement) {
        // The same convention as in `passe`: an empty string asks for the entries outside any
        // incident.
        if (filtre.evenement->empty()) parts.push_back(fr ? "hors évènement" : "outside any incident");
        else
            parts.push_back((fr ? "évènement du " : "incident of ") +
                            formater_heure_carnet(connexion, *filtre.evenement, langue, ordre));
    }
    if (!parts.empty()) t += (fr ? "Filtre : " : "Filter: ") + joindre(parts, ", ") + "\n";
    t += std::to_string(entrees.size()) + (fr ? " entrée(s)\n" : " entry(ies)\n");

    bool premiere = true;
    std::optional<std::string> cle_precedente;
    for (const auto& e : entrees) {
        std::optional<std::string> cle;
        if (e.evenement) cle = e.evenement->debut;
        // A heading opens each run of entries with the same incident, so an incident interrupted
        // by an untied entry gets a second heading when it resumes. `premiere` is needed because
        // an untied first entry has an empty key, equal to the initial `cle_precedente`, and would
        // otherwise get no heading.
        if (premiere || cle != cle_precedente) {
            t += "\n";
            if (!e.evenement) t += fr ? "--- Hors évènement ---\n" : "--- Outside any incident ---\n";
            else
                t += "--- " + e.evenement->titre + (fr ? " (début le " : " (started ") +
                     formater_heure_carnet(connexion, e.evenement->debut, langue, ordre) + ") ---\n";
        }
        premiere = false;
        cle_precedente = cle;
        t += formater_heure_carnet(connexion, e.le.value_or(""), langue, ordre) + " · " + majuscules(libelle(e.categorie, fr));
        if (!e.auteur.empty()) t += " · " + e.auteur;
        t += "\n";
        lignes_du_texte(t, e.texte);
        if (e.lat && e.lon)
            t += (fr ? "  Position : " : "  Position: ") + cinq_decimales(*e.lat) + ", " + cinq_decimales(*e.lon) + "\n";
    }
    return t;
}

std::filesystem::path exporter_carnet(base::Connexion& connexion, const FiltreCarnet& filtre, Langue langue,
                                      const std::filesystem::path& dossier, OrdreDate ordre) {
    // The whole text is built before the folder is created, so an error while reading the logbook
    // leaves nothing on disk.
    const std::string texte = texte_export_carnet(connexion, filtre, langue, ordre);
    const std::string minute = une_valeur(connexion, "SELECT strftime('%Y-%m-%d-%H%M', 'now', 'localtime')");
    creer_dossiers_prives(dossier);
    return deposer_fichier_nouveau(
        dossier,
        [&](unsigned n) {
            // For n = 1 the name has no suffix; n = 2 gives "-2" before ".txt".
            return "carnet-de-bord-" + minute + (n > 1 ? "-" + std::to_string(n) : std::string()) + ".txt";
        },
        octets_de(texte));
}

}  // namespace tarvik::carnet
