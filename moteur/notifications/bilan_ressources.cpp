#include "moteur/notifications/bilan_ressources.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <iterator>
#include <set>
#include <unordered_map>

#include "moteur/calculs/ressources.h"
#include "moteur/commun/texte.h"
#include "moteur/foyer/operation.h"
#include "moteur/objets/quantites.h"

namespace tarvik::notifications {

namespace {

using json = nlohmann::ordered_json;

// Litres in one unit of a water line: a bare "L" unit counts as one litre.
double litres_par_unite(const objets::ArticleStock& a) {
    if (a.litres_par_unite) return *a.litres_par_unite;
    return a.unite == "L" ? 1.0 : 0.0;
}

json nombre_ou_nul(const std::optional<double>& v) {
    return v && std::isfinite(*v) ? json(*v) : json(nullptr);
}

json nombre(double v) { return std::isfinite(v) ? json(v) : json(nullptr); }

// The lines' order: by category, dated before undated, then by date, the
// stock articles first among equals, then the inventory's lines.
std::vector<std::size_t> ordre_des_lignes(const std::vector<objets::ArticleStock>& articles,
                                          const std::vector<objets::RythmeConsommation>& inventaire) {
    const auto article_de = [&](std::size_t i) -> const objets::ArticleStock& {
        return i < articles.size() ? articles[i] : inventaire[i - articles.size()].article;
    };
    const auto n = articles.size() + inventaire.size();
    // Categories compared by rank: a few names shared by thousands of lines,
    // which come grouped by category.
    std::map<std::string_view, int> rangs;
    const std::string* precedente = nullptr;
    for (std::size_t i = 0; i < n; ++i) {
        const auto& categorie = article_de(i).categorie;
        if (precedente && categorie == *precedente) continue;
        rangs.try_emplace(categorie, 0);
        precedente = &categorie;
    }
    int rang = 0;
    for (auto& [categorie, r] : rangs) r = rang++;
    struct Cle {
        int categorie;
        const std::string* peremption;
        std::size_t position;
    };
    std::vector<Cle> cles;
    cles.reserve(n);
    precedente = nullptr;
    for (std::size_t i = 0; i < n; ++i) {
        const auto& a = article_de(i);
        if (!precedente || a.categorie != *precedente) {
            rang = rangs.find(a.categorie)->second;
            precedente = &a.categorie;
        }
        cles.push_back({rang, a.peremption ? &*a.peremption : nullptr, i});
    }
    const auto avant = [](const Cle& a, const Cle& b) {
        if (a.categorie != b.categorie) return a.categorie < b.categorie;
        if (!a.peremption != !b.peremption) return a.peremption != nullptr;
        return a.peremption && *a.peremption < *b.peremption;
    };
    // Sorted apart, then merged: the same as one stable sort, and the
    // articles, loaded by category and date, mostly come in order already.
    const auto milieu = cles.begin() + static_cast<std::ptrdiff_t>(articles.size());
    if (!std::is_sorted(cles.begin(), milieu, avant)) std::stable_sort(cles.begin(), milieu, avant);
    std::stable_sort(milieu, cles.end(), avant);
    std::vector<Cle> fusion;
    fusion.reserve(n);
    std::merge(cles.begin(), milieu, milieu, cles.end(), std::back_inserter(fusion), avant);
    std::vector<std::size_t> positions;
    positions.reserve(n);
    for (const auto& cle : fusion) positions.push_back(cle.position);
    return positions;
}

BilanRessources bilan_operation(base::Connexion& connexion, AutonomieFoyer autonomie,
                                const std::vector<objets::ArticleStock>& articles,
                                const std::function<std::vector<objets::RythmeConsommation>(std::uint32_t)>& rythmes) {
    BilanRessources bilan;
    bilan.autonomie = std::move(autonomie);
    const auto fenetre = static_cast<std::uint32_t>(foyer::fenetre_jours_operation(connexion));
    bilan.fenetre_jours = fenetre;
    const std::string modificateur = "-" + std::to_string(fenetre) + " days";

    // One grouped read instead of one sum per article.
    std::unordered_map<std::int64_t, double> sorties;
    auto r = connexion.preparer(
        "SELECT article_id, coalesce(sum(quantite), 0) FROM consommations "
        "WHERE le > date('now', ?1) AND article_id IS NOT NULL GROUP BY article_id");
    r.lier(1, std::string_view(modificateur));
    while (r.pas()) sorties[r.entier(0)] = r.reel(1);

    auto inventaire = rythmes(fenetre);
    // Each line built once, in its place: the articles are large.
    bilan.articles.reserve(articles.size() + inventaire.size());
    for (const auto p : ordre_des_lignes(articles, inventaire)) {
        auto& l = bilan.articles.emplace_back();
        if (p < articles.size()) {
            l.article = articles[p];
            if (l.article.id)
                if (auto it = sorties.find(*l.article.id); it != sorties.end()) l.consomme = it->second;
            continue;
        }
        auto& rythme = inventaire[p - articles.size()];
        l.article = std::move(rythme.article);
        l.consomme = rythme.quantite_sortie;
        l.inventaire = InventaireLigne{rythme.habitation_id, std::move(rythme.genre), std::move(rythme.format)};
    }

    auto jour = connexion.preparer("SELECT date('now')");
    jour.pas();
    const std::string aujourdhui = jour.texte(0);

    const auto& af = bilan.autonomie;
    std::set<std::string> categories_servies;
    for (auto& l : bilan.articles) {
        const auto& a = l.article;
        const double par_jour = l.consomme / fenetre;
        if (par_jour > 0) l.jours_au_rythme = a.quantite / par_jour;
        if (a.categorie == "eau") {
            const double lpu = litres_par_unite(a);
            if (lpu > 0 && af.litres_eau_par_jour > 0) l.jours_pour_le_foyer = a.quantite * lpu / af.litres_eau_par_jour;
            bilan.litres_consommes += l.consomme * lpu;
        } else if (a.categorie == "nourriture") {
            const double kcal = a.kcal_par_unite.value_or(0);
            if (kcal > 0 && af.kcal_par_jour > 0) l.jours_pour_le_foyer = a.quantite * kcal / af.kcal_par_jour;
            bilan.kcal_consommees += l.consomme * kcal;
        }
        l.perime = a.peremption && *a.peremption < aujourdhui;
        if (a.peremption && !l.perime && a.quantite > 0 && !categories_servies.contains(a.categorie)) {
            l.en_premier = true;
            categories_servies.insert(a.categorie);
        }
    }
    if (bilan.litres_consommes > 0) bilan.jours_eau_au_rythme = af.litres_eau / (bilan.litres_consommes / fenetre);
    if (bilan.kcal_consommees > 0)
        bilan.jours_nourriture_au_rythme = af.kcal / (bilan.kcal_consommees / fenetre);
    return bilan;
}

}  // namespace

BilanRessources verifier_operation(base::Connexion& connexion, const Horloge& horloge) {
    return verifier_operation(connexion, calculer_autonomie_foyer(connexion, horloge));
}

BilanRessources verifier_operation(base::Connexion& connexion, AutonomieFoyer autonomie) {
    return bilan_operation(connexion, std::move(autonomie), objets::charger_articles_stock(connexion),
                           [&connexion](std::uint32_t jours) { return objets::rythmes_consommation(connexion, jours); });
}

BilanRessources verifier_operation(base::Connexion& connexion, const FaitsFoyer& faits,
                                   const std::vector<foyer::Habitation>& habitations) {
    return bilan_operation(connexion, faits.autonomie, faits.articles, [&](std::uint32_t jours) {
        return objets::rythmes_consommation(connexion, jours, habitations, *faits.objets);
    });
}

std::vector<std::string> articles_critiques(const std::vector<LigneRessource>& lignes, foyer::Territoire territoire) {
    std::vector<std::string> noms;
    for (const auto& l : lignes) {
        if (noms.size() == 3) break;
        if (!l.jours_au_rythme || !(*l.jours_au_rythme < 2.0) || !(l.article.quantite > 0)) continue;
        if (est_blanc(l.article.nom) && l.inventaire)
            noms.push_back(calculs::libelle_catalogue(territoire, l.inventaire->genre));
        else
            noms.push_back(l.article.nom);
    }
    return noms;
}

std::optional<std::string> dernier_point_carnet(base::Connexion& connexion, const std::string& debut) {
    auto r = connexion.preparer("SELECT max(le) FROM carnet_de_bord WHERE evenement_debut = ?1");
    r.lier(1, debut);
    if (!r.pas() || r.est_nul(0)) return std::nullopt;
    return r.texte(0);
}

std::optional<std::int64_t> minutes_depuis(base::Connexion& connexion, const std::string& moment) {
    auto r = connexion.preparer("SELECT CAST(round((julianday('now') - julianday(?1)) * 1440) AS INTEGER)");
    r.lier(1, moment);
    if (!r.pas() || r.est_nul(0)) return std::nullopt;
    return r.entier(0);
}

json ligne_ressource_en_json(const LigneRessource& l) {
    json inventaire = nullptr;
    if (l.inventaire)
        inventaire = {{"habitation_id", l.inventaire->habitation_id},
                      {"genre", l.inventaire->genre},
                      {"format", l.inventaire->format}};
    return {{"article", objets::serialiser_article_stock(l.article)},
            {"consomme", nombre(l.consomme)},
            {"jours_au_rythme", nombre_ou_nul(l.jours_au_rythme)},
            {"jours_pour_le_foyer", nombre_ou_nul(l.jours_pour_le_foyer)},
            {"en_premier", l.en_premier},
            {"perime", l.perime},
            {"inventaire", std::move(inventaire)}};
}

json bilan_ressources_en_json(const BilanRessources& b) {
    json lignes = json::array();
    for (const auto& l : b.articles) lignes.push_back(ligne_ressource_en_json(l));
    return {{"autonomie", autonomie_foyer_en_json(b.autonomie)},
            {"fenetre_jours", b.fenetre_jours},
            {"litres_consommes", nombre(b.litres_consommes)},
            {"kcal_consommees", nombre(b.kcal_consommees)},
            {"jours_eau_au_rythme", nombre_ou_nul(b.jours_eau_au_rythme)},
            {"jours_nourriture_au_rythme", nombre_ou_nul(b.jours_nourriture_au_rythme)},
            {"articles", std::move(lignes)}};
}

}  // namespace tarvik::notifications
