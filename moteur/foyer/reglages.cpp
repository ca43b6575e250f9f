// Settings, territory, day texts and secure deletion of the household database.
#include "moteur/foyer/reglages.h"

#include <optional>
#include <vector>

#include "moteur/commun/erreur.h"
#include "moteur/commun/images.h"
#include "moteur/commun/texte.h"

namespace tarvik::foyer {

std::optional<std::string> lire_reglage(base::Connexion& connexion, std::string_view cle) {
    auto r = connexion.preparer("SELECT valeur FROM reglages WHERE cle = ?1");
    r.lier(1, cle);
    if (!r.pas()) return std::nullopt;
    return r.texte(0);
}

void ecrire_reglage(base::Connexion& connexion, std::string_view cle, std::optional<std::string_view> valeur) {
    if (!valeur) return effacer_reglage(connexion, cle);
    // An upsert keeps the row, so its sync identity and its trigger firing stay single.
    connexion
        .preparer("INSERT INTO reglages (cle, valeur) VALUES (?1, ?2) ON CONFLICT (cle) DO UPDATE SET valeur = "
                  "excluded.valeur")
        .lier(1, cle)
        .lier(2, *valeur)
        .pas();
}

void effacer_reglage(base::Connexion& connexion, std::string_view cle) {
    connexion.preparer("DELETE FROM reglages WHERE cle = ?1").lier(1, cle).pas();
}

std::optional<Territoire> territoire_depuis_texte(std::string_view texte) {
    // Unicode white space: a pasted no-break space still reads as the code around it.
    const std::string rogne = rogner_blancs(texte);
    if (rogne.size() != 2) return std::nullopt;
    std::string code;
    for (char c : rogne) code += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    if (code == "fr") return Territoire::france;
    if (code == "us") return Territoire::etats_unis;
    if (code == "uk") return Territoire::royaume_uni;
    return std::nullopt;
}

Territoire territoire_du_foyer(base::Connexion& connexion) {
    const auto valeur = lire_reglage(connexion, "territoire");
    return (valeur ? territoire_depuis_texte(*valeur) : std::nullopt).value_or(Territoire::france);
}

namespace {

std::optional<std::int64_t> entier_signe(std::string_view piece) {
    std::size_t i = 0;
    bool negatif = false;
    if (!piece.empty() && (piece[0] == '+' || piece[0] == '-')) {
        negatif = piece[0] == '-';
        i = 1;
    }
    if (i == piece.size()) return std::nullopt;
    std::int64_t valeur = 0;
    for (; i < piece.size(); ++i) {
        if (piece[i] < '0' || piece[i] > '9') return std::nullopt;
        valeur = valeur * 10 + (piece[i] - '0');  // at most ten characters: no overflow
    }
    return negatif ? -valeur : valeur;
}

// Days from 1970-01-01 in the proleptic Gregorian calendar (years from March, 400-year eras).
std::int64_t jours_depuis_civil(std::int64_t annee, std::int64_t mois, std::int64_t jour) {
    annee -= mois <= 2;
    const std::int64_t ere = (annee >= 0 ? annee : annee - 399) / 400;
    const std::int64_t annee_ere = annee - ere * 400;
    const std::int64_t jour_annee = (153 * (mois + (mois > 2 ? -3 : 9)) + 2) / 5 + jour - 1;
    const std::int64_t jour_ere = annee_ere * 365 + annee_ere / 4 - annee_ere / 100 + jour_annee;
    return ere * 146097 + jour_ere - 719468;
}

}  // namespace

std::optional<ChiffresDate> chiffres_de_date(std::string_view texte) {
    if (texte.size() < 10) return std::nullopt;
    // A byte below '0' wraps around: one comparison tells a digit.
    const auto c = [&](std::size_t i) { return static_cast<unsigned>(static_cast<unsigned char>(texte[i])) - '0'; };
    const unsigned a0 = c(0), a1 = c(1), a2 = c(2), a3 = c(3), m0 = c(5), m1 = c(6), j0 = c(8), j1 = c(9);
    if ((a0 > 9) | (a1 > 9) | (a2 > 9) | (a3 > 9) | (m0 > 9) | (m1 > 9) | (j0 > 9) | (j1 > 9)) return std::nullopt;
    return ChiffresDate{a0 * 1000 + a1 * 100 + a2 * 10 + a3, m0 * 10 + m1, j0 * 10 + j1};
}

std::optional<std::int64_t> lire_date_iso(std::string_view texte) {
    if (texte.size() < 10) return std::nullopt;
    // The tenth byte must end a character: the next one may not continue it.
    if (texte.size() > 10 && (static_cast<unsigned char>(texte[10]) & 0xC0) == 0x80) return std::nullopt;
    const std::string_view jour_texte = texte.substr(0, 10);
    // Nearly every stored day is written "AAAA-MM-JJ" in digits: read it
    // straight, as the pieces below would.
    if (jour_texte[4] == '-' && jour_texte[7] == '-')
        if (const auto c = chiffres_de_date(jour_texte)) {
            if (c->mois < 1 || c->mois > 12 || c->jour < 1 || c->jour > 31) return std::nullopt;
            return jours_depuis_civil(c->annee, c->mois, c->jour);
        }
    // The first three pieces between dashes; fewer than three read as no day.
    std::string_view pieces[3];
    std::size_t debut = 0;
    for (auto& piece : pieces) {
        if (debut > jour_texte.size()) return std::nullopt;
        const auto tiret = jour_texte.find('-', debut);
        piece = jour_texte.substr(debut, tiret == std::string_view::npos ? std::string_view::npos : tiret - debut);
        debut = tiret == std::string_view::npos ? jour_texte.size() + 1 : tiret + 1;
    }
    const auto annee = entier_signe(pieces[0]), mois = entier_signe(pieces[1]), jour = entier_signe(pieces[2]);
    if (!annee || !mois || !jour) return std::nullopt;
    if (*mois < 1 || *mois > 12 || *jour < 1 || *jour > 31) return std::nullopt;
    return jours_depuis_civil(*annee, *mois, *jour);
}

void executer_avec_secure_delete(base::Connexion& connexion, std::string_view sql, std::int64_t id) {
    sous_secure_delete(connexion, [&] { connexion.preparer(sql).lier(1, id).pas(); });
}

std::vector<std::uint8_t> lire_photo(base::Connexion& connexion, std::string_view lecture, std::int64_t id) {
    auto r = connexion.preparer(lecture);
    r.lier(1, id);
    if (!r.pas()) return {};
    auto octets = r.octets(0);
    verifier_image(octets, "Photo");
    return octets;
}

void remplacer_photo(base::Connexion& connexion, std::string_view suppression, std::string_view insertion,
                     std::int64_t id, std::span<const std::uint8_t> image) {
    base::Transaction transaction(connexion);
    sous_secure_delete(connexion, [&] {
        connexion.preparer(suppression).lier(1, id).pas();
        connexion.preparer(insertion).lier(1, id).lier(2, image).pas();
    });
    transaction.valider();
}

}  // namespace tarvik::foyer
