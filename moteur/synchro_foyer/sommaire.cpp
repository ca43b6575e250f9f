/*
 * Computes the fingerprints two devices compare, writes and reads the summary of the log, then
 * picks, orders and encodes the rows to send. lignes_a_envoyer turns the peer's summary into an
 * ordered uid list, and encoder_lot_synchro consumes that list batch by batch, the caller moving
 * on by `nombre` each time. The summary and the choice first seal pending journal rows, while the
 * fingerprints hash the log as it stands. The byte layouts and sort orders here are shared with
 * the peer, so changing one breaks the comparison between devices.
 */
#include "moteur/synchro_foyer/sommaire.h"

#include <algorithm>
#include <cstring>

#include "moteur/commun/erreur.h"
#include "moteur/commun/sha256.h"
#include "moteur/foyer/schema.h"
#include "moteur/journal/journal.h"
#include "moteur/synchro_foyer/lignes.h"

namespace tarvik::synchro_foyer {

namespace {

// Seven bits a byte, lowest first, the high bit saying that more follow: 300 gives AC 02, and 0
// still gives one byte.
void varint(std::uint64_t v, std::vector<std::uint8_t>& sortie) {
    while (v >= 0x80) {
        sortie.push_back(static_cast<std::uint8_t>(v | 0x80));
        v >>= 7;
    }
    sortie.push_back(static_cast<std::uint8_t>(v));
}

// Folds the sign into the lowest bit so that small negatives stay short: -1 becomes 1, 1 becomes
// 2, -3 becomes 5. The shift left is done unsigned, where it cannot overflow.
void zigzag(std::int64_t v, std::vector<std::uint8_t>& sortie) {
    varint((static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63), sortie);
}

// Shifts rather than a memory copy, so the digest does not depend on the machine's byte order.
void petit_boutiste(std::int64_t v, std::uint8_t* sortie) {
    const auto u = static_cast<std::uint64_t>(v);
    for (int i = 0; i < 8; ++i) sortie[i] = static_cast<std::uint8_t>(u >> (8 * i));
}

// The device number only breaks a tie of clocks. Equal stamps are not more recent, so identical
// versions are not sent again.
bool plus_recent(const Tampon& a, const Tampon& b) {
    return a.lamport != b.lamport ? a.lamport > b.lamport : a.appareil > b.appareil;
}

// Feeds the (uid, lamport, appareil) rows of `r` to `sha`, ordered by uid
// then stamp: each the uid's bytes, then lamport and appareil as 8
// little-endian bytes each. Answers whether there was any.
bool condenser_entrees(base::Requete r, Sha256& sha) {
    // Read in table order and sorted here: "ORDER BY uid" walks the uid index
    // and fetches each row from a random page, every one decrypted.
    struct Entree {
        // Offsets, not pointers, because `uids` moves in memory as it grows. Being 32-bit, they
        // require the uids together to stay below 4 GiB.
        std::uint32_t debut, longueur;
        std::int64_t lamport, appareil;
    };
    std::string uids;
    std::vector<Entree> entrees;
    while (r.pas()) {
        const std::string_view uid = r.vue_octets(0);
        entrees.push_back({static_cast<std::uint32_t>(uids.size()), static_cast<std::uint32_t>(uid.size()),
                           r.entier(1), r.entier(2)});
        // Copied before the next step of the statement, after which the view may no longer hold.
        uids.append(uid);
    }
    const auto vue = [&](const Entree& e) { return std::string_view(uids).substr(e.debut, e.longueur); };
    std::sort(entrees.begin(), entrees.end(), [&](const Entree& a, const Entree& b) {
        if (vue(a) != vue(b)) return vue(a) < vue(b);
        // A uid can come twice when rows held aside are read from two tables; the stamp then fixes
        // the order, which the digest depends on.
        return std::pair(a.lamport, a.appareil) < std::pair(b.lamport, b.appareil);
    });

    // The digest is fed in large pieces: one call per entry costs more than the hashing.
    std::vector<std::uint8_t> tampon;
    tampon.reserve(1u << 16);
    for (const Entree& e : entrees) {
        const std::string_view uid = vue(e);
        const std::size_t debut = tampon.size();
        tampon.resize(debut + uid.size() + 16);
        if (!uid.empty()) std::memcpy(tampon.data() + debut, uid.data(), uid.size());
        petit_boutiste(e.lamport, tampon.data() + debut + uid.size());
        petit_boutiste(e.appareil, tampon.data() + debut + uid.size() + 8);
        // Flushing 256 bytes early leaves room for one more entry with a uid of up to 240 bytes
        // without growing the buffer. Where the pieces are cut does not affect the digest.
        if (tampon.size() >= (1u << 16) - 256) {
            sha.ajouter(tampon.data(), tampon.size());
            tampon.clear();
        }
    }
    sha.ajouter(tampon.data(), tampon.size());
    return !entrees.empty();
}

std::uint64_t premiers_octets(Sha256& sha) {
    const auto condense = sha.terminer();
    std::uint64_t empreinte = 0;
    // Starts from byte 7 so that byte 0 ends up lowest: a digest beginning 01 02, then six zeros,
    // gives 513.
    for (int i = 7; i >= 0; --i) empreinte = empreinte << 8 | condense[static_cast<std::size_t>(i)];
    return empreinte;
}

}  // namespace

std::uint64_t empreinte_synchro(base::Connexion& connexion) {
    Sha256 sha;
    condenser_entrees(connexion.preparer("SELECT uid, lamport, appareil FROM synchro_lignes"), sha);
    return premiers_octets(sha);
}

std::uint64_t empreinte_annoncee(base::Connexion& connexion) {
    Sha256 sha;
    condenser_entrees(connexion.preparer("SELECT uid, lamport, appareil FROM synchro_lignes"), sha);
    Sha256 a_part;
    // UNION ALL keeps duplicates, so a version present in both tables is hashed twice.
    const bool tenues = condenser_entrees(
        connexion.preparer(
            "SELECT uid, lamport, appareil FROM (SELECT uid, lamport, appareil FROM synchro_attentes UNION ALL "
            "SELECT uid, lamport, appareil FROM synchro_rejets) AS a WHERE NOT " +
            std::string(version_au_journal)),
        a_part);
    // Returning before anything is added keeps the result equal to empreinte_synchro when no row
    // is held aside.
    if (!tenues) return premiers_octets(sha);
    const auto condense = a_part.terminer();
    sha.ajouter(condense.data(), condense.size());
    return premiers_octets(sha);
}

std::vector<std::uint8_t> sommaire_synchro(base::Connexion& connexion) {
    // Sealing has to come before the count, since it can add log entries. The count and the
    // entries must describe the same log: a reader told 3 and given 4 rejects the summary for its
    // surplus bytes.
    journal::chainer_journal(connexion);
    auto compte = connexion.preparer("SELECT count(*) FROM synchro_lignes");
    compte.pas();
    std::vector<std::uint8_t> corps;
    varint(static_cast<std::uint64_t>(compte.entier(0)), corps);
    auto r = connexion.preparer("SELECT uid, lamport, appareil FROM synchro_lignes");
    while (r.pas()) {
        const std::string_view uid = r.vue_octets(0);
        varint(uid.size(), corps);
        corps.insert(corps.end(), uid.begin(), uid.end());
        zigzag(r.entier(1), corps);
        zigzag(r.entier(2), corps);
    }
    return corps;
}

std::unordered_map<std::string, Tampon> lire_sommaire_synchro(std::span<const std::uint8_t> sommaire) {
    Curseur c{sommaire};
    const std::uint64_t nombre = lire_varint_synchro(c);
    std::unordered_map<std::string, Tampon> entrees;
    // The count is the peer's word, so it only sizes the table up to a limit; a huge count on a
    // short body fails in the loop when the bytes run out.
    entrees.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(nombre, entrees_reservees_sommaire)));
    for (std::uint64_t i = 0; i < nombre; ++i) {
        std::string uid = lire_texte_synchro(c);
        Tampon t;
        t.lamport = lire_entier_synchro(c);
        t.appareil = lire_entier_synchro(c);
        entrees.insert_or_assign(std::move(uid), t);
    }
    if (!c.fini()) throw Erreur("sommaire de synchronisation suivi d'octets en trop");
    return entrees;
}

std::vector<std::string> lignes_a_envoyer(base::Connexion& connexion, std::span<const std::uint8_t> sommaire_pair) {
    journal::chainer_journal(connexion);
    const auto pair = lire_sommaire_synchro(sommaire_pair);

    std::vector<ChoixEnvoi> choisies;
    // Remembers the last table's place, which spares a linear search for each of a run of rows
    // from the same table.
    std::string tab_precedente;
    std::ptrdiff_t place_precedente = -1;
    auto r = connexion.preparer("SELECT uid, tab, lamport, appareil, rid IS NULL FROM synchro_lignes");
    while (r.pas()) {
        std::string uid = r.texte(0);
        const Tampon local{r.entier(2), r.entier(3)};
        // Skips what the peer holds at the same stamp or a newer one. Local (5, 2) against the
        // peer's (5, 1) is sent, the reverse is not.
        if (const auto i = pair.find(uid); i != pair.end() && !plus_recent(local, i->second)) continue;
        const std::string_view tab = r.vue_octets(1);
        if (tab != tab_precedente) {
            tab_precedente = std::string(tab);
            place_precedente = place_table_synchro(tab);
        }
        const bool vivante = r.entier(4) == 0;
        choisies.push_back({vivante, rang_envoi(place_precedente, vivante), std::move(uid)});
    }
    return ordonner_envoi(std::move(choisies));
}

// The index doubles as a dependency rank: rang_envoi relies on the schema listing parents before
// children.
std::ptrdiff_t place_table_synchro(std::string_view tab) {
    const auto tables = foyer::schema::tables_synchro();
    for (std::size_t i = 0; i < tables.size(); ++i)
        if (tables[i].nom == tab) return static_cast<std::ptrdiff_t>(i);
    return -1;
}

std::ptrdiff_t rang_envoi(std::ptrdiff_t place, bool vivante) {
    const auto n = static_cast<std::ptrdiff_t>(foyer::schema::tables_synchro().size());
    // Deletions: unknown tables first, then children before parents;
    // live rows: parents before children, unknown tables last.
    return vivante ? (place < 0 ? n : place) : (place < 0 ? -1 : n - 1 - place);
}

std::vector<std::string> ordonner_envoi(std::vector<ChoixEnvoi> choisies) {
    std::sort(choisies.begin(), choisies.end(), [](const ChoixEnvoi& a, const ChoixEnvoi& b) {
        // Compared first because the ranks of deletions and live rows overlap and mean different
        // things.
        if (a.vivante != b.vivante) return !a.vivante;
        if (a.rang != b.rang) return a.rang < b.rang;
        return a.uid < b.uid;  // bytes compared unsigned, a prefix first
    });
    std::vector<std::string> uids;
    uids.reserve(choisies.size());
    for (auto& c : choisies) uids.push_back(std::move(c.uid));
    return uids;
}

LotSynchro encoder_lot_synchro(base::Connexion& connexion, std::span<const std::string> restantes,
                               CacheColonnes& cache, std::size_t seuil, std::size_t maximum) {
    LotSynchro lot;
    agrandir_cache_pages(connexion);
    // One read for the whole batch: outside it every lookup takes and drops
    // the file's lock and checks the file afresh.
    base::Transaction lecture(connexion);
    LecteurLignes lecteur(connexion);
    for (const std::string& uid : restantes) {
        // Needs one uid used before it can stop, so even a `seuil` of 0 moves the caller forward.
        if (lot.nombre > 0 && lot.octets.size() >= seuil) break;
        const std::size_t position = lot.nombre;
        const auto ligne = lecteur.ligne(uid, cache);
        if (!ligne) {
            // Counted although nothing is sent; otherwise the next batch would start on the same
            // uid and never get past it.
            ++lot.nombre;
            continue;
        }
        const std::size_t debut = lot.octets.size();
        encoder_ligne_synchro(*ligne, lot.octets);
        const std::size_t taille = lot.octets.size() - debut;
        // The size is known only after encoding, so the row is written first and cut off again if
        // it does not fit.
        if (taille > maximum) {
            // No frame can carry it: named for the user, and the rest goes on.
            lot.octets.resize(debut);
            lot.trop_longues.push_back(ligne->tab + " " + uid);
            ++lot.nombre;
            continue;
        }
        // Cannot happen on an empty body, since the row alone fits, so a batch never ends here
        // with no uid used. With a maximum of 10, a row of 5 after one of 6 is taken back and
        // opens the next batch.
        if (lot.octets.size() > maximum) {
            lot.octets.resize(debut);  // the next batch carries it
            break;
        }
        // The stamp is the one just read with the row, which may be newer than when the uid was
        // chosen.
        lot.envoyees.push_back({position, Tampon{ligne->lamport, ligne->appareil}});
        ++lot.nombre;
    }
    lecture.valider();
    // Growth and rows taken back can leave far more capacity than the body uses.
    lot.octets.shrink_to_fit();
    return lot;
}

}  // namespace tarvik::synchro_foyer
