// The reflex sheet: instruction selection and the household conditions.
#include "moteur/foyer/reflexes.h"

#include <array>
#include <string>

#include "moteur/commun/texte.h"

namespace tarvik::foyer {

namespace {

constexpr std::array<std::string_view, 16> conditions{
    "toujours", "appartement", "enfants", "bebe", "animaux", "traitements", "combustion", "groupe-electrogene",
    "combustion-ou-groupe", "sous-sol", "puits", "seul", "vulnerables", "mobilite-reduite", "sante-electrique",
    "sans-voiture"};

struct Lieu {
    bool appartement, combustion, groupe, sous_sol, puits;
};

struct Membre {
    std::string categorie;
    std::optional<std::int64_t> annee_naissance;
    bool traitements;  // treatments or allergies written down
};

struct Contexte {
    std::optional<Lieu> lieu;
    std::vector<Membre> membres;
    std::vector<std::string> besoins;
    std::int64_t annee = 0;

    bool besoin(std::string_view cle) const {
        for (const auto& b : besoins)
            if (b == cle) return true;
        return false;
    }
    bool un_membre(auto&& predicat) const {
        for (const auto& m : membres)
            if (predicat(m)) return true;
        return false;
    }

    bool tient(std::string_view c) const {
        const bool sans_membre = membres.empty();
        if (c == "toujours") return true;
        if (c == "appartement") return !lieu || lieu->appartement;
        if (c == "combustion") return !lieu || lieu->combustion;
        if (c == "groupe-electrogene") return !lieu || lieu->groupe;
        if (c == "combustion-ou-groupe") return !lieu || lieu->combustion || lieu->groupe;
        if (c == "sous-sol") return !lieu || lieu->sous_sol;
        if (c == "puits") return !lieu || lieu->puits;
        if (c == "enfants")
            return sans_membre || un_membre([](const Membre& m) { return m.categorie == "enfant" || m.categorie == "bebe"; });
        if (c == "bebe") return sans_membre || un_membre([](const Membre& m) { return m.categorie == "bebe"; });
        if (c == "animaux") return sans_membre || un_membre([](const Membre& m) { return m.categorie == "animal"; });
        if (c == "traitements") return sans_membre || un_membre([](const Membre& m) { return m.traitements; });
        if (c == "seul") {
            int personnes = 0;
            for (const auto& m : membres) personnes += m.categorie != "animal";
            return personnes == 1;
        }
        if (c == "vulnerables")
            return besoin("aines") || besoin("mobilite-reduite") || besoin("sante-electrique") ||
                   un_membre([&](const Membre& m) {
                       return m.categorie == "adulte" && m.annee_naissance && annee - *m.annee_naissance > 64;
                   });
        if (c == "mobilite-reduite" || c == "sante-electrique" || c == "sans-voiture") return besoin(c);
        return false;
    }
};

// The household facts the conditions read, straight from their tables.
Contexte lire_contexte(base::Connexion& connexion, std::optional<std::int64_t> habitation_id) {
    Contexte x;
    if (habitation_id) {
        auto r = connexion.preparer(
            "SELECT logement, chauffage_combustion, groupe_electrogene, sous_sol, puits FROM habitations WHERE id = ?1");
        r.lier(1, *habitation_id);
        if (r.pas())
            x.lieu = Lieu{r.texte(0) == "appartement", r.entier(1) != 0, r.entier(2) != 0, r.entier(3) != 0,
                          r.entier(4) != 0};
    }
    auto m = connexion.preparer("SELECT categorie, annee_naissance, traitements, allergies FROM membres ORDER BY id");
    while (m.pas()) {
        Membre membre{m.texte(0), std::nullopt,
                      !rogner_blancs(m.texte(2)).empty() || !rogner_blancs(m.texte(3)).empty()};
        if (!m.est_nul(1)) membre.annee_naissance = m.entier(1);
        x.membres.push_back(std::move(membre));
    }
    if (auto besoins = lire_reglage(connexion, "besoins")) {
        std::string_view reste = *besoins;
        while (!reste.empty()) {
            const auto virgule = reste.find(',');
            x.besoins.emplace_back(reste.substr(0, virgule));
            if (virgule == std::string_view::npos) break;
            reste.remove_prefix(virgule + 1);
        }
    }
    auto a = connexion.preparer("SELECT CAST(strftime('%Y', 'now') AS INTEGER)");
    a.pas();
    x.annee = a.entier(0);
    return x;
}

}  // namespace

std::span<const std::string_view> conditions_consignes() { return conditions; }

FicheReflexes consignes_scenario(base::Connexion& connexion, std::string_view scenario,
                                 std::optional<std::int64_t> habitation_id) {
    const auto contexte = lire_contexte(connexion, habitation_id);
    FicheReflexes fiche;
    for (const auto& c : consignes_territoire(territoire_du_foyer(connexion))) {
        if (c.phase == "avant" || (c.scenario != scenario && c.scenario != "socle")) continue;
        (contexte.tient(c.condition) ? fiche.consignes : fiche.ecartees).push_back(&c);
    }
    return fiche;
}

nlohmann::ordered_json source_consigne_json(const SourceConsigne& s) {
    nlohmann::ordered_json j;
    j["document"] = s.document;
    j["libelle"] = s.libelle;
    j["page"] = s.page ? nlohmann::json(*s.page) : nlohmann::json(nullptr);
    j["article"] = s.article ? nlohmann::json(*s.article) : nlohmann::json(nullptr);
    return j;
}

nlohmann::ordered_json consigne_json(const ConsigneTerritoire& c) {
    nlohmann::ordered_json j;
    j["scenario"] = c.scenario;
    j["cle"] = c.cle;
    j["phase"] = c.phase;
    j["texte"] = c.texte;
    j["source"] = source_consigne_json(c.source);
    j["condition"] = c.condition;
    return j;
}

nlohmann::ordered_json fiche_reflexes_json(const FicheReflexes& fiche) {
    auto liste = [](const std::vector<const ConsigneTerritoire*>& consignes) {
        auto j = nlohmann::ordered_json::array();
        for (const auto* c : consignes) j.push_back(consigne_json(*c));
        return j;
    };
    nlohmann::ordered_json j;
    j["consignes"] = liste(fiche.consignes);
    j["ecartees"] = liste(fiche.ecartees);
    return j;
}

}  // namespace tarvik::foyer
