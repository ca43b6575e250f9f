// The assumption vocabulary of the calculators and the shared definitions.
#include "moteur/calculs/hypotheses.h"

#include <cmath>

#include "moteur/commun/nombres.h"

namespace tarvik::calculs {

namespace {

using N = NatureHypothese;
using Src = SourceConstante;

constexpr std::string_view fiches = "Tarvik, fiches de préparation";
constexpr std::string_view guides_us = "Tarvik Preparedness Guides";
constexpr std::string_view guides_uk = "Tarvik Preparedness Guides (UK)";
constexpr std::string_view pvgis = "JRC, PVGIS 5 user manual";

struct Separateurs {
    std::string_view document, fr, us, uk;
};
constexpr Separateurs separateurs[] = {
    {"tarvik-preparation", ", fiche ", ", fiche ", ", p. "},
    {"tarvik-preparedness-us", ", p. ", ", guide ", ", p. "},
    {"tarvik-preparedness-uk", ", p. ", ", p. ", ", Guide "},
    {"pvgis-manuel", ", section ", ", section ", ", section "},
    {"pvgis-ensoleillement", ", section ", ", section ", ", p. "},
    {"nrel-ensoleillement", ", p. ", ", section ", ", p. "},
    {"cdc-emergency", ", p. ", ", section ", ", p. "},
    {"senat-poids-cartables", ", section ", ", section ", ", p. "},
};

std::string_view separateur(std::string_view document, Territoire territoire) {
    for (const auto& s : separateurs)
        if (s.document == document)
            return territoire == Territoire::france ? s.fr : territoire == Territoire::etats_unis ? s.us : s.uk;
    return ", p. ";
}

struct Traduction {
    std::string_view cle, libelle;
    std::optional<std::string_view> remarque;
};

constexpr std::string_view remarque_fenetre =
    "Rate = quantity taken out of supplies over the period, divided by the number of days since it was first taken out.";
constexpr std::string_view remarque_plomb =
    "Cut-off threshold: the charge does not go below 40% of a full charge, so 60% of the rated capacity is usable "
    "(1 − 0.4).";
constexpr std::string_view remarque_lithium =
    "Lithium iron phosphate is a lithium-ion battery. 20% cut-off threshold, given as an example by the manual: 80% "
    "of the rated capacity is usable (1 − 0.2). The manufacturer's instructions prevail.";

constexpr Traduction traductions_us[] = {
    {"eau-animal", "Water for a pet, per kilogram of body weight per day", std::nullopt},
    {"fenetre-medicaments", "Period over which the rate at which a medicine is used is measured", remarque_fenetre},
    {"alerte-peremption", "Time before expiration from which a medicine is flagged", std::nullopt},
    {"rendement-installation", "Overall efficiency of an off-grid solar system (battery, inverter and aging included)",
     "The battery and inverter efficiencies are included in this figure: they are not applied a second time when "
     "sizing the panels. PVWatts does not model batteries: this figure still comes from the PVGIS manual."},
    {"rendement-onduleur", "Inverter efficiency",
     "Only applies to 120 V appliances plugged into an inverter, for the battery capacity. The inverter efficiencies "
     "found (98% stated for grid-tied inverters, JRC 2020) do not apply to small off-grid inverters."},
    {"profondeur-plomb", "Allowed depth of discharge, lead-acid battery", remarque_plomb},
    {"profondeur-lithium", "Allowed depth of discharge, lithium iron phosphate battery", remarque_lithium},
    {"poids-sac-enfant", "Weight of a bag carried by a child, at most, as a share of the child's weight",
     "Benchmark of the French Ministry of Education for school bags (note of October 26, 1995), applied to a "
     "child's go-bag. No U.S. source found yet, and no open source gives a benchmark for adults."},
};

constexpr Traduction traductions_uk[] = {
    {"fenetre-medicaments", "Period over which the rate at which a medicine is used is measured", remarque_fenetre},
    {"alerte-peremption", "Time before the expiry date from which a medicine is flagged", std::nullopt},
    {"rendement-installation", "Overall efficiency of an off-grid solar system (battery, inverter and ageing included)",
     "The battery and inverter efficiencies are included in this figure: they are not applied a second time when "
     "sizing the panels."},
    {"rendement-onduleur", "Inverter efficiency",
     "Only applies to 230 V appliances plugged into an inverter, for the battery capacity. No source in Tarvik gives "
     "the efficiency of small off-grid inverters: enter the one in the manufacturer's instructions."},
    {"profondeur-plomb", "Allowed depth of discharge, lead-acid battery", remarque_plomb},
    {"profondeur-lithium", "Allowed depth of discharge, lithium iron phosphate battery", remarque_lithium},
};

std::string remplacer_tout(std::string texte, std::string_view de, std::string_view par) {
    for (std::size_t i = texte.find(de); i != std::string::npos; i = texte.find(de, i + par.size()))
        texte.replace(i, de.size(), par);
    return texte;
}

std::string nombre_fixe(double valeur, int decimales) {
    std::string texte = chiffres_fixes(valeur, decimales);
    if (texte.find('.') != std::string::npos) {
        while (texte.back() == '0') texte.pop_back();
        if (texte.back() == '.') texte.pop_back();
    }
    // A value that rounds to zero from below is still zero.
    if (texte == "-0") texte = "0";
    return texte;
}

std::optional<std::string> optionnel(const std::optional<std::string_view>& v) {
    return v ? std::optional<std::string>(std::string(*v)) : std::nullopt;
}

}  // namespace

std::string etiquette_hypothese(NatureHypothese nature, const std::optional<SourceHypothese>& source,
                                Territoire territoire) {
    const bool fr = territoire == Territoire::france;
    switch (nature) {
        case N::choix: return fr ? "choix de calcul de Tarvik" : "Tarvik calculation choice";
        case N::saisie: return fr ? "valeur saisie" : "entered value";
        case N::a_sourcer: break;
        case N::sourcee:
            if (!source) break;
            if (source->article) return source->libelle + ", art. " + *source->article;
            if (source->page)
                return source->libelle + std::string(separateur(source->document, territoire)) +
                       std::to_string(*source->page);
            return source->libelle;
    }
    return fr ? "hypothèse de calcul, à sourcer" : "calculation assumption, source needed";
}

HypotheseCalcul hypothese_calcul(const DefinitionHypothese& d) {
    HypotheseCalcul h;
    h.cle = d.cle;
    h.libelle = d.libelle;
    h.valeur = d.valeur;
    h.unite = d.unite;
    h.nature = d.nature;
    if (d.source) h.source = SourceHypothese{std::string(d.source->document), std::string(d.source->libelle), d.source->page, std::nullopt};
    h.citation = optionnel(d.citation);
    h.remarque = optionnel(d.remarque);
    h.reference = etiquette_hypothese(h.nature, h.source);
    return h;
}

HypotheseCalcul traduire_hypothese(HypotheseCalcul h, Territoire territoire) {
    if (territoire == Territoire::france) return h;
    const auto traduire = [&](const auto& table) {
        for (const auto& t : table) {
            if (t.cle != h.cle) continue;
            h.libelle = t.libelle;
            if (h.nature != N::saisie) h.remarque = optionnel(t.remarque);
            return;
        }
    };
    if (territoire == Territoire::etats_unis) traduire(traductions_us);
    else traduire(traductions_uk);
    h.unite = remplacer_tout(remplacer_tout(std::move(h.unite), "/j", "/day"), "jours", "days");
    h.reference = etiquette_hypothese(h.nature, h.source, territoire);
    return h;
}

HypotheseCalcul hypothese_territoire(const DefinitionHypothese& definition, Territoire territoire) {
    return traduire_hypothese(hypothese_calcul(definition), territoire);
}

ValeurHypothese valeur_hypothese_territoire(const DefinitionHypothese& definition, Territoire territoire,
                                            std::optional<double> saisie) {
    const HypotheseCalcul proposee = hypothese_territoire(definition, territoire);
    if (!saisie) return {definition.valeur, proposee};
    HypotheseCalcul h = hypothese_calcul(definition);
    h.valeur = *saisie;
    h.nature = N::saisie;
    h.source.reset();
    h.citation.reset();
    h.reference = etiquette_hypothese(N::saisie, std::nullopt);
    h = traduire_hypothese(std::move(h), territoire);
    h.remarque = territoire == Territoire::france
                     ? "Valeur proposée par Tarvik : " + nombre_court(definition.valeur, 3) + " (" + proposee.reference + ")."
                     : "Value suggested by Tarvik: " + nombre_court_en(definition.valeur, 3) + " (" + proposee.reference + ").";
    return {*saisie, std::move(h)};
}

std::string nombre_court_en(double valeur, int decimales) { return nombre_fixe(valeur, decimales); }

std::string nombre_court(double valeur, int decimales) {
    std::string texte = nombre_fixe(valeur, decimales);
    for (char& c : texte)
        if (c == '.') c = ',';
    return texte;
}

SourceHypothese source_fiche(std::int64_t page) {
    return {"tarvik-preparation", std::string(fiches), page, std::nullopt};
}
SourceHypothese source_guide_uk(std::int64_t page) {
    return {"tarvik-preparedness-uk", std::string(guides_uk), page, std::nullopt};
}

std::string_view nom_nature(NatureHypothese nature) {
    switch (nature) {
        case N::sourcee: return "sourcee";
        case N::a_sourcer: return "a_sourcer";
        case N::choix: return "choix";
        case N::saisie: return "saisie";
    }
    return "choix";
}

nlohmann::ordered_json source_en_json(const std::optional<SourceHypothese>& source) {
    if (!source) return nullptr;
    nlohmann::ordered_json j;
    j["document"] = source->document;
    j["libelle"] = source->libelle;
    j["page"] = source->page ? nlohmann::ordered_json(*source->page) : nlohmann::ordered_json(nullptr);
    j["article"] = source->article ? nlohmann::ordered_json(*source->article) : nlohmann::ordered_json(nullptr);
    return j;
}

nlohmann::ordered_json hypothese_en_json(const HypotheseCalcul& h) {
    nlohmann::ordered_json j;
    j["cle"] = h.cle;
    j["libelle"] = h.libelle;
    j["valeur"] = nombre_json(h.valeur);
    j["unite"] = h.unite;
    j["nature"] = nom_nature(h.nature);
    j["reference"] = h.reference;
    j["source"] = source_en_json(h.source);
    j["citation"] = texte_json(h.citation);
    j["remarque"] = texte_json(h.remarque);
    return j;
}

nlohmann::ordered_json hypotheses_en_json(const std::vector<HypotheseCalcul>& hypotheses) {
    auto liste = nlohmann::ordered_json::array();
    for (const auto& h : hypotheses) liste.push_back(hypothese_en_json(h));
    return liste;
}

nlohmann::ordered_json nombre_json(double valeur) {
    return std::isfinite(valeur) ? nlohmann::ordered_json(valeur) : nlohmann::ordered_json(nullptr);
}
nlohmann::ordered_json texte_json(const std::optional<std::string>& texte) {
    return texte ? nlohmann::ordered_json(*texte) : nlohmann::ordered_json(nullptr);
}
nlohmann::ordered_json nombre_json(const std::optional<double>& valeur) {
    return valeur ? nombre_json(*valeur) : nlohmann::ordered_json(nullptr);
}

namespace definitions {

namespace {

constexpr DefinitionHypothese eau_fr{
    Src{"tarvik-preparation", fiches, 3},
    "eau-personne",
    "Eau de boisson par personne et par jour (adulte, enfant ou bébé)",
    "L/j",
    2,
    "Gardez au moins 6 litres d'eau potable par personne, soit 2 litres par jour pendant 3 jours.",
    "La fiche demande de compter davantage par forte chaleur, sans donner de chiffre.",
    N::sourcee};
constexpr DefinitionHypothese eau_us{
    Src{"cdc-emergency", "CDC, emergency preparedness and response pages", 2},
    "eau-personne",
    "Drinking water per person per day (adult, child or baby)",
    "L/day",
    litres_par_gallon_us,
    "Store at least 1 gallon of water per person, per day for 3 days.",
    "One U.S. gallon is 3.785 liters. The CDC adds: “Try to store a 2-week supply if possible.” Store more for "
    "children, nursing mothers, people who are sick, and in hot weather (Tarvik Preparedness Guides, guide 3).",
    N::sourcee};
constexpr DefinitionHypothese eau_uk{
    Src{"tarvik-preparedness-uk", guides_uk, 3},
    "eau-personne",
    "Drinking water per person per day (adult, child or baby)",
    "L/day",
    3,
    "3 litres per person per day for drinking",
    "For drinking alone, for 3 days. Be Ready adds that more is needed for cooking and washing, and extra water for "
    "baby formula, medical devices and pets, without giving an amount (Guide 3).",
    N::sourcee};
constexpr DefinitionHypothese rotation_fr{
    Src{"tarvik-preparation", fiches, 2},
    "rotation",
    "Ordre de consommation : ce qui périme le plus tôt d'abord ; ce qui périme avant d'être consommé ne compte pas",
    "",
    1,
    "Consommez d'abord ce qui périme le plus tôt et remplacez-le aussitôt : la réserve se renouvelle sans rien "
    "perdre.",
    std::nullopt,
    N::sourcee};
constexpr DefinitionHypothese rotation_us{
    Src{"tarvik-preparedness-us", guides_us, 2},
    "rotation",
    "Order of use: what expires first goes first; anything that expires before it can be used is not counted",
    "",
    1,
    "Rotate your food: use it before it goes bad, replace it with fresh supplies, and put new items at the back and "
    "older ones in front.",
    std::nullopt,
    N::sourcee};
constexpr DefinitionHypothese rotation_uk{
    std::nullopt,
    "rotation",
    "Order of use: what expires first is used first; anything that expires before it can be used is not counted",
    "",
    1,
    std::nullopt,
    "The UK guides ask you to check expiry dates every six months and swap out items that need replacing (Guide 2), "
    "without setting an order of use: this order is the method Tarvik uses for the calculation.",
    N::choix};

}  // namespace

const DefinitionHypothese& eau_personne(Territoire territoire) {
    return territoire == Territoire::france ? eau_fr : territoire == Territoire::etats_unis ? eau_us : eau_uk;
}
const DefinitionHypothese& rotation(Territoire territoire) {
    return territoire == Territoire::france ? rotation_fr : territoire == Territoire::etats_unis ? rotation_us : rotation_uk;
}

const DefinitionHypothese eau_animal{
    std::nullopt, "eau-animal", "Eau d'un animal, par kilo de poids et par jour", "L/kg/j", 0.06,
    std::nullopt, std::nullopt, N::a_sourcer};
const DefinitionHypothese nourriture_jours{
    Src{"tarvik-preparedness-uk", guides_uk, 4},
    "nourriture-jours",
    "Non-perishable food to keep at home",
    "days",
    3,
    "Keep non-perishable food for 3 days that does not need refrigeration or cooking",
    "The UK guides count food in days, not in kcal. No UK source in Tarvik gives a daily food energy figure, so food "
    "needs are not calculated in kcal for the UK.",
    N::sourcee};
const DefinitionHypothese fenetre_medicaments{
    std::nullopt,
    "fenetre-medicaments",
    "Période sur laquelle le rythme de consommation d'un médicament est mesuré",
    "jours",
    30,
    std::nullopt,
    "Rythme = quantité sortie du stock sur la période, divisée par le nombre de jours depuis la première sortie.",
    N::choix};
const DefinitionHypothese alerte_peremption{
    std::nullopt, "alerte-peremption", "Délai avant péremption à partir duquel un médicament est signalé", "jours", 30,
    std::nullopt, std::nullopt, N::choix};
const DefinitionHypothese rendement_installation{
    Src{"pvgis-manuel", pvgis, 6},
    "rendement-installation",
    "Rendement global d'une installation solaire autonome (batterie, onduleur et vieillissement compris)",
    "",
    0.67,
    "In this case, we use a value a performance ratio of the whole off-grid system of 0.67. This may be conservative "
    "estimation, but it is intended to include losses from the performance of the battery, the inverter and "
    "degradation of the different system components",
    "Le rendement de la batterie et celui de l'onduleur sont compris dans ce chiffre : ils ne sont pas appliqués une "
    "seconde fois au calcul des panneaux.",
    N::sourcee};
const DefinitionHypothese rendement_onduleur{
    std::nullopt,
    "rendement-onduleur",
    "Rendement de l'onduleur",
    "",
    0.9,
    std::nullopt,
    "Ne s'applique qu'aux appareils en 230 V branchés sur un onduleur, pour la capacité de la batterie. Les rendements "
    "d'onduleurs trouvés (98 % déclarés pour les onduleurs raccordés au réseau, JRC 2020) ne valent pas pour les "
    "petits onduleurs autonomes.",
    N::a_sourcer};
const DefinitionHypothese profondeur_plomb{
    Src{"pvgis-manuel", pvgis, 6},
    "profondeur-plomb",
    "Profondeur de décharge admise, batterie au plomb",
    "",
    0.6,
    "The default value is 40% (corresponding to lead-acid battery technology).",
    "Seuil de coupure : la charge ne descend pas sous 40 % de la charge complète, soit 60 % de la capacité nominale "
    "utilisables (1 − 0,4).",
    N::sourcee};
const DefinitionHypothese profondeur_lithium{
    Src{"pvgis-manuel", pvgis, 6},
    "profondeur-lithium",
    "Profondeur de décharge admise, batterie lithium fer phosphate",
    "",
    0.8,
    "For Li-ion batteries the user can set a lower cut-off e.g. 20%.",
    "Le lithium fer phosphate est une batterie lithium-ion. Seuil de coupure de 20 %, donné en exemple par le manuel : "
    "80 % de la capacité nominale utilisables (1 − 0,2). La notice du fabricant fait foi.",
    N::sourcee};
const DefinitionHypothese poids_sac_enfant{
    Src{"senat-poids-cartables",
        "Sénat, question écrite n° 36284, réponse du ministère de l'Éducation nationale (2002)", 2},
    "poids-sac-enfant",
    "Poids d'un sac porté par un enfant, au plus, en part de son poids",
    "",
    0.1,
    "réduire le poids des cartables qui ne devrait pas dépasser 10 % du poids moyen des élèves",
    "Repère de la note de service « poids des cartables » de l'Éducation nationale (26 octobre 1995), appliqué au sac "
    "d'évacuation d'un enfant. Aucune source ouverte ne donne de repère pour l'adulte : le poids que peut porter un "
    "adulte reste à sourcer.",
    N::sourcee};

}  // namespace definitions

}  // namespace tarvik::calculs
