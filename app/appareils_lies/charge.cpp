/*
 * Turns an invitation into compact JSON and a device link, and reads both back. Writing goes from
 * the JSON through base64url to a prefix and a version mark; reading undoes these steps in
 * reverse, then checks the role, the channel and the household key before returning a Charge. Text
 * without a device prefix is tried as a plain Meshtastic channel link and becomes a group
 * invitation. Nothing is kept between calls, and unusable input ends in an Erreur.
 */
#include "app/appareils_lies/charge.h"

#include <algorithm>

#include "moteur/commun/erreur.h"
#include "moteur/commun/fichiers.h"
#include "moteur/commun/json_strict.h"
#include "moteur/commun/texte.h"
#include "radio/meshtastic/liens_canal.h"
#include "radio/primitives.h"

#include <nlohmann/json.hpp>

namespace tarvik::app {

namespace {

using nlohmann::json;
using nlohmann::ordered_json;
using radio::Octets;

// A character's position is its 6-bit value. The last two are the URL-safe ones, so the text needs
// no escaping in a link.
constexpr std::string_view alphabet64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
constexpr std::size_t caracteres_max_de = 40;

// Must accept exactly the characters of alphabet64: lire_lien_liaison uses it to find where the
// payload ends.
bool caractere_base64url(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

// `bits` counts the bits of `reserve` not yet written; older ones drift up and are masked away.
// The single byte 0xFF gives 63, « _ », and leaves two bits, which the last step pads with zeros
// to 48, « w »: the result is "_w".
std::string en_base64url(std::span<const std::uint8_t> octets) {
    std::string texte;
    std::uint32_t reserve = 0;
    int bits = 0;
    for (const std::uint8_t o : octets) {
        reserve = reserve << 8 | o;
        bits += 8;
        while (bits >= 6) {
            bits -= 6;
            texte.push_back(alphabet64[(reserve >> bits) & 63]);
        }
    }
    if (bits > 0) texte.push_back(alphabet64[(reserve << (6 - bits)) & 63]);
    return texte;
}

// Unpadded base64url; a length that no byte count gives, or stray low bits, is refused.
std::optional<Octets> depuis_base64url(std::string_view texte) {
    // Five characters, for example, carry 30 bits: three bytes and six bits over, which no encoder
    // produces.
    if (texte.size() % 4 == 1) return std::nullopt;
    Octets octets;
    std::uint32_t reserve = 0;
    int bits = 0;
    for (const char c : texte) {
        const auto i = alphabet64.find(c);
        if (i == std::string_view::npos) return std::nullopt;
        // At most 12 bits are pending at this point, so keeping 24 loses nothing.
        reserve = (reserve << 6 | static_cast<std::uint32_t>(i)) & 0xFFFFFF;
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            octets.push_back(static_cast<std::uint8_t>(reserve >> bits));
        }
    }
    // The leftover bits must be the zeros the encoder put there, so each byte string has one
    // accepted spelling: "_w" gives 0xFF, while "_x" leaves a 1 and is refused. An empty text
    // gives an empty result, not a refusal.
    if ((reserve & ((1u << bits) - 1)) != 0) return std::nullopt;
    return octets;
}

// Marked noreturn so that role_de can end on a call to it without a return value.
[[noreturn]] void illisible(const std::string& raison) { throw Erreur(raison).avec_contexte("invitation illisible"); }

std::optional<std::string> texte_optionnel(const json& v, const char* cle) {
    if (v.is_null()) return std::nullopt;
    if (!v.is_string()) illisible(std::string("« ") + cle + " » n'est pas un texte");
    return v.get<std::string>();
}

// In the map form only the key counts; its value is ignored.
RoleInvitation role_de(const json& v) {
    std::string nom;
    if (v.is_string()) {
        nom = v.get<std::string>();
    } else if (v.is_object() && v.size() == 1) {
        nom = v.begin().key();
    } else {
        illisible("rôle illisible");
    }
    if (nom == "foyer") return RoleInvitation::foyer;
    if (nom == "groupe") return RoleInvitation::groupe;
    illisible("rôle inconnu");
}

// Without this, an address ending in a slash would give a double slash before chemin_lien_web. An
// address made only of slashes becomes empty and counts as none.
std::string sans_barre_finale(std::string_view web) {
    while (!web.empty() && web.back() == '/') web.remove_suffix(1);
    return std::string(web);
}

}  // namespace

std::string_view nom_role_invitation(RoleInvitation role) { return role == RoleInvitation::groupe ? "groupe" : "foyer"; }

// ---- The invitation ----

std::string ecrire_charge(const Charge& c) {
    ordered_json j;
    j["role"] = nom_role_invitation(c.role);
    j["groupe"] = c.groupe ? ordered_json(*c.groupe) : ordered_json(nullptr);
    j["foyer"] = c.foyer ? ordered_json(*c.foyer) : ordered_json(nullptr);
    j["de"] = c.de;
    return j.dump();
}

Cle32 lire_cle_foyer(const Charge& charge) {
    if (!charge.foyer) throw Erreur("Invitation au foyer sans sa clé.");
    // 32 bytes are 256 bits: 42 full characters and 4 bits over, so 43 characters. Any other
    // length is refused before decoding.
    auto octets = charge.foyer->size() == 43 ? depuis_base64url(*charge.foyer) : std::nullopt;
    if (!octets || octets->size() != Cle32::taille) throw Erreur("Clé du foyer illisible.");
    Cle32 cle(std::span<const std::uint8_t, 32>(octets->data(), 32));
    // Wipes the decoded bytes; the text form in `charge` stays with the caller.
    effacer_memoire(octets->data(), octets->size());
    return cle;
}

Charge lire_charge(std::span<const std::uint8_t> octets) {
    json j;
    try {
        j = lire_json_strict(std::string_view(reinterpret_cast<const char*>(octets.data()), octets.size()));
    } catch (const Erreur& e) {
        throw e.avec_contexte("invitation illisible");
    }
    // These start as JSON null, which texte_optionnel reads as absent, so a missing key and an
    // explicit null come out alike. Only `role` is required.
    json role, groupe, foyer_cle, de;
    if (j.is_array()) {
        // The array order is role, groupe, foyer, de. Values after the fourth are ignored.
        if (j.size() < 4) illisible("tableau de moins de quatre valeurs");
        role = j[0], groupe = j[1], foyer_cle = j[2], de = j[3];
    } else if (j.is_object()) {
        if (!j.contains("role")) illisible("« role » manquant");
        role = j["role"];
        if (j.contains("groupe")) groupe = j["groupe"];
        if (j.contains("foyer")) foyer_cle = j["foyer"];
        if (j.contains("de")) de = j["de"];
    } else {
        illisible("ni objet ni tableau");
    }
    Charge c;
    c.role = role_de(role);
    c.groupe = texte_optionnel(groupe, "groupe");
    c.foyer = texte_optionnel(foyer_cle, "foyer");
    c.de = debut_caracteres(texte_optionnel(de, "de").value_or(""), caracteres_max_de);
    // A group invitation needs a channel and never carries a household key: one that came with it
    // is dropped unread.
    if (c.role == RoleInvitation::groupe) {
        c.foyer.reset();
        if (!c.groupe) throw Erreur("Invitation au groupe sans canal.");
    }
    // The channel is optional for a household, but when present it must parse, whatever the role.
    // The parsed result is dropped and the link kept as text.
    if (c.groupe) {
        try {
            (void)radio::meshtastic::lire_lien_canal(*c.groupe);
        } catch (const Erreur& e) {
            throw e.avec_contexte("canal du groupe illisible");
        }
    }
    // Decoded only as a check, so that a later lire_cle_foyer on the returned Charge does not
    // fail.
    if (c.role == RoleInvitation::foyer) (void)lire_cle_foyer(c);
    return c;
}

// ---- Links ----

std::string prefixe_lien_liaison(std::string_view adresse) {
    const std::string web = sans_barre_finale(adresse);
    return web.empty() ? std::string(prefixe_lien_appli) : web + std::string(chemin_lien_web);
}

std::string lien_liaison(const Charge& charge, std::string_view web) {
    std::string json_charge = ecrire_charge(charge);
    std::string lien = prefixe_lien_liaison(web) + std::string(version_lien_liaison) + en_base64url(octets_de(json_charge));
    // The JSON can hold the household key, so this working copy is wiped. The returned link still
    // carries the key in encoded form.
    effacer_memoire(json_charge.data(), json_charge.size());
    return lien;
}

Charge lire_lien_liaison(std::string_view brut, std::string_view adresse) {
    const std::string texte = rogner_blancs(brut);
    std::optional<std::size_t> fin_prefixe;
    const std::string web = sans_barre_finale(adresse);
    if (!web.empty()) {
        const std::string prefixe = web + std::string(chemin_lien_web);
        // Searched anywhere in the text, since a link may arrive inside a message. `fin_prefixe`
        // is the offset just after the prefix.
        if (const auto p = texte.find(prefixe); p != std::string::npos) fin_prefixe = p + prefixe.size();
    }
    if (!fin_prefixe)
        if (const auto p = texte.find(prefixe_lien_appli); p != std::string::npos) fin_prefixe = p + prefixe_lien_appli.size();
    if (!fin_prefixe) {
        try {
            // The text is kept as the channel's link: it must be a text.
            if (!est_utf8_valide(texte)) throw Erreur("UTF-8");
            (void)radio::meshtastic::lire_lien_canal(texte);
        } catch (const Erreur&) {
            throw Erreur("Ce n'est ni un lien de liaison Tarvik ni un lien de canal Meshtastic.");
        }
        return Charge{RoleInvitation::groupe, texte, std::nullopt, ""};
    }
    const std::string_view reste = std::string_view(texte).substr(*fin_prefixe);
    // What follows the prefix must start with the version mark: both "2.abc" and "12.abc" are
    // refused here, before any decoding.
    if (reste.size() < 2 || !reste.starts_with(version_lien_liaison))
        throw Erreur("Lien de liaison d'une version plus récente de Tarvik : mettez Tarvik à jour.");
    std::string_view charge = reste.substr(version_lien_liaison.size());
    // The payload stops at the first character outside the alphabet, which cuts off text after the
    // link: "abc, merci" leaves "abc".
    const auto fin = std::find_if(charge.begin(), charge.end(), [](char c) { return !caractere_base64url(c); });
    charge = charge.substr(0, static_cast<std::size_t>(fin - charge.begin()));
    auto octets = depuis_base64url(charge);
    if (!octets) throw Erreur("Lien de liaison incomplet ou abîmé.");
    Charge c = lire_charge(*octets);
    effacer_memoire(octets->data(), octets->size());
    return c;
}

}  // namespace tarvik::app
