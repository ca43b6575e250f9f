/*
 * Finds which journal rows two devices lack from each other without sending the whole journal.
 * IndexJournal keeps the entries sorted by key with running sums of their digests, so the
 * fingerprint of a range costs two lookups and a hash. Rapprochement opens with one range over all
 * keys, then answers each message range by range: equal fingerprints close a range, large
 * differing ones are split, small ones become lists, and a list is settled by a response. Along
 * the way it marks what the peer lacks, from which lignes_a_envoyer picks the rows to send.
 * Ecrivain and Lecteur each carry a running stamp, so both must handle bounds and entries in
 * exactly the same order.
 */
#include "moteur/synchro_foyer/plages.h"

#include <openssl/sha.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <unordered_set>

#include "moteur/commun/erreur.h"
#include "moteur/journal/journal.h"
#include "moteur/synchro_foyer/lignes.h"

namespace tarvik::synchro_foyer {

namespace {

using Octets8 = std::vector<std::uint8_t>;

// The mode sits in the low bits of a range's first byte; borne_ouverte is added on the last range,
// which has no upper bound. A list is thus 2, or 0x82 when it comes last.
enum Mode : std::uint8_t { rien = 0, empreinte_plage = 1, liste = 2, reponse = 3 };
constexpr std::uint8_t borne_ouverte = 0x80;

void ecrire_varint(std::uint64_t v, Octets8& sortie) {
    while (v >= 0x80) {
        sortie.push_back(static_cast<std::uint8_t>(v | 0x80));
        v >>= 7;
    }
    sortie.push_back(static_cast<std::uint8_t>(v));
}

void ecrire_zigzag(std::int64_t v, Octets8& sortie) {
    ecrire_varint((static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63), sortie);
}

// Computed unsigned because signed overflow is undefined; somme wraps back the same way. From the
// largest integer to the smallest the difference is 1, and adding 1 again gives the smallest.
std::int64_t difference(std::int64_t a, std::int64_t b) {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) - static_cast<std::uint64_t>(b));
}
std::int64_t somme(std::int64_t a, std::int64_t b) {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(b));
}

// Uppercase is refused because the reader rebuilds packed uids with lowercase digits: an uppercase
// one would come back as a different key.
bool hex_minuscule(std::string_view uid) {
    if (uid.size() != 32) return false;
    return std::all_of(uid.begin(), uid.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// Expects a digit already accepted by hex_minuscule; 'c' gives 12.
int valeur_hex(char c) { return c <= '9' ? c - '0' : c - 'a' + 10; }

// Writes exactly eight bytes, which the caller must have room for. The order is fixed by the
// shifts, so digests agree between hosts of different endianness.
void petit_boutiste(std::int64_t v, std::uint8_t* sortie) {
    const auto u = static_cast<std::uint64_t>(v);
    for (int i = 0; i < 8; ++i) sortie[i] = static_cast<std::uint8_t>(u >> (8 * i));
}

// Hashes the key alone: lamport, appareil, then the uid's bytes. The two numbers have a fixed
// width, so no two keys share the same input. Both devices must use this very layout, or equal
// ranges would never have equal fingerprints.
IndexJournal::Somme condense(const CleJournal& cle, std::vector<std::uint8_t>& tampon) {
    // One-shot digest over a reused buffer: an EVP context per entry would cost more than the hashing.
    tampon.resize(16 + cle.uid.size());
    petit_boutiste(cle.lamport, tampon.data());
    petit_boutiste(cle.appareil, tampon.data() + 8);
    if (!cle.uid.empty()) std::memcpy(tampon.data() + 16, cle.uid.data(), cle.uid.size());
    std::uint8_t sortie[32];
    SHA256(tampon.data(), tampon.size(), sortie);
    IndexJournal::Somme s{};
    // The digest is taken as a 256-bit number, least significant word first, which is the word
    // order that additionner and soustraire carry through.
    for (std::size_t l = 0; l < 4; ++l)
        for (int i = 7; i >= 0; --i) s[l] = s[l] << 8 | sortie[l * 8 + static_cast<std::size_t>(i)];
    return s;
}

// Addition modulo 2^256: the carry out of the last word is dropped, and soustraire still recovers
// the exact difference of two running sums.
IndexJournal::Somme additionner(const IndexJournal::Somme& a, const IndexJournal::Somme& b) {
    IndexJournal::Somme r{};
    unsigned __int128 retenue = 0;
    for (std::size_t l = 0; l < 4; ++l) {
        const unsigned __int128 t = static_cast<unsigned __int128>(a[l]) + b[l] + retenue;
        r[l] = static_cast<std::uint64_t>(t);
        retenue = t >> 64;
    }
    return r;
}

IndexJournal::Somme soustraire(const IndexJournal::Somme& a, const IndexJournal::Somme& b) {
    IndexJournal::Somme r{};
    std::uint64_t emprunt = 0;
    for (std::size_t l = 0; l < 4; ++l) {
        const std::uint64_t t = a[l] - b[l] - emprunt;
        // Equal words borrow only when a borrow came in. Taking {1, 0} from {0, 1} gives all ones
        // in the first word and a borrow, which brings the second to 0.
        emprunt = (a[l] < b[l] || (a[l] == b[l] && emprunt)) ? 1 : 0;
        r[l] = t;
    }
    return r;
}

// Writes a message range by range, merging consecutive "nothing" ranges and
// encoding bounds and entries against the previous stamp written.
class Ecrivain {
public:
    void rien(const std::optional<CleJournal>& haute) {
        if (!plages_.empty() && plages_.back().mode == Mode::rien) {
            // Stretching the previous range's bound is enough, as ranges arrive in ascending order
            // and touch each other. Ten settled ranges in a row cost one.
            plages_.back().haute = haute;
            return;
        }
        plages_.push_back({haute, Mode::rien, {}});
    }
    // The payload is written by `contenu` over this writer's running stamp.
    template <class F>
    void plage(const std::optional<CleJournal>& haute, Mode mode, F contenu) {
        // Nothing is encoded yet: bounds and entries are written as differences from one another,
        // and a bound can still vanish through merging. What `contenu` captures by reference must
        // therefore live until terminer runs.
        plages_.push_back({haute, mode, {}});
        attente_.push_back(std::move(contenu));
    }
    Octets8 terminer();

    void entree(const CleJournal& cle, Octets8& sortie) {
        ecrire_zigzag(difference(cle.lamport, lamport_), sortie);
        ecrire_zigzag(difference(cle.appareil, appareil_), sortie);
        lamport_ = cle.lamport;
        appareil_ = cle.appareil;
        // A uid of 32 lowercase hex digits takes a 0 and 16 bytes. Any other is written as is
        // after its size plus one, so that an empty uid, written 1, is not mistaken for the packed
        // form.
        if (hex_minuscule(cle.uid)) {
            ecrire_varint(0, sortie);
            for (std::size_t i = 0; i < 32; i += 2)
                sortie.push_back(static_cast<std::uint8_t>(valeur_hex(cle.uid[i]) << 4 | valeur_hex(cle.uid[i + 1])));
        } else {
            ecrire_varint(cle.uid.size() + 1, sortie);
            sortie.insert(sortie.end(), cle.uid.begin(), cle.uid.end());
        }
    }

private:
    struct Plage {
        std::optional<CleJournal> haute;
        Mode mode;
        Octets8 octets;
    };
    std::vector<Plage> plages_;
    // One writer per range that is not Mode::rien, in the order of plages_.
    std::vector<std::function<void(Ecrivain&, Octets8&)>> attente_;
    std::int64_t lamport_ = 0, appareil_ = 0;
};

// To be called once, after the last range: it advances the running stamp and runs the pending
// writers, so a second call would encode against the wrong stamp.
Octets8 Ecrivain::terminer() {
    Octets8 sortie;
    std::size_t suivant = 0;
    for (std::size_t i = 0; i < plages_.size(); ++i) {
        const Plage& p = plages_[i];
        const bool derniere = i + 1 == plages_.size();
        sortie.push_back(static_cast<std::uint8_t>(p.mode | (derniere ? borne_ouverte : 0)));
        // The last range's bound is implied, so only that range may come without `haute`; the
        // dereference below relies on it.
        if (!derniere) {
            // A bound is an entry with no uid beyond the prefix it needs.
            const CleJournal& h = *p.haute;
            ecrire_zigzag(difference(h.lamport, lamport_), sortie);
            ecrire_zigzag(difference(h.appareil, appareil_), sortie);
            lamport_ = h.lamport;
            appareil_ = h.appareil;
            ecrire_varint(h.uid.size(), sortie);
            sortie.insert(sortie.end(), h.uid.begin(), h.uid.end());
        }
        // The bound goes first and the payload next, since each moves the stamp the other is
        // encoded against. `suivant` skips the "nothing" ranges, which have no pending writer.
        if (p.mode != Mode::rien) attente_[suivant++](*this, sortie);
    }
    if (plages_.empty()) sortie.push_back(fin_plages);
    return sortie;
}

// Reads back what Ecrivain writes, rebuilding absolute stamps from the differences. The spans it
// hands out point into the message.
class Lecteur {
public:
    explicit Lecteur(std::span<const std::uint8_t> octets) : c_{octets} {}
    bool fini() const { return c_.fini(); }
    std::uint8_t octet() {
        if (c_.fini()) throw Erreur("données de synchronisation tronquées");
        return c_.octets[c_.position++];
    }
    std::uint64_t varint() { return lire_varint_synchro(c_); }
    std::span<const std::uint8_t> octets(std::uint64_t n) {
        if (n > c_.octets.size() - c_.position) throw Erreur("données de synchronisation tronquées");
        const auto s = c_.octets.subspan(c_.position, static_cast<std::size_t>(n));
        c_.position += static_cast<std::size_t>(n);
        return s;
    }
    // A bound's uid length is written plainly, without the plus one and the packed form that
    // entree uses; the two are not interchangeable.
    CleJournal borne() {
        CleJournal cle;
        tampon(cle);
        const auto n = varint();
        const auto uid = octets(n);
        cle.uid.assign(uid.begin(), uid.end());
        return cle;
    }
    CleJournal entree() {
        CleJournal cle;
        tampon(cle);
        const std::uint64_t n = varint();
        if (n == 0) {
            static constexpr char chiffres[] = "0123456789abcdef";
            for (const std::uint8_t o : octets(16)) {
                cle.uid.push_back(chiffres[o >> 4]);
                cle.uid.push_back(chiffres[o & 15]);
            }
        } else {
            // n is at least 1 here, so the subtraction cannot wrap; 1 stands for an empty uid.
            const auto uid = octets(n - 1);
            cle.uid.assign(uid.begin(), uid.end());
        }
        return cle;
    }

private:
    // Bounds and entries both pass through here, so skipping one, even one whose key is of no use,
    // would shift every stamp after it.
    void tampon(CleJournal& cle) {
        lamport_ = somme(lamport_, lire_entier_synchro(c_));
        appareil_ = somme(appareil_, lire_entier_synchro(c_));
        cle.lamport = lamport_;
        cle.appareil = appareil_;
    }
    Curseur c_;
    std::int64_t lamport_ = 0, appareil_ = 0;
};

// The shortest key above `avant` and not above `apres` (avant < apres).
CleJournal borne_entre(const CleJournal& avant, const CleJournal& apres) {
    // With different stamps, the later stamp and an empty uid already separate the two keys.
    if (avant.lamport != apres.lamport || avant.appareil != apres.appareil) return {apres.lamport, apres.appareil, {}};
    // The scan stays inside apres.uid: the stamps are equal and avant is below apres, so apres.uid
    // cannot be a prefix of avant.uid.
    std::size_t commun = 0;
    while (commun < avant.uid.size() && avant.uid[commun] == apres.uid[commun]) ++commun;
    // One character past the common prefix is enough: between "ab12" and "ab7f" the bound is
    // "ab7".
    return {apres.lamport, apres.appareil, apres.uid.substr(0, commun + 1)};
}

const char* const desordre = "plages de synchronisation dans le désordre";

}  // namespace

// ---- Index ----

namespace {

// entree_lue reads these columns by number, and actualiser appends a WHERE to this text, so the
// column order and the open end both matter.
constexpr const char* lecture_journal = "SELECT rowid, uid, tab, lamport, appareil, rid FROM synchro_lignes";

// One row of lecture_journal; `tab_precedente` and `place` spare the table's lookup row after row.
IndexJournal::Entree entree_lue(base::Requete& r, std::string& tab_precedente, std::ptrdiff_t& place) {
    const std::string_view tab = r.vue_octets(2);
    if (tab != tab_precedente) {
        tab_precedente = std::string(tab);
        place = place_table_synchro(tab);
    }
    // A row is alive when its rid is not null. The digest stays empty here; calculer_sommes or
    // actualiser must fill it before any sum is taken.
    IndexJournal::Entree e{{r.entier(3), r.entier(4), std::string(r.vue_octets(1))}, place, !r.est_nul(5), r.entier(0), {}, {}};
    if (e.vivante) e.rid = r.entier(5);
    return e;
}

// The index kept in the connection's memory, with the marks that tell whether it still matches the
// table. A null index means that none has been built yet.
struct IndexGarde {
    std::shared_ptr<IndexJournal> index;
    std::uint64_t modifications = 0;
    std::int64_t version_donnees = 0;
};

}  // namespace

IndexJournal IndexJournal::lire(base::Connexion& connexion) {
    journal::chainer_journal(connexion);
    std::vector<Entree> entrees;
    std::string tab_precedente;
    std::ptrdiff_t place = -1;
    for (auto r = connexion.preparer(lecture_journal); r.pas();) entrees.push_back(entree_lue(r, tab_precedente, place));
    return depuis(std::move(entrees));
}

// Returns the kept index when nothing has moved, patches it when the changed rows are known, and
// otherwise reads the whole table again. The result is shared and must be treated as a fixed
// snapshot.
std::shared_ptr<const IndexJournal> IndexJournal::actuel(base::Connexion& connexion) {
    journal::chainer_journal(connexion);
    connexion.suivre_lignes("synchro_lignes");
    auto& garde = connexion.memoire<IndexGarde>();
    const std::int64_t version = connexion.version_donnees();
    const std::uint64_t modifications = connexion.modifications("synchro_lignes");
    // Another data version rules out patching, whatever the modification counter says, and leads
    // to the full read below.
    if (garde.index && garde.version_donnees == version) {
        if (garde.modifications == modifications) return garde.index;
        if (const auto lignes = connexion.lignes_modifiees("synchro_lignes", garde.modifications)) {
            // A session still reading the kept one gets to finish with it.
            if (garde.index.use_count() > 1) garde.index = std::make_shared<IndexJournal>(*garde.index);
            // Changes the index in place, which is allowed only because a copy was made above if
            // anyone else still holds it.
            garde.index->actualiser(connexion, *lignes);
            garde.modifications = modifications;
            return garde.index;
        }
    }
    garde.index = std::make_shared<IndexJournal>(lire(connexion));
    garde.modifications = connexion.modifications("synchro_lignes");
    garde.version_donnees = version;
    return garde.index;
}

// Expects sorted entries and one more sum than entries, and leaves both so. Each changed row has
// its old entry taken out and its present state, if any, put back at its sorted place.
void IndexJournal::actualiser(base::Connexion& connexion, const std::vector<std::int64_t>& lignes) {
    // A set, because a row reported twice must be read once; otherwise it would enter the index
    // twice and falsify counts and sums.
    const std::unordered_set<std::int64_t> changees(lignes.begin(), lignes.end());
    std::vector<Entree> nouvelles;
    std::string tab_precedente;
    std::ptrdiff_t place = -1;
    std::vector<std::uint8_t> tampon;
    for (const std::int64_t ligne : changees) {
        auto r = connexion.preparer(std::string(lecture_journal) + " WHERE rowid = ?1");
        r.lier(1, ligne);
        // The row no longer exists. Its number stays in `changees`, so its old entry is still
        // removed below.
        if (!r.pas()) continue;
        nouvelles.push_back(entree_lue(r, tab_precedente, place));
        nouvelles.back().condense = condense(nouvelles.back().cle, tampon);
    }
    // A row that a REPLACE removed is never told: it held the uid of one read again here.
    std::unordered_set<std::int64_t> retirees = changees;
    for (const Entree& e : nouvelles)
        if (const auto p = lignes_par_uid_.find(e.cle.uid); p != lignes_par_uid_.end()) retirees.insert(p->second);
    std::erase_if(entrees_, [&](const Entree& e) {
        if (!retirees.count(e.ligne)) return false;
        // The uid may already belong to another row; its mapping is dropped only if it still
        // points to this one.
        if (const auto p = lignes_par_uid_.find(e.cle.uid); p != lignes_par_uid_.end() && p->second == e.ligne)
            lignes_par_uid_.erase(p);
        return true;
    });
    const auto avant = [](const Entree& a, const Entree& b) { return a.cle < b.cle; };
    // Done after the removals, which would otherwise compare with the new mappings, and before the
    // moves below, which take the uids out of `nouvelles`.
    for (const Entree& e : nouvelles) lignes_par_uid_[e.cle.uid] = e.ligne;
    std::size_t premiere = entrees_.size();  // the first place whose running sum moves
    // A few rows are inserted one by one, each shifting the tail of the vector; beyond that, a
    // single sort and merge passes over the entries once.
    if (nouvelles.size() <= 32) {
        for (Entree& e : nouvelles) {
            const auto ou = std::upper_bound(entrees_.begin(), entrees_.end(), e, avant);
            premiere = std::min(premiere, static_cast<std::size_t>(ou - entrees_.begin()));
            entrees_.insert(ou, std::move(e));
        }
    } else {
        std::sort(nouvelles.begin(), nouvelles.end(), avant);
        std::vector<Entree> fusion;
        fusion.reserve(entrees_.size() + nouvelles.size());
        std::merge(std::make_move_iterator(entrees_.begin()), std::make_move_iterator(entrees_.end()),
                   std::make_move_iterator(nouvelles.begin()), std::make_move_iterator(nouvelles.end()),
                   std::back_inserter(fusion), avant);
        entrees_ = std::move(fusion);
        premiere = 0;
    }
    // A removal moves every sum after its place, which is not kept: all again.
    if (!retirees.empty()) premiere = 0;
    // Keeps the sums up to and including `premiere`, which no change has touched; with 0 that
    // leaves only the zero sum at the front. The loop then adds one sum per entry from there.
    sommes_.resize(premiere + 1);
    for (std::size_t i = premiere; i < entrees_.size(); ++i) sommes_.push_back(additionner(sommes_.back(), entrees_[i].condense));
}

// Accepts entries in any order and without digests: it sorts them, then calculer_sommes does the
// rest. The sort must come first, as the sums follow the entries' order.
IndexJournal IndexJournal::depuis(std::vector<Entree> entrees) {
    IndexJournal index;
    std::sort(entrees.begin(), entrees.end(), [](const Entree& a, const Entree& b) { return a.cle < b.cle; });
    index.entrees_ = std::move(entrees);
    index.calculer_sommes();
    return index;
}

void IndexJournal::calculer_sommes() {
    // sommes_[i] is the sum of the first i digests, hence the leading zero and one more sum than
    // entries.
    sommes_.assign(1, Somme{});
    sommes_.reserve(entrees_.size() + 1);
    lignes_par_uid_.reserve(entrees_.size());
    std::vector<std::uint8_t> tampon;
    for (Entree& e : entrees_) {
        e.condense = condense(e.cle, tampon);
        sommes_.push_back(additionner(sommes_.back(), e.condense));
        lignes_par_uid_[e.cle.uid] = e.ligne;
    }
}

// The first entry not below `cle`, or the number of entries when there is none. It works for
// bounds too, which need not be the key of a real entry.
std::size_t IndexJournal::position(const CleJournal& cle) const {
    return static_cast<std::size_t>(
        std::lower_bound(entrees_.begin(), entrees_.end(), cle, [](const Entree& e, const CleJournal& c) { return e.cle < c; }) -
        entrees_.begin());
}

// Covers entries from `debut` up to but not including `fin`: for 2 and 5, sommes_[5] minus
// sommes_[2] leaves the digests of entries 2, 3 and 4. The count is hashed along with the sum, and
// the first 16 bytes are kept. Two empty ranges agree like any other equal ranges.
std::array<std::uint8_t, 16> IndexJournal::empreinte(std::size_t debut, std::size_t fin) const {
    const Somme s = soustraire(sommes_[fin], sommes_[debut]);
    std::uint8_t octets[40];
    for (std::size_t l = 0; l < 4; ++l) petit_boutiste(static_cast<std::int64_t>(s[l]), octets + 8 * l);
    petit_boutiste(static_cast<std::int64_t>(fin - debut), octets + 32);
    std::uint8_t condense_[32];
    SHA256(octets, sizeof octets, condense_);
    std::array<std::uint8_t, 16> e{};
    std::memcpy(e.data(), condense_, e.size());
    return e;
}

// ---- Reconciliation ----

Rapprochement::Rapprochement(std::shared_ptr<const IndexJournal> index)
    : index_(std::move(index)), absentes_chez_pair_(index_->taille(), false) {}

Rapprochement::Rapprochement(IndexJournal index) : Rapprochement(std::make_shared<const IndexJournal>(std::move(index))) {}

namespace {

void ecrire_liste(Ecrivain& e, Octets8& sortie, const IndexJournal& index, std::size_t debut, std::size_t fin) {
    ecrire_varint(fin - debut, sortie);
    for (std::size_t i = debut; i < fin; ++i) e.entree(index[i].cle, sortie);
}

// The count goes with the fingerprint so that the peer can tell whether either side is small
// enough to switch to a list.
void ecrire_empreinte(Octets8& sortie, const IndexJournal& index, std::size_t debut, std::size_t fin) {
    ecrire_varint(fin - debut, sortie);
    const auto e = index.empreinte(debut, fin);
    sortie.insert(sortie.end(), e.begin(), e.end());
}

}  // namespace

// First message of the exchange: one range without bounds. It marks nothing, and the writers may
// capture `index` and `n` since terminer runs before the return.
Octets8 Rapprochement::ouvrir() const {
    Ecrivain e;
    const IndexJournal& index = *index_;
    const std::size_t n = index.taille();
    if (n < seuil_liste_plages)
        e.plage(std::nullopt, Mode::liste, [&index, n](Ecrivain& ec, Octets8& s) { ecrire_liste(ec, s, index, 0, n); });
    else
        e.plage(std::nullopt, Mode::empreinte_plage, [&index, n](Ecrivain&, Octets8& s) { ecrire_empreinte(s, index, 0, n); });
    return e.terminer();
}

// Reads the peer's ranges in ascending order and writes one answer for each, with the same outer
// bounds. No value means that the message was closed and needs no answer. It also fills
// absentes_chez_pair_ and pair_, on which lignes_a_envoyer depends.
std::optional<Octets8> Rapprochement::repondre(std::span<const std::uint8_t> message) {
    if (plages_closes(message)) return std::nullopt;
    Lecteur l(message);
    Ecrivain e;
    const IndexJournal& index = *index_;
    std::optional<CleJournal> basse;  // none: from the very first key
    std::size_t debut = 0;
    bool derniere = false;
    while (!derniere) {
        const std::uint8_t tete = l.octet();
        derniere = (tete & borne_ouverte) != 0;
        const auto mode = static_cast<std::uint8_t>(tete & ~borne_ouverte);
        if (mode > Mode::reponse) throw Erreur("plage de synchronisation inconnue : " + std::to_string(mode));
        std::optional<CleJournal> haute;
        if (!derniere) {
            haute = l.borne();
            // Strictly rising bounds keep `fin` from falling below `debut`, on which the counts
            // and fingerprints below rely.
            if (basse && !(*basse < *haute)) throw Erreur(desordre);
        }
        const std::size_t fin = haute ? index.position(*haute) : index.taille();
        // Lower bound included, upper bound excluded, so a key equal to a bound belongs to one
        // range only.
        const auto dans_plage = [&](const CleJournal& c) { return (!basse || !(c < *basse)) && (!haute || c < *haute); };

        switch (mode) {
            case Mode::rien: e.rien(haute); break;
            case Mode::empreinte_plage: {
                const std::uint64_t compte_pair = l.varint();
                const auto octets = l.octets(16);
                const std::size_t compte = fin - debut;
                const auto propre = index.empreinte(debut, fin);
                if (compte == compte_pair && std::equal(propre.begin(), propre.end(), octets.begin())) {
                    e.rien(haute);
                } else if (compte < seuil_liste_plages || compte_pair < seuil_liste_plages) {
                    // Either side being small is enough. If this side has nothing in the range it
                    // sends an empty list, and the peer's response then names all it has there.
                    e.plage(haute, Mode::liste, [&index, debut, fin](Ecrivain& ec, Octets8& s) { ecrire_liste(ec, s, index, debut, fin); });
                } else {
                    // Split in equal counts of this side's entries.
                    std::size_t a = debut;
                    // Cutting needs an entry on each side of a cut: index[b - 1] and index[b]
                    // exist and differ as long as seuil_liste_plages is not below parts_plage.
                    for (std::size_t k = 1; k <= parts_plage; ++k) {
                        // Multiplying before dividing spreads the remainder: 10 entries in 4 parts
                        // would be cut at 2, 5, 7 and 10.
                        const std::size_t b = k == parts_plage ? fin : debut + compte * k / parts_plage;
                        // The last part keeps the bound received, so that the parts together cover
                        // exactly the peer's range, including keys this side does not have.
                        const std::optional<CleJournal> h =
                            k == parts_plage ? haute : std::optional(borne_entre(index[b - 1].cle, index[b].cle));
                        e.plage(h, Mode::empreinte_plage, [&index, a, b](Ecrivain&, Octets8& s) { ecrire_empreinte(s, index, a, b); });
                        a = b;
                    }
                }
                break;
            }
            case Mode::liste: {
                const std::uint64_t n = l.varint();
                std::vector<std::uint8_t> absentes_ici;  // one per received entry
                std::vector<std::size_t> absentes_la;
                std::size_t i = debut;
                std::optional<CleJournal> precedente;
                // The count is not trusted for any allocation: each turn must read an entry, and a
                // count too large ends in the truncation error.
                for (std::uint64_t k = 0; k < n; ++k) {
                    CleJournal c = l.entree();
                    // The walk below advances through both lists once, which is right only if the
                    // received keys rise strictly within the range; duplicates are refused too.
                    if (!dans_plage(c) || (precedente && !(*precedente < c))) throw Erreur(desordre);
                    while (i < fin && index[i].cle < c) absentes_la.push_back(i++);
                    // Entries below c were skipped just above, so one comparison settles it. With
                    // A and C here and B and C received, A is missing there, B is missing here,
                    // and C is on both sides.
                    const bool ici = i < fin && index[i].cle == c;
                    if (ici)
                        ++i;
                    else
                        pair_.insert_or_assign(c.uid, Tampon{c.lamport, c.appareil});
                    absentes_ici.push_back(ici ? 0 : 1);
                    precedente = std::move(c);
                }
                while (i < fin) absentes_la.push_back(i++);
                // The peer's list is complete for the range, so whatever it does not name is
                // absent there.
                for (const std::size_t a : absentes_la) absentes_chez_pair_[a] = true;
                // The vectors move into the writer, which runs only in terminer; the marks above
                // had to be made before that.
                e.plage(haute, Mode::reponse, [&index, absentes_ici = std::move(absentes_ici),
                                               absentes_la = std::move(absentes_la)](Ecrivain& ec, Octets8& s) {
                    ecrire_varint(absentes_ici.size(), s);
                    for (std::size_t k = 0; k < absentes_ici.size(); k += 8) {
                        std::uint8_t o = 0;
                        // Entry k of the received list is bit k % 8 of byte k / 8. Flags 1, 0, 1
                        // make a single byte of 5.
                        for (std::size_t b = 0; b < 8 && k + b < absentes_ici.size(); ++b) o |= absentes_ici[k + b] << b;
                        s.push_back(o);
                    }
                    ecrire_varint(absentes_la.size(), s);
                    for (const std::size_t a : absentes_la) ec.entree(index[a].cle, s);
                });
                break;
            }
            case Mode::reponse: {
                const std::uint64_t n = l.varint();
                // The bits refer to the list by position, so this range must hold as many entries
                // as when the list was sent; the fixed index ensures that for the same bounds. The
                // check also bounds n before n + 7 is computed.
                if (n != fin - debut) throw Erreur("réponse de synchronisation sans rapport avec la liste envoyée");
                const auto bits = l.octets((n + 7) / 8);
                for (std::size_t k = 0; k < n; ++k)
                    if (bits[k / 8] >> (k % 8) & 1) absentes_chez_pair_[debut + k] = true;
                const std::uint64_t m = l.varint();
                std::optional<CleJournal> precedente;
                for (std::uint64_t k = 0; k < m; ++k) {
                    CleJournal c = l.entree();
                    if (!dans_plage(c) || (precedente && !(*precedente < c))) throw Erreur(desordre);
                    const std::size_t p = index.position(c);
                    // Only keys this side lacks are kept, under their uid, to be compared later
                    // with its own version of the row.
                    if (p >= fin || !(index[p].cle == c)) pair_.insert_or_assign(c.uid, Tampon{c.lamport, c.appareil});
                    precedente = std::move(c);
                }
                // Both sides now know what the other lacks here, so the range is closed.
                e.rien(haute);
                break;
            }
        }
        // The next range begins exactly where this one stops, in keys as in positions.
        basse = haute;
        debut = fin;
    }
    if (!l.fini()) throw Erreur("plages de synchronisation suivies d'octets en trop");
    return e.terminer();
}

// Meaningful once the exchange is over; before that, ranges still open have left no marks.
std::vector<std::string> Rapprochement::lignes_a_envoyer() const {
    std::vector<ChoixEnvoi> choisies;
    for (std::size_t i = 0; i < index_->taille(); ++i) {
        if (!absentes_chez_pair_[i]) continue;
        const auto& entree = (*index_)[i];
        // The peer's version of that uid, when it has one, is among its entries this side lacks.
        if (const auto p = pair_.find(entree.cle.uid); p != pair_.end()) {
            const Tampon& t = p->second;
            // The peer's version wins when its stamp is equal or later, lamport first and then
            // appareil. A local (7, 1) is held back by a peer's (7, 2) but sent against (6, 9).
            if (std::pair(t.lamport, t.appareil) >= std::pair(entree.cle.lamport, entree.cle.appareil)) continue;
        }
        // Deleted rows are chosen as well, so that the deletion reaches the peer; ordonner_envoi
        // receives that state along with the rank.
        choisies.push_back({entree.vivante, rang_envoi(entree.rang, entree.vivante), entree.cle.uid});
    }
    return ordonner_envoi(std::move(choisies));
}

}  // namespace tarvik::synchro_foyer
