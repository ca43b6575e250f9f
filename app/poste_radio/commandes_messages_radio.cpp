// The interface's commands that send over the radio station (a text, a
// quick status, an SOS) and the one that shows the passages a base station
// cited. Each runs on the blocking-task pool.
#include "app/carte/position.h"
#include "app/chemins/chemins.h"
#include "app/commandes/toutes.h"
#include "app/parametres/etat_parametres.h"
#include "app/poste_radio/messages_radio.h"
#include "app/poste_radio/passages_radio.h"

namespace tarvik::app {

namespace {

// Where the station is now, by the position state's freshness rules, with
// the messaging settings' fixed position as the last resort.
std::optional<radio::poste::PositionPoste> position_courante(const ContexteCommande& c) {
    // The settings are read at each call, so a changed fixed position counts from the next message
    // on.
    const PositionFixe fixe = position_fixe(parametres_courants(*c.etat<EtatParametres>("parametres")));
    std::optional<PositionRelevee> p;
    // When the location state exists, position_du_poste alone decides, with the fixed position
    // passed to it; the branch below serves a program without that state.
    if (const auto lieu = c.etats.chercher<Localisation>()) {
        p = position_du_poste(*lieu->positions, fixe);
    } else if (fixe.latitude && fixe.longitude) {
        // Both coordinates are required: a latitude alone gives no position. The altitude keeps
        // the default of PositionRelevee.
        p = PositionRelevee{};
        p->latitude = *fixe.latitude;
        p->longitude = *fixe.longitude;
    }
    // None is a valid answer: the status or SOS is still handed on, just without a position.
    if (!p) return std::nullopt;
    return radio::poste::PositionPoste{p->latitude, p->longitude, p->altitude};
}

// Takes the raw JSON value and checks it item by item, so one bad item refuses the whole list. An
// empty array is accepted and gives an empty list.
std::vector<std::uint32_t> liste_de_passages(const Arguments& arguments) {
    const auto valeur = arguments.requis<nlohmann::json>("passages");
    // Builds the error without throwing it, so that both checks below give the same sentence.
    const auto refus = [&] {
        return arguments.invalide("passages", "liste d'entiers attendue", "list of integers expected");
    };
    if (!valeur.is_array()) throw refus();
    std::vector<std::uint32_t> ids;
    ids.reserve(valeur.size());
    for (const auto& v : valeur) {
        // The range is tested on 64 bits before narrowing: 4294967295 passes, while 4294967296
        // would otherwise wrap to 0 and name another passage. -1 and 2.5 are not unsigned numbers
        // and are refused.
        if (!v.is_number_unsigned() || v.get<std::uint64_t>() > 0xFFFFFFFFu) throw refus();
        ids.push_back(static_cast<std::uint32_t>(v.get<std::uint64_t>()));
    }
    return ids;
}

}  // namespace

void enregistrer_commandes_messages_radio(RegistreCommandes& registre) {
    registre.enregistrer("envoyer_texte_radio", Mode::asynchrone, [](const ContexteCommande& c) -> Resultat {
        const std::string texte = c.arguments.requis<std::string>("texte");
        const auto vers = c.arguments.optionnel<std::uint32_t>("vers");
        envoyer_texte_radio(*c.etat<EtatRadio>("radio"), texte, vers);
        return nlohmann::json(nullptr);
    });

    registre.enregistrer("envoyer_statut_radio", Mode::asynchrone, [](const ContexteCommande& c) -> Resultat {
        const auto code = c.arguments.requis<std::uint8_t>("code");
        const auto radio = c.etat<EtatRadio>("radio");
        // The same 1 to 10 that statuts_radio lists; 0 and 11 are refused before the position is
        // read or anything is sent.
        if (code < 1 || code > 10) throw Erreur("statut inconnu : " + std::to_string(code));
        envoyer_statut_radio(*radio, code, position_courante(c));
        return nlohmann::json(nullptr);
    });

    registre.enregistrer("envoyer_sos_radio", Mode::asynchrone, [](const ContexteCommande& c) -> Resultat {
        const auto code = c.arguments.requis<std::uint8_t>("code");
        const auto radio = c.etat<EtatRadio>("radio");
        // Same range as for a status, checked again here because the two commands share no code.
        if (code < 1 || code > 10) throw Erreur("statut inconnu : " + std::to_string(code));
        envoyer_sos_radio(*radio, code, position_courante(c));
        return nlohmann::json(nullptr);
    });

    registre.enregistrer("passages_radio", Mode::asynchrone, [](const ContexteCommande& c) -> Resultat {
        // The list is checked before the fingerprint is read, so a call wrong on both is refused
        // for its list.
        const std::vector<std::uint32_t> passages = liste_de_passages(c.arguments);
        const auto empreinte = c.arguments.requis<std::uint32_t>("empreinte");
        return passages_radio(c.etat<Chemins>("chemins")->donnees, passages, empreinte);
    });
}

}  // namespace tarvik::app
