// The airtime commands: what the radio rules leave the household in an
// hour for a preset, and what a text being typed will cost on air. Both only
// compute, on an empty ring of their own: the running station's queue and
// budget are never touched.
#include <cmath>

#include "app/commandes/toutes.h"
#include "app/foyer/acces_foyer.h"
#include "app/parametres/etat_parametres.h"
#include "moteur/foyer/reglages.h"
#include "radio/file_envoi.h"
#include "radio/temps_antenne.h"

namespace tarvik::app {

namespace {

using nlohmann::ordered_json;

// A position as a station beacons it: 18 bytes as a Position, 19 in an SOS.
constexpr radio::PositionAir position_exemple{481'234'567, 64'567'890, 342, 1'795'000'000, 80};

// Times on air are whole multiples of a quarter symbol, a few microseconds
// for every preset: rounding to the microsecond only drops the sums' binary
// noise, so the interface gets 436.224 and not 436.22400000000005.
double en_ms_arrondies(double ms) { return std::round(ms * 1000.0) / 1000.0; }


}  // namespace

void enregistrer_commandes_budget_radio(RegistreCommandes& registre) {
    registre.enregistrer("budget_radio", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        const auto prereglage = c.arguments.requis<std::string>("prereglage");
        const bool etats_unis = foyer_aux_etats_unis(c);
        const radio::ParametresLora parametres = radio::parametres_prereglage(prereglage);
        const double sos = radio::temps_emission(radio::Sos{7, position_exemple}, parametres);
        const double statut = radio::temps_emission(radio::Statut{1, std::nullopt}, parametres);
        const double position = radio::temps_emission(radio::Position{position_exemple}, parametres);
        const double texte = radio::temps_emission(radio::Texte{std::string(100, 'x')}, parametres);
        ordered_json j;
        j["budget_heure_s"] = etats_unis ? 720.0 : 360.0;
        j["temps_sos_ms"] = en_ms_arrondies(sos);
        j["temps_statut_ms"] = en_ms_arrondies(statut);
        j["temps_position_ms"] = en_ms_arrondies(position);
        j["temps_texte_ms"] = en_ms_arrondies(texte);
        j["textes_par_heure"] = radio::budget_emission_horaire(etats_unis, texte);
        j["positions_par_heure"] = radio::budget_emission_horaire(etats_unis, position);
        // What ordinary traffic may never use, so that SOS and statuses still go.
        const radio::BudgetAntenne regles = radio::budget_antenne(etats_unis);
        j["reserve_prioritaire_s"] = regles.fraction * static_cast<double>(regles.fenetre_ms) * regles.reserve / 1000;
        return j;
    });

    registre.enregistrer("cout_texte_radio", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        const auto texte = c.arguments.requis<std::string>("texte");
        const bool prive = c.arguments.requis<bool>("prive");
        const std::string prereglage = parametres_courants(*c.etat<EtatParametres>("parametres")).messagerie.prereglage;
        const radio::CoutTexte cout = radio::evaluer_cout_texte(prereglage, texte, prive);
        ordered_json j;
        j["octets"] = cout.octets;
        j["trames"] = cout.trames;
        j["temps_ms"] = en_ms_arrondies(cout.temps_antenne_ms);
        return j;
    });
}

}  // namespace tarvik::app
