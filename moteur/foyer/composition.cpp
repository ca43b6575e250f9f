// Household composition readers.
#include "moteur/foyer/composition.h"

#include "moteur/foyer/reglages.h"

namespace tarvik::foyer {

std::string tranche_du_membre(const Membre& m, std::int64_t annee) {
    if (m.categorie == "animal") return "animal";
    if (m.annee_naissance && *m.annee_naissance > 1900 && *m.annee_naissance <= annee) {
        const std::int64_t age = annee - *m.annee_naissance;
        if (age < 3) return "bebe";
        if (age < 6) return "petit-enfant";
        if (age < 12) return "enfant";
        if (age < 18) return "adolescent";
        return "adulte";
    }
    if (m.categorie == "enfant" || m.categorie == "bebe") return m.categorie;
    return "adulte";
}

std::vector<std::string> cles_presentes(std::initializer_list<std::string_view> liste, std::string_view texte) {
    std::vector<std::string_view> items;
    if (!texte.empty()) {
        std::size_t debut = 0;
        while (true) {
            const auto virgule = texte.find(',', debut);
            items.push_back(texte.substr(debut, virgule == std::string_view::npos ? std::string_view::npos : virgule - debut));
            if (virgule == std::string_view::npos) break;
            debut = virgule + 1;
        }
    }
    std::vector<std::string> presentes;
    for (auto cle : liste)
        for (auto item : items)
            if (item == cle) {
                presentes.emplace_back(cle);
                break;
            }
    return presentes;
}

std::vector<std::string> lire_besoins_particuliers(base::Connexion& connexion) {
    const auto besoins = lire_reglage(connexion, "besoins").value_or("");
    return cles_presentes({"aines", "mobilite-reduite", "sante-electrique", "sans-voiture"}, besoins);
}

std::vector<std::pair<std::int64_t, std::optional<std::int64_t>>> lire_porte_par(base::Connexion& connexion) {
    auto r = connexion.preparer("SELECT id, porte_par FROM membres");
    std::vector<std::pair<std::int64_t, std::optional<std::int64_t>>> liens;
    while (r.pas())
        liens.emplace_back(r.entier(0), r.est_nul(1) ? std::nullopt : std::optional<std::int64_t>(r.entier(1)));
    return liens;
}

std::vector<std::string> lire_scenarios_foyer(base::Connexion& connexion) {
    auto r = connexion.preparer("SELECT DISTINCT scenario FROM habitation_scenarios");
    std::vector<std::string> scenarios;
    while (r.pas()) scenarios.push_back(r.texte(0));
    return scenarios;
}

}  // namespace tarvik::foyer
