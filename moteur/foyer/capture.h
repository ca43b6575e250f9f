// Capture of household changes inside the database: the triggers that stamp
// every synchronised row in `synchro_lignes` with the Lamport clock and
// write the household journal, rebuilt at every opening, and the SQL
// builders they are made of (the sync service reads the same registry).
#pragma once

#include <cstdint>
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

// Creates the clock and the row log when missing, then in one transaction
// recreates every capture trigger, drops stale tombstones and registers the
// rows that have no entry. Failures carry "suivi de la synchronisation du foyer".
void installer_suivi_synchro(base::Connexion& connexion);

// Lifts (true) or restores (false) the journal's capture and append-only guards.
void suspendre_journal(base::Connexion& connexion, bool suspendu);

// Of several principal places, the one changed last stays principal.
void garder_une_habitation_principale(base::Connexion& connexion);

// Live entries of the row log.
std::int64_t compter_lignes_synchro(base::Connexion& connexion);

bool colonne_notes_presente(std::span<const std::string> colonnes);

}  // namespace tarvik::foyer
