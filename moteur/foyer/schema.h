// The household database's tables as this version creates them, one batch
// per group so that the opening chain can run migrations between them, and
// the registry of synchronised tables that the capture and the sync read.
#pragma once

#include <array>
#include <span>
#include <string_view>

namespace tarvik::foyer::schema {

// Creation batches, in the order the opening runs them. Every statement is
// IF NOT EXISTS: a batch run on a complete file changes nothing.
extern const std::string_view lot_personnes;      // members, go-bags, stock, map, spots, settings
extern const std::string_view lot_lieux;          // places, scenarios, tasks, operation
extern const std::string_view lot_plan_familial;  // family plan
extern const std::string_view lot_plans_crise;
extern const std::string_view lot_plans_crise_reponses;
extern const std::string_view lot_carnet;
extern const std::string_view lot_notes_fiches;
extern const std::string_view lot_papiers;
extern const std::string_view lot_notifications;
extern const std::string_view lot_journal;  // tables, state row, reset
// A trigger of the schema: its name and its CREATE text, without the final semicolon.
struct TriggerSchema {
    std::string_view nom, creation;
};
// The journal's append-only guards, installed right after `lot_journal`.
extern const std::array<TriggerSchema, 2> gardes_journal;
extern const std::string_view lot_objets;
extern const std::string_view lot_stock_armes;
extern const std::string_view lot_objets_acces;
extern const std::string_view lot_entretiens;
extern const std::string_view lot_voitures;
extern const std::string_view lot_cave;
extern const std::string_view lot_migrations_locales;
extern const std::string_view lot_synchro;  // clock, its row, the row log

// The tables that hold no household fact: the notification board's own and
// the change log's. A reader that keeps facts between requests may leave
// their changes unseen.
std::span<const std::string_view> tables_hors_faits();

enum class GenreUid {
    aleatoire,               // a fresh random uid per row
    naturelle,               // built from the key columns
    naturelle_ou_aleatoire,  // natural when the first key column is set
};

struct CleEtrangere {
    std::string_view colonne;
    std::string_view table;
};

struct TableSynchro {
    std::string_view nom;
    GenreUid uid;
    std::span<const std::string_view> cles;
    std::span<const CleEtrangere> etrangeres;
    // The household journal records this table's changes.
    bool journal = true;
    // No constraint of the table makes its natural key unique: the capture
    // refuses duplicates on new rows and copes with stored ones.
    bool cle_non_unique = false;
};

// Parents before children; the sync sends live rows in this order and
// deletions in the reverse order. A table absent from a file (one that a
// later schema adds) is skipped by the capture.
std::span<const TableSynchro> tables_synchro();
const TableSynchro* table_synchro(std::string_view nom);

struct ColonnePersonnelle {
    std::string_view table;
    std::string_view colonne;
};
// Columns whose content the journal never copies: it only says whether they are filled.
std::span<const ColonnePersonnelle> colonnes_personnelles();

}  // namespace tarvik::foyer::schema
