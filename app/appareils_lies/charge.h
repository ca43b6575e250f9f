// The invitation one device hands to another (`Charge`), as compact JSON
// and inside a device link: written, read and checked. No state, no
// network: the readers of outside text and bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "moteur/commun/secret.h"

namespace tarvik::app {

enum class RoleInvitation { foyer, groupe };
std::string_view nom_role_invitation(RoleInvitation role);  // "foyer", "groupe"

// A link read or received and not accepted yet.
struct Charge {
    RoleInvitation role = RoleInvitation::foyer;
    std::optional<std::string> groupe;  // the private channel's link
    std::optional<std::string> foyer;   // the household key
    std::string de;                    // the inviting device's name
};

inline constexpr std::size_t octets_max_charge = 1000;
inline constexpr std::string_view prefixe_lien_appli = "tarvik://lier#";
inline constexpr std::string_view chemin_lien_web = "/lier#";
inline constexpr std::string_view version_lien_liaison = "1.";

// Compact JSON, keys role, groupe, foyer, de; absent texts as null.
std::string ecrire_charge(const Charge& charge);
// The object or the four-value array; unknown keys ignored, a repeated key
// refused; `role` a string or a map whose only key is the role. Checks the
// channel and the household key as the role needs them.
Charge lire_charge(std::span<const std::uint8_t> octets);
// The 32 bytes of the household key the invitation carries.
Cle32 lire_cle_foyer(const Charge& charge);

// The prefix of the links written with the maker's web address `web`:
// `web` and "/lier#", or "tarvik://lier#" when there is none.
std::string prefixe_lien_liaison(std::string_view web);
std::string lien_liaison(const Charge& charge, std::string_view web);
// A device link of either prefix (with any text around it) or a plain channel link.
Charge lire_lien_liaison(std::string_view texte, std::string_view web);

}  // namespace tarvik::app
