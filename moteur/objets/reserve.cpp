#include "moteur/objets/reserve.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "moteur/commun/erreur.h"
#include "moteur/commun/texte.h"
#include "moteur/objets/aides.h"
#include "moteur/objets/catalogue.h"
#include "moteur/objets/stockage.h"
#include "moteur/objets/validation.h"

namespace tarvik::objets {

namespace {

constexpr double marge = 1e-9;

const std::optional<std::string>& date_de_tirage(const Objet& o) {
    return o.peremption ? o.peremption : o.peremption_estimee;
}

void trier_pour_tirage(std::vector<Objet>& objets) {
    std::stable_sort(objets.begin(), objets.end(), [](const Objet& a, const Objet& b) {
        const auto& da = date_de_tirage(a);
        const auto& db = date_de_tirage(b);
        if (da.has_value() != db.has_value()) return da.has_value();
        if (da && *da != *db) return *da < *db;
        return a.id.value_or(0) < b.id.value_or(0);
    });
}

bool egal_sans_casse_ascii(std::string_view a, std::string_view b) {
    const auto bas = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return bas(x) == bas(y); });
}

// The objects, already in draw order, give up to `quantite` between them.
std::vector<Prelevement> tirer(base::Connexion& connexion, const std::vector<Objet>& objets, double quantite,
                               const Horloge& horloge) {
    double total = 0;
    for (const auto& o : objets) total += quantite_effective(o);
    if (quantite > total + marge)
        throw message_bilingue("Il n'y en a que " + nombre_decimal_court(total) + " dans ce lieu.",
                               "There are only " + nombre_decimal_court(total) + " in this place.");
    std::vector<Prelevement> lignes;
    double reste = quantite;
    for (const auto& o : objets) {
        if (reste <= marge) break;
        const double disponible = quantite_effective(o);
        const double pris = std::min(reste, disponible);
        const double laisse = disponible - pris;
        const bool epuise = laisse <= marge;
        if (epuise) {
            marquer_objet_retire(connexion, *o.id, "consomme", horloge);
        } else {
            ajuster_quantite_objet(connexion, *o.id, o.genre, laisse);
        }
        lignes.push_back({*o.id, o.piece_uid, pris, date_de_tirage(o), epuise});
        reste -= pris;
    }
    return lignes;
}

void journaliser(base::Connexion& connexion, const CaseInventaire& c, std::string_view format, double quantite) {
    auto r = connexion.preparer(
        "INSERT INTO objets_consommations (habitation_id, genre, format, quantite) VALUES (?1, ?2, ?3, ?4)");
    r.lier(1, c.habitation_id).lier(2, std::string_view(c.genre)).lier(3, format).lier(4, quantite);
    r.pas();
}

// The place's objects of the case's kind whose catalogue format is `format`.
std::vector<Objet> objets_de_la_case(base::Connexion& connexion, const CaseInventaire& c, std::string_view format,
                                     bool avec_retires) {
    std::vector<Objet> gardes;
    for (auto& o : charger_objets(connexion, c.habitation_id, avec_retires))
        if (o.genre == c.genre && format_du_catalogue(o.genre, o.format) == format) gardes.push_back(std::move(o));
    trier_pour_tirage(gardes);
    return gardes;
}

}  // namespace

std::vector<Prelevement> prelever_objets_lieu(base::Connexion& connexion, std::int64_t habitation_id,
                                              std::string_view genre, std::string_view nom, double quantite,
                                              const Horloge& horloge) {
    if (!std::isfinite(quantite) || quantite <= 0)
        throw message_bilingue("Quantité à prendre invalide.", "Invalid quantity to take.");
    const auto nom_cherche = rogner_blancs(nom);
    std::vector<Objet> gardes;
    for (auto& o : charger_objets(connexion, habitation_id, false)) {
        if (o.genre != genre) continue;
        if (genre == "libre" && !egal_sans_casse_ascii(rogner_blancs(o.nom), nom_cherche)) continue;
        gardes.push_back(std::move(o));
    }
    trier_pour_tirage(gardes);
    base::Transaction transaction(connexion);
    auto lignes = tirer(connexion, gardes, quantite, horloge);
    transaction.valider();
    return lignes;
}

std::vector<Prelevement> consommer_reserve(base::Connexion& connexion, const CaseInventaire& c, double quantite,
                                           const Horloge& horloge) {
    const auto format = sortir_de_reserve(connexion, c, quantite);
    const auto gardes = objets_de_la_case(connexion, c, format, false);
    base::Transaction transaction(connexion);
    auto lignes = tirer(connexion, gardes, quantite, horloge);
    journaliser(connexion, c, format, quantite);
    transaction.valider();
    return lignes;
}

void remettre_reserve(base::Connexion& connexion, const CaseInventaire& c, double quantite) {
    const auto format = sortir_de_reserve(connexion, c, quantite);
    const auto gardes = objets_de_la_case(connexion, c, format, true);
    const auto en_service = std::find_if(gardes.begin(), gardes.end(), [](const Objet& o) { return !o.retire_le; });
    const Objet* cible = en_service == gardes.end() ? nullptr : &*en_service;
    if (!cible) {
        for (const auto& o : gardes) {
            if (o.motif_retrait != "consomme") continue;
            if (!cible || *o.retire_le > *cible->retire_le ||
                (*o.retire_le == *cible->retire_le && *o.id > *cible->id))
                cible = &o;
        }
        if (!cible) throw message_bilingue("Rien à remettre dans ce lieu.", "Nothing to put back in this place.");
    }
    // A revived object holds just what is put back; one in service adds it.
    const double total =
        exiger_total_stockable(cible->retire_le ? quantite : quantite_effective(*cible) + quantite, quantite_objet_max);
    base::Transaction transaction(connexion);
    if (cible->retire_le) remettre_objet_en_place(connexion, *cible->id);
    ajuster_quantite_objet(connexion, *cible->id, cible->genre, total);
    journaliser(connexion, c, format, -quantite);
    transaction.valider();
}

}  // namespace tarvik::objets
