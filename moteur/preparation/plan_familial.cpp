// The family plan: loading with display fields, summary, the checked
// writers and the shared refusals.
#include "moteur/preparation/plan_familial.h"

#include <algorithm>
#include <map>

#include "moteur/commun/texte.h"
#include "moteur/foyer/habitations.h"
#include "moteur/foyer/membres.h"
#include "moteur/foyer/reglages.h"
#include "moteur/preparation/vocabulaire_plan_familial.h"

namespace tarvik::preparation {

using foyer::ElementCarte;

namespace {

std::optional<std::int64_t> entier_ou_nul(base::Requete& r, int c) {
    if (r.est_nul(c)) return std::nullopt;
    return r.entier(c);
}

std::optional<std::string> texte_ou_nul(base::Requete& r, int c) {
    if (r.est_nul(c)) return std::nullopt;
    return r.texte(c);
}

template <class T>
nlohmann::json ou_nul(const std::optional<T>& v) {
    return v ? nlohmann::json(*v) : nlohmann::json(nullptr);
}

// id → name of a small table, for the joins by id.
std::map<std::int64_t, std::string> noms(base::Connexion& connexion, const char* sql) {
    std::map<std::int64_t, std::string> m;
    auto r = connexion.preparer(sql);
    while (r.pas()) m.emplace(r.entier(0), r.texte(1));
    return m;
}

template <class M>
std::optional<std::string> chercher(const M& m, const std::optional<std::int64_t>& id) {
    if (!id) return std::nullopt;
    auto it = m.find(*id);
    if (it == m.end()) return std::nullopt;
    return it->second;
}

}  // namespace

PlanFamilial lire_plan_familial(base::Connexion& connexion) {
    PlanFamilial plan;
    {
        auto r = connexion.preparer(
            "SELECT id, nom, lien, telephone, autre_telephone, indicatif_radio, adresse, role, hors_zone, ordre_appel, notes "
            "FROM plan_contacts ORDER BY ordre_appel IS NULL, ordre_appel, hors_zone DESC, nom COLLATE NOCASE");
        while (r.pas())
            plan.contacts.push_back(Contact{r.entier(0), r.texte(1), r.texte(2), r.texte(3), r.texte(4), r.texte(5),
                                            r.texte(6), r.texte(7), r.entier(8) != 0, entier_ou_nul(r, 9), r.texte(10)});
    }
    std::map<std::int64_t, std::string> contacts;
    for (const auto& c : plan.contacts) contacts.emplace(*c.id, c.nom);
    const auto membres = noms(connexion, "SELECT id, prenom FROM membres");

    std::vector<Role> roles;
    {
        auto r = connexion.preparer("SELECT id, tache, precision, membre_id, contact_id FROM plan_roles ORDER BY id");
        while (r.pas()) roles.push_back(Role{r.entier(0), r.texte(1), r.texte(2), entier_ou_nul(r, 3), entier_ou_nul(r, 4)});
    }
    const auto catalogue = taches_plan_familial(foyer::territoire_du_foyer(connexion));
    auto rang = [&](std::string_view tache) {
        auto it = std::find_if(catalogue.begin(), catalogue.end(), [&](const TacheFamiliale& t) { return t.id == tache; });
        return static_cast<std::size_t>(it - catalogue.begin());  // unknown keys after `autre`
    };
    for (auto& role : roles) {
        RoleDetaille d{role, role.precision, "", std::nullopt, ""};
        const auto i = rang(role.tache);
        if (i < catalogue.size() && catalogue[i].id != "autre") {
            d.libelle = catalogue[i].libelle;
            d.detail = catalogue[i].detail;
            d.source = catalogue[i].source;
        }
        d.responsable = (role.membre_id ? chercher(membres, role.membre_id) : chercher(contacts, role.contact_id))
                            .value_or("");
        plan.roles.push_back(std::move(d));
    }
    std::stable_sort(plan.roles.begin(), plan.roles.end(),
                     [&](const RoleDetaille& a, const RoleDetaille& b) { return rang(a.role.tache) < rang(b.role.tache); });

    std::map<std::int64_t, ElementCarte> elements;
    for (auto& e : foyer::lire_elements_carte(connexion)) elements.emplace(*e.id, std::move(e));
    const auto lieux = noms(connexion, "SELECT id, nom FROM habitations");
    {
        auto r = connexion.preparer(
            "SELECT id, niveau, nom, adresse, element_carte_id, habitation_id, trajet_fait_le, notes, contact_id "
            "FROM plan_rendez_vous "
            "ORDER BY CASE niveau WHEN 'domicile' THEN 0 WHEN 'quartier' THEN 1 WHEN 'commune' THEN 2 ELSE 3 END, id");
        while (r.pas()) {
            RendezVousDetaille d;
            d.rendez_vous = RendezVous{r.entier(0),         r.texte(1),         r.texte(2),
                                       r.texte(3),          entier_ou_nul(r, 4), entier_ou_nul(r, 5),
                                       texte_ou_nul(r, 6),  r.texte(7),         entier_ou_nul(r, 8)};
            d.libelle_niveau = libelle_niveau(d.rendez_vous.niveau);
            if (d.rendez_vous.element_carte_id)
                if (auto it = elements.find(*d.rendez_vous.element_carte_id); it != elements.end())
                    d.element = ElementRendezVous{it->second.nom, it->second.genre, foyer::centre_geometrie(it->second.geometrie)};
            d.habitation = chercher(lieux, d.rendez_vous.habitation_id);
            d.accueil = chercher(contacts, d.rendez_vous.contact_id);
            plan.rendez_vous.push_back(std::move(d));
        }
    }
    {
        auto r = connexion.preparer("SELECT id, nom, membre_id, adresse, telephone, notes FROM plan_etablissements ORDER BY id");
        while (r.pas()) {
            EtablissementDetaille d{Etablissement{r.entier(0), r.texte(1), entier_ou_nul(r, 2), r.texte(3), r.texte(4), r.texte(5)},
                                    std::nullopt};
            d.enfant = chercher(membres, d.etablissement.membre_id);
            plan.etablissements.push_back(std::move(d));
        }
    }
    auto r = connexion.preparer("SELECT consignes, creneaux_radio, frequences FROM plan_communication WHERE id = 1");
    if (r.pas()) plan.communication = Communication{r.texte(0), r.texte(1), r.texte(2)};
    return plan;
}

BilanPlanFamilial bilan_plan_familial(base::Connexion& connexion) {
    BilanPlanFamilial b;
    auto r = connexion.preparer("SELECT count(*), coalesce(sum(hors_zone != 0), 0) FROM plan_contacts");
    r.pas();
    b.contacts = r.entier(0), b.contacts_hors_zone = r.entier(1);
    auto s = connexion.preparer("SELECT count(*), count(trajet_fait_le) FROM plan_rendez_vous");
    s.pas();
    b.rendez_vous = s.entier(0), b.trajets_faits = s.entier(1);
    auto t = connexion.preparer("SELECT count(*) FROM plan_roles");
    t.pas();
    b.roles = t.entier(0);
    auto u = connexion.preparer("SELECT count(*) FROM plan_rendez_vous WHERE niveau = 'base-arriere'");
    u.pas();
    b.bases_arriere = u.entier(0);
    return b;
}

void ecrire_plan_communication(base::Connexion& connexion, const Communication& c) {
    auto r = connexion.preparer(
        "INSERT INTO plan_communication (id, consignes, creneaux_radio, frequences) VALUES (1, ?1, ?2, ?3) "
        "ON CONFLICT (id) DO UPDATE SET consignes = excluded.consignes, creneaux_radio = excluded.creneaux_radio, "
        "frequences = excluded.frequences");
    r.lier(1, rogner_blancs(c.consignes)).lier(2, rogner_blancs(c.creneaux_radio)).lier(3, rogner_blancs(c.frequences));
    r.pas();
}

namespace {

template <class T>
void lier_ou_nul(base::Requete& r, int n, const std::optional<T>& v) {
    if (v) r.lier(n, *v);
    else r.lier_nul(n);
}

// The INSERT when the record is new, else the UPDATE with the id last.
base::Requete preparer_ecriture(base::Connexion& connexion, const std::optional<std::int64_t>& id, const char* insertion,
                               const char* mise_a_jour, int parametres) {
    auto r = connexion.preparer(id ? mise_a_jour : insertion);
    if (id) r.lier(parametres + 1, *id);
    return r;
}

// An update that changed no row names a record deleted meanwhile (here or
// by a peer's sync): refused, so that the edit is not lost without a word.
std::int64_t executer_ecriture(base::Connexion& connexion, base::Requete& r, const std::optional<std::int64_t>& id,
                               const char* introuvable_fr, const char* introuvable_en) {
    r.pas();
    if (!id) return connexion.dernier_id();
    if (connexion.changements() == 0) throw message_bilingue(introuvable_fr, introuvable_en);
    return *id;
}

constexpr const char* contact_introuvable_fr = "Contact introuvable.";
constexpr const char* contact_introuvable_en = "Contact not found.";

// The ids a record names are looked up before the write, so that a missing
// one is refused in words rather than by the foreign key's text.
void exiger_contact(base::Connexion& connexion, std::int64_t id) {
    auto q = connexion.preparer("SELECT count(*) > 0 FROM plan_contacts WHERE id = ?1");
    q.lier(1, id);
    if (!q.pas() || q.entier(0) == 0) throw message_bilingue(contact_introuvable_fr, contact_introuvable_en);
}

void supprimer(base::Connexion& connexion, const char* sql, std::int64_t id) {
    auto r = connexion.preparer(sql);
    r.lier(1, id);
    r.pas();
}

}  // namespace

std::int64_t ecrire_contact_plan(base::Connexion& connexion, const Contact& c) {
    const auto nom = message_champ_requis(c.nom, "Le nom du contact");
    if (c.ordre_appel && *c.ordre_appel < 1)
        throw message_bilingue("L'ordre d'appel commence à 1.", "The call order starts at 1.");
    auto r = preparer_ecriture(
        connexion, c.id,
        "INSERT INTO plan_contacts (nom, lien, telephone, autre_telephone, indicatif_radio, adresse, role, hors_zone, "
        "ordre_appel, notes) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)",
        "UPDATE plan_contacts SET nom = ?1, lien = ?2, telephone = ?3, autre_telephone = ?4, indicatif_radio = ?5, "
        "adresse = ?6, role = ?7, hors_zone = ?8, ordre_appel = ?9, notes = ?10 WHERE id = ?11",
        10);
    r.lier(1, nom).lier(2, rogner_blancs(c.lien)).lier(3, rogner_blancs(c.telephone));
    r.lier(4, rogner_blancs(c.autre_telephone)).lier(5, rogner_blancs(c.indicatif_radio));
    r.lier(6, rogner_blancs(c.adresse)).lier(7, rogner_blancs(c.role));
    r.lier(8, std::int64_t{c.hors_zone ? 1 : 0});
    lier_ou_nul(r, 9, c.ordre_appel);
    r.lier(10, rogner_blancs(c.notes));
    return executer_ecriture(connexion, r, c.id, contact_introuvable_fr, contact_introuvable_en);
}

std::int64_t ecrire_role_plan(base::Connexion& connexion, const Role& role) {
    if (!tache_plan_familial_connue(role.tache))
        throw message_bilingue("Rôle inconnu : " + extrait_pour_message(role.tache),
                               "Unknown role: " + extrait_pour_message(role.tache));
    const auto precision =
        role.tache == "autre" ? message_champ_requis(role.precision, "La description du rôle") : rogner_blancs(role.precision);
    if (role.membre_id.has_value() == role.contact_id.has_value())
        throw message_bilingue("Confiez le rôle à un membre du foyer ou à un contact.",
                               "Give the role to a household member or to a contact.");
    if (role.membre_id) foyer::exiger_membre(connexion, *role.membre_id);
    if (role.contact_id) exiger_contact(connexion, *role.contact_id);
    auto r = preparer_ecriture(connexion, role.id,
                               "INSERT INTO plan_roles (tache, precision, membre_id, contact_id) VALUES (?1, ?2, ?3, ?4)",
                               "UPDATE plan_roles SET tache = ?1, precision = ?2, membre_id = ?3, contact_id = ?4 WHERE id = ?5",
                               4);
    r.lier(1, role.tache).lier(2, precision);
    lier_ou_nul(r, 3, role.membre_id);
    lier_ou_nul(r, 4, role.contact_id);
    return executer_ecriture(connexion, r, role.id, "Rôle introuvable.", "Role not found.");
}

std::int64_t ecrire_rendez_vous(base::Connexion& connexion, const RendezVous& v) {
    const auto nom = message_champ_requis(v.nom, "Le nom du point de rendez-vous");
    if (libelle_niveau(v.niveau).empty())
        throw message_bilingue("Niveau de rendez-vous inconnu : " + extrait_pour_message(v.niveau),
                               "Unknown meeting point level: " + extrait_pour_message(v.niveau));
    if (v.element_carte_id) foyer::lire_element_carte(connexion, *v.element_carte_id);
    if (v.habitation_id && !foyer::habitation_existe(connexion, *v.habitation_id))
        throw foyer::refus_habitation_introuvable();
    if (v.contact_id) exiger_contact(connexion, *v.contact_id);
    const auto date = valider_date_trajet(connexion, v.trajet_fait_le);
    auto r = preparer_ecriture(
        connexion, v.id,
        "INSERT INTO plan_rendez_vous (niveau, nom, adresse, element_carte_id, habitation_id, trajet_fait_le, notes, "
        "contact_id) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)",
        "UPDATE plan_rendez_vous SET niveau = ?1, nom = ?2, adresse = ?3, element_carte_id = ?4, habitation_id = ?5, "
        "trajet_fait_le = ?6, notes = ?7, contact_id = ?8 WHERE id = ?9",
        8);
    r.lier(1, v.niveau).lier(2, nom).lier(3, rogner_blancs(v.adresse));
    lier_ou_nul(r, 4, v.element_carte_id);
    lier_ou_nul(r, 5, v.habitation_id);
    lier_ou_nul(r, 6, date);
    r.lier(7, rogner_blancs(v.notes));
    lier_ou_nul(r, 8, v.contact_id);
    return executer_ecriture(connexion, r, v.id, "Point de rendez-vous introuvable.", "Meeting point not found.");
}

std::int64_t ecrire_etablissement(base::Connexion& connexion, const Etablissement& e) {
    const auto nom = message_champ_requis(e.nom, "Le nom de l'établissement");
    if (e.membre_id) foyer::exiger_membre(connexion, *e.membre_id);
    auto r = preparer_ecriture(
        connexion, e.id,
        "INSERT INTO plan_etablissements (nom, membre_id, adresse, telephone, notes) VALUES (?1, ?2, ?3, ?4, ?5)",
        "UPDATE plan_etablissements SET nom = ?1, membre_id = ?2, adresse = ?3, telephone = ?4, notes = ?5 WHERE id = ?6",
        5);
    r.lier(1, nom);
    lier_ou_nul(r, 2, e.membre_id);
    r.lier(3, rogner_blancs(e.adresse)).lier(4, rogner_blancs(e.telephone)).lier(5, rogner_blancs(e.notes));
    return executer_ecriture(connexion, r, e.id, "Établissement introuvable.", "School not found.");
}

void supprimer_contact_plan(base::Connexion& connexion, std::int64_t id) {
    supprimer(connexion, "DELETE FROM plan_contacts WHERE id = ?1", id);
}
void supprimer_role_plan(base::Connexion& connexion, std::int64_t id) {
    supprimer(connexion, "DELETE FROM plan_roles WHERE id = ?1", id);
}
void supprimer_rendez_vous(base::Connexion& connexion, std::int64_t id) {
    supprimer(connexion, "DELETE FROM plan_rendez_vous WHERE id = ?1", id);
}
void supprimer_etablissement(base::Connexion& connexion, std::int64_t id) {
    supprimer(connexion, "DELETE FROM plan_etablissements WHERE id = ?1", id);
}

std::optional<std::string> valider_date_trajet(base::Connexion& connexion, const std::optional<std::string>& texte) {
    if (!texte) return std::nullopt;
    const auto t = rogner_blancs(*texte);
    if (t.empty()) return std::nullopt;
    // SQLite's own reading of dates decides, as everywhere the dates are compared.
    auto r = connexion.preparer("SELECT date(?1)");
    r.lier(1, t);
    if (!r.pas() || r.est_nul(0)) {
        auto [fr, en] = message_date_trajet(t);
        throw message_bilingue(std::move(fr), std::move(en));
    }
    return r.texte(0);
}

std::string message_champ_requis(std::string_view valeur, std::string_view libelle_fr) {
    auto t = rogner_blancs(valeur);
    if (!t.empty()) return t;
    std::string en(libelle_fr);
    if (libelle_fr == "Le nom du contact") en = "The contact's name";
    else if (libelle_fr == "La description du rôle") en = "The role description";
    else if (libelle_fr == "Le nom de l'établissement") en = "The school's name";
    else if (libelle_fr == "Le nom du point de rendez-vous") en = "The meeting point's name";
    throw message_bilingue(std::string(libelle_fr) + " est obligatoire.", en + " is required.");
}

std::pair<std::string, std::string> message_date_trajet(std::string_view texte) {
    return {"Date du trajet invalide : " + extrait_pour_message(texte), "Invalid trip date: " + extrait_pour_message(texte)};
}

nlohmann::ordered_json contact_json(const Contact& c) {
    nlohmann::ordered_json j;
    j["id"] = ou_nul(c.id);
    j["nom"] = c.nom;
    j["lien"] = c.lien;
    j["telephone"] = c.telephone;
    j["autre_telephone"] = c.autre_telephone;
    j["indicatif_radio"] = c.indicatif_radio;
    j["adresse"] = c.adresse;
    j["role"] = c.role;
    j["hors_zone"] = c.hors_zone;
    j["ordre_appel"] = ou_nul(c.ordre_appel);
    j["notes"] = c.notes;
    return j;
}

nlohmann::ordered_json communication_json(const Communication& c) {
    nlohmann::ordered_json j;
    j["consignes"] = c.consignes;
    j["creneaux_radio"] = c.creneaux_radio;
    j["frequences"] = c.frequences;
    return j;
}

nlohmann::ordered_json plan_familial_json(const PlanFamilial& plan) {
    nlohmann::ordered_json j;
    j["contacts"] = nlohmann::ordered_json::array();
    for (const auto& c : plan.contacts) j["contacts"].push_back(contact_json(c));
    j["roles"] = nlohmann::ordered_json::array();
    for (const auto& d : plan.roles) {
        nlohmann::ordered_json r;
        r["id"] = ou_nul(d.role.id);
        r["tache"] = d.role.tache;
        r["precision"] = d.role.precision;
        r["membre_id"] = ou_nul(d.role.membre_id);
        r["contact_id"] = ou_nul(d.role.contact_id);
        r["libelle"] = d.libelle;
        r["detail"] = d.detail;
        r["source"] = d.source ? source_reference_json(*d.source) : nlohmann::ordered_json(nullptr);
        r["responsable"] = d.responsable;
        j["roles"].push_back(std::move(r));
    }
    j["rendez_vous"] = nlohmann::ordered_json::array();
    for (const auto& d : plan.rendez_vous) {
        const auto& v = d.rendez_vous;
        nlohmann::ordered_json r;
        r["id"] = ou_nul(v.id);
        r["niveau"] = v.niveau;
        r["nom"] = v.nom;
        r["adresse"] = v.adresse;
        r["element_carte_id"] = ou_nul(v.element_carte_id);
        r["habitation_id"] = ou_nul(v.habitation_id);
        r["trajet_fait_le"] = ou_nul(v.trajet_fait_le);
        r["notes"] = v.notes;
        r["contact_id"] = ou_nul(v.contact_id);
        r["libelle_niveau"] = d.libelle_niveau;
        if (d.element) {
            nlohmann::ordered_json e;
            e["nom"] = d.element->nom;
            e["genre"] = d.element->genre;
            e["position"] = d.element->position ? nlohmann::ordered_json::array({(*d.element->position)[0], (*d.element->position)[1]})
                                                : nlohmann::ordered_json(nullptr);
            r["element"] = std::move(e);
        } else {
            r["element"] = nullptr;
        }
        r["habitation"] = ou_nul(d.habitation);
        r["accueil"] = ou_nul(d.accueil);
        j["rendez_vous"].push_back(std::move(r));
    }
    j["etablissements"] = nlohmann::ordered_json::array();
    for (const auto& d : plan.etablissements) {
        const auto& e = d.etablissement;
        nlohmann::ordered_json r;
        r["id"] = ou_nul(e.id);
        r["nom"] = e.nom;
        r["membre_id"] = ou_nul(e.membre_id);
        r["adresse"] = e.adresse;
        r["telephone"] = e.telephone;
        r["notes"] = e.notes;
        r["enfant"] = ou_nul(d.enfant);
        j["etablissements"].push_back(std::move(r));
    }
    j["communication"] = communication_json(plan.communication);
    return j;
}

nlohmann::ordered_json bilan_plan_familial_json(const BilanPlanFamilial& b) {
    nlohmann::ordered_json j;
    j["contacts"] = b.contacts;
    j["contacts_hors_zone"] = b.contacts_hors_zone;
    j["rendez_vous"] = b.rendez_vous;
    j["trajets_faits"] = b.trajets_faits;
    j["roles"] = b.roles;
    j["bases_arriere"] = b.bases_arriere;
    return j;
}

}  // namespace tarvik::preparation
