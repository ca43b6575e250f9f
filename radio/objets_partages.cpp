// Shared map objects and household sheets, byte for byte.
#include "radio/objets_partages.h"

#include "moteur/commun/erreur.h"

#include <algorithm>
#include <limits>
#include <string>

namespace tarvik::radio {

namespace {

// Joins several lambdas into one overload set for std::visit. Each alternative of the variant must
// be accepted by one of them, so adding a type to CorpsObjet stops the visits below from compiling
// until they handle it.
template <class... F>
struct Cas : F... {
    using F::operator()...;
};
template <class... F>
Cas(F...) -> Cas<F...>;

// The index is the wire code, so the order is part of the format: inserting or moving a word
// renames points already sent. The 19 entries match the limit of 18 in lire_point and
// nom_categorie_point, and the three must change together.
constexpr const char* categories_point[] = {
    "autre",      "eau",     "abri",     "danger",   "cache",      "rendez-vous", "soins",
    "ressource",  "obstacle", "observation", "passage", "accident", "barrage", "incendie",
    "inondation", "hostile", "carburant", "hors-service", "detruit",
};
// Also indexed by wire code: 8 entries, codes 0 to 7, the limit used by lire_zone and
// nom_categorie_zone.
constexpr const char* categories_zone[] = {
    "autre", "repli", "danger", "chasse", "peche", "cueillette", "ressources", "contaminee",
};

// Keeps the low 32 bits instead of refusing the value, so 4294967297 reads as 1. Coordinates
// therefore wrap the same way here as in the running sums of lire_sommets.
std::int32_t bas_32(std::int64_t v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v)); }

// A time in minutes that must fit in 32 bits.
std::uint32_t lire_minutes(LecteurOctets& lecteur) {
    const std::uint64_t v = lire_varint(lecteur);
    // Checked before the cast: 4294967296 would otherwise become 0, which means "not given".
    if (v > std::numeric_limits<std::uint32_t>::max()) throw Erreur("nombre hors limites : " + std::to_string(v));
    return static_cast<std::uint32_t>(v);
}

// Tests the fields that only a spot body can carry. A new spot field must be added here too, or a
// point holding nothing else would be sent in a shorter form without it.
bool a_des_details(const PointPartage& p) {
    return p.etat != 0 || p.gravite != 0 || p.fiabilite != 0 || p.acces != 0 || !p.texte1.empty() ||
           !p.texte2.empty() || !p.texte3.empty() || !p.attributs.empty();
}

// The three bodies nest: a dated point is a point plus its minutes, a spot is a dated point plus
// its details. Stopping early drops whatever the genre has no room for, so genre must come from
// genre_du_point.
void ecrire_point(Octets& sortie, const PointPartage& p, GenreObjet genre) {
    sortie.push_back(p.categorie);
    ecrire_zigzag(sortie, p.latitude);
    ecrire_zigzag(sortie, p.longitude);
    ecrire_chaine(sortie, p.nom);
    ecrire_chaine(sortie, p.notes);
    if (genre == GenreObjet::point) return;
    ecrire_varint(sortie, p.minutes);
    if (genre == GenreObjet::point_date) return;
    // Two bits each from the bottom up: etat 1, gravite 2 and fiabilite 1 give 1 + 8 + 16 = 25.
    sortie.push_back(static_cast<std::uint8_t>((p.etat & 3) | (p.gravite & 3) << 2 | (p.fiabilite & 3) << 4));
    // The low three bits hold acces; bits 4 to 7 announce the three texts and the attributes. The
    // reader relies on those bits alone to know what follows, so they must agree with the tests
    // further down.
    std::uint8_t b = p.acces & 7;
    if (!p.texte1.empty()) b |= 0x10;
    if (!p.texte2.empty()) b |= 0x20;
    if (!p.texte3.empty()) b |= 0x40;
    if (!p.attributs.empty()) b |= 0x80;
    sortie.push_back(b);
    for (const std::string* t : {&p.texte1, &p.texte2, &p.texte3})
        if (!t->empty()) ecrire_chaine(sortie, *t);
    if (!p.attributs.empty()) {
        // Cut to the reader's own limit, since lire_attributs_spot refuses the whole object above
        // it: of 8 attributes, the first 6 are sent.
        const std::size_t n = std::min(p.attributs.size(), attributs_max_spot);
        ecrire_varint(sortie, n);
        for (std::size_t i = 0; i < n; ++i) ecrire_chaine(sortie, p.attributs[i]);
    }
}

// Builds the sheet in its own buffer first, because the length that precedes it is a varint whose
// size is unknown until the content is complete.
void ecrire_fiche(Octets& sortie, const FicheFoyer& f) {
    Octets fiche;
    ecrire_chaine(fiche, f.nom);
    ecrire_varint(fiche, f.minutes);
    fiche.push_back(f.position ? 1 : 0);
    if (f.position) {
        ecrire_zigzag(fiche, f.position->latitude);
        ecrire_zigzag(fiche, f.position->longitude);
    }
    // lire_membres_fiche throws above this same limit, so surplus members are left out here.
    const std::size_t n = std::min(f.membres.size(), membres_max_fiche);
    ecrire_varint(fiche, n);
    for (std::size_t i = 0; i < n; ++i) {
        ecrire_chaine(fiche, f.membres[i].prenom);
        fiche.push_back(f.membres[i].categorie);
        ecrire_varint(fiche, f.membres[i].annee_naissance);
    }
    ecrire_varint(fiche, f.ressources.size());
    for (const RessourceFiche& r : f.ressources) {
        fiche.push_back(r.code);
        ecrire_varint(fiche, r.valeur);
    }
    ecrire_varint(sortie, fiche.size());
    sortie.insert(sortie.end(), fiche.begin(), fiche.end());
}

PointPartage lire_point(LecteurOctets& lecteur, GenreObjet genre) {
    PointPartage p;
    p.genre = genre;
    p.categorie = lire_octet(lecteur);
    // An unknown category falls back to 0, "autre", so the rest of the point is still usable.
    if (p.categorie > 18) p.categorie = 0;
    p.latitude = bas_32(lire_zigzag(lecteur));
    p.longitude = bas_32(lire_zigzag(lecteur));
    p.nom = lire_chaine(lecteur);
    p.notes = lire_chaine(lecteur);
    if (genre == GenreObjet::point) return p;
    p.minutes = lire_minutes(lecteur);
    // A spot with no time still carries its minutes, as 0, so the field is read for both longer
    // genres before the details.
    if (genre == GenreObjet::spot) lire_attributs_spot(lecteur, p);
    return p;
}

Zone lire_zone(LecteurOctets& lecteur) {
    Zone z;
    z.categorie = lire_octet(lecteur);
    if (z.categorie > 7) z.categorie = 0;
    z.nom = lire_chaine(lecteur);
    z.sommets = lire_sommets(lecteur, sommets_max_zone);
    return z;
}

TrajetPartage lire_trajet(LecteurOctets& lecteur) {
    TrajetPartage t;
    t.nom = lire_chaine(lecteur);
    t.sommets = lire_sommets(lecteur, sommets_max_trajet);
    // Must come before the subtraction below: with no vertex, size() - 1 would wrap to a huge
    // segment count.
    if (t.sommets.size() < 2) throw Erreur("trajet sans arrivée");
    t.profils = lire_profils_trajet(lecteur, t.sommets.size() - 1);
    return t;
}

// The flag byte holds nature in bits 0 to 2, then one presence bit each for etat (0x08) and
// gravite (0x10).
Contribution lire_contribution(LecteurOctets& lecteur) {
    Contribution c;
    c.cible = lire_varint(lecteur);
    const std::uint8_t drapeaux = lire_octet(lecteur);
    c.nature = drapeaux & 7;
    if (c.nature > 4) c.nature = 0;
    // Both values share one byte, present as soon as either flag is set. Flags 0x12 then 0x08 give
    // nature 2, gravite 2 and no etat.
    if (drapeaux & 0x18) {
        const std::uint8_t notes = lire_octet(lecteur);
        if (drapeaux & 0x08) c.etat = notes & 3;
        if (drapeaux & 0x10) c.gravite = (notes >> 2) & 3;
    }
    c.minutes = lire_minutes(lecteur);
    c.commentaire = lire_chaine(lecteur);
    return c;
}

FicheFoyer lire_fiche(LecteurOctets& lecteur) {
    const std::uint64_t longueur = lire_varint(lecteur);
    // Compared as 64 bits before the cast to size_t, and before any byte is taken from the reader.
    if (longueur > lecteur.reste()) throw Erreur("message tronqué");
    // The sheet is read from its own bytes only: spare bytes at its end are
    // skipped, and nothing of it reads beyond its declared length.
    LecteurOctets tranche(lecteur.prendre(static_cast<std::size_t>(longueur)));
    FicheFoyer f;
    f.nom = lire_chaine(tranche);
    f.minutes = lire_minutes(tranche);
    if (lire_octet(tranche) != 0) {
        Sommet s;
        s.latitude = bas_32(lire_zigzag(tranche));
        s.longitude = bas_32(lire_zigzag(tranche));
        f.position = s;
    }
    f.membres = lire_membres_fiche(tranche);
    const std::uint64_t n = lire_varint(tranche);
    // Refused before the loop, which bounds the work a message can ask for.
    if (n > ressources_max_fiche)
        throw Erreur("fiche de foyer de " + std::to_string(n) + " ressources refusée");
    for (std::uint64_t i = 0; i < n; ++i) {
        RessourceFiche r;
        r.code = lire_octet(tranche);
        const std::uint64_t v = lire_varint(tranche);
        // Held at the maximum rather than wrapped: 5000000000 becomes 4294967295, not a small and
        // misleading amount.
        r.valeur = static_cast<std::uint32_t>(std::min<std::uint64_t>(v, std::numeric_limits<std::uint32_t>::max()));
        // An unknown code is dropped only after its value has been read, which keeps the next
        // entry aligned.
        if (r.code >= 1 && r.code <= 10) f.ressources.push_back(r);
    }
    return f;
}

}  // namespace

const char* nom_categorie_point(std::uint8_t code) { return code <= 18 ? categories_point[code] : "autre"; }
const char* nom_categorie_zone(std::uint8_t code) { return code <= 7 ? categories_zone[code] : "autre"; }

// Details win over the time, because a spot body carries the minutes as well. The point's own
// genre field is not consulted, so editing a point that was read changes how it is sent.
GenreObjet genre_du_point(const PointPartage& point) {
    if (a_des_details(point)) return GenreObjet::spot;
    return point.minutes != 0 ? GenreObjet::point_date : GenreObjet::point;
}

// The genre byte is not the variant's index: Contribution is alternative 4 but genre 6, which is
// why the mapping is written out.
GenreObjet genre_objet(const ObjetPartage& objet) {
    return std::visit(Cas{
                          [](const Retrait&) { return GenreObjet::retrait; },
                          [](const PointPartage& p) { return genre_du_point(p); },
                          [](const Zone&) { return GenreObjet::zone; },
                          [](const TrajetPartage&) { return GenreObjet::trajet_partage; },
                          [](const Contribution&) { return GenreObjet::contribution; },
                          [](const FicheFoyer&) { return GenreObjet::fiche_foyer; },
                      },
                      objet.corps);
}

// Each vertex is written as its difference from the one before, the first from zero: latitudes
// 100, 103, 101 go out as 100, 3, -2. Neighbouring vertices thus take few bytes.
void ecrire_sommets(Octets& sortie, const std::vector<Sommet>& sommets) {
    ecrire_varint(sortie, sommets.size());
    // Held on 64 bits because the difference of two 32-bit coordinates may not fit in 32.
    std::int64_t lat = 0, lon = 0;
    for (const Sommet& s : sommets) {
        ecrire_zigzag(sortie, s.latitude - lat);
        ecrire_zigzag(sortie, s.longitude - lon);
        lat = s.latitude;
        lon = s.longitude;
    }
}

std::vector<Sommet> lire_sommets(LecteurOctets& lecteur, std::size_t maximum) {
    const std::uint64_t n = lire_varint(lecteur);
    // The count comes from the message, so it is bounded before it sizes the reservation.
    if (n > maximum) throw Erreur(std::to_string(n) + " sommets refusés");
    std::vector<Sommet> sommets;
    sommets.reserve(static_cast<std::size_t>(n));
    std::uint32_t lat = 0, lon = 0;  // running sums wrap on 32 bits
    for (std::uint64_t i = 0; i < n; ++i) {
        lat += static_cast<std::uint32_t>(lire_zigzag(lecteur));
        lon += static_cast<std::uint32_t>(lire_zigzag(lecteur));
        sommets.push_back({static_cast<std::int32_t>(lat), static_cast<std::int32_t>(lon)});
    }
    return sommets;
}

// The list has no count on the wire: the caller derives it from the vertices, 5 vertices giving 4
// profiles.
std::vector<std::uint8_t> lire_profils_trajet(LecteurOctets& lecteur, std::size_t segments) {
    std::vector<std::uint8_t> profils;
    profils.reserve(segments);
    for (std::size_t i = 0; i < segments; ++i) {
        const std::uint8_t p = lire_octet(lecteur);
        // Unlike a category, an unknown profile has no fallback and refuses the whole object.
        if (p > 3) throw Erreur("profil de trajet inconnu : " + std::to_string(p));
        profils.push_back(p);
    }
    return profils;
}

void lire_attributs_spot(LecteurOctets& lecteur, PointPartage& point) {
    const std::uint8_t a = lire_octet(lecteur);
    const std::uint8_t b = lire_octet(lecteur);
    point.etat = a & 3;
    point.gravite = (a >> 2) & 3;
    point.fiabilite = (a >> 4) & 3;
    // The two bits can hold 3, but it is read as 0; likewise acces values 5 to 7 below.
    if (point.fiabilite == 3) point.fiabilite = 0;
    point.acces = b & 7;
    if (point.acces > 4) point.acces = 0;
    // Texts are read in the order ecrire_point writes them, and one whose bit is clear takes no
    // byte at all.
    if (b & 0x10) point.texte1 = lire_chaine(lecteur);
    if (b & 0x20) point.texte2 = lire_chaine(lecteur);
    if (b & 0x40) point.texte3 = lire_chaine(lecteur);
    if (b & 0x80) {
        const std::uint64_t n = lire_varint(lecteur);
        if (n > attributs_max_spot) throw Erreur(std::to_string(n) + " attributs de spot refusés");
        for (std::uint64_t i = 0; i < n; ++i) point.attributs.push_back(lire_chaine(lecteur));
    }
}

MembreFiche lire_membre_fiche(LecteurOctets& lecteur) {
    MembreFiche m;
    m.prenom = lire_chaine(lecteur);
    m.categorie = lire_octet(lecteur);
    if (m.categorie > 3) m.categorie = 0;
    const std::uint64_t annee = lire_varint(lecteur);
    // A year that does not fit is treated as not given; a plain cast would turn 67536 into a
    // plausible 2000.
    m.annee_naissance = annee < 65536 ? static_cast<std::uint16_t>(annee) : 0;
    return m;
}

std::vector<MembreFiche> lire_membres_fiche(LecteurOctets& lecteur) {
    const std::uint64_t n = lire_varint(lecteur);
    if (n > membres_max_fiche) throw Erreur("fiche de foyer de " + std::to_string(n) + " membres refusée");
    std::vector<MembreFiche> membres;
    for (std::uint64_t i = 0; i < n; ++i) membres.push_back(lire_membre_fiche(lecteur));
    return membres;
}

void encoder_objet_partage(const ObjetPartage& objet, Octets& sortie) {
    ecrire_varint(sortie, objet.id);
    ecrire_varint(sortie, objet.revision);
    ecrire_u32(sortie, objet.auteur);
    // Worked out once and used for both the genre byte and the point body, so the two cannot
    // disagree.
    const GenreObjet genre = genre_objet(objet);
    sortie.push_back(static_cast<std::uint8_t>(genre));
    std::visit(Cas{
                   [](const Retrait&) {},
                   [&](const PointPartage& p) { ecrire_point(sortie, p, genre); },
                   [&](const Zone& z) {
                       sortie.push_back(z.categorie);
                       ecrire_chaine(sortie, z.nom);
                       ecrire_sommets(sortie, z.sommets);
                   },
                   [&](const TrajetPartage& t) {
                       ecrire_chaine(sortie, t.nom);
                       // The vertex count also tells the reader how many profiles follow, so a
                       // short profile list is padded with 0 and a long one is cut.
                       ecrire_sommets(sortie, t.sommets);
                       // One profile per segment, whatever the list holds.
                       for (std::size_t i = 0; i + 1 < t.sommets.size(); ++i)
                           sortie.push_back(i < t.profils.size() ? t.profils[i] : 0);
                   },
                   [&](const Contribution& c) {
                       ecrire_varint(sortie, c.cible);
                       std::uint8_t drapeaux = c.nature & 7;
                       if (c.etat) drapeaux |= 0x08;
                       if (c.gravite) drapeaux |= 0x10;
                       sortie.push_back(drapeaux);
                       // If only one of the two is set, the other's bits are written as 0 and its
                       // clear flag tells the reader to leave it absent.
                       if (c.etat || c.gravite)
                           sortie.push_back(static_cast<std::uint8_t>((c.etat.value_or(0) & 3) |
                                                                      (c.gravite.value_or(0) & 3) << 2));
                       ecrire_varint(sortie, c.minutes);
                       ecrire_chaine(sortie, c.commentaire);
                   },
                   [&](const FicheFoyer& f) { ecrire_fiche(sortie, f); },
               },
               objet.corps);
}

// Throws on malformed input, in which case the reader may be left in the middle of the object.
ObjetPartage decoder_objet_partage(LecteurOctets& lecteur) {
    ObjetPartage o;
    o.id = lire_varint(lecteur);
    o.revision = lire_varint(lecteur);
    o.auteur = lire_u32(lecteur);
    const std::uint8_t genre = lire_octet(lecteur);
    switch (genre) {
        case 0: o.corps = Retrait{}; break;
        case 1:
        case 4:
        case 5: o.corps = lire_point(lecteur, static_cast<GenreObjet>(genre)); break;
        case 2: o.corps = lire_zone(lecteur); break;
        case 3: o.corps = lire_trajet(lecteur); break;
        case 6: o.corps = lire_contribution(lecteur); break;
        case 7: o.corps = lire_fiche(lecteur); break;
        // The object carries no overall length, so an unknown genre cannot be skipped to reach the
        // next object.
        default: throw Erreur("genre d'objet inconnu : " + std::to_string(genre));
    }
    return o;
}

}  // namespace tarvik::radio
