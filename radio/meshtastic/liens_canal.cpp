/*
 * Reads and writes the links by which a group shares a private channel. Reading isolates the coded
 * part of the link, decodes its base64 into a protobuf channel set, applies the rules on key,
 * preset and region, then lets valider_canal make the final checks on name and key. Writing goes
 * the other way, with fields that lire_lien_canal accepts for a valid channel. Refusals are thrown
 * as Erreur with a sentence meant for the user.
 */
#include "radio/meshtastic/liens_canal.h"

#include "moteur/commun/erreur.h"
#include "moteur/commun/texte.h"
#include "radio/meshtastic/client.h"
#include "radio/meshtastic/proto.h"

#include <optional>

namespace tarvik::radio::meshtastic {

namespace {

constexpr const char* lien_illisible = "Lien illisible : copiez-le en entier.";

// The text after the last "#" (a "#" at the very end set aside).
std::string_view partie_codee(std::string_view lien) {
    lien = rogner_blancs_vue(lien);
    std::string_view reste = lien;
    // Without this, rfind would stop at the closing "#" and leave nothing: "x#ABC#" must give
    // "ABC".
    if (!reste.empty() && reste.back() == '#') reste.remove_suffix(1);
    const auto diese = reste.rfind('#');
    // With no "#" at all the whole text is kept, so the code may be pasted without its address.
    if (diese != std::string_view::npos) reste.remove_prefix(diese + 1);
    return rogner_blancs_vue(reste);
}

// Both base64 alphabets at once; stops at the first "=".
Octets base64_souple(std::string_view texte) {
    Octets o;
    std::uint32_t bits = 0;
    int nombre = 0;
    for (const char c : texte) {
        if (c == '=') break;
        int v;
        if (c >= 'A' && c <= 'Z') v = c - 'A';
        else if (c >= 'a' && c <= 'z') v = c - 'a' + 26;
        else if (c >= '0' && c <= '9') v = c - '0' + 52;
        else if (c == '-' || c == '+') v = 62;
        else if (c == '_' || c == '/') v = 63;
        else throw Erreur(lien_illisible);
        // At most 12 of these bits are still pending; the mask drops older ones already written
        // out.
        bits = (bits << 6 | static_cast<std::uint32_t>(v)) & 0xFFFFFF;
        nombre += 6;
        // "QUI" is 16, 20, 8: after "U" 12 bits are held and 0x41 leaves, after "I" 0x42 leaves.
        // The 2 bits left over are dropped.
        if (nombre >= 8) {
            nombre -= 8;
            o.push_back(static_cast<std::uint8_t>(bits >> nombre));
        }
    }
    return o;
}

std::string base64url_sans_remplissage(const Octets& o) {
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string s;
    std::size_t i = 0;
    for (; i + 3 <= o.size(); i += 3) {
        const std::uint32_t g = std::uint32_t{o[i]} << 16 | std::uint32_t{o[i + 1]} << 8 | o[i + 2];
        for (int k = 18; k >= 0; k -= 6) s += alphabet[(g >> k) & 63];
    }
    // One byte left over takes two characters and two bytes take three, the missing bits being
    // zero: 0x41 gives "QQ". No "=" is added, and base64_souple does not need it.
    if (o.size() - i == 1) {
        const std::uint32_t g = std::uint32_t{o[i]} << 16;
        s += alphabet[(g >> 18) & 63];
        s += alphabet[(g >> 12) & 63];
    } else if (o.size() - i == 2) {
        const std::uint32_t g = std::uint32_t{o[i]} << 16 | std::uint32_t{o[i + 1]} << 8;
        s += alphabet[(g >> 18) & 63];
        s += alphabet[(g >> 12) & 63];
        s += alphabet[(g >> 6) & 63];
    }
    return s;
}

struct LoraLue {
    // Kept at 64 bits so that the region is compared whole: 2³² + 1 cut to 32 bits would pass for
    // region 1.
    std::uint64_t use_preset = 0, modem_preset = 0, region = 0;
};

LoraLue lire_lora(std::span<const std::uint8_t> octets) {
    LecteurProto l{octets};
    LoraLue lora;
    while (const auto c = lire_champ_proto(l)) {
        if (c->type != TypeFil::varint) continue;
        if (c->numero == 1) lora.use_preset = c->valeur;
        else if (c->numero == 2) lora.modem_preset = c->valeur;
        else if (c->numero == 7) lora.region = c->valeur;
    }
    return lora;
}

}  // namespace

CanalPrive valider_canal(std::string_view nom, const Octets& cle, std::uint32_t preset) {
    const std::string_view propre = rogner_blancs_vue(nom);
    if (propre.empty()) throw Erreur("Donnez un nom au canal.");
    // size() counts bytes, and an accented letter takes two or more in UTF-8, hence the wording of
    // the message.
    if (propre.size() > nom_canal_max)
        throw Erreur("Nom de canal trop long : " + std::to_string(nom_canal_max) + " caractères au plus, sans accent.");
    if (cle.size() != 16 && cle.size() != 32)
        throw Erreur("Clé de canal de " + std::to_string(cle.size()) + " octets : il en faut 16 ou 32.");
    // The region flag starts false, as neither argument tells it; lire_lien_canal sets it
    // afterwards.
    return CanalPrive{std::string(propre), cle, preset, false};
}

CanalPrive lire_lien_canal(std::string_view lien) {
    const Octets ensemble = base64_souple(partie_codee(lien));
    std::optional<ReglagesCanal> reglages;
    std::optional<LoraLue> lora;
    LecteurProto l{ensemble};
    while (true) {
        std::optional<ChampProto> c;
        try {
            c = lire_champ_proto(l);
        } catch (const Erreur& e) {
            throw e.avec_contexte(lien_illisible);
        }
        if (!c) break;
        if (c->type != TypeFil::octets) continue;
        // The first channel in the set is kept and any others are ignored; for the LoRa part the
        // last one counts.
        if (c->numero == 1 && !reglages) reglages = decoder_reglages_canal(c->octets);
        else if (c->numero == 2) lora = lire_lora(c->octets);
    }
    if (!reglages) throw Erreur("Ce lien ne contient aucun canal.");
    // In Meshtastic a one-byte key only points to a publicly known key, and an empty one means no
    // encryption. Keys of 2 to 15 bytes go on to valider_canal, which refuses them for their size.
    if (reglages->cle.size() < 2)
        throw Erreur("Ce lien désigne un canal public, dont la clé est connue de tous : il ne protège pas le groupe.");
    if (lora) {
        // A missing use_preset reads as 0 and is refused too. A link with no LoRa part skips these
        // checks and gets preset 0.
        if (lora->use_preset == 0)
            throw Erreur("Ce lien impose un réglage radio manuel, que Tarvik ne gère pas : choisissez un préréglage.");
        // Region 0 means unset and is accepted; region_us then stays false, so writing the channel
        // again names Europe.
        if (lora->region != 0 && lora->region != region_us && lora->region != region_eu_868)
            throw Erreur("Ce lien règle les modules pour une région radio que Tarvik ne gère pas : seules l'Europe "
                         "(868 MHz) et les États-Unis (915 MHz) le sont.");
    }
    CanalPrive canal =
        valider_canal(reglages->nom, reglages->cle, lora ? static_cast<std::uint32_t>(lora->modem_preset) : 0);
    canal.region_us = lora && lora->region == region_us;
    return canal;
}

std::string ecrire_lien_canal(const CanalPrive& canal, std::string_view prefixe) {
    Octets reglages;
    if (!canal.cle.empty()) ecrire_champ_proto(reglages, 2, canal.cle);
    if (!canal.nom.empty())
        ecrire_champ_proto(reglages, 3,
                           std::span(reinterpret_cast<const std::uint8_t*>(canal.nom.data()), canal.nom.size()));
    Octets ensemble;
    ecrire_champ_proto(ensemble, 1, reglages);
    // config_lora_neuve sets use_preset to 1, without which lire_lien_canal would refuse the link
    // as manual settings.
    ecrire_champ_proto(ensemble, 2, config_lora_neuve(canal.preset, canal.region_us));
    return std::string(prefixe) + base64url_sans_remplissage(ensemble);
}

}  // namespace tarvik::radio::meshtastic
