/*
 * Turns household rows into bytes and back, for batches exchanged between linked devices. The
 * encoder appends uid, tab, the two integers, a presence flag and then the tagged column values;
 * the readers consume the same fields in the same order through a shared Curseur, so a change on
 * one side needs its twin on the other. Lengths, counts and integers all travel as varints, the
 * signed ones folded by zigzag first. No row length is written: a row's end is known only by
 * reading it whole, and a misread field shifts everything after it.
 */
#include "moteur/synchro_foyer/lignes.h"

#include <bit>
#include <cstring>
#include <string_view>

#include "moteur/commun/erreur.h"
#include "moteur/commun/texte.h"

namespace tarvik::synchro_foyer {

namespace {

constexpr const char* tronquees = "données de synchronisation tronquées";

// Seven bits per byte, lowest first, the high bit meaning that more follow. 300 gives 0xAC then
// 0x02; zero still takes one byte.
void ecrire_varint(std::uint64_t v, std::vector<std::uint8_t>& sortie) {
    while (v >= 0x80) {
        sortie.push_back(static_cast<std::uint8_t>(v | 0x80));
        v >>= 7;
    }
    sortie.push_back(static_cast<std::uint8_t>(v));
}

void ecrire_entier(std::int64_t n, std::vector<std::uint8_t>& sortie) {
    const auto u = static_cast<std::uint64_t>(n);
    // Zigzag keeps small negative numbers short: 0, -1, 1, -2 become 0, 1, 2, 3. The signed shift
    // yields all ones for a negative number, which flips the doubled value.
    ecrire_varint((u << 1) ^ static_cast<std::uint64_t>(n >> 63), sortie);
}

void ecrire_octets(std::span<const std::uint8_t> o, std::vector<std::uint8_t>& sortie) {
    ecrire_varint(o.size(), sortie);
    sortie.insert(sortie.end(), o.begin(), o.end());
}

void ecrire_texte(std::string_view t, std::vector<std::uint8_t>& sortie) {
    ecrire_octets({reinterpret_cast<const std::uint8_t*>(t.data()), t.size()}, sortie);
}

std::uint8_t lire_octet(Curseur& c) {
    if (c.fini()) throw Erreur(tronquees);
    return c.octets[c.position++];
}

// Returns a view into the batch, not a copy, so it is good only while the batch's bytes live.
std::span<const std::uint8_t> lire_tranche(Curseur& c) {
    const std::uint64_t n = lire_varint_synchro(c);
    // Compared with what remains rather than by adding n to the position, since a huge n could
    // wrap that sum around and pass.
    if (n > c.octets.size() - c.position) throw Erreur(tronquees);
    const auto tranche = c.octets.subspan(c.position, static_cast<std::size_t>(n));
    c.position += static_cast<std::size_t>(n);
    return tranche;
}

std::string texte_valide(std::span<const std::uint8_t> o) {
    std::string t(reinterpret_cast<const char*>(o.data()), o.size());
    if (!est_utf8_valide(t)) throw Erreur("UTF-8 invalide dans les données de synchronisation");
    return t;
}

}  // namespace

void encoder_ligne_synchro(const LigneSynchro& ligne, std::vector<std::uint8_t>& sortie) {
    ecrire_texte(ligne.uid, sortie);
    ecrire_texte(ligne.tab, sortie);
    ecrire_entier(ligne.lamport, sortie);
    ecrire_entier(ligne.appareil, sortie);
    // A deleted row ends at its zero flag, with no count after it.
    if (!ligne.valeurs) {
        sortie.push_back(0);
        return;
    }
    sortie.push_back(1);
    ecrire_varint(ligne.valeurs->size(), sortie);
    for (const auto& [nom, valeur] : *ligne.valeurs) {
        ecrire_texte(nom, sortie);
        // The tag is the variant's index, so reordering the alternatives of ValeurSynchro changes
        // the format, and this switch and the reader's must follow.
        sortie.push_back(static_cast<std::uint8_t>(valeur.index()));
        switch (valeur.index()) {
            case 0:
                break;
            case 1:
                ecrire_entier(std::get<1>(valeur), sortie);
                break;
            case 2: {
                // The double travels as its exact bits, low byte first on any host: 1.0 is six
                // zero bytes, then 0xF0 and 0x3F.
                const auto bits = std::bit_cast<std::uint64_t>(std::get<2>(valeur));
                for (int i = 0; i < 8; ++i) sortie.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
                break;
            }
            case 3:
                ecrire_texte(std::get<3>(valeur), sortie);
                break;
            case 4:
                ecrire_octets(std::get<4>(valeur).octets, sortie);
                break;
            case 5:
                ecrire_texte(std::get<5>(valeur).uid, sortie);
                break;
        }
    }
}

std::vector<std::uint8_t> encoder_lignes_synchro(std::span<const LigneSynchro> lignes) {
    std::vector<std::uint8_t> sortie;
    for (const auto& l : lignes) encoder_ligne_synchro(l, sortie);
    return sortie;
}

std::uint64_t lire_varint_synchro(Curseur& c) {
    std::uint64_t v = 0;
    for (int i = 0; i < 10; ++i) {
        const std::uint8_t o = lire_octet(c);
        if (i == 9) {
            // The tenth byte carries bit 63 alone and ends the number.
            if (o & 0x80) throw Erreur("entier trop long dans les données de synchronisation");
            return v | (static_cast<std::uint64_t>(o & 1) << 63);
        }
        // Nine bytes fill bits 0 to 62, seven at a time; the tenth is handled apart because only
        // one bit is left.
        v |= static_cast<std::uint64_t>(o & 0x7f) << (7 * i);
        if (!(o & 0x80)) return v;
    }
    return v;  // not reached
}

std::int64_t lire_entier_synchro(Curseur& c) {
    const std::uint64_t u = lire_varint_synchro(c);
    // Undoes the zigzag: the low bit, negated as an unsigned number, is either 0 or all ones. For
    // u = 3 that gives 1 flipped, which is -2.
    return static_cast<std::int64_t>((u >> 1) ^ (~(u & 1) + 1));
}

std::vector<std::uint8_t> lire_octets_synchro(Curseur& c) {
    const auto t = lire_tranche(c);
    return {t.begin(), t.end()};
}

std::string lire_texte_synchro(Curseur& c) { return texte_valide(lire_tranche(c)); }

std::pair<std::string, ValeurSynchro> lire_valeur_synchro(Curseur& c) {
    std::string nom = lire_texte_synchro(c);
    const std::uint8_t tag = lire_octet(c);
    switch (tag) {
        case 0:
            return {std::move(nom), std::monostate{}};
        case 1:
            return {std::move(nom), lire_entier_synchro(c)};
        case 2: {
            // One check covers the eight direct reads below, which do not go through lire_octet.
            if (c.octets.size() - c.position < 8) throw Erreur(tronquees);
            std::uint64_t bits = 0;
            for (int i = 0; i < 8; ++i) bits |= static_cast<std::uint64_t>(c.octets[c.position + i]) << (8 * i);
            c.position += 8;
            return {std::move(nom), std::bit_cast<double>(bits)};
        }
        case 3:
            return {std::move(nom), lire_texte_synchro(c)};
        case 4:
            return {std::move(nom), Octets{lire_octets_synchro(c)}};
        case 5:
            return {std::move(nom), Reference{lire_texte_synchro(c)}};
        default:
            // An unknown tag says nothing of its payload's length, so the rest of the batch could
            // not be located either.
            throw Erreur("valeur de synchronisation inconnue : " + std::to_string(tag));
    }
}

LigneSynchro lire_ligne_synchro(Curseur& c) {
    LigneSynchro l;
    l.uid = lire_texte_synchro(c);
    l.tab = lire_texte_synchro(c);
    l.lamport = lire_entier_synchro(c);
    l.appareil = lire_entier_synchro(c);
    if (lire_octet(c) == 0) return l;
    // The count is only a bound: the values themselves must be there.
    std::uint64_t n = lire_varint_synchro(c);
    // Engaged before the loop, so that a live row with zero columns stays distinct from a deleted
    // one.
    l.valeurs.emplace();
    while (n-- > 0) l.valeurs->push_back(lire_valeur_synchro(c));
    return l;
}

// All or nothing: a row cut short throws and the rows already read are dropped. An empty batch
// gives an empty list.
std::vector<LigneSynchro> decoder_lot_synchro(std::span<const std::uint8_t> lot) {
    Curseur c{lot};
    std::vector<LigneSynchro> lignes;
    while (!c.fini()) lignes.push_back(lire_ligne_synchro(c));
    return lignes;
}

}  // namespace tarvik::synchro_foyer
