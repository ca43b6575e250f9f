// Writes and reads application messages byte for byte as every station does.
#include "radio/messages.h"

#include "moteur/commun/erreur.h"

#include <algorithm>
#include <string>

namespace tarvik::radio {

namespace {

// Merges one lambda per message type into a single callable for std::visit. A type added to the
// variant without its lambda stops the build.
template <class... F>
struct Surcharges : F... {
    using F::operator()...;
};
// clang 14 does not deduce an aggregate's arguments by itself.
template <class... F>
Surcharges(F...) -> Surcharges<F...>;

// Writes no length, so a text must be the last field of its kind: the decoder takes everything
// that remains.
void ecrire_texte(Octets& sortie, const std::string& texte) { sortie.insert(sortie.end(), texte.begin(), texte.end()); }

// A status or SOS code: present and 1 to 10.
std::uint8_t lire_code(LecteurOctets& lecteur) {
    const std::uint8_t code = lire_octet(lecteur);
    if (code < 1 || code > 10) throw Erreur("statut inconnu : " + std::to_string(code));
    return code;
}

// Keeps the low 16 bits of the varint. The encoder writes these numbers from 16-bit fields, so its
// own values come back unchanged.
std::uint16_t lire_numero(LecteurOctets& lecteur) { return static_cast<std::uint16_t>(lire_varint(lecteur)); }

// `n` must be bounded by the caller beforehand, since the memory is reserved before a single
// number is read. Both callers check it against numeros_max_accuse.
std::vector<std::uint16_t> lire_numeros(LecteurOctets& lecteur, std::uint64_t n) {
    std::vector<std::uint16_t> numeros;
    numeros.reserve(static_cast<std::size_t>(n));
    for (std::uint64_t i = 0; i < n; ++i) numeros.push_back(lire_numero(lecteur));
    return numeros;
}

// Reads the fields in the order the encoder writes them; a change to one side needs the same
// change on the other.
Reponse lire_reponse(LecteurOctets& lecteur) {
    Reponse r;
    r.numero = lire_numero(lecteur);
    r.empreinte = lire_u32(lecteur);
    // Any non-zero byte counts as a refusal, though the encoder writes only 0 or 1.
    r.refus = lire_octet(lecteur) != 0;
    const std::uint64_t n = lire_varint(lecteur);
    if (n > passages_max_reponse) throw Erreur("réponse citant " + std::to_string(n) + " passages refusée");
    std::uint32_t courant = 0;  // running 32-bit sum of the differences
    for (std::uint64_t i = 0; i < n; ++i) {
        // Differences 5, 7, 0 give passages 5, 12, 12: a zero difference is a repeated passage and
        // is kept.
        courant += static_cast<std::uint32_t>(lire_varint(lecteur));
        r.passages.push_back(courant);
    }
    // Our encoder's sums never wrap; another one's may, and the list would
    // then come out of order, unlike every list this station writes.
    std::sort(r.passages.begin(), r.passages.end());
    r.texte = lire_reste_texte(lecteur);
    return r;
}

AccuseReception lire_accuse_reception(LecteurOctets& lecteur) {
    AccuseReception a;
    const std::uint64_t emetteurs = lire_varint(lecteur);
    if (emetteurs > emetteurs_max_accuse)
        throw Erreur("accusé de réception de " + std::to_string(emetteurs) + " émetteurs refusé");
    std::uint64_t total = 0;
    for (std::uint64_t i = 0; i < emetteurs; ++i) {
        EntreeAccuse e;
        e.noeud = lire_u32(lecteur);
        // `total` never exceeds the limit, so the subtraction below cannot wrap. With 30 numbers
        // already counted, a sender announcing 3 is refused because 3 > 2. A count of zero is
        // accepted and gives an entry with an empty list.
        const std::uint64_t n = lire_varint(lecteur);
        // Compared before adding, so a huge count cannot wrap the total.
        if (n > numeros_max_accuse - total)
            throw Erreur("accusé de réception de plus de " + std::to_string(numeros_max_accuse) + " messages refusé");
        total += n;
        e.numeros = lire_numeros(lecteur, n);
        a.entrees.push_back(std::move(e));
    }
    return a;
}

}  // namespace

// Rests on the variant's order matching the enum. An alternative inserted in the middle would
// renumber those after it and change their bytes on the air.
GenreMessage genre_message(const MessageAir& message) { return static_cast<GenreMessage>(message.index() + 1); }

// The kind byte comes first, then the fields with no names or tags, so their order alone gives
// them meaning to the decoder.
Octets encoder_message_radio(const MessageAir& message) {
    // A station sends its position often: sized once, written in one pass.
    if (const auto* p = std::get_if<Position>(&message)) {
        // The 1 is the kind byte. The writer receives only a pointer and cannot grow the buffer,
        // so taille_position_air must match exactly what ecrire_position_air writes.
        Octets sortie(1 + taille_position_air(p->position));
        PlumeOctets plume(sortie.data());
        plume.octet(static_cast<std::uint8_t>(GenreMessage::position));
        ecrire_position_air(plume, p->position);
        return sortie;
    }
    Octets sortie;
    sortie.push_back(static_cast<std::uint8_t>(genre_message(message)));
    std::visit(Surcharges{
                   [&](const Position& m) { ecrire_position_air(sortie, m.position); },
                   [&](const Statut& m) {
                       sortie.push_back(m.code);
                       // No flag announces the position: the decoder infers it from the message
                       // being longer than two bytes.
                       if (m.position) ecrire_position_air(sortie, *m.position);
                   },
                   [&](const Sos& m) {
                       sortie.push_back(m.code);
                       ecrire_position_air(sortie, m.position);
                   },
                   [&](const Texte& m) { ecrire_texte(sortie, m.texte); },
                   [&](const ObjetPartage& m) { encoder_objet_partage(m, sortie); },
                   [&](const Question& m) {
                       ecrire_varint(sortie, m.numero);
                       ecrire_texte(sortie, m.texte);
                   },
                   [&](const Reponse& m) {
                       ecrire_varint(sortie, m.numero);
                       ecrire_u32(sortie, m.empreinte);
                       sortie.push_back(m.refus ? 1 : 0);
                       // The message is const, so a copy is sorted. Ascending order keeps every
                       // difference below from wrapping and usually makes the varints short.
                       std::vector<std::uint32_t> tries = m.passages;
                       std::sort(tries.begin(), tries.end());
                       ecrire_varint(sortie, tries.size());
                       std::uint32_t precedent = 0;
                       for (const std::uint32_t p : tries) {
                           // Passages 103, 100, 103 are sorted and written as 100, 3, 0;
                           // lire_reponse adds them up again.
                           ecrire_varint(sortie, static_cast<std::uint32_t>(p - precedent));
                           precedent = p;
                       }
                       ecrire_texte(sortie, m.texte);
                   },
                   [&](const Indicatif& m) { ecrire_texte(sortie, m.texte); },
                   [&](const TexteDirect& m) {
                       ecrire_varint(sortie, m.numero);
                       ecrire_texte(sortie, m.texte);
                   },
                   [&](const AccuseLecture& m) {
                       // A list needs its count in front, unlike a text, because the decoder has
                       // to know how many varints to read.
                       ecrire_varint(sortie, m.numeros.size());
                       for (const std::uint16_t n : m.numeros) ecrire_varint(sortie, n);
                   },
                   [&](const TexteGroupe& m) {
                       ecrire_varint(sortie, m.numero);
                       ecrire_texte(sortie, m.texte);
                   },
                   [&](const AccuseReception& m) {
                       ecrire_varint(sortie, m.entrees.size());
                       // Each sender carries its own count. The decoder limits the sum of these
                       // counts over all senders, not each one separately.
                       for (const EntreeAccuse& e : m.entrees) {
                           ecrire_u32(sortie, e.noeud);
                           ecrire_varint(sortie, e.numeros.size());
                           for (const std::uint16_t n : e.numeros) ecrire_varint(sortie, n);
                       }
                   },
               },
               message);
    return sortie;
}

MessageAir decoder_message_radio(std::span<const std::uint8_t> octets) {
    if (octets.empty()) throw Erreur("message tronqué");
    LecteurOctets lecteur(octets);
    const std::uint8_t genre = lire_octet(lecteur);
    // The literals are the values of GenreMessage, so a new kind needs its case here as well as
    // its lambda in the encoder.
    switch (genre) {
        case 1: return Position{lire_position_air(lecteur)};
        case 2: {
            Statut s;
            s.code = lire_code(lecteur);
            // A 2-byte status carries no position.
            if (octets.size() >= 3) s.position = lire_position_air(lecteur);
            return s;
        }
        case 3: {
            Sos s;
            s.code = lire_code(lecteur);
            s.position = lire_position_air(lecteur);
            return s;
        }
        case 4: return Texte{lire_reste_texte(lecteur)};
        case 5: return decoder_objet_partage(lecteur);
        case 6: {
            Question q;
            q.numero = lire_numero(lecteur);
            q.texte = lire_reste_texte(lecteur);
            return q;
        }
        case 7: return lire_reponse(lecteur);
        case 8: return Indicatif{lire_reste_texte(lecteur)};
        case 9: {
            TexteDirect t;
            t.numero = lire_numero(lecteur);
            t.texte = lire_reste_texte(lecteur);
            return t;
        }
        case 10: {
            const std::uint64_t n = lire_varint(lecteur);
            // Checked before lire_numeros, which reserves room for `n` entries straight away.
            if (n > numeros_max_accuse)
                throw Erreur("accusé de lecture de " + std::to_string(n) + " messages refusé");
            return AccuseLecture{lire_numeros(lecteur, n)};
        }
        case 11: {
            TexteGroupe t;
            t.numero = lire_numero(lecteur);
            t.texte = lire_reste_texte(lecteur);
            return t;
        }
        case 12: return lire_accuse_reception(lecteur);
        default: throw Erreur("type de message inconnu : " + std::to_string(genre));
    }
}

std::uint64_t empreinte_message(const MessageDate& message) {
    Octets origine;
    ecrire_u32(origine, message.origine);
    // The origin's hash is the starting value for the message's, which equals hashing the two byte
    // strings end to end. The same text from two nodes therefore gets two fingerprints. Since the
    // encoder sorts passages, two answers that differ only in passage order share one.
    return fnv1a_64(encoder_message_radio(message.message), fnv1a_64(origine));
}

std::vector<std::uint64_t> empreintes_messages(const std::vector<MessageDate>& messages) {
    std::vector<std::uint64_t> empreintes;
    empreintes.reserve(messages.size());
    for (const MessageDate& m : messages) empreintes.push_back(empreinte_message(m));
    std::sort(empreintes.begin(), empreintes.end());
    // std::unique removes only neighbouring duplicates, hence the sort first: 9, 4, 9 becomes 4,
    // 9, 9, then 4, 9. The result can be shorter than `messages` and its positions do not match
    // theirs.
    empreintes.erase(std::unique(empreintes.begin(), empreintes.end()), empreintes.end());
    return empreintes;
}

}  // namespace tarvik::radio
