/*
 * Collects the values that the cited excerpts give for a subject and reports the subjects on which
 * two documents cannot be reconciled. One collector reads medicine doses and the other boiling
 * times, both into a single list of Releve; ecarts_de_doses then groups that list by subject and
 * by document and compares the ranges. Doses are first converted to a common unit per family, so
 * that grams meet milligrams. The groups point into the list, which must be complete before
 * grouping starts, and the records point to the caller's passages.
 */
#include "moteur/doses/ecarts_doses.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>

#include "moteur/commun/motifs.h"
#include "moteur/commun/texte.h"
#include "moteur/doses/lexique.h"
#include "moteur/doses/quantites.h"
#include "moteur/preparation/formulation.h"

namespace tarvik::doses {

namespace {

using bibliotheque::Passage;

// Ties one spelling of a unit to the label of its family and to the factor that converts to it:
// "g" has factor 1000, so 2 g becomes 2000 mg. The label goes into the subject, so units that
// share a label are compared with one another.
struct UniteReleve {
    std::string_view singulier;
    std::string_view libelle_fr;
    std::string_view libelle_en;
    double facteur;
    bool anglais_seulement;
};

// Keys must have the form unite_releve produces, lower case without a final "s", or they are not
// found. The declared size follows the number of rows and has to grow with them.
constexpr std::array<UniteReleve, 34> table_unites{{
    {"g", "mg", "mg", 1000, false},
    {"gramme", "mg", "mg", 1000, false},
    {"mg", "mg", "mg", 1, false},
    {"milligramme", "mg", "mg", 1, false},
    {"µg", "mg", "mg", 0.001, false},
    {"μg", "mg", "mg", 0.001, false},
    {"mcg", "mg", "mg", 0.001, false},
    {"microgramme", "mg", "mg", 0.001, false},
    {"ml", "mL", "mL", 1, false},
    {"millilitre", "mL", "mL", 1, false},
    {"cl", "mL", "mL", 10, false},
    {"cc", "mL", "mL", 1, true},
    {"ui", "UI", "IU", 1, false},
    {"iu", "UI", "IU", 1, false},
    {"unit", "UI", "IU", 1, false},
    {"unité", "UI", "IU", 1, false},
    {"cp", "comprimés", "tablets", 1, false},
    {"tab", "comprimés", "tablets", 1, false},
    {"tablet", "comprimés", "tablets", 1, false},
    {"cachet", "comprimés", "tablets", 1, false},
    {"comprimé", "comprimés", "tablets", 1, false},
    {"caplet", "comprimés", "tablets", 1, true},
    {"chewable", "comprimés", "tablets", 1, true},
    {"drop", "gouttes", "drops", 1, false},
    {"goutte", "gouttes", "drops", 1, false},
    {"sachet", "sachets", "packets", 1, false},
    {"packet", "sachets", "packets", 1, false},
    {"gélule", "gélules", "capsules", 1, false},
    {"capsule", "gélules", "capsules", 1, false},
    {"gelcap", "gélules", "capsules", 1, true},
    {"softgel", "gélules", "capsules", 1, true},
    {"ampoule", "ampoules", "ampules", 1, false},
    {"suppositoire", "suppositoires", "suppositories", 1, false},
    {"suppository", "suppositoires", "suppositories", 1, true},
}};

// Brings a plural back to the table's singular: "suppositories" becomes "suppository" and
// "tablets" becomes "tablet". Returns null for a unit not in the table or reserved to English, and
// the caller then skips the dose.
const UniteReleve* unite_releve(std::string_view unite, bool anglais) {
    std::string u = minuscules(unite);
    if (u.ends_with("ies")) {
        u.replace(u.size() - 3, 3, "y");
    } else {
        while (!u.empty() && u.back() == 's') u.pop_back();
    }
    if (u.empty()) return nullptr;
    for (const auto& r : table_unites)
        if (r.singulier == u) return r.anglais_seulement && !anglais ? nullptr : &r;
    return nullptr;
}

// In both patterns groups 1 and 2 are the amounts of a range, the second possibly absent. The dose
// pattern has the unit as group 3; the boiling one has no third group, since its unit is fixed to
// minutes.
struct MotifsEcarts {
    MotifsEcarts(const std::string& d, const std::string& b) : dose(d), boisson(b) {}
    Motif dose;
    Motif boisson;
};

// The amount text is used twice in each pattern, so motif_quantite must not add a capture group,
// which would shift the numbers the collectors read. The boiling pattern lets a word such as
// "full" stand before the unit, as in "one full minute".
std::unique_ptr<MotifsEcarts> construire(bool anglais) {
    const std::string q = motif_quantite(anglais);
    return std::make_unique<MotifsEcarts>(
        "(?i)(" + q + R"()(?:(?:\s*[-–]\s*|\s+(?:à|ou|to|or|et|and)\s+)()" + q + R"())?\s*()" + unites_dose(anglais) +
            R"()\b)",
        "(?i)(" + q + R"()(?:\s*(?:[-–]|à|to)\s*()" + q +
            R"())?\s+(?:(?:full|pleines?|entières?|complètes?)\s+)?(?:minutes?|min)\b)");
}

// Built once per language: the English one reads thousands groups and
// knows more units.
const MotifsEcarts& motifs(bool anglais) {
    static std::once_flag drapeaux[2];
    static std::unique_ptr<MotifsEcarts> jeux[2];
    const int i = anglais ? 1 : 0;
    std::call_once(drapeaux[i], [&] { jeux[i] = construire(anglais); });
    return *jeux[i];
}

const Motif& motif_par_kg() {
    // Anchored, so the weight scope counts only when it directly follows the unit.
    static const Motif m(R"((?i)^\s*(?:/|par|per)\s*(?:kg|kilo))");
    return m;
}
const Motif& motif_par_jour() {
    // Lets up to twelve characters stand between the dose and the daily scope without leaving the
    // sentence: in "4 g au total par jour" the gap is ten characters long.
    static const Motif m(R"((?i)^[^.;\n]{0,12}?(?:/\s*(?:j|jour|day|24\s*h)\b|par jour|per day|a day|daily|par 24))");
    return m;
}
const Motif& motif_phrase() {
    static const Motif m(R"([^.!?;\n]+)");
    return m;
}

// Its amount is the second term of a ratio, as "5 ml" in "250 mg/5 ml".
bool apres_une_barre(std::string_view texte, std::size_t debut) {
    if (debut >= 1 && texte[debut - 1] == '/') return true;
    return debut >= 3 && texte.substr(debut - 3, 3) == "⁄";
}

std::vector<std::string> mots(const std::string& replie) {
    std::vector<std::string> m;
    std::size_t i = 0;
    while (i < replie.size()) {
        // After the last space find returns npos. Capping it to the size ends the loop, where npos
        // + 1 would wrap to 0 and start again from the first word.
        const auto fin = std::min(replie.find(' ', i), replie.size());
        if (fin > i) m.push_back(replie.substr(i, fin - i));
        i = fin + 1;
    }
    return m;
}

// Prefixes cover inflected forms, "bouill" matching both "bouillir" and "bouillante". They are
// written without accents, so the words must come from text folded by replier_accents.
bool un_mot_commence_par(const std::vector<std::string>& liste, std::span<const std::string_view> prefixes) {
    return std::any_of(liste.begin(), liste.end(), [&](const std::string& mot) {
        return std::any_of(prefixes.begin(), prefixes.end(), [&](std::string_view p) { return mot.starts_with(p); });
    });
}

constexpr std::array<std::string_view, 2> prefixes_eau{"eau", "water"};
constexpr std::array<std::string_view, 3> prefixes_ebullition{"bouill", "ebullition", "boil"};
constexpr std::array<std::string_view, 5> prefixes_boisson{"potable", "purif", "desinfect", "boire", "drink"};
// Sentences on boiling instruments, tea or altitude say nothing of how
// long drinking water boils.
constexpr std::array<std::string_view, 26> prefixes_exclus{
    "material", "materiel", "bandage", "compresse", "linge",    "instrument", "syringe", "seringue", "aiguille",
    "needle",   "sterilis", "steriliz", "biberon",  "tisane",   "infusion",   "decoction", "tea",    "leaves",
    "feuilles", "bark",     "ecorce",   "steep",    "feet",     "pieds",      "altitude", "elevation"};

// One value read in an excerpt. `sujet` is the grouping key, `numero` the excerpt number counted
// from 1, and min never exceeds max. The bounds are in the family's unit for a dose and in minutes
// for boiling.
struct Releve {
    std::string sujet;
    std::string extrait;
    const Passage* passage;
    std::uint64_t numero;
    double min;
    double max;
};

// Keeps a dose only when it belongs to exactly one medicine and the question names that medicine.
// Units and amounts that cannot be read are skipped, so a dose missing from the result is no sign
// that the excerpt gave none.
void relever_doses(bool anglais, std::string_view question, const std::vector<std::pair<std::uint64_t, const Passage*>>& cites,
                   std::vector<Releve>& releves) {
    const auto& lexique = lexique_medicaments(anglais);
    const auto surdose = mots_surdose(anglais);
    std::vector<std::size_t> de_la_question;
    for (const auto& m : reconnaitre_medicaments(question, lexique, surdose).mentions) de_la_question.push_back(m.groupe);
    if (de_la_question.empty()) return;
    const auto& motif = motifs(anglais).dose;

    for (const auto& [numero, passage] : cites) {
        const std::string_view texte = passage->texte;
        const auto analyse = reconnaitre_medicaments(texte, lexique, surdose);
        for (const auto& c : motif.toutes(texte)) {
            if (apres_une_barre(texte, c.debut)) continue;
            const auto suite = texte.substr(c.fin);
            if (est_dose_alimentaire(suite)) continue;
            auto medicaments = medicaments_de_la_dose(analyse, c.debut);
            // Sorted and made unique first, so that a sentence naming one medicine twice still
            // counts as one. A dose left with several medicines is ambiguous and is dropped.
            std::sort(medicaments.begin(), medicaments.end());
            medicaments.erase(std::unique(medicaments.begin(), medicaments.end()), medicaments.end());
            if (medicaments.size() != 1) continue;
            if (std::find(de_la_question.begin(), de_la_question.end(), medicaments[0]) == de_la_question.end()) continue;
            const auto* unite = unite_releve(*c.groupes[2], anglais);
            if (!unite) continue;
            const auto premiere = valeur_dose(*c.groupes[0], anglais);
            if (!premiere) continue;
            const auto seconde = c.groupes[1] ? valeur_dose(*c.groupes[1], anglais) : std::nullopt;
            const double a = *premiere;
            // A missing or unreadable second amount makes the range a single point.
            const double b = seconde.value_or(a);

            auto reste = suite;
            std::size_t fin_extrait = c.fin;
            bool par_kg = false;
            // The weight suffix is taken off first, so the short window of the daily pattern
            // starts after it. It is also added to the quoted extract, whereas the daily words are
            // not.
            if (const auto kg = motif_par_kg().premiere(reste)) {
                par_kg = true;
                fin_extrait += kg->fin;
                reste.remove_prefix(kg->fin);
            }
            const bool par_jour = motif_par_jour().cherche(reste);

            // Unit family and scope are part of the key, so a dose per kg is not compared with a
            // total dose, nor a daily one with one that has no daily scope.
            std::string sujet = preparation::majuscule_initiale(lexique.groupes()[medicaments[0]].nom_affiche) + ", " +
                                std::string(anglais ? unite->libelle_en : unite->libelle_fr);
            if (par_kg) sujet += anglais ? " per kg" : " par kg";
            if (par_jour) sujet += anglais ? " per day" : " par jour";
            // Ordering the two amounts handles a range written backwards, and the factor puts them
            // in the family's unit: "1 à 2 g" is stored as 1000 to 2000.
            releves.push_back({std::move(sujet), reduire_blancs(texte.substr(c.debut, fin_extrait - c.debut)), passage,
                               numero, unite->facteur * std::min(a, b), unite->facteur * std::max(a, b)});
        }
    }
}

// Runs only for a question that mentions water together with boiling or drinking. The same
// conditions on water and boiling are then required of each sentence, so a duration elsewhere in
// the excerpt is not taken for a boiling time.
void relever_ebullitions(bool anglais, std::string_view question,
                         const std::vector<std::pair<std::uint64_t, const Passage*>>& cites, std::vector<Releve>& releves) {
    const auto mots_question = mots(replier_accents(question));
    if (!un_mot_commence_par(mots_question, prefixes_eau)) return;
    if (!un_mot_commence_par(mots_question, prefixes_ebullition) && !un_mot_commence_par(mots_question, prefixes_boisson))
        return;
    // One fixed subject, so the boiling times of the cited documents are compared together.
    const std::string sujet =
        anglais ? "Boiling time for drinking water, minutes" : "Durée d'ébullition de l'eau à boire, minutes";
    const auto& motif = motifs(anglais).boisson;
    for (const auto& [numero, passage] : cites) {
        const std::string_view texte = passage->texte;
        for (const auto& p : motif_phrase().toutes(texte)) {
            const auto phrase = texte.substr(p.debut, p.fin - p.debut);
            const auto mots_phrase = mots(replier_accents(phrase));
            if (!un_mot_commence_par(mots_phrase, prefixes_ebullition) || !un_mot_commence_par(mots_phrase, prefixes_eau) ||
                un_mot_commence_par(mots_phrase, prefixes_exclus))
                continue;
            // The search runs on the sentence alone, so these offsets are relative to `phrase` and
            // not to `texte`.
            for (const auto& c : motif.toutes(phrase)) {
                const auto premiere = valeur_dose(*c.groupes[0], anglais);
                if (!premiere) continue;
                const auto seconde = c.groupes[1] ? valeur_dose(*c.groupes[1], anglais) : std::nullopt;
                const double b = seconde.value_or(*premiere);
                releves.push_back({sujet, reduire_blancs(phrase.substr(c.debut, c.fin - c.debut)), passage, numero,
                                   std::min(*premiere, b), std::max(*premiere, b)});
            }
        }
    }
}

// Closed range; a single value has min equal to max. Equality is exact and serves to remove
// repeats, while se_recouvrent does the tolerant comparison.
struct Intervalle {
    double min;
    double max;
    bool operator==(const Intervalle&) const = default;
};

bool se_recouvrent(Intervalle a, Intervalle b) {
    // The tolerance absorbs rounding from the unit factors, as between 500 µg times 0.001 and 0.5
    // mg. It is one millionth of the larger bound, and at least 0.000001. Ranges that merely touch
    // overlap: 500 to 1000 agrees with 1000.
    const double t = 0.000001 * std::max({std::abs(a.max), std::abs(b.max), 1.0});
    return a.min <= b.max + t && b.min <= a.max + t;
}

// What one document says on one subject. The records are pointers into the list held by
// ecarts_de_doses, and the distinct ranges are filled in there after grouping.
struct Document {
    std::vector<const Releve*> releves;
    std::vector<Intervalle> intervalles;
};

// One overlapping pair is enough, so a document that gives both an adult and a child dose agrees
// with one that gives either.
bool s_accordent(const Document& a, const Document& b) {
    for (const auto& x : a.intervalles)
        for (const auto& y : b.intervalles)
            if (se_recouvrent(x, y)) return true;
    return false;
}

VersionEcart version(const std::string& document_id, const Document& d) {
    // Needs at least one record, which holds because a Document is created at the moment its first
    // record is added. Title and year come from that first record's passage.
    const Passage& premier = *d.releves.front()->passage;
    VersionEcart v{document_id, premier.titre, premier.annee, {}, {}};
    for (const auto* r : d.releves) {
        if (std::find(v.valeurs.begin(), v.valeurs.end(), r->extrait) == v.valeurs.end()) v.valeurs.push_back(r->extrait);
        if (std::find(v.passages.begin(), v.passages.end(), r->numero) == v.passages.end()) v.passages.push_back(r->numero);
    }
    std::sort(v.passages.begin(), v.passages.end());
    return v;
}

}  // namespace

// The grouped forms stop a match from starting in the middle of a number. Without the comma
// groups, "1,500,000 IU" would fail from its first digit and be read as "500,000 IU".
std::string motif_quantite(bool anglais) {
    std::string mots_alternatives;
    for (const auto& m : mots_nombres()) mots_alternatives += "|" + std::string(m.mot);
    return std::string(R"(\d{1,3}(?:[ \x{a0}\x{202f}]\d{3})+(?:,\d+)?|)") +
           (anglais ? R"(\d{1,3}(?:,\d{3})+(?:\.\d+)?|)" : "") + R"(\d+(?:[.,]\d+)?|\b(?:one|un|une)" +
           mots_alternatives + R"()\b)";
}

// Tries the articles, then the number words, then digits. Nothing is returned when valeur_nombre
// finds no reading, and the callers then skip the statement.
std::optional<double> valeur_dose(std::string_view quantite, bool anglais) {
    const std::string bas = minuscules(quantite);
    if (bas == "un" || bas == "une" || bas == "one") return 1;
    if (const auto v = mot_nombre(bas)) return static_cast<double>(*v);
    const auto formes = valeur_nombre(quantite);
    if (formes.empty()) return std::nullopt;
    // A second reading exists only for one comma before three digits:
    // thousands in English texts, a decimal comma in French ones.
    return lire_decimal(anglais && formes.size() == 2 ? formes[1] : formes[0]);
}

SourcesEcarts motifs_ecarts(bool anglais) {
    const auto& jeu = motifs(anglais);
    return {jeu.dose.source(), jeu.boisson.source()};
}

std::vector<EcartDose> ecarts_de_doses(bool anglais, std::string_view question, const std::vector<Passage>& passages,
                                       std::span<const std::uint64_t> numeros_cites) {
    std::vector<std::pair<std::uint64_t, const Passage*>> cites;
    // Numbers start at 1, so 0 and numbers past the last passage are ignored. A number cited twice
    // collects its records twice, which the duplicate checks on ranges, values and excerpt numbers
    // absorb.
    for (const auto n : numeros_cites)
        if (n >= 1 && n <= passages.size()) cites.emplace_back(n, &passages[n - 1]);

    std::vector<Releve> releves;
    relever_doses(anglais, question, cites, releves);
    relever_ebullitions(anglais, question, cites, releves);

    // Subjects, then documents, in byte order; records keep their order.
    std::map<std::string, std::map<std::string, Document>> par_sujet;
    // Pointers are taken only now that both collectors are done, since another push_back could
    // move the records.
    for (const auto& r : releves) par_sujet[r.sujet][r.passage->document_id].releves.push_back(&r);

    std::vector<EcartDose> ecarts;
    for (auto& [sujet, documents] : par_sujet) {
        std::vector<std::pair<const std::string*, const Document*>> candidats;
        for (auto& [document_id, d] : documents) {
            for (const auto* r : d.releves) {
                const Intervalle i{r->min, r->max};
                if (std::find(d.intervalles.begin(), d.intervalles.end(), i) == d.intervalles.end())
                    d.intervalles.push_back(i);
            }
            // A document that gives three doses or more for one subject
            // speaks of several situations: it is left out of the subject.
            if (d.intervalles.size() < 3) candidats.emplace_back(&document_id, &d);
        }
        bool desaccord = false;
        // One pair in conflict is enough, and the report then lists every remaining document. With
        // A giving 500 to 1000, B 1000 and C 500, A agrees with both, but B and C conflict, so all
        // three appear.
        for (std::size_t i = 0; i < candidats.size() && !desaccord; ++i)
            for (std::size_t j = i + 1; j < candidats.size() && !desaccord; ++j)
                desaccord = !s_accordent(*candidats[i].second, *candidats[j].second);
        if (!desaccord) continue;

        EcartDose e{sujet, {}};
        for (const auto& [document_id, d] : candidats) e.versions.push_back(version(*document_id, *d));
        // Newest year first, undated documents last. The sort is stable, so equal years keep the
        // document_id order of the map.
        std::stable_sort(e.versions.begin(), e.versions.end(), [](const VersionEcart& a, const VersionEcart& b) {
            if (a.annee && b.annee) return *a.annee > *b.annee;
            return a.annee.has_value() && !b.annee.has_value();
        });
        ecarts.push_back(std::move(e));
    }
    return ecarts;
}

}  // namespace tarvik::doses
