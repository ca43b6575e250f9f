/*
 * Carries out the `systeme` commands by name: arguments are read first, then the command acts,
 * answers a fixed value or throws its refusal. Only `reveler` and `choisir_dossier` reach the
 * desktop, through the BureauSysteme they are given. The two commands that take an export's path
 * pass it through verifier_fichier_export before anything else.
 */
#include "plugins/systeme/systeme.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "moteur/commun/erreur.h"

namespace tarvik::app {

namespace {

// The size must equal the number of names: a missing one would leave an empty view, and
// est_commande_systeme would then accept an empty name. A name added here also needs its branch in
// executer_commande_systeme.
constexpr std::array<std::string_view, 9> noms_systeme{"taire",    "parler",   "reglages_voix", "imprimer",
                                                       "position", "suivi_gps", "reveler",      "choisir_dossier",
                                                       "enregistrer_copie"};

// The system's resolution of a path, as realpath gives it: every link and
// "." or ".." resolved, the file existing. Nothing for any failure.
std::optional<fs::path> resolu(const std::string& chemin) {
    // c_str() would end at the first NUL, so another path than the one received would be resolved.
    if (chemin.find('\0') != std::string::npos) return std::nullopt;
    char tampon[PATH_MAX];
    if (!::realpath(chemin.c_str(), tampon)) return std::nullopt;
    return fs::path(tampon);
}

// An optional list of texts: absent or null is nothing.
void liste_de_textes_optionnelle(const Arguments& a, std::string_view cle) {
    // Called for its check alone; the list is not kept. An empty array passes.
    const auto valeur = a.optionnel<nlohmann::json>(cle);
    if (!valeur) return;
    const bool textes = valeur->is_array() && std::all_of(valeur->begin(), valeur->end(),
                                                          [](const nlohmann::json& v) { return v.is_string(); });
    if (!textes) throw a.invalide(cle, "liste de textes attendue", "list of texts expected");
}

}  // namespace

// With exports in /d/exports, "/d/exports/../x" resolves to /d/x and is refused, as is
// /d/exports/sub/a, whose parent is `sub`. A link is judged by its target.
fs::path verifier_fichier_export(const std::string& chemin, const fs::path& dossier_exports) {
    const auto fichier = resolu(chemin);
    if (!fichier) throw Erreur("« " + chemin + " » est introuvable.");
    const auto exports = resolu(dossier_exports.string());
    struct stat info {};
    const bool regulier = ::stat(fichier->c_str(), &info) == 0 && S_ISREG(info.st_mode);
    // An exports folder that does not resolve refuses every file.
    if (!exports || fichier->parent_path() != *exports || !regulier) throw Erreur(refus_hors_exports);
    return *fichier;
}

bool est_commande_systeme(std::string_view commande) {
    return std::find(noms_systeme.begin(), noms_systeme.end(), commande) != noms_systeme.end();
}

// Most values read here are dropped: the reads come first so that an argument error is reported
// ahead of the command's own refusal.
Resultat executer_commande_systeme(std::string_view commande, const Arguments& a, const std::string& vue,
                                   const BureauSysteme& bureau) {
    using nlohmann::json;
    if (commande == "taire") {
        a.optionnel<bool>("oublier");
        return json(nullptr);
    }
    if (commande == "parler") {
        a.requis<std::string>("texte");
        liste_de_textes_optionnelle(a, "morceaux");
        a.optionnel<std::string>("langue");
        a.optionnel<double>("vitesse");
        a.optionnel<std::uint32_t>("debut");
        a.optionnel<json>("media");
        a.optionnel<bool>("arretFinChapitre");
        a.optionnel<std::uint64_t>("arretDansMs");
        throw Erreur(refus_parler);
    }
    if (commande == "reglages_voix") throw Erreur(refus_reglages_voix);
    if (commande == "imprimer") {
        // The page prints itself: the shell opens the print dialog for window.print().
        a.requis<std::string>("titre");
        a.optionnel<std::string>("format");
        a.optionnel<bool>("paysage");
        throw Erreur(refus_imprimer);
    }
    if (commande == "position") throw Erreur(refus_position);
    if (commande == "suivi_gps") {
        a.requis<bool>("actif");
        a.optionnel<std::uint64_t>("intervalleMs");
        a.optionnel<double>("distanceMinM");
        a.optionnel<bool>("arrierePlan");
        a.optionnel<std::string>("titre");
        // The answer is the same whether `actif` asked to start or to stop: no native tracking
        // runs.
        return json{{"natif", false}, {"actif", false}};
    }
    if (commande == "reveler") {
        // Outside the try block, so a refused path keeps its own message without the prefix about
        // opening the folder.
        const fs::path fichier = verifier_fichier_export(a.requis<std::string>("chemin"), bureau.dossier_exports());
        try {
            bureau.ouverture->montrer_fichier(fichier);
        } catch (const Erreur& e) {
            throw Erreur("Le dossier des exports ne s'ouvre pas : " + std::string(e.what()));
        }
        return json(nullptr);
    }
    if (commande == "choisir_dossier") {
        if (!bureau.vues) throw Erreur(refus_choisir_dossier);
        const auto dossier = bureau.vues->choisir_dossier(vue);
        // No folder returned gives a JSON null, not an error.
        return dossier ? json(*dossier) : json(nullptr);
    }
    if (commande == "enregistrer_copie") {
        // The path is checked although no copy follows: a bad one gets its own error, a good one
        // the reminder that the export is already in its folder.
        verifier_fichier_export(a.requis<std::string>("chemin"), bureau.dossier_exports());
        throw Erreur(refus_copie_export);
    }
    throw Erreur("commande inconnue : " + std::string(commande));
}

}  // namespace tarvik::app
