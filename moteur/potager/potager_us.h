// The kitchen garden of the English-speaking territories: the USDA 2023
// hardiness half-zone of a ZIP code, the US planting calendar timed from
// the NOAA freeze dates of a state and half-zone, and the fixed United
// Kingdom answer. Sentences are English only.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "moteur/calculs/hypotheses.h"

namespace tarvik::potager {

using calculs::SourceHypothese;

// An instruction with the passage of its source it rests on.
struct Citation {
    SourceHypothese source;
    std::string texte;
};
struct Consigne {
    std::string texte;
    Citation citation;
};
nlohmann::ordered_json citation_en_json(const Citation& c);
nlohmann::ordered_json consignes_en_json(const std::vector<Consigne>& consignes);

// --- Hardiness zones by ZIP code

struct PlageZip {
    std::uint32_t debut = 0;
    std::uint32_t nombre = 0;
    std::string_view zone;  // into the parsed text
};

// The runs of a ZIP list text, in file order; lines that do not read are skipped.
std::vector<PlageZip> lire_texte_zones_zip(std::string_view texte);
// The embedded list, parsed once.
const std::vector<PlageZip>& lire_zones_zip();

struct ZoneRusticite {
    std::string zone;
    std::int32_t minimum_f = 0;
    std::int32_t maximum_f = 0;
    std::optional<std::string> code_zip;
    SourceHypothese source;
};
nlohmann::ordered_json zone_rusticite_en_json(const ZoneRusticite& z);

// (minimum, maximum) in °F of "1a" … "13b", or none.
std::optional<std::pair<std::int32_t, std::int32_t>> plage_temperature_zone(std::string_view zone);
// The half-zone of a ZIP code or ZIP+4, or the Erreur "ZIP code not in the
// USDA hardiness zone list: choose your zone." for any failure.
ZoneRusticite zone_du_code_zip(std::string_view code, const std::vector<PlageZip>& plages);
ZoneRusticite zone_du_code_zip(std::string_view code);

// --- Freeze dates and the planting calendar

struct GelZone {
    std::string etat;
    std::string zone;
    std::int64_t section = 0;
    std::uint32_t stations = 0;
    std::string dernier_gel;  // "MM-DD"
    std::string premier_gel;
};
struct TableGel {
    std::string extrait_le;
    std::vector<GelZone> zones;
};

TableGel lire_texte_table_gel(std::string_view texte);
const TableGel& lire_table_gel();

// Day 1-365 of a "MM-DD" text (day not checked against the month), or none.
std::optional<int> jour_de_l_annee(std::string_view texte);
// "April 5" for day 95; any day of any sign, counted round the 365-day year.
std::string date_du_jour(std::int64_t jour);

// The answers of catalogue_potager_us (the state setting when the territory
// is the US, the zone of the main place's ZIP code) and calendrier_potager_us.
// A table without rows gives a catalogue with no retrieval date and, in both,
// the sentence saying this version has no freeze dates.
nlohmann::ordered_json catalogue_potager_us(const TableGel& table, std::optional<std::string_view> etat,
                                            const std::optional<ZoneRusticite>& zone);
nlohmann::ordered_json calendrier_potager_us(const TableGel& table, std::string_view etat, std::string_view zone,
                                             std::uint64_t mois);

// --- United Kingdom

nlohmann::ordered_json catalogue_potager_uk();

}  // namespace tarvik::potager
