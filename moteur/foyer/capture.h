// Capture of household changes inside the database: the triggers that stamp
// every synchronised row in `synchro_lignes` with the Lamport clock and
// write the household journal, brought up to date at every opening, and
// the SQL builders they are made of (the sync service reads the same registry).
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>

#include "moteur/base/sqlite.h"
#include "moteur/foyer/schema.h"

namespace tarvik::foyer {

// Schema names spliced into SQL: "x" as an identifier, 'x' as a text, the
// embedded quote doubled in both.
std::string identifiant_sql(std::string_view nom);
std::string litteral_sql(std::string_view texte);

// The natural key of a row: the quoted table name and each key column
// joined by char(31); a foreign-key column gives the referenced row's uid
// (or "local-<id>" while that row has none). `ligne` is "NEW", "OLD" or an alias.
std::string expression_cle_naturelle(const schema::TableSynchro& table, std::string_view ligne);
// The uid a row is registered under (random, natural, or natural when the first key column is set).
std::string expression_uid_synchro(const schema::TableSynchro& table, std::string_view ligne);
// One "'colonne', valeur" pair of the journal's json_object; empty for `id`.
std::string expression_colonne_synchro(std::string_view colonne, bool blob, const schema::TableSynchro& table,
                                       bool masquer_personnelles, std::string_view ligne);

// The triggers of the file, by name, with their stored CREATE text.
using TriggersExistants = std::map<std::string, std::string>;
TriggersExistants triggers_existants(base::Connexion& connexion);
// The SQL that leaves trigger `nom` as `creation` (its CREATE text without
// the final semicolon; empty: no such trigger): nothing when it already is.
std::string trigger_a_jour(const TriggersExistants& existants, const std::string& nom, const std::string& creation);

// Creates the clock and the row log when missing, then in one transaction
// recreates every capture trigger that is missing or differs, drops stale
// tombstones and registers the rows that have no entry. Failures carry "suivi de la synchronisation du foyer".
// `capture_deja_complete` leaves out the back-fill, which scans every row:
// the caller knows that no row was written without the triggers since the
// last full one (see `capture_complete_depuis`); the clock moves alike.
enum class Remplissage { complet, capture_deja_complete };
void installer_suivi_synchro(base::Connexion& connexion, Remplissage remplissage = Remplissage::complet);

// SQLite's schema counter, which every CREATE, DROP and ALTER advances.
std::int64_t compteur_schema(base::Connexion& connexion);
// Whether the capture was whole, every row registered, when the schema
// counter stood at `compteur`: as long as it stands there, no trigger was
// dropped, so every write since went through the capture.
bool capture_complete_depuis(base::Connexion& connexion, std::int64_t compteur);
// Records, in migrations_locales, that the capture is whole at the current
// schema counter; written only when that counter moved. The key is this
// prefix and the counter: like the device clock, it belongs to the file,
// and a restored copy has one of its own.
constexpr std::string_view prefixe_capture_complete = "suivi-synchro-complet:";
void noter_capture_complete(base::Connexion& connexion);

// Lifts (true) or restores (false) the journal's capture and append-only guards.
void suspendre_journal(base::Connexion& connexion, bool suspendu);

// Of several principal places, the one changed last stays principal.
void garder_une_habitation_principale(base::Connexion& connexion);

// After a schema change, the received rows this device refused are offered
// again: their tombstones go, so the next session brings them back.
void relancer_lignes_rejetees(base::Connexion& connexion);

// Live entries of the row log.
std::int64_t compter_lignes_synchro(base::Connexion& connexion);

bool colonne_notes_presente(std::span<const std::string> colonnes);

}  // namespace tarvik::foyer
