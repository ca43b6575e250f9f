// The merge of rows received from another household device: last writer
// wins per row under the Lamport stamps of the row log (moteur/foyer/capture),
// and the writer that turns a log entry into the row that is sent.
//
// Beyond the plain rule, nothing received is lost in silence: a nullable
// reference whose row has not arrived yet waits in `synchro_renvois` and is
// set once that row is here; a row this device refuses is listed in
// `synchro_rejets` for the sync service to show, and offered again after a
// schema change; a child whose parent is unknown here is left for a later
// batch rather than deleted on both devices, and listed in
// `synchro_attentes` until a version of it is in the log.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "moteur/base/sqlite.h"
#include "moteur/foyer/ouverture.h"
#include "moteur/synchro_foyer/lignes.h"

namespace tarvik::synchro_foyer {

// The highest clock value taken from another device.
constexpr std::uint64_t lamport_max_recu = std::uint64_t{1} << 52;

struct ColonneLocale {
    std::string nom;
    bool non_nul = false;
};
// Columns of each table as pragma_table_info gives them, read once per merge.
using CacheColonnes = std::map<std::string, std::vector<ColonneLocale>, std::less<>>;

struct BilanFusion {
    std::int64_t appliquees = 0;
    std::int64_t refusees = 0;
    std::int64_t en_attente = 0;  // children of a parent unknown here
    std::int64_t en_bloc = 0;     // of those applied, written with the capture triggers off
};

// The row to send for `uid`: none when the log has no such entry; deleted
// when the entry is a tombstone, names no synced table or its row is gone.
std::optional<LigneSynchro> ligne_a_envoyer(base::Connexion& connexion, std::string_view uid,
                                            CacheColonnes& cache);
// The same, row after row, its statements kept between rows: a batch reads
// thousands of them.
class LecteurLignes {
public:
    explicit LecteurLignes(base::Connexion& connexion) : c_(connexion) {}
    std::optional<LigneSynchro> ligne(std::string_view uid, CacheColonnes& cache);

private:
    base::Connexion& c_;
    std::optional<base::Requete> entree_, reference_;
    std::map<std::string_view, base::Requete> lectures_;
};

// Binds `valeurs` as ?1, ?2, … (a reference as its uid text) and runs `sql` once.
void executer_requete_parametree(base::Connexion& connexion, std::string_view sql,
                                 std::span<const ValeurSynchro> valeurs);

// Sets the log entry of `uid` and raises the clock to at least `lamport`.
void enregistrer_ligne_synchro(base::Connexion& connexion, std::string_view uid, std::string_view tab,
                               std::optional<std::int64_t> rid, std::int64_t lamport, std::int64_t appareil);

// The local rowid of the live row `uid` of `table`.
std::optional<std::int64_t> rid_synchro(base::Connexion& connexion, std::string_view table, std::string_view uid);

// How rows new here are written. `en_bloc`: while the journal is
// suspended, a run of rows whose uids this device has never logged goes in
// with the capture triggers off for the connection, their log entries
// written directly with the clock values the triggers and the renaming
// would have left; a row that needs the triggers (one known here, one of a
// natural table) turns them on again. `ligne_par_ligne`: triggers always on.
enum class Pose { en_bloc, ligne_par_ligne };
// New rows in a row before the triggers go off: switching them expires the
// connection's prepared statements, which a short run would not repay.
inline constexpr std::size_t lignes_avant_pose_en_bloc = 32;

// Applies `lignes` in order; the caller holds a transaction with the
// journal suspended. Ends by setting the references that now resolve and
// by keeping one principal dwelling.
// With `pair`, the device that sent them, a local edit that one of them
// replaces is kept aside (moteur/synchro_foyer/remplacees.h).
BilanFusion appliquer_lignes_synchro(base::Connexion& connexion, std::span<const LigneSynchro> lignes,
                                     CacheColonnes& cache, std::optional<std::int64_t> pair = std::nullopt,
                                     Pose pose = Pose::ligne_par_ligne);

// SQL true when the log holds the version of the row `a` (uid, lamport,
// appareil) or a newer one: a row set aside then waits no more.
inline constexpr std::string_view version_au_journal =
    "EXISTS (SELECT 1 FROM synchro_lignes s WHERE s.uid = a.uid AND (s.lamport, s.appareil) >= (a.lamport, "
    "a.appareil))";

// The received rows waiting for their parent that no version in the log
// has overtaken.
std::int64_t compter_lignes_en_attente(base::Connexion& connexion);

// Raises the connection's page cache to this size for the merges and
// encodings of a sync, the first of which reads the whole log.
inline constexpr std::int64_t kib_cache_synchro = 64 * 1024;
void agrandir_cache_pages(base::Connexion& connexion);

// Rows of a batch applied together, in one transaction per group.
inline constexpr std::size_t lignes_par_transaction = 10000;
// After each group: the batch's rows handled so far, and all of them.
using Progression = std::function<void(std::size_t traitees, std::size_t total)>;

// One received batch: decoded whole first (a malformed one changes
// nothing), then applied by groups of rows, each group whole or not at all
// under the household lock, which is let go between groups. A failure
// leaves the groups before it applied, as a session cut between batches
// does: parents come before their children, so that prefix holds together.
BilanFusion recevoir_lot_synchro(foyer::EtatFoyer& etat, const std::atomic<bool>& arret,
                                 std::span<const std::uint8_t> lot, std::optional<std::int64_t> pair = std::nullopt,
                                 const Progression& progression = {});

}  // namespace tarvik::synchro_foyer
