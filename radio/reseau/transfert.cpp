// File transfers: hellos, keys, blocks, frames, the server and the file
// fingerprint.
#include "radio/reseau/transfert.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <thread>

#include "moteur/chiffrement/fichiers_chiffres.h"
#include "moteur/chiffrement/primitives.h"
#include "moteur/commun/fichiers.h"
#include "moteur/commun/sha256.h"
#include "radio/reseau/constantes.h"

namespace tarvik::radio::reseau {

namespace {

constexpr std::uint8_t magie_transfert[] = {'Z', 'Q', 'T'};
constexpr std::uint8_t version_transfert = 1;

// These values are the first byte of a frame on the wire, used by both the encoder and the
// decoder; renumbering one cuts off terminals that still use the old value.
constexpr std::uint8_t genre_catalogue = 1, genre_lire = 2, genre_offres = 3, genre_debut = 4, genre_donnees = 5,
                       genre_fin = 6, genre_erreur = 7;

const char* const texte_refus_terminal = "Terminal absent du Wi-Fi local de ce poste : connexion refusée.";
const char* const texte_arret = "Envoi arrêté par l'autre terminal.";

// Both keys of a connection come from the same group key and the same salt. The direction word at
// the end of the HKDF info is the one input that differs between the two calls, so it is what
// keeps the keys apart.
Cle32 cle_de_direction(std::span<const std::uint8_t> cle_groupe, const std::array<std::uint8_t, 32>& sel,
                       std::string_view mot) {
    const std::string info = std::string(libelle_transfert) + std::string(mot);
    Cle32 cle;
    chiffrement::hkdf_sha256(cle_groupe, sel, octets_de(info), cle.octets());
    return cle;
}

// Counts 7 bits per byte: 127 takes one byte, 128 two and 65536 three. It must agree with what
// ecrire_varint writes, since catalogue_de measures its frame with it.
std::size_t taille_varint(std::uint64_t valeur) {
    std::size_t n = 1;
    while (valeur >= 0x80) {
        valeur >>= 7;
        ++n;
    }
    return n;
}

// The fields are written in the order in which decoder_offres reads them. An offer has no length
// of its own, so changing one side alone misreads the rest of the catalogue.
void encoder_offre(Octets& sortie, const Offre& o) {
    ecrire_chaine(sortie, o.id);
    sortie.push_back(static_cast<std::uint8_t>(o.genre));
    ecrire_chaine(sortie, o.nom);
    ecrire_chaine(sortie, o.version);
    ecrire_varint(sortie, o.octets);
    ecrire_chaine(sortie, o.sha256);
    ecrire_u32(sortie, o.pour);
    ecrire_varint(sortie, o.le_ms);
}

// Appends the frame's encoding to `sortie`.
void encoder_dans(Octets& sortie, const TrameTransfert& trame) {
    std::visit(
        [&](const auto& t) {
            using T = std::decay_t<decltype(t)>;
            if constexpr (std::is_same_v<T, trame::Catalogue>) {
                sortie.push_back(genre_catalogue);
            } else if constexpr (std::is_same_v<T, trame::Lire>) {
                sortie.push_back(genre_lire);
                ecrire_chaine(sortie, t.offre);
                ecrire_chaine(sortie, t.chemin);
                ecrire_varint(sortie, t.decalage);
            } else if constexpr (std::is_same_v<T, trame::Offres>) {
                sortie.push_back(genre_offres);
                ecrire_varint(sortie, t.offres.size());
                for (const Offre& o : t.offres) encoder_offre(sortie, o);
            } else if constexpr (std::is_same_v<T, trame::Debut>) {
                sortie.push_back(genre_debut);
                ecrire_varint(sortie, t.taille);
            } else if constexpr (std::is_same_v<T, trame::Donnees>) {
                sortie.push_back(genre_donnees);
                ecrire_varint(sortie, t.octets.size());
                sortie.insert(sortie.end(), t.octets.begin(), t.octets.end());
            } else if constexpr (std::is_same_v<T, trame::Fin>) {
                sortie.push_back(genre_fin);
            } else {
                // This branch is for trame::Erreur. Another alternative without a branch of its
                // own would also land here, and fail to build unless it had a texte member.
                sortie.push_back(genre_erreur);
                ecrire_chaine(sortie, t.texte);
            }
        },
        trame);
}

void envoyer(SessionChiffree& session, const TrameTransfert& trame) {
    // The first four bytes are kept free for the block's length; the frame is encoded behind them
    // and sealed in place, so the block leaves in a single write.
    Octets tampon(4);
    encoder_dans(tampon, trame);
    sceller_bloc(session, tampon);
    session.flux->ecrire(tampon);
}

void envoyer_erreur(SessionChiffree& session, std::string texte) { envoyer(session, trame::Erreur{std::move(texte)}); }

// The offers that fit in one catalogue frame: the longest prefix, of at most
// offres_max, whose encoding stays within taille_max_catalogue.
trame::Offres catalogue_de(std::vector<Offre> offres) {
    std::size_t somme = 0, gardees = 0;
    Octets une;
    while (gardees < std::min(offres.size(), offres_max)) {
        une.clear();
        encoder_offre(une, offres[gardees]);
        // The sum is the kind byte, the count as it would be with this offer, the offers already
        // kept and this one. Adding the 128th offer also makes the count grow from one byte to
        // two. The first offer that does not fit ends the catalogue, even if a later, shorter one
        // would fit.
        if (1 + taille_varint(gardees + 1) + somme + une.size() > taille_max_catalogue) break;
        somme += une.size();
        ++gardees;
    }
    offres.resize(gardees);
    return {std::move(offres)};
}

// 65536 as "65 536".
std::string par_milliers(std::uint64_t n) {
    std::string chiffres = std::to_string(n), s;
    for (std::size_t i = 0; i < chiffres.size(); ++i) {
        // A space goes before a digit when the digits left, itself included, are a multiple of
        // three: in 65536 that is index 2, with three left. Testing i keeps 536 from starting with
        // a space.
        if (i && (chiffres.size() - i) % 3 == 0) s += ' ';
        s += chiffres[i];
    }
    return s;
}

// A frame quoted in an error text stays short: a whole piece of a file
// written out would make a text of some 300 KB, kept with the transfer.
constexpr std::size_t octets_debug_max = 16;
constexpr std::size_t offres_debug_max = 4;

std::string liste_debug(const Octets& octets) {
    std::string s = "[";
    const std::size_t montres = std::min(octets.size(), octets_debug_max);
    for (std::size_t i = 0; i < montres; ++i) s += (i ? ", " : "") + std::to_string(octets[i]);
    // The figure is the full size, not the remainder: a piece of 20 bytes shows 16 of them and
    // then "20 octets".
    if (montres < octets.size()) s += ", … " + par_milliers(octets.size()) + " octets";
    return s + "]";
}

std::string offre_debug(const Offre& o) {
    return "Offre {id: " + texte_debug(o.id) + ", genre: " + (o.genre == GenreOffre::pack ? "Pack" : "Fichier") +
           ", nom: " + texte_debug(o.nom) + ", version: " + texte_debug(o.version) +
           ", octets: " + std::to_string(o.octets) + ", sha256: " + texte_debug(o.sha256) +
           ", pour: " + std::to_string(o.pour) + ", le_ms: " + std::to_string(o.le_ms) + "}";
}

// An owned file descriptor of a file being read.
struct Fichier {
    // The value -1 means nothing is open. The destructor closes the file on each early return and
    // exception of the functions that hold one.
    int fd = -1;
    ~Fichier() {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

// The layout is fixed: the magic at bytes 0 to 2, the version at 3, the group from 4, the random
// bytes from 12 to 43 and the node at 44 to 47. Both hellos are hashed whole into the session
// keys, so every byte counts, and both ends must see the same ones.
BonjourTransfert ecrire_bonjour_transfert(const IdentifiantGroupe& groupe, const std::array<std::uint8_t, 32>& aleatoire,
                                          std::uint32_t noeud) {
    BonjourTransfert b{};
    std::copy(std::begin(magie_transfert), std::end(magie_transfert), b.begin());
    b[3] = version_transfert;
    std::copy(groupe.begin(), groupe.end(), b.begin() + 4);
    std::copy(aleatoire.begin(), aleatoire.end(), b.begin() + 12);
    // Little-endian whatever the machine: node 0x01020304 is stored as 04 03 02 01, which
    // noeud_du_bonjour reverses.
    for (int i = 0; i < 4; ++i) b[static_cast<std::size_t>(44 + i)] = static_cast<std::uint8_t>(noeud >> (8 * i));
    return b;
}

// The format is judged before the group, so a stranger to the protocol is not reported as another
// household. A matching group is still only a claim, since the hello travels in clear; the proof
// comes when the first block opens under the derived key.
AvisBonjour juger_bonjour_transfert(const BonjourTransfert& bonjour, const IdentifiantGroupe& groupe) {
    if (!std::equal(std::begin(magie_transfert), std::end(magie_transfert), bonjour.begin()) ||
        bonjour[3] != version_transfert)
        return AvisBonjour::mal_forme;
    if (!std::equal(groupe.begin(), groupe.end(), bonjour.begin() + 4)) return AvisBonjour::autre_groupe;
    return AvisBonjour::du_groupe;
}

std::uint32_t noeud_du_bonjour(const BonjourTransfert& bonjour) {
    std::uint32_t v = 0;
    // The byte is widened to 32 unsigned bits before the shift; as a plain int, a value of 0x80 or
    // more moved by 24 would reach the sign bit.
    for (int i = 0; i < 4; ++i) v |= std::uint32_t{bonjour[static_cast<std::size_t>(44 + i)]} << (8 * i);
    return v;
}

// The salt is the SHA-256 of the requester's hello followed by the server's. The order goes by
// role, so both ends get the same salt, and the random bytes in the hellos give each connection
// its own keys although the group key stays the same.
ClesTransfert deriver_cle_transfert(std::span<const std::uint8_t> cle_groupe, const BonjourTransfert& bonjour_demandeur,
                                    const BonjourTransfert& bonjour_serveur) {
    Sha256 sha;
    sha.ajouter(bonjour_demandeur.data(), bonjour_demandeur.size());
    sha.ajouter(bonjour_serveur.data(), bonjour_serveur.size());
    const std::array<std::uint8_t, 32> sel = sha.terminer();
    return {cle_de_direction(cle_groupe, sel, mot_client), cle_de_direction(cle_groupe, sel, mot_serveur)};
}

ErreurBloc ErreurBloc::fermee() { return {Genre::fermee, Erreur("connexion fermée par l'autre terminal")}; }
ErreurBloc ErreurBloc::alteree() {
    return {Genre::alteree, Erreur("bloc altéré ou chiffré avec une autre clé : connexion coupée")};
}

void ecrire_bloc_chiffre(SessionChiffree& session, std::span<const std::uint8_t> clair) {
    Octets tampon;
    // Room for the length, the plain bytes and the tag is taken at once, so that sealing need not
    // move plain bytes to a new allocation and leave a copy behind.
    tampon.reserve(4 + clair.size() + chiffrement::taille_etiquette);
    tampon.resize(4);
    tampon.insert(tampon.end(), clair.begin(), clair.end());
    sceller_bloc(session, tampon);
    // A named object, so that it lives through the write below; a temporary would end at its own
    // semicolon.
    const BorneTrame borne(session, tampon.size());
    session.flux->ecrire(tampon);
}

// Reads the 4-byte length, then that many bytes, and opens them in place. A failure comes out as
// an ErreurBloc whose kind tells a closed connection, an altered block and a system error apart;
// servir_transfert relies on that.
Octets lire_bloc_chiffre(SessionChiffree& session) {
    // Begun before the header is read and extended once the length is known, so a single object
    // covers both reads.
    BorneTrame borne(session, 0);
    std::array<std::uint8_t, 4> entete{};
    try {
        // The first handler passes a closure on unchanged; the second is for failures of the
        // stream itself, which take the kind systeme.
        if (!lire_exactement(*session.flux, entete)) throw ErreurBloc::fermee();
    } catch (const ErreurBloc&) {
        throw;
    } catch (const Erreur& e) {
        throw ErreurBloc(ErreurBloc::Genre::systeme, e);
    }
    const std::uint32_t longueur = longueur_du_bloc(entete);
    // The length comes from the peer and nothing has vouched for it yet, so it is bounded before
    // it sizes an allocation; four bytes could ask for almost 4 GiB. The lower bound must stay at
    // or above the tag's size, or the subtraction at the end would wrap.
    if (longueur < longueur_min_bloc || longueur > longueur_max_bloc) throw ErreurBloc::alteree();
    borne.etendre(longueur);

    Octets tampon(longueur);
    try {
        if (!lire_exactement(*session.flux, tampon)) throw ErreurBloc::fermee();
    } catch (const ErreurBloc&) {
        throw;
    } catch (const Erreur& e) {
        throw ErreurBloc(ErreurBloc::Genre::systeme, e);
    }
    if (!ouvrir_bloc(session, entete, tampon)) {
        // Opening works in the buffer itself, so whatever a failed attempt left there is wiped
        // before the memory is given back.
        effacer_memoire(tampon.data(), tampon.size());
        throw ErreurBloc::alteree();
    }
    tampon.resize(longueur - chiffrement::taille_etiquette);
    return tampon;
}

Octets encoder_trame_transfert(const TrameTransfert& trame) {
    Octets sortie;
    encoder_dans(sortie, trame);
    return sortie;
}

// Gives the same bytes as encoding a trame::Donnees, without first copying the piece into one. For
// 300 bytes the frame takes 1 + 2 + 300 = 303.
Octets trame_donnees(std::span<const std::uint8_t> octets) {
    Octets sortie;
    sortie.reserve(1 + taille_varint(octets.size()) + octets.size());
    sortie.push_back(genre_donnees);
    ecrire_varint(sortie, octets.size());
    sortie.insert(sortie.end(), octets.begin(), octets.end());
    return sortie;
}

std::vector<Offre> decoder_offres(LecteurOctets& lecteur) {
    const std::uint64_t nombre = lire_varint(lecteur);
    if (nombre > offres_max) throw Erreur("catalogue de " + std::to_string(nombre) + " offres refusé");
    std::vector<Offre> offres;
    // The announced count reserves no more than the bytes left could hold: 50 offers announced
    // with 10 bytes left reserve room for 10.
    offres.reserve(std::min<std::size_t>(static_cast<std::size_t>(nombre), lecteur.reste()));
    for (std::uint64_t i = 0; i < nombre; ++i) {
        Offre o;
        o.id = lire_chaine(lecteur);
        const std::uint8_t genre = lire_octet(lecteur);
        // Checked before the cast, so that o.genre holds one of the two known kinds.
        if (genre != 1 && genre != 2) throw Erreur("genre d'offre inconnu : " + std::to_string(genre));
        o.genre = static_cast<GenreOffre>(genre);
        o.nom = lire_chaine(lecteur);
        o.version = lire_chaine(lecteur);
        o.octets = lire_varint(lecteur);
        o.sha256 = lire_chaine(lecteur);
        o.pour = lire_u32(lecteur);
        o.le_ms = lire_varint(lecteur);
        offres.push_back(std::move(o));
    }
    return offres;
}

// Bytes after the last field are ignored. Catalogue and Fin have no fields, so their kind byte is
// the whole frame.
TrameTransfert decoder_trame_transfert(std::span<const std::uint8_t> octets) {
    LecteurOctets lecteur(octets);
    const std::uint8_t genre = lire_octet(lecteur);
    switch (genre) {
        case genre_catalogue: return trame::Catalogue{};
        case genre_lire: {
            trame::Lire l;
            l.offre = lire_chaine(lecteur);
            l.chemin = lire_chaine(lecteur);
            l.decalage = lire_varint(lecteur);
            return l;
        }
        case genre_offres: return trame::Offres{decoder_offres(lecteur)};
        case genre_debut: return trame::Debut{lire_varint(lecteur)};
        case genre_donnees: {
            const std::uint64_t nombre = lire_varint(lecteur);
            // Compared as 64 bits before the cast, so an oversized count is refused instead of
            // narrowed.
            if (nombre > lecteur.reste()) throw Erreur("message tronqué");
            const auto donnees = lecteur.prendre(static_cast<std::size_t>(nombre));
            return trame::Donnees{Octets(donnees.begin(), donnees.end())};
        }
        case genre_fin: return trame::Fin{};
        case genre_erreur: return trame::Erreur{lire_chaine(lecteur)};
        default: throw Erreur("trame de transfert inconnue : " + std::to_string(genre));
    }
}

std::string forme_debug(const TrameTransfert& trame) {
    return std::visit(
        [](const auto& t) -> std::string {
            using T = std::decay_t<decltype(t)>;
            if constexpr (std::is_same_v<T, trame::Catalogue>) {
                return "Catalogue";
            } else if constexpr (std::is_same_v<T, trame::Lire>) {
                return "Lire {offre: " + texte_debug(t.offre) + ", chemin: " + texte_debug(t.chemin) +
                       ", decalage: " + std::to_string(t.decalage) + "}";
            } else if constexpr (std::is_same_v<T, trame::Offres>) {
                std::string s = "Offres([";
                const std::size_t montrees = std::min(t.offres.size(), offres_debug_max);
                for (std::size_t i = 0; i < montrees; ++i) s += (i ? ", " : "") + offre_debug(t.offres[i]);
                if (montrees < t.offres.size()) s += ", … " + par_milliers(t.offres.size()) + " offres";
                return s + "])";
            } else if constexpr (std::is_same_v<T, trame::Debut>) {
                return "Debut {taille: " + std::to_string(t.taille) + "}";
            } else if constexpr (std::is_same_v<T, trame::Donnees>) {
                return "Donnees(" + liste_debug(t.octets) + ")";
            } else if constexpr (std::is_same_v<T, trame::Fin>) {
                return "Fin";
            } else {
                return "Erreur(" + texte_debug(t.texte) + ")";
            }
        },
        trame);
}

// An error frame becomes an exception carrying the peer's own text, so a caller receives only the
// other kinds of frame and handles a remote refusal like a local failure.
TrameTransfert recevoir_trame_transfert(SessionChiffree& session) {
    Octets clair = lire_bloc_chiffre(session);
    TrameTransfert t = decoder_trame_transfert(clair);
    if (auto* e = std::get_if<trame::Erreur>(&t)) throw Erreur(std::move(e->texte));
    return t;
}

// A refusal is sent as an error frame and the function returns, which leaves the session open for
// the next request. A failing seek, read or write throws instead and ends the connection in
// servir_transfert. Offsets and sizes count plain bytes throughout, even for a file kept
// encrypted.
void envoyer_fichier(SessionChiffree& session, const ContexteServeurTransfert& contexte, std::uint32_t noeud,
                     std::string_view offre, std::string_view chemin, std::uint64_t decalage) {
    GestionnaireTransfert& gestionnaire = *contexte.gestionnaire;
    // The error texts quote the path as the requester gave it, not the place of the file on this
    // machine.
    const std::string nom(chemin);
    std::optional<FichierOffert> offert;
    try {
        offert = gestionnaire.chemin_offert(noeud, offre, chemin, decalage);
    } catch (const Erreur& e) {
        envoyer_erreur(session, e.what());
        return;
    }
    const std::filesystem::path& fichier = offert->chemin;

    // Only a regular file, never through a link: a folder, a device or a
    // pipe is refused before anything is read from it.
    Fichier f;
    // O_NONBLOCK matters for a pipe: opening one without a writer would otherwise hang here,
    // before the type check below could refuse it.
    f.fd = ::open(fichier.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (f.fd < 0) {
        envoyer_erreur(session, nom + " illisible chez ce terminal: " + erreur_systeme(errno).what());
        return;
    }
    // Asked of the open descriptor and not of the path, so the file checked is the file read, even
    // if the name is replaced meanwhile.
    struct stat etat {};
    if (::fstat(f.fd, &etat) != 0) {
        envoyer_erreur(session, erreur_systeme(errno).what());
        return;
    }
    if (!S_ISREG(etat.st_mode)) {
        envoyer_erreur(session, nom + " illisible chez ce terminal: " +
                                    (S_ISDIR(etat.st_mode) ? erreur_systeme(EISDIR).what() : "pas un fichier ordinaire"));
        return;
    }
    // The size is taken once. Bytes appended during the transfer are not sent, and a file that
    // shrinks is noticed after the loop.
    auto taille = static_cast<std::uint64_t>(etat.st_size);
    // Kept encrypted at rest: the plain bytes are served, read at their
    // place behind the file's head.
    std::optional<chiffrement::TeteFichierChiffre> tete;
    if (offert->cle) {
        tete = chiffrement::lire_tete_chiffree(f.fd, taille, *offert->cle);
        if (!tete) {
            envoyer_erreur(session, nom + " illisible chez ce terminal: fichier chiffré endommagé");
            return;
        }
        // From here on the plain size replaces the size on disk, so that the resume check, the
        // progress and the announced size all speak of the same bytes.
        taille = tete->taille;
    }
    // An offset equal to the size is accepted: resuming a 1000-byte file at 1000 sends Debut and
    // then Fin, with no data between.
    if (taille < decalage) {
        envoyer_erreur(session, nom + " : reprise au-delà de la fin du fichier.");
        return;
    }
    // Called with the starting offset before anything is sent, so the manager can stop the
    // transfer before the requester sees a Debut.
    if (!gestionnaire.progression(noeud, offre, chemin, decalage, taille)) {
        envoyer_erreur(session, texte_arret);
        return;
    }
    const std::uint64_t debut_lecture = tete ? chiffrement::position_chiffree(decalage) : decalage;
    if (::lseek(f.fd, static_cast<off_t>(debut_lecture), SEEK_SET) < 0) throw erreur_systeme(errno);
    // The full size is announced, not what remains: resuming a 1000-byte file at 400 still
    // announces 1000.
    envoyer(session, trame::Debut{taille});

    // One block buffer for the whole file: the length, the kind byte, room
    // for a 3-byte count, then the piece read straight into place.
    constexpr std::size_t debut_donnees = 4 + 1 + 3;
    Octets bloc(debut_donnees + taille_morceau + chiffrement::taille_etiquette);
    std::uint64_t position = decalage;
    while (position < taille) {
        // On shutdown the file is left without Fin or an error frame; servir_transfert sees the
        // same flag right after and closes.
        if (contexte.arret->load()) return;
        const auto voulu = static_cast<std::size_t>(std::min<std::uint64_t>(taille_morceau, taille - position));
        // The previous round left the buffer at its sealed size, so the room for a full piece is
        // restored before reading into it.
        bloc.resize(debut_donnees + taille_morceau);
        ssize_t n;
        do {
            n = ::read(f.fd, bloc.data() + debut_donnees, voulu);
        } while (n < 0 && errno == EINTR);
        if (n < 0) throw erreur_systeme(errno);
        // The end came before the announced size; the test after the loop turns this into an error
        // frame.
        if (n == 0) break;
        const auto lus = static_cast<std::size_t>(n);
        // Only the bytes just read are decrypted, in place, and their position is counted in plain
        // bytes from the start of the file.
        if (tete) chiffrement::dechiffrer_morceau(*tete, position, std::span(bloc).subspan(debut_donnees, lus));
        Octets entete;
        entete.push_back(genre_donnees);
        ecrire_varint(entete, lus);
        // The head is placed to end where the data begins. With 5000 bytes the count takes two
        // bytes, the head three, and it starts at 5, so everything moves down by one; with 20000
        // it starts at 4 and stays.
        const std::size_t debut = debut_donnees - entete.size();
        std::copy(entete.begin(), entete.end(), bloc.begin() + static_cast<std::ptrdiff_t>(debut));
        // The length goes right before the kind byte: move the piece's
        // head down when the count is shorter than 3 bytes.
        if (debut != 4) {
            // Source and destination overlap, which memmove allows and memcpy does not.
            std::memmove(bloc.data() + 4, bloc.data() + debut, entete.size() + lus);
        }
        bloc.resize(4 + entete.size() + lus);
        sceller_bloc(session, bloc);
        session.flux->ecrire(bloc);
        position += lus;
        if (!gestionnaire.progression(noeud, offre, chemin, position, taille)) {
            envoyer_erreur(session, texte_arret);
            return;
        }
    }
    // Fin is sent only when every announced byte has gone out, so a requester can tell a complete
    // file from a cut one.
    if (position == taille)
        envoyer(session, trame::Fin{});
    else
        envoyer_erreur(session, nom + " a raccourci pendant l'envoi.");
}

// Runs a whole connection on its own thread: time-outs, hellos in clear, keys, then one encrypted
// request after another until a side closes, a request is refused as invalid or the server stops.
// The caller has already counted the connection in ouvertes.
void servir_transfert(Socket connexion, const AdresseSocket& pair, std::shared_ptr<const ContexteServeurTransfert> contexte) {
    const auto debut = std::chrono::steady_clock::now();
    // Gives the connection's count back on every way out. It is declared before the stream and the
    // session, so it is destroyed after them, and the count drops once they are gone.
    struct Decompte {
        std::atomic<unsigned>& ouvertes;
        ~Decompte() { ouvertes.fetch_sub(1); }
    } decompte{*contexte->ouvertes};
    StatistiquesTransfert& stats = *contexte->statistiques;
    try {
        preparer_session_tcp(connexion.fd(), contexte->delai);
    } catch (const Erreur&) {
        return;
    }
    auto flux = std::make_unique<FluxSocket>(std::move(connexion));

    // Until the hello checks out, a failure closes without a word. The
    // whole hello within a few seconds of the accept: a peer that drips it
    // loses its place.
    BonjourTransfert recu{}, envoye{};
    ClesTransfert cles;
    try {
        // The deadline is a fixed moment counted from the start of this function. The time-outs
        // set by preparer_session_tcp apply to single calls, so a peer sending a byte now and then
        // would keep renewing them.
        flux->fixer_echeance(debut + duree_bonjour(contexte->delai));
        if (!lire_exactement(*flux, recu)) return;
        switch (juger_bonjour_transfert(recu, contexte->groupe)) {
            case AvisBonjour::mal_forme: ++stats.echanges_refuses; return;
            case AvisBonjour::autre_groupe: ++stats.autre_groupe; return;
            case AvisBonjour::du_groupe: break;
        }
        // The server answers only after accepting the requester's hello, so a peer that is
        // malformed or from another group receives nothing.
        envoye = ecrire_bonjour_transfert(contexte->groupe, octets_aleatoires(), contexte->noeud);
        flux->ecrire(envoye);
        // The deadline covered the hellos alone; left in place, it would cut a long transfer.
        flux->fixer_echeance(std::nullopt);
        cles = deriver_cle_transfert(contexte->cle_groupe.octets(), recu, envoye);
    } catch (const std::exception&) {
        return;
    }
    // The node number is what the peer says of itself. It is used only after a first block has
    // opened, which shows that the peer holds the group key.
    const std::uint32_t noeud_pair = noeud_du_bonjour(recu);
    if (contexte->arret->load()) return;

    // This side's key comes first and the peer's second. The requester must build its session the
    // other way round, or neither end could open the other's blocks.
    SessionChiffree session{std::move(cles.serveur), std::move(cles.demandeur), 0, 0, std::move(flux)};
    session.delai = contexte->delai;
    GestionnaireTransfert& gestionnaire = *contexte->gestionnaire;
    bool premier = true;
    try {
        for (;;) {
            Octets clair;
            try {
                clair = lire_bloc_chiffre(session);
            } catch (const ErreurBloc& e) {
                // An altered block, or the requester closing: both end the session.
                if (e.genre() != ErreurBloc::Genre::systeme) ++stats.echanges_refuses;
                return;
            }
            // Declared right after clair, so it is destroyed before clair on every way out of this
            // round, exceptions included.
            const Effaceur effaceur{clair};
            // The terminal is judged once, on the first block that opens, because its address and
            // node stay the same for the connection. By then the keys work, so the refusal can be
            // explained in an encrypted frame instead of a silent close.
            if (premier) {
                premier = false;
                if (!gestionnaire.accepter_terminal(pair, noeud_pair)) {
                    ++stats.terminaux_refuses;
                    envoyer_erreur(session, texte_refus_terminal);
                    return;
                }
                ++stats.acceptees;
            }
            TrameTransfert demande;
            try {
                demande = decoder_trame_transfert(clair);
            } catch (const Erreur&) {
                // A block that opens but does not decode ends the session without a reply, as does
                // a frame that is not a request.
                ++stats.echanges_refuses;
                return;
            }
            if (std::holds_alternative<trame::Catalogue>(demande)) {
                std::vector<Offre> offres;
                // When the offers cannot be listed, the error frame is the whole answer; the flag
                // prevents an empty catalogue from following it, and the session goes on.
                bool lues = true;
                try {
                    offres = gestionnaire.offres_pour(noeud_pair);
                } catch (const Erreur& e) {
                    envoyer_erreur(session, e.what());
                    lues = false;
                }
                if (lues) envoyer(session, catalogue_de(std::move(offres)));
            } else if (const auto* lire = std::get_if<trame::Lire>(&demande)) {
                envoyer_fichier(session, *contexte, noeud_pair, lire->offre, lire->chemin, lire->decalage);
            } else {
                // Frames such as Offres or Donnees belong to the server's side, so receiving one
                // ends the session.
                ++stats.echanges_refuses;
                return;
            }
            if (contexte->arret->load()) return;
        }
    } catch (...) {
        // A failure that ends the connection: nothing more is sent.
    }
}

EcouteTcp ecouter_transferts(const AdresseSocket& adresse, std::shared_ptr<const ContexteServeurTransfert> contexte) {
    // The key is checked before the port is opened, so a group with too short a key never starts
    // listening.
    if (contexte->cle_groupe.size() < cle_groupe_min_transfert)
        throw Erreur("Clé du groupe trop courte pour le transfert de fichiers.");
    Socket ecouteur = ouvrir_ecoute_tcp(adresse, 128);
    // Shared by all calls of the handler below, so that connections from one source are counted
    // together as long as the listener lives.
    auto places = std::make_shared<PlacesParSource>();
    return accepter_tcp(
        std::move(ecouteur),
        [contexte, places](Socket connexion, const AdresseSocket& pair) {
            if (contexte->arret->load()) return;
            // An IPv4 peer reaching an IPv6 listener appears in mapped form, which adresse_locale
            // does not count as local, so the address is converted first. The same converted form
            // then serves for the count per source and for accepter_terminal.
            const AdresseSocket vu = sans_correspondance(pair);
            if (!adresse_locale(vu)) {
                ++contexte->statistiques->sources_refusees;
                return;
            }
            // Places are taken only after the local check, so outsiders do not use them up. A
            // connection that gets none is closed when its Socket dies at the return.
            auto place = admettre_connexion(*contexte->ouvertes, connexions_max_transfert, *places, vu);
            if (!place) return;
            try {
                // The thread owns the socket, the place for its source and a share of the context,
                // so it can outlive the listener. Nobody joins it: stopping the listener does not
                // wait for it, and it ends by the stop flag, a time-out or the peer closing.
                std::thread([connexion = std::move(connexion), vu, contexte, tenue = std::move(*place)]() mutable {
                    servir_transfert(std::move(connexion), vu, contexte);
                }).detach();
            } catch (...) {
                // If the thread cannot start, servir_transfert never runs and its Decompte never
                // exists, so the count taken at admission is given back here.
                contexte->ouvertes->fetch_sub(1);
            }
        },
        std::chrono::milliseconds(200));
}

// Reads the file piece by piece, so memory use does not grow with its size. An empty file gives
// the SHA-256 of no bytes.
std::string empreinte_fichier(const std::filesystem::path& chemin) {
    // The text is built before any system call, so composing it cannot disturb errno between a
    // failure and its report.
    const std::string contexte = "lecture de " + chemin.string();
    Fichier f;
    f.fd = ::open(chemin.c_str(), O_RDONLY | O_CLOEXEC);
    if (f.fd < 0) throw Erreur::systeme(contexte, errno);
    Sha256 sha;
    std::vector<std::uint8_t> tampon(taille_lecture_empreinte);
    for (;;) {
        const ssize_t n = ::read(f.fd, tampon.data(), tampon.size());
        if (n < 0) {
            // A signal may interrupt a read before any byte arrives; the read is tried again, and
            // nothing is lost from the hash.
            if (errno == EINTR) continue;
            throw Erreur::systeme(contexte, errno);
        }
        if (n == 0) break;
        sha.ajouter(tampon.data(), static_cast<std::size_t>(n));
    }
    return sha.hexadecimal();
}

}  // namespace tarvik::radio::reseau
