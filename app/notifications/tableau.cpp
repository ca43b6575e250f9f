#include "app/notifications/tableau.h"

#include <algorithm>

#include "app/chemins/chemins.h"
#include "app/notifications/systeme.h"
#include "app/parametres/etat_parametres.h"
#include "app/poste_radio/objets_radio.h"
#include "app/sauvegarde/sauvegarde.h"
#include "moteur/chiffrement/dossiers_proteges.h"
#include "moteur/commun/texte.h"
#include "moteur/foyer/ouverture.h"
#include "moteur/foyer/reglages.h"
#include "moteur/preparation/aleas_us.h"
#include "moteur/preparation/inondation.h"
#include "moteur/preparation/revue.h"
#include "moteur/preparation/sites_risques.h"

namespace tarvik::app {

namespace {

using nlohmann::ordered_json;
using notifications::Alerte;
using notifications::EtatNotification;
using notifications::ModeNotification;
using notifications::PrioriteNotification;
using P = PrioriteNotification;

constexpr std::size_t messages_lus = 250;
constexpr std::uint64_t jour_ms = 86'400'000;
constexpr std::uint64_t releve_batterie_ms = 7'200'000;
constexpr std::uint64_t quart_heure_ms = 900'000;
constexpr const char* categories_danger[] = {"danger",   "hostile",    "barrage",   "incendie",
                                             "accident", "inondation", "contaminee"};

// Age of a time against now; a time in the future counts as now.
std::uint64_t age_ms(std::uint64_t maintenant, std::uint64_t le_ms) {
    return maintenant > le_ms ? maintenant - le_ms : 0;
}

Alerte element(std::string cle, std::string code, std::string empreinte, ModeNotification mode, P priorite,
               std::string categorie, ordered_json valeurs, std::string page, std::optional<std::string> onglet) {
    Alerte a = notifications::nouvelle_alerte(std::move(cle), std::move(empreinte), mode, priorite,
                                              std::move(categorie), std::move(valeurs), std::move(page),
                                              std::move(onglet));
    a.code = std::move(code);
    return a;
}

Alerte radio(std::string cle, std::string empreinte, P priorite, std::string categorie, ordered_json valeurs,
             std::string page = "messagerie", std::optional<std::string> onglet = std::nullopt) {
    return notifications::nouvelle_alerte(std::move(cle), std::move(empreinte), ModeNotification::operations, priorite,
                                          std::move(categorie), std::move(valeurs), std::move(page), std::move(onglet));
}

notifications::ReglagesMoteurNotifications parametres_moteur(const Notifications& n, const Horloge& horloge) {
    notifications::ReglagesMoteurNotifications r;
    r.seuil_peremption_jours = std::clamp<std::int64_t>(n.preparation.seuil_peremption_jours, 1, 365);
    r.seuil_papiers_jours = std::clamp<std::int64_t>(n.preparation.seuil_papiers_jours, 1, 365);
    r.autonomie_critique_jours = std::clamp<double>(n.operations.autonomie_critique_jours, 1, 30);
    r.point_situation_min = n.operations.point_situation_min;
    r.preparation = n.actives && n.preparation.actives;
    r.operations = n.actives && n.operations.actives;
    r.sacs_et_energie = n.preparation.sacs_et_energie;
    r.cave = n.actives && n.preparation.cave;
    r.horloge = &horloge;
    return r;
}

bool dossier_verrouille(const Chemins& chemins) {
    return chiffrement::cle_du_chemin(chemins.base_foyer()).etat == chiffrement::CleDossier::Etat::Verrouillee;
}

// The unread received messages of one kind among the newest ones.
struct NonLus {
    std::size_t n = 0;
    const MessageRadio* dernier = nullptr;
};
NonLus non_lus(const std::vector<MessageRadio>& messages, bool sos) {
    NonLus r;
    for (const MessageRadio& m : messages)
        if (m.etat == "recu" && !m.lu && (m.genre == "sos") == sos) {
            ++r.n;
            r.dernier = &m;
        }
    return r;
}

std::string nom_contact(const Contact& c) { return c.indicatif.empty() ? noeud_hexadecimal(c.noeud) : c.indicatif; }

void elements_radio(EtatRadio& etat, const Notifications& reglages, bool operation_active, const Horloge& horloge,
                    std::vector<Alerte>& elements) {
    const NotificationsOperations& o = reglages.operations;
    const ApercuPoste apercu = apercu_poste_radio(etat);
    const auto messages = derniers_messages_radio(etat, messages_lus);
    // Read after the snapshot: nothing in it is then dated after now.
    const auto maintenant = static_cast<std::uint64_t>(std::max<std::int64_t>(horloge.maintenant_ms(), 0));

    auto message = [&](const char* cle, const char* prefixe, P priorite, const char* categorie, bool sos) {
        const NonLus nl = non_lus(messages, sos);
        if (!nl.n) return;
        ordered_json valeurs{{"n", nl.n},
                             {"de", nom_expediteur(apercu.contacts, nl.dernier->de)},
                             {"texte", nl.dernier->texte}};
        // Where help is needed, on the board as on the station page.
        if (sos)
            valeurs["position"] = nl.dernier->position
                                      ? ordered_json::array({(*nl.dernier->position)[0], (*nl.dernier->position)[1]})
                                      : ordered_json(nullptr);
        elements.push_back(radio(cle, prefixe + std::to_string(nl.n) + ":" + std::to_string(nl.dernier->id), priorite,
                                 categorie, std::move(valeurs)));
    };
    if (o.sos_prioritaire) message("op-sos-radio", "sos:", P::critique, "sos", true);
    if (o.messages_radio) message("op-messages-non-lus", "msg:", P::attention, "radio", false);

    if (o.liaison_radio && apercu.erreur && !est_blanc(*apercu.erreur))
        elements.push_back(radio("op-radio-coupee", "err:" + *apercu.erreur, P::critique, "radio",
                                 {{"erreur", *apercu.erreur}}));
    if (o.liaison_radio && apercu.connecte && apercu.mode_licencie == ModeLicencie::oui)
        elements.push_back(
            radio("op-radio-en-clair", "mode-licencie", P::attention, "radio", ordered_json::object(), "parametres",
                  "messagerie"));

    const std::uint8_t seuil = o.seuil_batterie_module;
    if (const auto& b = apercu.batterie_module; b && b->charge && seuil != 0 && *b->charge <= seuil && !b->secteur) {
        const std::uint8_t charge = *b->charge;
        elements.push_back(radio("op-batterie-module", "module:" + std::to_string(charge / 5 * 5),
                                 charge <= 10 ? P::critique : P::attention, "batterie",
                                 {{"pourcent", charge},
                                  {"seuil", seuil},
                                  {"autonomie_min", b->autonomie_min ? ordered_json(*b->autonomie_min)
                                                                     : ordered_json(nullptr)}}));
    }

    if (seuil != 0 && apercu.connecte) {
        std::vector<std::string> pieces;
        auto membres = ordered_json::array();
        for (const Contact& c : apercu.contacts) {
            if (c.noeud == apercu.noeud) continue;  // the station's own battery is the module's item
            if (!c.pelmun || !c.batterie_le_ms || age_ms(maintenant, *c.batterie_le_ms) > releve_batterie_ms ||
                !c.batterie || *c.batterie > seuil)
                continue;
            const std::string nom = nom_contact(c);
            pieces.push_back(nom + ":" + std::to_string(*c.batterie / 5 * 5));
            if (membres.size() < 3) membres.push_back({{"nom", nom}, {"pourcent", *c.batterie}});
        }
        if (!pieces.empty())
            elements.push_back(radio("op-batteries-groupe", "groupe:" + notifications::joindre(pieces), P::attention,
                                     "batterie", {{"n", pieces.size()}, {"membres", std::move(membres)}}));
    }

    if (o.signalements_danger) {
        std::vector<std::string> noms;
        std::uint64_t plus_recent = 0;
        for (const ObjetRadioVue& v : lister_objets_radio(etat)) {
            if (v.de == 0 || age_ms(maintenant, v.le_ms) > jour_ms ||
                std::find(std::begin(categories_danger), std::end(categories_danger), v.categorie) ==
                    std::end(categories_danger))
                continue;
            noms.push_back(est_blanc(v.nom) ? v.categorie : v.nom);
            plus_recent = std::max(plus_recent, v.le_ms);
        }
        if (!noms.empty())
            elements.push_back(radio("op-dangers-carte",
                                     "dangers:" + std::to_string(noms.size()) + ":" + std::to_string(plus_recent),
                                     P::critique, "carte",
                                     {{"n", noms.size()}, {"exemples", notifications::exemples(noms)}}, "carte"));
    }

    if (operation_active && o.silence_contact_min != 0 && apercu.connecte) {
        const std::uint64_t silence_ms = std::uint64_t{o.silence_contact_min} * 60'000;
        std::vector<std::string> noms;
        for (const Contact& c : apercu.contacts) {
            if (c.noeud == apercu.noeud) continue;  // the station hears itself only at its start
            const std::uint64_t age = age_ms(maintenant, c.vu_le_ms);
            if (age >= silence_ms && age <= jour_ms) noms.push_back(nom_contact(c));
        }
        if (!noms.empty())
            elements.push_back(radio("op-contacts-silencieux",
                                     "sil:" + notifications::joindre(noms) + ":" +
                                         std::to_string(maintenant / quart_heure_ms),
                                     P::attention, "radio",
                                     {{"n", noms.size()},
                                      {"contacts", notifications::exemples(noms)},
                                      {"minutes", o.silence_contact_min}}));
    }
}

}  // namespace

std::optional<std::int64_t> age_sauvegarde_jours(std::string_view date, std::int64_t maintenant_ms) {
    const auto jour = foyer::lire_date_iso(date);
    if (!jour) return std::nullopt;
    const std::int64_t aujourdhui = std::max<std::int64_t>(maintenant_ms, 0) / static_cast<std::int64_t>(jour_ms);
    return std::max<std::int64_t>(0, aujourdhui - *jour);
}

ordered_json tableau_en_json(const TableauNotifications& t) {
    ordered_json j;
    j["alertes"] = notifications::alertes_en_json(t.alertes);
    j["rappels"] = ordered_json::array();
    for (const auto& r : t.rappels) j["rappels"].push_back(notifications::rappel_en_json(r));
    j["operation_active"] = t.operation_active;
    j["operation_titre"] = t.operation_titre ? ordered_json(*t.operation_titre) : ordered_json(nullptr);
    j["reglages"] = t.reglages;
    j["permission"] = t.permission;
    j["dans_heures_calmes"] = t.dans_heures_calmes;
    return j;
}

TableauNotifications evaluer_alertes_app(const Etats& etats, const Horloge& horloge) {
    constexpr const char* commande = "etat_notifications";
    const auto chemins = etats.obtenir<Chemins>("chemins", commande);
    const auto etat_foyer = etats.obtenir<foyer::EtatFoyer>("foyer", commande);
    const Parametres parametres = parametres_courants(*etats.obtenir<EtatParametres>("parametres", commande));
    const Notifications& reglages = parametres.notifications;

    // The map layers the preparation review reads, before the household lock.
    const auto sites = preparation::charger_sites_risques(chemins->donnees);
    const auto inondation = preparation::recherche_inondation(chemins->donnees);
    const auto aleas_us = preparation::ouvrir_aleas_us(chemins->donnees);
    const auto objets = etats.chercher<foyer::ServicesObjetsLieu>();
    auto moteur = parametres_moteur(reglages, horloge);
    moteur.revue_preparation = preparation::revues_des_lieux(sites, inondation, aleas_us, objets.get(), horloge);

    notifications::ResultatNotifications resultat;
    std::optional<std::string> date_sauvegarde;
    bool date_lue = false;
    {
        std::lock_guard verrou(etat_foyer->verrou);
        resultat = notifications::calculer_notifications(etat_foyer->connexion, moteur);
        if (!dossier_verrouille(*chemins)) {
            date_sauvegarde = date_derniere_sauvegarde(etat_foyer->connexion);
            date_lue = true;
        }
    }

    std::vector<Alerte> elements;
    const NotificationsPreparation& prep = reglages.preparation;
    if (date_lue && reglages.actives && prep.actives && prep.sauvegarde_jours != 0 && resultat.foyer_renseigne &&
        !dossier_verrouille(*chemins)) {
        auto sauvegarde = [&](const char* code, std::string empreinte, ordered_json valeurs) {
            elements.push_back(element("prep-sauvegarde", code, std::move(empreinte), ModeNotification::preparation,
                                       P::attention, "sauvegarde", std::move(valeurs), "parametres", "securite"));
        };
        if (!date_sauvegarde) {
            sauvegarde("prep-sauvegarde-aucune", "aucune", {{"seuil", prep.sauvegarde_jours}});
        } else if (const auto age = age_sauvegarde_jours(*date_sauvegarde, horloge.maintenant_ms());
                   age && *age >= prep.sauvegarde_jours) {
            sauvegarde("prep-sauvegarde-ancienne", "j:" + *date_sauvegarde + ":" + std::to_string(*age / 7),
                       {{"jours", *age}, {"seuil", prep.sauvegarde_jours}});
        }
    }

    const auto poste = etats.chercher<EtatRadio>();
    if (poste && reglages.actives && reglages.operations.actives)
        elements_radio(*poste, reglages, resultat.operation_active, horloge, elements);

    TableauNotifications tableau;
    tableau.alertes = std::move(resultat.alertes);
    for (Alerte& a : elements) notifications::ajouter_alerte(resultat.etats, tableau.alertes, std::move(a));
    notifications::trier_alertes(tableau.alertes);
    tableau.rappels = std::move(resultat.rappels);
    tableau.operation_active = resultat.operation_active;
    tableau.operation_titre = std::move(resultat.operation_titre);
    tableau.reglages = parametres_en_json(parametres)["notifications"];

    const auto systeme = etats.chercher<EtatNotificationsSysteme>();
    tableau.dans_heures_calmes = dans_heures_calmes(reglages, systeme ? systeme->minute_du_jour() : minute_locale());
    tableau.permission = systeme && systeme->poste() ? "accordee" : "indisponible";
    return tableau;
}

}  // namespace tarvik::app
