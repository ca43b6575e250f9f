// Inviting a device into the household and joining one: the invitation
// (`Charge`) and its link form, the summary shown before accepting, the
// joining side of the pairing, and accepting.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app/appareils_lies/charge.h"
#include "app/appareils_lies/etat_liaison.h"
#include "radio/meshtastic/liens_canal.h"
#include "radio/reseau/appairage.h"

#include <nlohmann/json.hpp>

namespace tarvik::app {

// The device link with this build's web address, and its reading.
std::string lien_liaison(const Charge& charge);
Charge lire_lien_liaison(std::string_view texte);

struct ApercuLiaison {
    RoleInvitation role = RoleInvitation::foyer;
    std::string de;
    std::optional<std::string> groupe;
    std::optional<std::string> remplace_groupe;
    bool deja_membre = false;
    std::int64_t lignes_locales = 0;
};
nlohmann::ordered_json apercu_en_json(const ApercuLiaison& apercu);

// Summarises the invitation against this device and keeps it as the pending link.
ApercuLiaison examiner_liaison(EtatLiaison& etat, Charge charge,
                               const std::optional<radio::meshtastic::CanalPrive>& canal);

// Opens a new invitation (the earlier one closed) and answers the view; the
// channel's link inside it is written after `prefixe`.
nlohmann::ordered_json inviter_appareil(EtatLiaison& etat, RoleInvitation role,
                                        const std::optional<radio::meshtastic::CanalPrive>& canal,
                                        std::string_view prefixe = radio::meshtastic::prefixe_lien_canal);

// The joining side: the invitation of the device that shows `numero`, on
// this device's pairing destinations, within 12 s. `nom`, when not blank,
// is the name the inviting device is told and this device keeps on joining.
Charge chercher_invitation(EtatLiaison& etat, std::string_view numero, std::string_view nom = {});

// What the joining side says when the inviting device answers that no
// invitation comes: a wrong number, or closed and why.
std::string phrase_invitation_fermee(radio::reseau::AvisAppairage avis);

// The name given while joining, kept with the pending link (blank: none).
void noter_nom_en_attente(EtatLiaison& etat, std::string_view nom);

// Applies the channel link and its preset, then announces the radio change.
using AppliquerCanal = std::function<void(const std::string& lien)>;
// Accepts the pending link. The link stays pending until the device has
// joined, and the local data go only once the new record is saved, so a
// failure leaves this device as it was.
nlohmann::ordered_json accepter_liaison(EtatLiaison& etat, bool garder_donnees, const AppliquerCanal& appliquer_canal);

// Every synchronised table and the row log emptied, in one transaction.
void effacer_donnees_foyer(foyer::EtatFoyer& foyer);

}  // namespace tarvik::app
