// The US and UK kitchen garden: hardiness zones by ZIP code, freeze dates
// and planting windows, the UK answer.
#include "moteur/potager/potager_us.h"

#include <algorithm>

#include "moteur/commun/erreur.h"
#include "moteur/commun/json_strict.h"
#include "moteur/commun/texte.h"
#include "moteur/juridiction/etats_us.h"
#include "moteur/potager/lecture.h"

namespace tarvik::potager {

namespace {

using Json = nlohmann::json;
using OJson = nlohmann::ordered_json;
using calculs::HypotheseCalcul;
using calculs::NatureHypothese;

bool blanc(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::string_view rogner(std::string_view t) {
    while (!t.empty() && blanc(t.front())) t.remove_prefix(1);
    while (!t.empty() && blanc(t.back())) t.remove_suffix(1);
    return t;
}

bool chiffre(char c) { return c >= '0' && c <= '9'; }

// Decimal digits with an optional sign ('-' only when `signe`), within [min, max].
std::optional<std::int64_t> lire_entier(std::string_view t, bool signe, std::int64_t min, std::int64_t max) {
    bool negatif = false;
    if (!t.empty() && (t[0] == '+' || (signe && t[0] == '-'))) {
        negatif = t[0] == '-';
        t.remove_prefix(1);
    }
    if (t.empty()) return std::nullopt;
    std::int64_t n = 0;
    for (char c : t) {
        if (!chiffre(c)) return std::nullopt;
        n = n * 10 + (c - '0');
        if (n > max + 1) return std::nullopt;  // far outside already: stop before any overflow
    }
    if (negatif) n = -n;
    if (n < min || n > max) return std::nullopt;
    return n;
}

// While the embedded table has no row, no state or zone is "without a
// station": the dates are simply not in this version.
constexpr std::string_view sans_table_gel =
    "This version of Tarvik has no table of freeze dates by state and hardiness zone: the US planting calendar will "
    "come with the data pack that brings that table. Until then Tarvik shows no planting dates rather than guess them.";

constexpr int jours_avant_mois[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
constexpr std::string_view mois_en[] = {"January", "February", "March",     "April",   "May",      "June",
                                        "July",    "August",   "September", "October", "November", "December"};

// Month 0-11 of a day of any sign.
int mois_du_jour(std::int64_t jour) {
    const auto x = static_cast<int>(((jour - 1) % 365 + 365) % 365);
    int m = 11;
    while (jours_avant_mois[m] > x) --m;
    return m;
}

const char* const erreur_zip = "ZIP code not in the USDA hardiness zone list: choose your zone.";

SourceHypothese source_prism() {
    return {"prism-phzm-2023", "USDA Plant Hardiness Zone Map 2023, zones by ZIP code (PRISM, Oregon State University)",
            1, std::nullopt};
}
SourceHypothese source_bulletin(std::int64_t page = 3) {
    return {"usda-hg9-1967", "USDA, Suburban and Farm Vegetable Gardens (1967)", page, std::nullopt};
}

enum class Repere { sans_gel, premier_gel, aucun };
constexpr std::string_view noms_reperes[] = {"sans_gel", "premier_gel", "aucun"};

struct Groupe {
    std::string_view id, libelle, plantes;
    Repere repere;
    int ecart[2];
    bool ou_plus_tard;
    std::optional<std::string_view> remarque;
};

constexpr Groupe groupes[] = {
    {"tres-rustiques", "Very hardy (plant 4 to 6 weeks before frost-free date)",
     "Broccoli, Cabbage, Lettuce, Onions, Peas, Potato, Spinach, Turnip", Repere::sans_gel, {-42, -28}, false,
     std::nullopt},
    {"rustiques", "Hardy (plant 2 to 4 weeks before frost-free date)", "Beets, Carrot, Chard, Mustard, Parsnip, Radish",
     Repere::sans_gel, {-28, -14}, false, std::nullopt},
    {"sensibles", "Not cold-hardy (plant on frost-free date)",
     "Beans, snap, Okra, New Zealand spinach, Soybean, Squash, Sweet corn, Tomato", Repere::sans_gel, {0, 0}, false,
     std::nullopt},
    {"chaleur", "Requiring hot weather (plant 1 week or more after frost-free date)",
     "Beans, lima, Eggplant, Peppers, Sweetpotato, Cucumber, Melons", Repere::sans_gel, {7, 7}, true, std::nullopt},
    {"ete", "Medium heat-tolerant (good for summer planting)",
     "Beans, all, Chard, Soybean, New Zealand spinach, Squash, Sweet corn", Repere::aucun, {0, 0}, false,
     "The bulletin gives no date for this group: Tarvik does not place it in the calendar."},
    {"automne",
     "Hardy plants for late-summer or fall planting except in the North (plant 6 to 8 weeks before first fall freeze)",
     "Beets, Collard, Kale, Lettuce, Mustard, Spinach, Turnip", Repere::premier_gel, {-56, -42}, false,
     "“Except in the North”: the bulletin does not draw the line, so check that the crop has time to grow before "
     "winter."},
};

OJson texte_ou_null(const std::optional<std::string_view>& t) { return t ? OJson(*t) : OJson(nullptr); }

OJson groupe_en_json(const Groupe& g) {
    OJson j;
    j["id"] = g.id;
    j["libelle"] = g.libelle;
    j["plantes"] = g.plantes;
    j["repere"] = noms_reperes[static_cast<int>(g.repere)];
    j["ecart"] = {g.ecart[0], g.ecart[1]};
    j["ou_plus_tard"] = g.ou_plus_tard;
    j["remarque"] = texte_ou_null(g.remarque);
    return j;
}

OJson gel_en_json(const GelZone& g) {
    OJson j;
    j["etat"] = g.etat;
    j["zone"] = g.zone;
    j["section"] = g.section;
    j["stations"] = g.stations;
    j["dernier_gel"] = g.dernier_gel;
    j["premier_gel"] = g.premier_gel;
    return j;
}

HypotheseCalcul hypothese_potager_us(std::string cle, std::string libelle, std::string unite, NatureHypothese nature,
                                     double valeur, std::optional<SourceHypothese> source,
                                     std::optional<std::string> citation, std::string remarque) {
    HypotheseCalcul h;
    h.cle = std::move(cle);
    h.libelle = std::move(libelle);
    h.valeur = valeur;
    h.unite = std::move(unite);
    h.nature = nature;
    if (nature == NatureHypothese::sourcee && source) {
        h.reference = source->libelle + ", section " + std::to_string(source->page.value_or(1));
        h.source = std::move(source);
    } else {
        h.reference = "Tarvik calculation choice";
    }
    h.citation = std::move(citation);
    h.remarque = std::move(remarque);
    return h;
}

std::vector<HypotheseCalcul> hypotheses_gel(const GelZone& g, int printemps, int automne) {
    const std::string unite = g.stations == 1 ? "station" : "stations";
    const SourceHypothese gel{"noaa-gel-zones", "Freeze dates by state and hardiness half-zone (NOAA 1991-2020 normals)",
                              g.section, std::nullopt};
    return {
        hypothese_potager_us(
            "gel-zone",
            "Freeze dates in " + g.etat + ", zone " + g.zone +
                ": medians of the NOAA stations of the state in this half-zone",
            unite, NatureHypothese::sourcee, g.stations, gel,
            "Zone " + g.zone + ": last spring freeze " + date_du_jour(printemps) + ", first fall freeze " +
                date_du_jour(automne) + " (median of " + std::to_string(g.stations) + " " + unite + ").",
            "Derived by Tarvik from the NOAA 1991-2020 normals (date with a 50% probability of the last spring and the "
            "first fall 32 °F) and the 2023 USDA hardiness zone of each station. Frost is still possible after the "
            "spring date one year out of two, and a half-zone describes winter lows, not the length of the season."),
        hypothese_potager_us(
            "gel-50", "Average date of the last freeze, as used by the bulletin: the NOAA date with a 50% probability",
            "%", NatureHypothese::choix, 50, std::nullopt, std::nullopt,
            "The 1967 bulletin uses Weather Bureau maps of average freeze dates; Tarvik uses the current NOAA normals "
            "instead, whose median date is the closest to an average."),
        hypothese_potager_us(
            "date-sans-gel",
            "Frost-free date in spring: 2 to 3 weeks after the last freeze, so each window is widened by one week",
            "to 21 days", NatureHypothese::sourcee, 14, source_bulletin(2),
            "The frost-free date in spring is usually 2 to 3 weeks later than the average date of the last freeze in "
            "a locality",
            "The bulletin times spring plantings from the frost-free date and fall plantings from the first fall "
            "freeze."),
        hypothese_potager_us(
            "groupes-plantation", "Groups of vegetables by planting time, from table 3 of the bulletin", "groups",
            NatureHypothese::sourcee, 6, source_bulletin(3),
            "Some common vegetables grouped according to the approximate times they can be planted and their relative "
            "requirements for cool and warm weather",
            "A “rough timetable” in the words of the bulletin (1967): local conditions, varieties and the weather of "
            "the year come first."),
    };
}

GelZone lire_gel(const Json& v) {
    const Objet o(v);
    return {o.texte("etat"),    o.texte("zone"),        o.entier("section"),
            o.naturel("stations"), o.texte("dernier_gel"), o.texte("premier_gel")};
}

}  // namespace

OJson citation_en_json(const Citation& c) {
    OJson j;
    j["source"] = calculs::source_en_json(c.source);
    j["texte"] = c.texte;
    return j;
}

OJson consignes_en_json(const std::vector<Consigne>& consignes) {
    auto liste = OJson::array();
    for (const auto& c : consignes) {
        OJson j;
        j["texte"] = c.texte;
        j["citation"] = citation_en_json(c.citation);
        liste.push_back(std::move(j));
    }
    return liste;
}

std::vector<PlageZip> lire_texte_zones_zip(std::string_view texte) {
    std::vector<PlageZip> plages;
    while (!texte.empty()) {
        const auto fin = texte.find('\n');
        std::string_view ligne = texte.substr(0, fin);
        texte.remove_prefix(fin == std::string_view::npos ? texte.size() : fin + 1);
        if (!ligne.empty() && ligne[0] == '#') continue;
        std::string_view champs[3];
        std::size_t n = 0;
        for (std::size_t i = 0; i < ligne.size() && n < 3;) {
            while (i < ligne.size() && blanc(ligne[i])) ++i;
            const std::size_t debut = i;
            while (i < ligne.size() && !blanc(ligne[i])) ++i;
            if (i > debut) champs[n++] = ligne.substr(debut, i - debut);
        }
        if (n < 3) continue;
        const auto premier = lire_entier(champs[0], false, 0, UINT32_MAX);
        const auto nombre = lire_entier(champs[1], false, 0, UINT32_MAX);
        if (!premier || !nombre) continue;
        plages.push_back({static_cast<std::uint32_t>(*premier), static_cast<std::uint32_t>(*nombre), champs[2]});
    }
    return plages;
}

const std::vector<PlageZip>& lire_zones_zip() {
    // The runs point into the embedded text, which lives as long as the program.
    static const auto plages = table_embarquee("zones-zip.txt", lire_texte_zones_zip);
    return plages;
}

OJson zone_rusticite_en_json(const ZoneRusticite& z) {
    OJson j;
    j["zone"] = z.zone;
    j["minimum_f"] = z.minimum_f;
    j["maximum_f"] = z.maximum_f;
    j["code_zip"] = z.code_zip ? OJson(*z.code_zip) : OJson(nullptr);
    j["source"] = calculs::source_en_json(z.source);
    return j;
}

std::optional<std::pair<std::int32_t, std::int32_t>> plage_temperature_zone(std::string_view zone) {
    zone = rogner(zone);
    if (zone.empty() || (zone.back() != 'a' && zone.back() != 'b')) return std::nullopt;
    const auto n = lire_entier(zone.substr(0, zone.size() - 1), true, INT32_MIN, INT32_MAX);
    if (!n || *n < 1 || *n > 13) return std::nullopt;
    const auto bas = static_cast<std::int32_t>(10 * *n - (zone.back() == 'a' ? 70 : 65));
    return std::pair{bas, bas + 5};
}

ZoneRusticite zone_du_code_zip(std::string_view code, const std::vector<PlageZip>& plages) {
    code = rogner(code);
    const bool forme = (code.size() == 5 || (code.size() > 5 && code[5] == '-')) &&
                       std::all_of(code.begin(), code.begin() + std::min<std::size_t>(5, code.size()), chiffre);
    if (!forme) throw Erreur(erreur_zip);
    const auto cinq = code.substr(0, 5);
    const auto n = static_cast<std::uint32_t>(*lire_entier(cinq, false, 0, 99999));
    auto it = std::upper_bound(plages.begin(), plages.end(), n,
                               [](std::uint32_t x, const PlageZip& p) { return x < p.debut; });
    if (it == plages.begin()) throw Erreur(erreur_zip);
    --it;
    if (std::uint64_t{n} >= std::uint64_t{it->debut} + it->nombre) throw Erreur(erreur_zip);
    const auto plage = plage_temperature_zone(it->zone).value_or(std::pair{0, 0});
    return {std::string(it->zone), plage.first, plage.second, std::string(cinq), source_prism()};
}

ZoneRusticite zone_du_code_zip(std::string_view code) { return zone_du_code_zip(code, lire_zones_zip()); }

TableGel lire_texte_table_gel(std::string_view texte) {
    const Json v = lire_json_strict(texte);
    const Objet o(v);
    return {o.texte("extrait_le"), o.liste("zones", lire_gel)};
}

const TableGel& lire_table_gel() {
    static const auto table = table_embarquee("noaa-gel-zones.json", lire_texte_table_gel);
    return table;
}

std::optional<int> jour_de_l_annee(std::string_view texte) {
    const auto tiret = texte.find('-');
    if (tiret == std::string_view::npos) return std::nullopt;
    const auto mois = lire_entier(texte.substr(0, tiret), false, 1, 12);
    const auto jour = lire_entier(texte.substr(tiret + 1), true, 1, INT32_MAX - 334);
    if (!mois || !jour) return std::nullopt;
    return static_cast<int>(jours_avant_mois[*mois - 1] + *jour);
}

std::string date_du_jour(std::int64_t jour) {
    const auto x = static_cast<int>(((jour - 1) % 365 + 365) % 365);
    const int m = mois_du_jour(jour);
    return std::string(mois_en[m]) + " " + std::to_string(x - jours_avant_mois[m] + 1);
}

OJson catalogue_potager_us(const TableGel& table, std::optional<std::string_view> etat,
                           const std::optional<ZoneRusticite>& zone) {
    OJson j;
    j["zones"] = OJson::array();
    for (int n = 1; n <= 13; ++n)
        for (const char* demi : {"a", "b"}) j["zones"].push_back(std::to_string(n) + demi);
    j["mois"] = mois_en;
    const auto* e = etat ? juridiction::etat_us(*etat) : nullptr;
    j["etat"] = e ? OJson(e->code) : OJson(nullptr);
    j["zone"] = zone ? zone_rusticite_en_json(*zone) : OJson(nullptr);
    j["groupes"] = OJson::array();
    for (const auto& g : groupes) j["groupes"].push_back(groupe_en_json(g));
    // No retrieval date for freeze dates that are not there.
    const bool vide = table.zones.empty();
    j["gels_extraits_le"] = vide ? OJson(nullptr) : OJson(table.extrait_le);
    j["source"] = calculs::source_en_json(source_bulletin());
    j["message"] = vide ? OJson(sans_table_gel) : OJson(nullptr);
    return j;
}

OJson calendrier_potager_us(const TableGel& table, std::string_view etat_texte, std::string_view zone_texte,
                            std::uint64_t mois) {
    const auto* etat = juridiction::etat_us(etat_texte);
    if (!etat) throw Erreur("Choose the state of the household (Settings).");
    if (!plage_temperature_zone(zone_texte)) throw Erreur("Unknown hardiness zone: " + extrait_pour_message(zone_texte));
    if (mois < 1 || mois > 12) throw Erreur("Invalid month: " + std::to_string(mois));
    const std::string zone(rogner(zone_texte));

    OJson j;
    j["etat"] = etat->code;
    j["zone"] = zone;
    j["mois"] = mois;
    j["libelle_mois"] = mois_en[mois - 1];
    auto sans_date = OJson::array();
    for (const auto& g : groupes)
        if (g.repere == Repere::aucun) sans_date.push_back(groupe_en_json(g));

    const auto meme_etat = [&](const GelZone& g) {
        return g.etat.size() == etat->code.size() &&
               std::equal(g.etat.begin(), g.etat.end(), etat->code.begin(), [](char a, char b) {
                   const auto bas = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
                   return bas(a) == bas(b);
               });
    };
    const auto ligne = std::find_if(table.zones.begin(), table.zones.end(),
                                    [&](const GelZone& g) { return meme_etat(g) && g.zone == zone; });
    if (ligne == table.zones.end()) {
        j["gel"] = nullptr;
        j["message"] = table.zones.empty()
                           ? std::string(sans_table_gel)
                           : "No NOAA station of " + std::string(etat->nom) + " in zone " + zone +
                                 " has freeze dates every year: Tarvik shows no calendar rather than borrow the dates "
                                 "of another state or zone.";
        j["planter"] = OJson::array();
        j["sans_date"] = std::move(sans_date);
        j["source"] = nullptr;
        j["hypotheses"] = OJson::array();
        return j;
    }
    const auto printemps = jour_de_l_annee(ligne->dernier_gel);
    const auto automne = jour_de_l_annee(ligne->premier_gel);
    if (!printemps || !automne) throw Erreur("freeze dates unreadable for " + ligne->etat + " zone " + ligne->zone);

    auto planter = OJson::array();
    for (const auto& g : groupes) {
        std::int64_t debut = 0, fin = 0;
        if (g.repere == Repere::sans_gel) {
            debut = std::int64_t{*printemps} + 14 + g.ecart[0];
            fin = std::int64_t{*printemps} + 21 + g.ecart[1];
        } else if (g.repere == Repere::premier_gel) {
            debut = std::int64_t{*automne} + g.ecart[0];
            fin = std::int64_t{*automne} + g.ecart[1];
        } else {
            continue;
        }
        if (fin < debut) continue;
        bool touche = false;
        // A window longer than a year touches every month.
        for (std::int64_t d = debut; d <= fin && d < debut + 365 && !touche; ++d)
            touche = mois_du_jour(d) == static_cast<int>(mois - 1);
        if (!touche) continue;
        OJson f;
        f["groupe"] = g.id;
        f["libelle"] = g.libelle;
        f["plantes"] = g.plantes;
        f["periode"] = date_du_jour(debut) + " to " + date_du_jour(fin) + (g.ou_plus_tard ? ", or later" : "");
        f["remarque"] = texte_ou_null(g.remarque);
        f["source"] = calculs::source_en_json(source_bulletin());
        planter.push_back(std::move(f));
    }
    j["gel"] = gel_en_json(*ligne);
    j["message"] = nullptr;
    j["planter"] = std::move(planter);
    j["sans_date"] = std::move(sans_date);
    j["source"] = calculs::source_en_json(source_bulletin());
    j["hypotheses"] = calculs::hypotheses_en_json(hypotheses_gel(*ligne, *printemps, *automne));
    return j;
}

OJson catalogue_potager_uk() {
    const SourceHypothese fsa{"fsa-food-emergencies", "Food Standards Agency: food safety in a power cut and after a flood",
                              2, std::nullopt};
    const std::vector<Consigne> apres_inondation = {
        {"Throw away any home-grown produce that has been in contact with flood water.",
         {fsa, "throw away any produce that has come into contact with flood water"}},
        {"Produce that grew above the flood water line, such as fruit on trees, may have been splashed: cook it before "
         "eating.",
         {fsa, "produce that has been growing above the flood water line, such as fruit on trees may have been "
               "contaminated through splashing, so it is advisable to cook this before eating"}},
        {"Washing and peeling the produce also reduces the risk.",
         {fsa, "washing and peeling produce will also reduce the risk"}},
        {"For more information, ask the food safety team at your council.",
         {fsa, "If you need any more information, speak to the Food safety team at your local authority."}},
    };
    OJson j;
    j["message_calendrier"] =
        "Tarvik shows no sowing and planting calendar for the United Kingdom: no open British source gives one that "
        "Tarvik may reuse, and the French and US calendars do not apply here.";
    j["message_surface"] =
        "Tarvik does not estimate a growing area for the United Kingdom: the yields it would use come from French "
        "market gardens, and no open British source gives yields for home gardens.";
    j["apres_inondation"] = consignes_en_json(apres_inondation);
    return j;
}

}  // namespace tarvik::potager
