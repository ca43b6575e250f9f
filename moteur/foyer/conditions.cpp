// Household conditions by code.
#include "moteur/foyer/conditions.h"

#include <algorithm>
#include <array>

#include "moteur/commun/texte.h"
#include "moteur/foyer/composition.h"

namespace tarvik::foyer {

namespace {

constexpr std::array<std::string_view, 16> conditions{
    "toujours", "appartement", "enfants", "bebe", "animaux", "traitements", "combustion", "groupe-electrogene",
    "combustion-ou-groupe", "sous-sol", "puits", "seul", "vulnerables", "mobilite-reduite", "sante-electrique",
    "sans-voiture"};

}  // namespace

std::span<const std::string_view> conditions_foyer() { return conditions; }

std::optional<std::uint8_t> code_condition(std::string_view cle) {
    const auto it = std::find(conditions.begin(), conditions.end(), cle);
    if (it == conditions.end()) return std::nullopt;
    return static_cast<std::uint8_t>(it - conditions.begin());
}

bool contient_sante_electrique(const std::vector<std::string>& besoins) {
    return std::find(besoins.begin(), besoins.end(), "sante-electrique") != besoins.end();
}

bool tache_applicable(const ContexteFoyer& x, std::uint8_t code) {
    const auto& membres = x.membres;
    const auto un_membre = [&](auto&& test) { return std::any_of(membres.begin(), membres.end(), test); };
    const auto sans_membre_ou = [&](auto&& test) { return membres.empty() || un_membre(test); };
    const auto besoin = [&](std::string_view cle) {
        return std::find(x.besoins.begin(), x.besoins.end(), cle) != x.besoins.end();
    };
    const auto& lieu = x.lieu;
    switch (code) {
        case 0: return true;
        case 1: return !lieu || lieu->logement == "appartement";
        case 2: return sans_membre_ou([](const MembreContexte& m) { return m.categorie == "enfant" || m.categorie == "bebe"; });
        case 3: return sans_membre_ou([](const MembreContexte& m) { return m.categorie == "bebe"; });
        case 4: return sans_membre_ou([](const MembreContexte& m) { return m.categorie == "animal"; });
        case 5:
            return sans_membre_ou([](const MembreContexte& m) { return !est_blanc(m.traitements) || !est_blanc(m.allergies); });
        case 6: return !lieu || lieu->chauffage_combustion;
        case 7: return !lieu || lieu->groupe_electrogene;
        case 8: return !lieu || lieu->chauffage_combustion || lieu->groupe_electrogene;
        case 9: return !lieu || lieu->sous_sol;
        case 10: return !lieu || lieu->puits;
        case 11:
            return std::count_if(membres.begin(), membres.end(),
                                 [](const MembreContexte& m) { return m.categorie != "animal"; }) == 1;
        case 12:
            return besoin("aines") || besoin("mobilite-reduite") || contient_sante_electrique(x.besoins) ||
                   un_membre([&](const MembreContexte& m) {
                       return m.categorie == "adulte" && m.annee_naissance && x.annee - *m.annee_naissance > 64;
                   });
        case 13: return besoin("mobilite-reduite");
        case 14: return besoin("sante-electrique");
        case 15: return besoin("sans-voiture");
        default: return false;
    }
}

bool tache_applicable(const ContexteFoyer& contexte, std::string_view cle) {
    const auto code = code_condition(cle);
    return code && tache_applicable(contexte, *code);
}

ContexteFoyer contexte_taches(base::Connexion& connexion, std::optional<std::int64_t> habitation_id) {
    ContexteFoyer x;
    if (habitation_id) {
        auto r = connexion.preparer(
            "SELECT logement, chauffage_combustion, groupe_electrogene, sous_sol, puits FROM habitations WHERE id = ?1");
        r.lier(1, *habitation_id);
        if (r.pas())
            x.lieu = LieuContexte{r.texte(0), r.entier(1) != 0, r.entier(2) != 0, r.entier(3) != 0, r.entier(4) != 0};
    }
    auto m = connexion.preparer("SELECT categorie, annee_naissance, traitements, allergies FROM membres ORDER BY id");
    while (m.pas()) {
        MembreContexte membre{m.texte(0), std::nullopt, m.texte(2), m.texte(3)};
        if (!m.est_nul(1)) membre.annee_naissance = m.entier(1);
        x.membres.push_back(std::move(membre));
    }
    x.besoins = lire_besoins_particuliers(connexion);
    auto a = connexion.preparer("SELECT CAST(strftime('%Y', 'now') AS INTEGER)");
    a.pas();
    x.annee = a.entier(0);
    return x;
}

}  // namespace tarvik::foyer
