// The territory change report and its records.
#include "moteur/foyer/territoire.h"

#include <algorithm>
#include <array>

#include "moteur/commun/json_strict.h"
#include "moteur/commun/texte.h"
#include "moteur/preparation/profils.h"

namespace tarvik::foyer {

namespace {

const DescriptionScenario* trouver_scenario(const TablesDuTerritoire& t, std::string_view cle) {
    for (const auto& s : t.scenarios)
        if (s.id == cle) return &s;
    return nullptr;
}

const EntreeTache* trouver_tache(const TablesDuTerritoire& t, std::string_view scenario, std::string_view cle) {
    for (const auto& e : t.taches)
        if (e.scenario == scenario && e.cle == cle) return &e;
    return nullptr;
}

template <class T>
nlohmann::ordered_json ou_nul(const std::optional<T>& v) {
    return v ? nlohmann::ordered_json(*v) : nlohmann::ordered_json(nullptr);
}

Erreur champ_manquant(std::string_view champ) {
    return message_bilingue("champ « " + std::string(champ) + " » manquant", "missing field `" + std::string(champ) + "`");
}

Erreur champ_invalide(std::string_view champ, std::string_view attendu_fr, std::string_view attendu_en) {
    return message_bilingue("champ « " + std::string(champ) + " » : " + std::string(attendu_fr),
                            "field `" + std::string(champ) + "`: " + std::string(attendu_en));
}

const nlohmann::ordered_json* valeur(const nlohmann::ordered_json& objet, std::string_view champ) {
    auto it = objet.find(champ);
    return it == objet.end() || it->is_null() ? nullptr : &*it;
}

std::optional<std::string> texte_facultatif(const nlohmann::ordered_json& objet, std::string_view champ) {
    const auto* v = valeur(objet, champ);
    if (!v) return std::nullopt;
    if (!v->is_string()) throw champ_invalide(champ, "texte attendu", "text expected");
    return v->get<std::string>();
}

std::string texte_requis(const nlohmann::ordered_json& objet, std::string_view champ) {
    auto v = texte_facultatif(objet, champ);
    if (!v) throw champ_manquant(champ);
    return *v;
}

std::optional<std::int64_t> entier_facultatif(const nlohmann::ordered_json& objet, std::string_view champ) {
    const auto* v = valeur(objet, champ);
    if (!v) return std::nullopt;
    if (v->is_number_integer() && !(v->is_number_unsigned() && v->get<std::uint64_t>() > INT64_MAX))
        return v->get<std::int64_t>();
    throw champ_invalide(champ, "entier attendu", "integer expected");
}

Territoire territoire_requis(const nlohmann::ordered_json& objet, std::string_view champ) {
    const auto code = texte_requis(objet, champ);
    const auto t = territoire_depuis_texte(code);
    if (!t)
        throw champ_invalide(champ, "territoire inconnu : " + extrait_pour_message(code),
                             "unknown territory: " + extrait_pour_message(code));
    return *t;
}

}  // namespace

std::string code_territoire(Territoire t) {
    switch (t) {
        case Territoire::etats_unis: return "us";
        case Territoire::royaume_uni: return "uk";
        case Territoire::france: break;
    }
    return "fr";
}

ChangementTerritoire elements_ancien_territoire(base::Connexion& connexion, Territoire nouveau,
                                                const TablesSelonTerritoire& tables) {
    ChangementTerritoire changement;
    changement.ancien = territoire_du_foyer(connexion);
    changement.nouveau = nouveau;
    if (changement.ancien == nouveau) return changement;

    const TablesDuTerritoire& avant = tables(changement.ancien);
    const TablesDuTerritoire& apres = tables(nouveau);
    auto ancien_seulement = [&](std::string_view cle) {
        return trouver_scenario(avant, cle) && !trouver_scenario(apres, cle);
    };
    auto titre = [&](const std::string& cle) {
        const auto* s = trouver_scenario(avant, cle);
        return s ? s->titre : cle;
    };
    auto element = [&](std::string genre, std::optional<std::int64_t> lieu, std::optional<std::string> nom,
                       const std::string& scenario) {
        ElementAncienTerritoire e;
        e.genre = std::move(genre);
        e.habitation_id = lieu;
        e.habitation = std::move(nom);
        e.scenario = scenario;
        e.titre = titre(scenario);
        return e;
    };
    auto& elements = changement.elements;

    auto lieux = connexion.preparer("SELECT id, nom FROM habitations ORDER BY id");
    while (lieux.pas()) {
        const std::int64_t id = lieux.entier(0);
        const std::string nom = lieux.texte(1);

        std::vector<std::string> retenus;
        auto s = connexion.preparer("SELECT scenario FROM habitation_scenarios WHERE habitation_id = ?1");
        s.lier(1, id);
        while (s.pas()) retenus.push_back(s.texte(0));
        // Keys the former table lacks sort first.
        auto rang = [&](const std::string& cle) -> std::ptrdiff_t {
            for (std::size_t i = 0; i < avant.scenarios.size(); ++i)
                if (avant.scenarios[i].id == cle) return static_cast<std::ptrdiff_t>(i);
            return -1;
        };
        std::stable_sort(retenus.begin(), retenus.end(), [&](const auto& a, const auto& b) { return rang(a) < rang(b); });
        for (const auto& cle : retenus)
            if (ancien_seulement(cle)) elements.push_back(element("scenario", id, nom, cle));

        auto t = connexion.preparer(
            "SELECT id, scenario, cle FROM taches WHERE habitation_id = ?1 AND cle IS NOT NULL AND fait_le IS NOT NULL "
            "ORDER BY id");
        t.lier(1, id);
        while (t.pas()) {
            const std::string scenario = t.texte(1), cle = t.texte(2);
            const auto* ancienne = trouver_tache(avant, scenario, cle);
            if (!ancienne) continue;
            const auto* nouvelle = trouver_tache(apres, scenario, cle);
            if (nouvelle && nouvelle->texte == ancienne->texte) continue;
            auto e = element("consigne", id, nom, scenario);
            e.tache_id = t.entier(0);
            e.texte = ancienne->texte;
            e.retire = nouvelle == nullptr;
            elements.push_back(std::move(e));
        }

        auto p = connexion.preparer("SELECT scenario FROM plans_crise WHERE habitation_id = ?1 ORDER BY scenario");
        p.lier(1, id);
        while (p.pas())
            if (ancien_seulement(p.texte(0))) elements.push_back(element("plan-crise", id, nom, p.texte(0)));
    }

    auto o = connexion.preparer(
        "SELECT o.scenario, o.habitation_id, h.nom FROM operation o LEFT JOIN habitations h ON h.id = o.habitation_id");
    if (o.pas() && ancien_seulement(o.texte(0)))
        elements.push_back(element("operation", o.est_nul(1) ? std::nullopt : std::optional<std::int64_t>(o.entier(1)),
                                   o.est_nul(2) ? std::nullopt : std::optional<std::string>(o.texte(2)), o.texte(0)));
    return changement;
}

nlohmann::ordered_json element_en_json(const ElementAncienTerritoire& e) {
    nlohmann::ordered_json j;
    j["genre"] = e.genre;
    j["habitation_id"] = ou_nul(e.habitation_id);
    j["habitation"] = ou_nul(e.habitation);
    j["scenario"] = e.scenario;
    j["titre"] = e.titre;
    j["tache_id"] = ou_nul(e.tache_id);
    j["texte"] = ou_nul(e.texte);
    j["retire"] = e.retire;
    return j;
}

nlohmann::ordered_json serialiser_changement_territoire(const ChangementTerritoire& c) {
    nlohmann::ordered_json j;
    j["ancien"] = code_territoire(c.ancien);
    j["nouveau"] = code_territoire(c.nouveau);
    j["elements"] = nlohmann::ordered_json::array();
    for (const auto& e : c.elements) j["elements"].push_back(element_en_json(e));
    return j;
}

ElementAncienTerritoire element_depuis_json(const nlohmann::ordered_json& objet) {
    if (!objet.is_object()) throw message_bilingue("objet attendu", "object expected");
    ElementAncienTerritoire e;
    e.genre = texte_requis(objet, "genre");
    e.habitation_id = entier_facultatif(objet, "habitation_id");
    e.habitation = texte_facultatif(objet, "habitation");
    e.scenario = texte_requis(objet, "scenario");
    e.titre = texte_requis(objet, "titre");
    e.tache_id = entier_facultatif(objet, "tache_id");
    e.texte = texte_facultatif(objet, "texte");
    const auto* retire = valeur(objet, "retire");
    if (!retire) throw champ_manquant("retire");
    if (!retire->is_boolean()) throw champ_invalide("retire", "booléen attendu", "boolean expected");
    e.retire = retire->get<bool>();
    return e;
}

ChangementTerritoire lire_changement_territoire(std::string_view texte) {
    const auto j = lire_json_strict_ordonne(texte);
    if (!j.is_object()) throw message_bilingue("objet attendu", "object expected");
    ChangementTerritoire c;
    c.ancien = territoire_requis(j, "ancien");
    c.nouveau = territoire_requis(j, "nouveau");
    const auto* elements = valeur(j, "elements");
    if (!elements) throw champ_manquant("elements");
    if (!elements->is_array()) throw champ_invalide("elements", "liste attendue", "array expected");
    for (std::size_t i = 0; i < elements->size(); ++i) {
        try {
            c.elements.push_back(element_depuis_json((*elements)[i]));
        } catch (const Erreur& e) {
            throw e.avec_contexte("élément " + std::to_string(i), "element " + std::to_string(i));
        }
    }
    return c;
}

bool existe_element_territoire(base::Connexion& connexion, const ElementAncienTerritoire& e) {
    // One fixed statement per kind: no SQL text crosses this interface.
    std::optional<base::Requete> r;
    if (e.genre == "scenario" || e.genre == "plan-crise") {
        if (!e.habitation_id) return false;
        r.emplace(connexion.preparer(
            e.genre == "scenario"
                ? "SELECT EXISTS (SELECT 1 FROM habitation_scenarios WHERE habitation_id = ?1 AND scenario = ?2)"
                : "SELECT EXISTS (SELECT 1 FROM plans_crise WHERE habitation_id = ?1 AND scenario = ?2)"));
        r->lier(1, *e.habitation_id).lier(2, e.scenario);
    } else if (e.genre == "consigne") {
        if (!e.tache_id) return false;
        r.emplace(connexion.preparer("SELECT EXISTS (SELECT 1 FROM taches WHERE id = ?1 AND fait_le IS NOT NULL)"));
        r->lier(1, *e.tache_id);
    } else if (e.genre == "operation") {
        r.emplace(connexion.preparer("SELECT EXISTS (SELECT 1 FROM operation WHERE scenario = ?1)"));
        r->lier(1, e.scenario);
    } else {
        return false;
    }
    r->pas();
    return r->entier(0) != 0;
}

std::span<const NationUk> nations_uk() {
    static const std::array<NationUk, 4> nations{{{"ENG", "England", "Angleterre"},
                                                  {"NIR", "Northern Ireland", "Irlande du Nord"},
                                                  {"SCT", "Scotland", "Écosse"},
                                                  {"WLS", "Wales", "pays de Galles"}}};
    return nations;
}

std::optional<NationUk> nation_uk(std::string_view texte) {
    const std::string rogne = rogner_blancs(texte);
    if (rogne.size() != 3) return std::nullopt;
    std::string code;
    for (char c : rogne) code += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    for (const auto& n : nations_uk())
        if (n.code == code) return n;
    return std::nullopt;
}

const TablesDuTerritoire& tables_preparation(Territoire territoire) {
    auto construire = [](Territoire t) {
        TablesDuTerritoire tables;
        for (const auto& s : preparation::scenarios_du_territoire(t))
            tables.scenarios.push_back({std::string(s.id), std::string(s.titre), std::string(s.resume)});
        for (const auto& e : preparation::catalogue_du_territoire(t)) tables.taches.push_back({e.scenario, e.cle, e.texte});
        return tables;
    };
    static const TablesDuTerritoire france = construire(Territoire::france);
    static const TablesDuTerritoire etats_unis = construire(Territoire::etats_unis);
    static const TablesDuTerritoire royaume_uni = construire(Territoire::royaume_uni);
    switch (territoire) {
        case Territoire::etats_unis: return etats_unis;
        case Territoire::royaume_uni: return royaume_uni;
        case Territoire::france: break;
    }
    return france;
}

namespace {

// The refusal's two texts; the "inconnu" kinds end with the text given.
struct TextesRefus {
    const char* francais;
    const char* anglais;
    bool avec_donne;
};

TextesRefus textes_refus(ErreurTerritoire::Genre genre) {
    using G = ErreurTerritoire::Genre;
    switch (genre) {
        case G::territoire_inconnu: return {"territoire inconnu : ", "unknown country: ", true};
        case G::etat_hors_etats_unis:
            return {"l'État et le comté ne valent qu'aux États-Unis, la nation et le conseil qu'au Royaume-Uni : en "
                    "France, choisissez le département",
                    "state and county only apply in the United States, nation and council in the United Kingdom: in "
                    "France, choose the département",
                    false};
        case G::etat_inconnu: return {"État inconnu : ", "unknown state: ", true};
        case G::comte_sans_etat: return {"choisissez l'État avant le comté", "choose the state before the county", false};
        case G::comte_trop_long: return {"nom de comté trop long", "county name too long", false};
        case G::nation_inconnue: return {"nation inconnue : ", "unknown nation: ", true};
        case G::conseil_sans_nation:
            return {"choisissez la nation avant le conseil", "choose the nation before the council", false};
        case G::conseil_trop_long: return {"nom de conseil trop long", "council name too long", false};
    }
    return {"", "", false};
}

}  // namespace

std::string ErreurTerritoire::texte() const {
    const auto t = textes_refus(genre);
    return t.francais + (t.avec_donne ? extrait_pour_message(donne) : std::string());
}

std::string ErreurTerritoire::texte_anglais() const {
    const auto t = textes_refus(genre);
    return t.anglais + (t.avec_donne ? extrait_pour_message(donne) : std::string());
}

}  // namespace tarvik::foyer
