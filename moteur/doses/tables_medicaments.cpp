/*
 * Reads the embedded medicine tables and holds the built-in name lists. lire_table cuts a table
 * into lines, finds the wanted columns from the header and hands each usable line to a callback,
 * which copies the cells into rows; correspondance_de then splits the list cells and turns names
 * into folded tokens. correspondances and substances run their reading once, at the first call,
 * and keep the result. The base medicines and the extra iodine and rehydration names are
 * constants. A line that cannot be used is dropped without a signal, so a faulty table shows up as
 * a shorter list.
 */
#include "moteur/doses/tables_medicaments.h"

#include <cstddef>
#include <map>

#include "moteur/commun/csv.h"
#include "moteur/commun/erreur.h"
#include "moteur/commun/ressources.h"
#include "moteur/commun/texte.h"

namespace tarvik {
namespace ressources {
std::span<const Ressource> tables_medicaments();
}

namespace doses {

namespace {

// The position of a word is the value of its Delivrance: both conversions below cast between the
// two without a table of pairs. A word added, removed or moved here therefore needs the same
// change in the enumeration, or "les-deux", index 2, would come out as another status.
constexpr std::string_view mots_delivrance[] = {"sans-ordonnance", "sur-ordonnance", "les-deux", "non-commercialise",
                                                "a-verifier"};

// Each line of a table text read on its own, so that one bad line (a stray
// quote, invalid UTF-8) costs that line only. The cells come keyed by the
// header's column names; a line missing one of `colonnes` is left out.
template <typename Lecteur>
void lire_table(std::string_view texte, std::span<const std::string_view> colonnes, Lecteur&& lire) {
    // positions[k] is the place in the header of colonnes[k], so a callback receives its cells in
    // the order of `colonnes` whatever the order in the table. With a header "noms,substance" and
    // the wanted "substance", "noms", it holds 1 and 0.
    std::vector<std::size_t> positions;
    bool entete = true;
    while (!texte.empty()) {
        // Lines are cut before the CSV reading, which confines an error to one line; in return a
        // quoted cell cannot contain a line break. Without a final '\n', `fin` is npos, substr
        // takes the rest and the loop ends after this line.
        const std::size_t fin = texte.find('\n');
        std::string_view ligne = texte.substr(0, fin);
        texte = fin == std::string_view::npos ? std::string_view{} : texte.substr(fin + 1);
        if (!ligne.empty() && ligne.back() == '\r') ligne.remove_suffix(1);
        if (!est_utf8_valide(ligne)) {
            // Without a readable header there are no positions to pick cells by, so the whole
            // table is given up; further down, only the bad line is passed over.
            if (entete) return;
            continue;
        }
        std::vector<std::vector<std::string>> lus;
        try {
            lus = lire_csv(ligne);
        } catch (const Erreur&) {
            if (entete) return;
            continue;
        }
        // Anything but one record is skipped, and this happens before the header is marked as
        // seen: the header is the first line that yields a record, not necessarily the first line
        // of the text.
        if (lus.size() != 1) continue;
        const auto& cellules = lus.front();
        if (entete) {
            entete = false;
            for (std::string_view c : colonnes) {
                std::size_t p = 0;
                while (p < cellules.size() && cellules[p] != c) ++p;
                if (p == cellules.size()) return;  // a table without that column has no readable line
                positions.push_back(p);
            }
            continue;
        }
        // The pointers lead into `lus`, which lives for one turn of the loop: a callback must copy
        // what it keeps, as the two callers here do.
        std::vector<const std::string*> champs;
        for (std::size_t p : positions) {
            if (p >= cellules.size()) break;
            champs.push_back(&cellules[p]);
        }
        if (champs.size() == positions.size()) lire(champs);
    }
}

void ajouter_nom(std::vector<NomMedicament>& noms, std::string nom) {
    // The tokens are taken before `nom` is moved away. A name that yields none, such as an empty
    // generic name, is left out, so that each name stored here has at least a first token.
    auto jetons = jetons_nom(nom);
    if (!jetons.empty()) noms.push_back({std::move(nom), std::move(jetons)});
}

std::string_view texte_table(std::string_view nom) {
    // An unknown table name gives an empty text, on which lire_table does nothing: the table then
    // counts as empty instead of raising an error.
    const Ressource* r = trouver_ressource(ressources::tables_medicaments(), nom);
    return r ? r->texte() : std::string_view{};
}

// Names and keys of the base medicines, in pairs sharing a number. They are written already
// folded, in lower case without accents, and with a space where the usual spelling has an
// apostrophe or a hyphen: "peroxyde d hydrogene", "co trimoxazole". The arrays stand at namespace
// scope, so they last as long as the rows of liste_de_base that are built from them.
constexpr std::string_view noms_1[] = {"acetaminophen", "acetaminophene", "paracetamol", "tylenol", "panadol", "doliprane", "dafalgan", "efferalgan"};
constexpr std::string_view cles_1[] = {"paracetamol"};
constexpr std::string_view noms_2[] = {"aspirin", "aspirine", "acetylsalicylic acid", "acide acetylsalicylique", "aspegic", "kardegic"};
constexpr std::string_view cles_2[] = {"acide acetylsalicylique", "acetylsalicylate"};
constexpr std::string_view noms_3[] = {"ibuprofen", "ibuprofene", "motrin", "advil", "nurofen", "spedifen"};
constexpr std::string_view cles_3[] = {"ibuprofene"};
constexpr std::string_view noms_4[] = {"acetylcysteine", "acetylcystein", "mucomyst", "fluimucil"};
constexpr std::string_view cles_4[] = {"acetylcysteine"};
constexpr std::string_view noms_5[] = {"naproxen", "naproxene", "aleve"};
constexpr std::string_view cles_5[] = {"naproxene"};
constexpr std::string_view noms_6[] = {"codeine"};
constexpr std::string_view cles_6[] = {"codeine"};
constexpr std::string_view noms_7[] = {"morphine"};
constexpr std::string_view cles_7[] = {"morphine"};
constexpr std::string_view noms_8[] = {"diphenhydramine", "benadryl"};
constexpr std::string_view cles_8[] = {"diphenhydramine"};
constexpr std::string_view noms_9[] = {"promethazine", "phenergan"};
constexpr std::string_view cles_9[] = {"promethazine"};
constexpr std::string_view noms_10[] = {"chlorpheniramine", "chlorphenamine"};
constexpr std::string_view cles_10[] = {"chlorphenamine"};
constexpr std::string_view noms_11[] = {"loratadine", "claritin"};
constexpr std::string_view cles_11[] = {"loratadine"};
constexpr std::string_view noms_12[] = {"cetirizine", "zyrtec"};
constexpr std::string_view cles_12[] = {"cetirizine"};
constexpr std::string_view noms_13[] = {"dimenhydrinate", "dramamine"};
constexpr std::string_view cles_13[] = {"dimenhydrinate"};
constexpr std::string_view noms_14[] = {"loperamide", "imodium"};
constexpr std::string_view cles_14[] = {"loperamide"};
constexpr std::string_view noms_15[] = {"bismuth subsalicylate", "pepto bismol", "sous salicylate de bismuth"};
constexpr std::string_view cles_15[] = {"salicylate de bismuth"};
constexpr std::string_view noms_16[] = {"activated charcoal", "charbon active", "charbon actif"};
constexpr std::string_view cles_16[] = {"charbon active"};
constexpr std::string_view noms_17[] = {"epinephrine", "adrenaline", "epipen"};
constexpr std::string_view cles_17[] = {"adrenaline"};
constexpr std::string_view noms_18[] = {"albuterol", "salbutamol", "ventolin"};
constexpr std::string_view cles_18[] = {"salbutamol"};
constexpr std::string_view noms_19[] = {"hydrocortisone"};
constexpr std::string_view cles_19[] = {"hydrocortisone"};
constexpr std::string_view noms_20[] = {"prednisone"};
constexpr std::string_view cles_20[] = {"prednisone"};
constexpr std::string_view noms_21[] = {"prednisolone"};
constexpr std::string_view cles_21[] = {"prednisolone"};
constexpr std::string_view noms_22[] = {"diazepam", "valium"};
constexpr std::string_view cles_22[] = {"diazepam"};
constexpr std::string_view noms_23[] = {"phenobarbital", "phenobarbitone"};
constexpr std::string_view cles_23[] = {"phenobarbital"};
constexpr std::string_view noms_24[] = {"lidocaine", "xylocaine"};
constexpr std::string_view cles_24[] = {"lidocaine"};
// "penicillin" is also the first token of "penicillin g" and "penicillin v", so an index by first
// token proposes all three for that word. The group has two keys because it covers two substances,
// both given in its display name.
constexpr std::string_view noms_25[] = {"penicillin", "penicilline", "penicillin g", "penicillin v"};
constexpr std::string_view cles_25[] = {"benzylpenicilline", "phenoxymethylpenicilline"};
constexpr std::string_view noms_26[] = {"amoxicillin", "amoxicilline", "clamoxyl", "augmentin"};
constexpr std::string_view cles_26[] = {"amoxicilline"};
constexpr std::string_view noms_27[] = {"ampicillin", "ampicilline"};
constexpr std::string_view cles_27[] = {"ampicilline"};
constexpr std::string_view noms_28[] = {"tetracycline"};
constexpr std::string_view cles_28[] = {"tetracycline"};
constexpr std::string_view noms_29[] = {"doxycycline"};
constexpr std::string_view cles_29[] = {"doxycycline"};
constexpr std::string_view noms_30[] = {"erythromycin", "erythromycine"};
constexpr std::string_view cles_30[] = {"erythromycine"};
// The joined and the split spelling are both needed: jetons_nom gives one token for
// "cotrimoxazole" and two for "co trimoxazole", so neither can match the other token by token.
constexpr std::string_view noms_31[] = {"cotrimoxazole", "co trimoxazole", "bactrim", "septra", "trimethoprim sulfamethoxazole", "sulfamethoxazole"};
constexpr std::string_view cles_31[] = {"sulfamethoxazole"};
constexpr std::string_view noms_32[] = {"metronidazole", "flagyl"};
constexpr std::string_view cles_32[] = {"metronidazole"};
constexpr std::string_view noms_33[] = {"ciprofloxacin", "ciprofloxacine", "cipro"};
constexpr std::string_view cles_33[] = {"ciprofloxacine"};
constexpr std::string_view noms_34[] = {"ceftriaxone"};
constexpr std::string_view cles_34[] = {"ceftriaxone"};
constexpr std::string_view noms_35[] = {"gentamicin", "gentamicine"};
constexpr std::string_view cles_35[] = {"gentamicine"};
constexpr std::string_view noms_36[] = {"cephalexin", "cefalexine", "keflex"};
constexpr std::string_view cles_36[] = {"cefalexine"};
constexpr std::string_view noms_37[] = {"mebendazole"};
constexpr std::string_view cles_37[] = {"mebendazole"};
constexpr std::string_view noms_38[] = {"albendazole"};
constexpr std::string_view cles_38[] = {"albendazole"};
constexpr std::string_view noms_39[] = {"ivermectin", "ivermectine"};
constexpr std::string_view cles_39[] = {"ivermectine"};
constexpr std::string_view noms_40[] = {"chloroquine", "nivaquine"};
constexpr std::string_view cles_40[] = {"chloroquine"};
constexpr std::string_view noms_41[] = {"quinine"};
constexpr std::string_view cles_41[] = {"quinine"};
constexpr std::string_view noms_42[] = {"artesunate"};
constexpr std::string_view cles_42[] = {"artesunate"};
constexpr std::string_view noms_43[] = {"artemether"};
constexpr std::string_view cles_43[] = {"artemether"};
constexpr std::string_view noms_44[] = {"fansidar", "sulfadoxine"};
constexpr std::string_view cles_44[] = {"sulfadoxine"};
constexpr std::string_view noms_45[] = {"nystatin", "nystatine"};
constexpr std::string_view cles_45[] = {"nystatine"};
constexpr std::string_view noms_46[] = {"griseofulvin", "griseofulvine"};
constexpr std::string_view cles_46[] = {"griseofulvine"};
constexpr std::string_view noms_47[] = {"fluconazole"};
constexpr std::string_view cles_47[] = {"fluconazole"};
constexpr std::string_view noms_48[] = {"gentian violet", "violet de gentiane"};
constexpr std::string_view cles_48[] = {"violet de gentiane", "methylrosanilinium"};
constexpr std::string_view noms_49[] = {"permethrin", "permethrine"};
constexpr std::string_view cles_49[] = {"permethrine"};
constexpr std::string_view noms_50[] = {"lindane"};
constexpr std::string_view cles_50[] = {"lindane"};
constexpr std::string_view noms_51[] = {"benzyl benzoate", "benzoate de benzyle"};
constexpr std::string_view cles_51[] = {"benzoate de benzyle"};
constexpr std::string_view noms_52[] = {"ddt"};
constexpr std::string_view cles_52[] = {"clofenotane"};
constexpr std::string_view noms_53[] = {"calamine"};
constexpr std::string_view cles_53[] = {"calamine"};
constexpr std::string_view noms_54[] = {"povidone iodine", "povidone iodee", "betadine"};
constexpr std::string_view cles_54[] = {"povidone iodee"};
constexpr std::string_view noms_55[] = {"chlorhexidine"};
constexpr std::string_view cles_55[] = {"chlorhexidine"};
constexpr std::string_view noms_56[] = {"hydrogen peroxide", "eau oxygenee", "peroxyde d hydrogene"};
constexpr std::string_view cles_56[] = {"peroxyde d hydrogene"};
constexpr std::string_view noms_57[] = {"silver sulfadiazine", "sulfadiazine argentique", "flammazine"};
constexpr std::string_view cles_57[] = {"sulfadiazine argentique"};
constexpr std::string_view noms_58[] = {"potassium iodide", "iodure de potassium"};
constexpr std::string_view cles_58[] = {"iodure de potassium"};
constexpr std::string_view noms_59[] = {"misoprostol"};
constexpr std::string_view cles_59[] = {"misoprostol"};
constexpr std::string_view noms_60[] = {"oxytocin", "ocytocine", "oxytocine"};
constexpr std::string_view cles_60[] = {"oxytocine"};
constexpr std::string_view noms_61[] = {"ergometrine", "ergonovine", "methylergometrine", "methergine"};
constexpr std::string_view cles_61[] = {"ergometrine", "methylergometrine"};
// Row k, counted from 1, holds the display name, accents included, then noms_k and cles_k:
// ceftriaxone is row 34, with noms_34 and cles_34. A crossed number would still compile and give
// one medicine the names of another, so a new row goes in together with its own pair of arrays.
constexpr MedicamentDeBase liste_de_base[] = {
    {"paracétamol", noms_1, cles_1},
    {"acide acétylsalicylique (aspirine)", noms_2, cles_2},
    {"ibuprofène", noms_3, cles_3},
    {"acétylcystéine", noms_4, cles_4},
    {"naproxène", noms_5, cles_5},
    {"codéine", noms_6, cles_6},
    {"morphine", noms_7, cles_7},
    {"diphénhydramine", noms_8, cles_8},
    {"prométhazine", noms_9, cles_9},
    {"chlorphénamine", noms_10, cles_10},
    {"loratadine", noms_11, cles_11},
    {"cétirizine", noms_12, cles_12},
    {"dimenhydrinate", noms_13, cles_13},
    {"lopéramide", noms_14, cles_14},
    {"sous-salicylate de bismuth", noms_15, cles_15},
    {"charbon activé", noms_16, cles_16},
    {"adrénaline", noms_17, cles_17},
    {"salbutamol", noms_18, cles_18},
    {"hydrocortisone", noms_19, cles_19},
    {"prednisone", noms_20, cles_20},
    {"prednisolone", noms_21, cles_21},
    {"diazépam", noms_22, cles_22},
    {"phénobarbital", noms_23, cles_23},
    {"lidocaïne", noms_24, cles_24},
    {"pénicilline (benzylpénicilline, phénoxyméthylpénicilline)", noms_25, cles_25},
    {"amoxicilline", noms_26, cles_26},
    {"ampicilline", noms_27, cles_27},
    {"tétracycline", noms_28, cles_28},
    {"doxycycline", noms_29, cles_29},
    {"érythromycine", noms_30, cles_30},
    {"sulfaméthoxazole + triméthoprime (cotrimoxazole)", noms_31, cles_31},
    {"métronidazole", noms_32, cles_32},
    {"ciprofloxacine", noms_33, cles_33},
    {"ceftriaxone", noms_34, cles_34},
    {"gentamicine", noms_35, cles_35},
    {"céfalexine", noms_36, cles_36},
    {"mébendazole", noms_37, cles_37},
    {"albendazole", noms_38, cles_38},
    {"ivermectine", noms_39, cles_39},
    {"chloroquine", noms_40, cles_40},
    {"quinine", noms_41, cles_41},
    {"artésunate", noms_42, cles_42},
    {"artéméther", noms_43, cles_43},
    {"sulfadoxine + pyriméthamine (Fansidar)", noms_44, cles_44},
    {"nystatine", noms_45, cles_45},
    {"griséofulvine", noms_46, cles_46},
    {"fluconazole", noms_47, cles_47},
    {"violet de gentiane", noms_48, cles_48},
    {"perméthrine", noms_49, cles_49},
    {"lindane", noms_50, cles_50},
    {"benzoate de benzyle", noms_51, cles_51},
    {"DDT (clofénotane)", noms_52, cles_52},
    {"calamine", noms_53, cles_53},
    {"povidone iodée (Bétadine)", noms_54, cles_54},
    {"chlorhexidine", noms_55, cles_55},
    {"peroxyde d'hydrogène (eau oxygénée)", noms_56, cles_56},
    {"sulfadiazine argentique", noms_57, cles_57},
    {"iodure de potassium", noms_58, cles_58},
    {"misoprostol", noms_59, cles_59},
    {"oxytocine", noms_60, cles_60},
    {"méthylergométrine", noms_61, cles_61},
};

constexpr std::string_view iode[] = {"iode", "iodine", "teinture d iode", "tincture of iodine", "lugol"};
constexpr std::string_view rehydratation[] = {"sro",
                                              "ors",
                                              "sels de rehydratation orale",
                                              "solution de rehydratation orale",
                                              "soluté de réhydratation orale",
                                              "oral rehydration salts",
                                              "oral rehydration salt",
                                              "oral rehydration solution"};

}  // namespace

// The word has to match exactly, with neither case folding nor trimming: "les-deux" gives the
// value 2, "Les-deux" gives nothing.
std::optional<Delivrance> delivrance_du_mot(std::string_view mot) {
    for (std::size_t i = 0; i < std::size(mots_delivrance); ++i)
        if (mots_delivrance[i] == mot) return static_cast<Delivrance>(i);
    return std::nullopt;
}

// The inverse of delivrance_du_mot; `d` indexes the array directly, so its value has to lie
// between 0 and 4.
std::string_view mot_delivrance(Delivrance d) { return mots_delivrance[static_cast<std::size_t>(d)]; }

std::vector<std::string> jetons_nom(std::string_view nom) {
    std::vector<std::string> jetons;
    const std::string replie = replier_accents(nom);
    std::size_t debut = 0;
    while (debut < replie.size()) {
        // Once the name is folded, the plain space is the only separator. The length test below
        // drops the empty pieces between double spaces, and a last token with no space after it
        // ends at the size: "penicillin  g" gives "penicillin" and "g".
        std::size_t fin = replie.find(' ', debut);
        if (fin == std::string::npos) fin = replie.size();
        if (fin > debut) jetons.push_back(replie.substr(debut, fin - debut));
        debut = fin + 1;
    }
    return jetons;
}

// Cuts a cell at '|' and trims each item; empty items disappear, the others keep their order and
// repeats: "a| b||a" gives "a", "b", "a", and an empty cell gives an empty list.
std::vector<std::string> elements_liste(std::string_view cellule) {
    std::vector<std::string> items;
    while (true) {
        const std::size_t fin = cellule.find('|');
        std::string item = rogner_blancs(cellule.substr(0, fin));
        if (!item.empty()) items.push_back(std::move(item));
        if (fin == std::string_view::npos) return items;
        cellule.remove_prefix(fin + 1);
    }
}

std::vector<LigneCorrespondance> lire_lignes_correspondance(std::string_view texte) {
    static constexpr std::string_view colonnes[] = {"generique_us", "rxcui", "termes_etrangers", "marques_us",
                                                    "delivrance", "date_verification"};
    std::vector<LigneCorrespondance> lignes;
    lire_table(texte, colonnes, [&](const std::vector<const std::string*>& c) {
        // c[4] is the fifth name in `colonnes`, "delivrance"; the indexes below follow that array,
        // so reordering it means changing them too. A line whose status is not one of the known
        // words is dropped whole rather than given a default.
        const auto delivrance = delivrance_du_mot(*c[4]);
        if (!delivrance) return;
        lignes.push_back({*c[0], *c[1], *c[2], *c[3], *delivrance, *c[5]});
    });
    return lignes;
}

// Names are stored in a fixed order, the generic one, then the brands, then the foreign terms, and
// duplicates are kept. The brands are copied into `noms` because marques_us keeps them as its own
// list; the foreign terms are moved, as nothing else uses the split items.
Correspondance correspondance_de(const LigneCorrespondance& ligne) {
    Correspondance c;
    c.generique_us = ligne.generique_us;
    c.marques_us = elements_liste(ligne.marques_us);
    c.date_verification = ligne.date_verification;
    ajouter_nom(c.noms, ligne.generique_us);
    for (const auto& marque : c.marques_us) ajouter_nom(c.noms, marque);
    for (auto& terme : elements_liste(ligne.termes_etrangers)) ajouter_nom(c.noms, std::move(terme));
    // An empty cell leaves `rxcui` at its initial value, so that an absent code is not stored as
    // an empty one.
    if (!ligne.rxcui.empty()) c.rxcui = ligne.rxcui;
    c.delivrance = ligne.delivrance;
    return c;
}

std::vector<LigneSubstance> lire_lignes_substance(std::string_view texte) {
    static constexpr std::string_view colonnes[] = {"substance", "noms"};
    std::vector<LigneSubstance> lignes;
    lire_table(texte, colonnes, [&](const std::vector<const std::string*>& c) { lignes.push_back({*c[0], *c[1]}); });
    return lignes;
}

const std::vector<Correspondance>& correspondances() {
    // Built by the first call, with the language guaranteeing a single construction even under
    // concurrent calls; later calls return the same vector, in the order of the table's lines, so
    // a reference to it can be kept.
    static const std::vector<Correspondance> table = [] {
        std::vector<Correspondance> t;
        for (const auto& ligne : lire_lignes_correspondance(texte_table("correspondances.csv")))
            t.push_back(correspondance_de(ligne));
        return t;
    }();
    return table;
}

const std::vector<LigneSubstance>& substances() {
    static const std::vector<LigneSubstance> table = lire_lignes_substance(texte_table("substances.csv"));
    return table;
}

// These three views cover constant arrays of static storage, so callers may keep them without
// copying.
std::span<const MedicamentDeBase> medicaments_de_base() { return liste_de_base; }
std::span<const std::string_view> noms_iode_supplementaires() { return iode; }
std::span<const std::string_view> noms_rehydratation_supplementaires() { return rehydratation; }

}  // namespace doses
}  // namespace tarvik
