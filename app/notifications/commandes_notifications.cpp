// Commands of the notification side: the board, acknowledgements, snoozes and the log,
// the user's reminders, and the system notifications the interface posts.
// Reading the arguments and the household lock live here; the store is
// moteur/notifications. Every change is followed by `notifications-maj`,
// sent once the household lock is released.
#include <string>

#include "app/commandes/toutes.h"
#include "app/foyer/acces_foyer.h"
#include "app/notifications/systeme.h"
#include "app/notifications/tableau.h"
#include "app/parametres/etat_parametres.h"
#include "moteur/notifications/magasin.h"

namespace tarvik::app {

namespace {

using nlohmann::json;
using namespace notifications;

constexpr const char* evenement_maj = "notifications-maj";

// A record as an object, or as an array of its fields in order (the last
// ones omissible down to `minimum`).
json champs_par_position(const Arguments& a, std::string_view cle, const json& valeur,
                         std::initializer_list<const char*> noms, std::size_t minimum) {
    if (valeur.is_object()) return valeur;
    if (valeur.is_array() && valeur.size() >= minimum && valeur.size() <= noms.size()) {
        json objet = json::object();
        std::size_t i = 0;
        for (const char* nom : noms)
            if (i < valeur.size()) objet[nom] = valeur[i++];
        return objet;
    }
    const std::string n = std::to_string(minimum) + " à " + std::to_string(noms.size());
    throw a.invalide(cle, "objet ou tableau de " + n + " valeurs attendu",
                     "object or array of " + std::to_string(minimum) + " to " + std::to_string(noms.size()) +
                         " values expected");
}

ModeNotification lire_mode(const Enregistrement& e) {
    return *mode_depuis_texte(e.parmi("mode", {"preparation", "operations"}));
}
PrioriteNotification lire_priorite(const Enregistrement& e) {
    return *priorite_depuis_texte(e.parmi("priorite", {"critique", "attention", "info"}));
}

AcquittementNotification lire_acquittement(const Arguments& a, std::string_view cle, const json& valeur) {
    const json objet = champs_par_position(a, cle, valeur,
                                           {"cle", "empreinte", "mode", "priorite", "categorie", "titre", "detail"}, 6);
    const Enregistrement e(a, cle, objet);
    AcquittementNotification item;
    item.cle = e.requis<std::string>("cle");
    item.empreinte = e.requis<std::string>("empreinte");
    item.mode = lire_mode(e);
    item.priorite = lire_priorite(e);
    item.categorie = e.requis<std::string>("categorie");
    item.titre = e.requis<std::string>("titre");
    item.detail = e.ou<std::string>("detail", "");
    return item;
}

std::vector<AcquittementNotification> lire_acquittements(const Arguments& a) {
    const json liste = a.requis<json>("items");
    if (!liste.is_array()) throw a.invalide("items", "liste attendue", "list expected");
    std::vector<AcquittementNotification> items;
    for (const json& element : liste) items.push_back(lire_acquittement(a, "items", element));
    return items;
}

RappelNotification lire_rappel(const Arguments& a) {
    const json objet = champs_par_position(a, "rappel", a.requis<json>("rappel"),
                                           {"id", "mode", "priorite", "titre", "detail", "echeance", "recurrence",
                                            "intervalle", "page", "onglet", "actif"},
                                           7);
    const Enregistrement e(a, "rappel", objet);
    RappelNotification r;
    r.id = e.optionnel<std::int64_t>("id");
    r.mode = lire_mode(e);
    r.priorite = lire_priorite(e);
    r.titre = e.requis<std::string>("titre");
    r.detail = e.ou<std::string>("detail", "");
    r.echeance = e.requis<std::string>("echeance");
    r.recurrence = *recurrence_depuis_texte(
        e.parmi("recurrence", {"aucune", "horaire", "quotidienne", "hebdomadaire", "mensuelle", "semestrielle"}));
    r.intervalle = e.ou<std::int64_t>("intervalle", 1);
    r.page = e.optionnel<std::string>("page");
    r.onglet = e.optionnel<std::string>("onglet");
    r.actif = e.ou<bool>("actif", true);
    return r;
}

struct DemandePublication {
    std::string id;
    ModeNotification mode;
    PrioriteNotification priorite;
    std::string titre, corps;
    std::optional<std::string> page;
    bool est_sos = false;
};

DemandePublication lire_demande(const Arguments& a) {
    const json objet = champs_par_position(a, "demande", a.requis<json>("demande"),
                                           {"id", "mode", "priorite", "titre", "corps", "page", "est_sos"}, 5);
    const Enregistrement e(a, "demande", objet);
    DemandePublication d{e.requis<std::string>("id"), lire_mode(e), lire_priorite(e), "", "", std::nullopt, false};
    d.titre = e.requis<std::string>("titre");
    d.corps = e.requis<std::string>("corps");
    d.page = e.optionnel<std::string>("page");
    d.est_sos = e.ou<bool>("est_sos", false);
    return d;
}

Resultat changement_fait(const ContexteCommande& c, json resultat = nullptr) {
    c.emettre(evenement_maj, nullptr);
    return resultat;
}

void poster(const ContexteCommande& c, std::string cle, ModeNotification mode, PrioriteNotification priorite,
            std::string titre, std::string corps, bool discret, std::string_view canal, std::optional<std::string> page) {
    auto [t, b] = texte_notification_systeme(mode, priorite, std::move(titre), std::move(corps), discret);
    afficher_notification(*c.etat<EtatNotificationsSysteme>("notifications"),
                          {std::move(cle), std::move(t), std::move(b), std::string(nom_priorite(priorite)),
                           std::string(canal), std::move(page)});
}

bool permission_accordee(const ContexteCommande& c) {
    return c.etat<EtatNotificationsSysteme>("notifications")->poste() != nullptr;
}

void enregistrer_etats_et_journal(RegistreCommandes& registre) {
    registre.enregistrer("etat_notifications", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        return tableau_en_json(evaluer_alertes_app(c.etats));
    });

    registre.enregistrer("acquitter_notification", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        const auto item = lire_acquittement(c.arguments, "item", c.arguments.requis<json>("item"));
        sous_verrou_foyer(c, [&](base::Connexion& connexion) { acquitter_alerte(connexion, item); });
        return changement_fait(c);
    });

    // On this desktop a snooze plans no delayed system notification: the
    // item simply comes back in the interface when its time is over.
    registre.enregistrer("reporter_notification", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        const auto item = lire_acquittement(c.arguments, "item", c.arguments.requis<json>("item"));
        const auto minutes = c.arguments.requis<std::int64_t>("minutes");
        sous_verrou_foyer(c, [&](base::Connexion& connexion) { reporter_alerte(connexion, item, minutes); });
        return changement_fait(c);
    });

    // All or none: a failure part-way leaves every item as it was.
    registre.enregistrer("acquitter_toutes_notifications", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        const auto items = lire_acquittements(c.arguments);
        sous_verrou_foyer(c, [&](base::Connexion& connexion) {
            base::Transaction transaction(connexion);
            for (const auto& item : items) acquitter_alerte(connexion, item);
            transaction.valider();
        });
        return changement_fait(c);
    });

    registre.enregistrer("journal_notifications", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        const auto limite = c.arguments.requis<std::uint64_t>("limite");
        nlohmann::ordered_json liste = nlohmann::ordered_json::array();
        sous_verrou_foyer(c, [&](base::Connexion& connexion) {
            for (const auto& entree : lire_journal(connexion, limite)) liste.push_back(entree_journal_en_json(entree));
        });
        return liste;
    });

    registre.enregistrer("effacer_journal_notifications", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        sous_verrou_foyer(c, [&](base::Connexion& connexion) { effacer_journal(connexion); });
        return changement_fait(c);
    });
}

// On this desktop no system notification is ever planned ahead or removed,
// so the reminder commands have nothing to hand the platform: a due
// reminder shows as an item of the interface.
void enregistrer_rappels(RegistreCommandes& registre) {
    registre.enregistrer("rappels_notifications", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        nlohmann::ordered_json liste = nlohmann::ordered_json::array();
        sous_verrou_foyer(c, [&](base::Connexion& connexion) {
            for (const auto& rappel : lister_rappels(connexion)) liste.push_back(rappel_en_json(rappel));
        });
        return liste;
    });

    registre.enregistrer("enregistrer_rappel_notification", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        const auto rappel = lire_rappel(c.arguments);
        const std::int64_t id =
            sous_verrou_foyer(c, [&](base::Connexion& connexion) { return enregistrer_rappel(connexion, rappel); });
        return changement_fait(c, id);
    });

    registre.enregistrer("supprimer_rappel_notification", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        const auto id = c.arguments.requis<std::int64_t>("id");
        sous_verrou_foyer(c, [&](base::Connexion& connexion) { supprimer_rappel(connexion, id); });
        return changement_fait(c);
    });

    registre.enregistrer("basculer_rappel_notification", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        const auto id = c.arguments.requis<std::int64_t>("id");
        const auto actif = c.arguments.requis<bool>("actif");
        sous_verrou_foyer(c, [&](base::Connexion& connexion) { basculer_rappel(connexion, id, actif); });
        return changement_fait(c);
    });

    registre.enregistrer("valider_rappel_notification", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        const auto id = c.arguments.requis<std::int64_t>("id");
        sous_verrou_foyer(c, [&](base::Connexion& connexion) { valider_rappel(connexion, id); });
        return changement_fait(c);
    });

    registre.enregistrer("synchroniser_rappels_systeme", Mode::synchrone,
                         [](const ContexteCommande&) -> Resultat { return json(nullptr); });
}

void enregistrer_notifications_systeme(RegistreCommandes& registre) {
    registre.enregistrer("publier_notification_systeme", Mode::asynchrone, [](const ContexteCommande& c) -> Resultat {
        const DemandePublication d = lire_demande(c.arguments);
        const Notifications reglages =
            parametres_courants(*c.etat<EtatParametres>("parametres")).notifications;
        if (!reglages.actives || !reglages.notifications_systeme) return json(nullptr);
        const bool critique = d.mode == ModeNotification::operations && d.priorite == PrioriteNotification::critique;
        const bool sos_passe = d.est_sos && reglages.operations.sos_prioritaire;
        const bool calme =
            dans_heures_calmes(reglages, c.etat<EtatNotificationsSysteme>("notifications")->minute_du_jour());
        // Quiet hours hold back all but critical operations and a let-through SOS.
        if (calme && !sos_passe && !critique) return json(nullptr);
        poster(c, d.id, d.mode, d.priorite, d.titre, d.corps, reglages.mode_discret,
               canal_notification(d.mode, d.priorite, d.est_sos), d.page);
        return json(nullptr);
    });

    // A test always posts: neither the switches nor the quiet hours apply.
    registre.enregistrer("tester_notification", Mode::asynchrone, [](const ContexteCommande& c) -> Resultat {
        const std::string nom = c.arguments.requis<std::string>("mode");
        const auto mode = mode_depuis_texte(nom);
        if (!mode) throw c.arguments.invalide("mode", "preparation ou operations attendu", "preparation or operations expected");
        const auto titre = c.arguments.requis<std::string>("titre");
        const auto corps = c.arguments.requis<std::string>("corps");
        const bool discret = parametres_courants(*c.etat<EtatParametres>("parametres")).notifications.mode_discret;
        const auto priorite =
            *mode == ModeNotification::operations ? PrioriteNotification::critique : PrioriteNotification::attention;
        poster(c, "test-" + nom, *mode, priorite, titre, corps, discret, canal_notification(*mode, priorite, false),
               std::nullopt);
        return json(nullptr);
    });

    registre.enregistrer("permission_notifications", Mode::asynchrone, [](const ContexteCommande& c) -> Resultat {
        return json(permission_accordee(c) ? "accordee" : "indisponible");
    });

    registre.enregistrer("demander_permission_notifications", Mode::asynchrone,
                         [](const ContexteCommande& c) -> Resultat {
                             if (!permission_accordee(c)) throw Erreur("Extension système indisponible.");
                             return json("accordee");
                         });
}

}  // namespace

void enregistrer_commandes_notifications(RegistreCommandes& registre) {
    enregistrer_etats_et_journal(registre);
    enregistrer_rappels(registre);
    enregistrer_notifications_systeme(registre);
}

}  // namespace tarvik::app
