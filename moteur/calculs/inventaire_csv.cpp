// The stock inventory export's text and file name.
#include "moteur/calculs/inventaire_csv.h"

#include "moteur/calculs/hypotheses.h"
#include "moteur/commun/csv.h"
#include "moteur/commun/erreur.h"
#include "moteur/foyer/articles_sac.h"

namespace tarvik::calculs {

namespace {

constexpr char separateur = ';';

std::string nombre(const std::optional<double>& v) { return v ? nombre_court(*v, 3) : std::string(); }

}  // namespace

std::string_view libelle_categorie_stock(std::string_view categorie) {
    static constexpr std::pair<std::string_view, std::string_view> libelles[] = {
        {"eau", "Eau"},           {"nourriture", "Nourriture"}, {"medicaments", "Médicaments"},
        {"hygiene", "Hygiène"},   {"energie", "Énergie et éclairage"}, {"outillage", "Outillage"},
        {"semences", "Semences"}, {"armes", "Armes"},           {"munitions", "Munitions"},
        {"autre", "Autre"},
    };
    for (const auto& [cle, libelle] : libelles)
        if (cle == categorie) return libelle;
    return categorie;
}

std::vector<std::vector<std::string>> lignes_inventaire(const std::vector<objets::ArticleStock>& articles) {
    if (articles.empty()) throw Erreur("Aucun article en stock à exporter.");
    std::vector<std::vector<std::string>> lignes = {
        {"Catégorie", "Article", "Quantité", "Unité", "Emplacement", "Péremption", "Litres par unité", "kcal par unité"}};
    for (const auto& a : articles) {
        if (a.categorie == "armes" || a.categorie == "munitions") continue;
        lignes.push_back({std::string(libelle_categorie_stock(a.categorie)), a.nom, nombre(a.quantite), a.unite,
                          a.emplacement, a.peremption.value_or(""), nombre(a.litres_par_unite),
                          nombre(a.kcal_par_unite)});
    }
    return lignes;
}

std::string inventaire_csv(const std::vector<objets::ArticleStock>& articles) {
    return "\xEF\xBB\xBF" + texte_csv(lignes_inventaire(articles), separateur);
}

std::string nom_inventaire_csv(std::int64_t jour, unsigned rang) {
    std::string nom = "inventaire-stocks-" + foyer::texte_du_jour(jour < 0 ? 0 : jour);
    if (rang > 1) nom += "-" + std::to_string(rang);
    return nom + ".csv";
}

}  // namespace tarvik::calculs
