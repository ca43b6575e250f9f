// The Wi-Fi group link's frame codec and its two digests.
#include "radio/reseau/trames_wifi.h"

#include <algorithm>
#include <limits>
#include <tuple>

#include "moteur/commun/erreur.h"

namespace tarvik::radio::reseau {

namespace {

// Narrows a varint to an unsigned field without wrapping: for 16 bits, 70000 throws instead of
// silently becoming 4464.
template <class T>
T borne(std::uint64_t v) {
    if (v > std::numeric_limits<T>::max()) throw Erreur("nombre hors limites : " + std::to_string(v));
    return static_cast<T>(v);
}

// Only the 32-bit range is checked, not the geographic one. A longitude of 180 degrees is
// 1800000000 in this unit, which fits below 2147483647.
std::int32_t coordonnee(LecteurOctets& lecteur) {
    const std::int64_t v = lire_zigzag(lecteur);
    if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
        throw Erreur("nombre hors limites : " + std::to_string(v));
    return static_cast<std::int32_t>(v);
}

void ecrire_octets(Octets& sortie, std::span<const std::uint8_t> octets) {
    ecrire_varint(sortie, octets.size());
    sortie.insert(sortie.end(), octets.begin(), octets.end());
}

// The span owns nothing, so a caller that keeps the bytes copies them. The length is compared in
// 64 bits before it is narrowed to size_t, so a huge one cannot shrink into an acceptable value.
std::span<const std::uint8_t> lire_octets(LecteurOctets& lecteur) {
    const std::uint64_t n = lire_varint(lecteur);
    if (n > lecteur.reste()) throw Erreur("message tronqué");
    return lecteur.prendre(static_cast<std::size_t>(n));
}

// The count of a list, refused above the limit before any element is read.
std::size_t lire_nombre(LecteurOctets& lecteur) {
    const std::uint64_t n = lire_varint(lecteur);
    if (n > elements_max_trame_wifi) throw Erreur("trame Wi-Fi de " + std::to_string(n) + " éléments refusée");
    return static_cast<std::size_t>(n);
}

// Runs the given reader once per announced element. A reader that throws abandons the whole list,
// so a partly read one is never returned.
template <class T, class Lire>
std::vector<T> lire_liste(LecteurOctets& lecteur, Lire lire) {
    const std::size_t n = lire_nombre(lecteur);
    std::vector<T> liste;
    // Each element takes a byte at least: a count the bytes cannot hold
    // reserves no more than they can.
    liste.reserve(std::min(n, lecteur.reste()));
    for (std::size_t i = 0; i < n; ++i) liste.push_back(lire(lecteur));
    return liste;
}

// The shifts fix the byte order whatever the machine: 0x0102 gives 02 01 and then six zeros.
// Stations can compare digests only if they hash the same bytes.
void ecrire_u64_le(Octets& sortie, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) sortie.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// There is one overload per kind of frame. Nothing on the wire names the fields, so their order
// and encoding must match the same kind's case in decoder_trame_wifi; a change on one side alone
// shifts every later field.
void ecrire_corps(Octets& o, const Presence& t) {
    ecrire_chaine(o, t.libelle);
    ecrire_varint(o, t.objets);
    ecrire_varint(o, t.messages);
}
void ecrire_corps(Octets& o, const Echo& t) { ecrire_octets(o, t.octets); }
void ecrire_corps(Octets& o, const EchoRetour& t) { ecrire_octets(o, t.octets); }
void ecrire_corps(Octets& o, const Remise& t) {
    ecrire_varint(o, t.numero);
    ecrire_u32(o, t.vers);
    ecrire_octets(o, t.message);
}
void ecrire_corps(Octets& o, const AccuseRemise& t) { ecrire_varint(o, t.numero); }
void ecrire_corps(Octets& o, const SommaireObjets& t) {
    ecrire_varint(o, t.min);
    ecrire_varint(o, t.max);
    ecrire_varint(o, t.entrees.size());
    for (const EntreeSommaireObjet& e : t.entrees) {
        ecrire_varint(o, e.id);
        ecrire_varint(o, e.revision);
        ecrire_u32(o, e.auteur);
    }
}
// Objects follow one another with no length in front, so decoder_objet_partage has to stop exactly
// where encoder_objet_partage stopped.
void ecrire_corps(Octets& o, const Objets& t) {
    ecrire_varint(o, t.objets.size());
    for (const ObjetPartage& objet : t.objets) encoder_objet_partage(objet, o);
}
void ecrire_corps(Octets& o, const SommaireMessages& t) {
    ecrire_varint(o, t.min);
    ecrire_varint(o, t.max);
    ecrire_varint(o, t.empreintes.size());
    for (const std::uint64_t e : t.empreintes) ecrire_varint(o, e);
}
void ecrire_corps(Octets& o, const Messages& t) {
    ecrire_varint(o, t.messages.size());
    for (const MessageDate& m : t.messages) {
        ecrire_u32(o, m.origine);
        ecrire_varint(o, m.le_ms);
        // Unlike a shared object, a message is encoded apart first, because its length must be
        // written before its bytes.
        ecrire_octets(o, encoder_message_radio(m.message));
    }
}
void ecrire_corps(Octets& o, const Terminaux& t) {
    ecrire_varint(o, t.terminaux.size());
    for (const Terminal& e : t.terminaux) {
        ecrire_u32(o, e.noeud);
        ecrire_chaine(o, e.indicatif);
        // Zigzag keeps small negative numbers short: -1 is written as 1, and 1 as 2.
        ecrire_zigzag(o, e.latitude);
        ecrire_zigzag(o, e.longitude);
        ecrire_varint(o, e.le_ms);
    }
}
// The three numbers travel as varints, although their fields hold 16 bits; the decoder refuses a
// value above 65535.
void ecrire_corps(Octets& o, const TrameNumeros& t) {
    ecrire_varint(o, t.a);
    ecrire_varint(o, t.b);
    ecrire_varint(o, t.c);
    ecrire_octets(o, t.octets);
}

ObjetPartage lire_objet(LecteurOctets& lecteur) { return decoder_objet_partage(lecteur); }

}  // namespace

Octets encoder_trame_wifi(const TrameWifi& trame) {
    // The kind byte comes from the position in the variant: Presence, index 0, gives 1, and
    // TrameNumeros, index 10, gives 11. The decoder's cases are written as plain numbers, so a new
    // alternative belongs at the end, or the later kinds change meaning.
    Octets sortie{static_cast<std::uint8_t>(trame.index() + 1)};
    // The overload is chosen at compile time, so an alternative without its ecrire_corps does not
    // build.
    std::visit([&](const auto& t) { ecrire_corps(sortie, t); }, trame);
    return sortie;
}

EntreeSommaireObjet lire_entree_sommaire_objet(LecteurOctets& lecteur) {
    EntreeSommaireObjet e;
    e.id = lire_varint(lecteur);
    e.revision = lire_varint(lecteur);
    e.auteur = lire_u32(lecteur);
    return e;
}

std::uint64_t lire_empreinte(LecteurOctets& lecteur) { return lire_varint(lecteur); }

MessageDate lire_message_date(LecteurOctets& lecteur) {
    MessageDate m;
    m.origine = lire_u32(lecteur);
    m.le_ms = lire_varint(lecteur);
    // lire_octets confines the decoder to this message's own bytes, and the next element starts
    // after them however many it used.
    m.message = decoder_message_radio(lire_octets(lecteur));
    return m;
}

Terminal lire_terminal(LecteurOctets& lecteur) {
    Terminal t;
    t.noeud = lire_u32(lecteur);
    t.indicatif = lire_chaine(lecteur);
    t.latitude = coordonnee(lecteur);
    t.longitude = coordonnee(lecteur);
    t.le_ms = lire_varint(lecteur);
    return t;
}

TrameWifi decoder_trame_wifi(std::span<const std::uint8_t> octets) {
    LecteurOctets lecteur(octets);
    const std::uint8_t genre = lire_octet(lecteur);
    switch (genre) {
        case 1: {
            Presence t;
            t.libelle = lire_chaine(lecteur);
            t.objets = lire_varint(lecteur);
            t.messages = lire_varint(lecteur);
            return t;
        }
        case 2: {
            const auto o = lire_octets(lecteur);
            // The bytes are copied out, so the frame does not depend on the datagram's buffer
            // after the return.
            return Echo{Octets(o.begin(), o.end())};
        }
        case 3: {
            const auto o = lire_octets(lecteur);
            return EchoRetour{Octets(o.begin(), o.end())};
        }
        case 4: {
            Remise t;
            // The varint may carry 64 bits while the field holds 32, so a larger number is
            // refused, not cut.
            t.numero = borne<std::uint32_t>(lire_varint(lecteur));
            t.vers = lire_u32(lecteur);
            const auto o = lire_octets(lecteur);
            t.message.assign(o.begin(), o.end());
            return t;
        }
        case 5: return AccuseRemise{borne<std::uint32_t>(lire_varint(lecteur))};
        case 6: {
            SommaireObjets t;
            t.min = lire_varint(lecteur);
            t.max = lire_varint(lecteur);
            t.entrees = lire_liste<EntreeSommaireObjet>(lecteur, lire_entree_sommaire_objet);
            return t;
        }
        case 7: return Objets{lire_liste<ObjetPartage>(lecteur, lire_objet)};
        case 8: {
            SommaireMessages t;
            t.min = lire_varint(lecteur);
            t.max = lire_varint(lecteur);
            t.empreintes = lire_liste<std::uint64_t>(lecteur, lire_empreinte);
            return t;
        }
        case 9: return Messages{lire_liste<MessageDate>(lecteur, lire_message_date)};
        case 10: return Terminaux{lire_liste<Terminal>(lecteur, lire_terminal)};
        case 11: {
            TrameNumeros t;
            t.a = borne<std::uint16_t>(lire_varint(lecteur));
            t.b = borne<std::uint16_t>(lire_varint(lecteur));
            t.c = borne<std::uint16_t>(lire_varint(lecteur));
            const auto o = lire_octets(lecteur);
            t.octets.assign(o.begin(), o.end());
            return t;
        }
        // Kind 0 ends here too, like 12 and above.
        default: throw Erreur("trame Wi-Fi inconnue : " + std::to_string(genre));
    }
}

// Taken by value, so the sorting leaves the caller's list alone. Neither order nor repetition
// changes the result: 5, 3, 5 becomes 3, 5 and 16 hashed bytes.
std::uint64_t empreinte_messages_partages(std::vector<std::uint64_t> empreintes) {
    std::sort(empreintes.begin(), empreintes.end());
    // std::unique drops only neighbouring duplicates, so it depends on the sort above.
    empreintes.erase(std::unique(empreintes.begin(), empreintes.end()), empreintes.end());
    Octets octets;
    octets.reserve(empreintes.size() * 8);
    for (const std::uint64_t e : empreintes) ecrire_u64_le(octets, e);
    return fnv1a_64(octets);
}

std::uint64_t empreinte_objets_partages(std::vector<EntreeSommaireObjet> objets) {
    // Comparing revision and author after the id gives one order even when an id occurs twice.
    // Nothing is deduplicated here, unlike the messages: an entry listed twice is hashed twice and
    // changes the digest.
    std::sort(objets.begin(), objets.end(), [](const EntreeSommaireObjet& a, const EntreeSommaireObjet& b) {
        return std::tie(a.id, a.revision, a.auteur) < std::tie(b.id, b.revision, b.auteur);
    });
    Octets octets;
    octets.reserve(objets.size() * 24);
    for (const EntreeSommaireObjet& o : objets) {
        ecrire_u64_le(octets, o.id);
        ecrire_u64_le(octets, o.revision);
        // The 32-bit author also takes 8 bytes, the upper four zero, which makes up the 24 bytes
        // per entry reserved above.
        ecrire_u64_le(octets, o.auteur);
    }
    return fnv1a_64(octets);
}

}  // namespace tarvik::radio::reseau
