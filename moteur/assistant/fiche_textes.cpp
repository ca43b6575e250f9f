// Shared helpers of the household sheet builders.
#include "moteur/assistant/fiche_textes.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <utility>

#include "moteur/commun/erreur.h"
#include "moteur/commun/texte.h"
#include "moteur/preparation/formulation.h"
#include "moteur/preparation/reactions.h"

namespace tarvik::assistant {

namespace {

constexpr std::size_t longueur_texte_court = 240;

// `valeur` in plain digits, never with an exponent: every digit of a whole
// number, or exactly `decimales` after the point.
std::string en_chiffres(double valeur, std::optional<int> decimales = std::nullopt) {
    std::array<char, 400> tampon{};  // more than the 309 digits of the largest double
    const auto fin = decimales ? std::to_chars(tampon.data(), tampon.data() + tampon.size(), valeur,
                                               std::chars_format::fixed, *decimales)
                               : std::to_chars(tampon.data(), tampon.data() + tampon.size(), valeur,
                                               std::chars_format::fixed);
    return std::string(tampon.data(), fin.ptr);
}

}  // namespace

void ajouter_section(std::vector<SectionFiche>& sections, SectionFiche section) {
    sections.push_back(std::move(section));
}

std::optional<std::string> departement_du_foyer(base::Connexion& connexion) {
    auto r = connexion.preparer("SELECT valeur FROM reglages WHERE cle = 'departement'");
    if (!r.pas()) return std::nullopt;
    return r.texte(0);
}

Territoire territoire_du_foyer(base::Connexion& connexion) {
    const auto valeur = foyer::lire_reglage(connexion, "territoire");
    const auto pays = valeur ? foyer::territoire_depuis_texte(*valeur) : std::nullopt;
    // A state or council left over from an earlier choice means nothing in France.
    if (pays && *pays != foyer::Territoire::france)
        return {*pays, foyer::lire_reglage(connexion, "etat"), foyer::lire_reglage(connexion, "comte")};
    return {foyer::Territoire::france, departement_du_foyer(connexion), std::nullopt};
}

bool question_evoque(const std::vector<std::string>& mots, std::string_view question_bordee,
                     std::span<const std::string_view> mots_cles) {
    for (const std::string_view cle : mots_cles) {
        if (cle.find(' ') != std::string_view::npos) {
            const std::string expression = " " + std::string(cle) + " ";
            if (question_bordee.find(expression) != std::string_view::npos) return true;
        } else if (cle.ends_with('.')) {
            const std::string_view mot_entier = cle.substr(0, cle.size() - 1);
            for (const auto& mot : mots)
                if (mot == mot_entier) return true;
        } else {
            for (const auto& mot : mots)
                if (mot.starts_with(cle)) return true;
        }
    }
    return false;
}

std::string jours_relatifs(std::int64_t aujourd_hui, bool anglais, std::string_view date) {
    const auto jour = foyer::lire_date_iso(date);
    if (!jour) return {};
    std::int64_t ecart = 0;
    // A day number this far off is a caller's fault, not a date to word.
    if (__builtin_sub_overflow(*jour, aujourd_hui, &ecart) || ecart == std::numeric_limits<std::int64_t>::min())
        throw Erreur("écart de dates hors limites : " + extrait_pour_message(date),
                     "date difference out of range: " + extrait_pour_message(date));
    if (ecart == 0) return anglais ? "today" : "aujourd'hui";
    if (ecart == 1) return anglais ? "tomorrow" : "demain";
    if (ecart > 1) return (anglais ? "in " : "dans ") + std::to_string(ecart) + (anglais ? " days" : " jours");
    const std::string n = std::to_string(-ecart);
    const char* pluriel = ecart == -1 ? "" : "s";
    return anglais ? n + " day" + pluriel + " ago" : "dépassé de " + n + " jour" + pluriel;
}

std::string texte_court(std::string_view texte) { return preparation::tronquer_texte(texte, longueur_texte_court); }

std::string nombre_court(bool anglais, double nombre) {
    if (!std::isfinite(nombre))
        throw Erreur("nombre impossible à écrire : " + en_chiffres(nombre),
                     "number that cannot be written: " + en_chiffres(nombre));
    std::string texte;
    if (std::trunc(nombre) == nombre) {
        // Whole already: the tenths of the largest numbers would overflow
        // or lose digits. + 0.0 turns -0 into 0.
        texte = en_chiffres(nombre + 0.0);
    } else {
        // Tenths first: 2.05 × 10 is exactly 20.5, so a decimal half typed
        // by the user rounds away from zero as it reads, though 2.05 is
        // stored just below it.
        const double dixiemes = std::round(nombre * 10);
        const double valeur = dixiemes / 10 + 0.0;  // -0.04 gives 0, not -0
        texte = std::fmod(dixiemes, 10) == 0 ? en_chiffres(valeur) : en_chiffres(valeur, 1);
    }
    if (!anglais)
        for (char& c : texte)
            if (c == '.') c = ',';
    return texte;
}

std::string quantite_stock(bool anglais, double quantite) {
    auto texte = nombre_court(anglais, quantite);
    if (texte == "0" && quantite > 0)
        texte = anglais ? preparation::nombre_court(quantite) : preparation::nombre_court_virgule(quantite);
    return texte;
}

}  // namespace tarvik::assistant
