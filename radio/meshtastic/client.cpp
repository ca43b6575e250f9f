/*
 * Turns the station's requests into protobuf bytes for the radio module and the module's bytes
 * into typed values. On the way in, decoder_depuis_radio picks the first field it knows and hands
 * its bytes to one reader, which walks them with lire_champ_proto and may call further readers for
 * nested messages. On the way out, admin payloads are built from the inside outwards, to be
 * carried as the payload of a PaquetRadio that encoder_vers_radio frames. Nothing is kept between
 * calls: the session key and the module's current LoRa settings come back in as arguments.
 */
#include "radio/meshtastic/client.h"

#include "moteur/commun/erreur.h"
#include "moteur/commun/texte.h"

#include <bit>
#include <cmath>
#include <string_view>

namespace tarvik::radio::meshtastic {

namespace {

// Number and wire type must both match, so a known number with an unexpected type is passed over
// like an unknown field instead of being misread.
bool est(const ChampProto& c, std::uint32_t numero, TypeFil type) { return c.numero == numero && c.type == type; }

// Keeps the low 32 bits. Protobuf sends a negative int32 as a 64-bit varint: -1 arrives as
// 0xFFFFFFFFFFFFFFFF, becomes 0xFFFFFFFF here, and is -1 again once the caller casts it to int32.
std::uint32_t bas32(const ChampProto& c) { return static_cast<std::uint32_t>(c.valeur); }

// Text from the radio may hold broken UTF-8; it goes through the replacement step before it
// becomes a name.
std::string texte_de(std::span<const std::uint8_t> o) {
    return utf8_avec_remplacement(std::string_view(reinterpret_cast<const char*>(o.data()), o.size()));
}

Octets copie(std::span<const std::uint8_t> o) { return Octets(o.begin(), o.end()); }

Octets vers_radio(std::uint32_t numero, const Octets& contenu) {
    Octets o;
    ecrire_champ_proto(o, numero, contenu);
    return o;
}

// With an empty key, field 101 is left out altogether rather than written with no content.
void ajouter_cle_session(Octets& admin, std::span<const std::uint8_t> cle_session) {
    if (!cle_session.empty()) ecrire_champ_proto(admin, 101, cle_session);
}

struct Utilisateur {
    std::optional<std::string> nom;
    bool licencie = false;
};

Utilisateur lire_utilisateur(std::span<const std::uint8_t> octets) {
    LecteurProto l{octets};
    std::optional<std::string> long_nom, court_nom;
    Utilisateur u;
    while (const auto c = lire_champ_proto(l)) {
        if (est(*c, 2, TypeFil::octets)) long_nom = rogner_blancs(texte_de(c->octets));
        else if (est(*c, 3, TypeFil::octets)) court_nom = rogner_blancs(texte_de(c->octets));
        else if (est(*c, 6, TypeFil::varint)) u.licencie = c->valeur != 0;
    }
    // The choice waits until every field is read, so the order of the two names in the message
    // does not matter. Both were trimmed first, so a long name made of spaces counts as blank and
    // gives way to the short one.
    if (long_nom && !long_nom->empty()) u.nom = std::move(long_nom);
    else if (court_nom && !court_nom->empty()) u.nom = std::move(court_nom);
    return u;
}

// Shared by node information and telemetry. Gives none when neither a usable voltage nor a usable
// level is left, so callers need not tell an empty measure from a missing one.
std::optional<MesuresBatterie> lire_mesures(std::span<const std::uint8_t> octets) {
    LecteurProto l{octets};
    std::optional<std::uint64_t> niveau;
    std::optional<float> tension;
    while (const auto c = lire_champ_proto(l)) {
        if (est(*c, 1, TypeFil::varint)) niveau = c->valeur;
        else if (est(*c, 2, TypeFil::fixe32)) tension = std::bit_cast<float>(bas32(*c));
    }
    // Must come before the level is judged: a level of 0 is believed only beside a usable voltage.
    // NaN, infinity, zero and negative values are dropped here.
    if (tension && !(std::isfinite(*tension) && *tension > 0)) tension.reset();
    MesuresBatterie m;
    m.tension = tension;
    bool niveau_compte = false;
    if (niveau) {
        const std::uint32_t n = static_cast<std::uint32_t>(*niveau);
        // Above 100 the level is no percentage but the sign of external power: 101 sets secteur
        // and leaves niveau empty.
        if (n > 100) {
            m.secteur = true;
            // 0 with 3.3 V is a flat battery and is kept as 0 %; 0 without a voltage is taken as
            // not measured. The first branch has removed values above 100, so the cast to 8 bits
            // loses nothing.
            niveau_compte = true;
        } else if (n > 0 || tension) {
            m.niveau = static_cast<std::uint8_t>(n);
            niveau_compte = true;
        }
    }
    if (!niveau_compte && !tension) return std::nullopt;
    return m;
}

struct Donnees {
    std::uint32_t portnum = 0;
    Octets payload;
    bool want_response = false;
    std::uint32_t request_id = 0;
};

// Missing fields keep their defaults, as proto3 leaves out values at zero. When a field comes
// twice, the later one replaces the earlier.
Donnees lire_donnees(std::span<const std::uint8_t> octets) {
    LecteurProto l{octets};
    Donnees d;
    while (const auto c = lire_champ_proto(l)) {
        if (est(*c, 1, TypeFil::varint)) d.portnum = bas32(*c);
        else if (est(*c, 2, TypeFil::octets)) d.payload = copie(c->octets);
        else if (est(*c, 3, TypeFil::varint)) d.want_response = c->valeur != 0;
        else if (est(*c, 6, TypeFil::fixe32)) d.request_id = bas32(*c);
    }
    return d;
}

// Field 4, the decoded part, is held aside until the end, because its port decides whether the
// result is a packet or a routing answer.
DepuisRadio lire_paquet(std::span<const std::uint8_t> octets) {
    LecteurProto l{octets};
    PaquetRadio p;
    std::optional<Donnees> donnees;
    while (const auto c = lire_champ_proto(l)) {
        switch (c->numero) {
            case 1: if (c->type == TypeFil::fixe32) p.from = bas32(*c); break;
            case 2: if (c->type == TypeFil::fixe32) p.to = bas32(*c); break;
            case 3: if (c->type == TypeFil::varint) p.channel = bas32(*c); break;
            case 4: if (c->type == TypeFil::octets) donnees = lire_donnees(c->octets); break;
            case 6: if (c->type == TypeFil::fixe32) p.id = bas32(*c); break;
            // The fixed 32 bits are the float's own bit pattern, hence bit_cast; a numeric
            // conversion would give a different value.
            case 8: if (c->type == TypeFil::fixe32) p.rx_snr = std::bit_cast<float>(bas32(*c)); break;
            case 9: if (c->type == TypeFil::varint) p.hop_limit = bas32(*c); break;
            case 10: if (c->type == TypeFil::varint) p.want_ack = c->valeur != 0; break;
            case 11: if (c->type == TypeFil::varint) p.priority = bas32(*c); break;
            case 12: if (c->type == TypeFil::varint) p.rx_rssi = static_cast<std::int32_t>(bas32(*c)); break;
            default: break;
        }
    }
    // A packet without a decoded part, such as one the module could not decrypt, has no port or
    // payload to hand on.
    if (!donnees) return Autre{};
    // Only a routing message that names the request it answers becomes a Routage; with request_id
    // 0 it goes on as an ordinary packet on port 5.
    if (donnees->portnum == port_routage && donnees->request_id != 0) {
        // The error starts at 0 and stays there when field 3 is absent, which reads as an
        // acknowledgement without error.
        Routage r{donnees->request_id, 0};
        LecteurProto lr{donnees->payload};
        while (const auto c = lire_champ_proto(lr))
            if (est(*c, 3, TypeFil::varint)) r.erreur = bas32(*c);
        return r;
    }
    p.portnum = donnees->portnum;
    p.payload = std::move(donnees->payload);
    p.want_response = donnees->want_response;
    p.request_id = donnees->request_id;
    return p;
}

DepuisRadio lire_info_noeud(std::span<const std::uint8_t> octets) {
    LecteurProto l{octets};
    InfoNoeud info;
    // Kept apart from the number itself, so that a node number sent as 0 is not confused with a
    // missing one.
    bool numero = false;
    while (const auto c = lire_champ_proto(l)) {
        if (est(*c, 1, TypeFil::varint)) {
            info.noeud = bas32(*c);
            numero = true;
        } else if (est(*c, 2, TypeFil::octets)) {
            auto u = lire_utilisateur(c->octets);
            info.nom = std::move(u.nom);
            info.licencie = u.licencie;
        } else if (est(*c, 3, TypeFil::octets)) {
            // An unusable position or battery measure becomes none without losing the rest of the
            // node's information.
            info.position = decoder_position(c->octets);
        } else if (est(*c, 5, TypeFil::fixe32)) {
            info.vu = bas32(*c);
        } else if (est(*c, 6, TypeFil::octets)) {
            info.batterie = lire_mesures(c->octets);
        }
    }
    // Checked after the loop because the number may come after other fields.
    if (!numero) throw Erreur("numéro de nœud absent");
    return info;
}

DepuisRadio lire_mon_noeud(std::span<const std::uint8_t> octets) {
    LecteurProto l{octets};
    // The first node number ends the reading; bytes after it are not examined.
    while (const auto c = lire_champ_proto(l))
        if (est(*c, 1, TypeFil::varint)) return MonNoeud{bas32(*c)};
    throw Erreur("numéro de nœud absent");
}

DepuisRadio lire_config(std::span<const std::uint8_t> octets) {
    LecteurProto l{octets};
    std::optional<Octets> lora;
    // The LoRa part is copied undecoded, so that encoder_config_lora can send it back with the
    // settings this program does not know.
    while (const auto c = lire_champ_proto(l))
        if (est(*c, 6, TypeFil::octets)) lora = copie(c->octets);
    // Other kinds of configuration also arrive in this message and are of no use here.
    if (!lora) return Autre{};
    return ConfigLora{std::move(*lora)};
}

DepuisRadio lire_canal(std::span<const std::uint8_t> octets) {
    LecteurProto l{octets};
    Canal canal;
    std::uint32_t role = 0;
    while (const auto c = lire_champ_proto(l)) {
        if (est(*c, 1, TypeFil::varint)) canal.index = bas32(*c);
        else if (est(*c, 2, TypeFil::octets)) canal.reglages = decoder_reglages_canal(c->octets);
        else if (est(*c, 3, TypeFil::varint)) role = bas32(*c);
    }
    // Only role 1 is the primary channel; a missing role stays 0 and counts as not primary.
    canal.primaire = role == 1;
    return canal;
}

}  // namespace

Octets encoder_vers_radio(const PaquetRadio& p) {
    // Sized first, then written in one pass into a buffer of that size:
    // the station sends one for every radio part.
    const auto champ_varint = [](std::uint64_t v) { return v ? 1 + taille_varint(v) : 0; };
    // Size of the Data part. Port 6, a 2-byte payload and want_response give 2 + 4 + 2 = 8. These
    // sums must mirror the writes below, zero tests included, or the lengths written would not
    // match the content.
    const std::size_t donnees = champ_varint(p.portnum) +
                                (p.payload.empty() ? 0 : 1 + taille_varint(p.payload.size()) + p.payload.size()) +
                                (p.want_response ? 2 : 0) + (p.request_id ? 5 : 0);
    // Continuing with that 8, a destination and an id: 5 + 1 + 1 + 8 + 5 = 20. The whole message
    // then takes 1 + 1 + 20 = 22 bytes.
    const std::size_t paquet = (p.from ? 5 : 0) + (p.to ? 5 : 0) + champ_varint(p.channel) + 1 +
                               taille_varint(donnees) + donnees + (p.id ? 5 : 0) + champ_varint(p.hop_limit) +
                               (p.want_ack ? 2 : 0) + champ_varint(p.priority);
    Octets o(1 + taille_varint(paquet) + paquet);
    // The writer gets a bare pointer and no length, so a field added below must be added to the
    // sums above too, or it would write past the buffer.
    PlumeOctets w(o.data());
    // Every field number here is below 16: each tag is one byte.
    const auto varint = [&](std::uint8_t numero, std::uint64_t v) {
        if (!v) return;
        w.octet(static_cast<std::uint8_t>(numero << 3));
        w.varint(v);
    };
    const auto fixe32 = [&](std::uint8_t numero, std::uint32_t v) {
        if (!v) return;
        // Wire type 5 is a fixed 32-bit value: field 6 gives 6 << 3 | 5 = 0x35. With its four
        // bytes that makes the 5 counted in the sums.
        w.octet(static_cast<std::uint8_t>(numero << 3 | 5));
        w.u32(v);
    };
    w.octet(1 << 3 | 2);  // ToRadio.packet
    w.varint(paquet);
    fixe32(1, p.from);
    fixe32(2, p.to);
    varint(3, p.channel);
    w.octet(4 << 3 | 2);  // decoded, even when empty
    // The next `donnees` bytes belong to Data, whose field numbers are its own: the 1, 2, 3 and 6
    // that follow are not the packet's.
    w.varint(donnees);
    varint(1, p.portnum);
    if (!p.payload.empty()) {
        w.octet(2 << 3 | 2);
        w.varint(p.payload.size());
        w.octets(p.payload);
    }
    varint(3, p.want_response ? 1 : 0);
    fixe32(6, p.request_id);
    // Data ended with request_id, also numbered 6; from here on the fields are the packet's again.
    // Moving a line across this point would change its meaning.
    fixe32(6, p.id);
    varint(9, p.hop_limit);
    varint(10, p.want_ack ? 1 : 0);
    varint(11, p.priority);
    return o;
}

Octets demander_config_module(std::uint32_t id) {
    Octets o;
    ecrire_champ_varint(o, 3, id);
    return o;
}

// Field 7 with wire type 2 makes the tag 7 << 3 | 2 = 0x3A; the zero after it is the length of the
// empty content.
Octets encoder_battement() { return vers_radio(7, {}); }

Octets demander_cle_session() {
    Octets o;
    ecrire_champ_varint(o, 5, 8);  // SESSIONKEY_CONFIG
    return o;
}

Octets encoder_reglage_canal(const ReglagesCanal& reglages, std::span<const std::uint8_t> cle_session) {
    Octets settings;
    // Empty values are left out, which a proto3 reader takes as empty.
    if (!reglages.cle.empty()) ecrire_champ_proto(settings, 2, reglages.cle);
    if (!reglages.nom.empty())
        ecrire_champ_proto(settings, 3,
                           std::span(reinterpret_cast<const std::uint8_t*>(reglages.nom.data()), reglages.nom.size()));
    Octets canal;
    // No index is written before this, and a missing index reads as 0, the primary channel's
    // place.
    ecrire_champ_proto(canal, 2, settings);
    ecrire_champ_varint(canal, 3, 1);  // PRIMARY
    Octets admin;
    ecrire_champ_proto(admin, 33, canal);
    ajouter_cle_session(admin, cle_session);
    return admin;
}

Octets config_lora_neuve(std::uint32_t preset, bool us) {
    Octets o;
    ecrire_champ_varint(o, 1, 1);
    // Preset 0 is the protobuf default, so leaving it out of a fresh message says the same thing.
    if (preset) ecrire_champ_varint(o, 2, preset);
    ecrire_champ_varint(o, 7, us ? region_us : region_eu_868);
    ecrire_champ_varint(o, 8, 3);
    ecrire_champ_varint(o, 9, 1);
    return o;
}

Octets encoder_config_lora(const std::optional<Octets>& lora_actuelle, std::uint32_t preset, bool us,
                           std::span<const std::uint8_t> cle_session) {
    // Works on a copy, so the caller's stored settings stay unchanged.
    Octets lora = lora_actuelle ? *lora_actuelle : config_lora_neuve(preset, us);
    // The last occurrence of a scalar field wins: these override the base.
    ecrire_champ_varint(lora, 1, 1);
    // No test on 0 here, unlike config_lora_neuve: over a base holding preset 4, leaving out a
    // wanted 0 would keep the 4.
    ecrire_champ_varint(lora, 2, preset);
    ecrire_champ_varint(lora, 7, us ? region_us : region_eu_868);
    Octets config;
    ecrire_champ_proto(config, 6, lora);
    Octets admin;
    ecrire_champ_proto(admin, 34, config);
    ajouter_cle_session(admin, cle_session);
    return admin;
}

// Fields not listed are stepped over until a known one returns. A message with only a queue status
// therefore ends as Autre, and decoder_etat_file is the one to read it.
DepuisRadio decoder_depuis_radio(std::span<const std::uint8_t> octets) {
    LecteurProto l{octets};
    while (const auto c = lire_champ_proto(l)) {
        if (c->type == TypeFil::octets) {
            switch (c->numero) {
                case 2: return lire_paquet(c->octets);
                case 3: return lire_mon_noeud(c->octets);
                case 4: return lire_info_noeud(c->octets);
                case 5: return lire_config(c->octets);
                case 10: return lire_canal(c->octets);
                default: break;
            }
        } else if (c->type == TypeFil::varint) {
            // The id lets the caller match the end of the configuration with the number it gave
            // demander_config_module.
            if (c->numero == 7) return ConfigFinie{bas32(*c)};
            if (c->numero == 8) return Redemarrage{};
        }
    }
    return Autre{};
}

std::optional<EtatFileModule> decoder_etat_file(std::span<const std::uint8_t> octets) {
    LecteurProto l{octets};
    std::optional<EtatFileModule> trouve;
    // Read to the end, as decoder_depuis_radio does for a message it does
    // not know: bytes it refuses are refused here too.
    while (const auto c = lire_champ_proto(l)) {
        // The field decoder_depuis_radio would take first decides.
        const bool message = c->type == TypeFil::octets && (c->numero == 2 || c->numero == 3 || c->numero == 4 ||
                                                             c->numero == 5 || c->numero == 10);
        const bool drapeau = c->type == TypeFil::varint && (c->numero == 7 || c->numero == 8);
        // Applies even after a queue status was found: a known field behind it still makes this
        // message decoder_depuis_radio's, so one message is not counted as both.
        if (message || drapeau) return std::nullopt;
        // The first status is kept; later ones are skipped, yet the loop goes on so that the
        // remaining bytes are still checked.
        if (trouve || !est(*c, 11, TypeFil::octets)) continue;
        LecteurProto file{c->octets};
        EtatFileModule etat;
        while (const auto f = lire_champ_proto(file)) {
            if (est(*f, 1, TypeFil::varint)) etat.res = static_cast<std::int32_t>(bas32(*f));
            else if (est(*f, 2, TypeFil::varint)) etat.libres = bas32(*f);
            else if (est(*f, 3, TypeFil::varint)) etat.longueur = bas32(*f);
        }
        trouve = etat;
    }
    return trouve;
}

std::optional<std::string> decoder_nom_noeud(std::span<const std::uint8_t> user) { return lire_utilisateur(user).nom; }

std::optional<PositionNoeud> decoder_position(std::span<const std::uint8_t> octets) {
    LecteurProto l{octets};
    PositionNoeud p;
    while (const auto c = lire_champ_proto(l)) {
        if (est(*c, 1, TypeFil::fixe32)) p.latitude_i = static_cast<std::int32_t>(bas32(*c));
        else if (est(*c, 2, TypeFil::fixe32)) p.longitude_i = static_cast<std::int32_t>(bas32(*c));
        else if (est(*c, 3, TypeFil::varint)) p.altitude = static_cast<std::int32_t>(bas32(*c));
        else if (est(*c, 4, TypeFil::fixe32)) p.temps = bas32(*c);
    }
    // Units are 1e-7 degree, so the limits are 90° and 180°: latitude 48.8566° is 488566000.
    // Missing coordinates stay 0, so a position without any is refused, while a point on the
    // equator with a longitude other than 0 passes.
    const bool valide = p.latitude_i >= -900'000'000 && p.latitude_i <= 900'000'000 &&
                        p.longitude_i >= -1'800'000'000 && p.longitude_i <= 1'800'000'000 &&
                        !(p.latitude_i == 0 && p.longitude_i == 0);
    if (!valide) return std::nullopt;
    return p;
}

Telemetrie decoder_telemetrie(std::span<const std::uint8_t> octets) {
    LecteurProto l{octets};
    Telemetrie t;
    while (const auto c = lire_champ_proto(l)) {
        // Only field 2 carries battery measures; telemetry of another kind leaves batterie empty
        // but still gives its time.
        if (est(*c, 1, TypeFil::fixe32)) t.temps = bas32(*c);
        else if (est(*c, 2, TypeFil::octets)) t.batterie = lire_mesures(c->octets);
    }
    return t;
}

// A field present but empty gives an empty key, not none; ajouter_cle_session then leaves it out
// of the next message.
std::optional<Octets> extraire_cle_session(std::span<const std::uint8_t> admin) {
    LecteurProto l{admin};
    while (const auto c = lire_champ_proto(l))
        if (est(*c, 101, TypeFil::octets)) return copie(c->octets);
    return std::nullopt;
}

// Used both for channels the module reports and for those in a shared link. Nothing is judged
// here: a missing name or key stays empty, and the name is not trimmed.
ReglagesCanal decoder_reglages_canal(std::span<const std::uint8_t> octets) {
    LecteurProto l{octets};
    ReglagesCanal r;
    while (const auto c = lire_champ_proto(l)) {
        if (est(*c, 2, TypeFil::octets)) r.cle = copie(c->octets);
        else if (est(*c, 3, TypeFil::octets)) r.nom = texte_de(c->octets);
    }
    return r;
}

}  // namespace tarvik::radio::meshtastic
