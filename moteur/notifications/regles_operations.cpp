// The operation-mode rules and the items of the user's reminders.
#include <algorithm>
#include <string>

#include "moteur/commun/nombres.h"
#include "moteur/foyer/rangement_sac.h"
#include "moteur/notifications/bilan_ressources.h"
#include "moteur/notifications/regles.h"

namespace tarvik::notifications {

namespace {

using json = nlohmann::ordered_json;
using P = PrioriteNotification;

Alerte item(std::string cle, std::string empreinte, P priorite, std::string categorie, json valeurs,
            std::string page) {
    return nouvelle_alerte(std::move(cle), std::move(empreinte), ModeNotification::operations, priorite,
                           std::move(categorie), std::move(valeurs), std::move(page), std::nullopt);
}

// Below one day is critical; the fingerprint carries the level and the
// days as shown. `rythme`: water only, whether the days are at the rhythm.
void autonomie_critique(ContexteRegles& c, const char* cle, const char* prefixe, double jours, double seuil,
                        std::optional<bool> rythme) {
    if (!(jours < seuil)) return;
    const bool critique = jours < 1.0;
    json valeurs = {{"jours", arrondi_un_decimal(jours)}};
    if (rythme) valeurs["rythme"] = *rythme;
    c.ajouter(item(cle, std::string(prefixe) + (critique ? "crit" : "att") + ":" + un_decimal(jours),
                   critique ? P::critique : P::attention, "ressources", std::move(valeurs), "ressources"));
}

}  // namespace

void evaluer_regles_operations(ContexteRegles& c) {
    const double seuil = std::max(c.reglages.autonomie_critique_jours, 0.5);
    c.garder("ressources", un_decimal(seuil) + ":" + chiffres_fixes(seuil, 6), [&] {
        const auto bilan = verifier_operation(c.connexion, c.faits(), c.habitations);

        if (bilan.jours_eau_au_rythme)
            autonomie_critique(c, "op-eau-critique", "op-eau:", *bilan.jours_eau_au_rythme, seuil, true);
        else if (c.operation && bilan.autonomie.jours_eau)
            autonomie_critique(c, "op-eau-critique", "op-eau:", *bilan.autonomie.jours_eau, seuil, false);

        // Food only at the observed rhythm: stored days alone never raise it.
        if (bilan.jours_nourriture_au_rythme)
            autonomie_critique(c, "op-vivres-critique", "op-vivres:", *bilan.jours_nourriture_au_rythme, seuil,
                               std::nullopt);

        const auto noms = articles_critiques(bilan.articles, foyer::territoire_enregistre(c.connexion));
        if (!noms.empty())
            c.ajouter(item("op-articles-critiques", "art:" + joindre(noms), P::attention, "ressources",
                           {{"n", noms.size()}, {"exemples", exemples(noms)}}, "ressources"));
    });

    const std::int64_t cadence = c.reglages.point_situation_min;
    if (c.operation && cadence != 0) {
        const auto depuis = dernier_point_carnet(c.connexion, c.operation->debut).value_or(c.operation->debut);
        std::int64_t m = 0;
        try {
            m = minutes_depuis(c.connexion, depuis).value_or(0);
        } catch (const std::exception&) {
            m = 0;  // an unreadable time only loses the elapsed minutes
        }
        if (m >= cadence)
            c.ajouter(item("op-point-situation", c.operation->debut + ":" + std::to_string(m / cadence), P::attention,
                           "operation", {{"evenement", c.operation->titre}, {"minutes", m}, {"cadence", cadence}},
                           "carnet"));
    }
}

void evaluer_rappels(ContexteRegles& c, const std::vector<RappelNotification>& rappels) {
    for (const auto& r : rappels) {
        if (!r.actif || !r.id || r.dans_s > 0) continue;
        const bool allume =
            r.mode == ModeNotification::preparation ? c.reglages.preparation : c.reglages.operations;
        if (!allume) continue;
        Alerte a;
        a.cle = "rappel-" + std::to_string(*r.id);
        a.empreinte = "ech:" + r.echeance;
        a.mode = r.mode;
        a.priorite = r.priorite;
        a.categorie = "rappel";
        a.code = "rappel-personnalise";
        a.valeurs = {{"titre", r.titre}, {"detail", r.detail}, {"recurrence", nom_recurrence(r.recurrence)}};
        a.page = r.page;
        a.onglet = r.onglet;
        a.rappel_id = r.id;
        a.echeance = r.echeance;
        c.ajouter(std::move(a));
    }
}

}  // namespace tarvik::notifications
