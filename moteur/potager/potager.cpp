// The French kitchen-garden planner over the Pépinière-Mesclun base.
#include "moteur/potager/potager.h"

#include <algorithm>
#include <cmath>

#include "moteur/commun/erreur.h"
#include "moteur/commun/json_strict.h"
#include "moteur/commun/texte.h"
#include "moteur/potager/lecture.h"

namespace tarvik::potager {

namespace {

using Json = nlohmann::json;
using OJson = nlohmann::ordered_json;
using calculs::NatureHypothese;
using calculs::SourceConstante;

constexpr std::string_view libelle_base = "INRAE, base de données Pépinière-Mesclun (maraîchage, Nord-Ouest)";
constexpr std::string_view noms_mois[] = {"Janvier", "Février", "Mars",      "Avril",   "Mai",      "Juin",
                                          "Juillet", "Août",    "Septembre", "Octobre", "Novembre", "Décembre"};
constexpr int jours_avant_mois[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

// Month 0-11 of a day 1-365 of the 365-day year.
int mois_du_jour(int jour) {
    int m = 11;
    while (m > 0 && jours_avant_mois[m] >= jour) --m;
    return m;
}

std::uint16_t mois_de_la_semaine(std::uint64_t k) {
    const int p = static_cast<int>((k - 1) % 52);
    std::uint16_t masque = 0;
    for (int j = 7 * p + 1; j <= 7 * p + 7; ++j) masque |= static_cast<std::uint16_t>(1u << mois_du_jour(j));
    return masque;
}

Semaines lire_semaines(const Json& v) {
    if (!v.is_array() || v.size() != 2) throw Erreur("paire de semaines attendue");
    Semaines s{};
    for (std::size_t i = 0; i < 2; ++i) {
        if (!v[i].is_number_unsigned() || v[i].get<std::uint64_t>() > UINT32_MAX)
            throw Erreur("numéro de semaine attendu");
        s[i] = static_cast<std::uint32_t>(v[i].get<std::uint64_t>());
    }
    return s;
}

Cycle lire_cycle(const Json& v) {
    const Objet o(v);
    Cycle c;
    c.abri = o.booleen("abri");
    c.implantation = o.texte("implantation");
    c.semaines_implantation = o.dans("semaines_implantation", lire_semaines);
    c.semaines_recolte = o.dans("semaines_recolte", lire_semaines);
    c.ligne = o.texte("ligne");
    return c;
}

Rendement lire_rendement(const Json& v) {
    const Objet o(v);
    return {o.nombre("min"), o.nombre("max"), o.texte("unite"), o.texte("ligne")};
}

Legume lire_legume(const Json& v) {
    const Objet o(v);
    Legume l;
    l.nom = o.texte("nom");
    l.famille = o.texte_ou_null("famille");
    if (o.ou_null("rendement")) l.rendement = o.dans("rendement", lire_rendement);
    l.cycles = o.liste("cycles", lire_cycle);
    l.section = o.entier_ou_null("section");
    return l;
}

SourceHypothese source_legume(const Legume& l) {
    return {"pepiniere-mesclun", std::string(libelle_base),
            l.section ? std::optional<std::int64_t>(*l.section) : std::nullopt, std::nullopt};
}

SourceHypothese source_base() { return {"pepiniere-mesclun", std::string(libelle_base), 1, std::nullopt}; }

constexpr SourceConstante source_ce{"ce-fruits-legumes", "Commission européenne, repères de consommation de fruits et légumes", 3};

struct Zone {
    std::string_view id, libelle, reperes;
    bool calendrier;
};
constexpr Zone zones[] = {
    {"nord-ouest", "Nord-Ouest océanique", "Bretagne, Pays de la Loire, Normandie et régions voisines", true},
    {"nord-est", "Nord-Est continental", "Grand Est, Bourgogne-Franche-Comté", false},
    {"sud", "Sud méditerranéen", "Provence, Languedoc, Roussillon, Corse, basse vallée du Rhône", false},
    {"montagne", "Montagne", "Alpes, Pyrénées, Massif central, Jura, Vosges", false},
};

constexpr std::string_view texte_n =
    "Aucune source ouverte et réutilisable ne donne de calendrier pour cette zone. Tarvik n'en affiche pas plutôt "
    "que de décaler celui du Nord-Ouest : ses dates ne valent pas ici.";
constexpr std::string_view texte_i =
    "La base Pépinière-Mesclun (INRAE, Licence Ouverte) couvre cette zone, mais ses données ne sont pas encore "
    "importées dans Tarvik (scripts/potager).";

constexpr std::string_view sans_rendements =
    "Les rendements de la base Pépinière-Mesclun ne sont pas encore importés dans Tarvik.";

// A yield the area estimate can use: kilograms per m², a range above zero.
bool rendement_retenu(const Rendement& r) { return r.unite == "kg/m²" && r.min > 0 && r.max >= r.min; }

bool rendements_presents(const BasePotager& base) {
    return std::any_of(base.legumes.begin(), base.legumes.end(),
                       [](const Legume& l) { return l.rendement && rendement_retenu(*l.rendement); });
}

OJson zone_en_json(const Zone& z, const BasePotager& base) {
    OJson j;
    j["id"] = z.id;
    j["libelle"] = z.libelle;
    j["reperes"] = z.reperes;
    j["couverte"] = z.calendrier && !base.legumes.empty();
    return j;
}

OJson entrees_en_json(const std::vector<EntreeCalendrier>& entrees) {
    auto liste = OJson::array();
    for (const auto& e : entrees) {
        OJson j;
        j["legume"] = e.legume;
        j["famille"] = calculs::texte_json(e.famille);
        j["abri"] = e.abri;
        j["periodes"] = e.periodes;
        j["source"] = calculs::source_en_json(e.source);
        liste.push_back(std::move(j));
    }
    return liste;
}

}  // namespace

BasePotager lire_texte_base_potager(std::string_view texte) {
    const Json v = lire_json_strict(texte);
    const Objet o(v);
    return {o.texte("extrait_le"), o.texte("version"), o.liste("legumes", lire_legume)};
}

const BasePotager& lire_base_potager() {
    static const auto base = table_embarquee("pepiniere-mesclun.json", lire_texte_base_potager);
    return base;
}

std::uint16_t mois_de_la_plage(std::uint32_t w, std::uint32_t c) {
    // Week 0 counts as week 1 at either end, as in the range's text.
    if (w == 0) w = 1;
    if (c == 0) c = 1;
    const std::uint64_t fin = c < w ? std::uint64_t{c} + 52 : c;
    const std::uint64_t debut = w;
    const std::uint64_t e = std::min(fin, debut + 52);
    std::uint16_t masque = 0;
    for (std::uint64_t k = debut; k <= e && masque != 0xFFF; ++k) masque |= mois_de_la_semaine(k);
    return masque;
}

std::string texte_semaines(std::uint32_t a, std::uint32_t b) {
    const int c = a == 0 ? 0 : static_cast<int>((a - 1) % 52);
    const int e = b == 0 ? 0 : static_cast<int>((b - 1) % 52);
    const auto debut = noms_mois[mois_du_jour(7 * c + 1)];
    const auto fin = noms_mois[mois_du_jour(7 * e + 7)];
    const std::string mois = debut == fin ? std::string(debut) : std::string(debut) + " à " + std::string(fin);
    const std::string suite = b > 52 ? " de l'année suivante" : "";
    if (a == b) return "semaine " + std::to_string(c + 1) + suite + " (" + mois + ")";
    return "semaines " + std::to_string(a) + " à " + std::to_string(e + 1) + suite + " (" + mois + ")";
}

std::vector<EntreeCalendrier> entrees_calendrier(const BasePotager& base, unsigned mois, std::optional<bool> abri,
                                                 Operation operation) {
    const auto bit = static_cast<std::uint16_t>(1u << (mois - 1));
    std::vector<EntreeCalendrier> entrees;
    for (const auto& legume : base.legumes) {
        for (const bool sous_abri : {false, true}) {
            if (abri && *abri != sous_abri) continue;
            std::vector<std::string> periodes;
            for (const auto& cycle : legume.cycles) {
                if (cycle.abri != sous_abri) continue;
                const bool convient = operation == Operation::recolter ||
                                      cycle.implantation == (operation == Operation::semer ? "semis" : "plantation");
                if (!convient) continue;
                const auto& s = operation == Operation::recolter ? cycle.semaines_recolte : cycle.semaines_implantation;
                if (mois_de_la_plage(s[0], s[1]) & bit) periodes.push_back(texte_semaines(s[0], s[1]));
            }
            if (periodes.empty()) continue;
            // std::string compares as unsigned bytes: the UTF-8 byte order.
            std::sort(periodes.begin(), periodes.end());
            periodes.erase(std::unique(periodes.begin(), periodes.end()), periodes.end());
            entrees.push_back({legume.nom, legume.famille, sous_abri, std::move(periodes), source_legume(legume)});
        }
    }
    return entrees;
}

HypotheseCalcul hypothese_potager(const DefinitionHypothese& definition) {
    auto h = calculs::hypothese_calcul(definition);
    if (h.nature != NatureHypothese::sourcee || !h.source) return h;
    const auto& s = *h.source;
    if (!s.page) {
        h.reference = s.libelle;
    } else {
        const bool section = s.document == "pepiniere-mesclun" || s.document == "ce-fruits-legumes" ||
                             s.document == "arrete-plantes-toxiques-2020" || s.document == "wikipedia-confusions-plantes";
        const char* separateur = section ? ", section " : s.document == "tarvik-preparation" ? ", fiche " : ", p. ";
        h.reference = s.libelle + separateur + std::to_string(*s.page);
    }
    return h;
}

double mediane(std::vector<double> valeurs) {
    if (valeurs.empty()) return 0;
    std::sort(valeurs.begin(), valeurs.end());
    const std::size_t n = valeurs.size();
    return n % 2 ? valeurs[n / 2] : (valeurs[n / 2 - 1] + valeurs[n / 2]) / 2;
}

namespace definitions {
const DefinitionHypothese semaines_en_mois{
    std::nullopt, "semaines-en-mois",
    "Passage des semaines de la base aux mois : la semaine n couvre les jours 7n - 6 à 7n de l'année", "jours", 7,
    std::nullopt,
    "La base donne des fourchettes de semaines ; un légume est affiché pour chaque mois que touche sa fourchette. "
    "Une fourchette à cheval sur deux mois apparaît dans les deux.",
    NatureHypothese::choix};
const DefinitionHypothese portions_fruits_legumes{
    source_ce, "portions-fruits-legumes", "Fruits et légumes par personne et par jour, au moins", "portions/j", 5,
    "At least 5 portions of fruit and vegetables per day.",
    "Repère français pour les adultes (Santé publique France, 2019), repris par la Commission européenne. Il compte "
    "fruits et légumes ensemble : Tarvik le compte entièrement en légumes du potager.",
    NatureHypothese::sourcee};
const DefinitionHypothese portion_fruits_legumes{
    source_ce, "portion-fruits-legumes", "Taille d'une portion de fruits ou de légumes", "g", 80,
    "The recommended serving sizes are 80 g to 100 g.",
    "Tarvik retient le bas de la fourchette : 5 portions de 80 g, soit 400 g par personne et par jour.",
    NatureHypothese::sourcee};
const DefinitionHypothese personnes_potager{
    std::nullopt, "personnes-potager", "Personnes comptées : adultes, enfants et bébés du foyer, animaux exclus", "", 1,
    std::nullopt, "Le repère vaut pour les adultes : l'appliquer aux enfants et aux bébés majore la surface.",
    NatureHypothese::choix};
const DefinitionHypothese rendement_retenu{
    std::nullopt, "rendement-retenu",
    "Rendement retenu : médiane des bas et des hauts de fourchette des légumes dont le rendement potentiel est donné "
    "en kg/m², en agriculture biologique",
    "kg/m²", 0, std::nullopt,
    "Rendements de maraîchers professionnels, par m² de planche cultivée, allées non comprises. Un jardin familial "
    "produit souvent moins. Un m² qui porte deux cultures dans l'année n'est compté qu'une fois : la surface est "
    "alors surestimée. L'agriculture biologique est retenue car un jardin d'amateur se cultive sans pesticides de "
    "synthèse.",
    NatureHypothese::choix};
}  // namespace definitions

OJson catalogue_potager(const BasePotager& base) {
    OJson j;
    j["zones"] = OJson::array();
    for (const auto& z : zones) j["zones"].push_back(zone_en_json(z, base));
    j["mois"] = OJson::array();
    for (auto m : noms_mois) j["mois"].push_back(m);
    j["non_couverte"] = texte_n;
    j["legumes"] = base.legumes.size();
    std::size_t cycles = 0;
    for (const auto& l : base.legumes) cycles += l.cycles.size();
    j["cycles"] = cycles;
    j["version"] = base.version;
    j["extrait_le"] = base.extrait_le;
    j["source"] = calculs::source_en_json(source_base());
    std::vector<HypotheseCalcul> h;
    for (const auto* d : {&definitions::semaines_en_mois, &definitions::portions_fruits_legumes,
                          &definitions::portion_fruits_legumes, &definitions::personnes_potager,
                          &definitions::rendement_retenu})
        h.push_back(hypothese_potager(*d));
    j["hypotheses"] = calculs::hypotheses_en_json(h);
    // Said before an estimate is asked: the base is there, its yields are not.
    j["message_surface"] = rendements_presents(base) ? OJson(nullptr) : OJson(sans_rendements);
    return j;
}

OJson calendrier_potager(const BasePotager& base, std::string_view id, std::uint64_t mois, std::optional<bool> abri) {
    const auto zone = std::find_if(std::begin(zones), std::end(zones), [&](const Zone& z) { return z.id == id; });
    if (zone == std::end(zones)) throw Erreur("zone climatique inconnue : " + extrait_pour_message(id));
    const bool couverte = zone->calendrier && !base.legumes.empty();
    if (mois < 1 || mois > 12) throw Erreur("mois invalide : " + std::to_string(mois));
    OJson j;
    j["zone"] = zone_en_json(*zone, base);
    j["mois"] = mois;
    j["libelle_mois"] = noms_mois[mois - 1];
    if (couverte) {
        const auto m = static_cast<unsigned>(mois);
        j["message"] = nullptr;
        j["semer"] = entrees_en_json(entrees_calendrier(base, m, abri, Operation::semer));
        j["planter"] = entrees_en_json(entrees_calendrier(base, m, abri, Operation::planter));
        j["recolter"] = entrees_en_json(entrees_calendrier(base, m, abri, Operation::recolter));
        j["source"] = calculs::source_en_json(source_base());
        j["hypotheses"] = calculs::hypotheses_en_json({hypothese_potager(definitions::semaines_en_mois)});
    } else {
        j["message"] = zone->id == "nord-ouest" ? texte_i : texte_n;
        j["semer"] = OJson::array();
        j["planter"] = OJson::array();
        j["recolter"] = OJson::array();
        j["source"] = nullptr;
        j["hypotheses"] = OJson::array();
    }
    return j;
}

OJson surface_potager(const BasePotager& base, const std::vector<foyer::Membre>& membres, double part) {
    const auto personnes = static_cast<std::int64_t>(
        std::count_if(membres.begin(), membres.end(), [](const foyer::Membre& m) { return m.categorie != "animal"; }));
    if (!(part > 0 && part <= 1)) throw Erreur("la part à produire doit être comprise entre 0 et 100 %");

    auto legumes = OJson::array();
    std::vector<double> bas, hauts;
    for (const auto& l : base.legumes) {
        if (!l.rendement) continue;
        const auto& r = *l.rendement;
        const bool retenu = rendement_retenu(r);
        if (retenu) {
            bas.push_back(r.min);
            hauts.push_back(r.max);
        }
        OJson j;
        j["legume"] = l.nom;
        j["min"] = calculs::nombre_json(r.min);
        j["max"] = calculs::nombre_json(r.max);
        j["unite"] = r.unite;
        j["retenu"] = retenu;
        j["source"] = calculs::source_en_json(source_legume(l));
        legumes.push_back(std::move(j));
    }
    if (bas.empty()) throw Erreur(std::string(sans_rendements));

    const double rendement_bas = mediane(bas);
    const double rendement_haut = mediane(hauts);
    const double besoin = part * (static_cast<double>(personnes) * 146);
    const double surface_min = besoin / rendement_haut;
    const double surface_max = besoin / rendement_bas;
    using calculs::nombre_court;

    auto rendement = hypothese_potager(definitions::rendement_retenu);
    rendement.valeur = rendement_bas;
    rendement.source = source_base();
    rendement.remarque = nombre_court(rendement_bas, 2) + " à " + nombre_court(rendement_haut, 2) + " kg/m², d'après " +
                         std::to_string(bas.size()) + " légumes de la base (tableau des rendements). " +
                         std::string(*definitions::rendement_retenu.remarque);

    OJson j;
    j["personnes"] = personnes;
    j["part"] = calculs::nombre_json(part);
    j["besoin_kg_par_an"] = calculs::nombre_json(besoin);
    j["rendement_bas"] = calculs::nombre_json(rendement_bas);
    j["rendement_haut"] = calculs::nombre_json(rendement_haut);
    j["surface_min_m2"] = calculs::nombre_json(surface_min);
    j["surface_max_m2"] = calculs::nombre_json(surface_max);
    j["legumes"] = std::move(legumes);
    j["formules"] = {
        "Besoin par personne = " + nombre_court(5, 0) + " portions x " + nombre_court(80, 0) + " g x 365 jours = " +
            nombre_court(146, 0) + " kg par an",
        "Besoin du foyer = " + std::to_string(personnes) + " personne(s) x " + nombre_court(146, 0) + " kg x " +
            nombre_court(part * 100, 0) + " % = " + nombre_court(besoin, 0) + " kg par an",
        "Surface = " + nombre_court(besoin, 0) + " kg / " + nombre_court(rendement_haut, 2) + " à " +
            nombre_court(rendement_bas, 2) + " kg/m² = " + nombre_court(surface_min, 0) + " à " +
            nombre_court(surface_max, 0) + " m² cultivés",
    };
    j["hypotheses"] = calculs::hypotheses_en_json({hypothese_potager(definitions::portions_fruits_legumes),
                                                   hypothese_potager(definitions::portion_fruits_legumes),
                                                   hypothese_potager(definitions::personnes_potager), rendement});
    return j;
}

}  // namespace tarvik::potager
