// Month arithmetic on YYYY-MM-DD texts through the household's day reader,
// so that both agree on which texts are days.
#include "moteur/objets/aides.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "moteur/foyer/articles_sac.h"
#include "moteur/foyer/reglages.h"

namespace tarvik::objets {

namespace {

// The number written by `chiffres`, or none when one of them is not a digit.
std::optional<std::int64_t> nombre_de_chiffres(std::string_view chiffres) {
    std::int64_t valeur = 0;
    for (char c : chiffres) {
        if (c < '0' || c > '9') return std::nullopt;
        valeur = valeur * 10 + (c - '0');
    }
    return valeur;
}

struct ChiffresDate {
    std::int64_t annee, mois, jour;
};

// The year, month and day of a text shaped "AAAA?MM?JJ", or none when one of
// them is not digits.
std::optional<ChiffresDate> chiffres_de_date(std::string_view date) {
    if (date.size() < 10) return std::nullopt;
    const auto annee = nombre_de_chiffres(date.substr(0, 4));
    const auto mois = nombre_de_chiffres(date.substr(5, 2));
    const auto jour = nombre_de_chiffres(date.substr(8, 2));
    if (!annee || !mois || !jour) return std::nullopt;
    return ChiffresDate{*annee, *mois, *jour};
}

std::optional<std::string> decaler(std::string_view date, std::int64_t mois) {
    const auto chiffres = chiffres_de_date(date);
    if (!chiffres || mois < 0) return std::nullopt;
    constexpr std::int64_t derniere_annee = 9999;  // a date writes its year on four digits
    if (mois > (derniere_annee + 1) * 12) return std::nullopt;
    const std::int64_t k = chiffres->annee * 12 + (chiffres->mois - 1) + mois;
    const std::int64_t annee_cible = k / 12, mois_cible = k % 12 + 1;
    if (annee_cible > derniere_annee) return std::nullopt;
    const std::chrono::year_month_day_last fin{std::chrono::year(static_cast<int>(annee_cible)),
                                               std::chrono::month_day_last(
                                                   std::chrono::month(static_cast<unsigned>(mois_cible)))};
    const std::int64_t longueur = static_cast<unsigned>(fin.day());
    return foyer::texte_date_civile(static_cast<int>(annee_cible), static_cast<unsigned>(mois_cible),
                                    static_cast<unsigned>(std::min(chiffres->jour, longueur)));
}

}  // namespace

std::int64_t jours_depuis_epoque(const Horloge& horloge) { return foyer::jour_de(horloge); }

namespace {

// "AAAA-MM-JJ" in digits, the way every stored date is written: read
// directly. Nullopt when the text has another shape.
std::optional<std::optional<std::int64_t>> lire_date_ecrite(std::string_view texte) {
    if (texte.size() != 10 || texte[4] != '-' || texte[7] != '-') return std::nullopt;
    const auto chiffres = chiffres_de_date(texte);
    if (!chiffres) return std::nullopt;
    const std::chrono::year_month_day date{std::chrono::year(static_cast<int>(chiffres->annee)),
                                           std::chrono::month(static_cast<unsigned>(chiffres->mois)),
                                           std::chrono::day(static_cast<unsigned>(chiffres->jour))};
    if (!date.ok()) return std::optional<std::int64_t>();
    return std::optional<std::int64_t>(std::chrono::sys_days(date).time_since_epoch().count());
}

}  // namespace

std::optional<std::int64_t> lire_date_reelle(std::string_view texte) {
    if (const auto ecrite = lire_date_ecrite(texte)) return *ecrite;
    const auto jour = foyer::lire_date_iso(texte);
    // The day reader rolls 02-30 over into March and ignores what follows the
    // tenth character; a typed date must write back as itself.
    if (!jour || foyer::texte_du_jour(*jour) != texte) return std::nullopt;
    return jour;
}

std::optional<std::string> ajouter_mois(std::string_view date, std::int64_t mois) {
    if (!lire_date_reelle(date)) return std::nullopt;
    return decaler(date, mois);
}

std::optional<std::string> date_un_an_apres(std::string_view date) {
    if (!foyer::lire_date_iso(date)) return std::nullopt;
    return decaler(date, 12);
}

std::string nombre_decimal_court(double valeur) {
    if (std::isnan(valeur)) return "NaN";
    char tampon[32];
    return std::string(tampon, std::to_chars(tampon, tampon + sizeof tampon, valeur).ptr);
}

}  // namespace tarvik::objets
