// What two linked devices compare before exchanging rows: the fingerprint
// of the row log they announce, the summary of every log entry they send
// at the start of a session, the choice of the entries the peer lacks and
// the batches that carry them. Every function takes the household
// connection under the caller's lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "moteur/base/sqlite.h"
#include "moteur/synchro_foyer/fusion.h"

namespace tarvik::synchro_foyer {

// A batch closes once it holds this much.
inline constexpr std::size_t octets_lot_synchro = 8u << 20;
// The most one batch body may hold: the session's frame limit less the
// frame's kind byte. A row that alone exceeds it is never sent.
inline constexpr std::size_t octets_max_lot_synchro = 50'331'632 - 1;
// Room reserved in advance for a peer's summary, whatever count it states.
inline constexpr std::size_t entrees_reservees_sommaire = 1u << 20;

// SHA-256 over the log ordered by uid (each entry: the uid's bytes, then
// lamport and appareil as 8 little-endian bytes each); the digest's first
// 8 bytes read little-endian. Equal logs give equal fingerprints.
std::uint64_t empreinte_synchro(base::Connexion& connexion);

// What this device announces: empreinte_synchro's digest, followed, while
// it holds received rows aside that the log has no version of (waiting for
// their parent, or refused without a trace there), by a digest of those
// rows' uids and stamps. Without such rows the two are equal; with them a
// peer hears that something changed here though the log did not.
std::uint64_t empreinte_annoncee(base::Connexion& connexion);

// The summary body: the number of entries, then each entry's uid
// (length-prefixed UTF-8), lamport and appareil (zigzag), tombstones
// included. Seals this device's pending journal rows first.
std::vector<std::uint8_t> sommaire_synchro(base::Connexion& connexion);

struct Tampon {
    std::int64_t lamport = 0;
    std::int64_t appareil = 0;
};
// A peer's summary; a later duplicate uid replaces an earlier one. Throws
// on a cut, malformed or over-long body.
std::unordered_map<std::string, Tampon> lire_sommaire_synchro(std::span<const std::uint8_t> sommaire);

// The uids the peer lacks or holds in an older version: deletions first,
// children before parents, then live rows, parents before children, each
// group by uid bytes. Seals this device's pending journal rows first.
std::vector<std::string> lignes_a_envoyer(base::Connexion& connexion, std::span<const std::uint8_t> sommaire_pair);

// One uid chosen to be sent, with what orders it.
struct ChoixEnvoi {
    bool vivante = true;
    std::ptrdiff_t rang = 0;  // rang_envoi
    std::string uid;
};
// The table's place among the synced tables, -1 when it is not one.
std::ptrdiff_t place_table_synchro(std::string_view tab);
std::ptrdiff_t rang_envoi(std::ptrdiff_t place_table, bool vivante);
// Deletions first, children before parents, then live rows, parents
// before children, each group by uid bytes.
std::vector<std::string> ordonner_envoi(std::vector<ChoixEnvoi> choisies);

struct LotSynchro {
    std::vector<std::uint8_t> octets;
    std::size_t nombre = 0;  // uids used, at least one
    // "table uid" of rows left out because alone they exceed the frame limit.
    std::vector<std::string> trop_longues;
    // The rows the body carries: their place in `restantes` and their stamp.
    std::vector<std::pair<std::size_t, Tampon>> envoyees;
};
// The next batch over `restantes`: stops before a uid once the body holds
// `seuil` bytes, or when that uid's row would take the body past `maximum`;
// uids without a log entry, and rows above `maximum` alone, are passed over
// but count as used.
LotSynchro encoder_lot_synchro(base::Connexion& connexion, std::span<const std::string> restantes,
                               CacheColonnes& cache, std::size_t seuil = octets_lot_synchro,
                               std::size_t maximum = octets_max_lot_synchro);

}  // namespace tarvik::synchro_foyer
