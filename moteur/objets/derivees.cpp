#include "moteur/objets/derivees.h"

#include <charconv>
#include <cmath>

#include "moteur/objets/aides.h"
#include "moteur/objets/catalogue.h"
#include "moteur/objets/colonnes.h"

namespace tarvik::objets {

namespace {

std::optional<std::string> plus_mois(const std::optional<std::string>& debut, std::optional<std::int64_t> mois) {
    if (!debut || !mois) return std::nullopt;
    return ajouter_mois(*debut, *mois);
}

const std::optional<std::string>& premiere_date(const std::optional<std::string>& a,
                                                const std::optional<std::string>& b) {
    return a ? a : b;
}

std::optional<std::int64_t> mois_de_remplacement(const FicheGenre& fiche) {
    for (const auto& geste : fiche.gestes)
        if (geste.geste == CodeGeste::remplacer) return geste.mois;
    return std::nullopt;
}

std::optional<double> volume_du_format(const FicheGenre& fiche, std::string_view format) {
    if (fiche.formats.empty()) return fiche.volume_l;
    const auto cle = format_du_catalogue(fiche, format);
    for (const auto& f : fiche.formats)
        if (f.cle == cle) return f.volume_l;
    return std::nullopt;
}

std::optional<std::int64_t> en_entier(std::optional<std::uint16_t> v) {
    if (!v) return std::nullopt;
    return *v;
}

}  // namespace

std::vector<ReglageObjet> charger_reglages_objets(base::Connexion& connexion) {
    auto r = connexion.preparer(
        "SELECT genre, format, poids_g, kcal, volume_l, notes FROM objets_reglages ORDER BY genre, format");
    std::vector<ReglageObjet> reglages;
    while (r.pas())
        reglages.push_back({r.texte(0), r.texte(1), r.reel_ou_rien(2), r.reel_ou_rien(3), r.reel_ou_rien(4),
                            r.texte(5)});
    return reglages;
}

std::vector<ObjectifObjet> charger_objectifs(base::Connexion& connexion, std::optional<std::int64_t> habitation_id) {
    auto r = connexion.preparer(
        "SELECT habitation_id, genre, format, quantite FROM objets_objectifs"
        " WHERE ?1 IS NULL OR habitation_id = ?1 ORDER BY habitation_id, genre, format");
    lier_ou_nul(r, 1, habitation_id);
    std::vector<ObjectifObjet> objectifs;
    while (r.pas()) objectifs.push_back({r.entier(0), r.texte(1), r.texte(2), r.reel(3)});
    return objectifs;
}

void calculer_montant_billets(Objet& objet) {
    constexpr std::string_view prefixe = "billet-";
    if (objet.genre != "argent-liquide" || !objet.format.starts_with(prefixe)) return;
    const std::string_view valeur = std::string_view(objet.format).substr(prefixe.size());
    double billet = 0;
    const auto [fin, erreur] = std::from_chars(valeur.data(), valeur.data() + valeur.size(), billet);
    if (erreur != std::errc() || fin != valeur.data() + valeur.size() || !std::isfinite(billet)) return;
    objet.montant = billet * objet.quantite;
}

namespace {

// The expected energy and volume and the estimated expiry: what the rules
// read of the catalogue.
void deriver_prevus(Objet& o, const FicheGenre& fiche, const ConservationFormat& conservation) {
    o.kcal_prevues = conservation.kcal;
    o.volume_prevu_l = volume_du_format(fiche, o.format);
    if (!o.peremption && conservation.mois) {
        const auto categorie = categorie_du_genre(o.genre);
        const bool ajout_compte = categorie == "nourriture" || categorie == "eau";
        o.peremption_estimee = plus_mois(o.acquis_le ? o.acquis_le : (ajout_compte ? o.ajoute_le : std::nullopt),
                                         *conservation.mois);
    }
}

}  // namespace

void deriver_du_catalogue(Objet& o) {
    const auto* fiche = fiche_du_genre(o.genre);
    const auto& debut_entretien = premiere_date(premiere_date(o.entretien_le, o.mis_en_service_le), o.acquis_le);
    if (!fiche) {
        // No catalogue figure, but an interval the household chose still gives a due date.
        o.prochain_entretien = plus_mois(debut_entretien, o.entretien_mois);
        return;
    }
    const auto conservation = conservation_du_format(*fiche, o.format);
    if (est_pese(o.genre)) {
        o.poids_prevu_g = conservation.poids_g;
    } else {
        o.poids_prevu_g.reset();
        o.poids_g.reset();  // a tank is measured by its level, never weighed
    }
    o.entretien_prevu_mois = en_entier(intervalle_du_genre(*fiche));
    o.prochain_entretien = plus_mois(debut_entretien, o.entretien_mois ? o.entretien_mois : o.entretien_prevu_mois);
    deriver_prevus(o, *fiche, conservation);
    o.a_remplacer_le = plus_mois(premiere_date(o.mis_en_service_le, o.acquis_le), mois_de_remplacement(*fiche));
}

void deriver_pour_les_regles(Objet& o) {
    if (const auto* fiche = fiche_du_genre(o.genre)) deriver_prevus(o, *fiche, conservation_du_format(*fiche, o.format));
}

void appliquer_reglages_objets(std::vector<Objet>& objets, const std::vector<ReglageObjet>& reglages) {
    if (reglages.empty()) return;  // most households: no need to work out each format
    for (auto& o : objets) {
        const auto format = format_du_catalogue(o.genre, o.format);
        const ReglageObjet* reglage = nullptr;
        for (const auto& r : reglages)
            if (r.genre == o.genre && r.format == format) {
                reglage = &r;
                break;
            }
        if (!reglage) continue;
        if (reglage->poids_g && est_pese(o.genre)) o.poids_prevu_g = reglage->poids_g;
        if (reglage->kcal) o.kcal_prevues = reglage->kcal;
        if (reglage->volume_l) o.volume_prevu_l = reglage->volume_l;
    }
}

void calculer_garantie(Objet& o, foyer::Territoire territoire) {
    if (!est_materiel(o.genre)) {
        o.garantie_mois.reset();
        o.garantie_prevue_mois.reset();
        o.garantie_jusquau.reset();
        return;
    }
    o.garantie_prevue_mois = o.etat_achat == "occasion" ? 0 : (territoire == foyer::Territoire::france ? 24 : 12);
    const auto mois = o.garantie_mois ? *o.garantie_mois : *o.garantie_prevue_mois;
    o.garantie_jusquau = mois > 0 ? plus_mois(o.acquis_le, mois) : std::nullopt;
}

void calculer_garanties(std::vector<Objet>& objets, foyer::Territoire territoire) {
    for (auto& o : objets) calculer_garantie(o, territoire);
}

std::optional<std::string> peremption_estimee_article(std::string_view genre, std::string_view format,
                                                      const std::optional<std::string>& date) {
    const auto conservation = conservation_du_format(genre, format);
    if (!conservation || !conservation->mois) return std::nullopt;
    return plus_mois(date, *conservation->mois);
}

}  // namespace tarvik::objets
