/*
 * Finds the customary measures written in a text and pairs each with its metric value.
 * conversions_unites walks the matches of a shared pattern, looks up each unit, reads the numbers
 * with valeur_mesure and has the preparation module word the result. Matches with an unknown unit,
 * an unreadable first number or a doubtful unit word are passed over without an error.
 */
#include "moteur/doses/conversions_unites.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "moteur/commun/motifs.h"
#include "moteur/commun/texte.h"
#include "moteur/doses/quantites.h"
#include "moteur/preparation/formulation.h"
#include "moteur/unites/motif_quantite.h"

namespace tarvik::doses {

namespace {

using unites::NatureMesure;

preparation::GenreQuantite genre(NatureMesure nature) {
    switch (nature) {
        case NatureMesure::volume: return preparation::GenreQuantite::volume;
        case NatureMesure::longueur: return preparation::GenreQuantite::longueur;
        case NatureMesure::livre: return preparation::GenreQuantite::masse;
        case NatureMesure::once: return preparation::GenreQuantite::onces;
        case NatureMesure::fahrenheit: break;
    }
    // Reached by the fahrenheit case, which leaves the switch by its break.
    return preparation::GenreQuantite::fahrenheit;
}

std::string texte_metrique(const unites::UniteCoutumiere& u, double valeur, bool anglais) {
    return preparation::quantite_metrique(genre(u.nature), anglais, valeur, u.facteur);
}

// Trimming lets both halves of "1 / 2" be read, as the cut at the slash leaves a space on each.
std::optional<double> decimal(std::string_view texte) { return lire_decimal(rogner_blancs_vue(texte)); }

// `mot` must not be empty, since U8_NEXT reads a byte before it checks the length. A malformed
// first character gives a negative `c` and counts as no capital.
bool commence_par_majuscule(std::string_view mot) {
    const auto* o = reinterpret_cast<const std::uint8_t*>(mot.data());
    std::int32_t i = 0;
    UChar32 c = 0;
    U8_NEXT(o, i, static_cast<std::int32_t>(mot.size()), c);
    return c >= 0 && u_isupper(c);
}

// Everything before the first space, and everything after it.
std::pair<std::string, std::string> couper_au_premier_espace(const std::string& texte) {
    const auto espace = texte.find(' ');
    if (espace == std::string::npos) return {texte, ""};
    return {texte.substr(0, espace), texte.substr(espace + 1)};
}

}  // namespace

std::optional<double> valeur_mesure(std::string_view nombre) {
    static const Motif milliers_anglais(R"(^\d{1,3}(?:,\d{3})+(?:\.\d+)?$)");
    std::string texte(nombre);
    const bool barre = texte.find('/') != std::string::npos;
    const auto virgule = texte.find(',');
    // Decides what a comma means. "1,500" and "1,234.5" lose it and give 1500 and 1234.5; "2,5"
    // has one character after it, so it becomes a point and gives 2.5. The three-character test is
    // skipped for a fraction.
    if (milliers_anglais.cherche(texte) || (virgule != std::string::npos && !barre && texte.size() - virgule - 1 == 3))
        std::erase(texte, ',');
    else
        std::replace(texte.begin(), texte.end(), ',', '.');
    const auto b = texte.find('/');
    if (b == std::string::npos) return decimal(texte);
    const auto n = decimal(std::string_view(texte).substr(0, b));
    const auto d = decimal(std::string_view(texte).substr(b + 1));
    // A zero denominator would read as an infinite measure.
    if (!n || !d || *d == 0) return std::nullopt;
    return *n / *d;
}

std::vector<ConversionUnite> conversions_unites(std::string_view texte, bool anglais) {
    std::vector<ConversionUnite> resultat;
    for (const auto& c : unites::motif_quantite_unite().toutes(texte)) {
        const auto& unite_ecrite = *c.groupes[unites::groupe_unite];
        const std::string unite = minuscules(unite_ecrite);
        const auto* u = unites::unite_coutumiere(unite);
        if (!u) continue;
        // Some unit words also have another meaning; the two branches below ask for further signs
        // before they accept one.
        const bool ambigu = unites::est_mot_ambigu(unite);

        std::string metrique;
        // A first number means a measure or a range; without one, the match is a rate such as a
        // price per unit, and the pattern's `groupe_par` is read instead.
        if (const auto& debut = c.groupes[unites::groupe_debut]) {
            if (ambigu && commence_par_majuscule(unite_ecrite)) continue;
            const auto v = valeur_mesure(*debut);
            if (!v) continue;
            const auto& fin = c.groupes[unites::groupe_fin];
            // An end that is missing or cannot be read leaves `w` empty, and the start is then
            // converted alone.
            const auto w = fin ? valeur_mesure(*fin) : std::nullopt;
            if (w) {
                const auto a = texte_metrique(*u, *v, anglais);
                const auto b = texte_metrique(*u, *w, anglais);
                const std::string mot = anglais ? "to" : "à";
                const auto [nombre_a, unite_a] = couper_au_premier_espace(a);
                const auto [nombre_b, unite_b] = couper_au_premier_espace(b);
                // States a shared unit once: "30 cm" and "60 cm" give "30 to 60 cm", while "90 cm"
                // and "1.2 m" stay whole as "90 cm to 1.2 m". Ounces always keep both texts whole.
                if (u->nature != NatureMesure::once && !unite_a.empty() && !unite_b.empty() && unite_a == unite_b)
                    metrique = nombre_a + " " + mot + " " + nombre_b + " " + unite_a;
                else
                    metrique = a + " " + mot + " " + b;
            } else {
                metrique = texte_metrique(*u, *v, anglais);
            }
        } else {
            const std::string par = minuscules(*c.groupes[unites::groupe_par]);
            // An ambiguous word is accepted only after one of these four explicit words; any other
            // link the pattern allows is refused.
            if (ambigu && par != "par" && par != "per" && par != "each" && par != "chaque") continue;
            metrique = "1 " + unite + " = " + texte_metrique(*u, 1, anglais);
        }

        // The rate form already reads as an equality, "1 unit = ...", so it takes no "≈".
        ConversionUnite conversion{rogner_blancs(texte.substr(c.debut, c.fin - c.debut)),
                                   metrique.starts_with("1 ") ? metrique : "≈ " + metrique};
        // A conversion equal to one already listed is dropped, which keeps the order of first
        // appearance.
        if (std::find(resultat.begin(), resultat.end(), conversion) == resultat.end())
            resultat.push_back(std::move(conversion));
    }
    return resultat;
}

}  // namespace tarvik::doses
