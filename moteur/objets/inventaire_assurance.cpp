/*
 * Turns free text into a file name stem, then writes the rows as CSV and, on request, a printable
 * page of the same rows beside it. The separator is checked before the disk is touched. Folder
 * creation, clean-up and both writes share one try block, so an Erreur from them leaves reduced to
 * its last message. The path handed back is the CSV's, even when two files were written.
 */
#include "moteur/objets/inventaire_assurance.h"

#include <unicode/utf8.h>

#include "moteur/commun/csv.h"
#include "moteur/commun/erreur.h"
#include "moteur/commun/fichiers.h"
#include "moteur/commun/texte.h"

namespace tarvik::objets {

// For example "(Lot 3)" becomes "-Lot-3-" and then "Lot-3"; dashes inside the stem are not merged.
std::string souche_fichier(std::string_view nom) {
    const auto* octets = reinterpret_cast<const std::uint8_t*>(nom.data());
    const auto taille = static_cast<std::int32_t>(std::min<std::size_t>(nom.size(), INT32_MAX));
    std::string souche;
    std::int32_t i = 0;
    for (int n = 0; n < 80 && i < taille; ++n) {
        const std::int32_t debut = i;
        UChar32 c = 0;
        // Advances i by at least one byte and gives a negative c for malformed UTF-8, so the loop
        // ends and bad bytes turn into a dash.
        U8_NEXT(octets, i, taille, c);
        if (c >= 0 && est_alphanumerique(static_cast<char32_t>(c)))
            souche.append(nom.substr(static_cast<std::size_t>(debut), static_cast<std::size_t>(i - debut)));
        else
            souche += '-';
    }
    const auto debut = souche.find_first_not_of('-');
    // Without this return, substr would be given npos as its start and throw.
    if (debut == std::string::npos) return "";
    return souche.substr(debut, souche.find_last_not_of('-') - debut + 1);
}

std::filesystem::path exporter_inventaire_assurance(const std::filesystem::path& exports, std::string_view nom,
                                                    const std::vector<std::vector<std::string>>& lignes,
                                                    std::string_view separateur, const Horloge& horloge,
                                                    const InventaireImprimable* imprimable) {
    if (separateur != "," && separateur != ";") throw Erreur("séparateur de CSV inconnu");
    // front() is the whole separator here, since the check above leaves only one-character values.
    const std::string contenu = "\xEF\xBB\xBF" + texte_csv(lignes, separateur.front());
    const auto chemin = exports / (souche_fichier(nom) + "-" + date_du_jour_utc(horloge) + ".csv");
    try {
        creer_dossiers_prives(exports);
        effacer_fichiers_provisoires(exports);
        ecrire_fichier_atomique(chemin, octets_de(contenu), ModeFichier::prive);
        if (imprimable) {
            // A copy, because the caller's page is const. Its rows are replaced by those of the
            // CSV so that the two files agree, and ";" goes with a decimal comma, "," with a
            // point.
            auto page = *imprimable;
            page.lignes = lignes;
            page.decimale = separateur == ";" ? ',' : '.';
            auto fods = chemin;
            fods.replace_extension(".fods");
            // If this write throws, the CSV written above is not removed.
            ecrire_fichier_atomique(fods, octets_de(inventaire_imprimable_fods(page)), ModeFichier::prive);
        }
    } catch (const Erreur& e) {
        // The system's own words: the context would only repeat the path.
        const auto& cause = e.messages().back();
        throw cause.anglais ? Erreur(cause.francais, *cause.anglais) : Erreur(cause.francais);
    }
    return chemin;
}

}  // namespace tarvik::objets
