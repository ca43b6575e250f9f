// Month arithmetic on YYYY-MM-DD texts through the household's day reader,
// so that both agree on which texts are days.
#include "moteur/objets/aides.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "moteur/commun/horloge.h"
#include "moteur/foyer/articles_sac.h"
#include "moteur/foyer/reglages.h"

namespace tarvik::objets {

namespace {

using foyer::ChiffresDate;
using foyer::chiffres_de_date;

std::optional<std::string> decaler(const ChiffresDate& chiffres, std::int64_t mois) {
    if (mois < 0) return std::nullopt;
    constexpr std::int64_t derniere_annee = 9999;  // a date writes its year on four digits
    if (mois > (derniere_annee + 1) * 12) return std::nullopt;
    const std::int64_t k = chiffres.annee * 12 + (chiffres.mois - 1) + mois;
    const std::int64_t annee_cible = k / 12, mois_cible = k % 12 + 1;
    if (annee_cible > derniere_annee) return std::nullopt;
    const auto jour = std::min(chiffres.jour, jours_du_mois(annee_cible, mois_cible));
    return foyer::texte_date_civile(static_cast<int>(annee_cible), static_cast<unsigned>(mois_cible),
                                    static_cast<unsigned>(jour));
}

// "AAAA-MM-JJ" in digits, the way every stored date is written.
std::optional<ChiffresDate> date_ecrite(std::string_view texte) {
    if (texte.size() != 10 || texte[4] != '-' || texte[7] != '-') return std::nullopt;
    return chiffres_de_date(texte);
}

bool est_un_jour(const ChiffresDate& c) {
    return c.mois >= 1 && c.mois <= 12 && c.jour >= 1 && c.jour <= jours_du_mois(c.annee, c.mois);
}

}  // namespace

std::int64_t jours_depuis_epoque(const Horloge& horloge) { return foyer::jour_de(horloge); }

std::optional<std::int64_t> lire_date_reelle(std::string_view texte) {
    if (const auto ecrite = date_ecrite(texte)) {
        if (!est_un_jour(*ecrite)) return std::nullopt;
        return foyer::lire_date_iso(texte);
    }
    const auto jour = foyer::lire_date_iso(texte);
    // The day reader rolls 02-30 over into March and ignores what follows the
    // tenth character; a typed date must write back as itself.
    if (!jour || foyer::texte_du_jour(*jour) != texte) return std::nullopt;
    return jour;
}

std::optional<std::string> ajouter_mois(std::string_view date, std::int64_t mois) {
    // Only a digit-written day writes back as itself: any other text that
    // names one has a year outside 0-9999, which no date here can carry.
    const auto ecrite = date_ecrite(date);
    if (!ecrite || !est_un_jour(*ecrite)) return std::nullopt;
    return decaler(*ecrite, mois);
}

std::optional<std::string> date_un_an_apres(std::string_view date) {
    if (!foyer::lire_date_iso(date)) return std::nullopt;
    const auto chiffres = chiffres_de_date(date);
    if (!chiffres) return std::nullopt;
    return decaler(*chiffres, 12);
}

std::string nombre_decimal_court(double valeur) {
    if (std::isnan(valeur)) return "NaN";
    char tampon[32];
    return std::string(tampon, std::to_chars(tampon, tampon + sizeof tampon, valeur).ptr);
}

}  // namespace tarvik::objets
