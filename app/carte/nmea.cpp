/*
 * Checks one line from the receiver and reads a position out of it. lire_phrase_nmea verifies the
 * checksum first, then splits the body at its commas and picks fields by index, so nothing is
 * parsed from a damaged line. Results fall into three cases: an invalid phrase, a valid one
 * without a fix, and a valid one with a fix. The helpers answer nullopt for text they cannot read;
 * that refuses the sentence for a coordinate, but only leaves the detail empty for altitude,
 * satellites, speed or course.
 */
#include "app/carte/nmea.h"

#include <charconv>
#include <cmath>
#include <vector>

#include "moteur/commun/texte.h"

namespace tarvik::app {

namespace {

// A decimal number as the receivers write it ("545.4", "-12", "022.4"),
// the whole text and nothing else; none for an infinity or a NaN.
std::optional<double> nombre_nmea(std::string_view texte) {
    // std::from_chars accepts a minus sign but no plus sign.
    if (!texte.empty() && texte.front() == '+') texte.remove_prefix(1);
    double valeur = 0;
    const auto [fin, erreur] = std::from_chars(texte.data(), texte.data() + texte.size(), valeur);
    // The end pointer test refuses trailing text such as "12abc"; from_chars also reads "inf" and
    // "nan", hence the finite test.
    if (erreur != std::errc() || fin != texte.data() + texte.size() || !std::isfinite(valeur)) return std::nullopt;
    return valeur;
}

// "08" gives 8; an empty field, a sign or "256" gives none.
std::optional<std::uint8_t> octet_nmea(std::string_view texte) {
    unsigned valeur = 0;
    const auto [fin, erreur] = std::from_chars(texte.data(), texte.data() + texte.size(), valeur);
    if (texte.empty() || erreur != std::errc() || fin != texte.data() + texte.size() || valeur > 255)
        return std::nullopt;
    return static_cast<std::uint8_t>(valeur);
}

int chiffre_hexa(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Empty fields are kept so that indexes stay those of the sentence: "a,,b" gives three fields.
// There is at least one field even for an empty body, and the views point into the caller's text.
std::vector<std::string_view> champs_nmea(std::string_view corps) {
    std::vector<std::string_view> champs;
    for (;;) {
        const std::size_t virgule = corps.find(',');
        champs.push_back(corps.substr(0, virgule));
        if (virgule == std::string_view::npos) return champs;
        corps.remove_prefix(virgule + 1);
    }
}

// Latitude then longitude from their four fields; none when either is unreadable.
std::optional<FixNmea> position_nmea(const std::vector<std::string_view>& champs, std::size_t premier) {
    // Reads four fields from `premier` on, so the caller checks the field count first.
    const auto latitude = lire_coordonnee_nmea(champs[premier], champs[premier + 1]);
    const auto longitude = lire_coordonnee_nmea(champs[premier + 2], champs[premier + 3]);
    if (!latitude || !longitude) return std::nullopt;
    FixNmea fix;
    fix.latitude = *latitude;
    fix.longitude = *longitude;
    fix.heure = std::string(champs[1]);
    return fix;
}

}  // namespace

std::optional<double> lire_coordonnee_nmea(std::string_view valeur, std::string_view hemisphere) {
    const auto nombre = nombre_nmea(valeur);
    if (!nombre || hemisphere.size() != 1) return std::nullopt;
    // "4807.038" gives 48 degrees, leaving 7.038 minutes, hence 48.1173 degrees.
    const double degres = std::trunc(*nombre / 100);
    const double minutes = *nombre - degres * 100;
    // Minutes outside [0, 60) are no coordinate a receiver sends (a
    // negative value has negative minutes).
    if (!(minutes >= 0 && minutes < 60)) return std::nullopt;
    const double resultat = degres + minutes / 60;
    switch (hemisphere[0]) {
        case 'N': return resultat <= 90 ? std::optional(resultat) : std::nullopt;
        case 'S': return resultat <= 90 ? std::optional(-resultat) : std::nullopt;
        case 'E': return resultat <= 180 ? std::optional(resultat) : std::nullopt;
        case 'W': return resultat <= 180 ? std::optional(-resultat) : std::nullopt;
        default: return std::nullopt;
    }
}

PhraseNmea lire_phrase_nmea(std::string_view octets) {
    // Every view below points into this string, which must outlive them; the checksum is computed
    // on the text after replacement.
    const std::string texte = utf8_avec_remplacement(octets);
    const std::string_view ligne = rogner_blancs_vue(texte);
    if (ligne.empty() || ligne.front() != '$') return {};
    const std::size_t etoile = ligne.find('*', 1);
    // Both checksum digits must be there before they are indexed; what follows them is ignored.
    if (etoile == std::string_view::npos || ligne.size() < etoile + 3) return {};
    const int fort = chiffre_hexa(ligne[etoile + 1]), faible = chiffre_hexa(ligne[etoile + 2]);
    if (fort < 0 || faible < 0) return {};
    const std::string_view corps = ligne.substr(1, etoile - 1);
    std::uint8_t somme = 0;
    // The checksum is the XOR of the bytes between '$' and '*', both excluded.
    for (const char c : corps) somme ^= static_cast<std::uint8_t>(c);
    if (somme != fort * 16 + faible) return {};

    const auto champs = champs_nmea(corps);
    // "GPGGA" loses its two-letter talker and leaves "GGA"; a name of another length leaves an
    // empty type and ends as valid without a fix.
    const std::string_view type = champs[0].size() == 5 ? champs[0].substr(2) : std::string_view();
    PhraseNmea phrase{.valide = true, .fix = std::nullopt};
    if (type == "GGA" && champs.size() >= 10) {
        // The receiver speaks but has no fix yet: still valid, unlike the unreadable position
        // below.
        if (champs[6].empty() || champs[6] == "0") return phrase;
        phrase.fix = position_nmea(champs, 2);
        if (!phrase.fix) return {};
        phrase.fix->altitude = nombre_nmea(champs[9]);
        phrase.fix->satellites = octet_nmea(champs[7]);
    } else if (type == "RMC" && champs.size() >= 7) {
        if (champs[2] != "A") return phrase;
        phrase.fix = position_nmea(champs, 3);
        if (!phrase.fix) return {};
        // Speed and course are optional: 10 knots become 5.14444 m/s, and a shorter sentence still
        // gives its position.
        if (champs.size() >= 8)
            if (const auto noeuds = nombre_nmea(champs[7])) phrase.fix->vitesse = *noeuds * noeuds_vers_ms;
        if (champs.size() >= 9) phrase.fix->cap = nombre_nmea(champs[8]);
    }
    return phrase;
}

}  // namespace tarvik::app
