/*
 * Carries one station from its port setting to its end. The wifi and simulation ports run a
 * supplied function once, while other ports go through a loop of attempt, decision and delay. A
 * failed attempt yields an error text, decider turns it into a Reprise, and patienter reads the
 * order channel during the delay. Orders taken but not sent gather in a_remettre_ and go back
 * before the next attempt, while proteges_ keeps their records waiting. Each return from executer
 * passes through finir, which settles the shared status.
 */
#include "radio/poste/lanceur.h"

#include "moteur/commun/erreur.h"
#include "moteur/commun/texte.h"
#include "radio/meshtastic/client.h"
#include "radio/poste/fichiers_poste.h"

#include <chrono>
#include <exception>
#include <mutex>
#include <set>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace tarvik::radio::poste {

namespace mt = meshtastic;

const char* const bluetooth_absent = "Le Bluetooth n'est pas disponible sur cet appareil.";
const char* const module_bluetooth_a_choisir = "Choisissez le module Bluetooth dans Paramètres, Messagerie.";

namespace {

constexpr std::string_view prefixe_ble = "ble:";
constexpr const char* wifi_sans_cle =
    "Le Wi-Fi local chiffre avec la clé du canal privé : créez ou rejoignez d'abord le canal du groupe.";

std::string impossible_d_ouvrir(const std::string& port) {
    return "Impossible d'ouvrir " + port + " : module débranché, ou port déjà utilisé par une autre application";
}

// How the last failed attempt was followed up.
enum class Reprise { aucune, discrete, affichee, fin };

class Lanceur {
public:
    explicit Lanceur(ContexteLanceur& contexte) : ctx_(contexte) {}

    void executer();

private:
    std::uint64_t maintenant() const {
        // A negative clock reading counts as 0; cast directly, -1 would become the largest 64-bit
        // value and upset the durations computed from it.
        return static_cast<std::uint64_t>(std::max<std::int64_t>(ctx_.poste.horloge.maintenant_ms(), 0));
    }
    // The id of the configuration request: the unix time in ms, cut to 32 bits.
    std::uint32_t id_configuration() const { return static_cast<std::uint32_t>(maintenant()); }

    void sans_module(const std::function<void(ContextePoste&, RecepteurPoste&)>& instance);
    std::optional<std::string> tenter();
    void tenter_serie(ContextePoste& poste);
    void tenter_ble(ContextePoste& poste);
    Reprise decider(const std::string& erreur);
    std::uint64_t delai(Reprise reprise) const;
    bool patienter(std::uint64_t delai_ms);
    void finir(const std::optional<std::string>& erreur);
    void notifier() const {
        if (ctx_.poste.notifier) ctx_.poste.notifier(std::nullopt);
    }
    void enregistrer(const StatutPoste& statut) const {
        try {
            enregistrer_etat_radio(ctx_.poste.dossier_radio, statut);
        } catch (const std::exception&) {
            // The files are written again at the next change.
        }
    }

    ContexteLanceur& ctx_;
    // The decision on the previous failure; aucune marks that there has been none, which lets
    // decider tell a first failure from a failed retry.
    Reprise precedente_ = Reprise::aucune;
    // Start of the current outage. Failed retries keep it, so their durations add up; losing a
    // connected link restarts it.
    std::optional<std::uint64_t> debut_panne_;
    // For the next run, in this order: what the loop handed back, then the
    // orders that came during the delay.
    std::vector<OrdrePoste> a_remettre_;
    // Tracked records that the next run will still send: they stay waiting.
    std::set<std::uint64_t> proteges_;
};

void Lanceur::executer() {
    if (ctx_.port == "wifi") {
        if (!ctx_.cle_wifi_disponible || !ctx_.cle_wifi_disponible()) return finir(wifi_sans_cle);
        return sans_module(ctx_.poste_wifi);
    }
    if (ctx_.port == "simulation") return sans_module(ctx_.poste_simulation);

    for (;;) {
        const std::optional<std::string> erreur = tenter();
        if (!erreur) return finir(std::nullopt);
        const Reprise reprise = decider(*erreur);
        if (reprise == Reprise::fin) return finir(erreur);
        // decider has released the status lock by now, so the callback may take it.
        notifier();
        if (!patienter(delai(reprise))) return finir(std::nullopt);
        // The exchange leaves a_remettre_ empty, so no order is put back twice.
        ctx_.ordres.remettre(std::exchange(a_remettre_, {}));
    }
}

void Lanceur::sans_module(const std::function<void(ContextePoste&, RecepteurPoste&)>& instance) {
    // A copy, so that replacing the callback leaves the original in ctx_ for the lambda to call.
    ContextePoste poste = ctx_.poste;
    poste.signaler_demarrage = [&] {
        if (ctx_.rapport) ctx_.rapport->envoyer({});
        if (ctx_.poste.signaler_demarrage) ctx_.poste.signaler_demarrage();
    };
    try {
        // Thrown here to share the path of a station that fails: the catch below passes the text
        // to finir.
        if (!instance) throw Erreur("station sans module indisponible");
        instance(poste, ctx_.ordres);
    } catch (const std::exception& e) {
        return finir(std::string(e.what()));
    }
    finir(std::nullopt);
}

std::optional<std::string> Lanceur::tenter() {
    // Tells a run that really started from an attempt that failed while reaching the module.
    bool a_tourne = false;
    std::vector<EnvoyerSuivi> rendus;
    ContextePoste poste = ctx_.poste;
    poste.signaler_demarrage = [&] {
        a_tourne = true;
        if (ctx_.rapport) ctx_.rapport->envoyer({});
        if (ctx_.poste.signaler_demarrage) ctx_.poste.signaler_demarrage();
    };
    poste.rendre_suivi = [&](EnvoyerSuivi e) { rendus.push_back(std::move(e)); };

    std::optional<std::string> erreur;
    try {
        if (std::string_view(ctx_.port).starts_with(prefixe_ble)) tenter_ble(poste);
        else tenter_serie(poste);
    } catch (const std::exception& e) {
        erreur = e.what();
    }
    // A run took every order from the channel: only what it handed back is
    // still to send. Without a run, the orders put back are still there.
    if (a_tourne) {
        // If 7 and 8 were protected and the run hands back only 8, then 7 leaves the set and
        // decider marks it non-emis if it is still waiting.
        proteges_.clear();
        for (EnvoyerSuivi& e : rendus) {
            proteges_.insert(e.id);
            a_remettre_.emplace_back(std::move(e));
        }
    }
    return erreur;
}

void Lanceur::tenter_serie(ContextePoste& poste) {
    std::unique_ptr<mt::PortSerie> port;
    try {
        port = ctx_.ouvrir_port ? ctx_.ouvrir_port(ctx_.port) : mt::ouvrir_port_serie(ctx_.port);
    } catch (const Erreur&) {
        // An opener that throws Erreur and one that returns null end in the same message, which
        // names the port.
        port.reset();
    }
    if (!port) throw Erreur(impossible_d_ouvrir(ctx_.port));
    mt::reveiller_module(*port, id_configuration());
    // Declared after port so that it is destroyed before the port it was built on.
    TransportSerie transport(*port);
    faire_tourner_poste(poste, transport, ctx_.ordres);
}

void Lanceur::tenter_ble(ContextePoste& poste) {
    if (!ctx_.ble) throw Erreur(bluetooth_absent);
    // tenter has checked the prefix, so substr stays in range; "ble:" alone leaves an empty
    // identifier, refused below.
    const std::string identifiant = rogner_blancs(std::string_view(ctx_.port).substr(prefixe_ble.size()));
    if (identifiant.empty()) throw Erreur(module_bluetooth_a_choisir);
    std::unique_ptr<TransportPoste> transport = ctx_.ble->connecter(identifiant);
    if (!transport) throw Erreur(bluetooth_absent);
    transport->lien().ecrire_vers_radio(mt::demander_config_module(id_configuration()));
    faire_tourner_poste(poste, *transport, ctx_.ordres);
}

// A lost connection is retried visibly if maintenu is set, quietly if settings were just applied,
// and otherwise ends the station. A first attempt that never connected gets only the quiet chance.
// Later failures stay visible once visible, while a quiet series stops at duree_panne_ms: for an
// outage begun at 100000, a failure at 159999 is retried and one at 160000 ends it.
Reprise Lanceur::decider(const std::string& erreur) {
    const std::uint64_t t = maintenant();
    Reprise reprise = Reprise::fin;
    std::lock_guard garde(ctx_.poste.verrou);
    StatutPoste& s = ctx_.poste.statut;
    // The test against t comes before the subtraction, which is unsigned and would wrap if the
    // clock had been set back.
    const bool configure_recemment =
        s.derniere_configuration_ms && *s.derniere_configuration_ms <= t &&
        t - *s.derniere_configuration_ms < duree_configuration_recente_ms;
    // Used up by this failure: the retries that follow rely on precedente_ and debut_panne_
    // instead.
    s.derniere_configuration_ms.reset();
    if (s.connecte) {
        debut_panne_ = t;
        if (ctx_.maintenu.load()) reprise = Reprise::affichee;
        else if (configure_recemment) reprise = Reprise::discrete;
    } else if (precedente_ == Reprise::aucune) {
        if (configure_recemment) reprise = Reprise::discrete;
    } else if (precedente_ == Reprise::affichee) {
        reprise = Reprise::affichee;
    } else if (debut_panne_ && t - *debut_panne_ < duree_panne_ms) {
        reprise = Reprise::discrete;
    }
    if (!debut_panne_) debut_panne_ = t;
    precedente_ = reprise;
    // finir writes the final status for this case.
    if (reprise == Reprise::fin) return reprise;

    s.connecte = false;
    s.reconnexion = true;
    s.en_attente = 0;
    // A quiet retry leaves the previous error text untouched.
    if (reprise == Reprise::affichee) s.erreur = erreur;
    // Waiting records outside proteges_ have no order left to send them, so they must not stay
    // waiting.
    for (MessageRadio& m : s.messages)
        if (m.etat == "en-attente" && !proteges_.contains(m.id)) m.etat = "non-emis";
    enregistrer(s);
    return reprise;
}

// A visible outage of 45 s waits 3 s, one of 60 s waits 15 s and one of 600 s waits 30 s.
std::uint64_t Lanceur::delai(Reprise reprise) const {
    const std::uint64_t panne = maintenant() - debut_panne_.value_or(maintenant());
    if (reprise == Reprise::discrete || panne < duree_panne_ms) return delai_reprise_ms;
    return panne < duree_longue_panne_ms ? delai_reprise_panne_ms : delai_reprise_longue_panne_ms;
}

// True once the delay has passed, false on a stop or a closed channel. The remaining time is
// recomputed for each order, so an order arriving 1000 ms into a 3000 ms delay leaves 2000 ms to
// wait.
bool Lanceur::patienter(std::uint64_t delai_ms) {
    const std::uint64_t fin = maintenant() + delai_ms;
    for (std::uint64_t t = maintenant(); t < fin; t = maintenant()) {
        std::optional<OrdrePoste> ordre = ctx_.poste.attendre_ordre
                                              ? ctx_.poste.attendre_ordre(ctx_.ordres, fin - t)
                                              : ctx_.ordres.recevoir_pendant(std::chrono::milliseconds(fin - t));
        if (!ordre) {
            // A closed channel returns at once, so continuing would spin until the end of the
            // delay.
            if (ctx_.ordres.ferme()) return false;
            continue;
        }
        if (std::holds_alternative<Arreter>(*ordre)) return false;
        // Protected now because the next attempt may fail before any run starts; the id must be
        // read before the order is moved below.
        if (const auto* suivi = std::get_if<EnvoyerSuivi>(&*ordre)) proteges_.insert(suivi->id);
        a_remettre_.push_back(std::move(*ordre));
    }
    return true;
}

void Lanceur::finir(const std::optional<std::string>& erreur) {
    if (ctx_.en_marche) ctx_.en_marche(false);
    {
        std::lock_guard garde(ctx_.poste.verrou);
        StatutPoste& s = ctx_.poste.statut;
        s.connecte = false;
        s.reconnexion = false;
        s.en_attente = 0;
        if (erreur) {
            // After a run has started, its empty report came first and this one no longer counts.
            if (ctx_.rapport) ctx_.rapport->envoyer({erreur});
            s.erreur = *erreur;
        }
        // proteges_ is ignored here, since no later run will send these records.
        for (MessageRadio& m : s.messages)
            if (m.etat == "en-attente") m.etat = "non-emis";
        enregistrer(s);
    }
    notifier();
}

}  // namespace

void lancer_poste_radio(ContexteLanceur& contexte) { Lanceur(contexte).executer(); }

}  // namespace tarvik::radio::poste
