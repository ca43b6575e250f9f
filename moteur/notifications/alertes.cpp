#include "moteur/notifications/alertes.h"

#include <algorithm>
#include <cmath>

#include "moteur/commun/nombres.h"
#include "moteur/foyer/habitations.h"
#include "moteur/foyer/membres.h"
#include "moteur/foyer/operation.h"
#include "moteur/foyer/taches.h"
#include "moteur/notifications/regles.h"
#include "moteur/objets/aides.h"
#include "moteur/synchro_foyer/remplacees.h"

namespace tarvik::notifications {

namespace {

nlohmann::ordered_json ou_nul(const std::optional<std::string>& texte) {
    return texte ? nlohmann::ordered_json(*texte) : nlohmann::ordered_json(nullptr);
}

double arrondi(double valeur) { return std::round(valeur * 10.0) / 10.0; }  // std::round: half away from zero

}  // namespace

nlohmann::ordered_json alerte_en_json(const Alerte& a) {
    return {{"cle", a.cle},
            {"empreinte", a.empreinte},
            {"mode", nom_mode(a.mode)},
            {"priorite", nom_priorite(a.priorite)},
            {"categorie", a.categorie},
            {"code", a.code},
            {"valeurs", a.valeurs},
            {"page", ou_nul(a.page)},
            {"onglet", ou_nul(a.onglet)},
            {"rappel_id", a.rappel_id ? nlohmann::ordered_json(*a.rappel_id) : nlohmann::ordered_json(nullptr)},
            {"echeance", ou_nul(a.echeance)},
            {"acquittee", a.acquittee},
            {"reportee_jusquau", ou_nul(a.reportee_jusquau)}};
}

nlohmann::ordered_json alertes_en_json(const std::vector<Alerte>& alertes) {
    auto liste = nlohmann::ordered_json::array();
    for (const auto& a : alertes) liste.push_back(alerte_en_json(a));
    return liste;
}

std::string un_decimal(double valeur) {
    if (!std::isfinite(valeur)) return std::isnan(valeur) ? "nan" : (valeur < 0 ? "-inf" : "inf");
    double r = arrondi(valeur);
    if (r == 0) r = 0;  // no "-0.0"
    return chiffres_fixes(r, 1);
}

nlohmann::ordered_json arrondi_un_decimal(double valeur) {
    if (!std::isfinite(valeur)) return nullptr;
    const double r = arrondi(valeur);
    return r == 0 ? 0.0 : r;
}

std::string joindre(const std::vector<std::string>& noms, std::size_t combien) {
    std::string texte;
    for (std::size_t i = 0; i < noms.size() && i < combien; ++i) {
        if (i) texte += '|';
        texte += noms[i];
    }
    return texte;
}

nlohmann::ordered_json exemples(const std::vector<std::string>& noms) {
    auto liste = nlohmann::ordered_json::array();
    for (std::size_t i = 0; i < noms.size() && i < 3; ++i) liste.push_back(noms[i]);
    return liste;
}

Alerte nouvelle_alerte(std::string cle, std::string empreinte, ModeNotification mode, PrioriteNotification priorite,
                       std::string categorie, nlohmann::ordered_json valeurs, std::string page,
                       std::optional<std::string> onglet) {
    Alerte a;
    a.code = cle;
    a.cle = std::move(cle);
    a.empreinte = std::move(empreinte);
    a.mode = mode;
    a.priorite = priorite;
    a.categorie = std::move(categorie);
    a.valeurs = std::move(valeurs);
    a.page = std::move(page);
    a.onglet = std::move(onglet);
    return a;
}

void ajouter_alerte(const std::map<std::string, EtatNotification>& etats, std::vector<Alerte>& alertes,
                    Alerte alerte) {
    const auto etat = etat_applique(etats, alerte.cle, alerte.empreinte);
    alerte.acquittee = etat.acquittee;
    alerte.reportee_jusquau = etat.reportee_jusquau;
    alertes.push_back(std::move(alerte));
}

void trier_alertes(std::vector<Alerte>& alertes) {
    std::stable_sort(alertes.begin(), alertes.end(), [](const Alerte& a, const Alerte& b) {
        if (a.priorite != b.priorite) return a.priorite < b.priorite;
        const auto ma = nom_mode(a.mode), mb = nom_mode(b.mode);
        if (ma != mb) return ma < mb;
        return a.cle < b.cle;  // std::string compares as unsigned bytes
    });
}

namespace {

struct MemoireRegles {
    std::map<std::string, ContexteRegles::ItemsGardes, std::less<>> par_regle;
};

}  // namespace

ContexteRegles::ItemsGardes& ContexteRegles::items_gardes(std::string_view regle) {
    auto& memoire = connexion.memoire<MemoireRegles>().par_regle;
    auto it = memoire.find(regle);
    if (it == memoire.end()) it = memoire.emplace(std::string(regle), ItemsGardes{}).first;
    return it->second;
}

ResultatNotifications calculer_notifications(base::Connexion& connexion, const ReglagesMoteurNotifications& reglages) {
    ResultatNotifications resultat;
    resultat.etats = lire_etats_notifications(connexion);
    const auto membres = foyer::charger_membres(connexion);
    // Without the object services: the rules read the places' own fields,
    // never the plan rebuilt from their objects.
    const auto habitations = foyer::charger_habitations(connexion);
    resultat.foyer_renseigne = !membres.empty() || !habitations.empty();
    const auto operation = foyer::lire_operation_en_cours(connexion);

    // The reviews bring each place's checklist up to date: done before the
    // facts are read, it leaves them kept for the next evaluation.
    if (reglages.preparation && reglages.revue_preparation && !habitations.empty())
        foyer::synchroniser_taches_des_lieux(connexion);

    ContexteRegles contexte{connexion,  reglages,   resultat.etats, resultat.alertes,
                            membres,    habitations, operation,     objets::jours_depuis_epoque(*reglages.horloge)};
    if (reglages.preparation) evaluer_regles_preparation(contexte);
    if (reglages.operations) evaluer_regles_operations(contexte);
    resultat.rappels = lister_rappels(connexion);
    evaluer_rappels(contexte, resultat.rappels);
    // Own edits that another device's replaced: one item each, until put back or dismissed.
    for (const auto& v : synchro_foyer::versions_remplacees(connexion)) {
        nlohmann::ordered_json valeurs;
        valeurs["sujet"] = v.sujet;
        valeurs["avant"] = v.avant;
        valeurs["apres"] = v.apres ? nlohmann::ordered_json(*v.apres) : nlohmann::ordered_json(nullptr);
        valeurs["de"] = v.de_nom ? nlohmann::ordered_json(*v.de_nom) : nlohmann::ordered_json(nullptr);
        valeurs["id"] = v.id;
        Alerte a = nouvelle_alerte("prep-synchro-remplacee", std::to_string(v.id),
                                   operation ? ModeNotification::operations : ModeNotification::preparation,
                                   PrioriteNotification::attention, "foyer", std::move(valeurs), "appareils_lies",
                                   std::nullopt);
        a.cle += "-" + std::to_string(v.id);
        contexte.ajouter(std::move(a));
    }

    trier_alertes(resultat.alertes);
    resultat.operation_active = operation.has_value();
    if (operation) resultat.operation_titre = operation->titre;
    return resultat;
}

}  // namespace tarvik::notifications
